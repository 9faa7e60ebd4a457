// The slider-and-box pairing shared by every dialog of both programs.
#include "platform/ui/sliderpairing.h"

#include <QAbstractSlider>
#include <QLineEdit>

namespace platform {

SliderPairing* SliderPairing::Pair(QAbstractSlider* slider, QLineEdit* box)
{
    return new SliderPairing(slider, box);
}

SliderPairing::SliderPairing(QAbstractSlider* slider, QLineEdit* box)
    : QObject(slider)
    , slider_(slider)
    , box_(box)
{
    // Keys, the wheel and the groove all act through an action: the slider has its new position
    // then and takes it as its value right after. An action that changes nothing (a key at the
    // end of the range) leaves no value change to wait for.
    connect(slider, &QAbstractSlider::actionTriggered, this, [this] {
        pending_ = !slider_->isSliderDown() && slider_->sliderPosition() != slider_->value();
    });
    connect(slider, &QAbstractSlider::valueChanged, this, [this](int value) {
        if (!pending_)
            return;
        pending_ = false;
        take(value);
    });
    // A held thumb reports where it is while it moves and settles when let go.
    connect(slider, &QAbstractSlider::sliderMoved, this, &SliderPairing::dragging);
    connect(slider, &QAbstractSlider::sliderReleased, this, [this] { take(slider_->sliderPosition()); });
}

void SliderPairing::take(int value)
{
    const QString shown = QString::number(value);
    if (box_ && box_->text() != shown)
        box_->setText(shown);
    emit taken(value);
}

} // namespace platform
