// Fuzzy select: the connected pixels whose colour is close enough to a seed pixel's, as a mask.
#pragma once

#include "engine/core/Services.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/regions.h"

#include <cstdint>

namespace engine {

class CImageDoc;

// The colour test of a search is PixelColorDifference (engine/core/Services.h).
// 0 or 255 by hue, saturation and value; sets the matched flag when it accepts.
int HueDifference(const std::uint8_t* seed, const std::uint8_t* pixel, int pixelAlpha, bool antialias,
    int threshold, int colourBytes, bool hasAlpha);
// Set whenever the hue test accepts a pixel; the red-eye tool clears and reads it.
extern bool FuzzyHueMatched;

// The similar run of row y through column x, written into the mask (rejected ends get 0);
// false when (x, y) itself is rejected. start and end are the first rejected columns.
bool FindContiguousSegment(const std::uint8_t* seed, const PixelRegion* source, const PixelRegion* mask,
    int rightLimit, int colourBytes, bool hasAlpha, bool antialias, int threshold, int x, int y, int* start,
    int* end, bool hueMode);
// Grows the mask from (x, y) over the 4-connected similar pixels of the regions' rectangle.
void FindContiguousRegion(const PixelRegion* mask, const PixelRegion* source, bool hasAlpha, bool antialias,
    int threshold, int x, int y, const std::uint8_t* seed, bool hueMode);

// A new mask channel of the image's size (owned by the caller, its owner the document) with
// the region grown from (x, y); null when (x, y) has no pixel.
CChannel* FuzzySelect(
    CImageDoc* owner, CDibImage* image, bool antialias, int threshold, int x, int y, bool hueMode);
// The same, searched only inside the rectangle (x1, y1)-(x2, y2).
CChannel* FuzzySelectInRect(CImageDoc* owner, CDibImage* image, bool antialias, int threshold, int x, int y,
    int x1, int y1, int x2, int y2, bool hueMode);

// A new mask channel of the image's size (owned by the caller) in which every pixel holds its
// similarity to the seed colour (PixelColorDifference): connected or not. The seed is the
// image's colour bytes followed by the alpha when the image has an alpha plane. Null for an
// image without addressable pixels of 8 bits or more.
CChannel* SelectByColorMask(
    CDibImage* image, const std::uint8_t* seed, bool antialias, int tolerance, CImageDoc* document);
// The same, with only the rectangle (x1, y1)-(x2, y2) (cut to the image) examined.
CChannel* SelectByColorMaskInRect(CDibImage* image, const std::uint8_t* seed, bool antialias, int tolerance,
    CImageDoc* document, int x1, int y1, int x2, int y2);

} // namespace engine
