// Free functions over packed DIBs (header, colour table and bottom-up rows in one movable
// block) and over palettes: header queries, pixel addressing, creation and copies, standard
// palettes, depth conversion and dithering, the BMP writer, palette files and alpha flattening.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

using platform::BITMAPINFOHEADER;
using platform::COLORREF;
using platform::HGLOBAL;
using platform::HPALETTE;
using platform::LOGPALETTE;
using platform::RECT;

class CImageDoc;

// Palette kinds.
enum PaletteType {
    kPaletteHalftone = 0,
    kPaletteUniform = 1,
    kPaletteOptimized = 2,
    kPaletteMedianCut = 3,
    kPaletteCustom = 4
};

// The 20 static colours (red, green, blue).
inline constexpr const auto& kStaticColors = platform::kStaticSystemColors;

// Header queries. A header whose size is 12 is a core header; any other is read as an info header.
bool IsCoreHeader(const void* header);
unsigned DibNumColors(const void* header);
unsigned DibNumColorsOfHandle(HGLOBAL dib);
unsigned DibBitCountOfHandle(HGLOBAL dib);
unsigned GetDibBitCount(HGLOBAL dib);
unsigned GetDibCompression(HGLOBAL dib);
std::int32_t DibWidth(const void* header);
std::int32_t DibHeight(const void* header);
unsigned DibBitCount(const void* header);
std::uint32_t DibHeaderSize(const void* header);
std::size_t DibPaletteSize(const void* header);
std::uint8_t* FindDibBits(void* header);
const std::uint8_t* FindDibBits(const void* header);
// Bytes of one stored row.
std::size_t DibStride(const void* header);
bool GetDibInfoHeader(HGLOBAL dib, BITMAPINFOHEADER* out);
// Locks the block and gives the header, the colour table and the pixel area; false when the
// lock fails (nothing then stays locked).
bool LockDibParts(HGLOBAL dib, BITMAPINFOHEADER** header, std::uint8_t** colors, std::uint8_t** bits);

// Whether a block of this size holds a sound, uncompressed or compressed DIB: a known header
// size within the block, positive dimensions, a known depth, a colour table and (for
// uncompressed DIBs) every row inside the block. Stored forms from files pass through it.
bool IsDibSound(const void* block, std::size_t size);
bool IsDibHandleSound(HGLOBAL dib);

// Creation and copies.
HGLOBAL CreateEmptyDib(int width, int height, int bits);
HGLOBAL CreateDibWithVgaTable(int bits, int width, int height, int colors);
HGLOBAL CreateDeepDib(int width, int height, int bits, unsigned compression);
HGLOBAL DuplicateDib(HGLOBAL dib);
HGLOBAL CopyDibHandle(HGLOBAL dib);
HGLOBAL CoreHeaderToInfo(HGLOBAL dib);
HGLOBAL SwapRedBlue(HGLOBAL dib);

// Pixel addressing: y from the top, row counts stored rows from the bottom.
std::uint8_t* DibPixelAddress(void* header, int x, int y);
std::uint8_t* DibRowPixelAddress(void* header, int x, int row);
// Pixel values: palette index for 1, 4 and 8 bits, COLORREF for 24 and 32 bits; -1 outside.
long GetDibPixel(const void* header, int x, int y);
bool SetDibPixel(void* header, int x, int y, COLORREF value);
std::uint32_t GetRowPixelOfDepth(int x, const std::uint8_t* row, int bits);
void SetRowPixelOfDepth(int x, std::uint8_t* row, int bits, std::uint32_t value);
inline std::uint8_t LowNibble(std::uint8_t b)
{
    return b & 0x0F;
}
inline std::uint8_t HighNibble(std::uint8_t b)
{
    return b >> 4;
}
inline std::uint8_t SetLowNibble(std::uint8_t b, unsigned v)
{
    return static_cast<std::uint8_t>((b & 0xF0) | (v & 0x0F));
}
inline std::uint8_t SetHighNibble(std::uint8_t b, unsigned v)
{
    return static_cast<std::uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
}
// The colour of the table entry (red, green, blue as COLORREF); black beyond the table.
COLORREF DibTableColor(const void* header, unsigned index);

// Palettes. Heap palette records are kPaletteBlockBytes long.
LOGPALETTE* CreateLogPalette(HPALETTE palette, unsigned count);
void FreeIfSet(LOGPALETTE*& record);
unsigned GetPaletteEntriesInto(HPALETTE palette, LOGPALETTE* out, unsigned count);
void FillUniformLogPalette(LOGPALETTE* out);
LOGPALETTE* CreateUniformLogPalette();
HPALETTE CreateUniformPalette();
HPALETTE CreateVga16Palette();
HPALETTE CreateVga16UniformPalette();
HPALETTE CreateTwoColorPalette();
// The halftone palette of this system: the 20 static colours, the 216-colour cube and a grey ramp.
HPALETTE CreateHalftonePalette();
unsigned GetHalftonePaletteEntries(LOGPALETTE* out);
LOGPALETTE* CreateStandardLogPalette(int kind);
LOGPALETTE* CreateStandardLogPaletteSized(int colors);
HPALETTE PaletteFromEntries(const platform::PALETTEENTRY* entries, unsigned count);
void SetDibColorTableFromPalette(void* header, HPALETTE palette, bool usePaletteIndices);
HGLOBAL SetDibColorTable(HGLOBAL dib, HPALETTE palette);
HGLOBAL RemapDibToPalette(HGLOBAL dib, HPALETTE palette);
// Fills out (version, count, entries) and returns a palette object for the DIB; null when the
// combination of kind and colour count gives none.
HPALETTE CreateDibPalette(HGLOBAL dib, LOGPALETTE* out, int kind, int colors, int reservedColors);
HPALETTE CreateOptimizedPalette(HGLOBAL dib, LOGPALETTE* out, int colors, int reservedColors);
HPALETTE CreateMedianCutPalette(HGLOBAL dib, LOGPALETTE* out, int colors);
// A heap copy (kPaletteBlockBytes) of the palette sorted by use, most used first, flags cleared.
LOGPALETTE* GetDibPaletteByUsage(HGLOBAL dib, HPALETTE palette);
// Reads a palette file (red, green, blue triples, at most 256) into the master palette.
bool ReadPaletteFile(const std::string& path);

// Conversions.
HGLOBAL ConvertDibTo24(HGLOBAL dib);
HGLOBAL ReduceDibDepth(HGLOBAL dib, int bits, int kind, int reservedColors, const LOGPALETTE* custom);
HGLOBAL RecolorPaletteDib(HGLOBAL dib, int bits, int kind, int reservedColors);
HGLOBAL DitherDib(HGLOBAL dib, HPALETTE palette, const LOGPALETTE* record);
HGLOBAL MapDibToPalette(HGLOBAL dib, HPALETTE palette, int bits);
// A run-length (BI_RLE4 or BI_RLE8) copy of an uncompressed DIB of the matching depth, 4 or 8 bits;
// null for any other pairing.
HGLOBAL RunLengthCopy(HGLOBAL dib, unsigned compression);

// Files.
bool WriteBmpFile(HGLOBAL dib, const std::string& path, const CImageDoc* document);

// Alpha and colour counting. The alpha buffer is width x height bytes, rows from the top.
void ApplyAlphaMatte(HGLOBAL dib, long matteColor, const std::uint8_t* alpha);
int MinimumDepthForColors(HGLOBAL dib);

} // namespace engine
