// Packed DIBs on screen.
#include "engine/core/ui/DibPaint.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace engine {

using platform::GlobalLockGuard;

namespace {

// A RECT's right and bottom lie just outside it, so plain differences give the size: left 10 and
// right 30 make a QRect 20 wide, whose own right() is then 29.
QRect toQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Nearest entries for colours, of the palette or else the standard palette of the depth.
std::vector<platform::PALETTEENTRY> targetEntries(HPALETTE palette, int bits)
{
    // A palette with no entries falls through to a standard one, so the result is not tied to the
    // caller having a palette.
    std::vector<platform::PALETTEENTRY> entries(platform::GetPaletteEntryCount(palette));
    if (!entries.empty()) {
        platform::GetPaletteEntries(palette, 0, static_cast<unsigned>(entries.size()), entries.data());
        return entries;
    }
    // This palette is created here only to copy its entries out, so it is deleted again below; the
    // caller's own palette is left alone. Depths other than 1 and 4 take the halftone palette.
    HPALETTE standard = bits == 1 ? CreateTwoColorPalette()
        : bits == 4               ? CreateVga16Palette()
                                  : CreateHalftonePalette();
    entries.resize(platform::GetPaletteEntryCount(standard));
    platform::GetPaletteEntries(standard, 0, static_cast<unsigned>(entries.size()), entries.data());
    platform::DeletePalette(standard);
    return entries;
}

} // namespace

QImage DibToImage(HGLOBAL dib)
{
    // The lock must last until the final pixel is read, because the header, colour table and rows
    // are all read in place from the locked block.
    GlobalLockGuard lock(dib);
    // The header is checked against the size of the block before its fields are used; the width,
    // height and row offsets below rely on that.
    if (!lock || !IsDibSound(lock.data(), platform::GlobalSize(dib)))
        return {};
    const void* h = lock.data();
    // A core header has no compression field, so its kind is tested first; reading biCompression
    // from one would pick up bytes that belong to something else.
    if (!IsCoreHeader(h) && static_cast<const BITMAPINFOHEADER*>(h)->biCompression != platform::BI_RGB)
        return {};
    int width = DibWidth(h), height = DibHeight(h), bits = static_cast<int>(DibBitCount(h));
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    unsigned colors = std::min(DibNumColors(h), 256u);
    // The table has 256 black entries whatever the DIB declares, so a pixel index beyond a short
    // colour table gives black and does not read past the end.
    std::vector<QRgb> table(256, qRgb(0, 0, 0));
    for (unsigned i = 0; i < colors; ++i) {
        COLORREF c = DibTableColor(h, i);
        table[i] = qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
    }
    std::size_t stride = DibStride(h);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up while the QImage runs top-down: in a DIB 100 rows high, image
        // row 0 comes from stored row 99.
        const std::uint8_t* row = FindDibBits(h) + stride * static_cast<std::size_t>(height - 1 - y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bits == 24 || bits == 32) {
                // Stored pixels run blue, green, red, so red is the third byte; at 32 bits the
                // fourth byte is skipped.
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
                line[x] = qRgb(p[2], p[1], p[0]);
            } else if (bits == 16) {
                // The low byte comes first, then five bits each for red, green and blue from bit
                // 14 down. Each part is spread from 0..31 to 0..255: 31 gives 255 and 16 gives
                // 131.
                unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
                line[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
            } else
                line[x] = table[GetRowPixelOfDepth(x, row, bits) & 0xFF];
        }
    }
    return image;
}

int PaintDib(QPainter& dc, const RECT& dest, HGLOBAL dib, const RECT& source, HPALETTE, bool stretch)
{
    // Screens here are true colour: there is no palette to select and realize.
    QImage image = DibToImage(dib);
    // A null image covers an unsound or compressed DIB as well as a failed allocation, so nothing
    // is drawn and the painter is untouched.
    if (image.isNull() || platform::IsRectEmpty(dest))
        return 0;
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QRect from = toQRect(source);
    if (stretch)
        dc.drawImage(toQRect(dest), image, from);
    else {
        // Without stretching only the source's corner counts: its size is replaced by the
        // destination's, so one image pixel lands on one painter unit.
        from.setSize(toQRect(dest).size());
        dc.drawImage(QPoint(dest.left, dest.top), image, from);
    }
    dc.restore();
    // This counts source rows inside the image, even when stretched. QRect's bottom is the last
    // row itself, hence the +1: a source from row 10, 50 high, over an image of 40 rows gives
    // min(60, 40) - 10 = 30.
    return std::max(0, std::min(from.bottom() + 1, image.height()) - std::max(from.top(), 0));
}

int PaintDibFit(QPainter& dc, const RECT& dest, HGLOBAL dib, const RECT& source, HPALETTE palette)
{
    bool sameSize = platform::RectWidth(dest) == platform::RectWidth(source)
        && platform::RectHeight(dest) == platform::RectHeight(source);
    return PaintDib(dc, dest, dib, source, palette, !sameSize);
}

HGLOBAL DibFromBitmap(const QImage& bitmap, HPALETTE palette)
{
    return BitmapToDib(bitmap, platform::BI_RGB, 0, palette);
}

HGLOBAL BitmapToDib(const QImage& bitmap, unsigned compression, int bits, HPALETTE palette)
{
    if (bitmap.isNull())
        return nullptr;
    // Zero means the depth decides, rounded up to the next supported count: a 16-bit or 32-bit
    // image becomes 24.
    if (bits == 0) {
        int depth = bitmap.depth();
        bits = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return nullptr;
    if (compression == platform::BI_RLE8 || compression == platform::BI_RLE4) {
        // Run-length data is made from the plain DIB of the same depth.
        if (bits != (compression == platform::BI_RLE8 ? 8 : 4))
            return nullptr;
        // The function calls itself once for the plain DIB, which is only an intermediate and is
        // freed once the packed copy is made.
        HGLOBAL plain = BitmapToDib(bitmap, platform::BI_RGB, bits, palette);
        HGLOBAL packed = RunLengthCopy(plain, compression);
        platform::GlobalFree(plain);
        return packed;
    }
    if (compression != platform::BI_RGB)
        return nullptr;
    int width = bitmap.width(), height = bitmap.height();
    // An indexed image keeps its own table and indices.
    if (bitmap.format() == QImage::Format_Indexed8 || bitmap.format() == QImage::Format_Mono
        || bitmap.format() == QImage::Format_MonoLSB) {
        // One-bit formats are widened to a byte per pixel, so the copy loop below can read an
        // index from each byte for all three formats.
        QImage indexed = bitmap.convertToFormat(QImage::Format_Indexed8);
        auto colours = indexed.colorTable();
        // The table is kept only if it fits the depth: 200 colours fit at 8 bits (256) but not at
        // 4 (16). Otherwise the image goes through the true-colour path below and is matched to a
        // palette.
        if (bits < 24 && colours.size() <= (1 << bits)) {
            HGLOBAL out = CreateDibWithVgaTable(bits, width, height, static_cast<int>(colours.size()));
            GlobalLockGuard lock(out);
            if (!lock) {
                platform::GlobalFree(out);
                return nullptr;
            }
            // The colour table starts right after the 40-byte info header, with blue first in each
            // entry.
            auto* table = reinterpret_cast<platform::RGBQUAD*>(lock.bytes() + 40);
            for (int i = 0; i < colours.size(); ++i)
                table[i] = { static_cast<platform::BYTE>(qBlue(colours[i])),
                    static_cast<platform::BYTE>(qGreen(colours[i])), static_cast<platform::BYTE>(qRed(colours[i])), 0 };
            for (int y = 0; y < height; ++y) {
                std::uint8_t* row = DibPixelAddress(lock.data(), 0, y);
                const uchar* in = indexed.constScanLine(y);
                for (int x = 0; x < width; ++x)
                    SetRowPixelOfDepth(x, row, bits, in[x]);
            }
            return out;
        }
    }
    QImage rgb = bitmap.convertToFormat(QImage::Format_RGB32);
    // This 24-bit DIB is either the result itself or the source for the palette mapping, so lower
    // depths start from the full colours.
    HGLOBAL wide = CreateEmptyDib(width, height, 24);
    {
        // The inner block releases the lock before the DIB is returned, mapped or freed.
        GlobalLockGuard lock(wide);
        if (!lock) {
            platform::GlobalFree(wide);
            return nullptr;
        }
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = DibPixelAddress(lock.data(), 0, y);
            const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < width; ++x, row += 3)
                row[0] = static_cast<std::uint8_t>(qBlue(in[x])), row[1] = static_cast<std::uint8_t>(qGreen(in[x])),
                row[2] = static_cast<std::uint8_t>(qRed(in[x]));
        }
    }
    if (bits == 24)
        return wide;
    // The temporary palette and the 24-bit DIB are both released after the mapping; only the
    // mapped DIB goes to the caller.
    auto entries = targetEntries(palette, bits);
    HPALETTE target = PaletteFromEntries(entries.data(), static_cast<unsigned>(entries.size()));
    HGLOBAL out = MapDibToPalette(wide, target, bits);
    platform::DeletePalette(target);
    platform::GlobalFree(wide);
    return out;
}

} // namespace engine
