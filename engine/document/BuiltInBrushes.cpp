// The built-in brush table, the current brush, the brush preview and the picker strips.
#include "engine/document/BuiltInBrushes.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/brush_mask.h"
#include "engine/pixel/paint_core.h"
#include "platform/gdi.h"

#include <algorithm>
#include <cstring>

namespace engine {

// Owns the table of built-in brushes, decides which brush is current, and draws brushes and
// patterns as pictures for a picker. Loading fills the table and registers the current-brush
// lookup as a callback, so a change to the index or the custom-brush switch takes effect at the
// next lookup. The preview shrinks one mask to a given box, while the strips copy masks or
// patterns unscaled into fixed cells of one packed DIB. The brush strip reads the table, so cells
// stay blank until the brushes are loaded.
int CurrentBrushIndex = 5;
int CustomBrushOn = 0;
CGBrushGenerated* CustomBrush = nullptr;

namespace {

// Owning pointers; a null slot is a brush that is not loaded, and readers have to skip it.
CGBrush* g_brushes[kBuiltInBrushCount] = {};

constexpr std::size_t kInfoHeader = sizeof(platform::BITMAPINFOHEADER);
constexpr int kBrushStripStride = kBrushStripWidth; // 840, already a multiple of 4
constexpr int kPatternStripStride = kPatternStripWidth * 3; // 5292, already a multiple of 4

// Where a side of `size` lands in a cell: centred when it fits, else `start` of the source.
struct CellSpan {
    int dest;
    int source;
    int length;
};
// With the 28-pixel cell, a size of 20 gives dest 4, source 0, length 20. A size of 40 fills the
// cell from source 6 when centre-cropped, or from source 0 otherwise.
CellSpan fitInCell(int size, bool centreCrop)
{
    if (size <= kPickerCell)
        return {(kPickerCell - size) / 2, 0, size};
    return {0, centreCrop ? (size - kPickerCell) / 2 : 0, kPickerCell};
}

// On success the block is returned still locked, with `pixels` pointing past the header and colour
// table; the caller writes through it and must then unlock. A negative height makes the rows
// top-down.
platform::HGLOBAL newPackedDib(int width, int height, int bits, int colours, std::size_t imageSize, void** pixels)
{
    // For the brush strip this is 40 + 256 * 4 + 840 * 28 = 24584 bytes.
    const std::size_t total = kInfoHeader + static_cast<std::size_t>(colours) * sizeof(platform::RGBQUAD) + imageSize;
    // GHND zero-fills the block, so cells that are never drawn hold zeros: white through the brush
    // strip's table, black in the 24-bit pattern strip.
    platform::HGLOBAL block = platform::GlobalAlloc(platform::GHND, total);
    if (!block)
        return nullptr;
    auto* base = static_cast<std::uint8_t*>(platform::GlobalLock(block));
    if (!base) {
        platform::GlobalFree(block);
        return nullptr;
    }
    platform::BITMAPINFOHEADER header {};
    header.biSize = static_cast<platform::DWORD>(kInfoHeader);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<platform::WORD>(bits);
    header.biSizeImage = static_cast<platform::DWORD>(imageSize);
    header.biClrUsed = static_cast<platform::DWORD>(colours);
    std::memcpy(base, &header, kInfoHeader);
    *pixels = base + kInfoHeader + static_cast<std::size_t>(colours) * sizeof(platform::RGBQUAD);
    return block;
}

} // namespace

void LoadBuiltInBrushes()
{
    // Every slot is null after this, so a brush that fails to load below leaves a null slot rather
    // than an old pointer.
    FreeBuiltInBrushes();
    for (int i = 0; i < kBuiltInBrushCount; ++i) {
        auto* brush = new CGBrush;
        if (brush->LoadResource(kBuiltInBrushNames[i]))
            g_brushes[i] = brush;
        else
            delete brush;
    }
    BrushMaskCachesReset();
    SetCurrentBrushSource(GetCurrentBrush);
}

// Pointers handed out earlier by the lookups dangle after this. Nulling the slots makes a repeated
// call harmless.
void FreeBuiltInBrushes()
{
    for (CGBrush*& brush : g_brushes) {
        delete brush;
        brush = nullptr;
    }
}

void FreeCustomBrush()
{
    delete CustomBrush;
    CustomBrush = nullptr;
    // With the switch off, the current brush falls back to the built-in index.
    CustomBrushOn = 0;
}

CGBrush* GetBuiltInBrush(int index)
{
    return index >= 0 && index < kBuiltInBrushCount ? g_brushes[index] : nullptr;
}

// The result is borrowed, and for a custom brush it points inside that object, so it must not be
// deleted. It is null when the index is out of range or its slot is empty.
CGBrush* GetCurrentBrush()
{
    if (CustomBrushOn && CustomBrush)
        return &CustomBrush->brush;
    return GetBuiltInBrush(CurrentBrushIndex);
}

// The caller owns the returned image.
CDibImage* MakeBrushPreview(const CGBrush* brush, int left, int top, int right, int bottom)
{
    if (!brush || !brush->mask)
        return nullptr;
    const int W = right - left;
    const int H = bottom - top;
    if (W <= 0 || H <= 0)
        return nullptr;
    const TempBuf* mask = brush->mask;
    const int w = mask->width;
    const int h = mask->height;
    // The step rounds up so the whole mask fits: 50 pixels into a box of 20 gives (50 + 19) / 20 =
    // 3, hence 16 columns starting at x 2. The minimum of 1 keeps small masks at their own size.
    const int step = std::max({(w + W - 1) / W, (h + H - 1) / H, 1});
    auto* image = new CDibImage;
    if (!image->CreateGray8(W, H)) {
        delete image;
        return nullptr;
    }
    const int x0 = std::max(0, W / 2 - w / (2 * step));
    const int y0 = std::max(0, H / 2 - h / (2 * step));
    const int columns = std::min(w / step, W - x0);
    const int rowEnd = std::min(y0 + h / step, H);
    for (int y = 0; y < H; ++y) {
        std::uint8_t* row = image->GetPixelAddress(0, y);
        if (!row)
            continue;
        // White goes in before the range test, so rows above and below the brush are blank too.
        std::memset(row, 255, static_cast<std::size_t>(W));
        if (y < y0 || y >= rowEnd)
            continue;
        const std::uint8_t* src = mask->data + static_cast<std::size_t>(y - y0) * step * w;
        for (int i = 0; i < columns; ++i)
            row[x0 + i] = static_cast<std::uint8_t>(255 - src[i * step]);
    }
    return image;
}

platform::HGLOBAL CreateBrushStripDib()
{
    void* pixels = nullptr;
    const std::size_t imageSize = static_cast<std::size_t>(kBrushStripStride) * kPickerCell;
    platform::HGLOBAL block = newPackedDib(kBrushStripWidth, -kPickerCell, 8, 256, imageSize, &pixels);
    if (!block)
        return nullptr;
    // The colour table ends where the pixels begin, so it is found by stepping back 256 entries.
    auto* table = reinterpret_cast<platform::RGBQUAD*>(static_cast<std::uint8_t*>(pixels) - 256 * sizeof(platform::RGBQUAD));
    for (int i = 0; i < 256; ++i) {
        // The reversed grey ramp lets mask bytes be copied unchanged: 0 shows white and 255 black.
        const auto grey = static_cast<platform::BYTE>(255 - i);
        table[i] = {grey, grey, grey, 0};
    }
    auto* bits = static_cast<std::uint8_t*>(pixels);
    for (int slot = 0; slot < kBuiltInBrushCount; ++slot) {
        const CGBrush* brush = g_brushes[slot];
        if (!brush || !brush->mask)
            continue;
        const TempBuf* mask = brush->mask;
        // Oversized masks show their top-left corner; the source offset is then 0, which is why
        // the copy below ignores it.
        const CellSpan across = fitInCell(mask->width, false);
        const CellSpan down = fitInCell(mask->height, false);
        for (int r = 0; r < down.length; ++r) {
            std::uint8_t* dest = bits + static_cast<std::size_t>(down.dest + r) * kBrushStripStride
                + slot * kPickerCell + across.dest;
            std::memcpy(dest, mask->data + static_cast<std::size_t>(r) * mask->width, static_cast<std::size_t>(across.length));
        }
    }
    platform::GlobalUnlock(block);
    return block;
}

platform::HGLOBAL CreatePatternStripDib(const std::vector<const CDibImage*>& patterns)
{
    void* pixels = nullptr;
    const std::size_t imageSize = static_cast<std::size_t>(kPatternStripStride) * kPickerCell;
    platform::HGLOBAL block = newPackedDib(kPatternStripWidth, kPickerCell, 24, 0, imageSize, &pixels);
    if (!block)
        return nullptr;
    auto* bits = static_cast<std::uint8_t*>(pixels);
    // Patterns beyond the last cell are left out.
    const int cells = std::min<int>(static_cast<int>(patterns.size()), kPatternStripCells);
    for (int n = 0; n < cells; ++n) {
        const CDibImage* pattern = patterns[static_cast<std::size_t>(n)];
        if (!pattern || pattern->height <= 0 || pattern->width <= 0)
            continue;
        const CellSpan across = fitInCell(pattern->width, true);
        const CellSpan down = fitInCell(pattern->height, true);
        for (int r = 0; r < down.length; ++r) {
            // Bottom-up rows: cell row k (from the top) is stored row 27 - k.
            std::uint8_t* dest = bits + static_cast<std::size_t>(kPickerCell - 1 - (down.dest + r)) * kPatternStripStride
                + static_cast<std::size_t>(n * kPickerCell + across.dest) * 3;
            for (int c = 0; c < across.length; ++c) {
                platform::COLORREF colour = 0;
                pattern->GetPixelRGB(across.source + c, down.source + r, &colour);
                // 24-bit DIB pixels are stored blue, green, red.
                dest[3 * c] = platform::GetBValue(colour);
                dest[3 * c + 1] = platform::GetGValue(colour);
                dest[3 * c + 2] = platform::GetRValue(colour);
            }
        }
    }
    platform::GlobalUnlock(block);
    return block;
}

} // namespace engine
