// The bucket fill of a document's layer image: colour, pattern or clearing, over the selection,
// a region grown from a seed or a region the caller found.
#pragma once

#include "engine/pixel/bucket_fill.h"

#include <cstdint>

namespace engine {

class CChannel;
class CDibImage;
class CImageDoc;

struct BucketFillParams {
    CImageDoc* document = nullptr;
    CDibImage* image = nullptr; // the layer image to fill
    std::int32_t fillMode = kFillForeground;
    std::int32_t paintMode = 0;
    double opacity = 100; // percent
    double threshold = 0; // 0..255, tolerance of the region search
    double x = 0, y = 0; // the seed, in layer coordinates
    std::int32_t colour = 0; // fill mode 3: red, green, blue from the most significant byte down
    std::int32_t searchRegion = 0; // 1: grow the region from the seed here
    CDibImage* pattern = nullptr; // fill mode 2
    CChannel* region = nullptr; // a region in the image's coordinates found by the caller, or null
    std::int32_t byAlpha = 0; // the region came from transparency
    std::int32_t antialias = 0;
};

void BucketFill(BucketFillParams params);
// Paints the colour (bytes as in BucketFillParams) through the channel, in the image's
// coordinates, in the colour paint mode at full opacity; the caller records the undo step.
void ColorizeRegion(CImageDoc* document, CDibImage* image, CChannel* channel, std::int32_t colour);

} // namespace engine
