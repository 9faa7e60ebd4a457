// Picture decoding through Qt's image reader, and metafiles through the readers both programs
// share.
#include "player/ui/loadpicture.h"

#include "platform/codecdib.h"
#include "platform/files.h"
#include "platform/ui/metafilerender.h"
#include "platform/wmf.h"

#include <QImageReader>
#include <QPainter>

#include <cstring>
#include <optional>
#include <span>

namespace player {

QImage LoadPictureFile(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    return image;
}

ShowPicture ShowPicture::Load(const std::string& path)
{
    ShowPicture picture;
    // Metafiles are told by their headers; the bytes are kept to be drawn at the screen's size.
    if (std::optional<std::string> bytes = platform::ReadFileBytes(path)) {
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
        const platform::SIZE enhanced = platform::EnhMetafileSize(view);
        const platform::SIZE windows = enhanced.cx > 0 ? platform::SIZE {} : platform::WindowsMetafileSize(view);
        if (enhanced.cx > 0 && enhanced.cy > 0) {
            picture.kind_ = Kind::Enhanced;
            picture.size_ = QSize(enhanced.cx, enhanced.cy);
        } else if (windows.cx > 0 && windows.cy > 0) {
            picture.kind_ = Kind::Windows;
            picture.size_ = QSize(windows.cx, windows.cy);
        }
        if (picture.kind_ != Kind::Photo) {
            picture.metafile_.assign(view.begin(), view.end());
            return picture;
        }
    }
    picture.photo_ = LoadPictureFile(path);
    picture.size_ = picture.photo_.size();
    return picture;
}

QImage ShowPicture::Render(QSize size) const
{
    if (IsNull() || size.isEmpty())
        return {};
    const std::span<const std::uint8_t> bytes(metafile_);
    switch (kind_) {
    case Kind::Photo:
        return photo_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    case Kind::Enhanced: {
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        if (!platform::PaintEnhMetafile(painter, bytes, QRectF(0, 0, size.width(), size.height())))
            return {};
        return drawn;
    }
    case Kind::Windows: {
        platform::HGLOBAL dib = platform::RenderWindowsMetafile(bytes, size.width(), size.height());
        if (!dib)
            return {};
        QImage drawn(size, QImage::Format_BGR888);
        {
            platform::GlobalLockGuard lock(dib);
            if (lock)
                for (int y = 0; y < size.height(); ++y)
                    std::memcpy(
                        drawn.scanLine(y), platform::CodecDibRow(lock.data(), y), std::size_t(size.width()) * 3);
        }
        platform::GlobalFree(dib);
        return drawn;
    }
    }
    return {};
}

} // namespace player
