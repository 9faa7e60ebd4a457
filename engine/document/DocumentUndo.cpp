// The undo steps of the document's own operations: layer order and names, pixel rectangles,
// view modes, saved channels, canvas size and resolution, layer and channel images, layer
// properties and guides; and the document's guide list.
#include "engine/document/CImageDoc.h"
#include "engine/document/PtrList.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/preview_cache.h"
#include "engine/res/resource.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace engine {

namespace {

// Records reversible steps in the document's history, each made of a heap block with the saved
// state, a function that applies it and, where there is a block, one that frees it. Applying
// usually exchanges the saved state with the current one, so one function serves undo and redo;
// only deleting and adding a channel look at the redo flag. It returns 1 when done and 0 when the
// step cannot be carried out. Steps hold plain pointers to layers, channels and guides, so removed
// channels are kept in a list of their own and guides count the steps that refer to them.
template <class Step>
void record(CImageDoc* doc, unsigned id, int kind, Step* step, UndoApply apply)
{
    // The history sees the step as void*, so the cast back to Step is what makes the delete valid.
    // Only the block itself is freed; steps that own an image or a layer copy call AddUndo with
    // their own free function.
    doc->AddUndo(id, step, 0, kind, 0, 1, apply, [](int, int, void* data) { delete static_cast<Step*>(data); });
}

void invalidateLayer(CImageDoc* doc, const CSprite* layer)
{
    RECT r = layer->GetRect();
    doc->InvalidateAreas(&r, nullptr);
}

constexpr int kUndoKindViewOptimize = 3;
constexpr int kUndoKindViewImage = 4;
constexpr int kUndoKindViewImageMap = 5;
constexpr int kUndoKindDeleteChannel = 12;
constexpr int kUndoKindAddChannel = 13;
constexpr int kUndoKindMoveChannel = 14;
constexpr int kUndoKindCanvasSize = 19;
constexpr int kUndoKindResolution = 21;
constexpr int kUndoKindChannelImage = 36;
constexpr int kUndoKindLayerProperties = 33;
constexpr int kUndoKindGuides = 38;

// position is the index the next apply moves the layer to; each apply replaces it with the index
// just left.
struct RepositionStep {
    CSprite* layer;
    int position;
};

struct RenameStep {
    CSprite* layer;
    std::string name;
};

struct ActiveStep {
    CSprite* layer;
    CChannel* channel;
};

// The step owns saved but not image. rect is in the image's own pixels, already clamped to its
// size.
struct RegionFromStep {
    CDibImage* image;
    CDibImage* saved;
    RECT rect;
    std::uint8_t flag;
};

// The recording method decides the meaning: canvas width and height, horizontal and vertical
// resolution, or a view mode in a with b left at 0.
struct ValueStep {
    std::int32_t a;
    std::int32_t b;
};

struct ChannelStep {
    CChannel* channel;
    CChannel* next; // the channel after it in the saved channels, none at the end
};

// saved belongs to the step and is null when the channel had no mask at that moment.
struct ChannelImageStep {
    CChannel* channel;
    CDibImage* saved;
};

// The step owns copy, which holds whichever state the layer is not using at present.
struct PropertiesStep {
    CSprite* layer;
    CSprite* copy;
};

// values is a full copy of the guide, but applying exchanges only its position, orientation and
// id.
struct GuideStep {
    CImageDoc::Guide* guide;
    CImageDoc::Guide values;
};

void refreshChannelWindow(CImageDoc* doc)
{
    doc->UpdateAllViews(kHintRefreshImage, nullptr);
}

// Every field a layer's properties step exchanges: all but the layer's place in the document
// (its list, notifier, mask and floating base).
void exchangeLayerState(CSprite& a, CSprite& b)
{
    std::swap(a.kind, b.kind), std::swap(a.priority, b.priority), std::swap(a.opacity, b.opacity);
    std::swap(a.paintMode, b.paintMode), std::swap(a.lockTransparency, b.lockTransparency);
    std::swap(a.linked, b.linked), std::swap(a.locked, b.locked), std::swap(a.name, b.name);
    std::swap(a.text, b.text), std::swap(a.logFont, b.logFont), std::swap(a.boxLeft, b.boxLeft);
    std::swap(a.boxTop, b.boxTop), std::swap(a.anchorX, b.anchorX), std::swap(a.anchorY, b.anchorY);
    std::swap(a.textColour, b.textColour), std::swap(a.alignment, b.alignment), std::swap(a.antialias, b.antialias);
    std::swap(a.outlineOnly, b.outlineOnly), std::swap(a.hardShadow, b.hardShadow);
    std::swap(a.hardShadowColour, b.hardShadowColour), std::swap(a.softShadow, b.softShadow);
    std::swap(a.softShadowRadius, b.softShadowRadius), std::swap(a.softShadowStrength, b.softShadowStrength);
    std::swap(a.value1, b.value1), std::swap(a.value2, b.value2), std::swap(a.value3, b.value3);
    std::swap(a.value4, b.value4), std::swap(a.value5, b.value5);
    std::swap(a.image, b.image), std::swap(a.textImage, b.textImage), std::swap(a.textImage2, b.textImage2);
    // The swapped images still point at their former owner, so the back links of all three are set
    // again on both sides.
    for (CSprite* owner : { &a, &b })
        for (CDibImage* each : { owner->image, owner->textImage, owner->textImage2 })
            if (each)
                each->layer = owner, each->document = owner->document;
}

} // namespace

void CImageDoc::AddLayerRepositionUndo(CSprite* layer)
{
    // Must run before the layer moves, since the current index is what undo returns to. A layer
    // recorded at 3 and then moved to 0 goes back to 3 on undo, and the step then holds 0 for
    // redo.
    record(this, res::IDS_UNDO_LAYER_REPOSITION, kUndoKindRegion, new RepositionStep { layer, layers.IndexOf(layer) },
        [](CImageDoc* doc, int, int, void* data) {
            auto* s = static_cast<RepositionStep*>(data);
            // Read before the removal, after which the index is lost. A layer no longer listed
            // makes the step fail with the list untouched.
            const int now = doc->layers.IndexOf(s->layer);
            if (now < 0)
                return 0;
            doc->layers.Remove(s->layer);
            PtrListInsertAt(doc->layers.layers, s->layer, s->position);
            invalidateLayer(doc, s->layer);
            s->position = now;
            return 1;
        });
}

void CImageDoc::AddActiveLayerUndo(unsigned id)
{
    // Records the edit target as it stands, so call it before the target changes.
    record(this, id, kUndoKindRegion, new ActiveStep { activeLayer, activeChannel },
        [](CImageDoc* doc, int, int, void* data) {
            auto* s = static_cast<ActiveStep*>(data);
            // Both are read before SetActiveLayer runs, so the step ends up with the target being
            // left, even where the saved layer is gone and the current one stays.
            const ActiveStep now { doc->activeLayer, doc->activeChannel };
            // A layer the history no longer lists, or a channel deleted since, is not made the
            // edit target.
            doc->SetActiveLayer(doc->layers.Contains(s->layer) ? s->layer : now.layer);
            const auto& channels = doc->savedChannels;
            if (s->channel && std::find(channels.begin(), channels.end(), s->channel) != channels.end())
                doc->activeChannel = s->channel;
            *s = now;
            return 1;
        });
}

void CImageDoc::AddLayerRenameUndo(CSprite* layer)
{
    // Takes the name by value, so it must be called while the layer still has the old one.
    record(this, res::IDS_UNDO_LAYER_RENAME, kUndoKindRegion, new RenameStep { layer, layer->name },
        [](CImageDoc*, int, int, void* data) {
            auto* s = static_cast<RenameStep*>(data);
            std::swap(s->layer->name, s->name);
            return 1;
        });
}

void CImageDoc::AddRegionUndoFrom(
    CDibImage* image, int x1, int y1, int x2, int y2, CDibImage* savedCopy, std::uint8_t flag, unsigned id)
{
    // Ownership of the copy passes in with the call: every early return below frees it.
    std::unique_ptr<CDibImage> saved(savedCopy);
    if (!image || !saved)
        return;
    // Columns -5 to 40 on an image 30 wide become 0 to 30. The copy's first pixel is matched with
    // the clamped corner, so the caller's copy has to begin there.
    RECT r { std::clamp(x1, 0, image->width), std::clamp(y1, 0, image->height), std::clamp(x2, 0, image->width),
        std::clamp(y2, 0, image->height) };
    // An empty rectangle, or a copy smaller than it, records nothing, because the swap reads the
    // full width and height from both images.
    if (r.left >= r.right || r.top >= r.bottom || saved->width < r.right - r.left || saved->height < r.bottom - r.top)
        return;
    AddUndo(
        id, new RegionFromStep { image, saved.release(), r, flag }, 0, kUndoKindRegion, 0, 1,
        [](CImageDoc* doc, int, int, void* data) {
            auto* s = static_cast<RegionFromStep*>(data);
            const int w = s->rect.right - s->rect.left, h = s->rect.bottom - s->rect.top;
            PixelRegion inImage, inCopy;
            PixelRegionInit(&inImage, s->image, s->rect.left, s->rect.top, w, h, true);
            PixelRegionInit(&inCopy, s->saved, 0, 0, w, h, true);
            // The pixels trade places, leaving the copy with those just replaced, ready for the
            // opposite direction.
            SwapRegion(&inImage, &inCopy);
            // Moves the rectangle from image to document coordinates: left 10 in an image with
            // offsetX 25 is invalidated from 35.
            RECT area { s->rect.left + s->image->offsetX, s->rect.top + s->image->offsetY,
                s->rect.right + s->image->offsetX, s->rect.bottom + s->image->offsetY };
            doc->InvalidateAreas(&area, nullptr);
            return 1;
        },
        [](int, int, void* data) {
            auto* s = static_cast<RegionFromStep*>(data);
            delete s->saved;
            delete s;
        });
}

namespace {
// Undo and redo alike: back to the mode the step holds, which then holds the mode left.
int applyViewMode(CImageDoc* doc, int, int, void* data)
{
    auto* s = static_cast<ValueStep*>(data);
    // Read first, because showing a view can change viewMode. A mode that is neither edit nor
    // optimize leads to the image map view.
    const std::int32_t now = doc->viewMode;
    const bool shown = s->a == kViewEdit ? doc->ShowEditView()
        : s->a == kViewOptimize          ? doc->ShowOptimizeView()
                                         : doc->ShowImageMapView();
    // If the view cannot be shown, the step keeps its target mode.
    if (!shown)
        return 0;
    s->a = now;
    return 1;
}
} // namespace

void CImageDoc::AddViewModeUndo(int previousMode)
{
    // The mode left is passed in, so the record does not depend on whether viewMode has already
    // changed.
    record(this, res::IDS_UNDO_SWITCH_OPTIMIZED, kUndoKindViewOptimize, new ValueStep { previousMode, 0 },
        applyViewMode);
}

void CImageDoc::AddImageViewUndo(int previousMode)
{
    record(this, res::IDS_UNDO_SWITCH_IMAGE, kUndoKindViewImage, new ValueStep { previousMode, 0 }, applyViewMode);
}

void CImageDoc::AddImageMapUndo(int previousMode)
{
    // Only listed in the history: undoing it does not switch back.
    AddUndo(res::IDS_UNDO_SWITCH_IMAGE_MAP, nullptr, 0, kUndoKindViewImageMap, previousMode, 1, nullptr, nullptr);
}

// Gives -1 for a channel that is not listed, which callers use both as a membership test and to
// drop a neighbour that has gone.
int CImageDoc::IndexOfSavedChannel(const CChannel* channel) const
{
    auto at = std::find(savedChannels.begin(), savedChannels.end(), channel);
    return at == savedChannels.end() ? -1 : static_cast<int>(at - savedChannels.begin());
}

namespace {
// Puts a channel back among the saved channels before its neighbour, or takes it out to the
// removed ones; false when it is not where the step expects it.
bool restoreChannel(CImageDoc* doc, ChannelStep* s)
{
    // Only a channel set aside by removeChannel can come back.
    if (!PtrListRemove(doc->removedChannels, s->channel))
        return false;
    // The neighbour may have been removed in the meantime; null then stands for the end. With A,
    // B, C and B deleted, B returns before C.
    PtrListInsertBefore(doc->savedChannels, s->channel,
        doc->IndexOfSavedChannel(s->next) >= 0 ? s->next : nullptr);
    return true;
}
bool removeChannel(CImageDoc* doc, ChannelStep* s)
{
    // The neighbour has to be looked up before the removal, and again on every removal, as the
    // order may have changed since the last one.
    s->next = PtrListNextAfter(doc->savedChannels, s->channel);
    if (!PtrListRemove(doc->savedChannels, s->channel))
        return false;
    // The channel is kept rather than deleted, since the step still points to it and
    // restoreChannel looks for it here.
    doc->removedChannels.push_back(s->channel);
    // An unlisted channel must not remain the edit target.
    if (doc->activeChannel == s->channel)
        doc->activeChannel = nullptr;
    return true;
}
} // namespace

void CImageDoc::RemoveChannelWithUndo(CChannel* channel)
{
    if (IndexOfSavedChannel(channel) < 0)
        return;
    auto* step = new ChannelStep { channel, nullptr };
    // Removes before recording, so that the step already holds the neighbour that undo needs.
    removeChannel(this, step);
    record(this, res::IDS_UNDO_DELETE_CHANNEL, kUndoKindDeleteChannel, step, [](CImageDoc* doc, int redo, int, void* data) {
        auto* s = static_cast<ChannelStep*>(data);
        const bool done = redo ? removeChannel(doc, s) : restoreChannel(doc, s);
        refreshChannelWindow(doc);
        return done ? 1 : 0;
    });
}

void CImageDoc::AddChannelWithUndo(CChannel* channel)
{
    // A new channel goes to the head; one already listed keeps its place, so that recording it
    // never reorders the user's channels.
    if (IndexOfSavedChannel(channel) < 0)
        savedChannels.insert(savedChannels.begin(), channel);
    // The neighbour is taken after the insertion. Undo and redo are the reverse of the delete
    // step: undo sets the channel aside and redo brings it back.
    record(this, res::IDS_UNDO_ADD_CHANNEL, kUndoKindAddChannel, new ChannelStep { channel, PtrListNextAfter(savedChannels, channel) },
        [](CImageDoc* doc, int redo, int, void* data) {
            auto* s = static_cast<ChannelStep*>(data);
            const bool done = redo ? restoreChannel(doc, s) : removeChannel(doc, s);
            refreshChannelWindow(doc);
            return done ? 1 : 0;
        });
}

void CImageDoc::MoveChannelWithUndo(CChannel* channel)
{
    // Taken before the removal, while the old place can still be found. With A, B, C, moving C
    // stores null for the end and gives C, A, B; undo puts C last and stores A, so redo puts it
    // before A again.
    CChannel* before = PtrListNextAfter(savedChannels, channel);
    const bool listed = PtrListRemove(savedChannels, channel);
    savedChannels.insert(savedChannels.begin(), channel);
    if (!listed)
        before = nullptr;
    record(this, res::IDS_UNDO_MOVE_CHANNEL, kUndoKindMoveChannel, new ChannelStep { channel, before },
        [](CImageDoc* doc, int, int, void* data) {
            auto* s = static_cast<ChannelStep*>(data);
            // The current neighbour becomes the target of the opposite direction, so it is read
            // before the channel is taken out.
            CChannel* now = PtrListNextAfter(doc->savedChannels, s->channel);
            if (!PtrListRemove(doc->savedChannels, s->channel))
                return 0;
            PtrListInsertBefore(doc->savedChannels, s->channel, doc->IndexOfSavedChannel(s->next) >= 0 ? s->next : nullptr);
            s->next = now;
            refreshChannelWindow(doc);
            return 1;
        });
}

void CImageDoc::AddCanvasSizeUndo()
{
    // Call before the canvas dimensions change, because the step records the current ones.
    record(this, res::IDS_UNDO_CANVAS_SIZE, kUndoKindCanvasSize, new ValueStep { canvasWidth, canvasHeight },
        [](CImageDoc* doc, int, int, void* data) {
            auto* s = static_cast<ValueStep*>(data);
            std::swap(doc->canvasWidth, s->a);
            std::swap(doc->canvasHeight, s->b);
            // The caches are dropped after both dimensions are swapped, so nothing drawn for the
            // size left is reused. Without services the composite reset is skipped.
            if (DocumentServices* services = GetDocumentServices())
                services->ResetCompositeCache(doc);
            doc->ResetSelectionOutline();
            for (CSprite* each : doc->layers.layers)
                if (CDibImage* image = each->GetImage())
                    PreviewCacheFree(&image->previewCache);
            for (CChannel* each : doc->savedChannels)
                if (each->mask)
                    PreviewCacheFree(&each->mask->previewCache);
            doc->UpdateAllViews(kHintRedrawImageView, nullptr);
            return 1;
        });
}

void CImageDoc::AddResolutionUndo()
{
    // Call before the resolution changes. Applying it touches no pixels, so a redraw is enough.
    record(this, res::IDS_UNDO_RESOLUTION, kUndoKindResolution, new ValueStep { resolutionX, resolutionY },
        [](CImageDoc* doc, int, int, void* data) {
            auto* s = static_cast<ValueStep*>(data);
            std::swap(doc->resolutionX, s->a);
            std::swap(doc->resolutionY, s->b);
            doc->UpdateAllViews(kHintRedrawImageView, nullptr);
            return 1;
        });
}

void CImageDoc::PushChannelImageUndo(CChannel* channel, unsigned id)
{
    // The mask moves out of the channel without a copy, leaving null there; a caller that wants
    // the channel to keep an image must give it a new one afterwards.
    auto* step = new ChannelImageStep { channel, std::exchange(channel->mask, nullptr) };
    AddUndo(
        id, step, 0, kUndoKindChannelImage, 0, 1,
        [](CImageDoc* doc, int, int, void* data) {
            auto* s = static_cast<ChannelImageStep*>(data);
            std::swap(s->channel->mask, s->saved);
            // Bounds and boundary are worked out from the mask and would describe the one swapped
            // out.
            s->channel->InvalidateBounds();
            s->channel->InvalidateBoundary();
            doc->UpdateAllViews(kHintRedrawImageView, nullptr);
            return 1;
        },
        [](int, int, void* data) {
            auto* s = static_cast<ChannelImageStep*>(data);
            // Frees the mask not in use: the old one after a change or redo, the newer one after
            // an undo.
            delete s->saved;
            delete s;
        });
}

void CImageDoc::AddLayerPropertiesUndo(CSprite* layer, unsigned id)
{
    // Call before the properties change, as the duplicate preserves the present state. The name is
    // then set explicitly to match the layer's.
    CSprite* copy = layer->Duplicate(false);
    copy->name = layer->name;
    delete copy->mask; // the mask stays the layer's own
    copy->mask = nullptr;
    AddUndo(
        id, new PropertiesStep { layer, copy }, 0, kUndoKindLayerProperties, 0, 1,
        [](CImageDoc* doc, int, int, void* data) {
            auto* s = static_cast<PropertiesStep*>(data);
            // Both rectangles are needed: the exchange can move or resize the layer, and the area
            // it leaves has to be repainted too.
            RECT before = s->layer->GetRect();
            exchangeLayerState(*s->layer, *s->copy);
            RECT after = s->layer->GetRect();
            doc->InvalidateAreas(&before, &after);
            if (CDibImage* image = s->layer->GetImage())
                PreviewCacheFree(&image->previewCache);
            return 1;
        },
        [](int, int, void* data) {
            auto* s = static_cast<PropertiesStep*>(data);
            delete s->copy;
            delete s;
        });
}

// ---- guides ----

namespace {
// Shared by all documents and never set back, so a new guide does not take the number of a deleted
// one.
std::int32_t nextGuideId = 0;
} // namespace

CImageDoc::Guide* CImageDoc::AddHorizontalGuide()
{
    // A new guide starts at position -1, the value that also marks a removed guide, until the
    // caller places it.
    guides.push_front(new Guide { 0, -1, 0, nextGuideId++ });
    return guides.front();
}

CImageDoc::Guide* CImageDoc::AddVerticalGuide()
{
    guides.push_front(new Guide { 0, -1, 1, nextGuideId++ });
    return guides.front();
}

void CImageDoc::ReinsertGuide(Guide* guide)
{
    // Removing first keeps a guide that is already listed from appearing twice; it moves to the
    // front instead.
    PtrListRemove(guides, guide);
    guides.push_front(guide);
}

void CImageDoc::UnlistGuide(Guide* guide)
{
    PtrListRemove(guides, guide);
}

void CImageDoc::RemoveGuide(Guide* guide)
{
    // While steps refer to the guide it stays listed at -1, because undo writes its old position
    // back through the same pointer. With no references it is deleted at once, and the caller's
    // pointer is dead.
    guide->position = -1;
    if (guide->references <= 0) {
        UnlistGuide(guide);
        delete guide;
    }
}

void CImageDoc::AddGuidesUndo(Guide* guide)
{
    // One reference per step, given back when the step is freed. The values are copied right
    // after, so call this before changing the guide.
    ++guide->references;
    // The free operation needs the document to unlist a guide no step refers to any more.
    struct Step {
        CImageDoc* doc;
        GuideStep step;
    };
    AddUndo(
        res::IDS_UNDO_GUIDES, new Step { this, GuideStep { guide, *guide } }, 0, kUndoKindGuides, 0, 1,
        [](CImageDoc* doc, int, int, void* data) {
            auto* s = static_cast<Step*>(data);
            Guide* g = s->step.guide;
            // The views are notified once with the old values and once with the new, covering both
            // places of the guide.
            doc->UpdateAllViews(kHintRedrawImageView, nullptr);
            // The reference count is left out of the exchange: the guide's own is live, while the
            // copy's dates from the recording.
            std::swap(g->position, s->step.values.position);
            std::swap(g->orientation, s->step.values.orientation);
            std::swap(g->id, s->step.values.id);
            doc->UpdateAllViews(kHintRedrawImageView, nullptr);
            return 1;
        },
        [](int, int, void* data) {
            auto* s = static_cast<Step*>(data);
            Guide* g = s->step.guide;
            // A guide with two steps that was removed survives the first free at count 1 and is
            // deleted by the second. One still placed, at 0 or above, outlives its last step and
            // stays listed.
            if (--g->references <= 0 && g->position < 0) {
                s->doc->UnlistGuide(g);
                delete g;
            }
            delete s;
        });
}

} // namespace engine
