// Qt's image readers behind the loaders' foreign-reader hook.
#include "app/imagefiles/ui/QtPictureReader.h"

#include "app/image/ui/DibPaint.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "platform/codecdib.h"
#include "platform/png.h"
#include "platform/ui/metafilerender.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace app {

namespace {

constexpr int kMaxSide = 65500;

// The picture through the reader its name picks, or the one its first bytes pick; refused from
// its header when it is past what a picture may be.
bool readWithin(const std::string& path, bool byContent, QImage& image)
{
    if (!platform::PngChunksFitFile(path))
        return false;
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(byContent);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()
        && (size.width() > kMaxSide || size.height() > kMaxSide
            || std::int64_t(size.width()) * size.height() > platform::kMaxPicturePixels))
        return false;
    return reader.read(&image) && !image.isNull();
}

} // namespace

platform::HGLOBAL ReadPictureWithQt(const std::string& path)
{
    QImage image;
    // A picture under another format's name (an icon named .jpg) is read by its bytes.
    if (!readWithin(path, false, image) && !readWithin(path, true, image))
        return nullptr;
    // Transparent parts come out on white, painted straight into the DIB's byte order.
    QImage opaque(image.size(), QImage::Format_BGR888);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    return BitmapToDib(opaque, nullptr);
}

void InstallQtPictureReader()
{
    SetForeignPictureReader(ReadPictureWithQt);
    SetMetafilePictureReader(platform::ReadEnhMetafileFile);
}

} // namespace app
