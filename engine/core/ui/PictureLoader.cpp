// The picture service behind LoadPictureAsDib: the window system's image readers, which know
// formats by their content, so a file the engine's own reader refuses may still open.
#include "engine/core/ImageLoad.h"
#include "engine/core/ui/DibPaint.h"
#include "platform/codecdib.h"
#include "platform/png.h"

#include <QImage>
#include <QImageReader>
#include <QString>

namespace engine {

namespace {

platform::HGLOBAL LoadWithImageReaders(const std::string& path)
{
    if (!platform::PngChunksFitFile(path))
        return nullptr;
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > platform::kMaxPicturePixels)
        return nullptr;
    const QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return DibFromBitmap(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image, nullptr);
}

const bool kInstalled = [] {
    SetPictureLoader(LoadWithImageReaders);
    return true;
}();

} // namespace

} // namespace engine
