// The slider edit: typing kept to numbers in range, the pop-up's range mapping, keys and
// notifications, the arrow's look enabled, pushed and disabled.
#include "app/shell/ui/SliderEdit.h"

#include "app/shell/ui/Beep.h"

#include "qt_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

using namespace app;

namespace {

class SliderEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousBeep = SetBeepHandler([this] { ++beeps; });
        edit = new wcSliderButton(&dialog);
        edit->setObjectName("1204");
        edit->setGeometry(10, 10, 80, 24);
        edit->SetPos(40);
        dialog.resize(200, 60);
        dialog.show();
        edit->setFocus();
        QApplication::processEvents();
        beeps = 0;
    }
    void TearDown() override { SetBeepHandler(previousBeep); }

    // Types into the edit after putting the caret at the end.
    void type(const QString& keys)
    {
        edit->deselect();
        edit->end(false);
        QTest::keyClicks(edit, keys);
    }

    testsupport::TestApplication application;
    QWidget dialog;
    wcSliderButton* edit = nullptr;
    int beeps = 0;
    std::function<void()> previousBeep;
};

} // namespace

TEST_F(SliderEdit, TypingThatIsNotANumberInRangeBringsThePreviousValueBack)
{
    struct Case {
        const char* start;
        const char* keys;
        const char* text; // after typing
        int value;
    } cases[] = {
        { "40", "5", "40", 40 }, // 405 is out of range
        { "4", "a", "4", 4 }, // a letter after the digits
        { "4", " ", "4", 4 }, // a space is swallowed
        { "", "-", "-", 0 }, // a lone sign is allowed and reads as 0
        { "2", "0", "20", 20 },
    };
    for (const Case& c : cases) {
        edit->setText(c.start);
        type(c.keys);
        EXPECT_EQ(edit->text().toStdString(), c.text) << c.start << " + " << c.keys;
        EXPECT_EQ(edit->GetPos(), c.value) << c.start << " + " << c.keys;
    }

    // Deleting the last digit leaves no number: the previous value comes back, selected.
    edit->SetPos(7);
    edit->deselect();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "7");
    EXPECT_EQ(edit->selectedText(), "7");
    EXPECT_EQ(edit->GetPos(), 7);
}

TEST_F(SliderEdit, ValidateSetPosAndRange)
{
    struct Case {
        const char* text;
        int result;
    } cases[] = { { " 7 ", 0 }, { "-", 3 }, { "", 2 }, { "5a", 2 }, { "101", 1 } };
    for (const Case& c : cases) {
        edit->blockSignals(true);
        edit->setText(c.text);
        edit->blockSignals(false);
        EXPECT_EQ(edit->Validate(), c.result) << '"' << c.text << '"';
    }
    edit->SetPos(30);
    edit->SetPos(101);
    EXPECT_EQ(edit->GetPos(), 30);
    EXPECT_EQ(edit->text(), "30");

    // A range whose minimum is not below its maximum would divide by zero: refused.
    EXPECT_FALSE(edit->SetRange(5, 5));
    EXPECT_FALSE(edit->SetRange(9, 3));
    EXPECT_EQ(edit->GetMinimum(), 0);
    EXPECT_EQ(edit->GetMaximum(), 100);

    // Text out of range beeps however it arrives, pasted or set, and the box shows the value in
    // use again.
    QApplication::clipboard()->setText("250");
    edit->selectAll();
    edit->paste(); // what the edit's context menu does
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(edit->GetPos(), 30);
    EXPECT_EQ(edit->text(), "30");
    edit->setText("-4");
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(edit->GetPos(), 30);
    EXPECT_EQ(edit->text(), "30");
}

TEST_F(SliderEdit, PopupMapsItsTrackOntoTheRange)
{
    struct Case {
        int minimum, maximum;
        int x; // pop-up x of the drag
        int value;
    } cases[] = {
        { 0, 100, -40, 0 },
        { 0, 100, 300, 100 },
        { 10, 20, 12 + 50, 15 },
        { 10, 20, 12 + 99, 19 },
        { -50, 50, 12 + 25, -25 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(edit->SetRange(c.minimum, c.maximum));
        edit->SetPos(c.minimum);
        QSignalSpy moved(edit, &wcSliderButton::sliderMoved);
        QSignalSpy closed(edit, &wcSliderButton::sliderClosed);
        edit->OpenPopup(edit->mapToGlobal(QPoint(40, 12)));
        wcSliderPopup* popup = edit->Popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->size(), QSize(124, 20));
        EXPECT_EQ(edit->ButtonState(), 1);
        QMouseEvent move(QEvent::MouseMove, QPointF(c.x, 10), popup->mapToGlobal(QPointF(c.x, 10)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(popup, &move);
        EXPECT_EQ(popup->Value(), c.value) << c.minimum << ".." << c.maximum << " at " << c.x;
        EXPECT_EQ(edit->GetPos(), c.value);
        EXPECT_EQ(edit->text().toInt(), c.value);
        ASSERT_GE(moved.count(), 1);
        EXPECT_EQ(moved.first().at(0).toInt(), c.value);
        EXPECT_EQ(moved.first().at(1).toInt(), 1204);
        if (c.minimum == 10 && c.value == 15)
            popup->grab().save(QString(TESS_BUILD_DIR) + "/slideredit-popup.png");
        QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(c.x, 10));
        QApplication::processEvents();
        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ(closed.first().at(0).toInt(), c.value);
        EXPECT_EQ(edit->ButtonState(), 0);
        EXPECT_EQ(edit->Popup(), nullptr); // deleted itself
    }
    ASSERT_TRUE(edit->SetRange(0, 100));
    edit->SetPos(50);
    wcSliderPopup probe(edit, QPoint(100, 100), 50, 10, 20, 1);
    EXPECT_EQ(probe.PositionOf(15), 50);
    EXPECT_EQ(probe.ValueAt(50), 15);
    EXPECT_EQ(probe.ValueAt(99), 19);
    probe.Close();
}

TEST_F(SliderEdit, PopupKeysStepWithinTheRangeAndClose)
{
    edit->SetPos(99);
    edit->OpenPopup(edit->mapToGlobal(QPoint(40, 12)));
    wcSliderPopup* popup = edit->Popup();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Up);
    EXPECT_EQ(popup->Value(), 100);
    QTest::keyClick(popup, Qt::Key_Right);
    EXPECT_EQ(popup->Value(), 100); // not beyond the maximum
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Left);
    EXPECT_EQ(popup->Value(), 98);
    EXPECT_EQ(edit->GetPos(), 98);
    QSignalSpy closed(edit, &wcSliderButton::sliderClosed);
    QTest::keyClick(popup, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(edit->Popup(), nullptr);

    // Ctrl with the period key opens it at the mouse cursor, wherever that is.
    QCursor::setPos(QPoint(150, 300));
    QTest::keyClick(edit, Qt::Key_Period, Qt::ControlModifier);
    ASSERT_NE(edit->Popup(), nullptr);
    EXPECT_EQ(edit->Popup()->pos().x(), QCursor::pos().x() - (edit->Popup()->ThumbPosition() + 13));
    edit->Popup()->Close();
}

TEST_F(SliderEdit, ArrowLooksPushedAndDisabled)
{
    QWidget panel;
    auto* normal = new wcSliderButton(&panel);
    auto* left = new wcSliderButton(&panel, true);
    auto* off = new wcSliderButton(&panel);
    int y = 4;
    for (auto* e : { normal, left, off }) {
        e->setGeometry(4, y, 90, 24);
        e->SetPos(35);
        y += 30;
    }
    off->setEnabled(false);
    EXPECT_EQ(off->ButtonState(), 2);
    EXPECT_EQ(normal->ButtonRect().width(), normal->ButtonRect().height() * 8 / 10);
    EXPECT_LT(left->ButtonRect().left(), 5);
    EXPECT_GT(normal->ButtonRect().left(), 60);
    panel.resize(100, y);
    panel.show();
    QApplication::processEvents();
    QImage shot = panel.grab().toImage();
    shot.save(QString(TESS_BUILD_DIR) + "/slideredit.png");
    // The disabled one's arrow is paler than the enabled one's.
    auto darkest = [&](wcSliderButton* e) {
        QRect r = e->ButtonRect().translated(e->pos());
        int lowest = 255;
        for (int yy = r.top(); yy <= r.bottom(); ++yy)
            for (int xx = r.left(); xx <= r.right(); ++xx)
                lowest = std::min(lowest, shot.pixelColor(xx, yy).lightness());
        return lowest;
    };
    EXPECT_GT(darkest(off), darkest(normal) + 40);
}

// An edit that once had a window's size (as in a panel not laid out yet) asks its layout for the
// room of a number and its arrow, not of a whole panel: the arrow does not grow with the height.
TEST_F(SliderEdit, AnEditOnceTallAsksOnlyForTheRoomOfANumber)
{
    QWidget panel;
    auto* ordinary = new wcSliderButton(&panel);
    ordinary->setGeometry(4, 4, 90, 24);
    // Made without a parent, it starts as big as a window before it joins its panel.
    auto* once = new wcSliderButton;
    once->resize(640, 480);
    once->show();
    QApplication::processEvents();
    once->hide();
    once->setParent(&panel);
    EXPECT_LT(once->minimumSizeHint().width(), 100);
    EXPECT_LE(once->minimumSizeHint().width(), 2 * ordinary->minimumSizeHint().width());
}

// The pop-up opened by a press on the arrow takes that press's release, so the edit never sees
// it; the next drag over the text still selects it.
TEST_F(SliderEdit, TheTextSelectsByDraggingAfterTheArrowWasUsed)
{
    edit->SetPos(88);
    QTest::mousePress(edit, Qt::LeftButton, {}, edit->ButtonRect().center());
    wcSliderPopup* popup = edit->Popup();
    ASSERT_NE(popup, nullptr);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(40, 10));
    QApplication::processEvents();
    ASSERT_EQ(edit->Popup(), nullptr);
    ASSERT_EQ(edit->text().toStdString(), "88");

    const int middle = edit->height() / 2;
    const int textEnd = edit->ButtonRect().left() - 2;
    for (int drag = 0; drag < 2; ++drag) {
        edit->deselect();
        QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(3, middle));
        QTest::mouseMove(edit, QPoint(textEnd, middle));
        QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(textEnd, middle));
        EXPECT_EQ(edit->selectedText().toStdString(), "88") << "drag " << drag + 1 << " after the slider closed";
        EXPECT_EQ(edit->ButtonState(), 0);
    }
}
