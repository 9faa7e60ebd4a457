// The numeric edit and spin: steps, growing precision, rejected typing, range and errors.
#include "app/shell/ui/NumEdit.h"

#include "platform/msgbox.h"

#include "qt_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>

using namespace app;

namespace {

class NumEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousBox = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned flags) {
            boxes.push_back(text);
            lastFlags = flags;
            return platform::IDOK;
        });
    }
    void TearDown() override { platform::SetMessageBoxHandler(previousBox); }

    void typeAtEnd(CNumEdit& edit, const QString& keys)
    {
        edit.deselect();
        edit.end(false);
        QTest::keyClicks(&edit, keys);
    }

    testsupport::TestApplication application;
    std::vector<std::string> boxes;
    unsigned lastFlags = 0;
    platform::MessageBoxHandler previousBox;
};

} // namespace

TEST_F(NumEdit, StepsAndPrecisionThatOnlyGrows)
{
    CNumEdit edit;
    edit.setText("2");
    edit.StepValue(1);
    EXPECT_EQ(edit.text(), "3");

    CNumEdit tenths;
    CNumSpinCtrl spin;
    spin.SetBuddy(&tenths);
    EXPECT_EQ(tenths.text(), "0");
    spin.SetRange(0.0f, 10.0f);
    spin.SetPos(0.1f);
    spin.SetStep(0.1f);
    EXPECT_EQ(tenths.text(), "0.1");
    EXPECT_FLOAT_EQ(spin.GetStep(), 0.1f);
    for (int i = 0; i < 10; ++i)
        spin.DeltaPos(1);
    EXPECT_EQ(tenths.text(), "1.1");
    EXPECT_FLOAT_EQ(spin.GetPos(), 1.1f);

    tenths.show();
    tenths.setFocus();
    tenths.setText("2.2");
    typeAtEnd(tenths, "5");
    EXPECT_EQ(tenths.text(), "2.25");
    EXPECT_EQ(tenths.GetDecimalPlaces(), 2);
    spin.DeltaPos(1);
    EXPECT_EQ(tenths.text(), "2.35");
    spin.DeltaPos(-3); // an accelerated move of three steps
    EXPECT_EQ(tenths.text(), "2.05");

    // Steps stop at the ends of the range.
    tenths.SetValue(9.95f);
    spin.DeltaPos(1);
    EXPECT_EQ(tenths.text(), "10.00");
    tenths.SetValue(0.05f);
    spin.DeltaPos(-1);
    EXPECT_EQ(tenths.text(), "0.00");

    // The position never sticks at an end, whichever way it runs.
    for (int i = 0; i < 2000; ++i)
        spin.DeltaPos(-1);
    EXPECT_GT(spin.Position(), 0);
}

TEST_F(NumEdit, TypingThatIsNotANumberBringsThePreviousValueBack)
{
    CNumEdit edit;
    edit.SetRange(0.0f, 100.0f);
    edit.show();
    edit.setFocus();
    struct Case {
        const char* start;
        const char* keys;
        const char* text;
    } cases[] = {
        { "1", ",", "1" },      // a comma is no decimal point here
        { "1", " ", "1" },      // a space is swallowed
        { "", "-", "-" },       // a lone sign is allowed while typing
        { "50", "0", "50" },    // 500 is out of range
        { "1.", "5", "1.5" },
    };
    for (const Case& c : cases) {
        edit.setText(c.start);
        typeAtEnd(edit, c.keys);
        EXPECT_EQ(edit.text().toStdString(), c.text) << c.start << " + " << c.keys;
    }
    EXPECT_TRUE(boxes.empty()); // show-errors is off: never a box

    // Pasted text that is no number in the range gives way to the number the edit held.
    for (const char* pasted : { "500", "x2" }) {
        QApplication::clipboard()->setText(pasted);
        edit.selectAll();
        edit.paste();
        EXPECT_EQ(edit.text(), "1.5") << pasted;
        EXPECT_FLOAT_EQ(edit.GetValue(), 1.5f) << pasted;
    }

    EXPECT_FALSE(edit.SetValue(500.0f));
    EXPECT_EQ(edit.text(), "1.5");
    edit.SetRange(0.0f, 1.0f);
    EXPECT_FALSE(edit.SetValue(5.0f));
    EXPECT_FLOAT_EQ(edit.GetValue(), 0.0f); // 1.5 is out of the new range: the minimum

    edit.SetShowErrors(1);
    EXPECT_EQ(edit.CheckText("7"), 1);
    EXPECT_EQ(edit.CheckText("x"), 2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Given value is out of range.\n");
    EXPECT_EQ(boxes[1], "Characters must be a number.\n");
    EXPECT_TRUE(lastFlags & platform::MB_ICONERROR);
}

TEST_F(NumEdit, SpinWithoutANumericBuddyDoesNothing)
{
    QLineEdit plain;
    plain.setText("4");
    CNumSpinCtrl spin;
    spin.SetBuddy(&plain);
    spin.SetStep(2.0f);
    spin.SetPos(3.0f);
    spin.DeltaPos(1);
    EXPECT_EQ(plain.text(), "4");
    EXPECT_FLOAT_EQ(spin.GetStep(), 0.0f);
    EXPECT_FLOAT_EQ(spin.GetPos(), 0.0f);
    EXPECT_EQ(spin.GetBuddy(), &plain);

    // A grab of an edit with its spin, enabled and disabled.
    QWidget panel;
    auto* edit = new CNumEdit(&panel);
    auto* arrows = new CNumSpinCtrl(&panel);
    auto* editOff = new CNumEdit(&panel);
    auto* arrowsOff = new CNumSpinCtrl(&panel);
    edit->setGeometry(4, 4, 70, 24);
    arrows->setGeometry(74, 4, 16, 24);
    editOff->setGeometry(4, 34, 70, 24);
    arrowsOff->setGeometry(74, 34, 16, 24);
    arrows->SetBuddy(edit);
    arrows->SetRange(0, 5);
    arrows->SetPos(1.5f);
    arrowsOff->SetBuddy(editOff);
    arrowsOff->SetPos(0.5f);
    editOff->setEnabled(false);
    arrowsOff->setEnabled(false);
    panel.resize(100, 64);
    panel.show();
    QApplication::processEvents();
    panel.grab().save(QString(TESS_BUILD_DIR) + "/numedit.png");
    // Clicking the up arrow steps the buddy.
    QTest::mouseClick(arrows->findChildren<QToolButton*>().at(0), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "2.5");
}
