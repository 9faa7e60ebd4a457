// Vectorised weighted sums over pixel rows, chosen for the running processor at run time.
// Every sum is built in double precision, tap after tap in the order given, with a separate
// multiply and add per tap, so each result equals the plain scalar loop bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace app {

// Resampling of one row of three-channel pixels: for each of `count` output pixels, `taps`
// (source pixel, weight) pairs from index and weight (count x taps each); the three channel sums
// go to sums[3 i .. 3 i + 2]. `source` holds three doubles per pixel and one more after the last;
// `sums` has room for 3 x count + 1 doubles.
void SumPixelTaps(
    const double* source, std::size_t count, int taps, const int* index, const double* weight, double* sums);

// The same for four rows of three-channel bytes at once: rows[l] holds the source pixels, out[l]
// receives the count pixels, each channel sum limited to 0 .. 255 and truncated toward zero.
// Output pixels go in chunks of kResampleChunk; spans[2 c] and spans[2 c + 1] are the lowest and
// highest source pixel that chunk c reads. `scratch` holds ResampleFourRowsScratch(source
// width) doubles.
constexpr std::size_t kResampleChunk = 128;
std::size_t ResampleFourRowsScratch(std::size_t width);
void ResampleFourRows(const std::uint8_t* const* rows, std::size_t count, int taps, const int* index,
    const double* weight, const int* spans, double* scratch, std::uint8_t* const* out);

// out[i] = sum over k of weight[k] x rows[k][i], for n values.
void SumRows(const std::uint8_t* const* rows, const double* weight, int taps, std::size_t n, double* out);
// The same sums limited to 0 .. 255 and truncated toward zero (a sum that is no number gives 0).
void SumRowsToBytes(const std::uint8_t* const* rows, const double* weight, int taps, std::size_t n, std::uint8_t* out);

// out[i] = the sum over k of weight[k] x in[i + k x stride], divided by divisor, then limited to
// 0 .. 255 and rounded half up (a value that is no number gives 0); `in` holds
// n + (taps - 1) x stride values.
void SumStridedToRoundedBytes(const double* in, const double* weight, int taps, std::size_t stride, std::size_t n,
    double divisor, std::uint8_t* out);

} // namespace app
