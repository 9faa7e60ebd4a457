// The engine's Photoshop document reader over the codec shared with the main program (platform/psd.h).
#pragma once

#include <string>

namespace engine {

class CDibImage;
class CImageDoc;

// The file as one new image, or null. Grey and RGB layers are rebuilt with their offsets,
// opacity, blend mode, visibility and layer masks and flattened; a file without layers gives its
// merged image (bitmap, grey, indexed, RGB or CMYK). With a document, it receives the resolution
// and the extra alpha channels as hidden channels.
CDibImage* ReadPsdFile(const std::string& path, CImageDoc* document);

} // namespace engine
