// Decoding one picture file for the show.
#pragma once

#include <QImage>

#include <string>

namespace player {

// The picture in the file, or a null image when it cannot be opened or decoded. The format is
// found from the file's content, not its name. Decoding goes through Qt's image reader until
// the project's own readers can stand in for it here.
QImage LoadPictureFile(const std::string& path);

} // namespace player
