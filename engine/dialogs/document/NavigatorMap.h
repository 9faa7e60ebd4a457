// The navigator's arithmetic: zoom bar positions and zooms, the thumbnail's size, the view's
// rectangle on the thumbnail and back, and the saved zoom presets.
#pragma once

#include <string>

namespace engine {

constexpr int kNavigatorPositions = 30;
constexpr float kNavigatorMinZoom = 0.0625f;
constexpr float kNavigatorMaxZoom = 16.0f;

// Position 0..15 is 1/16 to 1 in sixteenths, 16..30 is 2 to 16.
float ZoomOfPosition(int position);
int PositionOfZoom(float zoom);

struct NavigatorThumbnail {
    double scale = 1.0;
    int width = 0;
    int height = 0;
};
// The canvas fitted whole into the box, the scale matched to whole pixels.
NavigatorThumbnail NavigatorThumbnailOf(int canvasWidth, int canvasHeight, int boxWidth, int boxHeight);

struct NavigatorRect {
    int x = 0, y = 0, width = 0, height = 0;
};
// The visible part of a view (its scroll position and visible size, in zoomed view pixels) on
// the thumbnail: at least 2 x 2 and no larger than the thumbnail.
NavigatorRect NavigatorViewRect(
    int scrollX, int scrollY, int visibleWidth, int visibleHeight, double scale, double zoom, const NavigatorThumbnail& t);
// The rectangle dragged to (x, y): kept on the thumbnail, its far sides stopping at the edge.
NavigatorRect NavigatorDragRect(int x, int y, NavigatorRect rect, const NavigatorThumbnail& t);
// The view's scroll position for the rectangle; a rectangle at the far edge scrolls to the end.
void NavigatorScrollOf(const NavigatorRect& rect, const NavigatorThumbnail& t, double zoom, int* viewX, int* viewY);

// A stored preset: a finite positive decimal number, held within the zoom range; 0 (unset) for
// anything else.
float ReadNavigatorPreset(const std::string& text);
// "%-#6.2f" of the zoom, as presets are stored.
std::string FormatNavigatorPreset(float zoom);

} // namespace engine
