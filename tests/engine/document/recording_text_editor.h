// The editor's Text dialog as Edit Text and the view see it: which layer it was opened on, where
// new text started, how often it was closed, and whether it says it is open.
#pragma once

#include "engine/document/TextLayers.h"

namespace layertest {

class RecordingEditor final : public engine::TextLayerEditor {
public:
    void EditTextLayer(engine::CImageDoc&, engine::CSprite& layer) override { edited = &layer; }
    bool IsTextDialogOpen(const engine::CImageDoc&) const override { return open; }
    void StartNewText(engine::CImageDoc&, int x, int y) override { startedX = x, startedY = y; }
    void CloseTextDialog(engine::CImageDoc&) override { ++closed; }
    engine::CSprite* edited = nullptr;
    bool open = false;
    int startedX = -1, startedY = -1;
    int closed = 0;
};

} // namespace layertest
