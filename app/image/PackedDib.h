// Packed DIBs: one movable block holding a bitmap header, its colour table and the pixel rows
// bottom row first, each row padded to 4 bytes; plus the palette tables that go with them.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace app {

using platform::BYTE;
using platform::COLORREF;
using platform::DWORD;
using platform::HGLOBAL;
using platform::HPALETTE;
using platform::LOGPALETTE;
using platform::LONG;
using platform::PALETTEENTRY;
using platform::WORD;

// Shows message 10854 (memory is too low) in a message box with an OK button.
void ShowLowMemoryMessage();

// --- Header queries on a locked block. A header of size 12 is a core header, any other size an
// information header. Callers make sure the block is sound (IsDibBlockSound) before addressing pixels.
LONG DibWidth(const void* header);
LONG DibHeight(const void* header);
WORD DibBitCountOf(const void* header);
DWORD DibCompressionOf(const void* header);
WORD DibNumColors(const void* header);
// The same count under the name the file readers and GetDibInfoHeader use.
WORD DibHeaderNumColors(const void* header);
DWORD DibPaletteSize(const void* header);
DWORD DibColorTableSize(const void* header);
const std::uint8_t* FindDibBits(const void* header);
const std::uint8_t* DibBitsAddress(const void* header);
const std::uint8_t* DibPixelAddress(const void* header, int x, int y);
const std::uint8_t* DibPixelAddressBottomUp(const void* header, int x, int y);
inline std::uint8_t* FindDibBits(void* header)
{
    return const_cast<std::uint8_t*>(FindDibBits(static_cast<const void*>(header)));
}
inline std::uint8_t* DibBitsAddress(void* header)
{
    return const_cast<std::uint8_t*>(DibBitsAddress(static_cast<const void*>(header)));
}
inline std::uint8_t* DibPixelAddress(void* header, int x, int y)
{
    return const_cast<std::uint8_t*>(DibPixelAddress(static_cast<const void*>(header), x, y));
}
inline std::uint8_t* DibPixelAddressBottomUp(void* header, int x, int y)
{
    return const_cast<std::uint8_t*>(DibPixelAddressBottomUp(static_cast<const void*>(header), x, y));
}
// Row length in bytes of the header's rows.
std::int64_t DibRowLength(const void* header);

// True when the block of `size` bytes holds a whole DIB: header size 12, 40, 52, 56, 108 or 124, a
// depth of 1, 4, 8, 16, 24 or 32 bits, non-negative dimensions, and masks, colour table and pixel
// rows (for RLE data: the declared image size) all inside the block. Nothing else may address its
// pixels.
bool IsDibBlockSound(const void* data, std::size_t size);
// The same for a handle (locks it for the check).
bool IsDibHandleSound(HGLOBAL dib);

// --- Header queries on a handle (0 for a null handle).
LONG DibHandleWidth(HGLOBAL dib);
LONG DibHandleHeight(HGLOBAL dib);
WORD DibBitCount(HGLOBAL dib);
// Colour-table entries of a paletted depth: 2, 16 or 256 for 1, 4 or 8 bits, else 0.
WORD ColorCountForDepth(int bitCount);
// ColorCountForDepth of the handle's bit count (0 for a null handle).
WORD DibColorCount(HGLOBAL dib);

// --- Pixel access: values are palette indices for 1, 4 and 8 bits and COLORREF for 24 bits.
// Return 1 for those depths, 0 (touching nothing) for any other.
int GetDibPixel(int x, int y, DWORD& value, const void* header);
int SetDibPixel(int x, int y, DWORD value, void* header);

inline void SetHighNibble(std::uint8_t* byte, unsigned value)
{
    *byte = static_cast<std::uint8_t>((*byte & 0x0F) | ((value & 0x0F) << 4));
}
inline void SetLowNibble(std::uint8_t* byte, unsigned value)
{
    *byte = static_cast<std::uint8_t>((*byte & 0xF0) | (value & 0x0F));
}
inline unsigned GetHighNibble(std::uint8_t byte)
{
    return byte >> 4;
}
inline unsigned GetLowNibble(std::uint8_t byte)
{
    return byte & 0x0F;
}

// Pixel x of a row; inline because every pixel loop runs through them.
inline int ReadRowPixel(int x, DWORD& value, const std::uint8_t* row, int bitCount)
{
    switch (bitCount) {
    case 1:
        value = (row[x >> 3] >> (7 - (x & 7))) & 1;
        return 1;
    case 4:
        value = (x & 1) ? GetLowNibble(row[x >> 1]) : GetHighNibble(row[x >> 1]);
        return 1;
    case 8:
        value = row[x];
        return 1;
    case 24: {
        const std::uint8_t* p = row + std::size_t(x) * 3;
        value = platform::RGB(p[2], p[1], p[0]);
        return 1;
    }
    default:
        return 0;
    }
}

inline int WriteRowPixel(int x, DWORD value, std::uint8_t* row, int bitCount)
{
    switch (bitCount) {
    case 1: {
        const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        if (value)
            row[x >> 3] |= mask;
        else
            row[x >> 3] &= static_cast<std::uint8_t>(~mask);
        return 1;
    }
    case 4:
        if (x & 1)
            SetLowNibble(&row[x >> 1], value);
        else
            SetHighNibble(&row[x >> 1], value);
        return 1;
    case 8:
        row[x] = static_cast<std::uint8_t>(value);
        return 1;
    case 24: {
        std::uint8_t* p = row + std::size_t(x) * 3;
        p[0] = platform::GetBValue(value);
        p[1] = platform::GetGValue(value);
        p[2] = platform::GetRValue(value);
        return 1;
    }
    default:
        return 0;
    }
}

// --- Creation and copying. New handles belong to the caller (FreeGlobalHandle or a CDibImage).
// Zero-filled DIB with black colour table; the depth rounds up to 1, 4, 8, 16, 24 or 32 (above 32: 4).
HGLOBAL CreateDib(int width, int height, int bitCount);
// CreateDib for a writer that fills every pixel of every row (a decoder, a turn): the pixel bytes
// are left to it, only the header, colour table and each row's padding are zeroed.
HGLOBAL CreateDibForWriting(int width, int height, int bitCount);
// A block of `bitsOffset` bytes of header and colour table, zeroed, followed by `height` rows of
// `bitCount` pixels whose pixel bytes are left to a writer that fills them all. The bytes after the
// last whole byte of pixels in each row are zeroed, so padding reads the same whatever the block
// held before. Null on failure.
HGLOBAL AllocDibForWriting(std::size_t bitsOffset, int width, int height, int bitCount);
// Zero-filled DIB with room for 256 table entries, filled with the VGA colours for 1 to 8 bits.
HGLOBAL CreateDibHandle(int bitCount, int width, int height, int colorsUsed);
// Copy of the whole block, shareable (clipboard, engine); both blocks end unlocked.
HGLOBAL DuplicateDib(HGLOBAL dib);
HGLOBAL CopyGlobalBlock(HGLOBAL block);
// Header, masks and colour table of the BMP data at the file's position (with or without the
// 14-byte file header); the pixels are not read. Null on short data, an unknown header size,
// a colour table of more than 256 entries or a failed allocation.
HGLOBAL ReadDibHeader(std::FILE* file);
// The block's header as an information header (core headers widened, sizes completed).
int GetDibInfoHeader(HGLOBAL dib, platform::BITMAPINFOHEADER& out);

// --- Palettes. Palette blocks are LOGPALETTE records with room for 256 entries (1032 bytes).
using platform::kStaticSystemColors;
// The 16 VGA colours: static colours 0-7 then 12-19.
PALETTEENTRY Vga16Color(int index);

void FillWebSafePalette(LOGPALETTE* block);
HPALETTE CreateUniformPalette(LOGPALETTE* block);
HPALETTE CreateVga16Palette(LOGPALETTE* block);
HPALETTE CreateVga16PaletteNearest(LOGPALETTE* block);
HPALETTE CreateTwoColorPalette(LOGPALETTE* block);
// The screen's 256-colour halftone palette: the 20 static colours (10 at each end), the 216
// uniform colours and a ramp of 20 greys between them.
HPALETTE CreateHalftonePalette();
// New heap palette block with the first min(count, palette size) entries; FreeLogPalette frees it.
LOGPALETTE* CreateLogPalette(HPALETTE palette, int count);
void FreeLogPalette(LOGPALETTE* block);
void GetPaletteEntriesInto(HPALETTE palette, LOGPALETTE* block, int count);

// --- Global-memory helpers.
// Zero-filled, locked 1032-byte block; null (after message 10854) on failure.
LOGPALETTE* AllocPaletteBlock();
void FreePaletteBlock(LOGPALETTE* block);
void FreeGlobalHandle(HGLOBAL block);

} // namespace app
