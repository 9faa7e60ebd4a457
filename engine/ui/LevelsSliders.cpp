// The Levels sliders, drawn afresh from the record whenever it is refreshed, so that no old handle
// has to be erased.
#include "engine/ui/LevelsSliders.h"

#include "engine/core/DibImage.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

namespace engine {

namespace {

constexpr int kTipRow = kLevelsBarHeight;

void drawBar(QImage* picture, const CDibImage* bar)
{
    if (!bar)
        return;
    for (int y = 0; y < kLevelsBarHeight && y < bar->height; ++y)
        for (int x = 0; x < kLevelsBarWidth && x < bar->width; ++x) {
            platform::COLORREF c = 0;
            bar->GetPixelRGB(x, y, &c);
            picture->setPixel(x, y, qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)));
        }
}

// A triangle with its tip under the bar at x and its base 9 pixels wide, outlined in black.
void drawHandle(QPainter& dc, int x, const QColor& fill)
{
    for (int row = kTipRow; row < kTipRow + 9; ++row) {
        const int half = (row - kTipRow) / 2;
        dc.fillRect(x - half, row, 2 * half + 1, 1, fill);
    }
    dc.setPen(Qt::black);
    dc.drawPolygon(QPolygon({ QPoint(x, kTipRow), QPoint(x - 4, kTipRow + 9), QPoint(x + 4, kTipRow + 9) }));
}

} // namespace

QImage LevelsSliderPicture(const LevelsRecord& record, bool input)
{
    QImage picture(kLevelsSliderWidth, kLevelsSliderHeight, QImage::Format_RGB32);
    picture.fill(QApplication::palette().color(QPalette::Button));
    drawBar(&picture, input ? record.inputBar.get() : record.outputBar.get());
    QPainter dc(&picture);
    if (input) {
        drawHandle(dc, record.handles[kHandleGamma], QColor(128, 128, 128));
        drawHandle(dc, record.handles[kHandleLowInput], Qt::black);
        drawHandle(dc, record.handles[kHandleHighInput], Qt::white);
    } else {
        drawHandle(dc, record.handles[kHandleLowOutput], Qt::black);
        drawHandle(dc, record.handles[kHandleHighOutput], Qt::white);
    }
    return picture;
}

} // namespace engine
