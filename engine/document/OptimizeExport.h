// The optimized export's file names and the private folders that hold browser previews.
#pragma once

#include <string>

namespace engine {

// The extension (with its dot) of an optimized export in the output format; for a format
// outside the list, that of the document's path, the engine's own layered kind giving ".png".
std::string OptimizeOutputExtension(int format, const std::string& documentPath);

// Removes every preview folder still held by an open document; the engine's exit runs it.
void RemoveAllPreviewFolders();

} // namespace engine
