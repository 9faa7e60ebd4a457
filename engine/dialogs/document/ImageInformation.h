// The facts the Image Information dialog shows about a document, and the comment it keeps as
// the document's "comment" block.
#pragma once

#include "engine/document/ImageComment.h"

#include <string>

namespace engine {

class CImageDoc;

struct ImageInfoTexts {
    std::string layers;
    std::string buffer;
    std::string channels;
    std::string comment;
    std::string dimensions;
    std::string floatingLayer;
    std::string path;
    std::string selection;
    std::string resolution;
};

// The texts for the document on a screen of dpiX x dpiY dots per inch. hasEditingView: the
// document is shown in an editing view, where a floating layer stands in for the selection.
ImageInfoTexts MakeImageInfoTexts(CImageDoc& document, bool hasEditingView, int dpiX, int dpiY);

} // namespace engine
