// The navigator's arithmetic.
#include "engine/dialogs/document/NavigatorMap.h"

#include "engine/core/Utilities.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace engine {

namespace {

int rounded(double value) { return static_cast<int>(value + 0.5); }

} // namespace

float ZoomOfPosition(int position)
{
    position = std::clamp(position, 0, kNavigatorPositions);
    return position <= 15 ? (position + 1) * 0.0625f : float(position - 14);
}

int PositionOfZoom(float zoom)
{
    if (zoom < 1.0f)
        return std::max(0, static_cast<int>(zoom * 16 - 0.5f));
    return std::min(kNavigatorPositions, static_cast<int>(zoom + 14.5f));
}

NavigatorThumbnail NavigatorThumbnailOf(int w, int h, int boxWidth, int boxHeight)
{
    NavigatorThumbnail t;
    if (w <= 0 || h <= 0)
        return t;
    // The side that fills the box is the one whose canvas side is longer relative to the box's
    // (a box that is not square would otherwise cut off a picture a little less wide than the
    // box); the scale is matched to the other side's whole pixels, and a side that rounds to
    // nothing keeps one pixel and the box's scale, which would otherwise become 0.
    if (static_cast<long long>(w) * boxHeight >= static_cast<long long>(h) * boxWidth) {
        t.scale = double(boxWidth) / w;
        t.height = rounded(t.scale * h);
        if (t.height > 0)
            t.scale = double(t.height) / h;
        t.height = std::max(1, t.height);
        // A height rounded up would widen the picture past the box.
        t.width = std::min(boxWidth, rounded(w * t.scale));
    } else {
        t.scale = double(boxHeight) / h;
        t.width = rounded(w * t.scale);
        if (t.width > 0)
            t.scale = double(t.width) / w;
        t.width = std::max(1, t.width);
        t.height = std::min(boxHeight, rounded(h * t.scale));
    }
    return t;
}

NavigatorRect NavigatorViewRect(
    int scrollX, int scrollY, int visibleWidth, int visibleHeight, double scale, double zoom, const NavigatorThumbnail& t)
{
    NavigatorRect r;
    if (zoom <= 0)
        zoom = 1;
    r.x = rounded(scrollX * scale / zoom);
    r.y = rounded(scrollY * scale / zoom);
    r.width = std::clamp(rounded(visibleWidth * scale / zoom), 2, std::max(2, t.width));
    r.height = std::clamp(rounded(visibleHeight * scale / zoom), 2, std::max(2, t.height));
    return r;
}

NavigatorRect NavigatorDragRect(int x, int y, NavigatorRect rect, const NavigatorThumbnail& t)
{
    rect.x = std::clamp(x, 0, t.width);
    rect.y = std::clamp(y, 0, t.height);
    if (rect.x + rect.width >= t.width)
        rect.x = t.width - rect.width;
    if (rect.y + rect.height >= t.height)
        rect.y = t.height - rect.height;
    return rect;
}

void NavigatorScrollOf(const NavigatorRect& rect, const NavigatorThumbnail& t, double zoom, int* viewX, int* viewY)
{
    const double scale = t.scale > 0 ? t.scale : 1.0;
    const int x = rect.x + rect.width < t.width ? rect.x : t.width;
    const int y = rect.y + rect.height < t.height ? rect.y : t.height;
    *viewX = rounded(zoom * x / scale);
    *viewY = rounded(zoom * y / scale);
}

float ReadNavigatorPreset(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    if (!(in >> value) || !std::isfinite(value) || value <= 0)
        return 0.0f;
    return std::clamp(float(value), kNavigatorMinZoom, kNavigatorMaxZoom);
}

std::string FormatNavigatorPreset(float zoom)
{
    return platform::FormatFixedField(zoom, 2, 6);
}

} // namespace engine
