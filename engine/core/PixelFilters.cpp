// Point, histogram, noise and kernel filters of the engine's image.
#include "engine/core/PixelFilters.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/messages.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace engine {

namespace {

// Changes an image's pixels in place, with 1 for success and 0 for a refusal or failure. Point
// filters and noise rewrite each pixel from its own value, row by row under one lock.
// Neighbourhood filters read from a copy of the image, so pixels already written never feed into
// later ones; they go either through a functor per pixel or through Convolve with a kernel of
// weights. The larger effects chain these steps. Where a progress target is given, it is told the
// number of finished rows.
constexpr platform::UINT PBM_SETRANGE = 0x0401;
constexpr platform::UINT PBM_SETPOS = 0x0402;

int clampByte(int v)
{
    return std::clamp(v, 0, 255);
}

// Kernel size of the kernel builders: 3, 3, 5, 5, 7 ... for size 0, 1, 2, 3, 4.
int builderKernelSize(int size)
{
    // The result is odd for any size, so a kernel has a centre and runs evenly from -n/2 to n/2.
    // Sizes far enough below zero give a negative n, which buildKernel turns away.
    return size % 2 != 0 ? size + 2 : size + 3;
}

} // namespace

// ---- shared frame ----

FilterLock::FilterLock(const CDibImage& image)
    : image_(image)
    , lock_(image.dib)
{
    // The user is told of a failed lock here, so the filters only have to return 0.
    if (!lock_)
        platform::MessageBox(LoadResCString(res::IDS_MEMORY_LOW));
    else
        bits_ = FindDibBits(lock_.data());
}

std::uint8_t* FilterLock::row(int y) const
{
    // Rows lie bottom up in memory: with a height of 10, row 0 (the top) starts 9 strides in.
    // There is no range check, so y must be within 0 and height - 1.
    return bits_ + static_cast<std::size_t>(image_.stride) * static_cast<std::size_t>(image_.height - 1 - y);
}

// The source lock is on the copy and the target lock on the image itself. Without a usable copy
// neither lock is created, so callers test the object before asking for source() or target().
FilterWorkCopy::FilterWorkCopy(CDibImage& image)
    : copy_(new (std::nothrow) CDibImage(image, true))
{
    if (!copy_ || !copy_->dib)
        return;
    source_ = std::make_unique<FilterLock>(*copy_);
    target_ = std::make_unique<FilterLock>(image);
}

// The locks end before the copy goes.
FilterWorkCopy::~FilterWorkCopy()
{
    source_.reset();
    target_.reset();
}

double Luma(const std::uint8_t* bgr)
{
    // Bytes come in the order blue, green, red. The weights add up to 1, which keeps the result in
    // byte range and lets levelHistogram use it as a bin number.
    return 0.299 * bgr[2] + 0.587 * bgr[1] + 0.114 * bgr[0];
}

std::uint8_t ClampRound(double v)
{
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    // Halves go up: 127.5 becomes 128. As v is at most 255 here, the sum is at most 255.5 and the
    // cast cannot pass 255.
    return static_cast<std::uint8_t>(v + 0.5);
}

bool FilterableDepth(const CDibImage& image)
{
    return image.PixelsAddressable() && (image.bitsPerPixel == 8 || image.bitsPerPixel == 24);
}

int FilterChannels(const CDibImage& image)
{
    // Any depth but 24 counts as one byte per pixel, so FilterableDepth has to be checked before
    // the result is used to size a row.
    return image.bitsPerPixel == 24 ? 3 : 1;
}

int Rand15()
{
    // RAND_MAX differs between C libraries but is at least 32767; the mask gives the same range 0
    // to 32767 everywhere, which AddNoise and unitRandom count on.
    return std::rand() & 0x7FFF;
}

void ProgressRange(platform::MessageTarget* progress, int count)
{
    // The message packs the minimum into the low word and the maximum into the high word, which
    // leaves 16 bits for count.
    if (progress)
        progress->send(PBM_SETRANGE, 0, static_cast<platform::LPARAM>((count & 0xFFFF) << 16));
}

void ProgressPosition(platform::MessageTarget* progress, int done)
{
    if (progress)
        progress->send(PBM_SETPOS, static_cast<platform::WPARAM>(done), 0);
}

namespace {

// Runs fn(row) over every row from the top with progress; 1 on success.
template <typename Fn>
int forEachRow(CDibImage& image, platform::MessageTarget* progress, Fn fn)
{
    FilterLock lock(image);
    if (!lock)
        return 0;
    ProgressRange(progress, image.height);
    for (int y = 0; y < image.height; ++y) {
        fn(lock.row(y));
        ProgressPosition(progress, y + 1);
    }
    return 1;
}

// 256-bin histogram: truncated luma for 24-bit images, the index for 8-bit ones.
bool levelHistogram(const CDibImage& image, long long (&bins)[256])
{
    std::fill(std::begin(bins), std::end(bins), 0);
    FilterLock lock(image);
    if (!lock)
        return false;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* p = lock.row(y);
        if (image.bitsPerPixel == 24)
            for (int x = 0; x < image.width; ++x, p += 3)
                ++bins[static_cast<int>(Luma(p))];
        else
            for (int x = 0; x < image.width; ++x)
                ++bins[p[x]];
    }
    return true;
}

int applyLevelTable(CDibImage& image, const std::uint8_t (&table)[256], platform::MessageTarget* progress)
{
    // Covers the pixel bytes only, not the padding at the end of a row. In a 24-bit image the same
    // table is applied to blue, green and red separately, even though the histogram behind it
    // counts luma.
    std::size_t bytes = static_cast<std::size_t>(image.width) * FilterChannels(image);
    return forEachRow(image, progress, [&](std::uint8_t* row) {
        for (std::size_t i = 0; i < bytes; ++i)
            row[i] = table[row[i]];
    });
}

double unitRandom()
{
    // Both ends can occur, exactly 0 and exactly 1, so callers must cope with a zero.
    return Rand15() / 32767.0;
}

} // namespace

// ---- point filters ----

int CDibImage::GrayScale(Progress progress)
{
    if (!dib)
        return 0;
    // Other depths count as done with nothing changed, which lets CharcoalPaint carry on with an
    // 8-bit image.
    if (bitsPerPixel != 24)
        return 1;
    return forEachRow(*this, progress, [&](std::uint8_t* p) {
        for (int x = 0; x < width; ++x, p += 3) {
            // The fraction is dropped, not rounded: blue 10, green 20, red 30 give 21.9 and so 21.
            auto g = static_cast<std::uint8_t>(0.11 * p[0] + 0.59 * p[1] + 0.30 * p[2]);
            p[0] = p[1] = p[2] = g;
        }
    });
}

int CDibImage::Invert(Progress progress, int greyOnly)
{
    if (!dib)
        return 0;
    if (bitsPerPixel != 24)
        return 1;
    return forEachRow(*this, progress, [&](std::uint8_t* p) {
        for (int x = 0; x < width; ++x, p += 3) {
            // With greyOnly set, a pixel whose three channels differ is left as it is.
            if (greyOnly && !(p[0] == p[1] && p[1] == p[2]))
                continue;
            p[0] = static_cast<std::uint8_t>(255 - p[0]);
            p[1] = static_cast<std::uint8_t>(255 - p[1]);
            p[2] = static_cast<std::uint8_t>(255 - p[2]);
        }
    });
}

int CDibImage::ThresholdFilter(double level, Progress progress)
{
    if (!dib)
        return 0;
    // An unsupported depth reports 1 and stays unchanged, whereas Solarize, AutoContrast and
    // Equalize answer 0 to it.
    if (!FilterableDepth(*this))
        return 1;
    // An 8-bit image's index is its grey level, so it becomes index 255 or 0.
    return forEachRow(*this, progress, [&](std::uint8_t* p) {
        if (bitsPerPixel == 24)
            for (int x = 0; x < width; ++x, p += 3)
                p[0] = p[1] = p[2] = level <= Luma(p) ? 255 : 0;
        else
            for (int x = 0; x < width; ++x)
                p[x] = level <= p[x] ? 255 : 0;
    });
}

int CDibImage::Solarize(double percent, Progress progress)
{
    if (!dib || !FilterableDepth(*this))
        return 0;
    // Turns a percentage into a byte level: 50 gives 128, so a byte of 200 becomes 55 while 128
    // itself stays. At 100 no byte is above the level and nothing changes.
    int t = static_cast<int>(percent * 2.56);
    std::size_t bytes = static_cast<std::size_t>(width) * FilterChannels(*this);
    return forEachRow(*this, progress, [&](std::uint8_t* row) {
        for (std::size_t i = 0; i < bytes; ++i)
            if (row[i] > t)
                row[i] = static_cast<std::uint8_t>(255 - row[i]);
    });
}

int CDibImage::AutoContrast(Progress progress)
{
    if (!dib || !FilterableDepth(*this))
        return 0;
    long long bins[256];
    if (!levelHistogram(*this, bins))
        return 0;
    // One percent of the pixels may be cut off at each end. In a 100 x 100 image the limit is 100,
    // and low stops at the first level where more than 100 pixels have been counted from the dark
    // end; high does the same from the bright end.
    long long limit = static_cast<long long>(width) * height / 100;
    int low = 0;
    for (long long sum = 0; low < 255; ++low)
        if ((sum += bins[low]) > limit)
            break;
    int high = 255;
    for (long long sum = 0; high > 0; --high)
        if ((sum += bins[high]) > limit)
            break;
    // Nearly all pixels share one level here, so the search is repeated without the one percent
    // allowance, from the outermost levels in use. If these are equal too, there is nothing to
    // stretch, and going on would divide by zero in the table below.
    if (low == high) {
        low = 0;
        while (low < 255 && bins[low] == 0)
            ++low;
        high = 255;
        while (high > 0 && bins[high] == 0)
            --high;
        if (low == high)
            return 0;
    }
    std::uint8_t table[256];
    // Levels between low and high are spread over 0 to 254, and those above high become 255. With
    // low 50 and high 150, level 100 maps to 254 * 50 / 100 = 127.
    for (int k = 0; k < 256; ++k) {
        if (k < low)
            table[k] = 0;
        else if (k > high)
            table[k] = 255;
        else
            table[k] = static_cast<std::uint8_t>(254 * (k - low) / (high - low));
    }
    return applyLevelTable(*this, table, progress);
}

int CDibImage::Equalize()
{
    if (!dib || !FilterableDepth(*this))
        return 0;
    long long bins[256];
    if (!levelHistogram(*this, bins))
        return 0;
    long long cumulative[256];
    long long sum = 0;
    for (int k = 0; k < 256; ++k)
        cumulative[k] = sum += bins[k];
    if (cumulative[255] == 0)
        return 0;
    // Measured from the count at level 0, so level 0 maps to 0 and the highest level in use to
    // 255. With 100 pixels at level 0 and 1100 in all, a level whose running count is 600 becomes
    // 500 * 255 / 1000 = 127. If all pixels are at level 0 the spread is 0, and raising it to 1
    // avoids a division by zero.
    long long spread = cumulative[255] - cumulative[0];
    if (spread <= 1)
        spread = 1;
    std::uint8_t table[256];
    for (int k = 0; k < 256; ++k)
        table[k] = static_cast<std::uint8_t>(
            static_cast<long long>(static_cast<double>(cumulative[k] - cumulative[0]) * 255 / spread) & 0xFF);
    return applyLevelTable(*this, table, nullptr);
}

// ---- noise ----

int NoiseValue(int value, int kind)
{
    double u1 = unitRandom();
    // Zero has no logarithm; with 1 instead, kind 2 gets g = 0 and returns the value unchanged.
    if (u1 == 0)
        u1 = 1;
    double result = value;
    if (kind == 2) {
        // Box-Muller: two uniform numbers make one normally distributed one, which scales the
        // value with a deviation of one half. The noise grows with the value, and 0 stays 0.
        double g = u1 > 0.00001 ? std::sqrt(-2 * std::log(u1)) : 255;
        double u2 = unitRandom();
        result = value * (1 + 0.5 * g * std::cos(6.283184 * u2));
    } else if (kind == 5) {
        // Draws a Poisson number with mean value / 20 by multiplying uniform numbers until the
        // product falls to exp(-mean). Scaling by 20 brings the average back to about the value,
        // in steps of 20: 100 has a mean of 5 and yields 80, 100, 120 and so on. A value of 0 has
        // the limit 1, skips the loop and stays 0.
        double limit = std::exp(-0.05 * value);
        int k = 0;
        if (u1 > limit) {
            double d = u1;
            do {
                d *= unitRandom();
                ++k;
            } while (d > limit);
        }
        result = 20.0 * k;
    }
    return ClampRound(result);
}

int CDibImage::AddNoise(int amount, int kind, Progress progress)
{
    if (!dib || amount < 1 || amount > 100)
        return 0;
    if (bitsPerPixel != 24)
        return 1;
    // The share of pixels hit, on the scale of Rand15: amount 10 gives 3276, so about one pixel in
    // ten is changed.
    int threshold = amount * 32767 / 100;
    int noiseKind = kind == 1 ? 2 : 5;
    return forEachRow(*this, progress, [&](std::uint8_t* p) {
        for (int x = 0; x < width; ++x, p += 3) {
            if (Rand15() >= threshold)
                continue;
            // The channels draw from one random sequence in the order red, green, blue; another
            // order would give different noise for the same seed.
            p[2] = static_cast<std::uint8_t>(NoiseValue(p[2], noiseKind));
            p[1] = static_cast<std::uint8_t>(NoiseValue(p[1], noiseKind));
            p[0] = static_cast<std::uint8_t>(NoiseValue(p[0], noiseKind));
        }
    });
}

// ---- functor filters ----

namespace {

// Sum of a k x k neighbourhood weighted column by column; false when a neighbour is outside.
template <int K>
bool weightedSums(const CDibImage& source, std::uint8_t* bits, int x, int y, const int* weights, int (&sums)[3])
{
    constexpr int half = K / 2;
    // The whole neighbourhood has to fit. For K = 3 that leaves out a border one pixel wide, for K
    // = 7 one of three pixels, and the kernel functors keep the pixel's own colour there.
    if (x < half || y < half || x + half >= source.width || y + half >= source.height)
        return false;
    sums[0] = sums[1] = sums[2] = 0;
    for (int c = 0; c < K; ++c)
        for (int r = 0; r < K; ++r) {
            // Weights are stored by column, not by row: for K = 3, c = 2 and r = 0 pick weights[6]
            // for the pixel at (x + 1, y - 1). A table written row by row would act transposed.
            int w = weights[K * c + r];
            // Skipping zero weights saves the pixel read, which counts for Blur, where 40 of the
            // 49 are zero.
            if (w == 0)
                continue;
            COLORREF v = 0;
            if (!source.GetPixelRGB(x + c - half, y + r - half, &v, bits))
                return false;
            sums[0] += w * platform::GetRValue(v);
            sums[1] += w * platform::GetGValue(v);
            sums[2] += w * platform::GetBValue(v);
        }
    return true;
}

COLORREF ownColour(const CDibImage& source, std::uint8_t* bits, int x, int y)
{
    COLORREF v = 0;
    source.GetPixelRGB(x, y, &v, bits);
    return v;
}

} // namespace

Kernel3x3Functor::Kernel3x3Functor(const int (&weights)[9], int divisor, int bias)
    : divisor_(divisor)
    , bias_(bias)
{
    std::copy(std::begin(weights), std::end(weights), weights_);
}

COLORREF Kernel3x3Functor::operator()(const CDibImage& source, std::uint8_t* bits, int x, int y) const
{
    int sums[3];
    if (!weightedSums<3>(source, bits, x, y, weights_, sums))
        return ownColour(source, bits, x, y);
    // Negative sums are clamped to 0, so an edge kernel responds to a step in one direction only
    // and shows the opposite step as black.
    return platform::RGB(clampByte(bias_ + sums[0]), clampByte(bias_ + sums[1]), clampByte(bias_ + sums[2]));
}

Kernel7x7Functor::Kernel7x7Functor(const int (&weights)[49], int divisor, int bias)
    : divisor_(divisor)
    , bias_(bias)
{
    std::copy(std::begin(weights), std::end(weights), weights_);
}

COLORREF Kernel7x7Functor::operator()(const CDibImage& source, std::uint8_t* bits, int x, int y) const
{
    int sums[3];
    // A zero divisor cannot divide; such a kernel leaves the pixel as it is.
    if (divisor_ == 0 || !weightedSums<7>(source, bits, x, y, weights_, sums))
        return ownColour(source, bits, x, y);
    // Integer division drops the fraction before the bias is added and the result clamped.
    auto channel = [&](int sum) { return clampByte(sum / divisor_ + bias_); };
    return platform::RGB(channel(sums[0]), channel(sums[1]), channel(sums[2]));
}

COLORREF Mean3x3Functor::operator()(const CDibImage& source, std::uint8_t* bits, int x, int y) const
{
    int sums[3] = { 0, 0, 0 };
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            COLORREF v = 0;
            // Neighbours that cannot be read are left out of both the sum and the count. A pixel
            // with only four readable ones gets the average of those four and is not darkened.
            if (!source.GetPixelRGB(x + dx, y + dy, &v, bits))
                continue;
            sums[0] += platform::GetRValue(v);
            sums[1] += platform::GetGValue(v);
            sums[2] += platform::GetBValue(v);
            ++count;
        }
    if (count == 0)
        return ownColour(source, bits, x, y);
    return platform::RGB(std::min(sums[0] / count, 255), std::min(sums[1] / count, 255), std::min(sums[2] / count, 255));
}

int CDibImage::ApplyPixelFunctor(const PixelFunctor& functor)
{
    if (!dib)
        return 0;
    CDibImage copy;
    if (!CopyRect(copy, nullptr, false))
        return 0;
    // The locks are declared after the copy and so are destroyed before it.
    FilterLock source(copy), target(*this);
    if (!source || !target)
        return 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            COLORREF v = 0;
            // The functor reads the untouched copy while results go to this image. A pixel that
            // cannot be read from the copy keeps its value.
            if (copy.GetPixelRGB(x, y, &v, source.bits()))
                SetPixelRGB(x, y, functor(copy, source.bits(), x, y), target.bits());
        }
    return 1;
}

int CDibImage::EnhanceVerticalEdges()
{
    // Column by column: left column, middle column, right column.
    static constexpr int weights[9] = { -1, -2, -1, 0, 0, 0, 1, 2, 1 };
    return ApplyPixelFunctor(Kernel3x3Functor(weights, 1, 0));
}

int CDibImage::EnhanceHorizontalEdges()
{
    // In column order this is the row at y + 1 minus the row at y - 1, with the middle column
    // counted twice.
    static constexpr int weights[9] = { -1, 0, 1, -2, 0, 2, -1, 0, 1 };
    return ApplyPixelFunctor(Kernel3x3Functor(weights, 1, 0));
}

int CDibImage::Blur()
{
    // The nine weights add up to 16, the divisor, so an even area keeps its colour. As the grid is
    // 7 x 7, a border of three pixels stays unblurred although only the central 3 x 3 has weights.
    int weights[49] = {};
    // Central 3x3 of the 7x7 grid (columns and rows 2..4).
    static constexpr int centre[3][3] = { { 1, 4, 1 }, { 4, -4, 4 }, { 1, 4, 1 } };
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            weights[7 * (c + 2) + r + 2] = centre[c][r];
    return ApplyPixelFunctor(Kernel7x7Functor(weights, 16, 0));
}

int CDibImage::MeanFilter()
{
    return ApplyPixelFunctor(Mean3x3Functor());
}

// ---- convolution ----

int CDibImage::Convolve(int size, const double* kernel, Progress progress)
{
    if (!dib || !kernel || size < 1 || !FilterableDepth(*this))
        return 0;
    // Wrapping below adds or subtracts the width or height once, which is enough only while the
    // kernel is no larger than the image.
    if (width < size || height < size)
        return 0;
    // The size has to be odd, so that the offsets -m to m are exactly size rows and columns. The
    // kernel builders here only pass odd sizes.
    const int m = size / 2;
    const int channels = FilterChannels(*this);
    FilterWorkCopy work(*this);
    if (!work)
        return 0;
    const FilterLock& source = work.source();
    const FilterLock& target = work.target();

    double weightSum = 0;
    for (int i = 0; i < size * size; ++i)
        weightSum += kernel[i];
    // Byte offset of each column x - m .. x + m, wrapped around the picture's sides.
    std::vector<int> columnOffset(static_cast<std::size_t>(width) + 2 * m);
    for (int x = -m; x < width + m; ++x) {
        int wrapped = x < 0 ? x + width : (x >= width ? x - width : x);
        columnOffset[static_cast<std::size_t>(x + m)] = wrapped * channels;
    }
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(size));
    ProgressRange(progress, height);
    for (int y = 0; y < height; ++y) {
        for (int i = -m; i <= m; ++i) {
            int sy = y + i;
            // Rows wrap like columns: in an image 100 high, the row above row 0 is row 99.
            sy = sy < 0 ? sy + height : (sy >= height ? sy - height : sy);
            rows[static_cast<std::size_t>(i + m)] = source.row(sy);
        }
        std::uint8_t* out = target.row(y);
        for (int x = 0; x < width; ++x) {
            double sums[3] = { 0, 0, 0 };
            const double* k = kernel;
            for (int i = 0; i < size; ++i) {
                const std::uint8_t* r = rows[static_cast<std::size_t>(i)];
                // Slot 0 of the table stands for column -m, so the slots from x onwards are the
                // columns x - m to x + m under the kernel.
                const int* offsets = &columnOffset[static_cast<std::size_t>(x)];
                for (int j = 0; j < size; ++j, ++k) {
                    const std::uint8_t* p = r + offsets[j];
                    for (int c = 0; c < channels; ++c)
                        sums[c] += *k * p[c];
                }
            }
            // Dividing by the weight sum keeps the brightness of even areas. A kernel adding up to
            // 0, such as that of DetectEdges, is used as it is.
            for (int c = 0; c < channels; ++c)
                out[x * channels + c] = ClampRound(weightSum != 0 ? sums[c] / weightSum : sums[c]);
        }
        ProgressPosition(progress, y + 1);
    }
    return 1;
}

namespace {

// A kernel of n x n weights from f(i, j), i the row and j the column offset; empty when the
// size cannot fit the image (Convolve would refuse it anyway, so nothing large is built).
template <typename Fn>
std::vector<double> buildKernel(const CDibImage& image, int n, Fn f)
{
    if (n < 1 || n > image.width || n > image.height)
        return {};
    int m = n / 2;
    std::vector<double> kernel;
    kernel.reserve(static_cast<std::size_t>(n) * n);
    // Weights are laid down row by row from the top left offset, the order in which Convolve walks
    // through them.
    for (int i = -m; i <= m; ++i)
        for (int j = -m; j <= m; ++j)
            kernel.push_back(f(i, j));
    return kernel;
}

} // namespace

int CDibImage::Sharpen(int size, Progress progress)
{
    int n = builderKernelSize(size);
    // For n = 3 the centre is 4.33, the sides are about -0.37 and the corners -0.14. They add up
    // to about 2.32, by which Convolve divides.
    auto kernel = buildKernel(*this, n, [n](int i, int j) {
        return i == 0 && j == 0 ? 13.0 / n : -std::exp(-(i * i + j * j));
    });
    return kernel.empty() ? 0 : Convolve(n, kernel.data(), progress);
}

int CDibImage::Soften(int size, Progress progress, int extraPasses)
{
    int n = builderKernelSize(size);
    // The same centre as in Sharpen but positive neighbours, so this averages. The centre holds
    // about 68 percent of the weight for n = 3 and 55 percent for n = 5: larger sizes soften more.
    auto kernel = buildKernel(*this, n, [n](int i, int j) {
        return i == 0 && j == 0 ? 13.0 / n : std::exp(-(i * i + j * j));
    });
    if (kernel.empty() || !Convolve(n, kernel.data(), progress))
        return 0;
    // The first pass has already changed the image, so a failing extra pass ends the loop but
    // still counts as success.
    for (int pass = 0; pass < extraPasses; ++pass)
        if (!Convolve(n, kernel.data(), progress))
            break;
    return 1;
}

int CDibImage::Emboss(int size, Progress progress)
{
    int n = builderKernelSize(size);
    // For n = 3 the rows are -8 -2 0, -21 0 21 and 0 2 8. These add up to 0, so Convolve does not
    // divide and even areas turn black.
    auto kernel = buildKernel(*this, n, [](int i, int k) {
        if (k == -i)
            return 0.0;
        double s = k < 0 || i < 0 ? -8.0 : 8.0;
        return std::trunc(s * std::exp(k * k - i * i));
    });
    return kernel.empty() ? 0 : Convolve(n, kernel.data(), progress);
}

int CDibImage::DetectEdges(int size, Progress progress)
{
    int n = builderKernelSize(size);
    // For n = 3 the centre is 8 and the rest are -1, so even areas become 0 and a pixel 10
    // brighter than all its neighbours becomes 80. Darker pixels give negative sums, which are cut
    // to 0.
    auto kernel = buildKernel(*this, n, [n](int i, int j) { return i == 0 && j == 0 ? n * n - 1.0 : -1.0; });
    return kernel.empty() ? 0 : Convolve(n, kernel.data(), progress);
}

int CDibImage::GaussianKernelBlur(double radius, double sigma, Progress progress)
{
    // The weights divide by sigma squared: a zero or unusable sigma has no kernel.
    if (!dib || !(sigma > 0) || !std::isfinite(sigma) || !std::isfinite(radius))
        return 0;
    const int largest = std::max(width, height);
    int n = 3;
    if (radius > 0) {
        // Radius 2.5 gives half 2 and n = 5, radius 2.6 gives half 3 and n = 7. The comparison is
        // made before the cast, so a huge radius never reaches the conversion to int.
        double half = std::ceil(radius - 0.5);
        if (half > largest)
            return 0;
        n = std::max(3, 2 * static_cast<int>(half) + 1);
    } else {
        // Without a radius the size follows from sigma: terms are added until the newest is less
        // than 1/255 of the total. For sigma 2 that happens at k = 5, giving n = 7.
        double total = 1;
        for (int k = 1;; ++k) {
            double term = std::exp(-static_cast<double>(k) * k / (sigma * sigma));
            total += term;
            if (term / total < 1.0 / 255) {
                n = k >= 4 ? 2 * k - 3 : 3;
                break;
            }
            // Ends the search for a large sigma once the kernel would exceed the longer side;
            // buildKernel then checks both sides.
            if (2 * k - 3 > largest)
                return 0;
        }
    }
    auto kernel = buildKernel(*this, n, [sigma](int i, int j) { return std::exp(-(i * i + j * j) / (sigma * sigma)); });
    if (kernel.empty())
        return 0;
    double total = 0;
    for (double w : kernel)
        total += w;
    for (double& w : kernel)
        w /= total;
    return Convolve(n, kernel.data(), progress);
}

// ---- unsharp mask ----

int CDibImage::CombineWith(const char* parameters, int mode, CDibImage* other, Progress progress)
{
    if (!dib || !other || !other->dib || mode != 21 || !FilterableDepth(*this))
        return 0;
    // Equal size and depth let one byte index address the same channel of the same pixel in both
    // images.
    if (other->width != width || other->height != height || other->bitsPerPixel != bitsPerPixel)
        return 0;
    double amount = 0.5, threshold = 0.05;
    // The text reads as amount, an x, then threshold; a value that cannot be parsed keeps its
    // default.
    if (parameters)
        std::sscanf(parameters, "%lfx%lf", &amount, &threshold);
    threshold *= 255;
    FilterLock blurred(*other);
    if (!blurred)
        return 0;
    std::size_t bytes = static_cast<std::size_t>(width) * FilterChannels(*this);
    FilterLock target(*this);
    if (!target)
        return 0;
    ProgressRange(progress, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* o = target.row(y);
        const std::uint8_t* b = blurred.row(y);
        for (std::size_t i = 0; i < bytes; ++i) {
            // The doubled difference is compared with the threshold: 0.05 becomes 12.75, so a
            // difference of 6 is ignored and one of 7 sharpened. With 100 here, 90 in the blurred
            // image and amount 0.5, the result is 105.
            double d = static_cast<double>(o[i]) - b[i];
            if (threshold <= 2 * std::abs(d))
                o[i] = ClampRound(o[i] + amount * d);
        }
        ProgressPosition(progress, y + 1);
    }
    return 1;
}

int CDibImage::UnsharpMask(double radius, double sigma, double amount, double threshold, Progress progress)
{
    if (!dib)
        return 0;
    std::unique_ptr<CDibImage> blurred(new (std::nothrow) CDibImage(*this, true));
    // The blur works on a separate copy and gets no progress target, so only the combining step is
    // reported.
    if (!blurred || !blurred->dib || !blurred->GaussianKernelBlur(radius, sigma, nullptr))
        return 0;
    char text[128];
    // Both values are rounded to two decimals, so a threshold of 0.004 arrives as 0. The decimals
    // also matter for parsing: a plain 0 before the x would look like a hexadecimal prefix to
    // sscanf.
    std::snprintf(text, sizeof text, "%.2fx%.2f", amount, threshold);
    // A refused combination has changed no pixel and kept no step: there is nothing to take back.
    return CombineWith(text, 21, blurred.get(), progress) ? 1 : 0;
}

int CDibImage::CharcoalPaint(int size, Progress progress)
{
    // The chain stops at the first step that returns 0, and the steps before it stay applied. An
    // evenly coloured image, for example, is all black after DetectEdges, and AutoContrast refuses
    // it. In a 24-bit image the steps keep the three channels equal, so the final inversion
    // reaches every pixel and turns bright lines on black into dark lines on white.
    return GrayScale(progress) && DetectEdges(size, progress) && Soften(size, progress, 0) && AutoContrast(progress)
        && Invert(progress, 1);
}

} // namespace engine
