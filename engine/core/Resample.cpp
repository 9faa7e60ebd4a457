// Resized copies of packed DIBs.
#include "engine/core/Resample.h"

#include "engine/core/Dib.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

using platform::GlobalLockGuard;
using platform::PALETTEENTRY;

// Resizes packed DIBs in two ways, both giving a new block at the source's depth with its colour
// table. The filtered way weighs neighbouring samples: BuildContributions turns a kernel into a
// weight list for each target position, and ResampleDib applies such lists across the rows into an
// intermediate DIB, then down its columns into the result. The stepping way copies whole pixels
// picked by steppingIndices and mixes no colours. Both accept just the sources resizableSource
// allows, and ResizeDib chooses between them by flags.
double TriangleFilter(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

double Sinc(double x)
{
    // The kernel's pi is this short constant, not full precision, so results match the engine's.
    constexpr double kPi = 3.141592;
    // The limit at zero, where the quotient below would be 0 / 0.
    if (x == 0.0)
        return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

double Lanczos3Filter(double x)
{
    // The cut at 3 must agree with the support of 3.0 that ResizeDibFiltered passes: a smaller
    // support would drop samples that still have weight.
    if (std::fabs(x) >= 3.0)
        return 0.0;
    return Sinc(x) * Sinc(x * 0.3333333333333333);
}

// Both sizes must be positive, since scale is divided by and the clamp needs a last index of at
// least 0. When shrinking, the kernel is stretched by 1 / scale so that it covers all the source
// samples merging into one target, and its weights are multiplied by scale to keep their sum near
// 1. Shrinking 4 to 2 with the triangle gives scale 0.5 and width 2; target 1 has centre 2, and
// samples 0 to 4 weigh 0, 0.25, 0.5, 0.25, 0.
std::vector<std::vector<Contribution>> BuildContributions(
    int sourceSize, int targetSize, ResampleKernel kernel, double support)
{
    double scale = static_cast<double>(targetSize) / sourceSize;
    double width = scale >= 1.0 ? support : support / scale;
    std::vector<std::vector<Contribution>> lists(static_cast<std::size_t>(targetSize));
    for (int i = 0; i < targetSize; ++i) {
        double centre = i / scale;
        int left = static_cast<int>(std::ceil(centre - width));
        int right = static_cast<int>(std::floor(centre + width));
        auto& list = lists[static_cast<std::size_t>(i)];
        list.reserve(static_cast<std::size_t>(right - left + 1));
        for (int j = left; j <= right; ++j) {
            double weight = scale >= 1.0 ? kernel(centre - j) : kernel((centre - j) * scale) * scale;
            // The two edges mirror differently: on the left -1 becomes 1, leaving sample 0
            // unrepeated, while on the right, with 4 samples, 4 becomes 3 and repeats the last
            // one.
            int index = j < 0 ? -j : j >= sourceSize ? 2 * sourceSize - j - 1 : j;
            // A source narrower than the kernel mirrors past its other edge: keep such samples inside.
            index = std::clamp(index, 0, sourceSize - 1);
            list.push_back({ index, weight });
        }
    }
    return lists;
}

namespace {

bool resizableSource(const void* header, std::size_t size)
{
    // Soundness is tested first because the later tests read header fields. Rows are addressed by
    // a fixed stride, which compressed data lacks, and depths of 16 and 32 are refused.
    if (!IsDibSound(header, size) || IsCoreHeader(header)
        || static_cast<const BITMAPINFOHEADER*>(header)->biCompression != platform::BI_RGB)
        return false;
    unsigned bits = DibBitCount(header);
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// A DIB of the size at the source's depth with the source's colour table.
HGLOBAL makeTarget(const void* source, int width, int height)
{
    unsigned colors = DibNumColors(source);
    if (!colors)
        return CreateEmptyDib(width, height, static_cast<int>(DibBitCount(source)));
    HGLOBAL out = CreateDibWithVgaTable(static_cast<int>(DibBitCount(source)), width, height, static_cast<int>(colors));
    GlobalLockGuard lock(out);
    if (!lock) {
        platform::GlobalFree(out);
        return nullptr;
    }
    // The new header takes 40 bytes, but the source's may be longer, so its table is found through
    // its own header size. Keeping the table in the same order keeps pixel indices meaningful.
    std::memcpy(lock.bytes() + 40, static_cast<const std::uint8_t*>(source) + DibHeaderSize(source),
        std::size_t(std::min(colors, 256u)) * 4);
    return out;
}

// The colour table as palette entries: a DIB stores blue, green, red, so the bytes are swapped
// into red, green, blue.
struct Table {
    std::vector<PALETTEENTRY> entries;
    explicit Table(const void* header)
    {
        unsigned n = std::min(DibNumColors(header), 256u);
        const auto* t = static_cast<const std::uint8_t*>(header) + DibHeaderSize(header);
        for (unsigned i = 0; i < n; ++i)
            entries.push_back({ t[4 * i + 2], t[4 * i + 1], t[4 * i], 0 });
    }
};

// Samples of one stored row as blue, green, red triples.
void decodeRow(const std::uint8_t* row, int width, int bits, const Table& table, std::uint8_t* out)
{
    for (int x = 0; x < width; ++x, out += 3) {
        if (bits == 24) {
            std::memcpy(out, row + 3 * x, 3);
            continue;
        }
        unsigned index = GetRowPixelOfDepth(x, row, bits);
        // An index beyond the table reads as black instead of running past the entries.
        PALETTEENTRY e = index < table.entries.size() ? table.entries[index] : PALETTEENTRY { 0, 0, 0, 0 };
        out[0] = e.peBlue, out[1] = e.peGreen, out[2] = e.peRed;
    }
}

class Encoder {
public:
    Encoder(int bits, HPALETTE palette)
        : bits_(bits)
        , palette_(palette)
    {
    }
    void put(std::uint8_t* row, int x, const double sums[3])
    {
        std::uint8_t bgr[3];
        // The Lanczos kernel has negative weights, so sums near sharp edges can fall below 0 or
        // pass 255. Clamping must precede the cast, which then drops the fraction: 254.9 is stored
        // as 254.
        for (int c = 0; c < 3; ++c)
            bgr[c] = static_cast<std::uint8_t>(std::clamp(sums[c], 0.0, 255.0));
        if (bits_ == 24) {
            std::memcpy(row + 3 * x, bgr, 3);
            return;
        }
        // A blended colour is seldom in the table, so the nearest palette index stands for it.
        SetRowPixelOfDepth(
            x, row, bits_, platform::GetNearestPaletteIndex(palette_, platform::RGB(bgr[2], bgr[1], bgr[0])));
    }

private:
    int bits_;
    HPALETTE palette_;
};

} // namespace

HGLOBAL ResampleDib(HGLOBAL dib, ResampleKernel kernel, double support, int newWidth, int newHeight)
{
    if (newWidth <= 0 || newHeight <= 0 || !kernel)
        return nullptr;
    GlobalLockGuard source(dib);
    if (!source || !resizableSource(source.data(), platform::GlobalSize(dib)))
        return nullptr;
    const void* sh = source.data();
    int width = DibWidth(sh), height = DibHeight(sh), bits = static_cast<int>(DibBitCount(sh));
    // The intermediate already has the new width but still the old height. It is stored at the
    // source's depth, so for a palette picture the second pass blends colours already matched to
    // the palette.
    HGLOBAL middle = makeTarget(sh, newWidth, height);
    if (!middle)
        return nullptr;
    HPALETTE palette = nullptr;
    // A 24-bit source has no table and leaves the palette null; the encoder does not consult it at
    // that depth.
    if (DibNumColors(sh)) {
        LOGPALETTE* record = CreateLogPalette(nullptr, 0);
        palette = CreateDibPalette(dib, record, kPaletteHalftone, 256, 0);
        FreeIfSet(record);
    }
    Table table(sh);
    Encoder encoder(bits, palette);
    std::vector<std::uint8_t> samples;

    // Across: every source row into the intermediate, one contribution list per target column.
    {
        auto lists = BuildContributions(width, newWidth, kernel, support);
        GlobalLockGuard mid(middle);
        std::size_t inStride = DibStride(sh), outStride = DibStride(mid.data());
        samples.resize(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            // Row y goes to row y, so the bottom-up storage order does not matter in this pass.
            decodeRow(FindDibBits(sh) + inStride * y, width, bits, table, samples.data());
            std::uint8_t* out = FindDibBits(mid.data()) + outStride * y;
            for (int i = 0; i < newWidth; ++i) {
                double sums[3] = { 0, 0, 0 };
                for (const Contribution& c : lists[static_cast<std::size_t>(i)])
                    for (int k = 0; k < 3; ++k)
                        sums[k] += c.weight * samples[static_cast<std::size_t>(c.index) * 3 + k];
                encoder.put(out, i, sums);
            }
        }
    }

    // Down: every column of the intermediate, one contribution list per target row.
    HGLOBAL result = nullptr;
    {
        GlobalLockGuard mid(middle);
        result = makeTarget(mid.data(), newWidth, newHeight);
        GlobalLockGuard out(result);
        if (out) {
            // Rows are counted from the top: stored row height - 1 - y.
            auto lists = BuildContributions(height, newHeight, kernel, support);
            std::size_t midStride = DibStride(mid.data()), outStride = DibStride(out.data());
            // Each target row draws on several source rows, so the whole intermediate is decoded
            // once, top row first, at three bytes a pixel. The flip matters because mirroring
            // differs at the two ends. With height 4, row 0 here is stored row 3.
            std::vector<std::uint8_t> rows(static_cast<std::size_t>(newWidth) * 3 * height);
            for (int y = 0; y < height; ++y)
                decodeRow(FindDibBits(mid.data()) + midStride * (height - 1 - y), newWidth, bits, table,
                    rows.data() + static_cast<std::size_t>(y) * newWidth * 3);
            for (int t = 0; t < newHeight; ++t) {
                std::uint8_t* target = FindDibBits(out.data()) + outStride * (newHeight - 1 - t);
                const auto& list = lists[static_cast<std::size_t>(t)];
                for (int x = 0; x < newWidth; ++x) {
                    double sums[3] = { 0, 0, 0 };
                    for (const Contribution& c : list)
                        for (int k = 0; k < 3; ++k)
                            sums[k] += c.weight * rows[(static_cast<std::size_t>(c.index) * newWidth + x) * 3 + k];
                    encoder.put(target, x, sums);
                }
            }
        }
    }
    // Reached whether or not the second pass ran, so the intermediate is released on failure too.
    platform::GlobalFree(middle);
    platform::DeletePalette(palette);
    return result;
}

HGLOBAL ResizeDibFiltered(HGLOBAL dib, int newWidth, int newHeight, bool triangle)
{
    // A filtered resize of a photo takes long enough to show that the program is busy.
    platform::WaitCursor busy;
    // Each support is the distance at which its kernel reaches zero, so the two must change
    // together.
    return triangle ? ResampleDib(dib, TriangleFilter, 1.0, newWidth, newHeight)
                    : ResampleDib(dib, Lanczos3Filter, 3.0, newWidth, newHeight);
}

HGLOBAL ResizeDib(HGLOBAL dib, int newWidth, int newHeight, unsigned flags)
{
    // The triangle flag counts only together with the filtered flag; alone it still leads to
    // stepping.
    if (flags & kResizeFiltered)
        return ResizeDibFiltered(dib, newWidth, newHeight, (flags & kResizeTriangle) != 0);
    return ResizeDibStepping(dib, newWidth, newHeight);
}

namespace {
// The source positions a line-drawing error term picks for each target position. When
// enlarging, the term reaches the end of the source before the last targets; those repeat the
// last source position instead of being left empty.
std::vector<int> steppingIndices(int sourceSize, int targetSize)
{
    std::vector<int> out(static_cast<std::size_t>(targetSize));
    // Sizes are doubled to keep the term in whole numbers. Shrinking 4 to 2 starts at 6: target 0
    // takes source 0, two steps bring the term to -2, adding 8 restores 6, and target 1 takes
    // source 2. Enlarging 2 to 4 gives 0, 1, 1, 1, the last held by the min.
    long error = 2L * sourceSize - targetSize;
    int index = 0;
    for (int t = 0; t < targetSize; ++t) {
        out[static_cast<std::size_t>(t)] = std::min(index, sourceSize - 1);
        while (error >= 0) {
            ++index;
            error -= 2L * targetSize;
        }
        error += 2L * sourceSize;
    }
    return out;
}
} // namespace

// The two rows must not overlap, and the target must have room for targetWidth pixels. A null row
// or a width of 0 or less leaves the target untouched.
void ScaleDibRow(const std::uint8_t* source, int sourceWidth, std::uint8_t* target, int targetWidth, int bits)
{
    if (!source || !target || sourceWidth <= 0 || targetWidth <= 0)
        return;
    auto columns = steppingIndices(sourceWidth, targetWidth);
    // From 8 bits up a pixel fills whole bytes and can be copied as such; below that several share
    // a byte, so they go through the row accessors.
    if (bits >= 8) {
        int bytes = bits / 8;
        for (int x = 0; x < targetWidth; ++x)
            std::memcpy(target + x * bytes, source + columns[static_cast<std::size_t>(x)] * bytes,
                static_cast<std::size_t>(bytes));
        return;
    }
    for (int x = 0; x < targetWidth; ++x)
        SetRowPixelOfDepth(x, target, bits, GetRowPixelOfDepth(columns[static_cast<std::size_t>(x)], source, bits));
}

HGLOBAL ResizeDibStepping(HGLOBAL dib, int newWidth, int newHeight)
{
    if (newWidth <= 0 || newHeight <= 0)
        return nullptr;
    GlobalLockGuard source(dib);
    if (!source || !resizableSource(source.data(), platform::GlobalSize(dib)))
        return nullptr;
    const void* sh = source.data();
    int width = DibWidth(sh), height = DibHeight(sh), bits = static_cast<int>(DibBitCount(sh));
    HGLOBAL result = makeTarget(sh, newWidth, newHeight);
    GlobalLockGuard out(result);
    if (!out) {
        platform::GlobalFree(result);
        return nullptr;
    }
    // Rows are picked in stored order on both sides, so no flip is needed. Indices are copied
    // unchanged and stay valid because makeTarget copied the table, which is why no palette is
    // made here.
    auto rows = steppingIndices(height, newHeight);
    std::size_t inStride = DibStride(sh), outStride = DibStride(out.data());
    for (int t = 0; t < newHeight; ++t)
        ScaleDibRow(FindDibBits(sh) + inStride * rows[static_cast<std::size_t>(t)], width,
            FindDibBits(out.data()) + outStride * t, newWidth, bits);
    return result;
}

} // namespace engine
