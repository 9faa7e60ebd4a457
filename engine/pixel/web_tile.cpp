// Web tile: every pixel gives a share of its value to its own place and the rest to the pixel half a
// rectangle away in both directions; the share falls to nothing towards the rectangle's edges, so the
// edges take the colours of the middle, which meet seamlessly when the tile repeats.
#include "engine/pixel/web_tile.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"

#include <algorithm>
#include <cstdint>

namespace engine {

int WebTileWeight(int width, int height, int x, int y, int value)
{
    const int hw = width / 2, hh = height / 2;
    // A side of 2 or 3 leaves no room to fade the value toward the edge: such a rectangle is left as
    // it is, as one with a side of 1, rather than a pixel and its opposite both keeping the full value.
    if (hw <= 1 || hh <= 1)
        return value;
    const int wm = hw - 1, hm = hh - 1;
    int dx = 0, dy = 0;
    if (x < hw)
        dx = hw - 1 - x;
    else if (x == hw && width % 2)
        return value;
    else
        dx = x - hw - width % 2;
    if (y < hh)
        dy = hh - 1 - y;
    else if (y == hh && height % 2)
        return value;
    else
        dy = y - hh - height % 2;
    const int a = dx * hm, b = dy * wm;
    if (a > b || (a == b && dx % 2 == 0)) {
        if (dx == wm)
            return 0;
        // With both half-sides 2 or more the denominators below stay positive (dx < wm here, dx > 0
        // in the second).
        return (wm - dx) * hm * value / (hm * wm - a + b);
    }
    if (dx == 0)
        return value;
    return value - dx * hm * value / ((hm - dy) * wm - (wm - dx) * hm + hm * wm);
}

void MakeWebTile(CDibImage* image, CImageDoc* document)
{
    ImagePlanes planes;
    if (!image || !GetImagePlanes(image, &planes))
        return;
    // The selection's bounds come in canvas coordinates; a layer may lie anywhere on the canvas and be
    // smaller than it, so they are moved into the image and clamped to it.
    int x1 = 0, y1 = 0, x2 = planes.width, y2 = planes.height;
    image->GetSelectionBounds(document, &x1, &y1, &x2, &y2);
    const int w = x2 - x1, h = y2 - y1;
    if (w <= 0 || h <= 0)
        return;
    PixelRegion region;
    PixelRegionInit(&region, image, x1, y1, w, h, true);
    const int step = planes.bytes + (PixelRegionHasAlpha(&region) ? 1 : 0);
    const long long rowBytes = static_cast<long long>(w) * step;
    auto source = AllocPixelArray<std::uint8_t>(rowBytes * h);
    auto result = AllocPixelArray<std::uint8_t>(rowBytes * h);
    if (!source || !result)
        return;
    for (int y = 0; y < h; ++y)
        PixelRegionGetRow(&region, x1, y1 + y, w, source.get() + y * rowBytes, 1);
    std::fill(result.get(), result.get() + rowBytes * h, std::uint8_t { 0 });

    const int hw = w / 2, hh = h / 2;
    const int shiftX = hw + w % 2, shiftY = hh + h % 2;
    // With a side below 4 every pixel keeps its whole value (see WebTileWeight), so none gives to an
    // opposite: the sum would pass 255 and wrap.
    const bool tiles = hw > 1 && hh > 1;
    for (int y = 0; y < h; ++y) {
        // The middle row of an odd height, and the middle column of an odd width, have no opposite.
        const int oy = !tiles ? -1 : y < hh ? y + shiftY : (y >= shiftY ? y - shiftY : -1);
        for (int x = 0; x < w; ++x) {
            const int ox = x < hw ? x + shiftX : (x >= shiftX ? x - shiftX : -1);
            const std::uint8_t* in = source.get() + y * rowBytes + x * step;
            std::uint8_t* own = result.get() + y * rowBytes + x * step;
            std::uint8_t* opposite = ox >= 0 && oy >= 0 ? result.get() + oy * rowBytes + ox * step : nullptr;
            for (int c = 0; c < step; ++c) {
                const int d = WebTileWeight(w, h, x, y, in[c]);
                own[c] = static_cast<std::uint8_t>(own[c] + d);
                if (opposite)
                    opposite[c] = static_cast<std::uint8_t>(opposite[c] + d);
            }
        }
    }
    image->PushUndo(res::IDS_UNDO_TILE, true, platform::RECT {});
    for (int y = 0; y < h; ++y)
        PixelRegionSetRow(&region, x1, y1 + y, w, result.get() + y * rowBytes);
    image->InvalidateArea(x1, y1, w, h);
}

} // namespace engine
