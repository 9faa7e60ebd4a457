// Fuzzy select: the colour and hue tests and the region growing from a seed pixel. The growing
// keeps its own stack of row segments instead of recursing, so a region of any size fits.
#include "engine/pixel/fuzzy_select.h"

#include "engine/pixel/colorspace.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace engine {

// Set by HueDifference on a match and not cleared by the searches here, so a caller who wants the
// answer for one search must reset it first. Being global, it is shared by all searches.
bool FuzzyHueMatched = false;

namespace {

void toHsv(const std::uint8_t* pixel, int colourBytes, int hsv[3])
{
    // Stored bytes are blue, green, red; a one-byte pixel is a grey.
    hsv[0] = colourBytes >= 3 ? pixel[2] : pixel[0];
    hsv[1] = colourBytes >= 3 ? pixel[1] : pixel[0];
    hsv[2] = pixel[0];
    RgbToHsvInt(&hsv[0], &hsv[1], &hsv[2]);
    // Hue 5 becomes 260, only 10 away from hue 250 instead of 245.
    if (hsv[0] < 50)
        hsv[0] += 255; // reds near 0 and near 255 come together
}

} // namespace

// Returns 255 or 0, nothing between, which is why antialias has no effect on hue matching. The
// pixel must pass the hue, saturation and value tests in turn.
int HueDifference(const std::uint8_t* seed, const std::uint8_t* pixel, int pixelAlpha, bool /*antialias*/,
    int threshold, int colourBytes, bool hasAlpha)
{
    // A fully transparent pixel has no visible colour, so it never matches, whatever its stored
    // bytes are.
    if (hasAlpha && pixelAlpha == 0)
        return 0;
    int s[3], p[3];
    toHsv(seed, colourBytes, s);
    toHsv(pixel, colourBytes, p);
    if (std::abs(s[0] - p[0]) > threshold)
        return 0;
    // One-sided: a pixel more saturated than the seed passes. With threshold 10 a pixel 29 less
    // saturated passes (29 / 3 = 9), while one 30 less fails.
    if (s[1] >= p[1] && (s[1] - p[1]) / 3 >= threshold)
        return 0;
    // Value may differ about three times as far as hue: at threshold 10 a difference of 32 passes
    // and 33 fails.
    if (std::abs(s[2] - p[2]) / 3 > threshold)
        return 0;
    FuzzyHueMatched = true;
    return 255;
}

namespace {

// One search: the test applied to every pixel, and the mask it writes.
struct Search {
    Search(const PixelRegion* source, const PixelRegion* maskRegion, const std::uint8_t* seedBytes, bool alphaPlane,
        bool aa, int limit, bool hue)
        : src(*source)
        , mask(*maskRegion)
        , seed(seedBytes)
        , bytes(source->bytes)
        , hasAlpha(alphaPlane)
        , antialias(aa)
        , threshold(limit)
        , hueMode(hue)
    {
    }
    // The pixel's address is used unchecked, so (x, y) must lie inside the source picture.
    int test(int x, int y) const
    {
        const std::uint8_t* pixel = src.color(x, y);
        const std::uint8_t* a = hasAlpha ? src.alpha(x, y) : nullptr;
        const int alpha = a ? *a : 255;
        return hueMode ? HueDifference(seed, pixel, alpha, antialias, threshold, bytes, hasAlpha)
                       : PixelColorDifference(seed, pixel, alpha, antialias, threshold, bytes, hasAlpha);
    }
    // Mask and source are addressed with the same coordinates, so both must cover the same picture
    // area.
    std::uint8_t& at(int x, int y) const { return *mask.color(x, y); }

    RegionAccess src;
    RegionAccess mask;
    // Borrowed, not copied: the seed bytes must outlive the search.
    const std::uint8_t* seed;
    int bytes;
    bool hasAlpha, antialias;
    int threshold;
    bool hueMode;
};

// Grows a run left and right from (x, y), writing each test result into the mask. Both ends come
// back exclusive: matches in columns 3 to 6 give start 2 and end 7. If (x, y) itself fails,
// nothing is written and start and end stay unset.
bool segment(const Search& s, int left, int rightLimit, int x, int y, int* start, int* end)
{
    int v = s.test(x, y);
    if (!v)
        return false;
    s.at(x, y) = static_cast<std::uint8_t>(v);
    int at = x - 1;
    while (at >= left && v) {
        v = s.test(at, y);
        s.at(at, y) = static_cast<std::uint8_t>(v);
        // Stepping only after a match leaves `at` on the first column that failed, or one before
        // `left` at the edge.
        if (v)
            --at;
    }
    *start = at;
    at = x + 1;
    // The loop tests a pixel before it checks the limit, so a start in the last column must not
    // enter it.
    if (at < rightLimit) {
        do {
            v = s.test(at, y);
            s.at(at, y) = static_cast<std::uint8_t>(v);
            if (v)
                ++at;
        } while (at < rightLimit && v);
    }
    *end = at;
    return true;
}

// A row segment whose neighbours above and below are still being visited, column by column,
// the row above before the row below, just as a recursive visit would.
struct SegmentFrame {
    int y;
    // Also the resume point after deeper segments have been handled.
    int column; // next column to visit
    // Exclusive.
    int end;
    bool belowNext; // the row above of this column is done
};

} // namespace

bool FindContiguousSegment(const std::uint8_t* seed, const PixelRegion* source, const PixelRegion* mask,
    int rightLimit, int colourBytes, bool hasAlpha, bool antialias, int threshold, int x, int y, int* start,
    int* end, bool hueMode)
{
    Search s(source, mask, seed, hasAlpha, antialias, threshold, hueMode);
    // Replaces the depth taken from the source, so a caller can compare fewer bytes than a pixel
    // has.
    s.bytes = colourBytes;
    return segment(s, mask->x, rightLimit, x, y, start, end);
}

// Fills outward from (x, y) through pixels joined by an edge; diagonal contact alone does not
// connect. A nonzero mask value means already visited, so the mask must start at zero inside the
// rectangle, and anything nonzero there blocks the growth.
void FindContiguousRegion(const PixelRegion* mask, const PixelRegion* source, bool hasAlpha, bool antialias,
    int threshold, int x, int y, const std::uint8_t* seed, bool hueMode)
{
    const Search s(source, mask, seed, hasAlpha, antialias, threshold, hueMode);
    const int left = mask->x, right = mask->x + mask->width;
    const int top = mask->y, bottom = mask->y + mask->height;
    std::vector<SegmentFrame> stack;
    // Starts the visit of (px, py); false when there is nothing to grow there.
    auto visit = [&](int px, int py) {
        // The bounds come first because the mask lookup is not valid outside the rectangle. The
        // nonzero test makes the growth end, since a matched pixel is never started from again.
        if (px < left || px >= right || py < top || py >= bottom || s.at(px, py))
            return;
        int start = 0, end = 0;
        if (FindContiguousSegment(seed, source, mask, right, source->bytes, hasAlpha, antialias, threshold, px, py,
                &start, &end, hueMode)
            && start + 1 < end)
            stack.push_back(SegmentFrame { py, start + 1, end, false });
    };
    visit(x, y);
    while (!stack.empty()) {
        SegmentFrame& f = stack.back();
        if (f.column >= f.end) {
            stack.pop_back();
            continue;
        }
        // Copied out, and the frame updated, before visit runs: a push may move the vector's
        // storage and leave `f` dangling.
        const int column = f.column, row = f.y;
        if (!f.belowNext) {
            f.belowNext = true;
            visit(column, row - 1); // may grow the stack: f is not used after this
        } else {
            f.belowNext = false;
            ++f.column;
            visit(column, row + 1);
        }
    }
}

namespace {

// The caller owns the returned mask. A seed inside the picture but outside the rectangle gives a
// mask in which nothing was grown.
CChannel* fuzzySelect(CImageDoc* owner, CDibImage* image, bool antialias, int threshold, int x, int y, int x1,
    int y1, int x2, int y2, bool hueMode)
{
    // Below 8 bits a pixel has no byte of its own, and the byte count computed further down would
    // be 0.
    if (!image || !image->PixelsAddressable() || image->bitsPerPixel < 8)
        return nullptr;
    if (x < 0 || y < 0 || x >= image->width || y >= image->height)
        return nullptr;
    x1 = std::clamp(x1, 0, image->width), x2 = std::clamp(x2, 0, image->width);
    y1 = std::clamp(y1, 0, image->height), y2 = std::clamp(y2, 0, image->height);
    std::unique_ptr<CChannel> channel(NewSelectionMask(image->width, image->height, owner));
    const bool hasAlpha = image->alpha != nullptr;
    const int bytes = image->bitsPerPixel / 8;
    PixelRegion source, mask;
    PixelRegionInit(&source, image, x1, y1, x2 - x1, y2 - y1, false);
    PixelRegionInit(&mask, channel->mask, x1, y1, x2 - x1, y2 - y1, true);
    const std::uint8_t* pixel = image->GetPixelAddress(x, y);
    if (!pixel)
        return nullptr;
    // Room for up to four colour bytes and the alpha byte behind them.
    std::uint8_t seed[5] {};
    std::copy(pixel, pixel + bytes, seed);
    if (hasAlpha)
        seed[bytes] = image->GetAlpha(x, y);
    FindContiguousRegion(&mask, &source, hasAlpha, antialias, threshold, x, y, seed, hueMode);
    return channel.release();
}

} // namespace

CChannel* FuzzySelect(CImageDoc* owner, CDibImage* image, bool antialias, int threshold, int x, int y, bool hueMode)
{
    // Tested here too, because the image's size is read for the call.
    if (!image)
        return nullptr;
    return fuzzySelect(owner, image, antialias, threshold, x, y, 0, 0, image->width, image->height, hueMode);
}

CChannel* FuzzySelectInRect(CImageDoc* owner, CDibImage* image, bool antialias, int threshold, int x, int y, int x1,
    int y1, int x2, int y2, bool hueMode)
{
    return fuzzySelect(owner, image, antialias, threshold, x, y, x1, y1, x2, y2, hueMode);
}

// Tests each pixel of the rectangle by itself, so separate patches of the colour are all selected,
// unlike the growing search. The caller owns the result.
CChannel* SelectByColorMaskInRect(CDibImage* image, const std::uint8_t* seed, bool antialias, int tolerance,
    CImageDoc* document, int x1, int y1, int x2, int y2)
{
    if (!image || !seed || !image->PixelsAddressable() || image->bitsPerPixel < 8)
        return nullptr;
    std::unique_ptr<CChannel> channel(NewSelectionMask(image->width, image->height, document));
    if (!channel || !channel->mask)
        return nullptr;
    x1 = std::clamp(x1, 0, image->width), x2 = std::clamp(x2, 0, image->width);
    y1 = std::clamp(y1, 0, image->height), y2 = std::clamp(y2, 0, image->height);
    const bool hasAlpha = image->alpha != nullptr;
    const int bytes = image->bitsPerPixel / 8;
    for (int y = y1; y < y2; ++y) {
        // An empty column range asks for no address, as x1 may then equal the width, one past the
        // last pixel.
        const std::uint8_t* pixel = x1 < x2 ? image->GetPixelAddress(x1, y) : nullptr;
        std::uint8_t* out = x1 < x2 ? channel->mask->GetPixelAddress(x1, y) : nullptr;
        if (!pixel || !out)
            continue;
        for (int x = x1; x < x2; ++x, pixel += bytes) {
            const int alpha = hasAlpha ? image->GetAlpha(x, y) : 255;
            // The mask has one byte per pixel, so its offset is the column count, while `pixel`
            // advances by the image's own depth.
            out[x - x1] = static_cast<std::uint8_t>(
                PixelColorDifference(seed, pixel, alpha, antialias, tolerance, bytes, hasAlpha));
        }
    }
    // The mask bytes were written directly, so bounds and outline remembered by the channel would
    // no longer fit them.
    channel->InvalidateBounds();
    channel->InvalidateBoundary();
    return channel.release();
}

CChannel* SelectByColorMask(
    CDibImage* image, const std::uint8_t* seed, bool antialias, int tolerance, CImageDoc* document)
{
    if (!image)
        return nullptr;
    return SelectByColorMaskInRect(image, seed, antialias, tolerance, document, 0, 0, image->width, image->height);
}

} // namespace engine
