// Per-pixel filter objects applied by CDibImage::ApplyPixelFilter, and the colour distance test.
#pragma once

#include "app/image/PackedDib.h"

#include <cstdint>

namespace app {

class CDibImage;

// A filter gives the new colour of a pixel from the unfiltered picture. ApplyRow lets a filter
// work a whole row at once; by default it asks Apply pixel by pixel.
class CUserDefinedFilter {
public:
    virtual ~CUserDefinedFilter() = default;
    // New colour of pixel (x, y); bits are the picture's locked pixel rows or null.
    virtual COLORREF Apply(CDibImage& image, std::uint8_t* bits, int x, int y) = 0;
    // New colours of row y, one COLORREF per pixel. The picture is only read, and different rows
    // may be asked for from several threads at once.
    virtual void ApplyRow(CDibImage& image, std::uint8_t* bits, int y, COLORREF* out);
};

// A 7 x 7 integer kernel over the pixels that exist and are not fully transparent.
class C7By7Filter : public CUserDefinedFilter {
public:
    C7By7Filter();
    COLORREF Apply(CDibImage& image, std::uint8_t* bits, int x, int y) override;
    void ApplyRow(CDibImage& image, std::uint8_t* bits, int y, COLORREF* out) override;

    // kernel[x offset + 3][y offset + 3]
    std::int32_t m_kernel[7][7];
    std::int32_t m_divisor = 1; // kept with the kernel; Apply divides by the weights it used
    std::int32_t m_bias = 0;
};

// How closely pixel a matches pixel b, 0 .. 255: the largest difference of the first n bytes
// (and, with useReference, of byte n of a against the reference byte) against the tolerance;
// hard: 255 within it, else 0; soft: falling linearly to 0 at 1.5 x the tolerance.
int ColorDistanceMax(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t reference, int soft, int tolerance,
    int n, int useReference);

} // namespace app
