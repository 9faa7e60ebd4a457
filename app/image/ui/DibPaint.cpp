// Packed DIBs on screen through Qt.
#include "app/image/ui/DibPaint.h"

#include "app/base/AppGlobals.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cstring>

namespace app {

namespace {

using platform::RGBQUAD;

// Expands one masked channel to 8 bits.
struct MaskChannel {
    DWORD mask = 0;
    int shift = 0;
    DWORD max = 0;
    explicit MaskChannel(DWORD m)
        : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    int operator()(DWORD pixel) const { return max ? int(((pixel & mask) >> shift) * 255 / max) : 0; }
};

void colorTable(const void* header, QRgb (&table)[256])
{
    std::fill(std::begin(table), std::end(table), qRgb(0, 0, 0));
    bool core = *static_cast<const DWORD*>(header) == sizeof(platform::BITMAPCOREHEADER);
    const std::uint8_t* entries = FindDibBits(header) - DibPaletteSize(header);
    int count = std::min<int>(DibNumColors(header), 256);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* e = entries + i * (core ? 3 : 4);
        table[i] = qRgb(e[2], e[1], e[0]);
    }
}

void masksOf(const void* header, DWORD bitCount, DWORD& red, DWORD& green, DWORD& blue)
{
    const auto* info = static_cast<const platform::BITMAPINFOHEADER*>(header);
    if (info->biSize >= sizeof(platform::BITMAPINFOHEADER) && info->biCompression == platform::BI_BITFIELDS) {
        // The masks follow a 40-byte header and sit inside the larger headers, at the same place.
        std::memcpy(&red, static_cast<const std::uint8_t*>(header) + 40, 4);
        std::memcpy(&green, static_cast<const std::uint8_t*>(header) + 44, 4);
        std::memcpy(&blue, static_cast<const std::uint8_t*>(header) + 48, 4);
        return;
    }
    if (bitCount == 16) {
        red = 0x7C00;
        green = 0x03E0;
        blue = 0x001F;
    } else {
        red = 0xFF0000;
        green = 0x00FF00;
        blue = 0x0000FF;
    }
}

} // namespace

QImage DibRowsToImage(const void* header, std::size_t size, int top, int bottom)
{
    if (!IsDibBlockSound(header, size))
        return {};
    DWORD compression = DibCompressionOf(header);
    if (compression != platform::BI_RGB && compression != platform::BI_BITFIELDS)
        return {};
    int width = DibWidth(header);
    int height = DibHeight(header);
    top = std::clamp(top, 0, height);
    bottom = std::clamp(bottom, top, height);
    int bitCount = DibBitCountOf(header);
    QImage image(width, bottom - top, QImage::Format_RGB32);
    if (image.isNull() && width > 0 && bottom > top)
        return {};
    QRgb table[256];
    if (bitCount <= 8)
        colorTable(header, table);
    DWORD rm = 0, gm = 0, bm = 0;
    if (bitCount == 16 || bitCount == 32)
        masksOf(header, bitCount, rm, gm, bm);
    MaskChannel red(rm), green(gm), blue(bm);
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = DibPixelAddress(header, 0, y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y - top));
        switch (bitCount) {
        case 1:
            for (int x = 0; x < width; ++x)
                out[x] = table[(row[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            for (int x = 0; x < width; ++x)
                out[x] = table[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                out[x] = table[row[x]];
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                DWORD p = DWORD(row[2 * x]) | (DWORD(row[2 * x + 1]) << 8);
                out[x] = qRgb(red(p), green(p), blue(p));
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x)
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            break;
        case 32:
            for (int x = 0; x < width; ++x) {
                DWORD p;
                std::memcpy(&p, row + 4 * x, 4);
                out[x] = qRgb(red(p), green(p), blue(p));
            }
            break;
        default:
            return {};
        }
    }
    return image;
}

int PaintDib(QPainter& dc, const platform::RECT& dest, HGLOBAL dib, const platform::RECT& source, HPALETTE /*palette*/,
    bool stretch)
{
    if (!dib)
        return 0;
    platform::GlobalLockGuard lock(dib);
    if (!lock || !IsDibBlockSound(lock.data(), platform::GlobalSize(dib)))
        return 0;
    const int height = DibHeight(lock.data());
    // Only the rows the source rectangle covers are converted.
    const int srcHeight = stretch ? platform::RectHeight(source) : platform::RectHeight(dest);
    const int srcWidth = stretch ? platform::RectWidth(source) : platform::RectWidth(dest);
    QImage rows = DibRowsToImage(lock.data(), platform::GlobalSize(dib), source.top, source.top + srcHeight);
    if (rows.isNull())
        return 0;
    dc.save();
    if (stretch) {
        // Halftone stretching on systems that have it, plain pixel dropping on the oldest.
        dc.setRenderHint(QPainter::SmoothPixmapTransform, g_osVersionCode >= 3);
        dc.drawImage(QRectF(dest.left, dest.top, platform::RectWidth(dest), platform::RectHeight(dest)), rows,
            QRectF(source.left, 0, srcWidth, srcHeight));
    } else {
        dc.drawImage(QPoint(dest.left, dest.top), rows, QRect(source.left, 0, srcWidth, srcHeight));
    }
    dc.restore();
    return stretch ? srcHeight : height;
}

int PaintDibRect(QPainter& dc, const platform::RECT& dest, HGLOBAL dib, const platform::RECT& source, HPALETTE palette)
{
    bool stretch = platform::RectWidth(dest) != platform::RectWidth(source)
        || platform::RectHeight(dest) != platform::RectHeight(source);
    return PaintDib(dc, dest, dib, source, palette, stretch);
}

QImage DibToBitmap(HGLOBAL dib, HPALETTE /*palette*/)
{
    if (!dib)
        return {};
    platform::GlobalLockGuard lock(dib);
    if (!lock || platform::GlobalSize(dib) < sizeof(platform::BITMAPCOREHEADER))
        return {};
    return DibRowsToImage(lock.data(), platform::GlobalSize(dib), 0, DibHeight(lock.data()));
}

HGLOBAL BitmapToDib(const QImage& bitmap, HPALETTE palette)
{
    if (bitmap.isNull())
        return nullptr;
    int bitCount = bitmap.depth() <= 1 ? 1 : bitmap.depth() <= 8 ? 8 : 24;
    QImage source;
    if (bitCount == 1)
        source = bitmap.convertToFormat(QImage::Format_Mono);
    else if (bitCount == 8 && bitmap.format() == QImage::Format_Indexed8)
        source = bitmap;
    else if (bitCount == 8 && bitmap.format() == QImage::Format_Grayscale8) {
        QList<QRgb> grey(256);
        for (int i = 0; i < 256; ++i)
            grey[i] = qRgb(i, i, i);
        source = bitmap.convertToFormat(QImage::Format_Indexed8, grey);
    } else {
        bitCount = 24;
        source = bitmap.convertToFormat(QImage::Format_BGR888);
    }
    if (source.isNull())
        return nullptr;
    const int width = source.width();
    const int height = source.height();
    const int colors = bitCount <= 8 ? (1 << bitCount) : 0;
    HGLOBAL dib = CreateDib(width, height, bitCount);
    if (!dib)
        return nullptr;
    platform::GlobalLockGuard lock(dib);
    auto* header = static_cast<platform::BITMAPINFOHEADER*>(lock.data());
    header->biClrUsed = static_cast<DWORD>(colors);
    if (colors) {
        auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(platform::BITMAPINFOHEADER));
        QList<QRgb> own = source.colorTable();
        for (int i = 0; i < colors; ++i) {
            if (i < own.size())
                table[i] = RGBQUAD { BYTE(qBlue(own[i])), BYTE(qGreen(own[i])), BYTE(qRed(own[i])), 0 };
            else if (PALETTEENTRY e; platform::GetPaletteEntries(palette, i, 1, &e) == 1)
                table[i] = RGBQUAD { e.peBlue, e.peGreen, e.peRed, 0 };
            else if (!palette && i < 20)
                table[i] = RGBQUAD { kStaticSystemColors[i].peBlue, kStaticSystemColors[i].peGreen,
                    kStaticSystemColors[i].peRed, 0 };
        }
    }
    const std::size_t rowBytes = std::size_t(platform::DibRowBytes(width, bitCount));
    const std::size_t copyBytes = std::min<std::size_t>(rowBytes, std::size_t(source.bytesPerLine()));
    std::uint8_t* bits = FindDibBits(lock.data());
    for (int y = 0; y < height; ++y)
        std::memcpy(bits + rowBytes * std::size_t(height - 1 - y), source.constScanLine(y),
            std::min(copyBytes, std::size_t((std::int64_t(width) * bitCount + 7) / 8)));
    return dib;
}

} // namespace app
