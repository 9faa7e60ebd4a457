// Decoding one picture file for the show.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace player {

// The picture in the file, or a null image when it cannot be opened or decoded. The format is
// found from the file's content, not its name (TGA, which has no signature, from its Targa name).
// Qt's image reader decodes what it knows; the TIFF, PCX and TGA files that the main program
// writes as framed photos go through the readers both programs share.
QImage LoadPictureFile(const std::string& path);

// One picture of the show: a photo, or a metafile (enhanced or Windows) that is drawn afresh at
// whatever size the screen gives it rather than stretched from its own size.
class ShowPicture {
public:
    // The file's picture, told apart by its content; null when nothing reads it.
    static ShowPicture Load(const std::string& path);

    bool IsNull() const { return size_.isEmpty(); }
    // Its own size; a metafile's at 96 dots per inch.
    QSize Size() const { return size_; }
    // The whole picture stretched to the size. Where a metafile draws nothing it stays clear, so
    // the show's colour shows through.
    QImage Render(QSize size) const;

private:
    enum class Kind { Photo, Enhanced, Windows };
    Kind kind_ = Kind::Photo;
    QImage photo_;
    std::vector<std::uint8_t> metafile_;
    QSize size_;
};

} // namespace player
