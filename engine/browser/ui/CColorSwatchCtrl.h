// The editor's colour swatch: a small drop-down button showing one colour; a click opens the
// "Select Color" sheet, and the chosen colour becomes the swatch's and, as its target says, the
// editor's foreground or background colour.
#pragma once

#include "platform/gdi.h"

#include <QWidget>

namespace engine {

class CColorSwatchCtrl : public QWidget {
    Q_OBJECT
public:
    enum Target { Foreground = 0, Background = 1, Neither = -1 };

    explicit CColorSwatchCtrl(QWidget* parent = nullptr);

    platform::COLORREF Colour() const { return colour_; }
    void SetColour(platform::COLORREF colour);
    int GetTarget() const { return target_; }
    void SetTarget(int target) { target_ = target; }
    bool IsPressed() const { return pressed_; }
    bool IsHot() const { return hot_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    platform::COLORREF colour_ = 0;
    bool pressed_ = false;
    bool hot_ = false;
    // Nothing sets a target unless the owner does, so a swatch by itself sets neither colour.
    int target_ = Neither;
};

} // namespace engine
