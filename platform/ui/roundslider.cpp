// The round dial.
#include "platform/ui/roundslider.h"

namespace platform {

CRoundSliderCtrl::CRoundSliderCtrl(QWidget* parent)
    : QDial(parent)
{
    setWrapping(true);
    setNotchesVisible(true);
    setRange(-179, 180);
    connect(this, &QAbstractSlider::sliderMoved, this, &CRoundSliderCtrl::positionMoved);
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { emit positionFinal(sliderPosition()); });
    // Clicks and keys move the dial without a drag: each such move is final.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && !isSliderDown())
            QMetaObject::invokeMethod(this, [this] { emit positionFinal(value()); }, Qt::QueuedConnection);
    });
}

void CRoundSliderCtrl::SetZero(int degrees)
{
    zero_ = degrees;
    place();
}

void CRoundSliderCtrl::SetInverted(bool inverted)
{
    inverted_ = inverted;
    place();
}

void CRoundSliderCtrl::place()
{
    // QDial puts its minimum at the bottom and counts clockwise; the zero point and direction
    // only change how the dial is drawn, not the positions it reports.
    setInvertedAppearance(inverted_);
    update();
}

} // namespace platform
