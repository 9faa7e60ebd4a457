// A short text in a font every test machine has, for tests that need a text layer to exist.
#pragma once

#include "engine/document/TextLayers.h"

#include <cstring>

namespace layertest {

inline engine::TextLayerParams SampleText()
{
    engine::TextLayerParams params;
    std::strcpy(params.font.faceName, "DejaVu Sans");
    params.font.height = -20;
    params.text = "Tess";
    params.x = 10;
    params.y = 20;
    return params;
}

} // namespace layertest
