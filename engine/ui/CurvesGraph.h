// The Curves dialog's pictures: the graph of the current channel's curve with its control points
// and the picked colour, and the two bars beside it that show what the curves do.
#pragma once

#include "engine/document/CurvesTool.h"
#include "engine/pixel/curves.h"

#include <QFont>
#include <QImage>

namespace engine {

constexpr int kCurvesGraphSize = 262; // 256 columns with 3 pixels of margin each side
constexpr int kCurvesBarLength = 256;
constexpr int kCurvesBarThickness = 16;

// The channel the pictures show: the current one, or for a grey layer alpha when the list's
// choice is 2 and the value otherwise.
int CurvesDrawnChannel(const CurvesState& state, bool colourLayer);

// The graph, kCurvesGraphSize square: the grid, the curve, a smooth channel's points and the
// picked value's line with its "x:%d" label. With `cursor` (curve column and value) the
// position is written as "x:%d y:%d" in the top left corner.
QImage CurvesGraphPicture(const CurvesState& state, int channel, const QFont& font, const QPoint* cursor = nullptr);
// The bar under the graph, kCurvesBarLength x kCurvesBarThickness: the rows the CurvesUpdateFlags
// name are redrawn (kCurvesUpdateXBarCurve the top half with the curves, kCurvesUpdateXBarRamp
// the bottom half with a grey ramp), the others kept.
void CurvesDrawLowerBar(QImage* bar, const CurvesState& state, int channel, int flags);
// The bar beside the graph, kCurvesBarThickness x kCurvesBarLength: output levels from the top
// down, in grey or in the channel's colour.
QImage CurvesSideBarPicture(int channel);

} // namespace engine
