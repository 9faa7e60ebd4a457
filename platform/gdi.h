// GDI records with their exact little-endian stored layouts, colour helpers and palette objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

#pragma pack(push, 1)

struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};

struct BITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct CIEXYZ {
    LONG ciexyzX, ciexyzY, ciexyzZ;
};
struct CIEXYZTRIPLE {
    CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue;
};

struct BITMAPV4HEADER {
    BITMAPINFOHEADER info;
    DWORD bV4RedMask;
    DWORD bV4GreenMask;
    DWORD bV4BlueMask;
    DWORD bV4AlphaMask;
    DWORD bV4CSType;
    CIEXYZTRIPLE bV4Endpoints;
    DWORD bV4GammaRed;
    DWORD bV4GammaGreen;
    DWORD bV4GammaBlue;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct RGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// The 20 static colours of a palette display (red, green, blue), in palette order.
inline constexpr PALETTEENTRY kStaticSystemColors[20]
    = { { 0, 0, 0, 0 }, { 128, 0, 0, 0 }, { 0, 128, 0, 0 }, { 128, 128, 0, 0 }, { 0, 0, 128, 0 }, { 128, 0, 128, 0 },
          { 0, 128, 128, 0 }, { 192, 192, 192, 0 }, { 192, 220, 192, 0 }, { 166, 202, 240, 0 }, { 255, 251, 240, 0 },
          { 160, 160, 164, 0 }, { 128, 128, 128, 0 }, { 255, 0, 0, 0 }, { 0, 255, 0, 0 }, { 255, 255, 0, 0 },
          { 0, 0, 255, 0 }, { 255, 0, 255, 0 }, { 0, 255, 255, 0 }, { 255, 255, 255, 0 } };

// A palette record with room for 256 entries. Palette blocks are allocated kPaletteBlockBytes
// long (the record plus four spare bytes), and stored palettes take that many bytes.
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
};

struct RECT {
    LONG left, top, right, bottom;
};

struct POINT {
    LONG x, y;
};

struct SIZE {
    LONG cx, cy;
};

#pragma pack(pop)

static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPV4HEADER) == 108);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(RGBTRIPLE) == 3);
static_assert(sizeof(PALETTEENTRY) == 4);
static_assert(sizeof(LOGPALETTE) == 1028);
static_assert(sizeof(RECT) == 16);
static_assert(sizeof(POINT) == 8);
static_assert(sizeof(SIZE) == 8);

constexpr WORD kPaletteVersion = 0x300;
constexpr std::size_t kPaletteBlockBytes = 1032;
constexpr WORD kBitmapFileType = 0x4D42; // "BM"

// Row length in bytes of a DIB row: rounded up to a multiple of 4 bytes.
// 64-bit arithmetic so that hostile widths cannot overflow; callers bound the result.
constexpr std::int64_t DibRowBytes(std::int64_t width, std::int64_t bitCount)
{
    return ((width * bitCount + 31) / 32) * 4;
}

inline bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline LONG RectWidth(const RECT& r) { return r.right - r.left; }
inline LONG RectHeight(const RECT& r) { return r.bottom - r.top; }

// A logical palette object (HPALETTE): a list of entries, owned by whoever created it.
struct PaletteObject {
    std::vector<PALETTEENTRY> entries;
};
using HPALETTE = PaletteObject*;

// Creates a palette of the record's entries (at most 256); null for a null record.
HPALETTE CreatePalette(const LOGPALETTE* record);
// Deletes a palette object; null is ignored.
void DeletePalette(HPALETTE palette);
// Number of entries of the palette (0 for null).
unsigned GetPaletteEntryCount(HPALETTE palette);
// Copies entries [start, start + count) that exist; returns how many were copied.
unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, PALETTEENTRY* out);
// Index of the entry nearest to the colour by squared RGB distance (first of equals); 0 for an empty palette.
unsigned GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);

} // namespace platform
