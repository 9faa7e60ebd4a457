// The Curves dialog's pictures, drawn with QPainter on pictures of our own that the dialog puts
// on its controls.
#include "engine/ui/CurvesGraph.h"

#include "engine/document/ImageMap.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include <algorithm>

namespace engine {

namespace {

// Paints the pictures of a curves state: the graph with its grid, curve, points and labels, and
// the bars that show levels as colours. Each function works from the state and channel it is given
// and keeps nothing between calls. The graph and the side bar are made new each time, while the
// lower bar is redrawn in place, by halves.
constexpr int kMargin = 3;
// The curve's value v sits at this row of the graph.
int rowOf(int value)
{
    // Rows grow downwards, so the value is turned over: 255 sits at row 3 and 0 at row 258.
    return kMargin + 255 - value;
}

QRgb channelColour(int channel, int v)
{
    const platform::COLORREF c = AdjustmentChannelColour(channel, v);
    return qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
}

bool emptySlot(const std::int32_t* point)
{
    return point[0] == kCurveNoPoint;
}

} // namespace

int CurvesDrawnChannel(const CurvesState& state, bool colourLayer)
{
    if (colourLayer)
        return std::clamp(static_cast<int>(state.channel), 0, kCurveChannels - 1);
    return state.channel == 2 ? 4 : 0;
}

QImage CurvesGraphPicture(const CurvesState& state, int channel, const QFont& font, const QPoint* cursor)
{
    channel = std::clamp(channel, 0, kCurveChannels - 1);
    const QPalette palette = QApplication::palette();
    QImage picture(kCurvesGraphSize, kCurvesGraphSize, QImage::Format_RGB32);
    picture.fill(palette.color(QPalette::Button));
    QPainter dc(&picture);
    dc.setFont(font);

    dc.setPen(QPen(palette.color(QPalette::Dark), 1, Qt::DotLine));
    // Five lines each way, at 3, 67, 131, 195 and 259, cut the graph into quarters.
    for (int at = kMargin; at <= kMargin + 256; at += 64) {
        dc.drawLine(at, kMargin, at, kMargin + 256);
        dc.drawLine(kMargin, at, kMargin + 256, at);
    }

    QPolygon line;
    for (int i = 0; i < 256; ++i)
        line << QPoint(kMargin + i, rowOf(state.curve[channel][i]));
    dc.setPen(palette.color(QPalette::Shadow));
    dc.drawPolyline(line);

    if (state.curveType[channel] == kCurveSmooth) {
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setPen(Qt::NoPen);
        dc.setBrush(Qt::black);
        for (const auto& point : state.points[channel])
            if (!emptySlot(point))
                dc.drawEllipse(QRect(point[0], 255 - point[1], 6, 6));
        dc.setBrush(Qt::NoBrush);
    }

    // The picked colour's line, labelled on the side where the label has room.
    const int picked = std::clamp(static_cast<int>(state.picked[channel]), 0, 255);
    dc.setPen(Qt::black);
    dc.drawLine(picked + kMargin, kMargin, picked + kMargin, kMargin + 256);
    const QFontMetrics metrics(font);
    const QString label = QStringLiteral("x:%1").arg(picked);
    // The label keeps 4 pixels from the line: for 100 the line is at 103 and the text starts at
    // 107; for 200 the line is at 203 and the text ends at 199.
    const int labelX = picked < 124 ? picked + 7 : picked + kMargin - 4 - metrics.horizontalAdvance(label);
    const int labelTop = 256 - metrics.height();
    dc.drawText(labelX, labelTop + metrics.ascent(), label);

    // A position outside the curve's 256 columns and values gets no label.
    if (cursor && cursor->x() >= 0 && cursor->x() <= 255 && cursor->y() >= 0 && cursor->y() <= 255)
        dc.drawText(10, 10 + metrics.ascent(), QStringLiteral("x:%1 y:%2").arg(cursor->x()).arg(cursor->y()));
    return picture;
}

void CurvesDrawLowerBar(QImage* bar, const CurvesState& state, int channel, int flags)
{
    if (!bar)
        return;
    // A new image starts with undefined pixels, so the first call on an empty bar needs both
    // flags.
    if (bar->size() != QSize(kCurvesBarLength, kCurvesBarThickness))
        *bar = QImage(kCurvesBarLength, kCurvesBarThickness, QImage::Format_RGB32);
    channel = std::clamp(channel, 0, kCurveChannels - 1);
    const int half = kCurvesBarThickness / 2;
    for (int x = 0; x < kCurvesBarLength; ++x) {
        if (flags & kCurvesUpdateXBarCurve) {
            // The colour channels are shown together, so that the bar shows the colour cast.
            const QRgb c = channel == 0 || channel == 4
                ? channelColour(0, state.curve[channel][x])
                : qRgb(state.curve[1][x], state.curve[2][x], state.curve[3][x]);
            for (int y = 0; y < half; ++y)
                bar->setPixel(x, y, c);
        }
        if (flags & kCurvesUpdateXBarRamp)
            for (int y = half; y < kCurvesBarThickness; ++y)
                bar->setPixel(x, y, qRgb(x, x, x));
    }
}

QImage CurvesSideBarPicture(int channel)
{
    QImage bar(kCurvesBarThickness, kCurvesBarLength, QImage::Format_RGB32);
    for (int y = 0; y < kCurvesBarLength; ++y) {
        // Row 0 is level 255 and row 255 is level 0, the same direction as the graph's rows.
        const QRgb c = channelColour(channel, 255 - y);
        for (int x = 0; x < kCurvesBarThickness; ++x)
            bar.setPixel(x, y, c);
    }
    return bar;
}

} // namespace engine
