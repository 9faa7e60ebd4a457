// Pixel regions: rectangle views of a picture or of a plain buffer, through which readers and the
// darkroom move interleaved pixel rows (colour bytes, then an alpha byte when there is alpha).
#pragma once

#include <cstdint>

namespace app {

class CDibImage;

struct PixelRegion {
    CDibImage* image = nullptr; // the picture viewed, or null for a buffer
    std::uint8_t* colorData = nullptr; // the buffer viewed
    std::uint8_t* alphaData = nullptr; // the buffer's alpha plane (row length = width), or null
    int stride = 0; // bytes from one colour row of the buffer to the next
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    int dirty = 0;
};

// Views the rectangle of the picture, with its row stride and bytes per pixel.
void PixelRegionInit(PixelRegion* region, CDibImage* image, int x, int y, int width, int height, int dirty);
void PixelRegionSetBounds(PixelRegion* region, int x, int y, int width, int height);
bool PixelRegionHasAlpha(const PixelRegion* region);
// Colour and alpha addresses of the region's row `row` (counted from its top), its whole width
// inside the picture; false (both null) when the row cannot be had whole. Alpha is null without alpha.
bool PixelRegionRow(const PixelRegion* region, int row, std::uint8_t*& color, std::uint8_t*& alpha);

// Interleaved pixels of the rectangle, row after row, in stored byte order. Over a picture the
// rectangle is kept inside it; the caller's rows keep their full width, and the part of them
// outside the picture is left as it was (read) or not used (stored).
void PixelRegionGetRect(const PixelRegion* region, int x, int y, int width, int height, std::uint8_t* out);
void PixelRegionSetRect(PixelRegion* region, int x, int y, int width, int height, const std::uint8_t* in);
// The same, with each pixel's colour bytes reversed (red, green, blue in; blue, green, red stored).
void PixelRegionSetRectReversed(PixelRegion* region, int x, int y, int width, int height, const std::uint8_t* in);
// One row; without alpha its colour bytes are copied as one block. Nothing when the row lies
// outside the picture or the region has no buffer.
void PixelRegionSetRow(PixelRegion* region, int x, int y, int width, const std::uint8_t* in);

// Fills the region with the colour's bytes; its alpha (when the region has alpha) with the byte after them.
void ColorRegion(PixelRegion* region, const std::uint8_t* color);
// Copy and exchange between two regions of the same size and kind (alpha only when both have it).
void CopyRegion(const PixelRegion* source, PixelRegion* destination);
void SwapRegions(PixelRegion* first, PixelRegion* second);
// Each byte of the one-byte source goes into every colour byte of the destination pixel; the
// destination's alpha, when it has one, becomes 255.
void GrayToColorRegion(const PixelRegion* source, PixelRegion* destination);
// Whether two regions of the same size and kind hold the same pixels (alpha included); false for
// regions that differ in size, kind or alpha, or that cannot be read whole.
bool RegionsEqual(const PixelRegion* first, const PixelRegion* second);

// Red, green, blue triples into the four-byte entries of a DIB colour table (the fourth byte is kept).
void RgbPaletteToColorTable(std::uint8_t* table, int count, const std::uint8_t* triples);

} // namespace app
