// The numeric edit and spin of the engine's dialogs: typing, steps, precision, refused values.
#include "engine/core/ui/Controls.h"

#include "widget_test.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <limits>

using namespace engine;

namespace {

class NumEdit : public enginetest::WidgetTest {};

constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

TEST_F(NumEdit, TypingAndSpinningAsOneTable)
{
    // Keys: characters are typed at the caret (-1: the end), '\b' deletes the one before it, '^'
    // and 'v' click the spin's arrows. A start that is not empty is set with SetValue.
    struct Case {
        float minimum, maximum, step;
        bool verbose;
        const char* start;
        int caret;
        const char* keys;
        const char* text;
        const char* selected;
        const char* message;
    } cases[] = {
        { -FLT_MAX, FLT_MAX, 1, false, "", -1, "-", "-", "", "" },
        { -FLT_MAX, FLT_MAX, 1, false, "12", -1, "a", "12", "12", "" },
        { -FLT_MAX, FLT_MAX, 1, true, "12", -1, "x", "12", "12", "Characters must be a number.\n" },
        { 0, 100, 1, true, "15", -1, "0", "15", "15", "Given value is out of range.\n" },
        { 0, 100, 1, false, "15", -1, "0", "15", "15", "" },
        { 0, 100, 1, false, "15", -1, " ", "15", "", "" },
        { 0, 100, 1, false, "7", -1, "\b", "7", "7", "" },
        { 0, 100, 1, false, "1", -1, "5", "15", "", "" },
        { -FLT_MAX, FLT_MAX, 1, false, "5", -1, "nan", "5", "5", "" },
        { -kInf, kInf, 1, false, "5", -1, "inf", "5", "5", "" },
        { -FLT_MAX, FLT_MAX, 1, false, "140", 1, "e", "140", "140", "" }, // 1e40 is no float
        { 0, 10, 0.1f, false, "0.9", -1, "^", "1.0", "", "" },
        { 0, 1, 0.3f, false, "0.5", -1, "^^", "1.0", "", "" },
        { 0, 10, 1, false, "0", -1, "v", "0", "", "" },
        { -FLT_MAX, FLT_MAX, 0.5f, false, "2", -1, "vv", "1.0", "", "" },
        { 0, 100, 1, false, "5", 0, "-", "5", "5", "" }, // -5 is out of range: the text comes back
        { -FLT_MAX, FLT_MAX, 1, false, "5", 0, "-", "-5", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("start \"") + c.start + "\" keys \"" + c.keys + "\"");
        QWidget dialog;
        auto* edit = new CNumEdit(&dialog);
        auto* spin = new CNumSpinCtrl(&dialog);
        edit->setGeometry(4, 4, 80, 24);
        spin->setGeometry(84, 4, 16, 24);
        spin->SetBuddy(edit);
        spin->SetRange(c.minimum, c.maximum);
        spin->SetDelta(c.step);
        edit->SetVerbose(c.verbose);
        // The spin keeps nothing of its own: step and range are the buddy's.
        EXPECT_EQ(edit->GetVerbose(), c.verbose);
        EXPECT_EQ(spin->GetDelta(), c.step);
        EXPECT_EQ(edit->GetDelta(), c.step);
        if (*c.start)
            ASSERT_TRUE(edit->SetValue(std::stof(c.start)));
        else
            edit->setText("");
        dialog.show();
        edit->setFocus();
        edit->deselect();
        if (c.caret < 0)
            edit->end(false);
        else
            edit->setCursorPosition(c.caret);
        boxes.clear();
        const QList<QToolButton*> arrows = spin->findChildren<QToolButton*>();
        ASSERT_EQ(arrows.size(), 2);
        for (const char* key = c.keys; *key; ++key) {
            if (*key == '^' || *key == 'v')
                QTest::mouseClick(arrows.at(*key == '^' ? 0 : 1), Qt::LeftButton);
            else
                QTest::keyClick(edit, *key);
        }
        EXPECT_EQ(edit->text().toStdString(), c.text);
        EXPECT_EQ(edit->selectedText().toStdString(), c.selected);
        if (*c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], c.message);
            EXPECT_TRUE(boxFlags[0] & platform::MB_ICONERROR);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // Whatever was typed, the value read back is a number inside the range.
        const float value = edit->GetValue();
        EXPECT_TRUE(std::isfinite(value) || value == c.minimum);
        EXPECT_GE(value, c.minimum);
        EXPECT_LE(value, c.maximum);
    }
}

TEST_F(NumEdit, PrecisionOnlyGrowsAndTheSpinKeepsAwayFromItsEnds)
{
    CNumEdit edit;
    ASSERT_TRUE(edit.SetValue(2.5f));
    EXPECT_EQ(edit.text(), "2.5");
    ASSERT_TRUE(edit.SetValue(3.0f));
    EXPECT_EQ(edit.text(), "3.0");
    EXPECT_EQ(edit.ConstructFormat(1.0f), "%.1f");
    EXPECT_EQ(edit.ConstructFormat(0.125f), "%.3f");
    EXPECT_EQ(edit.ConstructFormat(7.0f), "%.3f");

    // Without a numeric buddy the spin has no step to give and takes none.
    CNumSpinCtrl lone;
    QLineEdit plain;
    lone.SetBuddy(&plain);
    lone.SetDelta(2.0f);
    EXPECT_EQ(lone.GetDelta(), 0.0f);

    // The spin's own position only makes steps: at either end it starts again from the middle.
    CNumSpinCtrl spin;
    spin.SetBuddy(&edit);
    spin.SetRange(-1e6f, 1e6f);
    spin.SetPos(0);
    EXPECT_EQ(spin.Position(), 500);
    for (int i = 0; i < 499; ++i)
        spin.DeltaPos(1);
    EXPECT_EQ(spin.Position(), 999);
    spin.DeltaPos(1);
    EXPECT_EQ(spin.Position(), 501);
    spin.SetPos(0);
    for (int i = 0; i < 499; ++i)
        spin.DeltaPos(-1);
    EXPECT_EQ(spin.Position(), 1);
    spin.DeltaPos(-1);
    EXPECT_EQ(spin.Position(), 499);
    EXPECT_FLOAT_EQ(edit.GetValue(), -500.0f);
}

TEST_F(NumEdit, NotANumberAndInfinitiesAreNeverAValue)
{
    CNumEdit edit;
    edit.SetRange(0, 100);
    ASSERT_TRUE(edit.SetValue(40));
    EXPECT_FALSE(edit.SetValue(std::nanf("")));
    EXPECT_EQ(edit.text(), "40");

    // Pasted texts reach the edit without the typing check; reading them gives the minimum.
    struct Case {
        const char* text;
        int check;
    } pasted[] = { { "nan", 2 }, { "NAN", 2 }, { "-nan", 2 }, { "inf", 1 }, { "-infinity", 1 }, { "1e40", 1 }, { "-1e40", 1 } };
    for (const Case& c : pasted) {
        edit.setText(c.text);
        EXPECT_EQ(edit.IsValid(), c.check) << c.text;
        EXPECT_FLOAT_EQ(edit.GetValue(), 0.0f) << c.text;
    }

    // Even a range reaching the infinities takes none of them.
    edit.SetRange(-kInf, kInf);
    EXPECT_FALSE(edit.SetValue(kInf));
    EXPECT_FALSE(edit.SetValue(-kInf));
    EXPECT_EQ(edit.IsValid("inf"), 1);
    EXPECT_EQ(edit.IsValid("1e40"), 1);
    EXPECT_EQ(edit.IsValid("nan"), 2);

    // Ranges the caller got wrong are kept as given and cause no harm.
    edit.SetRange(5, 5);
    ASSERT_TRUE(edit.SetValue(5));
    edit.ChangeAmount(3);
    EXPECT_EQ(edit.text(), "5");
    edit.SetRange(10, 0);
    edit.ChangeAmount(1);
    EXPECT_EQ(edit.text(), "5");
    edit.SetRange(0, 100);
    edit.SetDelta(std::nanf(""));
    edit.ChangeAmount(1);
    EXPECT_EQ(edit.text(), "5");
    edit.SetDelta(1e38f);
    edit.ChangeAmount(1000);
    EXPECT_EQ(edit.text(), "100");
}
