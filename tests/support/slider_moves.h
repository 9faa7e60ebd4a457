// The ways a person moves a slider without holding its thumb, for tests that check where the
// new position goes.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>

namespace testsupport {

enum class SliderMove { Key, Groove, Wheel, Drag };

inline const char* SliderMoveName(SliderMove how)
{
    switch (how) {
    case SliderMove::Key: return "Page Up key";
    case SliderMove::Groove: return "click in the groove";
    case SliderMove::Wheel: return "wheel";
    case SliderMove::Drag: return "drag of the thumb";
    }
    return "";
}

// A left-button event straight to the slider, whatever window holds the mouse at the time.
inline void press(QSlider* slider, QEvent::Type type, QPoint at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), slider->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(slider, &event);
}

// Moves the slider up its range by the chosen way; it must have room above its value.
inline void MoveSlider(QSlider* slider, SliderMove how)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.pageStep = slider->pageStep();
    option.singleStep = slider->singleStep();
    option.upsideDown = slider->invertedAppearance();
    option.subControls = QStyle::SC_All;
    const QRect thumb = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    switch (how) {
    case SliderMove::Key:
        QTest::keyClick(slider, Qt::Key_PageUp);
        break;
    case SliderMove::Groove:
        // Past the thumb towards the maximum: a page up.
        press(slider, QEvent::MouseButtonPress, QPoint(groove.right() - 1, groove.center().y()));
        press(slider, QEvent::MouseButtonRelease, QPoint(groove.right() - 1, groove.center().y()));
        break;
    case SliderMove::Wheel: {
        const QPointF at = QPointF(slider->rect().center());
        QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &wheel);
        break;
    }
    case SliderMove::Drag: {
        const QPoint from = thumb.center();
        const QPoint to(std::min(from.x() + thumb.width() * 2, groove.right() - 1), from.y());
        press(slider, QEvent::MouseButtonPress, from);
        press(slider, QEvent::MouseMove, to);
        press(slider, QEvent::MouseButtonRelease, to);
        break;
    }
    }
}

constexpr SliderMove kSliderMoves[] = { SliderMove::Key, SliderMove::Groove, SliderMove::Wheel, SliderMove::Drag };

} // namespace testsupport
