// The picture the Save Image dialog shows and the save then writes: the prepared picture with the
// matte and transparency chosen, brought to the depth and palette of the format.
#pragma once

#include "platform/gdi.h"

#include <memory>

namespace engine {

class CDibImage;
class CImageDoc;

// The depth a save writes: the document's, but a format that needs a palette never gets more
// than 8 bits.
int SaveImageTargetDepth(int documentDepth, bool paletteOutput);

struct SaveImagePreview {
    // What the save writes; its alpha is kept only with transparency on.
    std::unique_ptr<CDibImage> working;
    // The picture to show: the working image over the transparency grid with transparency on,
    // else null (the working image itself is shown).
    std::unique_ptr<CDibImage> shown;
};

// Builds the preview from the prepared picture; the master palette takes the palette built. 0
// on success, else the id of the message that says what failed (the preview is then empty).
unsigned BuildSaveImagePreview(CImageDoc& document, const CDibImage& source, bool paletteOutput, bool transparency,
    platform::COLORREF matte, SaveImagePreview& out);

} // namespace engine
