// The recursive Gaussian blur: lines of pixels are gathered into blocks that the recursion runs down
// as vectors (every lane its own line and channel), compiled once per instruction set.
#include "engine/pixel/blur_iir.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/pixel/blur_iir.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/pixel_vectors-inl.h"

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace engine {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using platform::HWY_NAMESPACE::LimitToChannel;
using platform::HWY_NAMESPACE::LoadBytes;
using platform::HWY_NAMESPACE::StoreAsBytes;

// One block of lines: `width` samples a step (a multiple of 16), `length` steps, bytes in and out; the
// causal sums wait in `work` (length x width doubles) for the anti-causal pass. `k` holds n_p[0..3],
// d_p[1..4], n_m[1..4] and the two ratios that start the recursions from their end values.
void BlurBlockImpl(
    const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t length, const double* k, double* work)
{
    const hn::ScalableTag<double> d;
    const std::size_t N = hn::Lanes(d);
    const auto n0 = hn::Set(d, k[0]), n1 = hn::Set(d, k[1]), n2 = hn::Set(d, k[2]), n3 = hn::Set(d, k[3]);
    const auto d1 = hn::Set(d, -k[4]), d2 = hn::Set(d, -k[5]), d3 = hn::Set(d, -k[6]), d4 = hn::Set(d, -k[7]);
    const auto m1 = hn::Set(d, k[8]), m2 = hn::Set(d, k[9]), m3 = hn::Set(d, k[10]), m4 = hn::Set(d, k[11]);
    const auto startP = hn::Set(d, k[12]), startM = hn::Set(d, k[13]);

    for (std::size_t j = 0; j < width; j += N) {
        // Before the line, inputs repeat its first sample and the sums sit at their steady value for it.
        const auto first = LoadBytes(d, src + j);
        auto s1 = first, s2 = first, s3 = first;
        auto p1 = hn::Mul(startP, first), p2 = p1, p3 = p1, p4 = p1;
        const std::uint8_t* in = src + j;
        double* out = work + j;
        for (std::size_t t = 0; t < length; ++t, in += width, out += width) {
            const auto x = LoadBytes(d, in);
            const auto a = hn::MulAdd(n3, s3, hn::MulAdd(n2, s2, hn::MulAdd(n1, s1, hn::Mul(n0, x))));
            const auto b = hn::MulAdd(d2, p2, hn::MulAdd(d3, p3, hn::Mul(d4, p4)));
            const auto p = hn::MulAdd(d1, p1, hn::Add(a, b));
            hn::StoreU(p, d, out);
            s3 = s2, s2 = s1, s1 = x;
            p4 = p3, p3 = p2, p2 = p1, p1 = p;
        }
    }
    for (std::size_t j = 0; j < width; j += N) {
        const std::size_t lastRow = (length - 1) * width;
        const auto last = LoadBytes(d, src + lastRow + j);
        auto s1 = last, s2 = last, s3 = last, s4 = last;
        auto q1 = hn::Mul(startM, last), q2 = q1, q3 = q1, q4 = q1;
        for (std::size_t u = length; u-- > 0;) {
            const std::size_t at = u * width + j;
            const auto a = hn::MulAdd(m4, s4, hn::MulAdd(m3, s3, hn::MulAdd(m2, s2, hn::Mul(m1, s1))));
            const auto b = hn::MulAdd(d2, q2, hn::MulAdd(d3, q3, hn::Mul(d4, q4)));
            const auto q = hn::MulAdd(d1, q1, hn::Add(a, b));
            StoreAsBytes(d, LimitToChannel(d, hn::Add(hn::LoadU(d, work + at), q)), dst + at);
            s4 = s3, s3 = s2, s2 = s1, s1 = LoadBytes(d, src + at);
            q4 = q3, q3 = q2, q2 = q1, q1 = q;
        }
    }
}

} // namespace HWY_NAMESPACE
} // namespace engine
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include "engine/core/DibImage.h"
#include "engine/pixel/regions.h"
#include "platform/row_slices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

namespace engine {

HWY_EXPORT(BlurBlockImpl);

namespace {

// Pixels per block: the columns of one vertical strip, or the rows of one horizontal band.
constexpr int kBlockPixels = 16;

// Colour c of a pixel with alpha a, premultiplied (entry a * 256 + c) and divided back out.
struct AlphaTables {
    std::array<std::uint8_t, 65536> multiply;
    std::array<std::uint8_t, 65536> separate;
    AlphaTables()
    {
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c) {
                multiply[a * 256 + c] = static_cast<std::uint8_t>(a / 255.0 * c);
                const bool divide = a > 0 && a < 255;
                separate[a * 256 + c]
                    = divide ? static_cast<std::uint8_t>(std::min(255.0, std::trunc(255.0 / a * c))) : c;
            }
    }
};

const AlphaTables& Tables()
{
    static const AlphaTables tables;
    return tables;
}

// Pixel i of an image row goes to out[i * slotStep]: its colour bytes (premultiplied with an alpha row),
// then its alpha.
template <int Bytes, bool Alpha>
void ReadPixels(
    const std::uint8_t* colour, const std::uint8_t* alpha, int count, std::uint8_t* out, std::size_t slotStep)
{
    if (!Alpha && slotStep == Bytes) {
        std::memcpy(out, colour, std::size_t(count) * Bytes);
        return;
    }
    const std::uint8_t* multiply = Tables().multiply.data();
    for (int i = 0; i < count; ++i, colour += Bytes, out += slotStep) {
        if constexpr (Alpha) {
            const std::uint8_t* m = multiply + alpha[i] * 256;
            for (int b = 0; b < Bytes; ++b)
                out[b] = m[colour[b]];
            out[Bytes] = alpha[i];
        } else {
            for (int b = 0; b < Bytes; ++b)
                out[b] = colour[b];
        }
    }
}

template <int Bytes, bool Alpha>
void WritePixels(const std::uint8_t* in, std::size_t slotStep, int count, std::uint8_t* colour, std::uint8_t* alpha)
{
    if (!Alpha && slotStep == Bytes) {
        std::memcpy(colour, in, std::size_t(count) * Bytes);
        return;
    }
    const std::uint8_t* separate = Tables().separate.data();
    for (int i = 0; i < count; ++i, colour += Bytes, in += slotStep) {
        if constexpr (Alpha) {
            const std::uint8_t a = in[Bytes];
            const std::uint8_t* s = separate + a * 256;
            for (int b = 0; b < Bytes; ++b)
                colour[b] = s[in[b]];
            alpha[i] = a;
        } else {
            for (int b = 0; b < Bytes; ++b)
                colour[b] = in[b];
        }
    }
}

// Grey pixels of three alike colour bytes: the first goes in as the one colour lane and comes back
// out as all three.
template <bool Alpha>
void ReadGreyPixels(
    const std::uint8_t* colour, const std::uint8_t* alpha, int count, std::uint8_t* out, std::size_t slotStep)
{
    const std::uint8_t* multiply = Tables().multiply.data();
    for (int i = 0; i < count; ++i, colour += 3, out += slotStep) {
        if constexpr (Alpha) {
            out[0] = multiply[alpha[i] * 256 + colour[0]];
            out[1] = alpha[i];
        } else {
            out[0] = colour[0];
        }
    }
}

template <bool Alpha>
void WriteGreyPixels(const std::uint8_t* in, std::size_t slotStep, int count, std::uint8_t* colour, std::uint8_t* alpha)
{
    const std::uint8_t* separate = Tables().separate.data();
    for (int i = 0; i < count; ++i, colour += 3, in += slotStep) {
        std::uint8_t grey = in[0];
        if constexpr (Alpha) {
            grey = separate[in[1] * 256 + in[0]];
            alpha[i] = in[1];
        }
        colour[0] = colour[1] = colour[2] = grey;
    }
}

using ReadFn = void (*)(const std::uint8_t*, const std::uint8_t*, int, std::uint8_t*, std::size_t);
using WriteFn = void (*)(const std::uint8_t*, std::size_t, int, std::uint8_t*, std::uint8_t*);

struct Coefficients {
    double k[14];
};

// The recursion keeps its precision up to about this radius. Past it the poles lie so close to 1
// that the coefficients cancel beyond what a double keeps: a flat line comes out another value,
// negative at a radius of 65536. A larger radius is blurred as this one, which fades a picture at
// least as much as any smaller radius does, and one far narrower than it all but fully.
constexpr double kLargestPreciseRadius = 8000;

Coefficients CoefficientsFor(double radius)
{
    double n_p[5], n_m[5], d_p[5], d_m[5], bd_p[5], bd_m[5];
    const double precise = std::min(std::abs(radius), kLargestPreciseRadius);
    FindIirConstants(n_p, n_m, d_p, d_m, bd_p, bd_m, GaussianSigmaForRadius(precise + 1));
    Coefficients c {};
    for (int i = 0; i < 4; ++i) {
        c.k[i] = n_p[i];
        c.k[4 + i] = d_p[i + 1];
        c.k[8 + i] = n_m[i + 1];
    }
    // The steady sums of a constant line, per unit of its value: what the boundary terms stand for.
    double sumP = 0, sumM = 0, sumD = 0;
    for (int i = 0; i < 5; ++i)
        sumP += n_p[i], sumM += n_m[i], sumD += d_p[i];
    c.k[12] = sumP / (1 + sumD);
    c.k[13] = sumM / (1 + sumD);
    return c;
}

// Lines that are alike blur alike: every lane of a block runs its own recursion, so a column (or
// a row) equal to the one before it comes out equal to that one's result. Each pass blurs only the
// first line of every run of alike lines and copies its result over the rest of the run.

// The first column of every run of alike columns in [x1, x2) over rows [y1, y2) (colour bytes and
// alpha); every column when too few are alike to be worth the copies. Rows are compared whole and
// without a branch a pixel, and the search stops once most columns differ (a photo).
std::vector<int> ColumnRunStarts(const ImagePlanes& planes, bool withAlpha, int x1, int y1, int x2, int y2)
{
    const int w = x2 - x1, bytes = planes.bytes;
    const std::size_t rowBytes = std::size_t(w) * std::size_t(bytes);
    // Byte k of every row so far equals byte k of the pixel before it: contiguous bytes, so the
    // comparison runs as vectors; the pixels are read from the bytes at the end.
    std::vector<std::uint8_t> sameBytes(rowBytes, 1), sameAlpha(withAlpha ? std::size_t(w) : 0, 1);
    bool worth = w > 1;
    for (int y = y1; worth && y < y2; ++y) {
        const std::uint8_t* row = planes.topRow + y * planes.rowStep + std::ptrdiff_t(x1) * bytes;
        std::uint8_t* same = sameBytes.data();
        for (std::size_t k = std::size_t(bytes); k < rowBytes; ++k)
            same[k] &= std::uint8_t(row[k] == row[k - std::size_t(bytes)]);
        if (withAlpha) {
            const std::uint8_t* a = planes.alpha + std::size_t(y) * planes.width + x1;
            for (int x = 1; x < w; ++x)
                sameAlpha[std::size_t(x)] &= std::uint8_t(a[x] == a[x - 1]);
        }
        if ((y - y1) % 16 == 15) {
            std::size_t count = 0;
            for (std::size_t k = 0; k < rowBytes; ++k)
                count += same[k];
            worth = count * 4 >= rowBytes;
        }
    }
    std::vector<int> starts;
    for (int x = 0; x < w; ++x) {
        bool alike = worth && x > 0 && (!withAlpha || sameAlpha[std::size_t(x)]);
        for (int b = 0; alike && b < bytes; ++b)
            alike = sameBytes[std::size_t(x) * std::size_t(bytes) + std::size_t(b)] != 0;
        if (!alike)
            starts.push_back(x1 + x);
    }
    return starts;
}

// Whether every pixel of a row of `w` 3-byte pixels has three alike bytes. Eight pixels at a time
// as three words, each compared with itself a byte on: within a pixel the bytes must not differ.
bool GreyRow(const std::uint8_t* row, int w)
{
    constexpr std::uint64_t kWithinPixel[3]
        = { 0xFFFF00FFFF00FFFFull, 0xFF00FFFF00FFFF00ull, 0x00FFFF00FFFF00FFull };
    std::uint64_t differ = 0;
    int x = 0;
    // A group reads one byte past its eight pixels.
    for (; std::size_t(x + 8) * 3 + 1 <= std::size_t(w) * 3; x += 8) {
        const std::uint8_t* group = row + std::size_t(x) * 3;
        for (int i = 0; i < 3; ++i) {
            std::uint64_t here, next;
            std::memcpy(&here, group + 8 * i, 8);
            std::memcpy(&next, group + 8 * i + 1, 8);
            differ |= (here ^ next) & kWithinPixel[i];
        }
    }
    for (; x < w; ++x)
        differ |= std::uint64_t((row[3 * x] ^ row[3 * x + 1]) | (row[3 * x] ^ row[3 * x + 2]));
    return differ == 0;
}

// The first row of every run of rows in [y1, y2) alike over [x1, x2) (colour bytes and alpha).
std::vector<int> RowRunStarts(const ImagePlanes& planes, bool withAlpha, int x1, int y1, int x2, int y2)
{
    const std::size_t colourBytes = std::size_t(x2 - x1) * std::size_t(planes.bytes);
    std::vector<int> starts;
    for (int y = y1; y < y2; ++y) {
        const bool alike = y > y1
            && std::memcmp(planes.topRow + y * planes.rowStep + std::ptrdiff_t(x1) * planes.bytes,
                   planes.topRow + (y - 1) * planes.rowStep + std::ptrdiff_t(x1) * planes.bytes, colourBytes)
                == 0
            && (!withAlpha
                || std::memcmp(planes.alpha + std::size_t(y) * planes.width + x1,
                       planes.alpha + std::size_t(y - 1) * planes.width + x1, std::size_t(x2 - x1))
                    == 0);
        if (!alike)
            starts.push_back(y);
    }
    return starts;
}

// Copies the pixel of `bytes` bytes at `colour` (and its alpha) over the `count` pixels after it
// in its row.
void RepeatPixel(std::uint8_t* colour, std::uint8_t* alpha, int bytes, int count)
{
    if (bytes == 1) {
        std::memset(colour + 1, colour[0], std::size_t(count));
    } else {
        for (int i = 1; i <= count; ++i)
            std::memcpy(colour + std::ptrdiff_t(i) * bytes, colour, std::size_t(bytes));
    }
    if (alpha)
        std::memset(alpha + 1, alpha[0], std::size_t(count));
}

} // namespace

double GaussianSigmaForRadius(double radius)
{
    return std::sqrt(-(radius * radius) / (2 * std::log(1.0 / 255)));
}

void FindIirConstants(
    double n_p[5], double n_m[5], double d_p[5], double d_m[5], double bd_p[5], double bd_m[5], double sigma)
{
    const double div = std::sqrt(2 * std::numbers::pi) * sigma;
    const double c0 = -1.783 / sigma, c1 = -1.723 / sigma, c2 = 0.6318 / sigma, c3 = 1.997 / sigma;
    const double c4 = 1.6803 / div, c5 = 3.735 / div, c6 = -0.6803 / div, c7 = -0.2598 / div;
    const double e0 = std::exp(c0), e1 = std::exp(c1);
    const double cos2 = std::cos(c2), sin2 = std::sin(c2), cos3 = std::cos(c3), sin3 = std::sin(c3);

    n_p[0] = c4 + c6;
    n_p[1] = e1 * (c7 * sin3 - (c6 + 2 * c4) * cos3) + e0 * (c5 * sin2 - (2 * c6 + c4) * cos2);
    n_p[2] = 2 * std::exp(c0 + c1) * ((c4 + c6) * cos3 * cos2 - c5 * cos3 * sin2 - c7 * cos2 * sin3)
        + c6 * std::exp(2 * c0) + c4 * std::exp(2 * c1);
    n_p[3] = std::exp(c1 + 2 * c0) * (c7 * sin3 - c6 * cos3) + std::exp(c0 + 2 * c1) * (c5 * sin2 - c4 * cos2);
    n_p[4] = 0;

    d_p[0] = 0;
    d_p[1] = -2 * e1 * cos3 - 2 * e0 * cos2;
    d_p[2] = 4 * cos3 * cos2 * std::exp(c0 + c1) + std::exp(2 * c1) + std::exp(2 * c0);
    d_p[3] = -2 * cos2 * std::exp(c0 + 2 * c1) - 2 * cos3 * std::exp(c1 + 2 * c0);
    d_p[4] = std::exp(2 * c0 + 2 * c1);

    for (int i = 0; i < 5; ++i)
        d_m[i] = d_p[i];
    n_m[0] = 0;
    for (int i = 1; i < 5; ++i)
        n_m[i] = n_p[i] - d_p[i] * n_p[0];

    double sumP = 0, sumM = 0, sumD = 0;
    for (int i = 0; i < 5; ++i)
        sumP += n_p[i], sumM += n_m[i], sumD += d_p[i];
    for (int i = 0; i < 5; ++i) {
        bd_p[i] = d_p[i] * sumP / (1 + sumD);
        bd_m[i] = d_m[i] * sumM / (1 + sumD);
    }
}

bool GaussianBlurIIR(CImageDoc* document, CDibImage* image, double horizontalRadius, double verticalRadius)
{
    ImagePlanes planes;
    if ((verticalRadius < 1 && horizontalRadius < 1) || !GetImagePlanes(image, &planes))
        return true;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    image->GetSelectionBounds(document, &x1, &y1, &x2, &y2);
    if (x2 <= x1 || y2 <= y1)
        return true;
    if (planes.alpha && image->alphaSize < std::size_t(planes.width) * std::size_t(planes.height))
        planes.alpha = nullptr;
    if (!GaussianBlurPlanes(planes, x1, y1, x2, y2, horizontalRadius, verticalRadius))
        return false;
    image->InvalidateArea(x1, y1, x2 - x1, y2 - y1);
    return true;
}

bool GaussianBlurPlanes(
    ImagePlanes planes, int x1, int y1, int x2, int y2, double horizontalRadius, double verticalRadius)
{
    const bool vertical = verticalRadius >= 1;
    const bool horizontal = horizontalRadius >= 1;
    const int w = x2 - x1, h = y2 - y1;
    if ((!vertical && !horizontal) || w <= 0 || h <= 0)
        return true;

    bool withAlpha = planes.alpha != nullptr;
    // Colour that is zero throughout (a black shadow) stays zero: premultiplied it is zero, and so is
    // every blurred sum of it. Then the alpha plane alone is blurred as a grey picture, a quarter of
    // the work, to the same bytes: each sample's lane is worked alone.
    bool colourZero = withAlpha;
    for (int y = y1; colourZero && y < y2; ++y) {
        const std::uint8_t* row = planes.topRow + y * planes.rowStep + std::ptrdiff_t(x1) * planes.bytes;
        std::uint8_t any = 0;
        for (std::size_t i = 0, bytes = std::size_t(w) * std::size_t(planes.bytes); i < bytes; ++i)
            any |= row[i];
        colourZero = any == 0;
    }
    if (colourZero) {
        planes.topRow = planes.alpha;
        planes.rowStep = planes.width;
        planes.bytes = 1;
        withAlpha = false;
    }
    const Coefficients columnK = vertical ? CoefficientsFor(verticalRadius) : Coefficients {};
    const Coefficients rowK = !horizontal ? Coefficients {}
        : vertical && std::abs(horizontalRadius) == std::abs(verticalRadius) ? columnK
                                                                            : CoefficientsFor(horizontalRadius);
    // An opaque picture whose lines of 255s blur to 255s, at both lengths, keeps its alpha: its
    // alpha lane is left out, and its colour, premultiplied by 255, is itself. Every line of the
    // same length blurs alike, so one line of each length tells.
    if (withAlpha) {
        bool opaque = true;
        for (int y = y1; opaque && y < y2; ++y) {
            // Whole rows at a time, without a branch a byte.
            const std::uint8_t* a = planes.alpha + std::size_t(y) * planes.width + x1;
            std::uint8_t all = 255;
            for (int i = 0; i < w; ++i)
                all &= a[i];
            opaque = all == 255;
        }
        const auto staysOpaque = [](int length, const Coefficients& k) {
            const std::size_t lanes = kBlockPixels, count = lanes * std::size_t(length);
            std::vector<std::uint8_t> line(count, 255), blurred(count, 0);
            std::vector<double> sums(count);
            HWY_DYNAMIC_DISPATCH(BlurBlockImpl)(line.data(), blurred.data(), lanes, std::size_t(length), k.k, sums.data());
            return std::all_of(blurred.begin(), blurred.end(), [](std::uint8_t v) { return v == 255; });
        };
        if (opaque && (!vertical || staysOpaque(h, columnK)) && (!horizontal || staysOpaque(w, rowK)))
            withAlpha = false;
    }
    // A grey picture (a relief, an edge map) has three alike colour lanes, which blur alike: one
    // is blurred and written back as all three, to the same bytes.
    bool grey = !colourZero && planes.bytes == 3;
    for (int y = y1; grey && y < y2; ++y) {
        grey = GreyRow(planes.topRow + y * planes.rowStep + std::ptrdiff_t(x1) * 3, w);
    }
    const int n = (grey ? 1 : planes.bytes) + (withAlpha ? 1 : 0);
    const std::size_t slots = (std::size_t(kBlockPixels) * n + 15) / 16 * 16;
    const std::size_t longest = std::size_t(std::max(w, h));
    const std::vector<int> columns = vertical ? ColumnRunStarts(planes, withAlpha, x1, y1, x2, y2) : std::vector<int> {};
    // Blocks are independent of each other: each slice of them runs on a thread of its own with
    // its own buffers, and gives the same pixels whatever the number of slices.
    const int blocksAcross = int((columns.size() + kBlockPixels - 1) / kBlockPixels);
    const int mostBlocksDown = horizontal ? (h + kBlockPixels - 1) / kBlockPixels : 0;
    const std::size_t perSlice = longest * slots;
    const int slices = platform::RowSliceWorkers(std::max(blocksAcross, mostBlocksDown),
        static_cast<std::int64_t>(perSlice * (2 + sizeof(double))));
    auto in = AllocPixelArray<std::uint8_t>(static_cast<long long>(perSlice * slices));
    auto out = AllocPixelArray<std::uint8_t>(static_cast<long long>(perSlice * slices));
    auto work = AllocPixelArray<double>(static_cast<long long>(perSlice * slices));
    if (!in || !out || !work)
        return false;
    // Lanes past the pixels of a narrow block run on whatever they hold; keep that a number.
    std::memset(in.get(), 0, perSlice * slices);

    ReadFn read = nullptr;
    WriteFn write = nullptr;
    if (grey) {
        read = withAlpha ? ReadGreyPixels<true> : ReadGreyPixels<false>;
        write = withAlpha ? WriteGreyPixels<true> : WriteGreyPixels<false>;
    } else if (planes.bytes == 3) {
        read = withAlpha ? ReadPixels<3, true> : ReadPixels<3, false>;
        write = withAlpha ? WritePixels<3, true> : WritePixels<3, false>;
    } else {
        read = withAlpha ? ReadPixels<1, true> : ReadPixels<1, false>;
        write = withAlpha ? WritePixels<1, true> : WritePixels<1, false>;
    }
    auto colourAt = [&](int x, int y) { return planes.topRow + y * planes.rowStep + std::ptrdiff_t(x) * planes.bytes; };
    auto alphaAt = [&](int x, int y) { return withAlpha ? planes.alpha + std::size_t(y) * planes.width + x : nullptr; };
    // The blocks [first, last) of `count`, each by `blur` with the buffers of its slice.
    auto inSlices = [&](int count, auto blur) {
        const int workers = std::min(slices, count);
        platform::RunRowSlices(count, workers, [&](int first, int last) {
            const std::size_t slice = std::size_t(platform::RowSliceIndex(count, workers, first));
            for (int block = first; block < last; ++block)
                blur(block, in.get() + slice * perSlice, out.get() + slice * perSlice, work.get() + slice * perSlice);
        });
    };

    // Each block is read whole before any of it is written back, so the image is its own
    // destination. A block's lanes are the first columns (rows) of its runs; lanes whose columns
    // (rows) follow each other are read and written together.
    if (vertical) {
        const int starts = int(columns.size());
        inSlices(blocksAcross, [&](int block, std::uint8_t* blockIn, std::uint8_t* blockOut, double* blockWork) {
            const int first = block * kBlockPixels, count = std::min(kBlockPixels, starts - first);
            // Lanes [lane, lane + together) hold columns next to each other.
            std::array<std::pair<int, int>, kBlockPixels> stretches;
            int stretchCount = 0;
            for (int lane = 0; lane < count;) {
                int together = 1;
                while (lane + together < count
                    && columns[std::size_t(first + lane + together)] == columns[std::size_t(first + lane)] + together)
                    ++together;
                stretches[std::size_t(stretchCount++)] = { lane, together };
                lane += together;
            }
            auto eachStretch = [&](auto fn) {
                for (int i = 0; i < stretchCount; ++i)
                    fn(stretches[std::size_t(i)].first, stretches[std::size_t(i)].second);
            };
            for (int r = 0; r < h; ++r)
                eachStretch([&](int lane, int together) {
                    const int x = columns[std::size_t(first + lane)];
                    read(colourAt(x, y1 + r), alphaAt(x, y1 + r), together, blockIn + r * slots + lane * n, n);
                });
            HWY_DYNAMIC_DISPATCH(BlurBlockImpl)(blockIn, blockOut, slots, std::size_t(h), columnK.k, blockWork);
            for (int r = 0; r < h; ++r)
                eachStretch([&](int lane, int together) {
                    const int x = columns[std::size_t(first + lane)];
                    write(blockOut + r * slots + lane * n, n, together, colourAt(x, y1 + r), alphaAt(x, y1 + r));
                    // The last column of the stretch starts the only run that may be longer.
                    const int last = first + lane + together - 1;
                    const int runEnd = last + 1 < starts ? columns[std::size_t(last + 1)] : x2;
                    const int lastX = columns[std::size_t(last)];
                    if (runEnd - lastX > 1)
                        RepeatPixel(colourAt(lastX, y1 + r), alphaAt(lastX, y1 + r), planes.bytes, runEnd - lastX - 1);
                });
        });
    }
    if (horizontal) {
        const std::vector<int> rows = RowRunStarts(planes, withAlpha, x1, y1, x2, y2);
        const int starts = int(rows.size());
        const int blocksDown = (starts + kBlockPixels - 1) / kBlockPixels;
        const std::size_t colourBytes = std::size_t(w) * std::size_t(planes.bytes);
        inSlices(blocksDown, [&](int block, std::uint8_t* blockIn, std::uint8_t* blockOut, double* blockWork) {
            const int first = block * kBlockPixels, count = std::min(kBlockPixels, starts - first);
            for (int r = 0; r < count; ++r) {
                const int y = rows[std::size_t(first + r)];
                read(colourAt(x1, y), alphaAt(x1, y), w, blockIn + r * n, slots);
            }
            HWY_DYNAMIC_DISPATCH(BlurBlockImpl)(blockIn, blockOut, slots, std::size_t(w), rowK.k, blockWork);
            for (int r = 0; r < count; ++r) {
                const int y = rows[std::size_t(first + r)];
                write(blockOut + r * n, slots, w, colourAt(x1, y), alphaAt(x1, y));
                const int runEnd = first + r + 1 < starts ? rows[std::size_t(first + r + 1)] : y2;
                for (int alike = y + 1; alike < runEnd; ++alike) {
                    std::memcpy(colourAt(x1, alike), colourAt(x1, y), colourBytes);
                    if (withAlpha)
                        std::memcpy(alphaAt(x1, alike), alphaAt(x1, y), std::size_t(w));
                }
            }
        });
    }
    return true;
}

RgbaColor BilinearRgba(double x, double y, const RgbaColor colours[4])
{
    double fx = std::fmod(x, 1.0), fy = std::fmod(y, 1.0);
    if (fx < 0)
        fx += 1;
    if (fy < 0)
        fy += 1;
    const double weight[4] = { (1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy };
    RgbaColor result {};
    for (int i = 0; i < 4; ++i)
        result.a += weight[i] * colours[i].a;
    if (result.a > 0) {
        for (int i = 0; i < 4; ++i) {
            const double share = weight[i] * colours[i].a;
            result.r += share * colours[i].r;
            result.g += share * colours[i].g;
            result.b += share * colours[i].b;
        }
        result.r /= result.a;
        result.g /= result.a;
        result.b /= result.a;
    }
    return result;
}

} // namespace engine

#endif
