// A button that is all colour: the user clicks it to choose another colour.
#pragma once

#include <QAbstractButton>

namespace app {

class CColorSwatch : public QAbstractButton {
public:
    // The control id names the button; the size is fixed.
    CColorSwatch(unsigned controlId, QSize size, QWidget* parent = nullptr);

    // The colour as 0x00BBGGRR; shown at once.
    void SetColor(int color);
    int color() const { return color_; }

protected:
    // Filled edge to edge without outline; a disabled swatch shows no colour.
    void paintEvent(QPaintEvent* event) override;

private:
    int color_ = 0;
};

} // namespace app
