// The undo steps the layer operations record: a rectangle of pixels, a floating layer's saved
// background, anchoring, adding and deleting layers, layer masks and moves.
#include "engine/document/CImageDoc.h"
#include "engine/document/PtrList.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paths.h"
#include "engine/res/resource.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace engine {

namespace {

RECT layerArea(const CSprite* layer)
{
    return layer->GetRect();
}

void invalidateLayer(CImageDoc* doc, const CSprite* layer)
{
    RECT r = layerArea(layer);
    doc->InvalidateAreas(&r, nullptr);
}

// A floating layer's background steps (store, restore) and anchoring. Anchoring also renames
// the layer and shows it; the step keeps the name and the visible flag to exchange them back.
struct FloatingStep {
    CSprite* layer;
    CDibImage* base = nullptr;
    std::string name;
    bool visible = true;
};

// Storing the background is repeated by saving it again and undone by putting it back;
// restoring it the other way round.
int applyFloatingBackground(CImageDoc* doc, int redo, int kind, void* data)
{
    CSprite* layer = static_cast<FloatingStep*>(data)->layer;
    if (!doc->floatingLayer || doc->floatingLayer != layer)
        return 0;
    if ((kind == kUndoKindStoreFloating) == (redo != 0))
        layer->SaveBaseArea(nullptr);
    else if (!layer->baseClean)
        layer->RestoreBaseArea(nullptr);
    layer->baseClean = 1;
    return 1;
}

int applyAnchor(CImageDoc* doc, int redo, int, void* data)
{
    auto* s = static_cast<FloatingStep*>(data);
    CSprite* layer = s->layer;
    if (redo) {
        layer->RestoreBaseArea(nullptr);
        layer->InvalidateFloating();
        layer->Activate();
        layer->base = nullptr;
        if (doc->floatingLayer == layer)
            doc->floatingLayer = nullptr;
    } else {
        layer->base = s->base;
        layer->InvalidateFloating();
        doc->SetActiveLayer(layer);
        doc->floatingLayer = layer;
        layer->SaveBaseArea(nullptr);
        layer->baseClean = 1;
        layer->Activate();
    }
    std::swap(layer->name, s->name);
    if (CDibImage* image = layer->GetImage()) {
        const bool shown = ImageVisible(*image);
        SetImageVisible(*image, s->visible);
        s->visible = shown;
    }
    layer->InvalidateFloating();
    return 1;
}

void freeAnchor(int side, int, void* data)
{
    auto* s = static_cast<FloatingStep*>(data);
    // Dropped while anchored: the saved background is no longer reachable by any step.
    if (side == 0 && !s->layer->base) {
        delete s->layer->savedBase;
        s->layer->savedBase = nullptr;
    }
    delete s;
}

void freePlain(int, int, void* data)
{
    delete static_cast<FloatingStep*>(data);
}

// Adding and deleting a layer.
struct LayerStep {
    CSprite* layer;
    CSprite* below;
    CSprite* active;
};

void removeLayer(CImageDoc* doc, LayerStep* s)
{
    s->below = doc->layers.Next(s->layer);
    doc->layers.Remove(s->layer);
    // Out of the activation list too: a layer that is gone is never the one made active next.
    PtrListRemove(doc->activationList, s->layer);
    if (doc->floatingLayer == s->layer)
        doc->floatingLayer = nullptr;
    CSprite* active = s->active;
    if (!doc->layers.Contains(active))
        active = s->below ? s->below : doc->layers.Next(nullptr);
    doc->SetActiveLayer(active);
    if (std::find(doc->removedLayers.begin(), doc->removedLayers.end(), s->layer) == doc->removedLayers.end())
        doc->removedLayers.push_back(s->layer);
}

void insertLayer(CImageDoc* doc, LayerStep* s)
{
    s->active = doc->activeLayer;
    if (s->active)
        s->active->Activate();
    if (s->layer->base)
        doc->floatingLayer = s->layer;
    doc->layers.InsertBefore(s->layer, doc->layers.Contains(s->below) ? s->below : nullptr);
    doc->SetActiveLayer(s->layer);
    auto& removed = doc->removedLayers;
    removed.erase(std::remove(removed.begin(), removed.end(), s->layer), removed.end());
}

int applyLayer(CImageDoc* doc, int redo, int kind, void* data)
{
    auto* s = static_cast<LayerStep*>(data);
    const bool removal = (kind == kUndoKindAddLayer) != (redo != 0);
    if (removal)
        removeLayer(doc, s);
    else
        insertLayer(doc, s);
    invalidateLayer(doc, s->layer);
    return 1;
}

void freeLayer(int, int, void* data)
{
    delete static_cast<LayerStep*>(data);
}

// A layer mask with the three mask flags, and how it was removed.
struct MaskStep {
    CSprite* layer;
    CChannel* mask;
    std::array<std::uint8_t, 3> flags;
    int mode;
};

int applyMask(CImageDoc* doc, int redo, int kind, void* data)
{
    auto* s = static_cast<MaskStep*>(data);
    const bool removal = (kind == kUndoKindAddMask) != (redo != 0);
    if (removal)
        s->layer->ClearMask();
    else {
        s->layer->mask = s->mask;
        s->layer->maskEnabled = s->flags[0], s->layer->maskEditing = s->flags[1], s->layer->maskFlag = s->flags[2];
    }
    if (kind == kUndoKindAddMask || s->mode == 0)
        invalidateLayer(doc, s->layer);
    return 1;
}

void freeMask(int side, int kind, void* data)
{
    auto* s = static_cast<MaskStep*>(data);
    // The mask belongs to the step on the side where the layer no longer holds it.
    if ((kind == kUndoKindAddMask && side == 1) || (kind == kUndoKindRemoveMask && side == 0))
        delete s->mask;
    delete s;
}

// A layer move also keeps the document's path as it was, so that a path redrawn after the move
// goes back with it; the path is exchanged like the position, so redo brings the later one.
struct MoveStep {
    CSprite* layer;
    POINT position;
    PathRecord* path; // a copy of the document's path, none when it had none
};

int applyMove(CImageDoc* doc, int, int, void* data)
{
    auto* s = static_cast<MoveStep*>(data);
    if (s->path) {
        PathRecord* now = doc->pathRecord.release();
        doc->pathRecord.reset(s->path);
        s->path = now;
    }
    CSprite* layer = s->layer;
    POINT now = layer->GetPosition();
    layer->MoveTo(s->position.x, s->position.y);
    if (layer->mask && layer->mask->mask) {
        layer->mask->mask->offsetX += s->position.x - now.x;
        layer->mask->mask->offsetY += s->position.y - now.y;
        layer->mask->InvalidateBounds();
    }
    layer->Activate();
    s->position = now;
    return 1;
}

void freeMove(int, int, void* data)
{
    auto* s = static_cast<MoveStep*>(data);
    PathFree(s->path);
    delete s;
}

template <class Step>
void record(CImageDoc* doc, unsigned id, int kind, std::unique_ptr<Step> step, UndoApply apply, UndoFree free)
{
    // Handed over once the call is made: the document frees a refused step itself.
    doc->AddUndo(id, step.release(), 0, kind, 0, 1, apply, free);
}

} // namespace

void CImageDoc::AddRegionUndo(CDibImage* image, int x1, int y1, int x2, int y2, unsigned id)
{
    if (!image || !image->PixelsAddressable() || (image->bitsPerPixel != 8 && image->bitsPerPixel != 24))
        return;
    RECT r { std::clamp(x1, 0, image->width), std::clamp(y1, 0, image->height), std::clamp(x2, 0, image->width),
        std::clamp(y2, 0, image->height) };
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    // Without a history the copy would be thrown away unread; the change still counts.
    if (!KeepsUndoSteps()) {
        AddUndo(id, nullptr, 0, kUndoKindRegion, 0, 1, nullptr, nullptr);
        return;
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    auto saved = NewLayerImage(w, h, image->bitsPerPixel, image->alpha != nullptr);
    PixelRegion from, to;
    PixelRegionInit(&from, image, r.left, r.top, w, h, false);
    PixelRegionInit(&to, saved.get(), 0, 0, w, h, true);
    CopyRegion(&from, &to);
    AddRegionUndoFrom(image, r.left, r.top, r.right, r.bottom, saved.release(), 0, id);
}

void CImageDoc::AddStoreFloatingUndo(CSprite* layer)
{
    record(this, res::IDS_UNDO_STORE_FLOATING, kUndoKindStoreFloating,
        std::make_unique<FloatingStep>(FloatingStep { layer, nullptr, {}, true }), applyFloatingBackground, freePlain);
}

void CImageDoc::AddRestoreFloatingUndo(CSprite* layer)
{
    record(this, res::IDS_UNDO_RESTORE_FLOATING, kUndoKindRestoreFloating,
        std::make_unique<FloatingStep>(FloatingStep { layer, nullptr, {}, true }), applyFloatingBackground, freePlain);
}

void CImageDoc::AddAnchorUndo(CSprite* layer)
{
    const bool visible = layer->GetImage() && ImageVisible(*layer->GetImage());
    record(this, res::IDS_UNDO_ANCHOR, kUndoKindAnchor,
        std::make_unique<FloatingStep>(FloatingStep { layer, layer->base, layer->name, visible }), applyAnchor,
        freeAnchor);
}

void CImageDoc::AddLayerUndo(int kind, CSprite* layer, CSprite* below, CSprite* active)
{
    record(this, kind == kUndoKindAddLayer ? res::IDS_UNDO_ADD_LAYER : res::IDS_UNDO_DELETE_LAYER, kind,
        std::make_unique<LayerStep>(LayerStep { layer, below, active }), applyLayer, freeLayer);
}

void CImageDoc::AddMaskUndo(int kind, CSprite* layer, CChannel* mask, std::array<std::uint8_t, 3> flags, int mode)
{
    record(this, kind == kUndoKindAddMask ? res::IDS_UNDO_ADD_LAYER_MASK : res::IDS_UNDO_LAYER_APPLY_MASK, kind,
        std::make_unique<MaskStep>(MaskStep { layer, mask, flags, mode }), applyMask, freeMask);
}

void CImageDoc::AddLayerMoveUndo(CSprite* layer)
{
    record(this, res::IDS_UNDO_LAYER_MOVE, kUndoKindLayerMove,
        std::make_unique<MoveStep>(MoveStep { layer, layer->GetPosition(), PathCopy(pathRecord.get()).release() }),
        applyMove, freeMove);
}

} // namespace engine
