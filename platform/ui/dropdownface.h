// The face of the editor's small drop-down pickers (brush, pattern, colour swatch): a flat
// button that rises while pressed or under the mouse, with a small arrow at its right.
#pragma once

#include <QImage>
#include <QPen>

class QPainter;
class QWidget;

namespace platform {

// The width at the right of a picker that counts as its arrow.
constexpr int kDropDownArrowZone = 15;

// Edges of the area left for a picker's content, right and bottom exclusive.
struct FaceArea {
    int left, top, right, bottom;
};

// Draws the face over the widget's whole client area and returns the area left for the content:
// one pixel further right and down while raised, as a pressed button's content moves.
FaceArea DrawDropDownFace(QPainter& painter, const QWidget& widget, bool raised);

// What an enabled picker shows on its face: the current cell of its strip centred on (16, 16),
// or, without a strip or a current cell, an ellipse drawn with the pen and filled with the colour.
void DrawDropDownContent(QPainter& painter, const FaceArea& area, const QImage& strip, QSize cellSize, int current,
    const QPen& ellipsePen, const QColor& ellipseFill);

} // namespace platform
