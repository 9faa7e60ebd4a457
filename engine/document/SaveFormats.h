// Which writer saves a document, which Save As filter entry it starts on, and what the writer
// is offered: the mapping between the document's file type and the save formats.
#pragma once

#include "engine/core/EngineSettings.h"

#include <string>

namespace engine {

// Save formats: the writers' numbering (0 BMP, 1 DIB, 2 RLE, 3 GIF, 4 JPEG, 5 PCX, 6 TGA,
// 7 TIFF, 10 PNG); 11 means no writer, the document goes to the engine's own format.
constexpr int kSaveFormatNone = 11;
// The engine's own layered format.
constexpr ImageFileType kFileTypeOwn = 200;

// Bits of what a writer is offered: true colour, indexed colour, transparency.
constexpr int kSaveTrueColour = 1;
constexpr int kSaveIndexed = 4;
constexpr int kSaveTransparency = 8;

int SaveFormatFromFileType(ImageFileType type, const std::string& path);
// The Save As dialog's initial filter entry, counted from 0.
int SaveAsFilterFromFileType(ImageFileType type, const std::string& path);
ImageFileType FileTypeFromSaveFormat(int format);
// From the chosen filter entry, counted from 1.
int SaveFormatFromSaveAsFilter(int entry);
int SaveCapabilities(int format, int bitsPerPixel);
// The path with the extension of the save format added when it has none.
std::string EnsureSaveExtension(const std::string& path, int format);

} // namespace engine
