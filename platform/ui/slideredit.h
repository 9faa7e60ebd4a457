// An integer edit with a drop-down arrow that opens a small slider under the mouse.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace platform {

// Window messages of the slider edit, kept as the numbers its parents know; the main program
// and the engine name them differently.
constexpr unsigned UM_SLIDER_MOVED = 2225;
constexpr unsigned UM_SLIDER_CLOSED = 2226;
constexpr unsigned WM_SLIDERVALUECHANGED = UM_SLIDER_MOVED;
constexpr unsigned WM_SLIDERCLOSED = UM_SLIDER_CLOSED;

class wcSliderPopup;

class wcSliderButton : public QLineEdit {
    Q_OBJECT
public:
    // Where the pop-up opens. Under the mouse: the thumb of the current value lies under the press
    // point, or under the cursor when Ctrl+"." opens it. From the button: its left edge lies left
    // of the button's by the thumb's offset and half the button, whatever the mouse does.
    enum class PopupAnchor { Mouse, Button };

    explicit wcSliderButton(QWidget* parent = nullptr, bool buttonOnLeft = false);

    void SetPopupAnchor(PopupAnchor anchor) { m_anchor = anchor; }

    // 0 valid, 1 out of range, 2 not a number, 3 a lone sign.
    int Validate() const;
    int IsValid() const { return Validate(); }
    // The slider converts through the width of the range, so a range whose minimum is not
    // below its maximum is refused (false, the old range stays).
    bool SetRange(int minimum, int maximum);
    // Ignored outside the range.
    void SetPos(int value);
    int GetPos() const { return m_value; }
    int GetMinimum() const { return m_min; }
    int GetMaximum() const { return m_max; }
    // Amount an arrow key moves the pop-up's slider.
    void SetStep(int step) { m_step = step > 0 ? step : 1; }
    int GetStep() const { return m_step; }

    // The arrow's rectangle in this widget's coordinates.
    QRect ButtonRect() const;
    // 0 normal, 1 pushed, 2 inactive: how the arrow was last drawn.
    int ButtonState() const { return m_buttonState; }
    // The open pop-up, or null.
    wcSliderPopup* Popup() const { return m_popup; }

    // The text's value brought into the range; shown when it had to move.
    void ClampValue();
    // Where the value lies in the range, 0..100.
    int GetPercent() const;
    // 0 normal, 1 pushed, 2 inactive (always, while disabled).
    void DrawButton(int state);
    // Opens the pop-up at the place its anchor setting gives.
    void OpenSlider();
    // Opens the pop-up with the slider's thumb under the screen point.
    void OpenPopup(QPoint anchor);

    // From the pop-up.
    void OnSliderMoved(int value);
    void OnSliderClosed(int value);

signals:
    // UM_SLIDER_MOVED and UM_SLIDER_CLOSED to the parent: the value and this edit's id.
    void sliderMoved(int value, int controlId);
    void sliderClosed(int value, int controlId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutButton();
    int controlId() const;
    QPoint buttonAnchor() const;
    void followText(const QString& text);

    bool m_buttonOnLeft = false;
    bool m_buttonPressed = false;
    int m_buttonState = 0;
    int m_value = 0;
    int m_min = 0;
    int m_max = 100;
    int m_step = 1;
    PopupAnchor m_anchor = PopupAnchor::Mouse;
    // Set while the pop-up's value is written into the text, which then needs no second report.
    bool m_showingPopupValue = false;
    // Set while a typed character goes into the text.
    bool m_typing = false;
    QPointer<wcSliderPopup> m_popup;
};

// The narrow window with a horizontal slider; it closes itself and is deleted when it closes.
class wcSliderPopup : public QWidget {
    Q_OBJECT
public:
    wcSliderPopup(wcSliderButton* owner, QPoint anchor, int value, int minimum, int maximum, int step);

    int Value() const { return m_value; }
    int ThumbPosition() const { return m_thumb; }
    // Thumb position 0..100 of a value, and the value at a thumb position.
    int PositionOf(int value) const;
    int ValueAt(int position) const;
    void SetValue(int value, bool notify);
    void Close();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void redrawAndNotify();

    QPointer<wcSliderButton> m_owner;
    int m_value;
    int m_thumb = 0;
    int m_min;
    int m_max;
    int m_step;
    bool m_closed = false;
};

} // namespace platform
