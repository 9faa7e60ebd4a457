// The engine image on screen.
#include "engine/core/ui/DibImageUi.h"

#include "engine/core/ui/DibPaint.h"

#include "platform/clipboardformat.h"
#include "platform/png.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <memory>

namespace engine {

int Draw(const CDibImage& image, QPainter& dc, const RECT* dest, const RECT* source, HPALETTE palette)
{
    if (!image.HasDib())
        return 0;
    RECT whole { 0, 0, image.width, image.height };
    RECT to = dest ? *dest : whole, from = source ? *source : whole;
    if (platform::IsRectEmpty(to) || platform::IsRectEmpty(from))
        return 0;
    return PaintDibFit(dc, to, image.dib, from, palette ? palette : image.palette);
}

namespace {

QClipboard* runningClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

const QMimeData* clipboardData()
{
    QClipboard* clipboard = runningClipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

QString recordType()
{
    return QString::fromLatin1(platform::kImageRecordMimeType);
}

// What other programs offer as a picture: the clipboard's image, or PNG bytes where the
// platform hands those on unconverted.
const QString kPngType = QStringLiteral("image/png");

QImage clipboardPicture(const QMimeData& data)
{
    // The window system turns offered PNG bytes into the image with Qt's reader: they are
    // fetched once, and looked at before any reader sees them.
    const QByteArray png = data.hasFormat(kPngType) ? data.data(kPngType) : QByteArray();
    if (!platform::PngChunksFit({ reinterpret_cast<const std::uint8_t*>(png.constData()), std::size_t(png.size()) }))
        return {};
    if (data.hasImage()) {
        QImage picture = qvariant_cast<QImage>(data.imageData());
        if (!picture.isNull())
            return picture;
    }
    return png.isEmpty() ? QImage() : QImage::fromData(png, "PNG");
}

// The picture, with the record beside it when there is one, replacing what the clipboard held.
bool putOnClipboard(const CDibImage& image, const std::vector<std::uint8_t>* record)
{
    QClipboard* clipboard = runningClipboard();
    if (!clipboard || !image.HasDib())
        return false;
    QImage picture = DibToImage(image.dib);
    if (picture.isNull())
        return false;
    auto data = std::make_unique<QMimeData>();
    if (record)
        data->setData(recordType(),
            QByteArray(reinterpret_cast<const char*>(record->data()), static_cast<qsizetype>(record->size())));
    data->setImageData(picture);
    clipboard->setMimeData(data.release());
    return true;
}

} // namespace

bool CopyToClipboard(const CDibImage& image)
{
    return putOnClipboard(image, nullptr);
}

bool CopyToClipboard(const CDibImage& image, const std::vector<std::uint8_t>& record)
{
    return putOnClipboard(image, &record);
}

bool PasteFromClipboard(CDibImage& image)
{
    const QMimeData* data = clipboardData();
    if (!data)
        return false;
    QImage picture = clipboardPicture(*data);
    if (picture.isNull())
        return false;
    // The colours go into the DIB and the alpha into the image's own plane, so the colours are
    // taken as they are, not weighted by their alpha.
    const bool withAlpha = picture.hasAlphaChannel();
    if (withAlpha)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    HGLOBAL dib = DibFromBitmap(withAlpha ? picture.convertToFormat(QImage::Format_RGB32) : picture, image.palette);
    if (!dib || !image.Attach(dib))
        return false;
    if (image.bitsPerPixel != 24 && !image.ConvertTo24Bit())
        return false;
    if (!image.CreateAlpha(255))
        return false;
    if (withAlpha)
        for (int y = 0; y < image.height; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            std::uint8_t* out = image.alpha + static_cast<std::size_t>(y) * image.width;
            for (int x = 0; x < image.width; ++x)
                out[x] = static_cast<std::uint8_t>(qAlpha(row[x]));
        }
    return true;
}

bool ClipboardHasImage()
{
    const QMimeData* data = clipboardData();
    return data && (data->hasImage() || data->hasFormat(kPngType) || data->hasFormat(recordType()));
}

bool ClipboardHasImageRecord()
{
    const QMimeData* data = clipboardData();
    return data && data->hasFormat(recordType());
}

std::optional<std::vector<std::uint8_t>> ClipboardImageRecord()
{
    const QMimeData* data = clipboardData();
    if (!data || !data->hasFormat(recordType()))
        return std::nullopt;
    const QByteArray bytes = data->data(recordType());
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace engine
