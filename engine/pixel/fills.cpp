// Whole-region fills, copies, blends, alpha and mask operations, and marking a mask by colour.
#include "engine/pixel/fills.h"

#include "engine/core/Services.h"
#include "engine/pixel/paint_funcs.h"
#include "platform/row_slices.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Walks the rows of up to three regions of the first one's size, handing each row's addresses on.
struct Rows {
    // Null when the region has no address for the row; the walkers then skip that row without
    // calling fn.
    std::uint8_t* color;
    // Null when there is no alpha plane. The walkers don't test it, so each callback has to check
    // before it reads or writes alpha.
    std::uint8_t* alpha;
};

// Row h is looked up at the region's own y + h. A zero or negative height runs no rows at all.
template <typename RowFn> void ForEachRow(const PixelRegion* a, RowFn fn)
{
    RegionAccess ra(*a);
    for (int h = 0; h < a->height; ++h) {
        Rows ar { ra.color(a->x, a->y + h), ra.alpha(a->x, a->y + h) };
        if (ar.color)
            fn(ar);
    }
}

// The height comes from `a` alone, and each region adds h to its own y, so row 0 of `a` pairs with
// row 0 of `b` wherever the two lie. A row missing in either region is skipped in both.
template <typename RowFn> void ForEachRow(const PixelRegion* a, const PixelRegion* b, RowFn fn)
{
    RegionAccess ra(*a), rb(*b);
    for (int h = 0; h < a->height; ++h) {
        Rows ar { ra.color(a->x, a->y + h), ra.alpha(a->x, a->y + h) };
        Rows br { rb.color(b->x, b->y + h), rb.alpha(b->x, b->y + h) };
        if (ar.color && br.color)
            fn(ar, br);
    }
}

// Same pairing as with two regions: one missing colour row among the three drops that row for all
// of them.
template <typename RowFn> void ForEachRow(const PixelRegion* a, const PixelRegion* b, const PixelRegion* c, RowFn fn)
{
    RegionAccess ra(*a), rb(*b), rc(*c);
    for (int h = 0; h < a->height; ++h) {
        Rows ar { ra.color(a->x, a->y + h), ra.alpha(a->x, a->y + h) };
        Rows br { rb.color(b->x, b->y + h), rb.alpha(b->x, b->y + h) };
        Rows cr { rc.color(c->x, c->y + h), rc.alpha(c->x, c->y + h) };
        if (ar.color && br.color && cr.color)
            fn(ar, br, cr);
    }
}

// ForEachRow over two regions in slices of rows on several threads, for picture-sized work whose
// rows do not depend on each other; where `b` writes rows that `a` reads elsewhere, one pass.
template <typename RowFn> void ForEachRowSliced(const PixelRegion* a, const PixelRegion* b, RowFn fn)
{
    // The accessors are built once and shared by the slices. fn may run on several threads at the
    // same time, so it must write nothing but its own row and leave captured variables unchanged.
    RegionAccess ra(*a), rb(*b);
    // The amount of work per row is passed in bytes, so the thread count can follow the size of
    // the picture. A negative width counts as 0 and a depth below 1 as 1, which keeps the product
    // from going negative.
    const int workers = RowsIndependent(*b, { a })
        ? platform::RowSliceWorkers(a->height, std::int64_t(std::max(a->width, 0)) * std::max(a->bytes, 1))
        : 1;
    platform::RunRowSlices(std::max(a->height, 0), workers, [&](int begin, int end) {
        for (int h = begin; h < end; ++h) {
            Rows ar { ra.color(a->x, a->y + h), ra.alpha(a->x, a->y + h) };
            Rows br { rb.color(b->x, b->y + h), rb.alpha(b->x, b->y + h) };
            if (ar.color && br.color)
                fn(ar, br);
        }
    });
}

// The clamp comes before the multiplication because a negative width turned into size_t would
// become a huge length for the memset and memcpy calls that use it.
std::size_t RowBytes(const PixelRegion* r)
{
    return static_cast<std::size_t>(std::max(r->width, 0)) * r->bytes;
}
int Width(const PixelRegion* r)
{
    return std::max(r->width, 0);
}

} // namespace

// Fills by memset when all colour bytes are equal, otherwise by copying a prepared row. `colour`
// needs region->bytes entries, plus one more for alpha if the region has an alpha plane.
void ColorRegion(const PixelRegion* region, const std::uint8_t* colour)
{
    const int bytes = region->bytes;
    const int width = Width(region);
    // A one-byte region never enters the loop and stays uniform. The alpha byte is left out of the
    // comparison because it goes to a separate plane.
    bool uniform = true;
    for (int k = 1; k < bytes; ++k)
        uniform = uniform && colour[k] == colour[0];
    // A colour of differing bytes is laid out along one row once; every row is then a copy of it.
    std::vector<std::uint8_t> row;
    if (!uniform) {
        row.resize(RowBytes(region));
        // For colour bytes 10, 20, 30 and a width of 2 the row becomes 10 20 30 10 20 30.
        for (std::size_t at = 0; at < row.size(); at += bytes)
            std::copy(colour, colour + bytes, row.begin() + static_cast<std::ptrdiff_t>(at));
    }
    ForEachRow(region, [&](Rows r) {
        if (uniform)
            std::memset(r.color, colour[0], RowBytes(region));
        else
            std::memcpy(r.color, row.data(), row.size());
        if (r.alpha)
            std::memset(r.alpha, colour[bytes], width);
    });
}

// Copies raw bytes without converting between depths, so pixels line up only when both regions
// have the same bytes per pixel. Alpha is copied when both sides have a plane; otherwise the
// destination's alpha keeps its values.
void CopyRegion(const PixelRegion* src, const PixelRegion* dest)
{
    // The smaller of the two row lengths, so neither row is overrun: 10 pixels from 3 bytes to 1
    // byte per pixel move 10 bytes, not 30.
    const std::size_t bytes = std::min(RowBytes(src), static_cast<std::size_t>(Width(src)) * dest->bytes);
    ForEachRowSliced(src, dest, [&](Rows s, Rows d) {
        // Source and destination may be the same picture. Identical rows need no work, and memmove
        // copes with rows that overlap after a sideways shift, where memcpy would be undefined.
        if (s.color != d.color)
            std::memmove(d.color, s.color, bytes);
        if (s.alpha && d.alpha && s.alpha != d.alpha)
            std::memmove(d.alpha, s.alpha, Width(src));
    });
}

namespace {

// The reference formula: the cast drops the fraction, so a sum that lands just below a whole
// number gives the next lower grey. MaskGreyRow has to reproduce exactly that.
std::uint8_t maskGrey(int red, int green, int blue)
{
    return static_cast<std::uint8_t>(0.30 * red + 0.59 * green + 0.11 * blue);
}

} // namespace

void MaskGreyRow(const std::uint8_t* bgr, std::uint8_t* grey, int count)
{
    // The sum in hundredths is exact: where it is not a whole number, its fraction is at least a
    // hundredth, far beyond the rounding of the floating-point sum, and both truncate alike. Whole
    // numbers (every grey pixel among them) take the floating-point sum, which may fall just short.
    static const auto greys = [] {
        std::array<std::uint8_t, 256> table {};
        for (int v = 0; v < 256; ++v)
            table[std::size_t(v)] = maskGrey(v, v, v);
        return table;
    }();
    for (int x = 0; x < count; ++x, bgr += 3) {
        const int blue = bgr[0], green = bgr[1], red = bgr[2];
        if (red == green && green == blue) {
            grey[x] = greys[std::size_t(red)];
            continue;
        }
        // Red 10, green 20, blue 30 give 300 + 1180 + 330 = 1810; the remainder is 10, so the
        // integer path stores 18. Red 10 with green and blue 0 gives 300, remainder 0, and goes
        // through maskGrey instead.
        const int hundredths = 30 * red + 59 * green + 11 * blue;
        grey[x] = hundredths % 100 ? static_cast<std::uint8_t>(hundredths / 100) : maskGrey(red, green, blue);
    }
}

// Mixes by `blend` from 0, which gives src1, to 255, which gives src2; values outside that range
// would not fit the byte arithmetic. The division truncates: 100 and 200 at blend 64 give (12800 +
// 19100) / 255 = 125.
void BlendRegion(const PixelRegion* src1, const PixelRegion* src2, const PixelRegion* dest, int blend)
{
    // Counts bytes, not pixels, and uses the smallest depth so that none of the three rows is
    // overrun.
    const int count = Width(src1) * std::min({ src1->bytes, src2->bytes, dest->bytes });
    const int width = Width(src1);
    ForEachRow(src1, src2, dest, [&](Rows a, Rows b, Rows d) {
        for (int i = 0; i < count; ++i)
            d.color[i] = static_cast<std::uint8_t>((blend * b.color[i] + (255 - blend) * a.color[i]) / 255);
        // Alpha is mixed separately and does not weight the colours. A source without an alpha
        // plane counts as opaque.
        if (d.alpha) {
            for (int p = 0; p < width; ++p) {
                const int a1 = a.alpha ? a.alpha[p] : 255;
                const int a2 = b.alpha ? b.alpha[p] : 255;
                d.alpha[p] = static_cast<std::uint8_t>((a1 * (255 - blend) + a2 * blend) / 255);
            }
        }
    });
}

// Copies colour into a destination that may carry alpha. Equal depths go to the shared row
// routine; different depths are handled pixel by pixel here.
void AddAlphaRegion(const PixelRegion* src, const PixelRegion* dest)
{
    const int bytes = std::min(src->bytes, dest->bytes);
    ForEachRow(src, dest, [&](Rows s, Rows d) {
        if (bytes == src->bytes && bytes == dest->bytes) {
            AddAlphaRow(s.color, d.color, d.alpha, Width(src), bytes);
            return;
        }
        // Each side advances by its own pixel size while the smaller one is copied, so pixels stay
        // aligned. Extra destination bytes keep their old values.
        for (int p = 0; p < Width(src); ++p)
            std::memcpy(d.color + p * dest->bytes, s.color + p * src->bytes, bytes);
        if (d.alpha)
            std::memset(d.alpha, 255, Width(src));
    });
}

// Writes the source's alpha, scaled by the mask if there is one, into the first byte of each
// destination pixel. The destination stays unchanged when the source has no alpha.
void ExtractAlphaRegion(const PixelRegion* src, const PixelRegion* mask, const PixelRegion* dest)
{
    if (!PixelRegionHasAlpha(src))
        return;
    const int width = Width(src);
    if (mask) {
        ForEachRow(src, mask, dest, [&](Rows s, Rows m, Rows d) {
            if (!s.alpha)
                return;
            // Alpha 200 under mask value 51 gives 200 * 51 / 255 = 40. Of a wider mask pixel only
            // the first byte is read.
            for (int p = 0; p < width; ++p)
                d.color[p * dest->bytes] = static_cast<std::uint8_t>(Mul255(s.alpha[p], m.color[p * mask->bytes]));
        });
        return;
    }
    // Alpha times full is the alpha itself.
    ForEachRowSliced(src, dest, [&](Rows s, Rows d) {
        if (!s.alpha)
            return;
        // With one byte per pixel the destination row has the same layout as the alpha row, so it
        // can be copied whole; wider pixels need the stepping loop below.
        if (dest->bytes == 1) {
            std::memcpy(d.color, s.alpha, std::size_t(width));
            return;
        }
        for (int p = 0; p < width; ++p)
            d.color[p * dest->bytes] = s.alpha[p];
    });
}

// Exchanges the contents in place without a temporary picture. The two regions must not overlap,
// because swap_ranges requires separate ranges.
void SwapRegion(const PixelRegion* r1, const PixelRegion* r2)
{
    const std::size_t bytes = std::min(RowBytes(r1), static_cast<std::size_t>(Width(r1)) * r2->bytes);
    ForEachRow(r1, r2, [&](Rows a, Rows b) {
        std::swap_ranges(a.color, a.color + bytes, b.color);
        // Alpha changes places only when both sides have it; otherwise each keeps its own.
        if (a.alpha && b.alpha)
            std::swap_ranges(a.alpha, a.alpha + Width(r1), b.alpha);
    });
}

// Scales the source's alpha down by the mask and leaves the colours alone, so a mask value of 0
// makes a pixel fully transparent. Rows without alpha are left as they are.
void ApplyMaskToRegion(const PixelRegion* src, const PixelRegion* mask, int opacity)
{
    const int width = Width(src);
    const int step = mask->bytes;
    ForEachRow(src, mask, [&](Rows s, Rows m) {
        if (!s.alpha)
            return;
        // A one-byte mask at full opacity (a layer's own mask): a plain loop the compiler runs as
        // vectors.
        if (opacity == 255 && step == 1) {
            std::uint8_t* alpha = s.alpha;
            const std::uint8_t* values = m.color;
            for (int p = 0; p < width; ++p)
                alpha[p] = static_cast<std::uint8_t>(Mul255(alpha[p], values[p]));
            return;
        }
        for (int p = 0; p < width; ++p) {
            const int mv = m.color[p * step];
            // Full opacity drops out as a factor. Alpha 200 with mask 51 gives 40 at opacity 255
            // and 16 at opacity 102.
            s.alpha[p] = static_cast<std::uint8_t>(
                opacity == 255 ? Mul255(s.alpha[p], mv) : Mul255x3(opacity, s.alpha[p], mv));
        }
    });
}

// The counterpart of ApplyMaskToRegion: the mask adds alpha instead of removing it, and a mask
// value of 0 changes nothing.
void CombineMaskAndRegion(const PixelRegion* src, const PixelRegion* mask, int opacity)
{
    const int width = Width(src);
    ForEachRow(src, mask, [&](Rows s, Rows m) {
        if (!s.alpha)
            return;
        for (int p = 0; p < width; ++p) {
            const int a = s.alpha[p];
            const int mv = m.color[p * mask->bytes];
            // The mask fills a share of what is still missing to 255, so the sum cannot overflow
            // the byte. Alpha 55 with mask 51 at full opacity becomes 55 + 200 * 51 / 255 = 95.
            s.alpha[p] = static_cast<std::uint8_t>(
                opacity == 255 ? a + Mul255(255 - a, mv) : a + Mul255(Mul255(opacity, mv), 255 - a));
        }
    });
}

void GrayToColorRegion(const PixelRegion* src, const PixelRegion* dest)
{
    const int width = Width(src);
    ForEachRow(src, dest, [&](Rows s, Rows d) {
        // The first byte of the source pixel is repeated over all bytes of the destination pixel,
        // which gives a neutral grey at any depth.
        for (int p = 0; p < width; ++p)
            std::memset(d.color + p * dest->bytes, s.color[p * src->bytes], dest->bytes);
        if (d.alpha)
            std::memset(d.alpha, 255, width);
    });
}

// Lifts the source pixels into dest with the mask as coverage, and with `cut` also removes them
// from the source. Colours are copied whatever the mask says; the mask goes into dest's alpha.
void ExtractFromRegion(const PixelRegion* src, const PixelRegion* dest, const PixelRegion* mask,
    const std::uint8_t* colourMap, const std::uint8_t* background, int type, bool srcHasAlpha, bool cut)
{
    // Indices cannot be turned into colours without the map, so this leaves before either region
    // is touched.
    if (type == 2 && !colourMap)
        return;
    const int width = Width(src);
    const int sb = src->bytes;
    const int db = dest->bytes;
    RegionAccess rs(*src), rd(*dest);
    // Without a mask this wraps an empty region that is never asked for a row.
    const RegionAccess rm(mask ? *mask : PixelRegion {});
    for (int h = 0; h < src->height; ++h) {
        std::uint8_t* s = rs.color(src->x, src->y + h);
        std::uint8_t* sa = srcHasAlpha ? rs.alpha(src->x, src->y + h) : nullptr;
        std::uint8_t* d = rd.color(dest->x, dest->y + h);
        std::uint8_t* da = rd.alpha(dest->x, dest->y + h);
        const std::uint8_t* m = mask ? rm.color(mask->x, mask->y + h) : nullptr;
        if (!s || !d)
            continue;
        for (int p = 0; p < width; ++p) {
            std::uint8_t* sp = s + static_cast<std::ptrdiff_t>(p) * sb;
            std::uint8_t* dp = d + static_cast<std::ptrdiff_t>(p) * db;
            // No mask means full coverage.
            const int mv = m ? m[p * mask->bytes] : 255;
            if (type == 2) {
                const std::uint8_t* entry = colourMap + 3 * sp[0];
                // A map entry has three bytes. A fourth destination byte repeats the third instead
                // of reading into the next entry.
                for (int k = 0; k < db; ++k)
                    dp[k] = entry[std::min(k, 2)];
            } else {
                std::memcpy(dp, sp, std::min(sb, db));
            }
            // The destination's alpha must be written before the cut, since both read sa[p]. With
            // alpha 200 and mask 51 the destination gets 40 and the source keeps 204 * 200 / 255 =
            // 160.
            if (sa) {
                if (da)
                    da[p] = static_cast<std::uint8_t>(Mul255(sa[p], mv));
                if (cut)
                    sa[p] = static_cast<std::uint8_t>(Mul255(255 - mv, sa[p]));
            } else {
                if (da)
                    da[p] = static_cast<std::uint8_t>(mv);
                // A source without alpha cannot become transparent, so the cut paints the
                // background over it; with no background given it stays whole.
                if (cut && background) {
                    if (type == 2) {
                        // Indices cannot be mixed, so a pixel covered by at least half switches to
                        // the background index and the others stay.
                        if (mv >= 128)
                            sp[0] = background[0];
                    } else {
                        for (int k = 0; k < sb; ++k)
                            sp[k] = Blend255(background[k], sp[k], mv);
                    }
                }
            }
        }
    }
}

namespace {

enum class MarkOp { MarkSimilar, MarkDifferent, UnmarkSimilar, UnmarkDifferent };

// Shared loop of the four mark and unmark functions. Graded results replace mask values with a
// strength from 0 to 255, while ungraded ones set 255 or 0 and leave all other pixels alone.
void MarkRegion(const PixelRegion* src, const PixelRegion* mask, const std::uint8_t* colour, int bytes, int threshold,
    bool antialias, MarkOp op)
{
    const int width = Width(src);
    const int sb = src->bytes;
    // Compares no more bytes than a source pixel holds, so the last pixel of a row is not read
    // past its end.
    const int count = std::min(bytes, sb);
    const bool graded = threshold != 0 && antialias;
    ForEachRow(src, mask, [&](Rows s, Rows m) {
        for (int p = 0; p < width; ++p) {
            const std::uint8_t* sp = s.color + static_cast<std::ptrdiff_t>(p) * sb;
            std::uint8_t& mv = m.color[static_cast<std::ptrdiff_t>(p) * mask->bytes];
            // Without grading only equal bytes count as similar, whatever the threshold.
            const int similarity = PixelColorDifference(colour, sp, 255, graded, graded ? threshold : 0, count, false);
            if (graded) {
                // Graded marking also overwrites pixels that were already selected, even with 0.
                // Unmarking skips pixels at 0, so it never selects new ones, and gives the rest
                // the new value without multiplying in the old one.
                switch (op) {
                case MarkOp::MarkDifferent:
                    mv = static_cast<std::uint8_t>(255 - similarity);
                    break;
                case MarkOp::UnmarkSimilar:
                    if (mv)
                        mv = static_cast<std::uint8_t>(255 - similarity);
                    break;
                case MarkOp::MarkSimilar:
                    mv = static_cast<std::uint8_t>(similarity);
                    break;
                case MarkOp::UnmarkDifferent:
                    if (mv)
                        mv = static_cast<std::uint8_t>(similarity);
                    break;
                }
                continue;
            }
            const bool equal = similarity != 0;
            switch (op) {
            case MarkOp::MarkDifferent:
                if (!equal)
                    mv = 255;
                break;
            case MarkOp::UnmarkSimilar:
                if (mv && equal)
                    mv = 0;
                break;
            case MarkOp::MarkSimilar:
                if (equal)
                    mv = 255;
                break;
            case MarkOp::UnmarkDifferent:
                if (mv && !equal)
                    mv = 0;
                break;
            }
        }
    });
}

} // namespace

// Graded, this makes the mask follow the similarity itself; ungraded, it adds equal pixels to
// whatever was selected before.
void MarkSimilarRegion(const PixelRegion* src, const PixelRegion* mask, const std::uint8_t* colour, int bytes,
    int threshold, bool antialias)
{
    MarkRegion(src, mask, colour, bytes, threshold, antialias, MarkOp::MarkSimilar);
}

void MarkDifferentRegion(const PixelRegion* src, const PixelRegion* mask, const std::uint8_t* colour, int bytes,
    int threshold, bool antialias)
{
    MarkRegion(src, mask, colour, bytes, threshold, antialias, MarkOp::MarkDifferent);
}

// Ungraded, this removes equal pixels from the selection; graded, a selected pixel with similarity
// 55 ends at 200.
void UnmarkSimilarRegion(const PixelRegion* src, const PixelRegion* mask, const std::uint8_t* colour, int bytes,
    int threshold, bool antialias)
{
    MarkRegion(src, mask, colour, bytes, threshold, antialias, MarkOp::UnmarkSimilar);
}

void UnmarkDifferentRegion(const PixelRegion* src, const PixelRegion* mask, const std::uint8_t* colour, int bytes,
    int threshold, bool antialias)
{
    MarkRegion(src, mask, colour, bytes, threshold, antialias, MarkOp::UnmarkDifferent);
}

} // namespace engine
