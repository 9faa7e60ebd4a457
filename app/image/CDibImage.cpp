// The main program's picture object: ownership, pixel and alpha access, palettes, stored form.
#include "app/image/CDibImage.h"
#include "app/image/MedianCut.h"
#include "app/image/PixelFilters.h"

#include "app/base/AppGlobals.h"
#include "app/image/ImageDocument.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace app {

using platform::BITMAPINFOHEADER;
using platform::GlobalLockGuard;
using platform::kPaletteBlockBytes;
using platform::kPaletteVersion;
using platform::RGBQUAD;

TESS_IMPLEMENT_SERIAL(CDibImage, CObject, 0)

namespace {

bool displayPaletteOption()
{
    return ReadAppGlobalBlock().displayPaletteOption != 0;
}

bool isPixelDepth(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24;
}

// Owns a block until it is handed over.
struct BlockGuard {
    HGLOBAL block;
    ~BlockGuard() { platform::GlobalFree(block); }
    HGLOBAL release()
    {
        HGLOBAL b = block;
        block = nullptr;
        return b;
    }
};

void throwBadStoredImage(const char* what)
{
    throw platform::ArchiveException(platform::ArchiveException::badCount, what);
}

} // namespace

CDibImage::CDibImage()
    : m_undoLevelLimit(ImageDocument::s_undoLevelLimit)
{
}

CDibImage::CDibImage(const CDibImage& source, int copyPixels)
    : m_undoLevelLimit(ImageDocument::s_undoLevelLimit)
{
    CopyAttributesFrom(source);
    if (copyPixels && source.m_hDib) {
        HGLOBAL copy = DuplicateDib(source.m_hDib);
        if (copy && !Attach(copy))
            platform::GlobalFree(copy);
    }
}

CDibImage::~CDibImage()
{
    Release();
}

void CDibImage::CopyAttributesFrom(const CDibImage& source)
{
    m_sourceDepth = source.m_sourceDepth;
    m_spareCopyWord = source.m_spareCopyWord;
    m_attribute = source.m_attribute;
    m_sourceCompression = source.m_sourceCompression;
    m_selectionActive = source.m_selectionActive;
    m_pDocument = source.m_pDocument;
    m_reserved1 = source.m_reserved1;
    m_reserved2 = source.m_reserved2;
    m_keepAlpha = source.m_keepAlpha;
    m_pageIndex = source.m_pageIndex;
    m_layerX = source.m_layerX;
    m_layerY = source.m_layerY;
    m_maskFlag = source.m_maskFlag;
    m_undoLevelLimit = ImageDocument::s_undoLevelLimit;
    FreeAlpha();
    if (source.m_pAlpha && source.m_alphaSize > 0) {
        m_pAlpha = static_cast<std::uint8_t*>(std::malloc(std::size_t(source.m_alphaSize)));
        if (m_pAlpha) {
            std::memcpy(m_pAlpha, source.m_pAlpha, std::size_t(source.m_alphaSize));
            m_alphaSize = source.m_alphaSize;
        } else {
            ShowLowMemoryMessage();
        }
    }
}

CDibImage& CDibImage::CopyFrom(const CDibImage& source)
{
    if (&source == this)
        return *this;
    Release();
    m_width = m_height = m_rowLength = m_bitCount = 0;
    m_rowsAddressable = false;
    CopyAttributesFrom(source);
    if (source.m_hDib) {
        HGLOBAL copy = DuplicateDib(source.m_hDib);
        if (copy && !Attach(copy))
            platform::GlobalFree(copy);
    }
    return *this;
}

int CDibImage::AttachCopy()
{
    const platform::HGLOBAL waiting = ReadAppGlobalBlock().imageInfo.dib;
    if (!waiting)
        return 0;
    HGLOBAL copy = DuplicateDib(waiting);
    if (!copy)
        return 0;
    if (!Attach(copy)) {
        platform::GlobalFree(copy);
        return 0;
    }
    return 1;
}

void CDibImage::SwapContents(CDibImage& other)
{
    if (&other == this)
        return;
    using std::swap;
    swap(m_sourceCompression, other.m_sourceCompression);
    swap(m_sourceBitCount, other.m_sourceBitCount);
    swap(m_attribute, other.m_attribute);
    swap(m_pNextPage, other.m_pNextPage);
    swap(m_pPrevPage, other.m_pPrevPage);
    swap(m_pageIndex, other.m_pageIndex);
    swap(m_hDib, other.m_hDib);
    swap(m_hPalette, other.m_hPalette);
    swap(m_width, other.m_width);
    swap(m_height, other.m_height);
    swap(m_rowLength, other.m_rowLength);
    swap(m_bitCount, other.m_bitCount);
    swap(m_undoLevelLimit, other.m_undoLevelLimit);
    swap(m_spareCopyWord, other.m_spareCopyWord);
    swap(m_sourceDepth, other.m_sourceDepth);
    swap(m_pAlpha, other.m_pAlpha);
    swap(m_alphaSize, other.m_alphaSize);
    swap(m_selectionActive, other.m_selectionActive);
    swap(m_transparentIndex, other.m_transparentIndex);
    swap(m_reserved1, other.m_reserved1);
    swap(m_reserved2, other.m_reserved2);
    swap(m_keepAlpha, other.m_keepAlpha);
    swap(m_pOwnerChannel, other.m_pOwnerChannel);
    swap(m_maskFlag, other.m_maskFlag);
    swap(m_layerX, other.m_layerX);
    swap(m_layerY, other.m_layerY);
    swap(m_rowsAddressable, other.m_rowsAddressable);
    // The following pages now belong to the other first page, and to its document.
    for (CDibImage* self : { this, &other })
        for (CDibImage *page = self->m_pNextPage, *prev = self; page; prev = page, page = page->m_pNextPage) {
            page->m_pPrevPage = prev;
            page->m_pDocument = self->m_pDocument;
        }
}

void CDibImage::Release()
{
    DeletePalette();
    FreeDib();
    FreeAlpha();
}

void CDibImage::DeletePalette()
{
    platform::DeletePalette(m_hPalette);
    m_hPalette = nullptr;
}

void CDibImage::FreeDib()
{
    platform::GlobalFree(m_hDib);
    m_hDib = nullptr;
}

void CDibImage::FreeAlpha()
{
    std::free(m_pAlpha);
    m_pAlpha = nullptr;
    m_alphaSize = 0;
}

int CDibImage::Attach(HGLOBAL dib, HPALETTE palette)
{
    if (!dib)
        return 0;
    {
        GlobalLockGuard lock(dib);
        if (!lock) {
            ShowLowMemoryMessage();
            return 0;
        }
        // A block whose header promises more than it holds would let every pixel access run
        // past its end: such a block is refused before anything changes.
        if (!IsDibBlockSound(lock.data(), platform::GlobalSize(dib)) || DibRowLength(lock.data()) > INT_MAX)
            return 0;
    }
    return AttachValidated(dib, palette);
}

int CDibImage::AttachValidated(HGLOBAL dib, HPALETTE palette)
{
    DeletePalette();
    if (m_hDib != dib)
        FreeDib();
    m_hDib = dib;
    // A handle that arrives locked once is left unlocked.
    platform::GlobalUnlock(dib);
    {
        GlobalLockGuard lock(dib);
        m_width = DibWidth(lock.data());
        m_height = DibHeight(lock.data());
        m_bitCount = DibBitCountOf(lock.data());
        m_rowLength = static_cast<int>(DibRowLength(lock.data()));
        DWORD compression = DibCompressionOf(lock.data());
        m_rowsAddressable = compression == platform::BI_RGB || compression == platform::BI_BITFIELDS;
    }
    if (palette)
        m_hPalette = palette;
    else if (m_bitCount <= 8 || displayPaletteOption())
        BuildPalette();
    return 1;
}

HGLOBAL CDibImage::Detach()
{
    HGLOBAL dib = m_hDib;
    m_hDib = nullptr;
    return dib;
}

int CDibImage::ColorsForDepth(int bitCount)
{
    return ColorCountForDepth(bitCount);
}

int CDibImage::Create(int width, int height, std::uint16_t bitCount, HPALETTE palette)
{
    return CreateDibBlock(width, height, bitCount, palette, true);
}

int CDibImage::CreateForWriting(int width, int height, std::uint16_t bitCount, HPALETTE palette)
{
    return CreateDibBlock(width, height, bitCount, palette, false);
}

int CDibImage::CreateDibBlock(int width, int height, std::uint16_t bitCount, HPALETTE palette, bool zeroPixels)
{
    Release();
    if (bitCount == 0)
        return 0;
    if (width < 0 || height < 0
        || (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32))
        return 0;
    std::int64_t rowLength = platform::DibRowBytes(width, bitCount);
    if (rowLength > INT_MAX || rowLength * height > std::int64_t(INT_MAX) * 4)
        return 0;

    LOGPALETTE* entries = nullptr;
    if (palette) {
        entries = CreateLogPalette(palette, 256);
        m_hPalette = platform::CreatePalette(entries);
    } else if (bitCount <= 8 || displayPaletteOption()) {
        m_hPalette = CreateHalftonePalette();
        entries = CreateLogPalette(m_hPalette, 256);
    }

    int colors = ColorsForDepth(bitCount);
    BITMAPINFOHEADER header {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = platform::BI_RGB;
    header.biClrUsed = header.biClrImportant = static_cast<DWORD>(colors);

    m_width = width;
    m_height = height;
    m_bitCount = bitCount;
    m_rowLength = static_cast<int>(rowLength);

    std::size_t tableEnd = sizeof header + std::size_t(colors) * sizeof(RGBQUAD);
    HGLOBAL dib = zeroPixels
        ? platform::GlobalAlloc(platform::GHND, std::size_t(rowLength) * std::size_t(height) + tableEnd)
        : AllocDibForWriting(tableEnd, width, height, bitCount);
    if (!dib) {
        FreeLogPalette(entries);
        return 0;
    }
    void* data = platform::GlobalLock(dib);
    if (!data) {
        platform::GlobalFree(dib);
        FreeLogPalette(entries);
        ShowLowMemoryMessage();
        return 0;
    }
    std::memcpy(data, &header, sizeof header);
    auto* table = reinterpret_cast<RGBQUAD*>(static_cast<std::uint8_t*>(data) + sizeof header);
    int fill = entries ? std::min<int>(colors, entries->palNumEntries) : 0;
    for (int i = 0; i < fill; ++i) {
        const PALETTEENTRY& e = entries->palPalEntry[i];
        table[i] = RGBQUAD { e.peBlue, e.peGreen, e.peRed, 0 };
    }
    FreeLogPalette(entries);
    platform::GlobalUnlock(dib);
    m_hDib = dib;
    m_rowsAddressable = true;
    return 1;
}

int CDibImage::CreateGray8(int width, int height)
{
    return CreateGrayBlock(width, height, true);
}

int CDibImage::CreateGray8ForWriting(int width, int height)
{
    return CreateGrayBlock(width, height, false);
}

int CDibImage::CreateGrayBlock(int width, int height, bool zeroPixels)
{
    Release();
    if (width < 0 || height < 0)
        return 0;
    std::int64_t rowLength = platform::DibRowBytes(width, 8);
    if (rowLength > INT_MAX || rowLength * height > std::int64_t(INT_MAX) * 4)
        return 0;
    BITMAPINFOHEADER header {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = platform::BI_RGB;
    header.biClrUsed = header.biClrImportant = 256;
    m_width = width;
    m_height = height;
    m_bitCount = 8;
    m_rowLength = static_cast<int>(rowLength);
    const std::size_t tableEnd = sizeof header + 256 * sizeof(RGBQUAD);
    HGLOBAL dib = zeroPixels
        ? platform::GlobalAlloc(platform::GHND, std::size_t(rowLength) * std::size_t(height) + tableEnd)
        : AllocDibForWriting(tableEnd, width, height, 8);
    if (!dib)
        return 0;
    void* data = platform::GlobalLock(dib);
    if (!data) {
        platform::GlobalFree(dib);
        ShowLowMemoryMessage();
        return 0;
    }
    std::memcpy(data, &header, sizeof header);
    auto* table = reinterpret_cast<RGBQUAD*>(static_cast<std::uint8_t*>(data) + sizeof header);
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD { BYTE(i), BYTE(i), BYTE(i), 0 };
    platform::GlobalUnlock(dib);
    m_hDib = dib;
    m_rowsAddressable = true;
    return 1;
}

int CDibImage::GetBitCount() const
{
    if (!m_hDib)
        return 0;
    GlobalLockGuard lock(m_hDib);
    return lock ? DibBitCountOf(lock.data()) : 0;
}

bool CDibImage::IsRleCompressed() const
{
    if (!m_hDib)
        return false;
    GlobalLockGuard lock(m_hDib);
    if (!lock)
        return false;
    DWORD compression = DibCompressionOf(lock.data());
    return compression == platform::BI_RLE8 || compression == platform::BI_RLE4;
}

bool CDibImage::IsEditable() const
{
    return !IsRleCompressed() && isPixelDepth(GetBitCount());
}

std::uint8_t* CDibImage::LockBits()
{
    if (!PixelsAddressable())
        return nullptr;
    void* data = platform::GlobalLock(m_hDib);
    if (!data) {
        ShowLowMemoryMessage();
        return nullptr;
    }
    return DibBitsAddress(data);
}

void CDibImage::UnlockBits()
{
    platform::GlobalUnlock(m_hDib);
}

std::uint8_t* CDibImage::GetPixelAddress(int x, int y, std::uint8_t* bits) const
{
    if (y < 0 || y >= m_height || !isPixelDepth(m_bitCount) || !PixelsAddressable())
        return nullptr;
    if (!bits) {
        // Blocks never move while their handle lives, so the address stays good after unlocking.
        GlobalLockGuard lock(m_hDib);
        if (!lock) {
            ShowLowMemoryMessage();
            return nullptr;
        }
        bits = DibBitsAddress(lock.data());
    }
    return RowAddress(y, bits) + std::int64_t(x) * m_bitCount / 8;
}

int CDibImage::GetPixel(int x, int y, DWORD& value, std::uint8_t* bits) const
{
    if (!PixelsAddressable() || x < 0 || x >= m_width || y < 0 || y >= m_height || !isPixelDepth(m_bitCount))
        return 0;
    GlobalLockGuard lock(bits ? nullptr : m_hDib);
    if (!bits) {
        if (!lock) {
            ShowLowMemoryMessage();
            return 0;
        }
        bits = DibBitsAddress(lock.data());
    }
    return ReadRowPixel(x, value, RowAddress(y, bits), m_bitCount);
}

int CDibImage::SetPixel(int x, int y, DWORD value, std::uint8_t* bits)
{
    if (!PixelsAddressable() || x < 0 || x >= m_width || y < 0 || y >= m_height || !isPixelDepth(m_bitCount))
        return 0;
    GlobalLockGuard lock(bits ? nullptr : m_hDib);
    if (!bits) {
        if (!lock) {
            ShowLowMemoryMessage();
            return 0;
        }
        bits = DibBitsAddress(lock.data());
    }
    return WriteRowPixel(x, value, RowAddress(y, bits), m_bitCount);
}

int CDibImage::GetPixelRGB(int x, int y, COLORREF& color, std::uint8_t* bits) const
{
    if (m_bitCount != 24)
        return 0;
    return GetPixel(x, y, color, bits);
}

int CDibImage::SetPixelRGB(int x, int y, COLORREF color, std::uint8_t* bits)
{
    if (!m_hDib || m_bitCount != 24)
        return 0;
    // A pixel outside the picture has no address: nothing is stored.
    SetPixel(x, y, color, bits);
    return 1;
}

int CDibImage::CreateAlpha(std::uint8_t fill)
{
    FreeAlpha();
    std::int64_t count = std::int64_t(m_width) * m_height;
    if (count <= 0 || count > INT_MAX)
        return 0;
    m_pAlpha = static_cast<std::uint8_t*>(std::malloc(std::size_t(count)));
    if (!m_pAlpha) {
        ShowLowMemoryMessage();
        return 0;
    }
    std::memset(m_pAlpha, fill, std::size_t(count));
    m_alphaSize = static_cast<int>(count);
    return 1;
}

std::uint8_t* CDibImage::GetAlphaPtr(int x, int y) const
{
    if (!m_pAlpha || x < 0 || x >= m_width || y < 0 || y >= m_height)
        return nullptr;
    // The plane is independent of the DIB: a plane made for other dimensions is not read past its end.
    std::int64_t index = std::int64_t(y) * m_width + x;
    return index < m_alphaSize ? m_pAlpha + index : nullptr;
}

std::uint8_t CDibImage::GetAlpha(int x, int y) const
{
    const std::uint8_t* p = GetAlphaPtr(x, y);
    return p ? *p : 255;
}

void CDibImage::SetAlphaAt(int x, int y, std::uint8_t alpha)
{
    if (std::uint8_t* p = GetAlphaPtr(x, y))
        *p = alpha;
}

void CDibImage::SetAlpha(std::uint8_t* buffer, int byteCount)
{
    if (buffer == m_pAlpha) {
        m_alphaSize = buffer ? byteCount : 0;
        return;
    }
    FreeAlpha();
    m_pAlpha = buffer;
    m_alphaSize = buffer ? byteCount : 0;
}

void CDibImage::TakeAlpha(CDibImage& other)
{
    if (&other == this)
        return;
    FreeAlpha();
    m_alphaSize = other.m_alphaSize;
    m_pAlpha = other.DetachAlpha();
}

std::uint8_t* CDibImage::DetachAlpha()
{
    std::uint8_t* alpha = m_pAlpha;
    m_pAlpha = nullptr;
    m_alphaSize = 0;
    return alpha;
}

int CDibImage::SetTransparentIndex(std::uint8_t alpha, int index)
{
    if (!PixelsAddressable() || !isPixelDepth(m_bitCount))
        return -1;
    if (!m_pAlpha || m_alphaSize != m_width * m_height)
        if (!CreateAlpha(255))
            return -1;
    std::uint8_t* bits = LockBits();
    if (!bits)
        return 0;
    bool matched = false;
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* row = RowAddress(y, bits);
        std::uint8_t* a = m_pAlpha + std::int64_t(y) * m_width;
        for (int x = 0; x < m_width; ++x) {
            DWORD value = 0;
            ReadRowPixel(x, value, row, m_bitCount);
            if (value == DWORD(index)) {
                a[x] = alpha;
                matched = true;
            }
        }
    }
    UnlockBits();
    return matched ? index : -1;
}

int CDibImage::MakeColorTransparent(std::uint8_t alpha, COLORREF color, int tolerance)
{
    if (!PixelsAddressable() || m_bitCount != 24)
        return 0;
    if (!m_pAlpha || m_alphaSize != m_width * m_height)
        if (!CreateAlpha(255))
            return 0;
    std::uint8_t* bits = LockBits();
    if (!bits)
        return 0;
    // Pixels are stored blue, green, red.
    const std::uint8_t key[3] = { platform::GetBValue(color), platform::GetGValue(color), platform::GetRValue(color) };
    const int within = std::max(tolerance, 0);
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* p = RowAddress(y, bits);
        std::uint8_t* a = m_pAlpha + std::int64_t(y) * m_width;
        for (int x = 0; x < m_width; ++x, p += 3)
            // An exact match keeps a transparency that an earlier pass already gave.
            if ((within > 0 || a[x] == 255) && ColorDistanceMax(p, key, 0, 0, within, 3, 0) == 255)
                a[x] = alpha;
    }
    UnlockBits();
    return 1;
}

void CDibImage::BuildPalette()
{
    DeletePalette();
    if (!m_hDib)
        return;
    // Median cut, unless the display palette is wanted, whose kind is the halftone palette.
    const int kind = displayPaletteOption() ? 0 : 2;
    LOGPALETTE* block = AllocPaletteBlock();
    if (!block)
        return;
    if ((kind == 2 || kind == 3) && m_bitCount == 24) {
        if (BuildExactPalette(block, 256) > 0) {
            m_hPalette = platform::CreatePalette(block);
        } else {
            // More colours than a palette holds: the median cut picks the 256 that serve best.
            GlobalLockGuard lock(m_hDib);
            if (lock && IsDibBlockSound(lock.data(), GlobalSize(m_hDib)))
                m_hPalette = BuildMedianCutPalette(
                    static_cast<BITMAPINFOHEADER*>(lock.data()), nullptr, block, 256, kReserveNone);
        }
    } else {
        GlobalLockGuard lock(m_hDib);
        if (lock) {
            const void* header = lock.data();
            int count = std::min<int>(DibNumColors(header), 256);
            if (count > 0) {
                const std::uint8_t* table = lock.bytes() + *static_cast<const DWORD*>(header);
                bool core = *static_cast<const DWORD*>(header) == sizeof(platform::BITMAPCOREHEADER);
                if (!core && static_cast<const BITMAPINFOHEADER*>(header)->biCompression == platform::BI_BITFIELDS
                    && static_cast<const BITMAPINFOHEADER*>(header)->biSize == sizeof(BITMAPINFOHEADER))
                    table += 3 * sizeof(DWORD);
                std::size_t entrySize = core ? 3 : 4;
                for (int i = 0; i < count; ++i) {
                    const std::uint8_t* e = table + i * entrySize;
                    block->palPalEntry[i] = PALETTEENTRY { e[2], e[1], e[0], 0 };
                }
                block->palVersion = kPaletteVersion;
                block->palNumEntries = static_cast<WORD>(count);
                m_hPalette = platform::CreatePalette(block);
            } else if (kind == 0) {
                m_hPalette = CreateHalftonePalette();
            }
        }
    }
    FreePaletteBlock(block);
}

int CDibImage::BuildExactPalette(LOGPALETTE* block, int limit)
{
    if (!block || !PixelsAddressable() || !isPixelDepth(m_bitCount))
        return 0;
    // The block holds 256 entries: a limit above that still stops before the 257th colour.
    limit = std::min(limit, 257);
    std::uint8_t* bits = LockBits();
    if (!bits)
        return 0;
    std::vector<std::uint64_t> seen(m_bitCount == 24 ? (1u << 24) / 64 : 256 / 64, 0);
    int found = 0;
    bool gaveUp = false;
    for (int y = 0; y < m_height && !gaveUp; ++y) {
        const std::uint8_t* row = RowAddress(y, bits);
        for (int x = 0; x < m_width; ++x) {
            DWORD value = 0;
            ReadRowPixel(x, value, row, m_bitCount);
            std::uint64_t& word = seen[value >> 6];
            std::uint64_t bit = std::uint64_t(1) << (value & 63);
            if (word & bit)
                continue;
            if (found + 1 >= limit) {
                gaveUp = true;
                break;
            }
            word |= bit;
            block->palPalEntry[found++] = PALETTEENTRY { platform::GetRValue(value), platform::GetGValue(value),
                platform::GetBValue(value), 0 };
        }
    }
    UnlockBits();
    if (gaveUp)
        return 0;
    block->palVersion = kPaletteVersion;
    if (found)
        block->palNumEntries = static_cast<WORD>(found);
    return found;
}

HGLOBAL CDibImage::CreateRgbDib()
{
    if (!PixelsAddressable() || !m_hPalette || m_bitCount == 24 || !isPixelDepth(m_bitCount))
        return nullptr;
    m_sourceDepth = m_bitCount;
    COLORREF colors[256] = {};
    PALETTEENTRY entries[256];
    unsigned count = platform::GetPaletteEntries(m_hPalette, 0, 256, entries);
    for (unsigned i = 0; i < count; ++i)
        colors[i] = platform::RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);

    CDibImage rgb;
    if (!rgb.Create(m_width, m_height, 24))
        return nullptr;
    std::uint8_t* from = LockBits();
    std::uint8_t* to = rgb.LockBits();
    if (!from || !to) {
        if (from)
            UnlockBits();
        if (to)
            rgb.UnlockBits();
        return nullptr;
    }
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* src = RowAddress(y, from);
        std::uint8_t* dst = rgb.RowAddress(y, to);
        for (int x = 0; x < m_width; ++x) {
            DWORD index = 0;
            ReadRowPixel(x, index, src, m_bitCount);
            WriteRowPixel(x, colors[index & 0xFF], dst, 24);
        }
    }
    UnlockBits();
    rgb.UnlockBits();
    return rgb.Detach();
}

int CDibImage::ConvertTo24Bit()
{
    HGLOBAL rgb = CreateRgbDib();
    if (!rgb)
        return 0;
    if (!Attach(rgb)) {
        platform::GlobalFree(rgb);
        return 0;
    }
    return 1;
}

void CDibImage::FillCheckerboard()
{
    constexpr int kCell = 10;
    DWORD white = platform::RGB(255, 255, 255);
    DWORD grey = platform::RGB(192, 192, 192);
    if (m_bitCount <= 8) {
        white = platform::GetNearestPaletteIndex(m_hPalette, white);
        grey = platform::GetNearestPaletteIndex(m_hPalette, grey);
    }
    std::uint8_t* bits = LockBits();
    if (!bits)
        return;
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t* row = RowAddress(y, bits);
        for (int x = 0; x < m_width; ++x)
            SetRowPixel(x, ((y / kCell + x / kCell) % 2 == 0) ? white : grey, row);
    }
    UnlockBits();
}

void CDibImage::InvalidateArea(int x, int y, int width, int height)
{
    if (!m_pDocument)
        return;
    platform::RECT area { x + m_layerX, y + m_layerY, x + m_layerX + width, y + m_layerY + height };
    m_pDocument->UpdateImageArea(&area, nullptr);
    NotifyDocument();
}

void CDibImage::NotifyDocument()
{
    if (m_pDocument)
        m_pDocument->NotifyHistogram();
}

void CDibImage::Serialize(platform::CArchive& ar)
{
    if (ar.IsStoring()) {
        if (!m_hDib) {
            ar << std::uint32_t(0);
            return;
        }
        std::size_t size = platform::GlobalSize(m_hDib);
        ar << static_cast<std::uint32_t>(size);
        {
            GlobalLockGuard lock(m_hDib);
            ar.Write(lock.data(), size);
        }
        if (m_hPalette) {
            std::vector<std::uint8_t> block(kPaletteBlockBytes, 0);
            auto* record = reinterpret_cast<LOGPALETTE*>(block.data());
            record->palVersion = kPaletteVersion;
            GetPaletteEntriesInto(m_hPalette, record, 256);
            ar << static_cast<std::uint32_t>(kPaletteBlockBytes);
            ar.Write(block.data(), block.size());
        } else {
            ar << std::uint32_t(0);
        }
        ar << std::int32_t(m_sourceDepth);
        ar << static_cast<std::uint32_t>(m_pAlpha ? m_alphaSize : 0);
        if (m_pAlpha && m_alphaSize > 0)
            ar.Write(m_pAlpha, std::size_t(m_alphaSize));
        ar << std::int32_t(m_reserved2) << std::int32_t(m_attribute) << m_sourceCompression << m_sourceBitCount
           << std::int32_t(m_selectionActive) << static_cast<std::uint32_t>(m_transparentIndex)
           << std::int32_t(m_reserved1) << std::int32_t(m_keepAlpha);
        return;
    }

    std::uint32_t dibBytes = 0;
    ar >> dibBytes;
    if (dibBytes == 0)
        return;
    if (dibBytes > ar.Remaining())
        throw platform::ArchiveException(platform::ArchiveException::endOfFile, "stored picture ends early");
    // The archive holds all of them (checked above), so every byte is copied in.
    BlockGuard dib { platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_NOZEROFILL, dibBytes) };
    if (!dib.block)
        return;
    {
        GlobalLockGuard lock(dib.block);
        if (!lock)
            return;
        ar.Read(lock.data(), dibBytes);
        if (!IsDibBlockSound(lock.data(), dibBytes) || DibRowLength(lock.data()) > INT_MAX)
            throwBadStoredImage("stored picture does not hold a whole DIB");
    }

    std::uint32_t paletteBytes = 0;
    ar >> paletteBytes;
    if (paletteBytes != 0) {
        if (paletteBytes != kPaletteBlockBytes)
            throwBadStoredImage("stored palette has a wrong size");
        if (paletteBytes > ar.Remaining())
            throw platform::ArchiveException(platform::ArchiveException::endOfFile, "stored palette ends early");
        std::vector<std::uint8_t> block(kPaletteBlockBytes, 0);
        ar.Read(block.data(), paletteBytes);
        const auto* record = reinterpret_cast<const LOGPALETTE*>(block.data());
        if (record->palNumEntries > 256)
            throwBadStoredImage("stored palette has too many entries");
        AttachValidated(dib.release(), platform::CreatePalette(record));
    } else {
        AttachValidated(dib.release(), nullptr);
    }

    std::int32_t sourceDepth = 0;
    ar >> sourceDepth;
    m_sourceDepth = sourceDepth;

    std::uint32_t alphaBytes = 0;
    ar >> alphaBytes;
    FreeAlpha();
    if (alphaBytes != 0) {
        if (alphaBytes > ar.Remaining() || alphaBytes > INT_MAX)
            throw platform::ArchiveException(platform::ArchiveException::endOfFile, "stored alpha plane ends early");
        // Every pixel walk indexes the plane by the picture's width and height: a plane of
        // another size would be read and written past its end.
        if (std::int64_t(alphaBytes) != std::int64_t(m_width) * m_height)
            throwBadStoredImage("stored alpha plane does not match the picture");
        auto* alpha = static_cast<std::uint8_t*>(std::malloc(alphaBytes));
        if (!alpha) {
            ShowLowMemoryMessage();
            throw platform::ArchiveException(platform::ArchiveException::generic, "no memory for the alpha plane");
        }
        ar.Read(alpha, alphaBytes);
        SetAlpha(alpha, static_cast<int>(alphaBytes));
    }

    std::int32_t reserved2, attribute, selection, reserved1, keepAlpha;
    std::uint32_t compression, bitCount, transparentIndex;
    ar >> reserved2 >> attribute >> compression >> bitCount >> selection >> transparentIndex >> reserved1 >> keepAlpha;
    m_reserved2 = reserved2;
    m_attribute = attribute;
    m_sourceCompression = compression;
    m_sourceBitCount = bitCount;
    m_selectionActive = selection;
    m_transparentIndex = static_cast<std::int32_t>(transparentIndex);
    m_reserved1 = reserved1;
    m_keepAlpha = keepAlpha;
}

void FreeDibImageChain(CDibImage* first)
{
    while (first) {
        CDibImage* next = first->GetNextPage();
        delete first;
        first = next;
    }
}

} // namespace app
