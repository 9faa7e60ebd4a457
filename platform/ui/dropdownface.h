// The face of the editor's small drop-down pickers (brush, pattern, colour swatch): a flat
// button that rises while pressed or under the mouse, with a small arrow at its right.
#pragma once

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

} // namespace platform
