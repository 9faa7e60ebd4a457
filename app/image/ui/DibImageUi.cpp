// The picture object on screen.
#include "app/image/ui/DibImageUi.h"

#include "app/image/ui/DibPaint.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <cstring>
#include <utility>
#include <vector>

namespace app {

int Draw(
    const CDibImage& image, QPainter& dc, const platform::RECT* dest, const platform::RECT* source, HPALETTE palette)
{
    const platform::RECT whole = image.GetRect();
    const platform::RECT to = dest ? *dest : whole;
    const platform::RECT from = source ? *source : whole;
    if (platform::IsRectEmpty(to) || platform::IsRectEmpty(from))
        return 0;
    return PaintDibRect(dc, to, image.GetHandle(), from, palette ? palette : image.GetPalette());
}

QImage CreateBitmap(const CDibImage& image)
{
    return DibToBitmap(image.GetHandle(), image.GetPalette());
}

namespace {

void releaseBlock(void* block)
{
    auto handle = static_cast<HGLOBAL>(block);
    platform::GlobalUnlock(handle);
    platform::GlobalFree(handle);
}

QImage::Format inPlaceFormat(const void* header)
{
    if (*static_cast<const DWORD*>(header) != sizeof(platform::BITMAPINFOHEADER)
        || DibCompressionOf(header) != platform::BI_RGB)
        return QImage::Format_Invalid;
    switch (DibBitCountOf(header)) {
    case 1:
        return QImage::Format_Mono;
    case 8:
        return QImage::Format_Indexed8;
    case 16:
        return QImage::Format_RGB555;
    case 24:
        return QImage::Format_BGR888;
    case 32:
        return QImage::Format_RGB32;
    default:
        return QImage::Format_Invalid;
    }
}

} // namespace

QImage CreateGdiplusBitmap(CDibImage& image)
{
    HGLOBAL dib = image.GetHandle();
    if (!dib)
        return {};
    auto* header = static_cast<std::uint8_t*>(platform::GlobalLock(dib));
    if (!header)
        return {};
    const std::size_t size = platform::GlobalSize(dib);
    if (!IsDibBlockSound(header, size)) {
        platform::GlobalUnlock(dib);
        return {};
    }
    const int width = DibWidth(header);
    const int height = DibHeight(header);
    const QImage::Format format = inPlaceFormat(header);
    if (format == QImage::Format_Invalid || width == 0 || height == 0) {
        // No screen format shares this layout: the image gets its own converted pixels.
        QImage copy = DibRowsToImage(header, size, 0, height);
        platform::GlobalUnlock(dib);
        if (copy.isNull())
            return {};
        image.SetHandle(nullptr);
        platform::GlobalFree(dib);
        return copy;
    }
    // Screen images run top-down: the rows are turned over in place, which is safe because the
    // picture gives the block up.
    const std::size_t rowBytes = std::size_t(DibRowLength(header));
    std::uint8_t* bits = FindDibBits(header);
    std::vector<std::uint8_t> spare(rowBytes);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = bits + rowBytes * std::size_t(top);
        std::uint8_t* b = bits + rowBytes * std::size_t(bottom);
        std::memcpy(spare.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, spare.data(), rowBytes);
    }
    QList<QRgb> table;
    if (DibBitCountOf(header) <= 8) {
        const auto* entries = reinterpret_cast<const platform::RGBQUAD*>(header + sizeof(platform::BITMAPINFOHEADER));
        for (int i = 0, n = DibNumColors(header); i < n && i < 256; ++i)
            table.append(qRgb(entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue));
        table.resize(1 << DibBitCountOf(header), qRgb(0, 0, 0));
    }
    QImage bitmap(bits, width, height, qsizetype(rowBytes), format, releaseBlock, dib);
    if (!table.isEmpty())
        bitmap.setColorTable(table);
    image.SetHandle(nullptr);
    return bitmap;
}

bool CopyToClipboard(const CDibImage& image)
{
    if (!image.GetHandle() || !QGuiApplication::instance())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    QImage copy = DibToBitmap(image.GetHandle(), image.GetPalette());
    if (copy.isNull())
        return false;
    clipboard->setImage(copy);
    return true;
}

} // namespace app
