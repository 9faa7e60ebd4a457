// Photo filters of the picture: blur, negative, black and white, noise reduction, automatic
// contrast, Gaussian blur with its convolution, the image blend and unsharp masking.
#include "app/image/CDibImage.h"
#include "app/image/DibImageOps.h"
#include "app/image/PixelFilters.h"
#include "app/image/ProgressCtrl.h"
#include "app/image/RowKernels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace app {

namespace {

// Range 0 .. rows before a pixel loop, then the number of rows done after each row.
struct RowProgress {
    CProgressCtrl* control;
    RowProgress(CProgressCtrl* c, int rows)
        : control(c)
    {
        if (control)
            control->SetRange(0, rows);
    }
    void done(int rows) const
    {
        if (control)
            control->SetPos(rows);
    }
};

// 0 below 0 (and for a value that is no number), 255 above 255, else rounded half up.
inline std::uint8_t roundChannel(double v)
{
    if (!(v >= 0.0))
        return 0;
    if (v > 255.0)
        return 255;
    return static_cast<std::uint8_t>(v + 0.5);
}

// Parameters of the sharpening blend, "<amount>x<threshold>", read without regard to the locale.
void readSharpenParameters(const char* text, double& amount, double& threshold)
{
    if (!text)
        return;
    const char* end = text + std::strlen(text);
    double a = 0, t = 0;
    auto first = std::from_chars(text, end, a);
    if (first.ec != std::errc())
        return;
    amount = a;
    if (first.ptr < end && *first.ptr == 'x' && std::from_chars(first.ptr + 1, end, t).ec == std::errc())
        threshold = t;
}

void readMixParameter(const char* text, long& weight)
{
    if (!text)
        return;
    long w = 0;
    // Far beyond any weight that changes the clamped result, and small enough for exact sums.
    constexpr long kLimit = 1L << 40;
    if (std::from_chars(text, text + std::strlen(text), w).ec == std::errc())
        weight = std::clamp(w, -kLimit, kLimit);
}

// Changes every pixel of a 24-bit picture in place (blue, green, red bytes), row by row with
// progress. Other depths are left as they are (1); 0 when the rows cannot be had.
template <typename Fn> int mapPixels24(CDibImage& image, CProgressCtrl* progress, Fn fn)
{
    LockedRows rows(image);
    if (!rows)
        return 0;
    if (image.GetDepth() != 24)
        return 1;
    RowProgress report(progress, rows.height);
    for (int y = 0; y < rows.height; ++y) {
        std::uint8_t* p = rows.row(y);
        for (int x = 0; x < rows.width; ++x, p += 3)
            fn(p);
        report.done(y + 1);
    }
    return 1;
}

// Rows of one plane of bytes, row y counted from the top at base + step x y.
struct PlaneRows {
    std::uint8_t* base;
    std::int64_t step;
    std::uint8_t* row(int y) const { return base + step * y; }
};

// A kernel of weights column[r] x row[c], divided by the divisor after summing.
struct SeparableKernel {
    std::vector<double> column;
    std::vector<double> row;
    double divisor = 1.0;
};

// The kernel as a product column[r] x row[c], when it is one up to the last bits of its weights
// and its weights do not nearly cancel: the division by their sum would magnify those bits.
std::optional<SeparableKernel> factorKernel(int size, const double* kernel, double divisor)
{
    const std::size_t n = std::size_t(size) * std::size_t(size);
    std::size_t pivot = 0;
    double largest = 0, magnitude = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(kernel[i]))
            return std::nullopt;
        magnitude += std::fabs(kernel[i]);
        if (std::fabs(kernel[i]) > largest) {
            largest = std::fabs(kernel[i]);
            pivot = i;
        }
    }
    if (largest == 0.0 || !(std::fabs(divisor) * 4 >= magnitude))
        return std::nullopt;
    const std::size_t p = pivot / std::size_t(size), q = pivot % std::size_t(size);
    SeparableKernel factors;
    factors.row.assign(kernel + p * std::size_t(size), kernel + (p + 1) * std::size_t(size));
    factors.column.resize(std::size_t(size));
    for (std::size_t r = 0; r < std::size_t(size); ++r)
        factors.column[r] = kernel[r * std::size_t(size) + q] / kernel[pivot];
    double error = 0;
    for (std::size_t r = 0; r < std::size_t(size); ++r)
        for (std::size_t c = 0; c < std::size_t(size); ++c)
            error += std::fabs(factors.column[r] * factors.row[c] - kernel[r * std::size_t(size) + c]);
    if (!(error <= 1e-12 * magnitude))
        return std::nullopt;
    factors.divisor = divisor;
    return factors;
}

// One worker's rows: the original rows just outside its slice, which other slices (or this one,
// through the wrap) overwrite, copied before any slice writes (rows begin - f .. begin - 1, then
// end .. end + f - 1); a ring of the original rows y - f .. y + f; one row of column sums.
struct SliceBuffers {
    std::vector<std::uint8_t> halo, ring;
    std::vector<double> sums;
    SliceBuffers(int taps, std::size_t rowBytes, int channels)
        : halo(std::size_t(taps - 1) * rowBytes)
        , ring(std::size_t(taps) * rowBytes)
        , sums(rowBytes + std::size_t(taps - 1) * std::size_t(channels))
    {
    }
};

// Convolves rows [begin, end) of a plane in place, wrapping around at the edges: per output row
// the column weights sum the rows around it into one row of doubles, whose ends are extended by
// wrap-around, and the row weights sum that.
void convolveSlice(const PlaneRows& plane, int width, int channels, const SeparableKernel& kernel,
    SliceBuffers& buffers, int begin, int end, const RowProgress* report)
{
    const int taps = static_cast<int>(kernel.row.size()), f = taps / 2;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(channels);
    const std::size_t pad = std::size_t(f) * std::size_t(channels);
    double* sums = buffers.sums.data();
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(taps));
    auto original = [&](int t) -> const std::uint8_t* {
        if (t < begin)
            return buffers.halo.data() + std::size_t(t - (begin - f)) * rowBytes;
        if (t >= end)
            return buffers.halo.data() + std::size_t(f + t - end) * rowBytes;
        return plane.row(t);
    };
    auto slot = [&](int t) { return buffers.ring.data() + std::size_t((t - (begin - f)) % taps) * rowBytes; };
    for (int t = begin - f; t < begin + f; ++t)
        std::memcpy(slot(t), original(t), rowBytes);
    for (int y = begin; y < end; ++y) {
        std::memcpy(slot(y + f), original(y + f), rowBytes);
        for (int r = 0; r < taps; ++r)
            rows[std::size_t(r)] = slot(y - f + r);
        SumRows(rows.data(), kernel.column.data(), taps, rowBytes, sums + pad);
        std::memcpy(sums, sums + rowBytes, pad * sizeof(double));
        std::memcpy(sums + pad + rowBytes, sums + pad, pad * sizeof(double));
        SumStridedToRoundedBytes(
            sums, kernel.row.data(), taps, std::size_t(channels), rowBytes, kernel.divisor, plane.row(y));
        if (report)
            report->done(y + 1);
    }
}

// The whole plane, in slices on the usable processors (with progress to report, on this thread);
// false when the buffers cannot be had.
bool convolveSeparable(const PlaneRows& plane, int width, int height, int channels, const SeparableKernel& kernel,
    const RowProgress* report)
{
    const int taps = static_cast<int>(kernel.row.size()), f = taps / 2;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(channels);
    // Together the workers' rows stay within the size of the picture.
    const int workers = report
        ? 1
        : std::max(1, std::min(RowSliceWorkers(height, std::int64_t(rowBytes) * 2 * taps), height / (2 * taps)));
    auto wrap = [height](int t) { return t < 0 ? t + height : t >= height ? t - height : t; };
    std::vector<SliceBuffers> buffers;
    try {
        buffers.reserve(std::size_t(workers));
        for (int s = 0; s < workers; ++s)
            buffers.emplace_back(taps, rowBytes, channels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int s = 0; s < workers; ++s) {
        const int begin = RowSliceBegin(height, workers, s), end = RowSliceBegin(height, workers, s + 1);
        std::uint8_t* halo = buffers[std::size_t(s)].halo.data();
        for (int j = 0; j < f; ++j) {
            std::memcpy(halo + std::size_t(j) * rowBytes, plane.row(wrap(begin - f + j)), rowBytes);
            std::memcpy(halo + std::size_t(f + j) * rowBytes, plane.row(wrap(end + j)), rowBytes);
        }
    }
    RunRowSlices(height, workers, [&](int begin, int end) {
        SliceBuffers& mine = buffers[std::size_t(RowSliceIndex(height, workers, begin))];
        convolveSlice(plane, width, channels, kernel, mine, begin, end, report);
    });
    return true;
}

} // namespace

int CDibImage::ApplyPixelFilter(CUserDefinedFilter& filter)
{
    if (!m_hDib)
        return 0;
    CDibImage unfiltered;
    if (!CopyRect(unfiltered, nullptr, 0))
        return 0;
    LockedRows to(*this);
    LockedRows from(unfiltered);
    if (!to || !from)
        return 0;
    if (m_bitCount != 24)
        return 1;
    // Every output pixel comes from the unfiltered copy, so rows can be worked in any order.
    ForEachRowSlice(m_height, std::int64_t(m_width) * 27, [&](int begin, int end) {
        std::vector<COLORREF> colors(static_cast<std::size_t>(m_width));
        for (int y = begin; y < end; ++y) {
            filter.ApplyRow(unfiltered, from.bits(), y, colors.data());
            std::uint8_t* p = to.row(y);
            for (int x = 0; x < m_width; ++x, p += 3) {
                p[0] = platform::GetBValue(colors[std::size_t(x)]);
                p[1] = platform::GetGValue(colors[std::size_t(x)]);
                p[2] = platform::GetRValue(colors[std::size_t(x)]);
            }
        }
    });
    return 1;
}

int CDibImage::Blur()
{
    C7By7Filter filter;
    const std::int32_t weights[3][3] = { { 1, 4, 1 }, { 4, -4, 4 }, { 1, 4, 1 } };
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            filter.m_kernel[dx + 3][dy + 3] = weights[dy + 1][dx + 1];
    filter.m_divisor = 16;
    filter.m_bias = 0;
    return ApplyPixelFilter(filter);
}

int CDibImage::Negative(CProgressCtrl* progress, int greyOnly)
{
    return mapPixels24(*this, progress, [greyOnly](std::uint8_t* p) {
        if (!greyOnly || (p[0] == p[1] && p[1] == p[2])) {
            p[0] = std::uint8_t(255 - p[0]);
            p[1] = std::uint8_t(255 - p[1]);
            p[2] = std::uint8_t(255 - p[2]);
        }
    });
}

int CDibImage::BlackAndWhite(CProgressCtrl* progress)
{
    return mapPixels24(*this, progress, [](std::uint8_t* p) {
        const double grey = 0.3 * p[2] + 0.59 * p[1] + 0.11 * p[0];
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(grey);
    });
}

int CDibImage::ReduceNoise()
{
    if (m_width == 0 || m_height == 0 || !m_hDib || m_bitCount != 24)
        return 0;
    CDibImage copy(*this, 1);
    LockedRows to(*this);
    LockedRows from(copy);
    if (!to || !from)
        return 0;
    static constexpr int kWeights[5][5] = { { 5, 8, 10, 8, 5 }, { 8, 20, 40, 20, 8 }, { 10, 40, 80, 40, 10 },
        { 8, 20, 40, 20, 8 }, { 5, 8, 10, 8, 5 } };
    // A window of five rows needs five rows.
    if (m_height < 5)
        return 1;
    for (int y = 0; y < m_height; ++y) {
        int top = std::max(y - 2, 0);
        if (top >= m_height - 5)
            top = m_height - 5;
        const std::uint8_t* window[5];
        for (int r = 0; r < 5; ++r)
            window[r] = from.row(top + r);
        std::uint8_t* out = to.row(y);
        for (int x = 2; x <= m_width - 3; ++x) {
            const std::uint8_t* centre = window[2] + 3 * std::size_t(x);
            double sb = 0, sg = 0, sr = 0, total = 0;
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 5; ++c) {
                    const std::uint8_t* p = window[r] + 3 * std::size_t(x - 2 + c);
                    const int meanRed = (p[2] + centre[2]) / 2;
                    const double dr = p[2] - centre[2], dg = p[1] - centre[1], db = p[0] - centre[0];
                    const double d = (512 + meanRed) * dr * dr / 256 + 4 * dg * dg + (767 - meanRed) * db * db / 256;
                    if (d >= 2500)
                        continue;
                    const int w = kWeights[r][c];
                    sb += w * p[0];
                    sg += w * p[1];
                    sr += w * p[2];
                    total += w;
                }
            std::uint8_t* q = out + 3 * std::size_t(x);
            q[0] = static_cast<std::uint8_t>((sb + total / 2 - 1) / total);
            q[1] = static_cast<std::uint8_t>((sg + total / 2 - 1) / total);
            q[2] = static_cast<std::uint8_t>((sr + total / 2 - 1) / total);
        }
    }
    return 1;
}

int CDibImage::AutoContrast(CProgressCtrl* progress)
{
    LockedRows rows(*this);
    if (!rows)
        return 0;
    if (m_bitCount != 24 && m_bitCount != 8 && m_bitCount != 4 && m_bitCount != 1)
        return 0;
    std::vector<std::uint32_t> histogram(256, 0), mapping(256, 0);
    platform::GlobalLockGuard block(m_hDib);
    if (!block)
        return 0;
    const void* header = block.data();
    const bool core = *static_cast<const DWORD*>(header) == sizeof(platform::BITMAPCOREHEADER);
    std::uint8_t* table = block.bytes() + *static_cast<const DWORD*>(header);
    const int entrySize = core ? 3 : 4;
    const int tableCount = m_bitCount <= 8 ? std::min<int>(DibNumColors(header), 256) : 0;

    auto luminance = [](unsigned r, unsigned g, unsigned b) {
        return static_cast<unsigned>(0.299 * r + 0.587 * g + 0.11400000001 * b);
    };
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* row = rows.row(y);
        for (int x = 0; x < m_width; ++x) {
            unsigned lum;
            if (m_bitCount == 24) {
                const std::uint8_t* p = row + 3 * std::size_t(x);
                lum = luminance(p[2], p[1], p[0]);
            } else {
                DWORD index = 0;
                ReadRowPixel(x, index, row, m_bitCount);
                // An index past the colour table has no colour; it reads as black.
                const std::uint8_t* e = int(index) < tableCount ? table + index * entrySize : nullptr;
                lum = e ? luminance(e[2], e[1], e[0]) : 0;
            }
            ++histogram[std::min(lum, 255u)];
        }
    }

    auto cutPoints = [&](std::uint64_t threshold, unsigned& low, unsigned& high) {
        low = 255;
        std::uint64_t sum = 0;
        for (unsigned i = 0; i <= 254; ++i)
            if ((sum += histogram[i]) > threshold) {
                low = i;
                break;
            }
        high = 0;
        sum = 0;
        for (unsigned i = 255; i >= 1; --i)
            if ((sum += histogram[i]) > threshold) {
                high = i;
                break;
            }
    };
    unsigned low, high;
    cutPoints(std::uint64_t(m_width) * std::uint64_t(m_height) / 100, low, high);
    if (low == high)
        cutPoints(0, low, high);
    if (low == high)
        return 0;
    for (unsigned i = 0; i < 256; ++i)
        mapping[i] = i < low ? 0 : i > high ? 255 : (i - low) * 254 / (high - low);

    if (m_bitCount <= 8) {
        for (int i = 0; i < tableCount; ++i)
            for (int c = 0; c < 3; ++c)
                table[i * entrySize + c] = static_cast<std::uint8_t>(mapping[table[i * entrySize + c]]);
        DeletePalette();
        BuildPalette();
        return 1;
    }
    RowProgress report(progress, m_height);
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t* p = rows.row(y);
        for (int i = 0; i < 3 * m_width; ++i)
            p[i] = static_cast<std::uint8_t>(mapping[p[i]]);
        report.done(y + 1);
    }
    return 1;
}

int CDibImage::GaussianBlur(double radius, double sigma, CProgressCtrl* progress)
{
    if (!m_hDib || !(sigma * sigma > 0.0) || !std::isfinite(sigma) || !std::isfinite(radius))
        return 0;
    int size;
    if (radius > 0.0) {
        const double half = std::ceil(radius - 0.5);
        // A kernel wider than the picture is refused by the convolution anyway.
        if (half * 2 + 1 > std::min(m_width, m_height))
            return 0;
        size = static_cast<int>(half) * 2 + 1;
        if (size < 4)
            size = 3;
    } else {
        double sum = 0;
        int i = 0;
        for (;; ++i) {
            const double e = std::exp(-i * i / (sigma * sigma));
            sum += e;
            if (e / sum < 0.00392156862745098)
                break;
        }
        size = i >= 4 ? 2 * i - 3 : 3;
    }
    if (size > m_width || size > m_height)
        return 0;
    std::vector<double> kernel(std::size_t(size) * std::size_t(size));
    const int f = size / 2;
    double total = 0;
    for (int j = -f; j <= f; ++j)
        for (int k = -f; k <= f; ++k)
            total += kernel[std::size_t(j + f) * size + std::size_t(k + f)]
                = std::exp(-(k * k + j * j) / (sigma * sigma));
    for (double& w : kernel)
        w /= total;
    return Convolve(size, kernel.data(), progress);
}

int CDibImage::Convolve(int size, const double* kernel, CProgressCtrl* progress)
{
    // An even size has no centre, and its taps would reach past the kernel's entries.
    if (!m_hDib || !kernel || size <= 0 || size % 2 == 0 || m_width < size || m_height < size || m_bitCount != 24)
        return 0;
    // Every position counts, so the weight sum is the kernel's sum (in the same order).
    double weights = 0;
    for (int i = 0; i < size * size; ++i)
        weights += kernel[i];
    const double divisor = weights != 0.0 ? weights : 1.0;
    const bool alpha = m_pAlpha && m_alphaSize >= m_width * m_height;
    const bool storeAlpha = alpha && m_keepAlpha == 0;

    // A separable kernel (the Gaussian) runs as two passes of size taps each, in place, instead
    // of size x size taps over a copy of the picture.
    if (auto factors = factorKernel(size, kernel, divisor)) {
        LockedRows rows(*this);
        if (!rows)
            return 0;
        RowProgress report(progress, m_height);
        const PlaneRows colour { rows.row(0), m_height > 1 ? rows.row(1) - rows.row(0) : 0 };
        if (!convolveSeparable(colour, m_width, m_height, 3, *factors, progress ? &report : nullptr))
            return 0;
        if (storeAlpha && !convolveSeparable(PlaneRows { m_pAlpha, m_width }, m_width, m_height, 1, *factors, nullptr))
            return 0;
        return 1;
    }

    CDibImage copy(*this, 1);
    LockedRows to(*this);
    LockedRows from(copy);
    if (!to || !from)
        return 0;
    const int f = size / 2;
    const std::uint8_t* alphaIn = alpha ? copy.GetAlphaBuffer() : nullptr;
    const int w = m_width, h = m_height;

    // One pixel with wrap-around at the edges, taps row by row.
    auto edgePixel = [&](int x, int y, std::uint8_t* out) {
        double sb = 0, sg = 0, sr = 0, sa = 0;
        for (int r = -f; r <= f; ++r) {
            int py = y + r;
            py = py < 0 ? py + h : py >= h ? py - h : py;
            const std::uint8_t* row = from.row(py);
            for (int c = -f; c <= f; ++c) {
                int px = x + c;
                px = px < 0 ? px + w : px >= w ? px - w : px;
                const double weight = kernel[std::size_t(r + f) * size + std::size_t(c + f)];
                const std::uint8_t* p = row + 3 * std::size_t(px);
                sb += weight * p[0];
                sg += weight * p[1];
                sr += weight * p[2];
                if (storeAlpha)
                    sa += weight * alphaIn[std::size_t(py) * w + px];
            }
        }
        std::uint8_t* q = out + 3 * std::size_t(x);
        q[0] = roundChannel(sb / divisor);
        q[1] = roundChannel(sg / divisor);
        q[2] = roundChannel(sr / divisor);
        if (storeAlpha)
            m_pAlpha[std::size_t(y) * w + x] = roundChannel(sa / divisor);
    };

    RowProgress report(progress, h);
    auto work = [&](int begin, int end) {
        // Interior pixels of a row: each tap adds its weighted source row to the sums of the
        // whole span, which keeps the per-pixel order of the taps and the reads sequential.
        const std::size_t span = std::size_t(w - 2 * f);
        std::vector<double> sums(span * 3), alphaSums(storeAlpha ? span : 0);
        for (int y = begin; y < end; ++y) {
            std::uint8_t* out = to.row(y);
            if (y < f || y >= h - f) {
                for (int x = 0; x < w; ++x)
                    edgePixel(x, y, out);
                continue;
            }
            std::fill(sums.begin(), sums.end(), 0.0);
            std::fill(alphaSums.begin(), alphaSums.end(), 0.0);
            for (int r = -f; r <= f; ++r) {
                const std::uint8_t* row = from.row(y + r);
                for (int c = -f; c <= f; ++c) {
                    const double weight = kernel[std::size_t(r + f) * size + std::size_t(c + f)];
                    const std::uint8_t* p = row + 3 * std::size_t(f + c);
                    double* s = sums.data();
                    for (std::size_t i = 0; i < span * 3; ++i)
                        s[i] += weight * p[i];
                    if (storeAlpha) {
                        const std::uint8_t* a = alphaIn + std::size_t(y + r) * w + std::size_t(f + c);
                        for (std::size_t i = 0; i < span; ++i)
                            alphaSums[i] += weight * a[i];
                    }
                }
            }
            std::uint8_t* q = out + 3 * std::size_t(f);
            for (std::size_t i = 0; i < span * 3; ++i)
                q[i] = roundChannel(sums[i] / divisor);
            if (storeAlpha)
                for (std::size_t i = 0; i < span; ++i)
                    m_pAlpha[std::size_t(y) * w + f + i] = roundChannel(alphaSums[i] / divisor);
            for (int x = 0; x < f; ++x) {
                edgePixel(x, y, out);
                edgePixel(w - 1 - x, y, out);
            }
        }
    };
    if (progress) {
        // Progress is reported from this thread, row by row.
        for (int y = 0; y < h; ++y) {
            work(y, y + 1);
            report.done(y + 1);
        }
    } else {
        ForEachRowSlice(h, std::int64_t(w) * 3 * size * size, work);
    }
    return 1;
}

int CDibImage::BlendImage(const char* parameters, int mode, CDibImage& other, CProgressCtrl* progress)
{
    if (!m_hDib || !other.m_hDib || m_bitCount != 24 || other.m_bitCount != 24 || (mode != 21 && mode != 17))
        return 0;
    LockedRows to(*this);
    LockedRows from(other);
    if (!to || !from)
        return 0;
    double amount = 0.5, threshold = 0.05;
    long weight = 150;
    if (mode == 21) {
        readSharpenParameters(parameters, amount, threshold);
        threshold *= 255;
    } else {
        readMixParameter(parameters, weight);
    }
    const int w = std::min(m_width, other.m_width), h = std::min(m_height, other.m_height);
    RowProgress report(progress, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = to.row(y);
        const std::uint8_t* q = from.row(y);
        for (int i = 0; i < 3 * w; ++i) {
            double v;
            if (mode == 21) {
                const double d = double(p[i]) - double(q[i]);
                v = threshold > std::fabs(2 * d) ? p[i] : p[i] + d * amount;
            } else {
                v = double(((long(q[i]) - long(p[i])) * weight + long(p[i]) * 256) >> 8);
            }
            p[i] = roundChannel(v);
        }
        report.done(y + 1);
    }
    return 1;
}

int CDibImage::UnsharpMask(double, double, double, double, CProgressCtrl* progress)
{
    // The mask always works with radius 3, sigma 1, amount 1 and threshold 0.
    if (!m_hDib)
        return 0;
    CDibImage blurred(*this, 1);
    if (!blurred.GaussianBlur(3.0, 1.0, nullptr))
        return 0;
    char parameters[32];
    auto put = [](char* at, char* end, double v) { return std::to_chars(at, end, v, std::chars_format::fixed, 2).ptr; };
    char* end = put(parameters, parameters + sizeof parameters - 1, 1.0);
    *end++ = 'x';
    end = put(end, parameters + sizeof parameters - 1, 0.0);
    *end = '\0';
    const bool recorded = RecordUndoStep(*this, 0, 1, platform::RECT { 0, 0, 0, 0 }) != nullptr;
    const int result = BlendImage(parameters, 21, blurred, progress);
    if (!result && recorded)
        CancelUndo();
    return result;
}

CDibImage* DibToGrayImage(const CDibImage& image)
{
    if (!image.GetHandle())
        return nullptr;
    // Every depth is read through a 24-bit copy, so palette pictures give their colours' greys.
    CDibImage rgb(image, 1);
    if (!rgb.GetHandle() || (rgb.GetBitCount() != 24 && !rgb.ConvertTo24Bit()))
        return nullptr;
    auto gray = std::make_unique<CDibImage>();
    const platform::SIZE size = rgb.GetSize();
    if (!gray->CreateGray8ForWriting(size.cx, size.cy))
        return nullptr;
    LockedRows from(rgb);
    LockedRows to(*gray);
    if (!from || !to)
        return nullptr;
    for (int y = 0; y < size.cy; ++y) {
        const std::uint8_t* in = from.row(y);
        std::uint8_t* out = to.row(y);
        // Whole-number weights keep a grey exactly the grey it was.
        for (int x = 0; x < size.cx; ++x, in += 3)
            out[x] = static_cast<std::uint8_t>((30 * in[2] + 59 * in[1] + 11 * in[0]) / 100);
    }
    return gray.release();
}

} // namespace app
