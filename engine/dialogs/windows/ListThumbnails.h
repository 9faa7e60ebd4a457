// Small pictures for the rows of the engine's list windows (layers, channels, image tray,
// brushes): a reduced image placed in a box over the transparency checkerboard.
#pragma once

#include "platform/gdi.h"

namespace engine {

class CDibImage;

// Side of one square thumbnail box, also the row height of the layer and channel lists.
constexpr int ThumbBoxSize = 32;
// Width of one row image of those lists.
constexpr int ListRowWidth = 350;
// The colour that stands for "transparent" in row bitmaps and image lists.
constexpr platform::COLORREF KeyColour = 0xFF00FF;
// Grey levels of the checkerboard's dark and light 4 x 4 squares.
constexpr int kCheckDark = 102;
constexpr int kCheckLight = 153;

// Raised around each rebuild, synchronisation or row move of the layer and channel lists; a
// row selection made while it is non-zero does not change the document's active layer.
extern int ListUpdateDepth;

// The blend tables over the two check colours, built once and kept until FreePreviewTables.
void SetupPreviewTables();
void FreePreviewTables();
bool PreviewTablesBuilt();

// A width x height picture with the source's top-left corner at (x, y): 24-bit with the colour
// flag, else 8-bit grey. Channel -1 is every channel; 0, 1 or 2 one byte of each source pixel.
// With the colour flag a source with alpha shows over the checkerboard; outside the source the
// picture is checkerboard (alpha) or black. The caller owns the result; null when it cannot be
// made or the source is not an 8- or 24-bit image with that channel.
CDibImage* RenderPreview(const CDibImage* source, int width, int height, int x, int y, int channel, int colour);

} // namespace engine
