// Paint Shop Pro picture files: the raster layers flattened with their blend modes (or the
// file's full-size JPEG composite when it comes ahead of the layers), with the resolution, the
// creator texts and the tube settings handed to the photo document.
#pragma once

#include <string>

namespace app {

class CDibImage;
class ImageDocument;

// A new picture, or null for a file that is refused or shows nothing. With a document, its
// resolution is set and "comment" and "brush-pipe-parameters" blocks are added to it.
CDibImage* ReadPspFile(const std::string& path, ImageDocument* document);

} // namespace app
