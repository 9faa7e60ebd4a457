// The document's layer list: adding, deleting and activating layers, moving them in the
// stack, the layer commands, and merging layers into one.
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/LayerComposite.h"
#include "engine/document/PtrList.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/fills.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

namespace engine {

namespace {

// A rectangle whose edges have crossed, as when two that do not touch are intersected, counts as
// empty too.
bool isEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

// ---- the list ----

bool CImageDoc::AddLayer(CSprite* layer, int position)
{
    // A layer already in the list is refused, so none can stand in the stack twice.
    if (!layer || layers.Contains(layer))
        return false;
    // Recorded before anything changes, so the undo step gets the layer that was active until now.
    AddLayerUndo(kUndoKindAddLayer, layer, nullptr, activeLayer);
    // A layer with a base is a floating one; it is registered first so that the position rule
    // below does not push it under itself.
    if (layer->base)
        floatingLayer = layer;
    // Index 0 is the top of the stack. A negative position takes the active layer's index, so the
    // new layer lands directly above it: with the active one at 2, the new layer gets 2 and the
    // active one moves to 3. Without an active layer it goes to the bottom.
    if (position < 0)
        position = activeLayer ? layers.IndexOf(activeLayer) : static_cast<int>(layers.layers.size());
    else if (floatingLayer && floatingLayer != layer && position == 0)
        position = 1; // the floating layer stays on top
    layers.InsertAt(layer, position);
    // A layer that comes back, as when a deletion is undone, must leave the removed ones, or it
    // would be in both lists.
    removedLayers.erase(std::remove(removedLayers.begin(), removedLayers.end(), layer), removedLayers.end());
    SetActiveLayer(layer);
    RECT r = layer->GetRect();
    InvalidateAreas(&r, nullptr);
    return true;
}

void CImageDoc::DeleteLayer(CSprite* layer)
{
    if (!layer)
        return;
    // The neighbour below is looked up while the layer still has a place; the undo step needs it
    // to know where the layer stood.
    CSprite* below = layers.Next(layer);
    if (!layers.Remove(layer))
        return;
    PtrListRemove(activationList, layer);
    // A deleted floating layer keeps its base, so that undoing the deletion floats it again.
    if (floatingLayer == layer)
        floatingLayer = nullptr;
    // The activation list has the latest active layer at its front, so focus returns to the one
    // used before this. When no layer is left, the active layer stays null.
    if (activeLayer == layer) {
        activeLayer = nullptr;
        if (!activationList.empty())
            SetActiveLayer(activationList.front());
    }
    // The layer object is not freed but kept among the removed ones, because the undo step
    // recorded next refers to it.
    removedLayers.push_back(layer);
    AddLayerUndo(kUndoKindDeleteLayer, layer, below, nullptr);
    RECT r = layer->GetRect();
    InvalidateAreas(&r, nullptr);
    UpdateAllViews(kHintRefreshActiveImage, nullptr);
}

// Keeps the activation list in order of use, latest first. Taking the layer out before putting it
// at the front prevents a double entry, which would let DeleteLayer, removing its entry, fall back
// on a layer that is gone. Null only clears the active layer and leaves the list alone.
CSprite* CImageDoc::SetActiveLayer(CSprite* layer)
{
    if (layer) {
        PtrListRemove(activationList, layer);
        activationList.push_front(layer);
        layer->Activate();
    }
    activeLayer = layer;
    // The active channel is dropped on each call, even when the same layer is activated again.
    activeChannel = nullptr;
    return layer;
}

// Appends the layers top first without emptying the list, so it has to be empty beforehand. The
// topmost layer then counts as the latest used.
void CImageDoc::RebuildActivationList()
{
    for (CSprite* each : layers.layers)
        activationList.push_back(each);
}

// Position is the index the layer has after the move, 0 being the top. Null means that nothing
// moved and no undo step was recorded, which covers an unknown layer, a move to its own place and
// a place it may not take.
CSprite* CImageDoc::MoveLayerTo(CSprite* layer, int position, bool withUndo)
{
    const int current = layers.IndexOf(layer);
    if (current < 0)
        return nullptr;
    const int last = static_cast<int>(layers.layers.size()) - 1;
    // Clamping lets the callers step past either end: moving the top layer up asks for -1, becomes
    // 0 and ends as no move.
    position = std::clamp(position, 0, last);
    if (position == current)
        return nullptr;
    // Nothing goes below a bottom layer without alpha.
    if (position == last && !LayerHasAlpha(layers.layers.back()))
        --position;
    // Checked again because the rule above may have sent the layer back to where it is: in a stack
    // of three with an opaque bottom, the layer at 1 moved to 2 is set back to 1.
    if (position == current)
        return nullptr;
    // Must come before the removal, while the layer still stands at its old place.
    if (withUndo)
        AddLayerRepositionUndo(layer);
    // The index holds for the list without the layer: moving A to 2 in A, B, C leaves B, C and
    // then gives B, C, A. The raw list is used, so the active layer and the activation order do
    // not change.
    layers.Remove(layer);
    PtrListInsertAt(layers.layers, layer, position);
    RECT r = layer->GetRect();
    InvalidateAreas(&r, nullptr);
    return layer;
}

CSprite* CImageDoc::MoveLayerUp(CSprite* layer)
{
    const int at = layers.IndexOf(layer);
    return at < 0 ? nullptr : MoveLayerTo(layer, at - 1, true);
}

CSprite* CImageDoc::MoveLayerDown(CSprite* layer)
{
    const int at = layers.IndexOf(layer);
    return at < 0 ? nullptr : MoveLayerTo(layer, at + 1, true);
}

CSprite* CImageDoc::BringLayerToTop(CSprite* layer)
{
    return MoveLayerTo(layer, 0, true);
}

CSprite* CImageDoc::SendLayerToBottom(CSprite* layer)
{
    return MoveLayerTo(layer, static_cast<int>(layers.layers.size()) - 1, true);
}

CSprite* CImageDoc::OnArrangeLayer(unsigned command)
{
    CSprite* layer = activeLayer;
    if (!layer || !layers.Contains(layer))
        return nullptr;
    // Commands other than the two upward ones count as downward in the checks that follow; an
    // unknown one still ends in the default case.
    const bool up = command == res::ID_LAYER_BRING_TO_TOP || command == res::ID_LAYER_MOVE_UP;
    if (up && layers.IsTop(layer)) {
        platform::MessageBox(LoadResCString(res::IDS_LAYER_ALREADY_TOP));
        return nullptr;
    }
    if (!up && layers.IsBottom(layer)) {
        platform::MessageBox(LoadResCString(res::IDS_LAYER_ALREADY_BOTTOM));
        return nullptr;
    }
    switch (command) {
    case res::ID_LAYER_BRING_TO_TOP:
        // A layer without alpha would hide everything under it from the top, so this command
        // refuses it with a message.
        if (!LayerHasAlpha(layer)) {
            platform::MessageBox(LoadResCString(res::IDS_LAYER_NO_ALPHA_UP));
            return nullptr;
        }
        return BringLayerToTop(layer);
    case res::ID_LAYER_MOVE_UP:
        return MoveLayerUp(layer);
    case res::ID_LAYER_BRING_TO_BOTTOM:
        return SendLayerToBottom(layer);
    case res::ID_LAYER_MOVE_DOWN:
        return MoveLayerDown(layer);
    default:
        return nullptr;
    }
}

CSprite* CImageDoc::LayerAtPoint(int x, int y) const
{
    // The list runs from top to bottom, so the first hit is the layer on top at that point.
    for (CSprite* each : layers.layers)
        if (each->HitTest(x, y))
            return each;
    return nullptr;
}

CSprite* CImageDoc::TextLayerAtPoint(int x, int y) const
{
    // Goes through the stack in the same order, but a layer counts only where its text hit test
    // succeeds, so others above do not block it.
    for (CSprite* each : layers.layers)
        if (each->HitTestText(x, y))
            return each;
    return nullptr;
}

// ---- merging ----

CSprite* CImageDoc::MergeLayers(const std::list<CSprite*>* list, int mergeMode)
{
    if (!list || list->empty())
        return nullptr;
    // Starts inside out, so that the first layer's rectangle replaces all four edges.
    RECT extent { INT_MAX, INT_MAX, INT_MIN, INT_MIN };
    std::list<CSprite*> work; // bottom first
    for (CSprite* each : *list) {
        const RECT r = each->GetRect();
        extent.left = std::min(extent.left, r.left), extent.top = std::min(extent.top, r.top);
        extent.right = std::max(extent.right, r.right), extent.bottom = std::max(extent.bottom, r.bottom);
        // The caller's list is top first; pushing to the front turns it round, since layers must
        // be laid down from the bottom up.
        work.push_front(each);
    }
    // Mode 1 cuts the union of the layers to the canvas, 2 takes the bottom layer's rectangle, 3
    // the whole canvas; other values keep the full union.
    if (mergeMode == 1)
        extent = IntersectRects(extent, RECT { 0, 0, canvasWidth, canvasHeight });
    else if (mergeMode == 2)
        extent = list->back()->GetRect();
    else if (mergeMode == 3)
        extent = RECT { 0, 0, canvasWidth, canvasHeight };
    if (isEmptyRect(extent))
        return nullptr;

    // Every merge (down, visible, linked, all) composites whole layers here. The merged picture
    // is made in full before any layer leaves the document, so a merge that fails (short of
    // memory) leaves the layers as they were and records no undo step.
    const platform::WaitCursor wait;
    CSprite* bottom = work.front();
    const std::string name = bottom->name;
    const int w = extent.right - extent.left, h = extent.bottom - extent.top;
    const bool flatten = mergeMode == 3;
    std::unique_ptr<CDibImage> merged = NewLayerImage(w, h, 24, false);
    if (flatten) {
        // The pixel's bytes run blue, green, red, so they are handed to RGB in reverse. A
        // flattened picture gets no alpha plane, hence this opaque background.
        std::uint8_t fill[3] {};
        BackgroundColorToPixel(merged.get(), fill);
        merged->FillColor(platform::RGB(fill[2], fill[1], fill[0]));
    } else if (!merged->CreateAlpha(0)) {
        // Black and clear to start with: a fresh image is black already.
        throw std::bad_alloc();
    }
    merged->offsetX = extent.left, merged->offsetY = extent.top;

    // Restores the bottom layer's mode on every way out, also when a step in between throws or
    // returns early.
    struct ModeRestore {
        CSprite* layer;
        std::int32_t mode;
        ~ModeRestore() { layer->paintMode = mode; }
    } restore { bottom, bottom->paintMode };
    // The bottom layer falls on an empty, clear picture, so its mode has nothing to work with and
    // is set to 0 for the pass; mode 1 is left as it is.
    if (!flatten && bottom->paintMode != 1)
        bottom->paintMode = 0;
    for (CSprite* each : work) {
        CDibImage* image = each->GetImage();
        const RECT part = image ? IntersectRects(each->GetRect(), extent) : RECT {};
        if (isEmptyRect(part))
            continue;
        // Declared outside the condition because the region made from it is used until this layer
        // has been composited.
        std::unique_ptr<CDibImage> stand;
        if (image->bitsPerPixel != 24 && (stand = ColourStandIn(*image)))
            image = stand.get();
        // Turns the canvas rectangle into two sets of coordinates. With the extent starting at x =
        // 10 and a layer at 30, the part is written at 20 in the merged picture and read from 0 in
        // the layer.
        const int pw = part.right - part.left, ph = part.bottom - part.top;
        const int lx = part.left - image->offsetX, ly = part.top - image->offsetY;
        PixelRegion dest, src, maskRegion;
        PixelRegionInit(&dest, merged.get(), part.left - extent.left, part.top - extent.top, pw, ph, true);
        PixelRegionInit(&src, image, lx, ly, pw, ph, false);
        // The mask is read at the same position as the layer's pixels, so the two must share one
        // origin. A mask that is switched off is passed as null.
        const bool masked = each->mask && each->mask->mask && each->maskEnabled;
        if (masked)
            PixelRegionInit(&maskRegion, each->mask->mask, lx, ly, pw, ph, false);
        const int affect[4] { 1, 1, 1, 1 };
        // Layer opacity is a percentage and is scaled with integer division: 100 gives 255, 50
        // gives 127. Returning here frees the merged picture and happens before any layer is
        // deleted.
        if (!CompositeLayerPart(dest, src, masked ? &maskRegion : nullptr, each->opacity * 255 / 100, each->paintMode,
                affect, false))
            return nullptr;
    }
    // Put back before the undo steps are recorded, so that the layer goes among the removed ones
    // with its own mode; the guard later writes the same value again.
    bottom->paintMode = restore.mode;

    BeginUndoGroup(res::IDS_UNDO_MERGE);
    AddActiveLayerUndo(res::IDS_UNDO_MERGE);
    for (CSprite* each : work)
        DeleteLayer(each);
    // Flattening leaves a single layer, so the ones that were not merged, such as hidden ones, are
    // deleted too, inside the same undo group.
    if (flatten)
        while (!layers.layers.empty())
            DeleteLayer(layers.layers.front());
    CSprite* layer = CreateLayer(merged.release(), flatten ? name : LoadResCString(res::IDS_LAYER_MERGED), 100, 0, this);
    layer->SetPosition(extent.left, extent.top);
    AddLayer(layer, -1);
    // In either case the result ends up with the name of the bottom layer, copied before the
    // deletions.
    layer->name = name;
    EndUndoGroup(res::IDS_UNDO_MERGE);
    SetImageVisible(*layer->image, true);
    InvalidateAreas(&extent, nullptr);
    return layer;
}

CSprite* CImageDoc::MergeAll()
{
    const platform::WaitCursor wait;
    // Glued first, so that the floating pixels are part of an ordinary layer by the time the
    // visible ones are collected.
    if (floatingLayer)
        floatingLayer->Glue();
    std::list<CSprite*> visible;
    for (CSprite* each : layers.layers)
        if (LayerVisible(each))
            visible.push_back(each);
    return MergeLayers(&visible, 3);
}

namespace {

// Glues a floating layer, then merges the layers that pass the test when there are two or
// more; otherwise the layer glued into, if any.
template <class Test> CSprite* mergeWhere(CImageDoc& doc, int mergeMode, Test test)
{
    CSprite* glued = nullptr;
    if (doc.floatingLayer) {
        // The base is read before gluing, because the floating layer is not to be relied on once
        // it has been glued.
        CDibImage* base = doc.floatingLayer->base;
        doc.floatingLayer->Glue();
        glued = base ? base->layer : nullptr;
    }
    std::list<CSprite*> chosen;
    for (CSprite* each : doc.layers.layers)
        if (test(each))
            chosen.push_back(each);
    // The layer glued into is returned only if the document still lists it, so a caller never gets
    // one outside the stack.
    if (chosen.size() < 2)
        return glued && doc.layers.Contains(glued) ? glued : nullptr;
    return doc.MergeLayers(&chosen, mergeMode);
}

} // namespace

CSprite* CImageDoc::MergeVisible(int mergeMode)
{
    return mergeWhere(*this, mergeMode, LayerVisible);
}

CSprite* CImageDoc::MergeLinked(int mergeMode)
{
    // Only the link counts: a linked layer that is hidden is merged as well.
    return mergeWhere(*this, mergeMode, [](const CSprite* layer) { return layer->linked != 0; });
}

CSprite* CImageDoc::MergeDown(CSprite* layer, int mergeMode)
{
    auto at = std::find(layers.layers.begin(), layers.layers.end(), layer);
    if (at == layers.layers.end())
        return nullptr;
    // Hidden layers in between are passed over and stay in the stack; the partner is the next
    // visible one further down.
    auto below = std::find_if(std::next(at), layers.layers.end(), LayerVisible);
    if (below == layers.layers.end())
        return nullptr;
    // The upper layer goes first, as MergeLayers expects, so the lower one gives the name.
    std::list<CSprite*> pair { layer, *below };
    return MergeLayers(&pair, mergeMode);
}

CSprite* CImageDoc::MergeVisibleKeepOne()
{
    CSprite* result = nullptr;
    const auto visible = std::count_if(layers.layers.begin(), layers.layers.end(), LayerVisible);
    if (visible >= 2) {
        // A merge that failed left the layers as they were; deleting the others would leave nothing.
        if (!(result = MergeVisible(1)))
            return nullptr;
    } else if (visible == 1)
        result = *std::find_if(layers.layers.begin(), layers.layers.end(), LayerVisible);
    // Collected in a list of its own, since DeleteLayer changes the document's list and would
    // break a loop over it. With no visible layer the result is null and all layers are deleted.
    std::list<CSprite*> others;
    for (CSprite* each : layers.layers)
        if (each != result)
            others.push_back(each);
    for (CSprite* each : others)
        DeleteLayer(each);
    return result;
}

// ---- commands ----

void CImageDoc::OnDeleteLayer()
{
    if (!activeLayer)
        return;
    // A floating layer is dropped through its own routine; DeleteLayer would only take it off the
    // stack with its base still attached.
    if (activeLayer->base && activeLayer == floatingLayer)
        activeLayer->DropFloating();
    else
        DeleteLayer(activeLayer);
}

CSprite* CImageDoc::OnDuplicateLayer()
{
    if (!activeLayer)
        return nullptr;
    // Groups the copying and the adding into one undo step. The copy lands directly above the
    // original and becomes active.
    BeginUndoGroup(res::IDS_UNDO_DUPLICATE_LAYER);
    CSprite* copy = activeLayer->Duplicate(false);
    AddLayer(copy, -1);
    EndUndoGroup(res::IDS_UNDO_DUPLICATE_LAYER);
    return copy;
}

void CImageDoc::OnRenameLayer(const std::string& newName)
{
    if (!activeLayer || newName == activeLayer->name)
        return;
    // Recorded before the name changes, so the step can still read the old one; an unchanged name
    // leaves no step at all.
    AddLayerRenameUndo(activeLayer);
    activeLayer->name = newName;
}

void CImageDoc::OnAnchor()
{
    if (activeLayer && activeLayer == floatingLayer)
        activeLayer->Glue();
}

void CImageDoc::OnSelectTransparency()
{
    if (!activeLayer)
        return;
    activeLayer->SelectOpaquePixels();
    RedrawImageView(true);
}

void CImageDoc::OnDeleteTransparency()
{
    CDibImage* image = GetActiveImage();
    if (!image || !image->alpha)
        return;
    // Has to precede FreeAlpha, while the alpha plane is still there to be saved.
    image->PushUndo(res::IDS_UNDO_DELETE_TRANSPARENCY, true, RECT {});
    image->FreeAlpha();
    image->InvalidateArea(nullptr);
}

void CImageDoc::OnAddLayerMask(int maskKind)
{
    if (!activeLayer || activeLayer->mask)
        return;
    activeLayer->AddAlpha(255);
    // A mask the layer does not accept still belongs to this method and is deleted here.
    if (CChannel* made = activeLayer->NewMask(maskKind))
        if (!activeLayer->AddMask(made))
            delete made;
}

void CImageDoc::OnDeleteMask()
{
    // The argument of RemoveMask is what separates deleting a mask (1) from applying it (0).
    if (activeLayer && activeLayer->mask)
        activeLayer->RemoveMask(1);
}

void CImageDoc::OnApplyMask()
{
    if (activeLayer && activeLayer->mask)
        activeLayer->RemoveMask(0);
}

void CImageDoc::OnMaskToSelection()
{
    if (!activeLayer)
        return;
    activeLayer->MaskToSelection();
    RedrawImageView(true);
}

// View mode 4 turns off every command here. In edit mode (3) the commands depend on the active
// layer; in the other modes only new, delete, rename, duplicate and the merges can be on, without
// looking at the active layer.
bool CImageDoc::IsLayerCommandEnabled(unsigned command) const
{
    const bool edit = viewMode == 3;
    const bool active = activeLayer != nullptr;
    const bool two = layers.layers.size() >= 2;
    const bool floating = floatingLayer != nullptr;
    const bool masked = active && activeLayer->mask;
    switch (command) {
    case res::ID_LAYER_NEW:
        return viewMode != 4;
    case res::ID_LAYER_DELETE:
    case res::ID_LAYER_RENAME:
        return viewMode != 4 && (!edit || active);
    case res::ID_LAYER_DUPLICATE:
        // Duplicate names modes 1 and 2 outright, and in edit mode a floating layer blocks it,
        // unlike delete and rename.
        return viewMode == 1 || viewMode == 2 || (edit && active && !floating);
    case res::ID_LAYER_MERGE_ALL:
    case res::ID_LAYER_MERGE_VISIBLE:
    case res::ID_LAYER_MERGE_LINKED:
    case res::ID_LAYER_MERGE_DOWN:
        return viewMode != 4 && (!edit || (active && two));
    case res::ID_LAYER_BRING_TO_TOP:
    case res::ID_LAYER_MOVE_UP:
        // Arranging needs somewhere to go: two layers at least, and the active one not already at
        // that end.
        return edit && active && !layers.IsTop(activeLayer) && !floating && two;
    case res::ID_LAYER_BRING_TO_BOTTOM:
    case res::ID_LAYER_MOVE_DOWN:
        return edit && active && !layers.IsBottom(activeLayer) && !floating && two;
    case res::ID_LAYER_ANCHOR:
        return edit && floating;
    case res::ID_LAYER_REVEAL_ALL:
    case res::ID_LAYER_HIDE_ALL:
    case res::ID_LAYER_USE_TRANSPARENCY:
        // A layer holds one mask, so the three ways to make one are off while it has one.
        return edit && active && !masked && !floating;
    case res::ID_LAYER_DELETE_MASK:
    case res::ID_LAYER_APPLY_MASK:
        return edit && masked && !floating;
    case res::ID_LAYER_SELECT_MASK:
        return edit && masked;
    case res::ID_LAYER_SELECT_TRANSPARENCY:
    case res::ID_LAYER_DELETE_TRANSPARENCY:
        return edit && active && LayerHasAlpha(activeLayer) && !floating;
    default:
        return false;
    }
}

} // namespace engine
