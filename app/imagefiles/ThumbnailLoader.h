// Thumbnails of picture files for the photo lists, their size fitting, and the reading of
// pictures that the program's own readers do not take through a reader the window code installs.
#pragma once

#include "app/base/AppGlobals.h"
#include "platform/archive.h"
#include "platform/gdi.h"
#include "platform/memory.h"

#include <memory>
#include <string>

namespace app {

class CDibImage;

// The thumbnail box, and the margin kept free on each side of it.
constexpr int kThumbnailBox = 186;
constexpr int kThumbnailMargin = 2;

// A size that fits the box less 4 pixels in each direction (never enlarged).
platform::SIZE FitSizeToBox(int width, int height, int boxWidth, int boxHeight);
// A size that fits the limit itself.
platform::SIZE FitSizeToLimit(int width, int height, int limitWidth, int limitHeight);
platform::SIZE FitSizeToThumbnail(int width, int height);

// Reads a picture of a kind the program's readers do not know into a new 24-bit packed DIB, or
// null. The window code installs one at start-up; plain code has none.
using ForeignPictureReader = platform::HGLOBAL (*)(const std::string& path);
void SetForeignPictureReader(ForeignPictureReader reader);
// Draws a metafile file (codes 21 and 22) at its own size on white; the window code installs the
// renderer both programs share. Without one, metafiles read nothing.
void SetMetafilePictureReader(ForeignPictureReader reader);

// Marker of the engine's layered photo file.
constexpr std::int32_t kLayeredFileMarker = 11564;

// The head of a layered photo file: marker, flag, and the picture object when the flag is set
// (null when it is not). Throws ArchiveException for another marker or a bad picture.
std::unique_ptr<CDibImage> ReadLayeredPicture(platform::CArchive& ar);
// The picture stored in a layered photo file, or null.
std::unique_ptr<CDibImage> ReadVkaArchiveImage(const std::string& path);

// Decodes a JPEG at the smallest DCT scale that still gives at least twice the wanted size in
// both directions (full scale when the wanted size is 0 by 0). Null for a file that is no whole
// JPEG. `fullSize` receives the picture's own size.
platform::HGLOBAL ReadJpegReduced(const std::string& path, int wantedWidth, int wantedHeight, platform::SIZE* fullSize);

// A 24-bit (or palette) packed DIB no larger than the thumbnail box less its margin, or null.
// The picture's full size and the thumbnail's size go to the outputs. A continue flag that reads
// 0 stops the work and gives null.
platform::HGLOBAL CreateThumbnailImage(const std::string& path, const int* continueFlag, FileTypeCode type,
    platform::SIZE* fullSize, platform::SIZE* thumbnailSize);

// The whole picture of a type the load dispatcher has no reader of its own for (layered files,
// videos, the foreign reader), fitted to the wanted size when one is given (0 by 0: full size;
// the fitted size is written back); transparent parts come out on white. Null when nothing reads it.
platform::HGLOBAL LoadImageAsBitmap(const std::string& path, FileTypeCode type, platform::SIZE* wantedSize);

// The folder part (up to and including the last '/') and the name after it.
void SplitFolderAndName(std::string* folder, std::string* name, const std::string& path);
// The text after the extension's dot, or empty when the name has none.
std::string FindExtension(const std::string& path);

} // namespace app
