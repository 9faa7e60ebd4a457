// Colour quantizers. The two-pass quantizer splits a 32 x 64 x 32 histogram into boxes, then
// dithers through an inverse colour map that is filled block by block as pixels reach it. The box
// cut splits a 32 x 32 x 32 histogram where the parts' means differ most.
#include "platform/quantize.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace platform {

namespace {

// Axis 0 and axis 2 keep the top 5 bits of a byte and axis 1 the top 6, so the shifts by 3, 2 and
// 3 in Count and Dither must change together with these sizes.
constexpr int kCells0 = 32, kCells1 = 64, kCells2 = 32;
constexpr int kHistogramCells = kCells0 * kCells1 * kCells2;
// Distance weights of blue, green and red, and the colour-unit size of one cell on each axis.
constexpr int kWeight[3] = { 1, 3, 2 };
constexpr int kCellSize[3] = { 8, 4, 8 };

// The last axis varies fastest: cell (1, 2, 3) is 1 * 2048 + 2 * 32 + 3 = 2115.
constexpr int CellIndex(int c0, int c1, int c2)
{
    return c0 * (kCells1 * kCells2) + c1 * kCells2 + c2;
}

// Builds an odd-symmetric curve, shifted by 255 so that negative errors can index it. Magnitudes
// up to 15 pass unchanged, those from 16 to 47 grow at half speed and larger ones stop at 32: 20
// becomes 18, 47 becomes 31 and 200 becomes 32.
constexpr std::array<int, 511> MakeErrorLimits()
{
    std::array<int, 511> table {};
    for (int e = -255; e <= 255; ++e) {
        int magnitude = e < 0 ? -e : e;
        int limited = magnitude <= 15 ? magnitude : magnitude <= 47 ? 16 + (magnitude - 16) / 2 : 32;
        table[e + 255] = e < 0 ? -limited : limited;
    }
    return table;
}

constexpr std::array<int, 511> kErrorLimits = MakeErrorLimits();

// Both bounds are inclusive cell coordinates. The volume is the squared length of the weighted
// diagonal, not a number of cells, and colourCount is the number of occupied cells, not of pixels.
struct Box {
    int min[3];
    int max[3];
    long volume;
    long colourCount;
};

// Works in the order Count, SelectColours, Dither, because one histogram serves two purposes: it
// holds pixel counts until the palette is chosen, then Dither wipes it and uses it as the inverse
// colour map. The histogram and the three palette arrays belong to the caller and must outlive the
// object.
class Quantizer {
public:
    Quantizer(std::uint16_t* histogram, std::uint8_t* const* maps) : histogram_(histogram), maps_(maps) {}

    void Count(const std::uint8_t* pixels, std::size_t pixelCount)
    {
        for (std::size_t i = 0; i < pixelCount; ++i, pixels += 3) {
            std::uint16_t& cell = histogram_[CellIndex(pixels[0] >> 3, pixels[1] >> 2, pixels[2] >> 3)];
            // A full cell stays at 65535. Wrapping to 0 would make a heavily used colour look
            // absent to Shrink and the box counts.
            if (cell != 0xFFFF)
                ++cell;
        }
    }

    // Returns the number of palette entries made, which is below the wanted number when the
    // picture occupies fewer cells than that.
    int SelectColours(int wanted)
    {
        std::vector<Box> boxes(1, Box { { 0, 0, 0 }, { kCells0 - 1, kCells1 - 1, kCells2 - 1 }, 0, 0 });
        boxes.reserve(wanted);
        Shrink(boxes[0]);
        while (static_cast<int>(boxes.size()) < wanted) {
            // The first half of the splits goes to the box with the most occupied cells, the rest
            // to the largest box. With 256 wanted, the choice is by count while there are at most
            // 128 boxes.
            bool byCount = static_cast<int>(boxes.size()) * 2 <= wanted;
            Box* pick = nullptr;
            for (Box& box : boxes) {
                // After Shrink a volume of 0 means a single cell, which has no axis left to cut.
                if (box.volume <= 0)
                    continue;
                if (!pick || (byCount ? box.colourCount > pick->colourCount : box.volume > pick->volume))
                    pick = &box;
            }
            if (!pick)
                break;
            int extent[3];
            for (int axis = 0; axis < 3; ++axis)
                extent[axis] = (pick->max[axis] - pick->min[axis]) * kCellSize[axis] * kWeight[axis];
            // The longest weighted side is cut; a tie goes to axis 1 first, then to axis 0.
            int axis = (extent[1] >= extent[0] && extent[1] >= extent[2]) ? 1 : extent[0] >= extent[2] ? 0 : 2;
            // Rounding down keeps the cut below max, so bounds 4 and 7 give 4..5 and 6..7. Since
            // Shrink left pixels on both end planes, neither half is empty.
            int point = (pick->min[axis] + pick->max[axis]) / 2;
            Box upper = *pick;
            pick->max[axis] = point;
            upper.min[axis] = point + 1;
            // Both halves are tightened again, which also renews the volume and count that the
            // next pick compares.
            Shrink(*pick);
            Shrink(upper);
            boxes.push_back(upper);
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            StoreMeanColour(boxes[i], static_cast<int>(i));
        colours_ = static_cast<int>(boxes.size());
        return colours_;
    }

    // Walks the rows in alternating directions and spreads each pixel's error in sixteenths: 7 to
    // the next pixel, and 3, 5 and 1 to the row below, behind, under and ahead of it. One row of
    // errors is enough, because a slot is rewritten for the next row only after the current row
    // has read it.
    void Dither(const std::uint8_t* pixels, int width, int height, std::uint8_t* output, std::int16_t* errors)
    {
        // From here on 0 means a cell not yet filled, and any other value is a palette index plus
        // 1. Counts left behind would be taken for indices.
        std::fill(histogram_, histogram_ + kHistogramCells, 0);
        std::fill(errors, errors + (width + 2) * 3, 0);
        for (int y = 0; y < height; ++y) {
            bool forward = (y & 1) == 0;
            int dir = forward ? 1 : -1;
            int x = forward ? 0 : width - 1;
            int cur[3] = { 0, 0, 0 }, belowPrev[3] = { 0, 0, 0 }, belowNext[3] = { 0, 0, 0 };
            const std::uint8_t* in = pixels + (static_cast<std::size_t>(y) * width + x) * 3;
            std::uint8_t* out = output + static_cast<std::size_t>(y) * width + x;
            // Slots are shifted by one, so that the writes behind the first pixel land in a spare
            // slot at either end of the row.
            int slot = x + 1;
            for (int n = 0; n < width; ++n, x += dir, in += 3 * dir, out += dir, slot += dir) {
                std::int16_t* columnError = errors + slot * 3;
                for (int c = 0; c < 3; ++c) {
                    // cur still holds 7 times the previous pixel's error, and columnError what the
                    // row above left here. Adding 8 before the shift rounds sixteenths to the
                    // nearest whole: a sum of 24 carries 2, a sum of 23 carries 1.
                    int carried = (cur[c] + columnError[c] + 8) >> 4;
                    cur[c] = LimitDitherError(carried) + in[c];
                    // The corrected value must stay within a byte, as it selects the histogram
                    // cell on the next lines.
                    cur[c] = std::clamp(cur[c], 0, 255);
                }
                std::uint16_t& cell = histogram_[CellIndex(cur[0] >> 3, cur[1] >> 2, cur[2] >> 3)];
                if (cell == 0)
                    FillInverseBlock(cur[0] >> 3, cur[1] >> 2, cur[2] >> 3);
                // cell is a reference, so this reads the value that FillInverseBlock has just
                // stored.
                int index = cell - 1;
                *out = static_cast<std::uint8_t>(index);
                std::int16_t* behind = errors + (slot - dir) * 3;
                for (int c = 0; c < 3; ++c) {
                    int err = cur[c] - maps_[c][index];
                    // The column behind is now complete: 1 part from the pixel before it, 5 from
                    // its own and 3 from this one. The two sums then move on by a column, and cur
                    // takes the 7 parts for the next pixel.
                    behind[c] = static_cast<std::int16_t>(belowPrev[c] + 3 * err);
                    belowPrev[c] = belowNext[c] + 5 * err;
                    belowNext[c] = err;
                    cur[c] = 7 * err;
                }
            }
            // The loop has stepped one slot too far, so this goes back to the last pixel's column.
            // No pixel follows to complete it, and without this store the next row would read the
            // old error there.
            std::int16_t* last = errors + (slot - dir) * 3;
            for (int c = 0; c < 3; ++c)
                last[c] = static_cast<std::int16_t>(belowPrev[c]);
        }
    }

private:
    // Tests one slice of the box by collapsing the given axis to a single coordinate, and stops at
    // the first occupied cell.
    bool PlaneHasPixels(const Box& box, int axis, int coordinate) const
    {
        int lo[3] = { box.min[0], box.min[1], box.min[2] }, hi[3] = { box.max[0], box.max[1], box.max[2] };
        lo[axis] = hi[axis] = coordinate;
        for (int c0 = lo[0]; c0 <= hi[0]; ++c0)
            for (int c1 = lo[1]; c1 <= hi[1]; ++c1)
                for (int c2 = lo[2]; c2 <= hi[2]; ++c2)
                    if (histogram_[CellIndex(c0, c1, c2)])
                        return true;
        return false;
    }

    // Moves each side inward to the first plane with pixels, then recomputes the volume and the
    // colour count. Later axes scan the box already narrowed on earlier ones, which skips only
    // empty planes. A box without pixels keeps its bounds.
    void Shrink(Box& box) const
    {
        for (int axis = 0; axis < 3; ++axis) {
            for (int v = box.min[axis]; v <= box.max[axis]; ++v)
                if (PlaneHasPixels(box, axis, v)) {
                    box.min[axis] = v;
                    break;
                }
            for (int v = box.max[axis]; v >= box.min[axis]; --v)
                if (PlaneHasPixels(box, axis, v)) {
                    box.max[axis] = v;
                    break;
                }
        }
        long volume = 0;
        for (int axis = 0; axis < 3; ++axis) {
            // Measured between the end cells, so a side one cell wide adds 0. A difference of 2
            // cells on axis 1 gives 2 * 4 * 3 = 24 and adds 576.
            long d = static_cast<long>(box.max[axis] - box.min[axis]) * kCellSize[axis] * kWeight[axis];
            volume += d * d;
        }
        box.volume = volume;
        long count = 0;
        for (int c0 = box.min[0]; c0 <= box.max[0]; ++c0)
            for (int c1 = box.min[1]; c1 <= box.max[1]; ++c1)
                for (int c2 = box.min[2]; c2 <= box.max[2]; ++c2)
                    count += histogram_[CellIndex(c0, c1, c2)] != 0;
        box.colourCount = count;
    }

    // Averages the cell centres weighted by their pixel counts, rounding to nearest. A box of the
    // single cell 31 on axis 0 therefore yields 252, not 255. Must run before Dither clears the
    // counts.
    void StoreMeanColour(const Box& box, int entry) const
    {
        long total = 0, sums[3] = { 0, 0, 0 };
        for (int c0 = box.min[0]; c0 <= box.max[0]; ++c0)
            for (int c1 = box.min[1]; c1 <= box.max[1]; ++c1)
                for (int c2 = box.min[2]; c2 <= box.max[2]; ++c2) {
                    long count = histogram_[CellIndex(c0, c1, c2)];
                    total += count;
                    sums[0] += (c0 * 8 + 4) * count;
                    sums[1] += (c1 * 4 + 2) * count;
                    sums[2] += (c2 * 8 + 4) * count;
                }
        for (int c = 0; c < 3; ++c)
            maps_[c][entry] = static_cast<std::uint8_t>(total ? (sums[c] + total / 2) / total : 0);
    }

    // Fills the 4 x 8 x 4 block of inverse-map cells around (c0, c1, c2) with nearest colours.
    void FillInverseBlock(int c0, int c1, int c2)
    {
        // Masking gives the block's first cell, while lo and hi are the centres of its first and
        // last cells in colour units. For c0 = 5 the block starts at cell 4 and its centres run
        // from 36 to 60.
        int first[3] = { c0 & ~3, c1 & ~7, c2 & ~3 };
        int lo[3] = { (c0 >> 2) * 32 + 4, (c1 >> 3) * 32 + 2, (c2 >> 2) * 32 + 4 };
        int hi[3] = { lo[0] + 24, lo[1] + 28, lo[2] + 24 };
        // For each colour, the nearest and farthest squared distance to the block are bounded.
        // smallestMax is the distance within which some colour is sure to lie from every cell of
        // the block.
        long minDistance[256], smallestMax = -1;
        for (int i = 0; i < colours_; ++i) {
            long minSum = 0, maxSum = 0;
            for (int c = 0; c < 3; ++c) {
                int v = maps_[c][i], centre = (lo[c] + hi[c]) / 2;
                long dMin, dMax;
                if (v < lo[c]) {
                    dMin = lo[c] - v;
                    dMax = hi[c] - v;
                } else if (v > hi[c]) {
                    dMin = v - hi[c];
                    dMax = v - lo[c];
                } else {
                    dMin = 0;
                    // Inside the range the farthest point is the end on the other side of the
                    // centre.
                    dMax = v <= centre ? hi[c] - v : v - lo[c];
                }
                dMin *= kWeight[c];
                dMax *= kWeight[c];
                minSum += dMin * dMin;
                maxSum += dMax * dMax;
            }
            minDistance[i] = minSum;
            if (smallestMax < 0 || maxSum < smallestMax)
                smallestMax = maxSum;
        }
        int candidates[256], candidateCount = 0;
        // A colour whose nearest distance exceeds smallestMax cannot win any cell. The colour that
        // set smallestMax always passes, so the list is never empty.
        for (int i = 0; i < colours_; ++i)
            if (minDistance[i] <= smallestMax)
                candidates[candidateCount++] = i;

        for (int i0 = 0; i0 < 4; ++i0)
            for (int i1 = 0; i1 < 8; ++i1)
                for (int i2 = 0; i2 < 4; ++i2) {
                    int centre[3] = { lo[0] + i0 * 8, lo[1] + i1 * 4, lo[2] + i2 * 8 };
                    long best = -1;
                    int winner = 0;
                    for (int k = 0; k < candidateCount; ++k) {
                        int i = candidates[k];
                        long d = 0;
                        for (int c = 0; c < 3; ++c) {
                            long diff = static_cast<long>(centre[c] - maps_[c][i]) * kWeight[c];
                            d += diff * diff;
                        }
                        // The strict comparison gives a tie to the lower palette index.
                        if (best < 0 || d < best) {
                            best = d;
                            winner = i;
                        }
                    }
                    // The added 1 keeps index 0 distinct from an unfilled cell; index 255 is
                    // stored as 256, which is why the map needs 16 bits.
                    histogram_[CellIndex(first[0] + i0, first[1] + i1, first[2] + i2)]
                        = static_cast<std::uint16_t>(winner + 1);
                }
    }

    std::uint16_t* histogram_;
    std::uint8_t* const* maps_;
    // Set at the end of SelectColours. It bounds the palette scans in FillInverseBlock, whose
    // local arrays hold 256 entries.
    int colours_ = 0;
};

} // namespace

// Errors outside the table are clamped first, so 300 gives 32 and -20 gives -18.
int LimitDitherError(int error)
{
    return kErrorLimits[std::clamp(error, -255, 255) + 255];
}

// Returns 0 on success and 1 for a missing input or palette array, an empty size or a failed
// buffer allocation. The output may be null when only the palette is needed, and chosenColours may
// be null too.
int QuantizeTwoPass(const std::uint8_t* pixels, int width, int height, std::uint8_t* output, std::uint8_t* map0,
    std::uint8_t* map1, std::uint8_t* map2, int wantedColours, int* chosenColours)
{
    if (!pixels || !map0 || !map1 || !map2 || width <= 0 || height <= 0)
        return 1;
    wantedColours = std::clamp(wantedColours, 2, 256);
    // The trailing parentheses zero the counts, which Count relies on. The error row needs no such
    // start because Dither fills it itself.
    std::unique_ptr<std::uint16_t[]> histogram(new (std::nothrow) std::uint16_t[kHistogramCells]());
    std::unique_ptr<std::int16_t[]> errors(new (std::nothrow) std::int16_t[(static_cast<std::size_t>(width) + 2) * 3]);
    if (!histogram || !errors)
        return 1;
    std::uint8_t* maps[3] = { map0, map1, map2 };
    Quantizer quantizer(histogram.get(), maps);
    quantizer.Count(pixels, static_cast<std::size_t>(width) * height);
    int chosen = quantizer.SelectColours(wantedColours);
    if (chosenColours)
        *chosenColours = chosen;
    if (output)
        quantizer.Dither(pixels, width, height, output, errors.get());
    return 0;
}

namespace {

constexpr int kAxisCells = 32;
// Merely a nonzero start that lets the whole-cube box through the loop test in CutBoxPalette. It
// is alone in the list then, and Measure replaces the value before any ordering takes place.
constexpr std::int64_t kInitialVariance = 9999999;

// Five bits per axis with b lowest, so cells that differ only in b are adjacent: (1, 2, 3) is 1024
// + 64 + 3 = 1091.
int CellAt(int r, int g, int b)
{
    return (r << 10) | (g << 5) | b;
}

// Bounds are inclusive, and count is the sum of histogram values, unlike colourCount in Box.
struct CubeBox {
    int low[3];
    int high[3];
    std::int64_t variance;
    std::int64_t count;
};

class BoxCutter {
public:
    explicit BoxCutter(const std::uint32_t* histogram) : histogram_(histogram) {}

    // Sum of the histogram over the box for each coordinate of one axis.
    void Marginal(const CubeBox& box, int axis, std::int64_t* out) const
    {
        std::fill(out, out + kAxisCells, 0);
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b) {
                    int coord = axis == 0 ? r : axis == 1 ? g : b;
                    out[coord] += histogram_[CellAt(r, g, b)];
                }
    }

    // Adds up, over the three axes, the sum of squares minus the squared sum divided by the count.
    // One pixel at 0 and one at 2 give 4 - 4 / 2 = 2 on that axis. The result is 0 only when all
    // pixels share one cell or there are none.
    void Measure(CubeBox& box) const
    {
        std::int64_t n = 0;
        std::int64_t variance = 0;
        for (int axis = 0; axis < 3; ++axis) {
            std::int64_t marginal[kAxisCells];
            Marginal(box, axis, marginal);
            std::int64_t total = 0, sum = 0, squares = 0;
            for (int x = 0; x < kAxisCells; ++x) {
                total += marginal[x];
                sum += x * marginal[x];
                squares += static_cast<std::int64_t>(x) * x * marginal[x];
            }
            n = total;
            // With cells of up to 65535 the sum can reach about 6.7e10, whose square does not fit
            // in 64 bits. The same limit keeps the total within the unsigned divisor.
            unsigned __int128 squaredSum = static_cast<unsigned __int128>(sum) * static_cast<unsigned __int128>(sum);
            variance += squares - static_cast<std::int64_t>(squaredSum / static_cast<unsigned>(total ? total : 1));
        }
        box.count = n;
        box.variance = variance;
    }

    // Finds the best cut of the box; false when no coordinate separates its pixels.
    bool FindCut(const CubeBox& box, int& cutAxis, int& cutAt) const
    {
        double best = 0;
        bool found = false;
        for (int axis = 0; axis < 3; ++axis) {
            std::int64_t marginal[kAxisCells];
            Marginal(box, axis, marginal);
            std::int64_t total = 0, sum = 0;
            for (int x = box.low[axis]; x <= box.high[axis]; ++x) {
                total += marginal[x];
                sum += x * marginal[x];
            }
            if (total == 0)
                continue;
            double mean = static_cast<double>(sum) / static_cast<double>(total);
            std::int64_t w = 0, s = 0;
            for (int x = box.low[axis]; x <= box.high[axis]; ++x) {
                w += marginal[x];
                s += x * marginal[x];
                // Nothing lies at or below x yet, so there is no lower mean to compare.
                if (w == 0)
                    continue;
                // Nothing is left above x; stopping here also keeps total - w from being 0 in the
                // score.
                if (w == total)
                    break;
                double d = mean - static_cast<double>(s) / static_cast<double>(w);
                // This is the squared spread between the two parts' means, weighted by their
                // sizes, up to the constant total. It needs only the lower part's mean. One pixel
                // at 0 and one at 2 have mean 1, so cutting at 0 scores 1 * 1 / 1 = 1.
                double score = d * d * static_cast<double>(w) / static_cast<double>(total - w);
                if (score > best) {
                    best = score;
                    cutAxis = axis;
                    // The cut coordinate is the last one of the lower part. On equal scores the
                    // earlier axis and lower coordinate stay, as only a larger score replaces
                    // them.
                    cutAt = x;
                    found = true;
                }
            }
        }
        return found;
    }

    PALETTEENTRY MeanColour(const CubeBox& box) const
    {
        std::int64_t n = 0, sums[3] = { 0, 0, 0 };
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b) {
                    std::int64_t c = histogram_[CellAt(r, g, b)];
                    n += c;
                    sums[0] += r * c;
                    sums[1] += g * c;
                    sums[2] += b * c;
                }
        if (n == 0)
            n = 1;
        // Scales the mean cell to a byte after adding half a cell: two pixels in cell 31 give (62
        // + 1) * 255 / 2 = 8032, and 8032 >> 5 is 251. An empty box gives 0 because n was raised
        // to 1.
        auto channel = [n](std::int64_t s) { return static_cast<BYTE>((((s + n / 2) * 255) / n) >> 5); };
        return PALETTEENTRY { channel(sums[0]), channel(sums[1]), channel(sums[2]), 0 };
    }

private:
    const std::uint32_t* histogram_;
};

// Inserts box into the variance-ordered list before the first box whose variance is not larger.
void InsertByVariance(std::vector<int>& active, const std::vector<CubeBox>& boxes, int box)
{
    // A newcomer goes ahead of boxes with equal variance. Both boxes must have been measured
    // before this comparison.
    auto at = std::find_if(active.begin(), active.end(),
        [&](int other) { return boxes[other].variance <= boxes[box].variance; });
    active.insert(at, box);
}

} // namespace

// Writes the fixed colours of the kind and returns how many; out needs room for 216 entries in the
// largest case.
int ReservedBoxColours(int kind, PALETTEENTRY* out)
{
    switch (kind) {
    case kBoxReserveBlackWhite:
        out[0] = kStaticSystemColors[0];
        out[1] = kStaticSystemColors[19];
        return 2;
    case kBoxReserveStaticColours:
        std::copy_n(kStaticSystemColors, 20, out);
        return 20;
    case kBoxReserveColourCube: {
        // Six levels per channel, 51 apart, from white down to black: 6 * 6 * 6 = 216 entries.
        int i = 0;
        for (int r = 5; r >= 0; --r)
            for (int g = 5; g >= 0; --g)
                for (int b = 5; b >= 0; --b)
                    out[i++] = PALETTEENTRY { static_cast<BYTE>(r * 255 / 5), static_cast<BYTE>(g * 255 / 5),
                        static_cast<BYTE>(b * 255 / 5), 0 };
        return i;
    }
    default:
        return 0;
    }
}

// Returns the number of entries written, possibly fewer than asked for, or -1 for a null histogram
// or palette or a failed reservation. The histogram may be scaled down in place. cellMap is
// optional; when given, every cell receives an entry, even one without pixels, because the boxes
// are never shrunk and together always cover the cube.
int CutBoxPalette(std::uint32_t* histogram, std::uint8_t* cellMap, PALETTEENTRY* out, int colourCount, int reservedKind)
{
    if (!histogram || !out)
        return -1;
    colourCount = std::clamp(colourCount, 2, 256);
    // Reserved colours only share a full palette, so the entries never pass 256.
    PALETTEENTRY reserved[216];
    int reservedCount = colourCount == 256 ? ReservedBoxColours(reservedKind, reserved) : 0;

    std::uint32_t largest = *std::max_element(histogram, histogram + kBoxCellCount);
    // Halves all counts together so that their proportions roughly hold: a peak of 200000 becomes
    // 100000, then 50000. A count of 1 drops to 0 and no longer weighs in.
    while (largest > 65535) {
        for (int i = 0; i < kBoxCellCount; ++i)
            histogram[i] >>= 1;
        largest >>= 1;
    }

    // The reserved colours take their share of the 256: with the colour cube, 40 boxes remain.
    int boxCount = colourCount - reservedCount;
    std::vector<CubeBox> boxes;
    std::vector<int> active;
    try {
        // Reserving the full number here means that neither list has to grow during the splitting.
        boxes.reserve(boxCount);
        active.reserve(boxCount);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    BoxCutter cutter(histogram);
    boxes.push_back(CubeBox { { 0, 0, 0 }, { 31, 31, 31 }, kInitialVariance, 0 });
    active.push_back(0);

    // The front box has the largest variance, so when it is 0 no box can be split further and the
    // palette stays shorter.
    while (static_cast<int>(boxes.size()) < boxCount && boxes[active.front()].variance != 0) {
        int head = active.front();
        int axis = 0, cut = 0;
        if (!cutter.FindCut(boxes[head], axis, cut)) {
            // A box whose pixels all share one cell cannot be split: its true variance is 0.
            cutter.Measure(boxes[head]);
            // The front box now has variance 0, so the loop test ends the splitting.
            continue;
        }
        CubeBox split = boxes[head];
        boxes[head].high[axis] = cut;
        split.low[axis] = cut + 1;
        cutter.Measure(boxes[head]);
        cutter.Measure(split);
        boxes.push_back(split);
        // The head's variance has changed, so it leaves the front and is inserted again in its new
        // place beside the new half.
        active.erase(active.begin());
        InsertByVariance(active, boxes, head);
        InsertByVariance(active, boxes, static_cast<int>(boxes.size()) - 1);
    }

    // Most used boxes first; a box only passes the first box when it holds strictly more pixels.
    std::vector<int> byCount;
    byCount.reserve(active.size());
    for (int box : active) {
        if (byCount.empty()) {
            byCount.push_back(box);
        } else if (boxes[box].count > boxes[byCount.front()].count) {
            byCount.insert(byCount.begin(), box);
        } else {
            // The search starts behind the first box, so a tie never displaces it, while later
            // ties go ahead of earlier ones: equal boxes A, B, C end up as A, C, B.
            auto at = std::find_if(byCount.begin() + 1, byCount.end(),
                [&](int other) { return boxes[other].count <= boxes[box].count; });
            byCount.insert(at, box);
        }
    }

    // Reserved colours occupy the first entries, so box entries, and thus the values in cellMap,
    // start at reservedCount.
    int entry = 0;
    for (; entry < reservedCount; ++entry)
        out[entry] = reserved[entry];
    for (int box : byCount) {
        const CubeBox& b = boxes[box];
        out[entry] = cutter.MeanColour(b);
        // Cells along b are contiguous, so each r and g pair is filled as one run. The entry fits
        // a byte because reserved colours and boxes together never exceed 256.
        if (cellMap)
            for (int r = b.low[0]; r <= b.high[0]; ++r)
                for (int g = b.low[1]; g <= b.high[1]; ++g)
                    std::fill_n(cellMap + CellAt(r, g, b.low[2]), b.high[2] - b.low[2] + 1,
                        static_cast<std::uint8_t>(entry));
        ++entry;
    }
    return entry;
}

} // namespace platform
