// Per-pixel colour adjustments: colour balance, hue-saturation, threshold, desaturate and red eye.
#include "engine/pixel/color_adjust.h"

#include "engine/pixel/colorspace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Highest in the middle and 0 at both ends.
double bell(int i)
{
    const double t = (i - 127) / 127.0;
    return 0.667 * (1 - t * t);
}

// Near 0 at black, near 1 from the upper midtones on.
double rise(int i)
{
    return 1.075 - 1 / (i / 16.0 + 1);
}

int truncClampByte(double v)
{
    const double t = std::trunc(v);
    return t < 0 ? 0 : (t > 255 ? 255 : static_cast<int>(t));
}

// Runs f(srcColour, destColour, count) on each row that both regions have, then copies alpha
// where both regions hold an alpha plane.
template <typename RowFunc> void forEachRow(const PixelRegion* src, const PixelRegion* dest, RowFunc f)
{
    RegionAccess rs(*src), rd(*dest);
    for (int h = 0; h < src->height; ++h) {
        const std::uint8_t* s = rs.color(src->x, src->y + h);
        std::uint8_t* d = rd.color(dest->x, dest->y + h);
        if (!s || !d)
            continue;
        f(s, d);
        const std::uint8_t* sa = rs.alpha(src->x, src->y + h);
        std::uint8_t* da = rd.alpha(dest->x, dest->y + h);
        if (sa && da && sa != da)
            std::memmove(da, sa, static_cast<std::size_t>(src->width));
    }
}

} // namespace

const ColorBalanceTransfers& ColorBalanceInitTransfers()
{
    static const ColorBalanceTransfers transfers = [] {
        ColorBalanceTransfers t {};
        for (int i = 0; i < 256; ++i) {
            t.weight[kBalanceShadows][1][i] = bell(i);
            t.weight[kBalanceShadows][0][i] = rise(255 - i);
            t.weight[kBalanceMidtones][1][i] = bell(i);
            t.weight[kBalanceMidtones][0][i] = bell(i);
            t.weight[kBalanceHighlights][1][i] = rise(i);
            t.weight[kBalanceHighlights][0][i] = bell(i);
        }
        return t;
    }();
    return transfers;
}

void ColorBalanceCreateLookup(const double values[3], std::uint8_t lookup[256])
{
    const ColorBalanceTransfers& t = ColorBalanceInitTransfers();
    for (int i = 0; i < 256; ++i) {
        int v = i;
        for (int range = 0; range < 3; ++range) {
            const double value = values[range];
            v = truncClampByte(v + value * t.weight[range][value > 0 ? 1 : 0][v]);
        }
        lookup[i] = static_cast<std::uint8_t>(v);
    }
}

void ColorBalanceCreateLookupTables(
    const double cyanRed[3], const double magentaGreen[3], const double yellowBlue[3], ColorBalanceLookups* lookups)
{
    ColorBalanceCreateLookup(cyanRed, lookups->red);
    ColorBalanceCreateLookup(magentaGreen, lookups->green);
    ColorBalanceCreateLookup(yellowBlue, lookups->blue);
}

void ColorBalanceRegion(
    const PixelRegion* src, const PixelRegion* dest, const ColorBalanceLookups* lookups, bool preserveLuminosity)
{
    if (src->bytes < 3 || dest->bytes < 3)
        return;
    const int sb = src->bytes, db = dest->bytes, width = src->width;
    forEachRow(src, dest, [&](const std::uint8_t* s, std::uint8_t* d) {
        for (int p = 0; p < width; ++p, s += sb, d += db) {
            const int r = s[2], g = s[1], b = s[0];
            int nr = lookups->red[r], ng = lookups->green[g], nb = lookups->blue[b];
            if (preserveLuminosity) {
                RgbToHlsInt(&nr, &ng, &nb);
                ng = RgbToLightnessInt(r, g, b);
                HlsToRgbInt(&nr, &ng, &nb);
            }
            d[0] = static_cast<std::uint8_t>(std::clamp(nb, 0, 255));
            d[1] = static_cast<std::uint8_t>(std::clamp(ng, 0, 255));
            d[2] = static_cast<std::uint8_t>(std::clamp(nr, 0, 255));
        }
    });
}

void HueSaturationCalculateTransfers(const double hue[7], const double lightness[7], const double saturation[7],
    HueSaturationTransfers* transfers)
{
    for (int k = 0; k < 6; ++k) {
        // The factors as fractions: 2.55 in binary is a hair low, and -100 % would then leave a
        // trace of colour instead of grey.
        const int hueShift = static_cast<int>(std::trunc((hue[0] + hue[k + 1]) * 255 / 360));
        const int light = static_cast<int>(std::trunc((lightness[0] + lightness[k + 1]) * 127 / 100));
        const int sat = std::clamp(static_cast<int>(std::trunc((saturation[0] + saturation[k + 1]) * 255 / 100)), -255, 255);
        for (int i = 0; i < 256; ++i) {
            // The hue circle has 255 steps; shifts summed from several values may go round more than once.
            int h = i + hueShift;
            while (h < 0)
                h += 255;
            while (h >= 256)
                h -= 255;
            transfers->hue[k][i] = h;
            int l;
            if (light < -255)
                l = 0;
            else if (light >= 256)
                l = 255;
            else if (light < 0)
                l = i * (light + 255) / 255;
            else
                l = i + (255 - i) * light / 255;
            transfers->lightness[k][i] = l;
            transfers->saturation[k][i] = std::min(i * (sat + 255) / 255, 255);
        }
    }
}

int HueSaturationSector(int hue)
{
    if (hue <= 42)
        return 0;
    if (hue <= 84)
        return 1;
    if (hue <= 127)
        return 2;
    if (hue <= 170)
        return 3;
    if (hue <= 212)
        return 4;
    return 5;
}

void HueSaturationRegion(const PixelRegion* src, const PixelRegion* dest, const HueSaturationTransfers* transfers)
{
    if (src->bytes < 3 || dest->bytes < 3)
        return;
    const int sb = src->bytes, db = dest->bytes, width = src->width;
    forEachRow(src, dest, [&](const std::uint8_t* s, std::uint8_t* d) {
        for (int p = 0; p < width; ++p, s += sb, d += db) {
            int h = s[2], l = s[1], sat = s[0];
            RgbToHlsInt(&h, &l, &sat);
            const int sector = HueSaturationSector(h);
            h = transfers->hue[sector][std::clamp(h, 0, 255)];
            l = transfers->lightness[sector][std::clamp(l, 0, 255)];
            sat = transfers->saturation[sector][std::clamp(sat, 0, 255)];
            HlsToRgbInt(&h, &l, &sat);
            d[0] = static_cast<std::uint8_t>(std::clamp(sat, 0, 255));
            d[1] = static_cast<std::uint8_t>(std::clamp(l, 0, 255));
            d[2] = static_cast<std::uint8_t>(std::clamp(h, 0, 255));
        }
    });
}

void ThresholdRegion(const PixelRegion* src, const PixelRegion* dest, int low, int high, bool colour)
{
    const int sb = src->bytes, db = dest->bytes, width = src->width;
    if (sb < 1 || db < 1)
        return;
    const bool useMax = colour && sb >= 3;
    const int written = std::min(db, 3);
    forEachRow(src, dest, [&](const std::uint8_t* s, std::uint8_t* d) {
        for (int p = 0; p < width; ++p, s += sb, d += db) {
            const int value = useMax ? std::max({ s[0], s[1], s[2] }) : s[0];
            const std::uint8_t out = (low <= value && value <= high) ? 255 : 0;
            for (int k = 0; k < written; ++k)
                d[k] = out;
        }
    });
}

namespace {

std::uint8_t desaturatedGrey(const std::uint8_t* pixel)
{
    const auto [low, high] = std::minmax({ pixel[0], pixel[1], pixel[2] });
    return static_cast<std::uint8_t>((low + high) / 2);
}

} // namespace

void DesaturateRow(std::uint8_t* row, int count, int bytes)
{
    for (int p = 0; p < count; ++p, row += bytes)
        row[0] = row[1] = row[2] = desaturatedGrey(row);
}

void DesaturateRegion(const PixelRegion* src, const PixelRegion* dest)
{
    const int sb = src->bytes, db = dest->bytes, width = src->width;
    if (sb < 1 || db < 1)
        return;
    forEachRow(src, dest, [&](const std::uint8_t* s, std::uint8_t* d) {
        for (int p = 0; p < width; ++p, s += sb, d += db) {
            if (sb < 3 || db < 3) {
                std::memmove(d, s, static_cast<std::size_t>(std::min(sb, db)));
                continue;
            }
            d[0] = d[1] = d[2] = desaturatedGrey(s);
        }
    });
}

void DesaturateImage(CDibImage* image)
{
    ImagePlanes planes;
    if (!image || !GetImagePlanes(image, &planes) || planes.bytes < 3)
        return;
    for (int y = 0; y < planes.height; ++y)
        DesaturateRow(planes.topRow + planes.rowStep * y, planes.width, planes.bytes);
}

void RedEyeRegion(const PixelRegion* image, const PixelRegion* mask)
{
    if (image->bytes < 3 || mask->bytes < 1)
        return;
    RegionAccess ri(*image), rm(*mask);
    const int width = std::min(image->width, mask->width);
    const int height = std::min(image->height, mask->height);
    for (int h = 0; h < height; ++h) {
        std::uint8_t* d = ri.color(image->x, image->y + h);
        const std::uint8_t* m = rm.color(mask->x, mask->y + h);
        if (!d || !m)
            continue;
        for (int p = 0; p < width; ++p, d += image->bytes, m += mask->bytes)
            if (*m)
                d[2] = static_cast<std::uint8_t>((d[0] + d[1]) / 2);
    }
}

} // namespace engine
