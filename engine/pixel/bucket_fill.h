// The pixel work of the bucket and pattern fills: a colour or a pattern tiled from the image
// origin, laid through a mask onto a rectangle of a layer image, and the transparent-area mask.
#pragma once

#include "engine/pixel/regions.h"
#include "platform/gdi.h"

#include <cstdint>

namespace engine {

class CChannel;
class CImageDoc;

enum FillMode : int {
    kFillForeground = 0,
    kFillBackground = 1,
    kFillPattern = 2,
    kFillColor = 3,
    kFillClear = 4,
};

// The bucket tool's stored fill setting (0 foreground, 1 background, 2 pattern, 3 black,
// 4 white, 5 clear) as a fill mode and, for black and white, the colour (0xRRGGBB).
struct FillChoice {
    int mode = kFillForeground;
    std::int32_t colour = 0;
};
FillChoice MapFillSetting(int setting);

// Fills dest row by row: the colour, or for kFillPattern the pattern pixel at (x mod width,
// y mod height) of the image coordinates, where (x, y) is dest's top left in the image. With
// hasAlpha, dest's alpha becomes the mask value (255 without a mask).
void FillRegion(const PixelRegion* dest, const PixelRegion* mask, const std::uint8_t* colour, const CDibImage* pattern,
    int x, int y, bool hasAlpha, int fillMode);

// Where a mask lies against the image: the mask pixel under image pixel (x, y) is
// (x + offsetX, y + offsetY); a canvas-sized selection has the layer's offset.
struct FillMask {
    CChannel* channel = nullptr; // null: every pixel of the rectangle
    int offsetX = 0;
    int offsetY = 0;
};

// The fill of rect (cut to the image) as a buffer at that position: colour bytes of the image's
// depth and an alpha plane holding the mask (255 without one). Null when nothing can be filled;
// the caller frees it with TempBufFree.
TempBuf* MakeFillBuffer(CDibImage* image, const platform::RECT& rect, const FillMask& mask, const std::uint8_t* colour,
    const CDibImage* pattern, int fillMode);
// A region over such a buffer, its alpha plane included.
PixelRegion FillBufferRegion(TempBuf* buffer, int colourBytes);
// Lays the colour (or pattern) over rect of image through the mask with opacity 0..255 in the
// paint mode. False when nothing could be filled.
bool FillImageArea(CDibImage* image, const platform::RECT& rect, const FillMask& mask, const std::uint8_t* colour,
    const CDibImage* pattern, int fillMode, int opacity, int paintMode);
// Clears rect of image towards transparency through the mask and the selection (each all of rect
// when it has no channel): a pixel's alpha falls to 255 - weight, weight being the product of the
// two, and never rises, so a pixel they leave out keeps its alpha and its colour stays hidden
// where it was. The image needs an alpha plane.
void ClearImageArea(CDibImage* image, const platform::RECT& rect, const FillMask& mask, const FillMask& selection = {});

// The transparency weight of one alpha value: with antialias and threshold above 0 a soft ramp,
// else 255 for alpha at or below the threshold.
int TransparentMaskValue(int alpha, bool antialias, double threshold);
// A new mask channel of the image's size marking its transparent pixels (all of them, or those
// inside (x1, y1)-(x2, y2)).
CChannel* TransparentAreaMask(CDibImage* image, bool antialias, double threshold, CImageDoc* document);
CChannel* TransparentAreaMaskInRect(
    CDibImage* image, bool antialias, double threshold, CImageDoc* document, int x1, int y1, int x2, int y2);

} // namespace engine
