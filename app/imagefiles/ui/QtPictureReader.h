// Pictures of formats the program's own readers do not take, read through Qt's image readers.
#pragma once

#include "platform/memory.h"

#include <string>

namespace app {

// A 24-bit packed DIB of the picture on white, or null.
platform::HGLOBAL ReadPictureWithQt(const std::string& path);
// Makes ReadPictureWithQt the thumbnail and preview loaders' foreign reader, and the shared
// metafile renderer their reader of enhanced metafiles.
void InstallQtPictureReader();

} // namespace app
