// Picture decoding through Qt's image reader.
#include "player/ui/loadpicture.h"

#include <QImageReader>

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

} // namespace player
