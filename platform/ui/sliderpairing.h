// A slider and the number box beside it kept in step: whatever moves the slider's thumb reaches
// the box and whoever uses the value.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractSlider;
class QLineEdit;

namespace platform {

// Reports each position the user gives a slider once it is settled: a drag when the thumb is
// let go, and at once a click in the groove, an arrow, Page, Home or End key, or the wheel.
// The box, when there is one, shows the new value before anyone hears of it, so what the box's
// own handlers do with typing happens here too. Moves made by the program (setValue) are not
// reported. The pairing belongs to the slider and goes with it.
class SliderPairing : public QObject {
    Q_OBJECT
public:
    static SliderPairing* Pair(QAbstractSlider* slider, QLineEdit* box = nullptr);

signals:
    // The settled value, already shown in the box.
    void taken(int value);
    // The thumb's position while it is dragged.
    void dragging(int position);

private:
    SliderPairing(QAbstractSlider* slider, QLineEdit* box);
    void take(int value);

    QAbstractSlider* slider_;
    QPointer<QLineEdit> box_;
    // Set by a user's action whose new position the slider is about to take as its value.
    bool pending_ = false;
};

} // namespace platform
