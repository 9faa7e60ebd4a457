// Vectorised weighted row sums, compiled once per instruction set and picked at run time.
// Built with floating-point contraction off: a fused multiply-add would round differently.
#include "app/image/RowKernels.h"

#undef HWY_TARGET_INCLUDE
// Computes weighted sums of pixels along a row or across rows, with one body of code compiled for
// several instruction sets. The foreach_target header includes the file named here again for each
// target, so the kernels must stay inside the per-target namespace. The part under HWY_ONCE is
// compiled a single time and holds the tables and the plain functions that callers use. Those
// functions pass their arguments on unchanged to the variant picked for the processor, and the
// kernels keep no state between calls.
#define HWY_TARGET_INCLUDE "app/image/RowKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/pixel_vectors-inl.h"

#include <algorithm>

// Functions from here to HWY_AFTER_NAMESPACE are compiled with the current target's instructions
// enabled. HWY_NAMESPACE has a different name for each target, so the repeated definitions do not
// clash.
HWY_BEFORE_NAMESPACE();
namespace app {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using platform::HWY_NAMESPACE::LimitToChannel;
using platform::HWY_NAMESPACE::LoadBytes;
using platform::HWY_NAMESPACE::StoreAsBytes;

void SumPixelTapsImpl(
    const double* source, std::size_t count, int taps, const int* index, const double* weight, double* sums)
{
    // Lanes hold the channels of one pixel (and one spare lane, whose sum is overwritten by the
    // next pixel's store); four pixels at a time keep four independent chains of additions.
    const hn::CappedTag<double, 4> d;
    // The tag caps a vector at four lanes, but a target may have only one or two, so the code
    // below has to work for each of these widths.
    const std::size_t N = hn::Lanes(d);
    std::size_t i = 0;
    if (N == 4) {
        for (; i + 4 <= count; i += 4) {
            const int* ix = index + i * std::size_t(taps);
            const double* w = weight + i * std::size_t(taps);
            auto a0 = hn::Zero(d), a1 = hn::Zero(d), a2 = hn::Zero(d), a3 = hn::Zero(d);
            // Pixel i + m has its taps at offset m x taps from ix and w. With 3 taps, the third
            // pixel of the group uses entries 6 to 8.
            for (int k = 0; k < taps; ++k) {
                a0 = hn::Add(a0, hn::Mul(hn::Set(d, w[k]), hn::LoadU(d, source + 3 * std::size_t(ix[k]))));
                a1 = hn::Add(
                    a1, hn::Mul(hn::Set(d, w[taps + k]), hn::LoadU(d, source + 3 * std::size_t(ix[taps + k]))));
                a2 = hn::Add(
                    a2, hn::Mul(hn::Set(d, w[2 * taps + k]), hn::LoadU(d, source + 3 * std::size_t(ix[2 * taps + k]))));
                a3 = hn::Add(
                    a3, hn::Mul(hn::Set(d, w[3 * taps + k]), hn::LoadU(d, source + 3 * std::size_t(ix[3 * taps + k]))));
            }
            // These stores must go in ascending order. Each writes four doubles but only three
            // belong to its pixel, and the next store replaces the fourth. The last one of a row
            // lands in sums[3 x count], which is why sums needs one spare double.
            hn::StoreU(a0, d, sums + 3 * i);
            hn::StoreU(a1, d, sums + 3 * i + 3);
            hn::StoreU(a2, d, sums + 3 * i + 6);
            hn::StoreU(a3, d, sums + 3 * i + 9);
        }
    }
    // Takes up to three leftover pixels, or the whole row when vectors have fewer than four lanes.
    for (; i < count; ++i) {
        const int* ix = index + i * std::size_t(taps);
        const double* w = weight + i * std::size_t(taps);
        // Four lanes need one pass and one lane needs three. Two lanes need passes at v = 0 and v
        // = 2, the second of which also touches the spare value.
        for (std::size_t v = 0; v < 3; v += N) {
            auto a = hn::Zero(d);
            for (int k = 0; k < taps; ++k)
                a = hn::Add(a, hn::Mul(hn::Set(d, w[k]), hn::LoadU(d, source + 3 * std::size_t(ix[k]) + v)));
            hn::StoreU(a, d, sums + 3 * i + v);
        }
    }
}

void ResampleFourRowsImpl(const std::uint8_t* const* rows, std::size_t count, int taps, const int* index,
    const double* weight, const int* spans, double* scratch, std::uint8_t* const* out)
{
    // Lanes hold the same value of four rows: the rows share their weights, so one broadcast
    // weight serves twelve sums, and no lane is idle. Output pixels go in chunks, so that the
    // source values a chunk reads stay close at hand.
    const hn::CappedTag<double, 4> d;
    const std::size_t N = hn::Lanes(d);
    for (std::size_t chunk = 0; chunk * kResampleChunk < count; ++chunk) {
        const std::size_t first = chunk * kResampleChunk, last = std::min(count, first + kResampleChunk);
        // The values of each row that this chunk reads, from pixel low to the highest one
        // inclusive. A span of 10 to 73 gives 64 pixels and n = 192.
        const std::size_t low = std::size_t(spans[2 * chunk]), n = (std::size_t(spans[2 * chunk + 1]) + 1 - low) * 3;
        double* grouped = scratch; // value j of row l from the chunk's first pixel on, at 4 j + l
        // The sums start right behind the 4 x n grouped values, so scratch must hold both parts
        // for the widest span.
        double* sums = scratch + 4 * n; // sum j of row l from the chunk's first pixel on, at 4 j + l
        std::size_t j = 0;
        // Turns four separate rows into groups of four equal-position values. The single-value
        // loop below builds the same layout for what does not fill a vector.
        for (; j + N <= n; j += N)
            hn::StoreInterleaved4(LoadBytes(d, rows[0] + 3 * low + j), LoadBytes(d, rows[1] + 3 * low + j),
                LoadBytes(d, rows[2] + 3 * low + j), LoadBytes(d, rows[3] + 3 * low + j), d, grouped + 4 * j);
        for (; j < n; ++j)
            for (std::size_t l = 0; l < 4; ++l)
                grouped[4 * j + l] = rows[l][3 * low + j];

        std::size_t i = first;
        if (N == 4) {
            // Two output pixels at a time: six independent chains of additions.
            for (; i + 2 <= last; i += 2) {
                const int* ix = index + i * std::size_t(taps);
                const double* w = weight + i * std::size_t(taps);
                auto b0 = hn::Zero(d), g0 = hn::Zero(d), r0 = hn::Zero(d);
                auto b1 = hn::Zero(d), g1 = hn::Zero(d), r1 = hn::Zero(d);
                for (int k = 0; k < taps; ++k) {
                    const auto w0 = hn::Set(d, w[k]), w1 = hn::Set(d, w[taps + k]);
                    // One source pixel takes 12 doubles: four rows of its first channel, then of
                    // the second, then of the third. Pixel 70 with low = 64 starts at 72. The
                    // subtraction is unsigned, so an index below the chunk's span would wrap to a
                    // huge offset.
                    const double* p0 = grouped + 12 * (std::size_t(ix[k]) - low);
                    const double* p1 = grouped + 12 * (std::size_t(ix[taps + k]) - low);
                    b0 = hn::Add(b0, hn::Mul(w0, hn::LoadU(d, p0)));
                    g0 = hn::Add(g0, hn::Mul(w0, hn::LoadU(d, p0 + 4)));
                    r0 = hn::Add(r0, hn::Mul(w0, hn::LoadU(d, p0 + 8)));
                    b1 = hn::Add(b1, hn::Mul(w1, hn::LoadU(d, p1)));
                    g1 = hn::Add(g1, hn::Mul(w1, hn::LoadU(d, p1 + 4)));
                    r1 = hn::Add(r1, hn::Mul(w1, hn::LoadU(d, p1 + 8)));
                }
                // Sums are placed relative to the chunk's first pixel, so each chunk reuses the
                // same scratch space.
                double* s = sums + 12 * (i - first);
                hn::StoreU(b0, d, s);
                hn::StoreU(g0, d, s + 4);
                hn::StoreU(r0, d, s + 8);
                hn::StoreU(b1, d, s + 12);
                hn::StoreU(g1, d, s + 16);
                hn::StoreU(r1, d, s + 20);
            }
        }
        for (; i < last; ++i) {
            const int* ix = index + i * std::size_t(taps);
            const double* w = weight + i * std::size_t(taps);
            // The 12 sums of a pixel are covered exactly by lanes of 1, 2 or 4, so unlike the
            // pixel-tap kernel nothing is written past them.
            for (std::size_t v = 0; v < 12; v += N) {
                auto a = hn::Zero(d);
                for (int k = 0; k < taps; ++k)
                    a = hn::Add(
                        a, hn::Mul(hn::Set(d, w[k]), hn::LoadU(d, grouped + 12 * (std::size_t(ix[k]) - low) + v)));
                hn::StoreU(a, d, sums + 12 * (i - first) + v);
            }
        }

        const std::size_t m = (last - first) * 3;
        j = 0;
        // Undoes the grouping: v0 to v3 each receive consecutive channel values of one output row.
        for (; j + N <= m; j += N) {
            hn::Vec<decltype(d)> v0, v1, v2, v3;
            hn::LoadInterleaved4(d, sums + 4 * j, v0, v1, v2, v3);
            StoreAsBytes(d, LimitToChannel(d, v0), out[0] + 3 * first + j);
            StoreAsBytes(d, LimitToChannel(d, v1), out[1] + 3 * first + j);
            StoreAsBytes(d, LimitToChannel(d, v2), out[2] + 3 * first + j);
            StoreAsBytes(d, LimitToChannel(d, v3), out[3] + 3 * first + j);
        }
        // A last chunk of one pixel has m = 3, too few for a four-lane vector, so its values are
        // stored one at a time.
        const hn::CappedTag<double, 1> d1;
        for (; j < m; ++j)
            for (std::size_t l = 0; l < 4; ++l)
                StoreAsBytes(d1, LimitToChannel(d1, hn::LoadU(d1, sums + 4 * j + l)), out[l] + 3 * first + j);
    }
}

// Sums of whole rows, four vectors of columns at a time, then one vector, then single columns,
// each in the same order of taps. load(tag, k, i) gives tap k's values from column i on;
// finish(tag, sums, i) stores sums of columns i on.
template <class Load, class Finish>
HWY_INLINE void SumRowsWith(std::size_t n, int taps, const double* weight, Load load, Finish finish)
{
    // Columns do not depend on each other, so the full vector width can be used here instead of at
    // most four lanes.
    const hn::ScalableTag<double> d;
    const std::size_t N = hn::Lanes(d);
    std::size_t i = 0;
    // With four lanes and n = 70, this loop covers 64 columns, the next one covers 4 and the last
    // one 2.
    for (; i + 4 * N <= n; i += 4 * N) {
        auto a0 = hn::Zero(d), a1 = hn::Zero(d), a2 = hn::Zero(d), a3 = hn::Zero(d);
        for (int k = 0; k < taps; ++k) {
            const auto w = hn::Set(d, weight[k]);
            a0 = hn::Add(a0, hn::Mul(w, load(d, k, i)));
            a1 = hn::Add(a1, hn::Mul(w, load(d, k, i + N)));
            a2 = hn::Add(a2, hn::Mul(w, load(d, k, i + 2 * N)));
            a3 = hn::Add(a3, hn::Mul(w, load(d, k, i + 3 * N)));
        }
        finish(d, a0, i);
        finish(d, a1, i + N);
        finish(d, a2, i + 2 * N);
        finish(d, a3, i + 3 * N);
    }
    for (; i + N <= n; i += N) {
        auto a = hn::Zero(d);
        for (int k = 0; k < taps; ++k)
            a = hn::Add(a, hn::Mul(hn::Set(d, weight[k]), load(d, k, i)));
        finish(d, a, i);
    }
    // The tail uses the same operations on a one-lane tag, so a column's result does not depend on
    // which loop handled it. This is also why load and finish receive the tag as an argument.
    const hn::CappedTag<double, 1> d1;
    for (; i < n; ++i) {
        auto a = hn::Zero(d1);
        for (int k = 0; k < taps; ++k)
            a = hn::Add(a, hn::Mul(hn::Set(d1, weight[k]), load(d1, k, i)));
        finish(d1, a, i);
    }
}

void SumRowsImpl(const std::uint8_t* const* rows, const double* weight, int taps, std::size_t n, double* out)
{
    SumRowsWith(
        n, taps, weight, [&](auto d, int k, std::size_t i) { return LoadBytes(d, rows[k] + i); },
        [&](auto d, auto v, std::size_t i) { hn::StoreU(v, d, out + i); });
}

void SumRowsToBytesImpl(
    const std::uint8_t* const* rows, const double* weight, int taps, std::size_t n, std::uint8_t* out)
{
    SumRowsWith(
        n, taps, weight, [&](auto d, int k, std::size_t i) { return LoadBytes(d, rows[k] + i); },
        [&](auto d, auto v, std::size_t i) { StoreAsBytes(d, LimitToChannel(d, v), out + i); });
}

void SumStridedToRoundedBytesImpl(const double* in, const double* weight, int taps, std::size_t stride, std::size_t n,
    double divisor, std::uint8_t* out)
{
    SumRowsWith(
        n, taps, weight, [&](auto d, int k, std::size_t i) { return hn::LoadU(d, in + i + std::size_t(k) * stride); },
        [&](auto d, auto v, std::size_t i) {
            // The true division is kept because multiplying by a reciprocal could round
            // differently. Limiting comes before the added half: a quotient of 254.5 ends as 255,
            // and 300 becomes 255, then 255.5, and is stored as 255.
            v = LimitToChannel(d, hn::Div(v, hn::Set(d, divisor)));
            StoreAsBytes(d, hn::Add(v, hn::Set(d, 0.5)), out + i);
        });
}

} // namespace HWY_NAMESPACE
} // namespace app
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace app {

// Each export builds a table of one kernel's variants, which the dispatch calls below look up. A
// new kernel needs both an export and a wrapper.
HWY_EXPORT(SumPixelTapsImpl);
HWY_EXPORT(ResampleFourRowsImpl);
HWY_EXPORT(SumRowsImpl);
HWY_EXPORT(SumRowsToBytesImpl);
HWY_EXPORT(SumStridedToRoundedBytesImpl);

void SumPixelTaps(
    const double* source, std::size_t count, int taps, const int* index, const double* weight, double* sums)
{
    HWY_DYNAMIC_DISPATCH(SumPixelTapsImpl)(source, count, taps, index, weight, sums);
}

std::size_t ResampleFourRowsScratch(std::size_t width)
{
    // Four rows of three channels for the widest possible span, which is the whole source row,
    // plus the same for the sums of one full chunk.
    return 4 * 3 * (width + kResampleChunk);
}

void ResampleFourRows(const std::uint8_t* const* rows, std::size_t count, int taps, const int* index,
    const double* weight, const int* spans, double* scratch, std::uint8_t* const* out)
{
    HWY_DYNAMIC_DISPATCH(ResampleFourRowsImpl)(rows, count, taps, index, weight, spans, scratch, out);
}

void SumRows(const std::uint8_t* const* rows, const double* weight, int taps, std::size_t n, double* out)
{
    HWY_DYNAMIC_DISPATCH(SumRowsImpl)(rows, weight, taps, n, out);
}

void SumRowsToBytes(const std::uint8_t* const* rows, const double* weight, int taps, std::size_t n, std::uint8_t* out)
{
    HWY_DYNAMIC_DISPATCH(SumRowsToBytesImpl)(rows, weight, taps, n, out);
}

void SumStridedToRoundedBytes(const double* in, const double* weight, int taps, std::size_t stride, std::size_t n,
    double divisor, std::uint8_t* out)
{
    HWY_DYNAMIC_DISPATCH(SumStridedToRoundedBytesImpl)(in, weight, taps, stride, n, divisor, out);
}

} // namespace app
#endif
