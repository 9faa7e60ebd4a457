// The Layer Location dialog's moves, as one undo step of the document.
#include "engine/dialogs/document/LayerLocation.h"

#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/res/resource.h"

namespace engine {

LayerLocationMoves::LayerLocationMoves(CImageDoc& document, CSprite* layer)
    : document_(document)
    , layer_(layer)
{
    if (layer_) {
        const platform::POINT at = layer_->GetPosition();
        appliedX_ = at.x;
        appliedY_ = at.y;
    }
}

bool LayerLocationMoves::Apply(int x, int y)
{
    if (!layer_ || (x == appliedX_ && y == appliedY_))
        return false;
    // The undo records keep each layer's place before the first move, so undoing that one step
    // brings every later move back too.
    const bool first = untouched_;
    const std::uint64_t before = document_.NewestStep();
    if (untouched_) {
        untouched_ = false;
        work_.emplace(document_);
    } else
        document_.recording = false;
    document_.BeginUndoGroup(res::IDS_UNDO_LAYER_MOVE);
    CSprite* floating = document_.floatingLayer;
    if (floating)
        floating->DropOntoBase(true);
    const int dx = x - appliedX_, dy = y - appliedY_;
    for (CSprite* each : document_.layers.layers)
        if (each == layer_ || each->linked)
            each->MoveBy(dx, dy, true);
    if (floating)
        floating->LiftFromBase(true);
    document_.EndUndoGroup(res::IDS_UNDO_LAYER_MOVE);
    if (first) {
        step_ = document_.NewestStep() != before ? document_.NewestStep() : 0;
        document_.JoinChangesTo(step_);
    }
    appliedX_ = x;
    appliedY_ = y;
    if (CDibImage* image = document_.GetActiveImage())
        image->InvalidateArea(0, 0, image->width, image->height);
    return true;
}

void LayerLocationMoves::Close()
{
    if (untouched_)
        return;
    document_.recording = true;
    document_.JoinChangesTo(0);
    work_.reset();
}

void LayerLocationMoves::Cancel()
{
    if (untouched_)
        return;
    document_.recording = true;
    document_.JoinChangesTo(0);
    // Only the dialog's own step is taken back, and it is dropped: the person gave these moves
    // up, so Redo brings back what it offered before the dialog, never the moves.
    if (work_)
        work_->TakeBack();
    work_.reset();
}

} // namespace engine
