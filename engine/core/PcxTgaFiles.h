// The engine's PCX and TGA files: the codecs shared with the main program (platform/pcx.h,
// platform/tga.h).
#pragma once

#include "platform/pcx.h"
#include "platform/tga.h"

#include <string>

namespace engine {

using platform::CTga;
using platform::ReadPcxFile;
using platform::WritePcxFile;

// 0 written, 1 failed.
inline int WriteTgaImage(const std::string& path, platform::HGLOBAL image)
{
    return platform::WriteTgaFile(path, image);
}

} // namespace engine
