// What the Layer Location dialog does to the document: each Apply moves the layer and every
// linked layer to the typed place; all the moves made while the dialog is open are one undo
// step, which Cancel takes back.
#pragma once

#include "engine/document/CImageDoc.h"
#include "platform/gdi.h"

#include <cstdint>
#include <optional>

namespace engine {

class CSprite;

// The range of each typed coordinate.
constexpr int kLayerLocationLimit = 32767;

class LayerLocationMoves {
public:
    LayerLocationMoves(CImageDoc& document, CSprite* layer);

    // Where the layer starts: its position, (0, 0) for a layer without a picture.
    platform::POINT Start() const { return { appliedX_, appliedY_ }; }
    // Moves the layers so that the layer stands at (x, y); false when nothing moved (no layer,
    // or the place is the one last applied). The first move records the step; later ones are
    // not recorded, so they join it.
    bool Apply(int x, int y);
    // The dialog ends keeping the moves.
    void Close();
    // The dialog ends taking the moves back: the layers, the changed state and what can be
    // redone are as before the first move, and the moves are not there to redo.
    void Cancel();

private:
    CImageDoc& document_;
    CSprite* layer_;
    int appliedX_ = 0;
    int appliedY_ = 0;
    bool untouched_ = true;
    // The document's step of the first move, which the later ones join (0: none was kept).
    std::uint64_t step_ = 0;
    // From the first move on: Cancel takes the moves back whatever the undo settings.
    std::optional<CImageDoc::OwnWork> work_;
};

} // namespace engine
