// The planes of an engine image, for code that walks plain rows. Kept apart from the regions so
// that code using regions over plain buffers needs no image.
#include "engine/core/DibImage.h"
#include "engine/core/PixelRegions.h"

namespace engine {

bool GetImagePlanes(const CDibImage* image, ImagePlanes* planes)
{
    *planes = ImagePlanes {};
    if (!image || (image->bitsPerPixel != 8 && image->bitsPerPixel != 24) || image->width <= 0 || image->height <= 0)
        return false;
    // Blocks stay where they are while they exist, so the top row's address holds after the lock ends.
    std::uint8_t* top = image->GetPixelAddress(0, 0);
    if (!top)
        return false;
    planes->topRow = top;
    planes->rowStep = -static_cast<std::ptrdiff_t>(image->stride);
    planes->width = image->width;
    planes->height = image->height;
    planes->bytes = image->bitsPerPixel / 8;
    planes->stride = image->stride;
    planes->alpha = image->alpha;
    return true;
}

} // namespace engine
