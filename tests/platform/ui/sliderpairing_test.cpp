// The slider-and-box pairing: every way a person moves the slider reaches the box and the
// listener once the position is settled, and the program's own moves reach nobody.
#include "platform/ui/sliderpairing.h"

#include "tests/app/shell/ui/qt_application.h"
#include "tests/support/slider_moves.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

using namespace platform;
using testsupport::SliderMove;

namespace {

class SliderPairingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        box = new QLineEdit("40", window.get());
        slider = new QSlider(Qt::Horizontal, window.get());
        slider->setRange(0, 100);
        slider->setValue(40);
        slider->setFixedWidth(200);
        layout->addWidget(box);
        layout->addWidget(slider);
        SliderPairing* pairing = SliderPairing::Pair(slider, box);
        QObject::connect(pairing, &SliderPairing::taken, [this](int value) {
            // The box already shows what the listener hears.
            EXPECT_EQ(box->text().toInt(), value);
            taken.push_back(value);
        });
        QObject::connect(pairing, &SliderPairing::dragging, [this](int position) { dragged.push_back(position); });
        window->show();
        ASSERT_TRUE(testwait::Exposed(window.get()));
    }

    testsupport::TestApplication application;
    std::unique_ptr<QWidget> window;
    QLineEdit* box = nullptr;
    QSlider* slider = nullptr;
    std::vector<int> taken;
    std::vector<int> dragged;
};

TEST_F(SliderPairingTest, EveryWayOfMovingTheSliderReachesTheBoxOnce)
{
    for (SliderMove how : testsupport::kSliderMoves) {
        SCOPED_TRACE(testsupport::SliderMoveName(how));
        slider->setValue(40);
        box->setText("40");
        taken.clear();
        dragged.clear();
        testsupport::MoveSlider(slider, how);
        ASSERT_GT(slider->value(), 40);
        EXPECT_EQ(box->text(), QString::number(slider->value()));
        ASSERT_FALSE(taken.empty());
        EXPECT_EQ(taken.back(), slider->value());
        // A drag tells its positions as it goes and settles once, when let go.
        if (how == SliderMove::Drag) {
            EXPECT_FALSE(dragged.empty());
            EXPECT_EQ(taken.size(), 1u);
        } else {
            EXPECT_TRUE(dragged.empty());
            EXPECT_EQ(taken.size(), 1u);
        }
    }
}

TEST_F(SliderPairingTest, TheProgramsOwnMovesAndMovesThatChangeNothingReachNobody)
{
    slider->setValue(70);
    EXPECT_EQ(box->text(), "40");
    EXPECT_TRUE(taken.empty());

    // A key at the end of the range changes nothing; the program's next move is still its own.
    slider->setValue(100);
    QTest::keyClick(slider, Qt::Key_PageUp);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_TRUE(taken.empty());
    slider->setValue(20);
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(box->text(), "40");

    // The End key goes to the maximum and says so.
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(taken, (std::vector<int> { 100 }));
    EXPECT_EQ(box->text(), "100");
}

TEST_F(SliderPairingTest, WithoutABoxTheListenerStillHears)
{
    auto* lone = new QSlider(Qt::Horizontal, window.get());
    lone->setRange(0, 10);
    std::vector<int> heard;
    QObject::connect(SliderPairing::Pair(lone), &SliderPairing::taken, [&](int value) { heard.push_back(value); });
    QTest::keyClick(lone, Qt::Key_Right);
    EXPECT_EQ(heard, (std::vector<int> { 1 }));
}

} // namespace
