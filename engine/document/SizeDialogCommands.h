// The Fill, Trim, Canvas Size and Resize commands: each asks its dialog through the service
// windows and then changes the document as one undo step. The records carry what the dialogs
// are given and what they leave on OK.
#pragma once

#include "platform/gdi.h"

#include <cstdint>

namespace engine {

class CImageDoc;

struct FillDialogValues {
    // 0 white, 1 black, 2 the chosen colour, 3 foreground, 4 background, 5 pattern,
    // 6 transparent, 7 another open image.
    int content = 0;
    int opacity = 100;
    // "Preserve Transparency": stored, and taking no part in the fill.
    bool preserveTransparency = true;
    platform::COLORREF colour = 0xFFFFFF;
    // Index of the dialog's paint mode list.
    int blend = 0;
};

struct TrimDialogValues {
    int sides = 15; // TrimSides bits
    int corner = 0; // top left, bottom right, top right, bottom left
    int fuzziness = 40;
};

struct CanvasSizeValues {
    // The canvas size and resolution going in; the new size coming out.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t res = 72;
    int contents = 0; // 0 white, 1 the background colour
    int anchor = 0; // CanvasAnchor
};

struct ResizeDialogValues {
    // The canvas size, the file's size and the resolution going in; the new ones coming out.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t fileSize = 0;
    std::int32_t res = 72;
    int quality = 0; // 0 bicubic, 1 bilinear, 2 nearest neighbour
};

void OnFillCommand(CImageDoc& document);
void OnTrimCommand(CImageDoc& document);
void OnCanvasSizeCommand(CImageDoc& document);
// Resize Canvas and Scale Canvas.
void OnImageResizeCommand(CImageDoc& document);

} // namespace engine
