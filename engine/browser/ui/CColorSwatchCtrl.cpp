// The colour swatch control.
#include "engine/browser/ui/CColorSwatchCtrl.h"

#include "engine/core/EngineSettings.h"
#include "engine/ui/ChooseColorSheet.h"
#include "platform/ui/dropdownface.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace engine {

// Draws a drop-down face with a block of the held colour in it, and turns a left click into a
// colour choice. The press handler does the whole job: it marks the face, runs the sheet, then
// stores the result in the swatch and, where the target names one, in the engine settings. The
// painter reads the same colour and the pressed and hot flags, so the handlers change those and
// ask for a repaint.
CColorSwatchCtrl::CColorSwatchCtrl(QWidget* parent)
    : QWidget(parent)
{
}

void CColorSwatchCtrl::SetColour(platform::COLORREF colour)
{
    colour_ = colour;
    update();
}

void CColorSwatchCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const platform::FaceArea a = platform::DrawDropDownFace(painter, *this, pressed_ || hot_);
    if (!isEnabled())
        return;
    painter.setPen(Qt::black);
    painter.setBrush(QColor(platform::GetRValue(colour_), platform::GetGValue(colour_), platform::GetBValue(colour_)));
    // The outline runs along the inside of the rectangle's right and bottom edges.
    painter.drawRect(a.left + 5, a.top + 4, (a.right - 15) - (a.left + 5) - 1, (a.bottom - 4) - (a.top + 4) - 1);
}

void CColorSwatchCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The arrow zone opens the same sheet as the face; only the face looks pressed.
    pressed_ = event->position().x() < width() - platform::kDropDownArrowZone;
    update();
    // The sheet works on a copy, so a refused choice leaves the swatch and the settings as they
    // were.
    platform::COLORREF chosen = colour_;
    if (ChooseColorSheet(&chosen)) {
        colour_ = chosen;
        if (target_ == Foreground)
            GetEngineSettings().foregroundColor = chosen;
        else if (target_ == Background)
            GetEngineSettings().backgroundColor = chosen;
    }
    // The release or leave event may have gone to the sheet, so both flags are dropped here.
    pressed_ = false;
    hot_ = false;
    update();
}

void CColorSwatchCtrl::mouseReleaseEvent(QMouseEvent*)
{
    pressed_ = false;
    update();
}

void CColorSwatchCtrl::enterEvent(QEnterEvent*)
{
    hot_ = true;
    update();
}

void CColorSwatchCtrl::leaveEvent(QEvent*)
{
    hot_ = false;
    update();
}

void CColorSwatchCtrl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        repaint();
}

} // namespace engine
