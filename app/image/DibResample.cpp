// Resampling of packed DIBs: filters, contributor lists, the two separable passes and stepping.
#include "app/image/DibResample.h"

#include "app/image/DibImageOps.h"
#include "app/image/RowKernels.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace app {

using platform::GlobalLockGuard;
using platform::RGBQUAD;

namespace {

// The resampler's own value of pi; its sinc is not exactly zero at whole numbers.
constexpr double kPi = 3.141592;

inline std::uint8_t clampChannel(double v)
{
    if (!(v >= 0.0))
        return 0;
    if (v > 255.0)
        return 255;
    return static_cast<std::uint8_t>(v);
}

int mapSourceIndex(int j, int length)
{
    if (j < 0)
        j = -j;
    else if (j >= length)
        j = (length - j) + length - 1;
    // Reflection reaches only one source length past either edge.
    return std::clamp(j, 0, length - 1);
}

// A source DIB that the passes may address: uncompressed, 1, 4, 8 or 24 bits, not empty.
struct SourceView {
    const void* header = nullptr;
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::int64_t rowLength = 0;
    int colorCount = 0;
    PALETTEENTRY colors[256] = {};
};

bool viewSource(const GlobalLockGuard& lock, HGLOBAL dib, SourceView& view)
{
    if (!lock || !IsDibBlockSound(lock.data(), platform::GlobalSize(dib)))
        return false;
    const void* header = lock.data();
    int bitCount = DibBitCountOf(header);
    if (DibCompressionOf(header) != platform::BI_RGB
        || (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24))
        return false;
    view.header = header;
    view.bits = FindDibBits(header);
    view.width = DibWidth(header);
    view.height = DibHeight(header);
    view.bitCount = bitCount;
    view.rowLength = DibRowLength(header);
    if (view.width <= 0 || view.height <= 0)
        return false;
    if (bitCount <= 8) {
        DWORD headerSize;
        std::memcpy(&headerSize, header, sizeof headerSize);
        bool core = headerSize == sizeof(platform::BITMAPCOREHEADER);
        view.colorCount = std::min<int>(DibNumColors(header), 256);
        const std::uint8_t* table = static_cast<const std::uint8_t*>(header) + headerSize;
        for (int i = 0; i < view.colorCount; ++i) {
            const std::uint8_t* e = table + i * (core ? 3 : 4);
            view.colors[i] = PALETTEENTRY { e[2], e[1], e[0], 0 };
        }
    }
    return true;
}

// New zero-filled DIB of the source's depth carrying the source's colours in its table.
HGLOBAL createLike(const SourceView& source, int width, int height)
{
    HGLOBAL dib = CreateDib(width, height, source.bitCount);
    if (!dib || source.bitCount > 8)
        return dib;
    GlobalLockGuard lock(dib);
    if (!lock) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(platform::BITMAPINFOHEADER));
    int entries = std::min<int>(source.colorCount, DibNumColors(lock.data()));
    for (int i = 0; i < entries; ++i)
        table[i] = RGBQUAD { source.colors[i].peBlue, source.colors[i].peGreen, source.colors[i].peRed, 0 };
    return dib;
}

// Palette pixels as blue, green, red doubles (the byte order of 24-bit pixels); an index past
// the colour table reads as black.
struct PaletteExpander {
    double bgr[256][3] = {};
    int bitCount = 0;

    PaletteExpander(const SourceView& source)
        : bitCount(source.bitCount)
    {
        for (int i = 0; i < source.colorCount; ++i) {
            bgr[i][0] = source.colors[i].peBlue;
            bgr[i][1] = source.colors[i].peGreen;
            bgr[i][2] = source.colors[i].peRed;
        }
    }
    void expand(const std::uint8_t* row, int width, double* out) const
    {
        for (int x = 0; x < width; ++x) {
            DWORD index = 0;
            ReadRowPixel(x, index, row, bitCount);
            const double* c = bgr[index & 0xFF];
            out[3 * x] = c[0];
            out[3 * x + 1] = c[1];
            out[3 * x + 2] = c[2];
        }
    }
};

// Writes one resampled palette pixel (channel sums in blue, green, red order) into an output row
// as the nearest colour of the palette.
struct PixelWriter {
    int bitCount;
    HPALETTE palette;
    void write(std::uint8_t* row, int x, double b, double g, double r) const
    {
        COLORREF color = platform::RGB(clampChannel(r), clampChannel(g), clampChannel(b));
        WriteRowPixel(x, platform::GetNearestPaletteIndex(palette, color), row, bitCount);
    }
};

// Contributor lists with one tap count for every output position, so that the vector code can
// run several positions side by side: shorter lists are filled up with weight 0 at their first
// source index, which adds nothing to a sum.
struct UniformTaps {
    int taps = 0;
    std::vector<int> index; // position x taps
    std::vector<double> weight;
    std::vector<int> spans; // lowest and highest source index of each chunk of kResampleChunk positions
};

UniformTaps uniformTaps(const ContributorLists& lists)
{
    UniformTaps uniform;
    const std::size_t count = lists.count.size();
    for (int n : lists.count)
        uniform.taps = std::max(uniform.taps, n);
    uniform.index.assign(count * std::size_t(uniform.taps), 0);
    uniform.weight.assign(count * std::size_t(uniform.taps), 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = std::size_t(lists.first[i]), to = i * std::size_t(uniform.taps);
        const int n = lists.count[i];
        std::copy_n(lists.index.begin() + std::ptrdiff_t(from), n, uniform.index.begin() + std::ptrdiff_t(to));
        std::copy_n(lists.weight.begin() + std::ptrdiff_t(from), n, uniform.weight.begin() + std::ptrdiff_t(to));
        std::fill_n(uniform.index.begin() + std::ptrdiff_t(to) + n, uniform.taps - n, n > 0 ? lists.index[from] : 0);
    }
    for (std::size_t first = 0; first < count; first += kResampleChunk) {
        const auto begin = uniform.index.begin() + std::ptrdiff_t(first * std::size_t(uniform.taps));
        const auto end = uniform.index.begin()
            + std::ptrdiff_t(std::min(count, first + kResampleChunk) * std::size_t(uniform.taps));
        const auto [lo, hi] = std::minmax_element(begin, end);
        uniform.spans.push_back(*lo);
        uniform.spans.push_back(*hi);
    }
    return uniform;
}

// Palette rows [begin, end) of the source to the new width, quantized to the palette.
void horizontalPass(const SourceView& source, const UniformTaps& taps, const PaletteExpander& expander,
    const PixelWriter& writer, std::uint8_t* outBits, std::int64_t outRowLength, int newWidth, int begin, int end)
{
    // One spare value after the last pixel of each row: the vector code reads and writes it.
    std::vector<double> expanded(std::size_t(source.width) * 3 + 1);
    std::vector<double> sums(std::size_t(newWidth) * 3 + 1);
    for (int y = begin; y < end; ++y) {
        expander.expand(source.bits + source.rowLength * y, source.width, expanded.data());
        SumPixelTaps(
            expanded.data(), std::size_t(newWidth), taps.taps, taps.index.data(), taps.weight.data(), sums.data());
        std::uint8_t* out = outBits + outRowLength * y;
        for (int i = 0; i < newWidth; ++i)
            writer.write(out, i, sums[3 * std::size_t(i)], sums[3 * std::size_t(i) + 1], sums[3 * std::size_t(i) + 2]);
    }
}

// Output rows [begin, end) from the intermediate's palette rows. Each output row sums whole
// contributor rows, which keeps every read sequential.
void verticalPass(const SourceView& inter, const ContributorLists& lists, const PaletteExpander& expander,
    const PixelWriter& writer, std::uint8_t* outBits, std::int64_t outRowLength, int begin, int end)
{
    const std::size_t channels = std::size_t(inter.width) * 3;
    std::vector<double> acc(channels);
    std::vector<double> expanded(channels);
    for (int y = begin; y < end; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0);
        const int* idx = lists.index.data() + lists.first[y];
        const double* w = lists.weight.data() + lists.first[y];
        for (int k = 0, n = lists.count[y]; k < n; ++k) {
            expander.expand(inter.bits + inter.rowLength * idx[k], inter.width, expanded.data());
            const double weight = w[k];
            for (std::size_t c = 0; c < channels; ++c)
                acc[c] += weight * expanded[c];
        }
        std::uint8_t* out = outBits + outRowLength * y;
        for (int x = 0; x < inter.width; ++x)
            writer.write(out, x, acc[3 * std::size_t(x)], acc[3 * std::size_t(x) + 1], acc[3 * std::size_t(x) + 2]);
    }
}

// The widest range of source rows that one output row reads.
int rowSpan(const ContributorLists& rows)
{
    int span = 1;
    for (std::size_t y = 0; y < rows.count.size(); ++y) {
        const auto idx = rows.index.begin() + rows.first[y];
        const auto [lo, hi] = std::minmax_element(idx, idx + rows.count[y]);
        span = std::max(span, *hi - *lo + 1);
    }
    return span;
}

// One worker's rows of the horizontal pass: groups of four rows, enough of them to hold every
// row that one output row reads.
struct RowCache {
    int groups = 0;
    std::size_t rowBytes = 0;
    // Left uninitialised: every row is written before it is read, and so is the scratch.
    std::unique_ptr<std::uint8_t[]> rows;
    std::vector<int> held; // group in each slot, -1 for none
    std::unique_ptr<double[]> scratch;

    RowCache(int span, int sourceWidth, int newWidth)
        : groups((span + 2) / 4 + 1)
        , rowBytes(std::size_t(newWidth) * 3)
        , rows(new std::uint8_t[std::size_t(groups) * 4 * rowBytes])
        , held(std::size_t(groups), -1)
        , scratch(new double[ResampleFourRowsScratch(std::size_t(sourceWidth))])
    {
    }
    static std::int64_t bytesFor(int span, int newWidth) { return std::int64_t((span + 2) / 4 + 1) * 4 * newWidth * 3; }
    std::uint8_t* row(int r) { return rows.get() + (std::size_t(r / 4 % groups) * 4 + std::size_t(r % 4)) * rowBytes; }
};

// Output rows [begin, end) of a 24-bit picture. The rows of the horizontal pass that these rows
// read are made on demand, four at a time, into a small cache instead of a whole intermediate
// picture; they hold the bytes that the intermediate would, so both passes sum as before.
void resampleRows24(const SourceView& source, const UniformTaps& columns, const ContributorLists& rows, int newWidth,
    RowCache& cache, std::uint8_t* outBits, std::int64_t outRowLength, int begin, int end)
{
    std::vector<const std::uint8_t*> taps;
    for (int y = begin; y < end; ++y) {
        const int* idx = rows.index.data() + rows.first[y];
        const int n = rows.count[y];
        const auto [lo, hi] = std::minmax_element(idx, idx + n);
        for (int g = *lo / 4; g <= *hi / 4; ++g) {
            if (cache.held[std::size_t(g % cache.groups)] == g)
                continue;
            const std::uint8_t* in[4];
            std::uint8_t* out[4];
            for (int l = 0; l < 4; ++l) {
                // Past the last row the group repeats it; those results are never read.
                in[l] = source.bits + source.rowLength * std::min(g * 4 + l, source.height - 1);
                out[l] = cache.row(g * 4 + l);
            }
            ResampleFourRows(in, std::size_t(newWidth), columns.taps, columns.index.data(), columns.weight.data(),
                columns.spans.data(), cache.scratch.get(), out);
            cache.held[std::size_t(g % cache.groups)] = g;
        }
        taps.resize(std::size_t(n));
        for (int k = 0; k < n; ++k)
            taps[std::size_t(k)] = cache.row(idx[k]);
        SumRowsToBytes(taps.data(), rows.weight.data() + rows.first[y], n, cache.rowBytes, outBits + outRowLength * y);
    }
}

SourceView viewOf(const GlobalLockGuard& lock, const SourceView& like)
{
    SourceView view = like;
    view.header = lock.data();
    view.bits = FindDibBits(lock.data());
    view.width = DibWidth(lock.data());
    view.height = DibHeight(lock.data());
    view.rowLength = DibRowLength(lock.data());
    return view;
}

} // namespace

double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

double LanczosFilter(double t)
{
    t = std::fabs(t);
    return t < kLanczosSupport ? Sinc(t) * Sinc(t / 3.0) : 0.0;
}

double TriangleFilter(double t)
{
    t = std::fabs(t);
    return t < kTriangleSupport ? 1.0 - t : 0.0;
}

double HermiteFilter(double t)
{
    t = std::fabs(t);
    return t < kHermiteSupport ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
}

ContributorLists BuildContributorLists(int sourceLength, int newLength, ResampleFilter filter, double support)
{
    ContributorLists lists;
    if (sourceLength <= 0 || newLength <= 0)
        return lists;
    const double scale = double(newLength) / double(sourceLength);
    const bool shrinking = scale < 1.0;
    const double width = shrinking ? support / scale : support;
    const double fscale = shrinking ? 1.0 / scale : 1.0;
    lists.first.resize(std::size_t(newLength));
    lists.count.resize(std::size_t(newLength));
    lists.index.reserve(std::size_t(newLength) * std::size_t(2 * width + 1));
    lists.weight.reserve(lists.index.capacity());
    for (int i = 0; i < newLength; ++i) {
        const double center = i / scale;
        const int left = static_cast<int>(std::ceil(center - width));
        const int right = static_cast<int>(std::floor(center + width));
        lists.first[std::size_t(i)] = static_cast<int>(lists.index.size());
        lists.count[std::size_t(i)] = right - left + 1;
        for (int j = left; j <= right; ++j) {
            double weight = shrinking ? filter((center - j) / fscale) / fscale : filter(center - j);
            lists.index.push_back(mapSourceIndex(j, sourceLength));
            lists.weight.push_back(weight);
        }
    }
    return lists;
}

HGLOBAL ResampleDib(HGLOBAL dib, ResampleFilter filter, double support, int newWidth, int newHeight)
{
    if (!dib || !filter || !(support > 0.0 && support <= kLanczosSupport) || newWidth <= 0 || newHeight <= 0
        || newWidth > kMaxResizeSide || newHeight > kMaxResizeSide)
        return nullptr;
    GlobalLockGuard lock(dib);
    SourceView source;
    if (!viewSource(lock, dib, source))
        return nullptr;

    HPALETTE palette = nullptr;
    if (source.bitCount <= 8) {
        LOGPALETTE* block = AllocPaletteBlock();
        if (!block)
            return nullptr;
        block->palVersion = platform::kPaletteVersion;
        block->palNumEntries = static_cast<WORD>(source.colorCount);
        std::copy(source.colors, source.colors + source.colorCount, block->palPalEntry);
        palette = platform::CreatePalette(block);
        FreePaletteBlock(block);
    }
    struct PaletteGuard {
        HPALETTE p;
        ~PaletteGuard() { platform::DeletePalette(p); }
    } paletteGuard { palette };
    const PixelWriter writer { source.bitCount, palette };
    std::unique_ptr<PaletteExpander> expander;
    if (source.bitCount <= 8)
        expander = std::make_unique<PaletteExpander>(source);

    // The lists are built first: sizes whose lists cannot be held fail before any pixel work.
    UniformTaps columns;
    ContributorLists rows;
    try {
        columns = uniformTaps(BuildContributorLists(source.width, newWidth, filter, support));
        rows = BuildContributorLists(source.height, newHeight, filter, support);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const std::int64_t rowTaps = std::int64_t(rows.index.size()) / newHeight + 1;
    if (!expander) {
        HGLOBAL result = createLike(source, newWidth, newHeight);
        if (!result)
            return nullptr;
        GlobalLockGuard outLock(result);
        if (!outLock) {
            platform::GlobalFree(result);
            return nullptr;
        }
        std::uint8_t* outBits = FindDibBits(outLock.data());
        const std::int64_t outRow = DibRowLength(outLock.data());
        const std::int64_t work
            = std::int64_t(newWidth) * 3 * (rowTaps + std::int64_t(columns.taps) * source.height / newHeight + 1);
        // Each worker caches rows of the horizontal pass; together no more than the intermediate
        // picture of the two-pass form would hold.
        const int span = rowSpan(rows);
        const std::int64_t cacheBytes = RowCache::bytesFor(span, newWidth);
        const std::int64_t intermediate = std::int64_t(newWidth) * 3 * source.height;
        const int workers = static_cast<int>(std::max<std::int64_t>(
            1, std::min<std::int64_t>(RowSliceWorkers(newHeight, work), intermediate / cacheBytes)));
        // Each worker makes its own cache, so that no thread waits for the others' memory.
        std::atomic<bool> failed { false };
        RunRowSlices(newHeight, workers, [&](int begin, int end) {
            try {
                RowCache cache(span, source.width, newWidth);
                resampleRows24(source, columns, rows, newWidth, cache, outBits, outRow, begin, end);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        });
        if (failed) {
            platform::GlobalFree(result);
            return nullptr;
        }
        return result;
    }

    HGLOBAL inter = createLike(source, newWidth, source.height);
    if (!inter)
        return nullptr;
    {
        GlobalLockGuard interLock(inter);
        if (!interLock) {
            platform::GlobalFree(inter);
            return nullptr;
        }
        std::uint8_t* interBits = FindDibBits(interLock.data());
        std::int64_t interRow = DibRowLength(interLock.data());
        ForEachRowSlice(source.height, std::int64_t(newWidth) * 3 * columns.taps, [&](int begin, int end) {
            horizontalPass(source, columns, *expander, writer, interBits, interRow, newWidth, begin, end);
        });
    }

    HGLOBAL result = createLike(source, newWidth, newHeight);
    if (!result) {
        platform::GlobalFree(inter);
        return nullptr;
    }
    {
        GlobalLockGuard interLock(inter);
        GlobalLockGuard outLock(result);
        if (!interLock || !outLock) {
            platform::GlobalFree(inter);
            platform::GlobalFree(result);
            return nullptr;
        }
        SourceView interView = viewOf(interLock, source);
        std::uint8_t* outBits = FindDibBits(outLock.data());
        std::int64_t outRow = DibRowLength(outLock.data());
        ForEachRowSlice(newHeight, std::int64_t(newWidth) * 3 * rowTaps,
            [&](int begin, int end) { verticalPass(interView, rows, *expander, writer, outBits, outRow, begin, end); });
    }
    platform::GlobalFree(inter);
    return result;
}

HGLOBAL StepResizeDib(HGLOBAL dib, int newWidth, int newHeight)
{
    if (!dib || newWidth <= 0 || newHeight <= 0 || newWidth > kMaxResizeSide || newHeight > kMaxResizeSide)
        return nullptr;
    GlobalLockGuard lock(dib);
    SourceView source;
    if (!viewSource(lock, dib, source))
        return nullptr;
    std::vector<int> columns;
    try {
        columns.resize(static_cast<std::size_t>(newWidth));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    HGLOBAL result = createLike(source, newWidth, newHeight);
    if (!result)
        return nullptr;
    GlobalLockGuard outLock(result);
    if (!outLock) {
        platform::GlobalFree(result);
        return nullptr;
    }
    std::uint8_t* outBits = FindDibBits(outLock.data());
    const std::int64_t outRow = DibRowLength(outLock.data());

    // Source column of every output column, by the same error stepping as the rows. When
    // enlarging, the error term runs past the source's end before the last outputs; those repeat
    // the last source column and row rather than staying black.
    {
        std::int64_t error = 2 * std::int64_t(source.width) - newWidth;
        int sx = 0;
        for (int x = 0; x < newWidth; ++x) {
            columns[std::size_t(x)] = std::min(sx, source.width - 1);
            while (error >= 0) {
                ++sx;
                error -= 2 * std::int64_t(newWidth);
            }
            error += 2 * std::int64_t(source.width);
        }
    }
    std::int64_t error = 2 * std::int64_t(source.height) - newHeight;
    int sy = 0;
    for (int y = 0; y < newHeight; ++y) {
        const std::uint8_t* from = source.bits + source.rowLength * std::min(sy, source.height - 1);
        std::uint8_t* to = outBits + outRow * y;
        for (int x = 0; x < newWidth; ++x) {
            int sx = columns[std::size_t(x)];
            DWORD value = 0;
            ReadRowPixel(sx, value, from, source.bitCount);
            WriteRowPixel(x, value, to, source.bitCount);
        }
        while (error >= 0) {
            ++sy;
            error -= 2 * std::int64_t(newHeight);
        }
        error += 2 * std::int64_t(source.height);
    }
    return result;
}

HGLOBAL ResizeDib(HGLOBAL dib, int newWidth, int newHeight, DWORD flags)
{
    if (!(flags & RESIZE_FILTERED))
        return StepResizeDib(dib, newWidth, newHeight);
    // Filtering a whole photo takes a while; on the window's thread the pointer says so (the
    // window layer shows nothing for other threads).
    const platform::WaitCursor wait;
    if (flags & RESIZE_TRIANGLE)
        return ResampleDib(dib, TriangleFilter, kTriangleSupport, newWidth, newHeight);
    return ResampleDib(dib, LanczosFilter, kLanczosSupport, newWidth, newHeight);
}

} // namespace app
