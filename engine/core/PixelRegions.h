// Pixel regions: rectangles of an engine image or of a plain buffer, through which the image core's
// readers and writers and the whole pixel engine move rows, columns, rectangles and pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class CDibImage;

// A rectangle of an engine image (image set, data null) or of a plain top-down buffer (data set).
// Colour and alpha stay in separate planes; the region owns none of the memory.
struct PixelRegion {
    CDibImage* image = nullptr;
    std::uint8_t* data = nullptr;
    std::uint8_t* alpha = nullptr;
    std::int32_t stride = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytes = 0;
    std::uint8_t dirty = 0;
};

void PixelRegionInit(PixelRegion* region, CDibImage* image, int x, int y, int width, int height, bool dirty);
void PixelRegionInitBuffer(
    PixelRegion* region, std::uint8_t* data, int x, int y, int width, int height, int bytes, bool dirty);
void PixelRegionResize(PixelRegion* region, int x, int y, int width, int height);
bool PixelRegionHasAlpha(const PixelRegion* region);

// Get and set operations move pixels in interleaved form: colour bytes, then alpha when the region has it.
void PixelRegionGetRow(const PixelRegion* region, int x, int y, int width, std::uint8_t* buffer, int step);
void PixelRegionSetRow(const PixelRegion* region, int x, int y, int width, const std::uint8_t* buffer);
void PixelRegionGetColumn(const PixelRegion* region, int x, int y, int height, std::uint8_t* buffer, int step);
void PixelRegionSetColumn(const PixelRegion* region, int x, int y, int height, const std::uint8_t* buffer);
void PixelRegionSetRect(const PixelRegion* region, int x, int y, int width, int height, const std::uint8_t* buffer);
// As PixelRegionSetRect, with each pixel's colour bytes arriving in reverse order (red, green, blue
// in; blue, green, red stored); an alpha byte after them is stored as it is.
void PixelRegionSetRectReversed(
    const PixelRegion* region, int x, int y, int width, int height, const std::uint8_t* buffer);
// The rectangle's pixels, row after row, colour bytes only, except that a region of 2 or 4 bytes a
// pixel with an alpha plane gives each pixel's alpha byte after its colour (rows then width x
// (bytes + 1) long). Rows outside an image are skipped, their part of the buffer left as it was.
void PixelRegionGetRect(const PixelRegion* region, int x, int y, int width, int height, std::uint8_t* buffer);
void PixelRegionGetPixel(const PixelRegion* region, std::uint8_t* buffer, int x, int y);

// Resolved addressing of one region: worked out once per operation, then pure arithmetic per row.
// Image-backed regions walk their DIB rows upwards in memory, buffer-backed ones downwards.
class RegionAccess {
public:
    explicit RegionAccess(const PixelRegion& region);
    // Colour address of pixel (x, y) in the coordinates of the image or buffer; null for a row outside an image.
    std::uint8_t* color(int x, int y) const;
    // Alpha address of pixel (x, y); null without an alpha plane or outside an image.
    std::uint8_t* alpha(int x, int y) const;
    bool hasAlpha() const { return alphaBase_ != nullptr; }
    int bytes() const { return bytes_; }

private:
    std::uint8_t* colorBase_ = nullptr;
    std::ptrdiff_t colorStep_ = 0;
    std::uint8_t* alphaBase_ = nullptr;
    std::ptrdiff_t alphaStep_ = 0;
    int bytes_ = 0;
    int limitWidth_ = 0; // image regions: the image's size; buffers are trusted as given
    int limitHeight_ = 0;
    bool imageBacked_ = false;
};

// What a region needs of an engine image: the address of its top row, the step to the next row
// (negative for bottom-up DIB rows), its size, colour bytes per pixel and its alpha plane.
struct ImagePlanes {
    std::uint8_t* topRow = nullptr;
    std::ptrdiff_t rowStep = 0;
    int width = 0;
    int height = 0;
    int bytes = 0;
    int stride = 0;
    std::uint8_t* alpha = nullptr;
};
bool GetImagePlanes(const CDibImage* image, ImagePlanes* planes);

} // namespace engine
