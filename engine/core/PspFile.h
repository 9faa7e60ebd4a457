// The engine's Paint Shop Pro reader over the codec shared with the main program (platform/psp.h).
#pragma once

#include "platform/psp.h"

#include <string>

namespace engine {

class CDibImage;
class CImageDoc;

// How a picture tube's cells are laid out and picked, as the brush tools read it.
using platform::BrushPipeParameters;

// Step 100, one cell in one dimension of one column and row, cells of 1 x 1, placement
// "constant", ranks 1, 0, 0, 0 and every selection "random".
void InitBrushPipeParameters(BrushPipeParameters& parameters);
// The parameters as the "brush-pipe-parameters" text.
std::string BuildBrushPipeParameters(const BrushPipeParameters& parameters);

// The file as one new image, or null: its raster layers flattened, or the full composite stored
// as JPEG when that comes before the layers. With a document, it receives the resolution, the
// creator texts as "comment", the alpha channels and a tube's "brush-pipe-parameters" block.
CDibImage* ReadPspFile(const std::string& path, CImageDoc* document);

} // namespace engine
