// The colour swatch button.
#include "app/shell/ui/ColorSwatch.h"

#include "platform/gdi.h"

#include <QPainter>

namespace app {

// Keeps one colour value and paints the whole button with it; SetColor stores the value and
// requests the repaint that reads it.
CColorSwatch::CColorSwatch(unsigned controlId, QSize size, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QString::number(controlId));
    setFixedSize(size);
}

void CColorSwatch::SetColor(int color)
{
    color_ = color;
    update();
}

void CColorSwatch::paintEvent(QPaintEvent*)
{
    // Red is the low byte, so 0x000000FF fills pure red; a disabled button takes the palette's
    // button colour instead.
    const auto color = platform::COLORREF(color_);
    QPainter painter(this);
    painter.fillRect(rect(), isEnabled() ? QColor(platform::GetRValue(color), platform::GetGValue(color),
                                                  platform::GetBValue(color))
                                         : palette().color(QPalette::Disabled, QPalette::Button));
}

} // namespace app
