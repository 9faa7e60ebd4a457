// Two-pass quantizer: a 32 x 64 x 32 histogram split into boxes, then dithering through an inverse
// colour map that is filled block by block as pixels reach it.
#include "app/image/TwoPassQuantizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace app {

namespace {

// Reduces a three-channel picture to a palette of at most 256 colours and, if asked, to one
// palette index per pixel. Count fills the histogram, SelectColours splits the occupied colour
// space into boxes and stores one mean colour per box, and Dither maps pixels while spreading
// their errors. The steps must run in that order, because Dither erases the counts and reuses the
// same array as its inverse colour map.
constexpr int kCells0 = 32, kCells1 = 64, kCells2 = 32;
constexpr int kHistogramCells = kCells0 * kCells1 * kCells2;
// Distance weights of blue, green and red, and the colour-unit size of one cell on each axis.
constexpr int kWeight[3] = { 1, 3, 2 };
// Matches the shifts by 3, 2 and 3 used to find a cell: 256 levels over 32, 64 and 32 cells.
constexpr int kCellSize[3] = { 8, 4, 8 };

constexpr int CellIndex(int c0, int c1, int c2)
{
    // The third axis varies fastest, so cell (1, 2, 3) is at 2048 + 64 + 3 = 2115.
    return c0 * (kCells1 * kCells2) + c1 * kCells2 + c2;
}

constexpr std::array<int, 511> MakeErrorLimits()
{
    std::array<int, 511> table {};
    for (int e = -255; e <= 255; ++e) {
        int magnitude = e < 0 ? -e : e;
        // Errors up to 15 pass unchanged, those from 16 to 47 grow at half the rate, and larger
        // ones stay at 32. An error of -40 becomes -(16 + 24 / 2) = -28.
        int limited = magnitude <= 15 ? magnitude : magnitude <= 47 ? 16 + (magnitude - 16) / 2 : 32;
        table[e + 255] = e < 0 ? -limited : limited;
    }
    return table;
}

constexpr std::array<int, 511> kErrorLimits = MakeErrorLimits();

// A block of histogram cells with both bounds inclusive. The last two fields are derived by Shrink
// and are stale after a bound changes until it runs again.
struct Box {
    int min[3];
    int max[3];
    long volume;
    // Occupied cells, not pixels.
    long colourCount;
};

class Quantizer {
public:
    Quantizer(std::uint16_t* histogram, std::uint8_t* const* maps) : histogram_(histogram), maps_(maps) {}

    void Count(const std::uint8_t* pixels, std::size_t pixelCount)
    {
        for (std::size_t i = 0; i < pixelCount; ++i, pixels += 3) {
            std::uint16_t& cell = histogram_[CellIndex(pixels[0] >> 3, pixels[1] >> 2, pixels[2] >> 3)];
            // The count stops at 65535, since wrapping to 0 would make a crowded cell look empty.
            if (cell != 0xFFFF)
                ++cell;
        }
    }

    int SelectColours(int wanted)
    {
        std::vector<Box> boxes(1, Box { { 0, 0, 0 }, { kCells0 - 1, kCells1 - 1, kCells2 - 1 }, 0, 0 });
        boxes.reserve(wanted);
        Shrink(boxes[0]);
        while (static_cast<int>(boxes.size()) < wanted) {
            // The first half of the splits goes to the boxes with the most occupied cells, the
            // rest to the largest ones. For 16 colours the rule changes once there are 9 boxes.
            bool byCount = static_cast<int>(boxes.size()) * 2 <= wanted;
            Box* pick = nullptr;
            for (Box& box : boxes) {
                // A box of a single cell has volume 0 and cannot be split.
                if (box.volume <= 0)
                    continue;
                if (!pick || (byCount ? box.colourCount > pick->colourCount : box.volume > pick->volume))
                    pick = &box;
            }
            // No box can be split any more, so the picture gets fewer colours than wanted.
            if (!pick)
                break;
            int extent[3];
            for (int axis = 0; axis < 3; ++axis)
                extent[axis] = (pick->max[axis] - pick->min[axis]) * kCellSize[axis] * kWeight[axis];
            // Picks the longest weighted side; ties go to the second axis, then the first.
            int axis = (extent[1] >= extent[0] && extent[1] >= extent[2]) ? 1 : extent[0] >= extent[2] ? 0 : 2;
            // Cells 3 to 6 split into 3 to 4 and 5 to 6. Shrink left pixels in both outer planes,
            // so neither half is empty.
            int point = (pick->min[axis] + pick->max[axis]) / 2;
            Box upper = *pick;
            pick->max[axis] = point;
            upper.min[axis] = point + 1;
            Shrink(*pick);
            Shrink(upper);
            boxes.push_back(upper);
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            StoreMeanColour(boxes[i], static_cast<int>(i));
        colours_ = static_cast<int>(boxes.size());
        return colours_;
    }

    void Dither(const std::uint8_t* pixels, int width, int height, std::uint8_t* output, std::int16_t* errors)
    {
        // From here on a cell holds palette index + 1, and 0 means not yet worked out.
        std::fill(histogram_, histogram_ + kHistogramCells, 0);
        std::fill(errors, errors + (width + 2) * 3, 0);
        for (int y = 0; y < height; ++y) {
            // Rows alternate direction, so errors are not always pushed the same way.
            bool forward = (y & 1) == 0;
            int dir = forward ? 1 : -1;
            int x = forward ? 0 : width - 1;
            int cur[3] = { 0, 0, 0 }, belowPrev[3] = { 0, 0, 0 }, belowNext[3] = { 0, 0, 0 };
            const std::uint8_t* in = pixels + (static_cast<std::size_t>(y) * width + x) * 3;
            std::uint8_t* out = output + static_cast<std::size_t>(y) * width + x;
            // The error row has a spare column at each end, so slot - dir is valid at both edges.
            int slot = x + 1;
            for (int n = 0; n < width; ++n, x += dir, in += 3 * dir, out += dir, slot += dir) {
                std::int16_t* columnError = errors + slot * 3;
                for (int c = 0; c < 3; ++c) {
                    // Errors are kept in sixteenths; adding 8 before the shift rounds to the
                    // nearest whole.
                    int carried = (cur[c] + columnError[c] + 8) >> 4;
                    cur[c] = LimitDitherError(carried) + in[c];
                    cur[c] = std::clamp(cur[c], 0, 255);
                }
                std::uint16_t& cell = histogram_[CellIndex(cur[0] >> 3, cur[1] >> 2, cur[2] >> 3)];
                if (cell == 0)
                    FillInverseBlock(cur[0] >> 3, cur[1] >> 2, cur[2] >> 3);
                // cell is a reference, so this sees the value that FillInverseBlock has just
                // stored.
                int index = cell - 1;
                *out = static_cast<std::uint8_t>(index);
                std::int16_t* behind = errors + (slot - dir) * 3;
                for (int c = 0; c < 3; ++c) {
                    int err = cur[c] - maps_[c][index];
                    // The error is shared as 7 parts to the next pixel and 3, 5 and 1 to the row
                    // below. The column behind was already read for this row, so it can now take
                    // its total for the next one, which lets a single row of errors suffice.
                    behind[c] = static_cast<std::int16_t>(belowPrev[c] + 3 * err);
                    belowPrev[c] = belowNext[c] + 5 * err;
                    belowNext[c] = err;
                    cur[c] = 7 * err;
                }
            }
            // slot has moved one past the row, so this is the last column, which no later pixel
            // would complete.
            std::int16_t* last = errors + (slot - dir) * 3;
            for (int c = 0; c < 3; ++c)
                last[c] = static_cast<std::int16_t>(belowPrev[c]);
        }
    }

private:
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

    void Shrink(Box& box) const
    {
        // Each axis scans only what the earlier ones left. In a box without pixels no plane is
        // found and the bounds stay.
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
            // The squared weighted diagonal: a box two cells long on the second axis only gives (1
            // x 4 x 3)² = 144.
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

    void StoreMeanColour(const Box& box, int entry) const
    {
        long total = 0, sums[3] = { 0, 0, 0 };
        for (int c0 = box.min[0]; c0 <= box.max[0]; ++c0)
            for (int c1 = box.min[1]; c1 <= box.max[1]; ++c1)
                for (int c2 = box.min[2]; c2 <= box.max[2]; ++c2) {
                    long count = histogram_[CellIndex(c0, c1, c2)];
                    total += count;
                    // Each cell counts as its centre. Three pixels in cell 2 and one in cell 3
                    // give 3 x 20 + 28 = 88, and (88 + 2) / 4 = 22.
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
        int first[3] = { c0 & ~3, c1 & ~7, c2 & ~3 };
        // Centres of the block's first cells. For c0 = 13 the block starts at cell 12, so lo is
        // 100 and hi is 124.
        int lo[3] = { (c0 >> 2) * 32 + 4, (c1 >> 3) * 32 + 2, (c2 >> 2) * 32 + 4 };
        int hi[3] = { lo[0] + 24, lo[1] + 28, lo[2] + 24 };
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
                    // Inside the range, the farther end sets the largest distance: with 100 to
                    // 124, v = 110 gives 14.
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
        // A colour whose nearest distance exceeds another's farthest cannot win in this block. The
        // colour that set smallestMax passes its own test, so there is at least one candidate.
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
                        // On equal distances the lower palette index wins.
                        if (best < 0 || d < best) {
                            best = d;
                            winner = i;
                        }
                    }
                    histogram_[CellIndex(first[0] + i0, first[1] + i1, first[2] + i2)]
                        = static_cast<std::uint16_t>(winner + 1);
                }
    }

    // Borrowed from the caller, like maps_, and must outlive this object.
    std::uint16_t* histogram_;
    std::uint8_t* const* maps_;
    int colours_ = 0;
};

} // namespace

int LimitDitherError(int error)
{
    return kErrorLimits[std::clamp(error, -255, 255) + 255];
}

int QuantizeTwoPass(const std::uint8_t* pixels, int width, int height, std::uint8_t* output, std::uint8_t* map0,
    std::uint8_t* map1, std::uint8_t* map2, int wantedColours)
{
    if (!pixels || !map0 || !map1 || !map2 || width <= 0 || height <= 0)
        return 1;
    // Keeps indices within a byte and within the 256-entry arrays of FillInverseBlock.
    wantedColours = std::clamp(wantedColours, 2, 256);
    // Counting needs zeroed cells, while the error row is cleared by Dither.
    std::unique_ptr<std::uint16_t[]> histogram(new (std::nothrow) std::uint16_t[kHistogramCells]());
    std::unique_ptr<std::int16_t[]> errors(new (std::nothrow) std::int16_t[(static_cast<std::size_t>(width) + 2) * 3]);
    if (!histogram || !errors)
        return 1;
    std::uint8_t* maps[3] = { map0, map1, map2 };
    Quantizer quantizer(histogram.get(), maps);
    quantizer.Count(pixels, static_cast<std::size_t>(width) * height);
    quantizer.SelectColours(wantedColours);
    // Without an output buffer only the palette is produced.
    if (output)
        quantizer.Dither(pixels, width, height, output, errors.get());
    return 0;
}

} // namespace app
