// Layers: one layer of a document (image, text or object) with its position, opacity, paint
// mode, optional mask and floating state, and the document's ordered stack of layers.
#pragma once

#include "engine/core/DibImage.h"
#include "engine/pixel/boundary.h"
#include "engine/pixel/channel.h"
#include "platform/archive.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class CImageDoc;

enum LayerKind : std::int16_t {
    kLayerNone = 0,
    kLayerImage = 1,
    kLayerText = 2,
    kLayerObject = 3,
};
// Undo kinds of the layer steps.
constexpr int kUndoKindRegion = 1;
constexpr int kUndoKindStoreFloating = 22;
constexpr int kUndoKindRestoreFloating = 23;
constexpr int kUndoKindAnchor = 24;
constexpr int kUndoKindAddLayer = 25;
constexpr int kUndoKindDeleteLayer = 26;
constexpr int kUndoKindLayerImage = 27;
constexpr int kUndoKindAddMask = 28;
constexpr int kUndoKindRemoveMask = 29;
constexpr int kUndoKindLayerMove = 32;
// Bytes of the stored font record of text layers.
constexpr std::size_t kLogFontBytes = 60;

class CSpriteList;
class CSprite;

// What a layer tells its list when it changes: flag 1 re-sorts it by priority and redraws the
// views, flag 2 repaints the areas.
struct LayerChangeNotifier {
    enum : int { kResort = 1, kRepaint = 2 };
    CSpriteList* list = nullptr;
    CImageDoc* document = nullptr;
    void Notify(CSprite* layer, int flags, const RECT* first, const RECT* second);
};

class CSprite : public platform::CObject {
    TESS_DECLARE_SERIAL(CSprite)
public:
    CSprite();
    ~CSprite() override;
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    void Serialize(platform::CArchive& ar) override;
    virtual int GetPriority() const { return priority; }
    virtual void SetNotifier(LayerChangeNotifier* changeNotifier) { notifier = changeNotifier; }

    CSprite* Duplicate(bool giveAlpha) const;
    // Replaces the image (the old one is deleted) and binds it to this layer and document.
    void SetImage(CDibImage* newImage);

    POINT GetPosition() const;
    void SetPosition(int x, int y);
    void MoveTo(int x, int y);
    RECT GetRect() const;
    CDibImage* GetImage() const;
    bool HasTransparency() const;
    void FitToCanvas(int width, int height, int dx, int dy, COLORREF colour, bool fill);
    void MoveBy(int dx, int dy, bool redrawAreas);
    // Resamples the image to the size and places it at (x, y); the mask follows.
    void ResizeImage(int width, int height, int x, int y);
    bool ScaleBy(double sx, double sy);
    void ResizeAround(int width, int height, bool keepCentre);
    // Called when the layer becomes active or moves.
    void Activate();

    // Floating layers.
    void MakeFloating(CDibImage* baseImage);
    void SaveBaseArea(const RECT* rect);
    void RestoreBaseArea(const RECT* rect);
    void LiftFromBase(bool notify);
    void DropOntoBase(bool notify);
    void CompositeOntoBase(const RECT* rect, bool recordUndo = false, unsigned undoId = 0);
    void Glue();
    void DropFloating();
    void FloatingToLayer();
    // Makes what owns the base image the document's active item: its layer, or a channel's mask's
    // channel over the most recently active layer; an owner that is gone leaves no active layer.
    void ActivateBase();
    // Forgets the base image's cached state and the outline.
    void InvalidateFloating();

    // Outlines in document coordinates, as the selection outline draws them: the four edges of
    // the layer's rectangle (a floating layer: of the layer its base belongs to; none over a
    // channel's mask), and the edges of the opaque pixels at the layer's position, traced again
    // after InvalidateFloating or a new image.
    std::vector<BoundarySegment> GetFrameOutline() const;
    const std::vector<BoundarySegment>& GetOutline();

    // Masks.
    CChannel* NewMask(int kind);
    CChannel* AttachMask(CChannel* channel);
    CChannel* AddMask(CChannel* channel);
    bool AddAlpha(std::uint8_t value);
    // Mode 0 multiplies the alpha plane by the mask, mode 1 leaves the pixels; both detach
    // the mask and hand it to the caller. Null when nothing was done.
    CChannel* ApplyMask(int mode);
    void RemoveMask(int mode);
    void ToggleMaskEnabled();
    void ToggleMaskFlag();
    void SetMaskEditing(int value);
    void ClearMask();
    // The document's selection becomes the layer's alpha plane or its mask, at its position.
    void SelectOpaquePixels();
    void MaskToSelection();

    // A reduced copy of the image (or of the mask) for the layer window, kept in the image's
    // preview cache, which owns it. Null without an image of 8 or 24 bits.
    CDibImage* GetThumbnail(int width, int height);
    CDibImage* GetMaskThumbnail(int width, int height);

    bool HitTest(int x, int y) const;
    bool HitTestText(int x, int y) const;
    void SetText(const std::string& value) { text = value; }
    std::string GetText() const { return text; }

    // Members, with their values in a new layer.
    std::int16_t kind = kLayerNone;
    std::int32_t priority = 50;
    std::int32_t opacity = 100;
    std::int32_t paintMode = 0;
    std::int32_t lockTransparency = 0;
    std::int32_t linked = 0;
    std::int32_t locked = 0;
    std::string name;
    std::string text;
    std::array<std::uint8_t, kLogFontBytes> logFont {};
    std::int32_t boxLeft = 0, boxTop = 0;
    std::int32_t anchorX = 0, anchorY = 0;
    COLORREF textColour = 0;
    std::int32_t alignment = 0;
    std::int32_t antialias = 1;
    std::int32_t outlineOnly = 0;
    std::int32_t hardShadow = 0;
    COLORREF hardShadowColour = 0;
    std::int32_t softShadow = 0;
    std::int32_t softShadowRadius = 3;
    std::int32_t softShadowStrength = 0;
    std::int32_t value1 = 0, value2 = 0, value3 = 1, value4 = 100, value5 = 0;
    CDibImage* image = nullptr;
    CDibImage* textImage = nullptr;
    CDibImage* textImage2 = nullptr;
    CChannel* mask = nullptr;
    std::uint8_t maskEnabled = 0, maskEditing = 0, maskFlag = 0;
    CDibImage* base = nullptr; // not owned
    CDibImage* savedBase = nullptr;
    std::int32_t baseClean = 0;
    CImageDoc* document = nullptr;
    LayerChangeNotifier* notifier = nullptr;

private:
    // The opaque pixels' edges in the image's own coordinates, and the same edges moved to where
    // the image was when last asked.
    std::vector<BoundarySegment> outlineShape_;
    const CDibImage* outlineImage_ = nullptr;
    bool outlineValid_ = false;
    std::vector<BoundarySegment> outlineCache_;
    std::optional<POINT> outlineShiftedTo_;

    void bindImage(CDibImage* target);
    // The new image becomes the layer's; the old one goes to an undo step under the label.
    void replaceImage(CDibImage* replacement, unsigned undoId);
    void redraw() const;
};

// The document's stack of layers: head = top. Layers are kept in ascending priority.
class CSpriteList {
public:
    CSpriteList() { notifier.list = this; }
    ~CSpriteList() { DeleteAll(); }
    CSpriteList(const CSpriteList&) = delete;
    CSpriteList& operator=(const CSpriteList&) = delete;
    bool InsertSorted(CSprite* layer);
    // At the top; refused when listed.
    bool AddHead(CSprite* layer);
    // Before the given layer; at the bottom when it is null or not listed.
    bool InsertBefore(CSprite* layer, CSprite* before);
    bool InsertAt(CSprite* layer, int position);
    CSprite* Remove(CSprite* layer);
    // Takes the layer out and puts it back in its priority's place.
    void Reposition(CSprite* layer);
    CSprite* Next(CSprite* layer) const;
    bool IsTop(const CSprite* layer) const { return !layers.empty() && layers.front() == layer; }
    bool IsBottom(const CSprite* layer) const { return !layers.empty() && layers.back() == layer; }
    int IndexOf(const CSprite* layer) const;
    bool Contains(const CSprite* layer) const { return IndexOf(layer) >= 0; }
    void DeleteAll();
    // Takes over every layer of the other list, in its order, bound to this list's document.
    void TakeOver(CSpriteList& other);
    // Count, then the layers from the bottom to the top.
    void Serialize(platform::CArchive& ar);

    std::list<CSprite*> layers;
    CImageDoc* document = nullptr;
    LayerChangeNotifier notifier;

private:
    void adopt(CSprite* layer);
};

// The common part of two rectangles; an empty rectangle when they do not overlap.
RECT IntersectRects(const RECT& a, const RECT& b);

// A blank image of a layer's depth: 8-bit grey or 24-bit, with an alpha plane of 255 when
// asked. Memory failures throw.
std::unique_ptr<CDibImage> NewLayerImage(int width, int height, int bitsPerPixel, bool withAlpha);
// A layer around the image (taken over; null makes an empty layer) at (0, 0).
CSprite* CreateLayer(CDibImage* image, const std::string& name, int opacity, int paintMode, CImageDoc* document);
// A layer holding a copy of the source: type 0 or 1 24-bit, 2 or 3 8-bit grey; 1 and 3 with
// an alpha plane. Null for another type.
CSprite* CreateLayerFromImage(
    const CDibImage& source, CImageDoc* document, int type, const std::string& name, int opacity, int paintMode = 0);
// Pastes the image as a new layer (placement 1 centred, 2 at the image's own offset, 3 at
// (x, y)); with a target the layer floats over it. Null when the target's depth is unusable.
CSprite* InsertImageLayer(
    CImageDoc* document, CDibImage* target, int placement, CDibImage* image, int x, int y, bool deleteImage);

} // namespace engine
