// Photo CD loading through the image pack decoder shared with the engine.
#include "app/imagefiles/PhotoCdFile.h"

#include "platform/photocd.h"

namespace app {

platform::HGLOBAL LoadPhotoCd(const std::string& path, int index) { return platform::LoadPhotoCdDib(path, index); }

} // namespace app
