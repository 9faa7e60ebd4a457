// The engine's slider edit: the pop-up's place, its mapping of the track onto the range, its
// signals, keys and closing.
#include "engine/core/ui/Controls.h"

#include "widget_test.h"

#include <QSignalSpy>
#include <QTest>

using namespace engine;

namespace {

class SliderEdit : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        dialog.setGeometry(100, 100, 300, 120);
        edit = new wcSliderButton(&dialog);
        edit->setObjectName("1204");
        edit->setGeometry(40, 10, 80, 24);
        edit->SetPos(40);
        dialog.show();
        edit->setFocus();
        QApplication::processEvents();
    }

    // Where the pop-up's left edge belongs: left of the button by the value's place in the range
    // and half the button, and then by the thumb's offset and the track's margin.
    QPoint expectedPopupPlace(int percent) const
    {
        const QRect button = edit->ButtonRect();
        const int x = edit->mapToGlobal(QPoint(button.left() - percent - button.width() / 2, 0)).x();
        const int y = edit->mapToGlobal(QPoint(0, button.bottom() + 1)).y();
        return { x - percent - 13, y };
    }

    void drag(wcSliderPopup* popup, int x)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), popup->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(popup, &move);
    }

    QWidget dialog;
    wcSliderButton* edit = nullptr;
};

} // namespace

TEST_F(SliderEdit, DraggingMapsTheTrackOntoTheRangeWithOneSignalPerMove)
{
    struct Case {
        int minimum, maximum;
        std::vector<int> moves; // pop-up x of each move with the button held
        int value;
    } cases[] = {
        { 0, 100, { 30, -40 }, 0 },
        { 0, 100, { 30, 90, 300 }, 100 },
        { 10, 20, { 12 + 50 }, 15 },
        { 10, 20, { 12 + 99 }, 19 },
        { -50, 50, { 12 + 25 }, -25 },
        { 0, 1, { 12 + 99, 12 + 100 }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        ASSERT_TRUE(edit->SetRange(c.minimum, c.maximum));
        edit->SetPos(c.minimum);
        QSignalSpy moved(edit, &platform::wcSliderButton::sliderMoved);
        QSignalSpy closed(edit, &platform::wcSliderButton::sliderClosed);
        edit->OpenSlider();
        wcSliderPopup* popup = edit->Popup();
        ASSERT_NE(popup, nullptr);
        for (int x : c.moves)
            drag(popup, x);
        EXPECT_EQ(popup->Value(), c.value);
        EXPECT_EQ(edit->text().toInt(), c.value);
        ASSERT_EQ(moved.count(), int(c.moves.size()));
        EXPECT_EQ(moved.last().at(0).toInt(), c.value);
        EXPECT_EQ(moved.last().at(1).toInt(), 1204);
        EXPECT_EQ(closed.count(), 0);
        // The release closes it wherever it happens.
        QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(500, 300));
        QApplication::processEvents();
        ASSERT_EQ(closed.count(), 1);
        EXPECT_EQ(closed.first().at(0).toInt(), c.value);
        EXPECT_EQ(closed.first().at(1).toInt(), 1204);
        EXPECT_EQ(moved.count(), int(c.moves.size()));
        EXPECT_EQ(edit->Popup(), nullptr);
        EXPECT_EQ(edit->ButtonState(), 0);
    }
}

TEST_F(SliderEdit, PopupOpensFromTheButtonHoldingTheMouse)
{
    struct Case {
        int minimum, maximum, value, percent;
    } cases[] = { { 0, 100, 40, 40 }, { 50, 100, 75, 50 }, { -100, 100, 0, 50 }, { 0, 1000, 1000, 100 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        ASSERT_TRUE(edit->SetRange(c.minimum, c.maximum));
        edit->SetPos(c.value);
        EXPECT_EQ(edit->GetPercent(), c.percent);
        edit->OpenSlider();
        wcSliderPopup* popup = edit->Popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->pos(), expectedPopupPlace(c.percent));
        EXPECT_EQ(popup->ThumbPosition(), c.percent);
        EXPECT_EQ(popup->size(), QSize(124, 20));
        EXPECT_TRUE(popup->windowFlags() & Qt::Popup);
        EXPECT_EQ(QWidget::mouseGrabber(), popup);
        EXPECT_EQ(edit->ButtonState(), 1);
        popup->Close();
        QApplication::processEvents();
    }

    // A text set outside the range beeps and gives way to the value in use.
    ASSERT_TRUE(edit->SetRange(0, 100));
    edit->SetPos(60);
    beeps = 0;
    edit->setText("250");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(edit->GetPos(), 60);
    EXPECT_EQ(edit->text(), "60");
    // A lone sign typed into a range without 0 stays while typing, and is brought into the range
    // when the pop-up opens.
    ASSERT_TRUE(edit->SetRange(10, 20));
    edit->SetPos(15);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "-");
    EXPECT_EQ(edit->text(), "-");
    edit->OpenSlider();
    ASSERT_NE(edit->Popup(), nullptr);
    EXPECT_EQ(edit->text(), "10");
    EXPECT_EQ(edit->Popup()->pos(), expectedPopupPlace(0));
    edit->Popup()->Close();
    QApplication::processEvents();
    ASSERT_TRUE(edit->SetRange(0, 100));

    // Ctrl with "." opens it from the button, wherever the mouse is; so does a press on it.
    edit->SetPos(20);
    QCursor::setPos(QPoint(700, 500));
    QTest::keyClick(edit, Qt::Key_Period, Qt::ControlModifier);
    ASSERT_NE(edit->Popup(), nullptr);
    EXPECT_EQ(edit->Popup()->pos(), expectedPopupPlace(20));
    edit->Popup()->Close();
    QApplication::processEvents();
    // So does Ctrl with the keypad's decimal key, whichever character the keyboard's layout
    // gives that key; Ctrl with the main keyboard's comma does not.
    for (Qt::Key key : { Qt::Key_Period, Qt::Key_Comma }) {
        QTest::keyClick(edit, key, Qt::ControlModifier | Qt::KeypadModifier);
        ASSERT_NE(edit->Popup(), nullptr) << key;
        edit->Popup()->Close();
        QApplication::processEvents();
    }
    QTest::keyClick(edit, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(edit->Popup(), nullptr);
    QTest::mousePress(edit, Qt::LeftButton, {}, edit->ButtonRect().center());
    ASSERT_NE(edit->Popup(), nullptr);
    EXPECT_EQ(edit->Popup()->pos(), expectedPopupPlace(20));
    edit->Popup()->Close();
}

TEST_F(SliderEdit, LeavingTheApplicationClosesAFocusChangeOnlyLetsGoOfTheMouse)
{
    QSignalSpy closed(edit, &platform::wcSliderButton::sliderClosed);
    edit->OpenSlider();
    QPointer<wcSliderPopup> popup = edit->Popup();
    ASSERT_TRUE(popup);
    ASSERT_EQ(QWidget::mouseGrabber(), popup.data());
    QFocusEvent away(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(popup, &away);
    QApplication::processEvents();
    EXPECT_TRUE(popup);
    EXPECT_NE(QWidget::mouseGrabber(), popup.data());
    EXPECT_EQ(closed.count(), 0);

    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QApplication::processEvents();
    EXPECT_FALSE(popup);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().at(0).toInt(), 40);
}

TEST_F(SliderEdit, ArrowKeysStepBySettableAmountAndTheThumbFollows)
{
    EXPECT_EQ(edit->GetStep(), 1);
    edit->SetStep(5);
    edit->OpenSlider();
    wcSliderPopup* popup = edit->Popup();
    ASSERT_NE(popup, nullptr);
    QSignalSpy moved(edit, &platform::wcSliderButton::sliderMoved);
    QTest::keyClick(popup, Qt::Key_Up);
    EXPECT_EQ(popup->Value(), 45);
    EXPECT_EQ(popup->ThumbPosition(), 45);
    QTest::keyClick(popup, Qt::Key_Left);
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(popup->Value(), 35);
    EXPECT_EQ(popup->ThumbPosition(), 35);
    EXPECT_EQ(edit->text(), "35");
    EXPECT_EQ(moved.count(), 3);
    QSignalSpy closed(edit, &platform::wcSliderButton::sliderClosed);
    QTest::keyClick(popup, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);

    // A range without width is refused: the pop-up divides by it.
    EXPECT_FALSE(edit->SetRange(5, 5));
    EXPECT_FALSE(edit->SetRange(7, 3));
    EXPECT_EQ(edit->GetMinimum(), 0);
    EXPECT_EQ(edit->GetMaximum(), 100);
}

TEST_F(SliderEdit, GrabOfThePopup)
{
    ASSERT_TRUE(edit->SetRange(10, 20));
    edit->SetPos(15);
    edit->OpenSlider();
    ASSERT_NE(edit->Popup(), nullptr);
    EXPECT_EQ(edit->Popup()->ThumbPosition(), 50);
    save(*edit->Popup(), "engine-slideredit-popup.png");
    edit->Popup()->Close();
}
