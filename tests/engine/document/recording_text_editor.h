// The editor's Text dialog as Edit Text sees it: which layer it was opened on, and whether it
// says it is open.
#pragma once

#include "engine/document/TextLayers.h"

namespace layertest {

class RecordingEditor final : public engine::TextLayerEditor {
public:
    void EditTextLayer(engine::CImageDoc&, engine::CSprite& layer) override { edited = &layer; }
    bool IsTextDialogOpen(const engine::CImageDoc&) const override { return open; }
    engine::CSprite* edited = nullptr;
    bool open = false;
};

} // namespace layertest
