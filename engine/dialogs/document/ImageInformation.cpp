// The Image Information dialog's texts and its comment block.
#include "engine/dialogs/document/ImageInformation.h"

#include "engine/core/JpegFile.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/res/resource.h"

#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// Gathers a document's facts into the strings the dialog shows. MakeImageInfoTexts reads the
// canvas size, layers, selection, channels, path and resolution, and takes the comment from
// ReadImageComment. Numbers pass through this helper, which cuts its text to 255 characters, and
// labels come from string resources, with one shared "none" text for what is absent.
template <typename... Args> std::string format(const char* pattern, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// The dimensions in pixels, then in inches and centimetres on the screen's resolution.
std::string dimensionsText(int width, int height, int dpiX, int dpiY)
{
    const std::string inches = LoadResCString(res::IDS_UNIT_INCHES);
    const std::string cm = LoadResCString(res::IDS_UNIT_CM);
    const double w = width, h = height;
    // Pixels divided by dots per inch give inches, and 2.54 turns those into centimetres: 960
    // pixels at 96 dpi read 10.000 and 25.400.
    return format("%d x %d pixels ", width, height) + format(" %.3f x %.3f %s", w / dpiX, h / dpiY, inches.c_str())
        + format("\n%.3f x %.3f %s", w * 2.54 / dpiX, h * 2.54 / dpiY, cm.c_str());
}

} // namespace

ImageInfoTexts MakeImageInfoTexts(CImageDoc& document, bool hasEditingView, int dpiX, int dpiY)
{
    const std::string none = LoadResCString(res::IDS_NONE);
    const std::string yes = LoadResCString(res::IDS_YES);
    ImageInfoTexts texts;
    texts.dimensions = dimensionsText(document.canvasWidth, document.canvasHeight, dpiX, dpiY);
    // A floating layer is left out of the count; the test for an empty list keeps the unsigned
    // number from wrapping below zero.
    unsigned layers = static_cast<unsigned>(document.layers.layers.size());
    if (document.floatingLayer && layers)
        --layers;
    texts.layers = format("%u", layers);
    // Without an editing view a floating layer reads as none and the selection is reported by its
    // own state, though the layer count above still leaves the floating one out.
    if (hasEditingView && document.floatingLayer) {
        texts.floatingLayer = LoadResCString(
            document.floatingLayer->kind == kLayerText ? res::IDS_FLOATING_TEXT : res::IDS_FLOATING_IMAGE);
        texts.selection = none;
    } else {
        texts.floatingLayer = none;
        texts.selection = document.selection && !document.selection->IsEmpty() ? yes : none;
    }
    // The engine keeps no effect picture between commands.
    texts.buffer = none;
    texts.channels = document.savedChannels.empty() ? none : format("%d", static_cast<int>(document.savedChannels.size()));
    texts.path = document.pathRecord ? yes : none;
    texts.resolution = format("%d", document.resolutionX);
    texts.comment = ReadImageComment(document);
    return texts;
}

} // namespace engine
