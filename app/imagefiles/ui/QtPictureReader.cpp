// Qt's image readers behind the loaders' foreign-reader hook.
#include "app/imagefiles/ui/QtPictureReader.h"

#include "app/image/PackedDib.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "platform/codecdib.h"
#include "platform/ui/metafilerender.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstring>

namespace app {

namespace {

constexpr int kMaxSide = 65500;

} // namespace

platform::HGLOBAL ReadPictureWithQt(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()
        && (size.width() > kMaxSide || size.height() > kMaxSide
            || std::int64_t(size.width()) * size.height() > platform::kMaxPicturePixels))
        return nullptr;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return nullptr;
    // Transparent parts come out on white.
    QImage opaque(image.size(), QImage::Format_RGB888);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    const int width = opaque.width(), height = opaque.height();
    platform::HGLOBAL dib = CreateDib(width, height, 24);
    if (!dib)
        return nullptr;
    auto* block = static_cast<std::uint8_t*>(platform::GlobalLock(dib));
    for (int y = 0; y < height; ++y) {
        const uchar* source = opaque.constScanLine(y);
        std::uint8_t* row = DibPixelAddress(block, 0, y);
        for (int x = 0; x < width; ++x) {
            row[3 * x + 0] = source[3 * x + 2];
            row[3 * x + 1] = source[3 * x + 1];
            row[3 * x + 2] = source[3 * x + 0];
        }
    }
    platform::GlobalUnlock(dib);
    return dib;
}

void InstallQtPictureReader()
{
    SetForeignPictureReader(ReadPictureWithQt);
    SetMetafilePictureReader(platform::ReadEnhMetafileFile);
}

} // namespace app
