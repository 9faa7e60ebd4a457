// The guide pen: a dashed line whose dashes alternate two colours (or colour and gap when both
// colours are the same), dash lengths given in tenths of a millimetre on the screen.
#pragma once

#include "platform/gdi.h"

#include <QPen>
#include <QPoint>

#include <optional>

class QPainter;
class QWidget;

namespace engine {

class CTwoColorLine {
public:
    // `pixelsPerMm` is the screen's vertical pixels per millimetre; the dash lengths are
    // converted with it.
    CTwoColorLine(QPainter* dc, platform::COLORREF colour1, platform::COLORREF colour2, int width,
        const int dashes[4], double pixelsPerMm);

    void Reset();
    void MoveTo(int x, int y);
    // Draws to the point, leaving the point itself out, as a pen line on a window does; the
    // dash pattern goes on from where the last line ended.
    void LineTo(int x, int y);

    // The dash lengths in device pixels.
    const int* dashLengths() const { return m_nDash; }

    // The vertical pixels per millimetre of the widget's screen; 96 dots per inch where the
    // screen reports no physical size.
    static double ScreenPixelsPerMm(const QWidget* widget);

private:
    // The pixels from `from` up to but not including `to`, in the current pen.
    void DrawSpan(QPoint from, QPoint to);
    bool CurrentPenExists() const { return m_nPen == 0 || m_pen2.has_value(); }
    void SelectPen();

    QPainter* m_pDC;
    QPen m_pen1;
    std::optional<QPen> m_pen2;
    int m_nDashIndex = 0;
    int m_nRemaining[4] = {};
    int m_nDash[4] = {};
    int m_x = 0, m_y = 0;
    int m_nPen = 0;
    // A dash that comes out shorter than a pixel would never end: the line is drawn plain.
    bool plain_ = false;
};

} // namespace engine
