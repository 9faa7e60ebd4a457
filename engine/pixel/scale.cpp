// Region scaling with linear, cubic or nearest-neighbour interpolation, area-averaged subsampling and
// square integer convolution.
#include "engine/pixel/scale.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace engine {

// Resamples pixel regions to another size and runs square integer kernels over them, one row at a
// time through PixelRegionGetRow, PixelRegionSetRow or direct row access. ScaleRegion reads this
// setting: without interpolation it hands over to ScaleRegionNearest, otherwise it scales each
// source row across with ExpandLine or ShrinkLine and then combines the resulting rows downwards.
// SubsampleRegion averages by area on its own, and ConvolveRegion treats colour and alpha as
// separate planes. The functions return false when a work array cannot be allocated, and true with
// nothing written for empty sizes.
int ScaleInterpolation = kInterpolationLinear;

namespace {

// Interleaved bytes per pixel of a region: its colour bytes and one alpha byte when it has alpha.
int PixelBytes(const PixelRegion* r)
{
    return r->bytes + (PixelRegionHasAlpha(r) ? 1 : 0);
}

} // namespace

// Places each output pixel at x * w / W - 0.5 in the source and blends the pixels around it. From
// w = 2 to W = 4 the positions are -0.5, 0, 0.5 and 1, so the values 10 and 30 become 10, 10, 20,
// 30. Positions reach past both ends, so src must have two readable padding pixels on either side.
void ExpandLine(double* dest, const double* src, int c, int w, int W, int interpolation)
{
    const double ratio = static_cast<double>(w) / W;
    for (int x = 0; x < W; ++x) {
        const int col = static_cast<int>(std::floor(x * ratio + 2 - 0.5)) - 2;
        const double frac = x * ratio - 0.5 - col;
        for (int ch = 0; ch < c; ++ch) {
            const double* s = src + ch;
            double value;
            if (interpolation == kInterpolationCubic) {
                // The four neighbours enter as whole numbers.
                const int prev = static_cast<int>(s[(col - 1) * c]);
                const int cur = static_cast<int>(s[col * c]);
                const int next = static_cast<int>(s[(col + 1) * c]);
                const int after = static_cast<int>(s[(col + 2) * c]);
                // A Catmull-Rom curve in Horner form: frac 0 gives cur and frac 1 gives next.
                // Between them it can overshoot the range of its neighbours, so results may be
                // negative or above 255 until they are clamped on conversion to bytes.
                value = ((((-prev + 3 * cur - 3 * next + after) * frac + (2 * prev - 5 * cur + 4 * next - after)) * frac
                             + (next - prev))
                                * frac
                            + 2 * cur)
                    / 2;
            } else {
                value = s[col * c] + frac * (s[(col + 1) * c] - s[col * c]);
            }
            dest[x * c + ch] = value;
        }
    }
}

// Averages the w / W source pixels under each output pixel, splitting a pixel that straddles a
// boundary. From w = 3 to W = 2 the step is 1.5: the first output is (s0 + 0.5 * s1) / 1.5 and the
// second (0.5 * s1 + s2) / 1.5. W must be smaller than w.
void ShrinkLine(double* dest, const double* src, int c, int w, int W)
{
    const double step = static_cast<double>(w) / W;
    for (int ch = 0; ch < c; ++ch) {
        const double* s = src + ch;
        int index = 0;
        // Starting at -1 makes the truncated position name the last source pixel fully used. As
        // the step is above 1, later positions are positive and truncation rounds down.
        double position = -1;
        double carry = s[0];
        for (int x = 0; x < W; ++x) {
            ++index;
            const int whole = static_cast<int>(position + step) - static_cast<int>(position) - 1;
            double acc = 0;
            for (int i = 0; i < whole; ++i)
                acc += s[index++ * c];
            // At the end of the line index can equal w. The weight is then zero, but the value is
            // still read, so the padding after the line is needed here too.
            const double part = (position + step - static_cast<int>(position + step)) * s[index * c];
            dest[x * c + ch] = (acc + carry + part) / step;
            // What this output leaves of the straddling pixel opens the sum of the next one, so
            // each source pixel counts once in total.
            carry = s[index * c] - part;
            position += step;
        }
    }
}

bool ScaleRegion(const PixelRegion* src, const PixelRegion* dest)
{
    if (ScaleInterpolation == kInterpolationNone)
        return ScaleRegionNearest(src, dest);
    const int w = src->width, h = src->height, W = dest->width, H = dest->height;
    const int c = PixelBytes(dest);
    const bool alpha = PixelRegionHasAlpha(src);
    // Rows are handled as interleaved bytes and copied between equal layouts, so no channels are
    // added or dropped here.
    if (PixelBytes(src) != c)
        return false;
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return true;
    const long long rowValues = static_cast<long long>(W) * c;
    // Five rows in one block: four scaled source rows that form the sliding window, and a fifth,
    // acc, in which an output row is put together.
    auto window = AllocPixelArray<double>(rowValues * 5);
    auto srcRow = AllocPixelArray<double>((static_cast<long long>(w) + 4) * c);
    // Two buffers of source bytes, the row read and the one before it: a row like the one before
    // it scales to the same values (the flat parts of a border), which are then copied.
    auto sourceBytes = AllocPixelArray<std::uint8_t>(static_cast<long long>(w) * c * 2);
    // A copy of its own is needed because the window's buffers are rotated and overwritten as the
    // scan moves down.
    auto lastScaled = AllocPixelArray<double>(rowValues);
    auto bytesOut = AllocPixelArray<std::uint8_t>(rowValues);
    // An enlargement keeps, beside each scaled row of the window, which of its pixels hold only
    // zeros: between two such rows the blend is zero too, and those pixels are written as zeros
    // without the arithmetic (a clear layer's inside, most of a border's picture).
    const bool enlarging = H > h;
    // Four rows of flags follow the window and a fifth belongs to lastScaled. When not enlarging,
    // the pointers all share a single byte that is never read or written.
    auto zeroFlags = AllocPixelArray<std::uint8_t>(enlarging ? static_cast<long long>(W) * 5 : 1);
    if (!window || !srcRow || !sourceBytes || !lastScaled || !bytesOut || !zeroFlags)
        return false;
    std::uint8_t* bytesIn = sourceBytes.get();
    std::uint8_t* lastIn = sourceBytes.get() + static_cast<std::ptrdiff_t>(w) * c;
    std::uint8_t* lastZeros = zeroFlags.get() + (enlarging ? 4 * W : 0);
    bool haveLast = false;
    double* rows[4]
        = { window.get(), window.get() + rowValues, window.get() + 2 * rowValues, window.get() + 3 * rowValues };
    std::uint8_t* zeros[4] = { zeroFlags.get(), zeroFlags.get() + (enlarging ? W : 0),
        zeroFlags.get() + (enlarging ? 2 * W : 0), zeroFlags.get() + (enlarging ? 3 * W : 0) };
    double* acc = window.get() + 4 * rowValues;
    double* line = srcRow.get() + 2 * c; // pixel 0; two padding pixels either side
    const int interpolation = ScaleInterpolation;

    auto getRowAsDoubles = [&]() {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = bytesIn + static_cast<std::ptrdiff_t>(x) * c;
            double* out = line + static_cast<std::ptrdiff_t>(x) * c;
            // Colour is multiplied by alpha before scaling, so that clear pixels don't bleed their
            // hidden colour into visible neighbours. pixelBytes divides it out again.
            if (alpha) {
                // Clear and opaque pixels, most of a layer, need no division: p * 255 / 255 is p
                // exactly, and 0 stays 0.
                const std::uint8_t a = p[c - 1];
                if (a == 255) {
                    for (int k = 0; k < c; ++k)
                        out[k] = p[k];
                } else if (a == 0) {
                    for (int k = 0; k < c; ++k)
                        out[k] = 0;
                } else {
                    for (int k = 0; k < c - 1; ++k)
                        out[k] = p[k] * static_cast<double>(a) / 255.0;
                    out[c - 1] = a;
                }
            } else {
                for (int k = 0; k < c; ++k)
                    out[k] = p[k];
            }
        }
        // Repeats the edge pixels into the padding that ExpandLine and ShrinkLine read beyond the
        // line. This has to follow the loop above, since it copies the converted values.
        for (int k = 0; k < c; ++k) {
            line[-c + k] = line[-2 * c + k] = line[k];
            line[w * c + k] = line[(w + 1) * c + k] = line[(w - 1) * c + k];
        }
    };
    // Moves the window down one row and puts source row y, scaled across, into rows[3]. Calls must
    // ask for rows in ascending order without gaps, as the other three entries are simply the
    // previous results.
    auto getScaledRow = [&](int y) {
        // Rotating pointers avoids copying rows. The oldest buffer comes round to the end and is
        // overwritten, and the flags turn with it so that zeros[i] keeps describing rows[i].
        std::rotate(rows, rows + 1, rows + 4);
        std::rotate(zeros, zeros + 1, zeros + 4);
        if (y < 0)
            y = 0;
        // Below the picture the last row repeats: after the rotation, rows[2] is the row loaded
        // just before.
        if (y >= h) {
            std::memcpy(rows[3], rows[2], sizeof(double) * rowValues);
            if (enlarging)
                std::memcpy(zeros[3], zeros[2], static_cast<std::size_t>(W));
            return;
        }
        PixelRegionGetRow(src, src->x, src->y + y, w, bytesIn, 1);
        const std::size_t rowBytes = static_cast<std::size_t>(w) * c;
        // The comparison uses source bytes before conversion, so a repeated row skips both the
        // alpha multiplication and the horizontal scaling.
        if (haveLast && std::memcmp(bytesIn, lastIn, rowBytes) == 0) {
            std::memcpy(rows[3], lastScaled.get(), sizeof(double) * rowValues);
            if (enlarging)
                std::memcpy(zeros[3], lastZeros, static_cast<std::size_t>(W));
            return;
        }
        getRowAsDoubles();
        if (W > w)
            ExpandLine(rows[3], line, c, w, W, interpolation);
        else if (W < w)
            ShrinkLine(rows[3], line, c, w, W);
        else
            std::memcpy(rows[3], line, sizeof(double) * rowValues);
        if (enlarging)
            for (int x = 0; x < W; ++x) {
                const double* v = rows[3] + static_cast<std::ptrdiff_t>(x) * c;
                bool zero = true;
                for (int k = 0; k < c; ++k)
                    zero = zero && v[k] == 0;
                zeros[3][x] = zero ? 1 : 0;
            }
        // Swapped only after getRowAsDoubles has read bytesIn. From here lastIn holds the row that
        // lastScaled belongs to, and the other buffer is free for the next read.
        std::swap(bytesIn, lastIn);
        std::memcpy(lastScaled.get(), rows[3], sizeof(double) * rowValues);
        if (enlarging)
            std::memcpy(lastZeros, zeros[3], static_cast<std::size_t>(W));
        haveLast = true;
    };
    // Colour bytes of one blended pixel; the alpha byte last when the picture has alpha.
    auto pixelBytes = [&](const double* v, std::uint8_t* o) {
        if (alpha) {
            const double a = v[c - 1];
            // Below this alpha the division would blow up rounding noise, so the pixel is written
            // as fully clear. Otherwise an opaque 200 blended half and half with a clear pixel
            // arrives as colour 100 and alpha 127.5, and leaves as 200 and 128.
            if (a > 0.001) {
                for (int k = 0; k < c - 1; ++k)
                    o[k] = static_cast<std::uint8_t>(std::clamp(std::floor(v[k] * 255 / a + 0.5), 0.0, 255.0));
                o[c - 1] = static_cast<std::uint8_t>(std::min(std::floor(a + 0.5), 255.0));
            } else {
                std::memset(o, 0, c);
            }
        } else {
            for (int k = 0; k < c; ++k) {
                const double value = v[k];
                // Written as a negated comparison so that NaN gives 0 along with the negative
                // values.
                o[k] = !(value >= 0) ? 0 : (value > 255 ? 255 : static_cast<std::uint8_t>(std::floor(value + 0.5)));
            }
        }
    };

    const double yRat = static_cast<double>(h) / H;
    // The first enlarged row has newY = -1, so starting at -4 makes four calls, for rows -2, -1, 0
    // and 1. The window then holds row 0 three times and row 1, which repeats the top edge.
    int counter = -4;
    for (int y = 0; y < H; ++y) {
        // Shrinking adds up the source rows under the output row, the first and last by the part
        // covered. From h = 5 to H = 2, yRat is 2.5: output 0 is (r0 + r1 + 0.5 * r2) / 2.5 and
        // output 1 is (0.5 * r2 + r3 + r4) / 2.5.
        if (H < h) {
            if (y == 0)
                getScaledRow(0);
            const int newY = static_cast<int>(y * yRat);
            double frac = 1 - (y * yRat - newY);
            for (long long i = 0; i < rowValues; ++i)
                acc[i] = frac * rows[3][i];
            // On entry rows[3] already holds source row newY, left there by the previous output
            // row. Each row has to be added to acc before the next load moves the window on.
            getScaledRow(newY + 1);
            const int more = static_cast<int>((y + 1) * yRat) - newY - 1;
            for (int r = 0; r < more; ++r) {
                for (long long i = 0; i < rowValues; ++i)
                    acc[i] += rows[3][i];
                getScaledRow(newY + 2 + r);
            }
            // The row now in rows[3] is shared: this output takes the fraction above the boundary,
            // and the next one starts with the remainder.
            frac = (y + 1) * yRat - static_cast<int>((y + 1) * yRat);
            for (long long i = 0; i < rowValues; ++i)
                acc[i] = (acc[i] + frac * rows[3][i]) / yRat;
        } else if (H > h) {
            const int newY = static_cast<int>(std::floor(y * yRat - 0.5));
            // Loads until rows[1] is source row newY and rows[2] the one below it, with rows[0]
            // and rows[3] as the outer neighbours for cubic. When several output rows fall between
            // the same two source rows, nothing is loaded.
            while (counter <= newY) {
                getScaledRow(counter + 2);
                ++counter;
            }
            const double dy = y * yRat - 0.5 - newY;
            if (interpolation == kInterpolationCubic) {
                // The Catmull-Rom curve of ExpandLine written as one weight per row. The weights
                // add up to 1; at dy = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
                const double p0 = dy * (dy * (2 - dy) - 1) / 2;
                const double p1 = (dy * dy * (3 * dy - 5) + 2) / 2;
                const double p2 = dy * (dy * (4 - 3 * dy) + 1) / 2;
                const double p3 = dy * dy * (dy - 1) / 2;
                for (long long i = 0; i < rowValues; ++i)
                    acc[i] = p0 * rows[0][i] + p1 * rows[1][i] + p2 * rows[2][i] + p3 * rows[3][i];
            } else {
                // Each pixel blended and turned into bytes at once. A run between zeros is zero,
                // and a pixel blended from the same values as its left neighbour has its bytes.
                std::uint8_t* out = bytesOut.get();
                const auto sameValues = [c](const double* a, const double* b) {
                    // Comparing bit patterns rather than values ensures that the blend really gets
                    // identical input, so the neighbour's bytes can be reused without any
                    // difference in the result.
                    for (int k = 0; k < c; ++k)
                        if (std::bit_cast<std::uint64_t>(a[k]) != std::bit_cast<std::uint64_t>(b[k]))
                            return false;
                    return true;
                };
                double v[8];
                for (int x = 0; x < W;) {
                    std::uint8_t* o = out + static_cast<std::ptrdiff_t>(x) * c;
                    if (zeros[1][x] && zeros[2][x]) {
                        int end = x + 1;
                        while (end < W && zeros[1][end] && zeros[2][end])
                            ++end;
                        std::memset(o, 0, static_cast<std::size_t>(end - x) * c);
                        x = end;
                        continue;
                    }
                    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(x) * c;
                    const double* upper = rows[1] + at;
                    const double* lower = rows[2] + at;
                    if (x > 0 && sameValues(upper, upper - c) && sameValues(lower, lower - c)) {
                        for (int k = 0; k < c; ++k)
                            o[k] = o[k - c];
                    } else {
                        for (int k = 0; k < c; ++k)
                            v[k] = (1 - dy) * upper[k] + dy * lower[k];
                        pixelBytes(v, o);
                    }
                    ++x;
                }
                // This path has already produced its bytes, so it writes the row and skips the
                // shared conversion from acc below.
                PixelRegionSetRow(dest, dest->x, dest->y + y, W, out);
                continue;
            }
        } else {
            // With equal heights only the width can change, so each source row maps to one output
            // row.
            getScaledRow(y);
            std::memcpy(acc, rows[3], sizeof(double) * rowValues);
        }

        std::uint8_t* out = bytesOut.get();
        for (int x = 0; x < W; ++x)
            pixelBytes(acc + static_cast<std::ptrdiff_t>(x) * c, out + static_cast<std::ptrdiff_t>(x) * c);
        PixelRegionSetRow(dest, dest->x, dest->y + y, W, out);
    }
    return true;
}

// Picks one source pixel per output pixel without blending, so no byte values appear that the
// source didn't have. Both regions need the same number of interleaved bytes per pixel.
bool ScaleRegionNearest(const PixelRegion* src, const PixelRegion* dest)
{
    const int w = src->width, h = src->height, W = dest->width, H = dest->height;
    const int p = PixelBytes(src);
    if (PixelBytes(dest) != p)
        return false;
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return true;
    auto offsets = AllocPixelArray<int>(W);
    auto in = AllocPixelArray<std::uint8_t>(static_cast<long long>(w) * p);
    auto out = AllocPixelArray<std::uint8_t>(static_cast<long long>(W) * p);
    if (!offsets || !in || !out)
        return false;
    // Byte offsets of the chosen pixels, worked out once for all rows. The added w / 2 shifts the
    // choice towards the middle: from 4 to 2 pixels it takes 1 and 3, from 2 to 4 it takes 0, 0,
    // 1, 1. The index stays below w because x is below W.
    for (int x = 0; x < W; ++x)
        offsets[x] = p * static_cast<int>((static_cast<long long>(x) * w + w / 2) / W);
    int loaded = -1;
    for (int y = 0; y < H; ++y) {
        const int sy = static_cast<int>((static_cast<long long>(y) * h + h / 2) / H);
        // Enlarging maps several output rows to one source row, and the finished row in out is
        // then written again without reading or copying.
        if (sy != loaded) {
            PixelRegionGetRow(src, src->x, src->y + sy, w, in.get(), 1);
            for (int x = 0; x < W; ++x)
                std::memcpy(out.get() + static_cast<std::ptrdiff_t>(x) * p, in.get() + offsets[x], p);
            loaded = sy;
        }
        PixelRegionSetRow(dest, dest->x, dest->y + y, W, out.get());
    }
    return true;
}

// Area averaging over the grid made of every step-th pixel and row of the source. Bytes are
// averaged as stored, with no weighting of colour by alpha, and channels that only the destination
// has come out as 0.
bool SubsampleRegion(const PixelRegion* src, const PixelRegion* dest, int step)
{
    if (step < 1)
        return false;
    const int w2 = src->width / step, h2 = src->height / step;
    const int W = dest->width, H = dest->height;
    const int b = PixelBytes(dest);
    const int ps = PixelBytes(src);
    const int channels = std::min(b, ps);
    if (w2 <= 0 || h2 <= 0 || W <= 0 || H <= 0)
        return true;
    const double xRat = static_cast<double>(w2) / W;
    const double yRat = static_cast<double>(h2) / H;
    // Each entry ends at a source or a destination boundary, so there are at most as many as both
    // kinds together.
    const long long fractionCount = static_cast<long long>(w2) + W;
    auto fractions = AllocPixelArray<double>(fractionCount);
    auto accum = AllocPixelArray<double>(static_cast<long long>(W) * b);
    auto row = AllocPixelArray<std::uint8_t>(static_cast<long long>(w2) * ps);
    auto out = AllocPixelArray<std::uint8_t>(static_cast<long long>(W) * b);
    if (!fractions || !accum || !row || !out)
        return false;
    {
        // Cuts the line at every boundary of either grid and stores the piece lengths. For w2 = 3
        // and W = 2, xRat is 1.5 and the pieces are 1, 0.5, 0.5, 1: the first two make output 0,
        // the others output 1.
        double cum = 0, last = 0;
        int col = 0;
        for (long long i = 0; i < fractionCount; ++i) {
            double entry;
            // The small tolerance keeps rounding errors from missing a destination boundary that
            // coincides with a source one. The destination boundary goes first, and the source
            // step that follows gets a piece of about zero length.
            if (cum + xRat <= col + 1 + 0.0001) {
                cum += xRat;
                entry = cum - last;
            } else {
                col += 1;
                entry = col - last;
            }
            last += entry;
            fractions[i] = entry;
        }
    }
    std::fill(accum.get(), accum.get() + static_cast<std::ptrdiff_t>(W) * b, 0.0);
    PixelRegionGetRow(src, src->x, src->y, w2 * step, row.get(), step);
    double yCum = 0, yLast = 0;
    int srcRow = 0;
    int written = 0;
    while (written < H) {
        double yFrac;
        bool finish;
        // The same walk over boundaries, now downwards: finish means the piece ends an output row,
        // otherwise it ends a source row.
        if (yCum + yRat <= srcRow + 1 + 0.0001) {
            yCum += yRat;
            yFrac = yCum - yLast;
            finish = true;
        } else {
            srcRow += 1;
            yFrac = srcRow - yLast;
            finish = false;
        }
        yLast += yFrac;

        int sp = 0, dp = 0, srcCol = 0;
        double xCum = 0;
        long long fi = 0;
        while (dp < W && fi < fractionCount) {
            // The area of the overlap between one source pixel and one output pixel, as the
            // product of its width and height.
            const double weight = fractions[fi++] * yFrac;
            // Rounding or a final zero-length piece can carry sp past the last pixel, so the index
            // is held at the end of the row.
            const std::uint8_t* s = row.get() + static_cast<std::ptrdiff_t>(std::min(sp, w2 - 1)) * ps;
            double* a = accum.get() + static_cast<std::ptrdiff_t>(dp) * b;
            for (int k = 0; k < channels; ++k)
                a[k] += s[k] * weight;
            // Must be the same test as the one that filled fractions, so that dp and sp advance in
            // step with the pieces.
            if (xCum + xRat <= srcCol + 1 + 0.0001) {
                ++dp;
                xCum += xRat;
            } else {
                ++sp;
                ++srcCol;
            }
        }
        if (finish) {
            // The weights of one output pixel add up to this area, so dividing by it turns the sum
            // into an average.
            const double area = xRat * yRat;
            for (long long i = 0; i < static_cast<long long>(W) * b; ++i)
                out[i] = static_cast<std::uint8_t>(std::min(255.0, std::trunc(accum[i] / area + 0.5)));
            PixelRegionSetRow(dest, dest->x, dest->y + written, W, out.get());
            std::fill(accum.get(), accum.get() + static_cast<std::ptrdiff_t>(W) * b, 0.0);
            // The source row stays loaded, because the next output row may still need the rest of
            // it.
            ++written;
        } else if (srcRow < h2) {
            PixelRegionGetRow(src, src->x, src->y + srcRow * step, w2 * step, row.get(), step);
        }
    }
    return true;
}

namespace {

// Convolves one plane (colour with `bytes` per pixel, or alpha with 1). Source rows are copied into a
// ring first, so the destination may be the source itself.
bool ConvolvePlane(
    const PixelRegion* src, const PixelRegion* dest, const int* matrix, int n, int divisor, int mode, bool alphaPlane)
{
    const int w = src->width, h = src->height;
    // An even kernel has no centre pixel and is turned down like an empty region, with true and
    // the destination unchanged. A side of n - 1 is still accepted: with n = 3 and w = 2 both
    // columns are border and get copied.
    if (n < 1 || !(n & 1) || w < n - 1 || h < n - 1 || w <= 0 || h <= 0)
        return true;
    if (divisor == 0)
        divisor = 1;
    const RegionAccess rs(*src), rd(*dest);
    const int sb = alphaPlane ? 1 : src->bytes;
    const int db = alphaPlane ? 1 : dest->bytes;
    // Limits the work to channels both sides have, at most four. Further destination bytes keep
    // their values.
    const int bytes = std::min({ sb, db, 4 });
    const int m = n / 2;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * sb;
    auto ring = AllocPixelArray<std::uint8_t>(static_cast<long long>(rowBytes) * n);
    if (!ring)
        return false;
    auto srcRow = [&](int y) -> const std::uint8_t* {
        return alphaPlane ? rs.alpha(src->x, src->y + y) : rs.color(src->x, src->y + y);
    };
    auto destRow = [&](int y) -> std::uint8_t* {
        return alphaPlane ? rd.alpha(dest->x, dest->y + y) : rd.color(dest->x, dest->y + y);
    };
    // Row y lives in slot y % n. With n = 3, rows 3, 4 and 5 fill slots 0, 1 and 2, and loading
    // row 6 replaces row 3, which is no longer needed by then.
    auto slot = [&](int y) { return ring.get() + static_cast<std::size_t>(y % n) * rowBytes; };
    auto load = [&](int y) {
        const std::uint8_t* s = srcRow(y);
        // A source row without memory counts as zeros, so the kernel still has a full set of rows.
        if (s)
            std::memcpy(slot(y), s, rowBytes);
        else
            std::memset(slot(y), 0, rowBytes);
    };
    auto copyPixels = [&](const std::uint8_t* from, std::uint8_t* to, int x0, int count) {
        for (int x = x0; x < x0 + count; ++x)
            std::memcpy(to + static_cast<std::ptrdiff_t>(x) * db, from + static_cast<std::ptrdiff_t>(x) * sb, bytes);
    };
    int loadedTo = -1;
    for (int y = 0; y < h; ++y) {
        // Reads up to m rows ahead, stopping at the last row, before output row y is written. When
        // working in place, the kernel therefore sees original pixels and never its own results.
        while (loadedTo < std::min(y + m, h - 1))
            load(++loadedTo);
        std::uint8_t* d = destRow(y);
        if (!d)
            continue;
        // Near the top and bottom the kernel would reach outside the region, so those rows are
        // copied unchanged, as are the m columns at each side.
        if (y < m || y >= h - m) {
            copyPixels(slot(y), d, 0, w);
            continue;
        }
        copyPixels(slot(y), d, 0, m);
        copyPixels(slot(y), d, w - m, m);
        for (int x = m; x < w - m; ++x) {
            for (int k = 0; k < bytes; ++k) {
                // Summed in 64 bits, so large coefficients don't overflow before the division.
                long long sum = 0;
                for (int i = 0; i < n; ++i) {
                    const std::uint8_t* r = slot(y + i - m);
                    // The matrix is stored row by row and applied unmirrored: entry (i, j) meets
                    // the pixel i - m rows down and j - m columns across.
                    for (int j = 0; j < n; ++j)
                        sum += static_cast<long long>(matrix[i * n + j])
                            * r[static_cast<std::ptrdiff_t>(x + j - m) * sb + k];
                }
                // The division drops the fraction towards zero, so -5 / 2 counts as -2. The offset
                // of 128 is added after it and keeps negative results visible around mid-grey.
                long long value = sum / divisor + (mode == kConvolveNegative ? 128 : 0);
                if (mode == kConvolveAbsolute && value < 0)
                    value = -value;
                d[static_cast<std::ptrdiff_t>(x) * db + k] = static_cast<std::uint8_t>(std::clamp(value, 0LL, 255LL));
            }
        }
    }
    return true;
}

} // namespace

bool ConvolveRegion(const PixelRegion* src, const PixelRegion* dest, const int* matrix, int n, int divisor, int mode)
{
    // Colour goes first, and a failure there leaves alpha untouched. If only the alpha pass fails,
    // the result is false although the colour has already been written.
    if (!ConvolvePlane(src, dest, matrix, n, divisor, mode, false))
        return false;
    return ConvolveAlphaPlane(src, dest, matrix, n, divisor, mode);
}

bool ConvolveAlphaPlane(
    const PixelRegion* src, const PixelRegion* dest, const int* matrix, int n, int divisor, int mode)
{
    // Without alpha on both sides there is no plane to filter, which counts as success so that
    // ConvolveRegion works for opaque pictures.
    if (!PixelRegionHasAlpha(src) || !PixelRegionHasAlpha(dest))
        return true;
    return ConvolvePlane(src, dest, matrix, n, divisor, mode, true);
}

} // namespace engine
