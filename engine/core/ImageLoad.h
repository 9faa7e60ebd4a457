// The engine's image loading besides CDibImage::LoadFile: the type sniffed from a file's first
// bytes and the readers that are no format of their own (BMP, the picture fallback, Photo CD).
#pragma once

#include "engine/core/EngineSettings.h"
#include "platform/memory.h"

#include <cstdint>
#include <string>

namespace engine {

// The type told by the first bytes: "GIF" gives 202, FF D8 FF gives 203; false for anything
// else or a file that cannot be read.
bool SniffImageFileType(const std::string& path, ImageFileType* code);

// A BMP file or bare packed DIB as a new bottom-up packed DIB (run-length rows stay compressed),
// or null; the header's compression and bit count go to the outputs.
platform::HGLOBAL ReadBmpFile(const std::string& path, std::uint32_t* compression, std::uint32_t* bitCount);

// Any picture the installed picture service reads (the window system's image readers); null
// without one or when it cannot read the file.
platform::HGLOBAL LoadPictureAsDib(const std::string& path);
using PictureLoader = platform::HGLOBAL (*)(const std::string& path);
void SetPictureLoader(PictureLoader loader);

// A Photo CD image at a size index 0..6 (larger ones mean 3) as a new 24-bit packed DIB, or null.
platform::HGLOBAL LoadPhotoCdImage(const std::string& path, int sizeIndex);
// The Photo CD size question: the chosen index, or -1 when the user cancels. Without a window
// system the middle size (3) is taken.
using PhotoCdSizeQuestion = int (*)();
void SetPhotoCdSizeQuestion(PhotoCdSizeQuestion question);
int AskPhotoCdSize();

} // namespace engine
