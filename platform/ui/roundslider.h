// A round dial over whole degrees: it reports each position while it is dragged and the final
// one when it is let go (or moved by a click or a key), so that costly work waits for the end.
#pragma once

#include <QDial>

namespace platform {

class CRoundSliderCtrl : public QDial {
    Q_OBJECT
public:
    explicit CRoundSliderCtrl(QWidget* parent = nullptr);

    // The position shown at the top of the dial (in degrees of the dial's own counting) and
    // whether the counting runs against the clock's direction.
    void SetZero(int degrees);
    void SetInverted(bool inverted);

signals:
    // While dragged.
    void positionMoved(int position);
    // The end of a move: the release of a drag, or a click or key.
    void positionFinal(int position);

private:
    void place();

    int zero_ = 0;
    bool inverted_ = false;
};

} // namespace platform
