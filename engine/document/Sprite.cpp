// Layers: creation, geometry, floating over a base image, masks and the stored layer record.
#include "engine/document/Sprite.h"

#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/MetaFile.h"
#include "engine/document/PtrList.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/preview_cache.h"
#include "engine/pixel/scale.h"
#include "engine/res/resource.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <utility>

namespace engine {

// Represents each picture on the canvas as a layer that owns its images and its mask, and answers
// for whichever image its kind shows. Edits that need other pixels build a new image first and
// swap it in through one routine that hands the old one to the undo step, repainting the old and
// the new place. A floating layer keeps a copy of the base pixels under it, so the sequence is
// save, blend, restore, and the base must be put back before the layer moves or leaves. The list
// keeps layers in priority order and gives them their document and notifier, while the functions
// at the end turn pictures into layers.
TESS_IMPLEMENT_SERIAL(CSprite, CObject, 0)

namespace {

// Stored in the upper half of a record's first word. Loading also compares against it to decide
// whether a name follows, so raising it alone would make version 4 records load without reading
// their names.
constexpr std::uint32_t kLayerRecordVersion = 4;

// Canvas coordinates with right and bottom exclusive: an image 10 wide at offset 5 covers columns
// 5 to 14 and gives right = 15.
RECT imageRect(const CDibImage& image)
{
    return RECT { image.offsetX, image.offsetY, image.offsetX + image.width, image.offsetY + image.height };
}

// Coordinates are the image's own, not the canvas's. Here dirty is true for regions that get
// written and false for those that are just read.
PixelRegion regionOf(CDibImage* image, int x, int y, int w, int h, bool dirty)
{
    PixelRegion r;
    PixelRegionInit(&r, image, x, y, w, h, dirty);
    return r;
}

// Moves the pixels of a rectangle of one image (its own coordinates) to another at (x, y).
void copyPixels(CDibImage* from, int fx, int fy, CDibImage* to, int tx, int ty, int w, int h)
{
    // Callers pass the sides of an intersection that may be empty, so a zero size is an ordinary
    // case and ends here.
    if (w <= 0 || h <= 0)
        return;
    PixelRegion src = regionOf(from, fx, fy, w, h, false);
    PixelRegion dst = regionOf(to, tx, ty, w, h, true);
    CopyRegion(&src, &dst);
}

} // namespace

// Rectangles that merely touch do not overlap: 0 to 10 and 10 to 20 give left = right = 10 and
// come back as all zeros. Callers can therefore subtract the sides and get 0 instead of a negative
// size.
RECT IntersectRects(const RECT& a, const RECT& b)
{
    RECT r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
    if (r.left >= r.right || r.top >= r.bottom)
        return RECT {};
    return r;
}

// Depth 8 makes a grey image and every other depth a 24-bit one. A requested alpha plane starts
// opaque. Failure throws, so the result is not null and callers need no check.
std::unique_ptr<CDibImage> NewLayerImage(int width, int height, int bitsPerPixel, bool withAlpha)
{
    auto made = std::make_unique<CDibImage>();
    if (!(bitsPerPixel == 8 ? made->CreateGray8(width, height) : made->Create(width, height, 24)))
        throw std::bad_alloc();
    if (withAlpha && !made->CreateAlpha(255))
        throw std::bad_alloc();
    return made;
}

namespace {

// Thumbnails and other reductions kept with the image are out of date once its pixels change.
void clearCachedState(CDibImage* image)
{
    if (image)
        PreviewCacheFree(&image->previewCache);
}

} // namespace

// Reordering comes before repainting, so that the repaint sees the layer in its new place in the
// list. The rectangles are in canvas coordinates, and the second may be null.
void LayerChangeNotifier::Notify(CSprite* layer, int flags, const RECT* first, const RECT* second)
{
    if ((flags & kResort) && list) {
        list->Reposition(layer);
        if (document)
            document->UpdateAllViews(kHintRedrawImageView, nullptr);
    }
    if ((flags & kRepaint) && document)
        document->InvalidateAreas(first, second);
}

CSprite::CSprite() = default;

// The images, the saved background and the mask belong to the layer. The base is borrowed from
// another layer or a channel and is left alone.
CSprite::~CSprite()
{
    delete image;
    delete textImage;
    delete textImage2;
    delete savedBase;
    delete mask;
}

// Gives the image its way back to the layer and document. ActivateBase depends on the layer
// pointer to find which layer a base image belongs to.
void CSprite::bindImage(CDibImage* target)
{
    if (!target)
        return;
    target->layer = this;
    target->document = document;
    target->imageRole = 0;
}

// Takes ownership of the image, frees the previous one without an undo step and turns the layer
// into an image layer. Edits that must be undoable go through replaceImage instead.
void CSprite::SetImage(CDibImage* newImage)
{
    // Setting the image the layer already has must not free it.
    if (newImage != image)
        delete image;
    image = newImage;
    kind = kLayerImage;
    bindImage(image);
}

// Takes ownership of the replacement. The undo call is given just the layer, so it has to run
// while image still points at the old picture.
void CSprite::replaceImage(CDibImage* replacement, unsigned undoId)
{
    // The undo step keeps the old image; without a document nothing can bring it back.
    if (document)
        document->PushLayerImageUndo(this, undoId);
    else
        delete image;
    image = replacement;
    bindImage(image);
}

// Repaints the place the layer occupies now. Geometry changes call it once before and once after,
// so that both the uncovered and the newly covered area are drawn.
void CSprite::redraw() const
{
    if (!GetImage())
        return;
    RECT r = GetRect();
    if (notifier)
        notifier->Notify(const_cast<CSprite*>(this), LayerChangeNotifier::kRepaint, &r, nullptr);
    else if (document)
        document->InvalidateAreas(&r, nullptr);
}

// ---- geometry ----

CDibImage* CSprite::GetImage() const
{
    // An object layer shows no image, so callers must be ready for null here.
    return kind == kLayerImage ? image : kind == kLayerText ? textImage : nullptr;
}

POINT CSprite::GetPosition() const
{
    CDibImage* shown = GetImage();
    return shown ? POINT { shown->offsetX, shown->offsetY } : POINT { 0, 0 };
}

// Moves the shown image and the text renderings in step, but not the text box, the anchor or the
// mask. MoveTo adds the first two and MoveBy the mask.
void CSprite::SetPosition(int x, int y)
{
    for (CDibImage* each : { image, textImage, textImage2 })
        if (each)
            each->offsetX = x, each->offsetY = y;
}

void CSprite::MoveTo(int x, int y)
{
    // Read before SetPosition overwrites it, since the text box and anchor move by the difference:
    // from (10, 20) to (15, 18) they shift by 5 and -2.
    POINT old = GetPosition();
    if (kind == kLayerText) {
        boxLeft += x - old.x, boxTop += y - old.y;
        anchorX += x - old.x, anchorY += y - old.y;
    }
    SetPosition(x, y);
}

RECT CSprite::GetRect() const
{
    CDibImage* shown = GetImage();
    return shown ? imageRect(*shown) : RECT {};
}

// A text layer counts as transparent whether or not its rendered image exists; an image layer
// needs an alpha plane.
bool CSprite::HasTransparency() const
{
    return kind == kLayerImage ? image && image->alpha : kind == kLayerText;
}

// Makes the layer exactly width by height, with its old top left corner landing at (dx, dy) and
// whatever falls outside cut off. The result sits at the canvas origin, because the shift is now
// part of the pixels.
void CSprite::FitToCanvas(int width, int height, int dx, int dy, COLORREF colour, bool fill)
{
    if (width <= 0 || height <= 0 || !image || !image->dib)
        return;
    // A layer with the drop shadow's name keeps its size and pixels and is just moved. The test is
    // on the name alone, so renaming a layer changes which path it takes.
    if (name == LoadResCString(res::IDS_LAYER_DROP_SHADOW)) {
        POINT p = GetPosition();
        MoveTo(p.x + dx, p.y + dy);
        return;
    }
    // Worked out wide: a shift from a pasted record may be anything an int holds.
    const int kx0 = std::clamp(dx, 0, width), ky0 = std::clamp(dy, 0, height);
    // End of the kept columns on the new canvas. A layer 100 wide shifted by -20 onto a canvas 60
    // wide keeps 0 to min(80, 60) = 60, read from its column 20 onwards.
    const int kx1 = static_cast<int>(std::clamp<long long>(static_cast<long long>(image->width) + dx, 0, width));
    const int ky1 = static_cast<int>(std::clamp<long long>(static_cast<long long>(image->height) + dy, 0, height));
    // Marks the old area while the layer still has its old image and position.
    redraw();
    auto fitted = std::make_unique<CDibImage>();
    // Until replaceImage below, all work is done on the new image, so a failed allocation leaves
    // the layer's picture as it was.
    if (!fitted->Create(width, height, image->bitsPerPixel, nullptr))
        throw std::bad_alloc();
    const bool alphaPlane = image->alpha || fill;
    // With fill the new room is opaque, otherwise it is clear. A layer without alpha and without
    // fill gets no plane and stays opaque throughout.
    if (alphaPlane)
        fitted->CreateAlpha(fill ? 255 : 0);
    // Around a layer with transparency the new room is black and clear: a fresh image is all
    // zero already, so only other room needs painting, and black needs none.
    const bool black = colour == 0 && fitted->bitsPerPixel >= 24;
    // The colour is painted before the kept pixels are copied, which would otherwise be covered by
    // it.
    if ((fill || !image->alpha) && !black)
        fitted->FillColor(colour);
    fitted->offsetX = 0, fitted->offsetY = 0;
    // Visibility is held by the image and not by the layer, so each replacement image has to be
    // given it or a hidden layer would reappear.
    SetImageVisible(*fitted, ImageVisible(*image));
    // The kept part is read at (-dx, -dy) for a negative shift and written at (dx, dy) for a
    // positive one.
    // With nothing kept the shift may lie beyond what an int can negate; inside, it cannot.
    if (kx1 > kx0 && ky1 > ky0)
        copyPixels(image, dx < 0 ? -dx : 0, dy < 0 ? -dy : 0, fitted.get(), dx > 0 ? dx : 0, dy > 0 ? dy : 0,
            kx1 - kx0, ky1 - ky0);
    replaceImage(fitted.release(), res::IDS_UNDO_LAYER_RESIZE);
    // The position now comes from the new image. The mask is set to the same place and then cut or
    // extended by the same shift, so that its pixels stay over the layer's.
    if (mask) {
        POINT p = GetPosition();
        mask->mask->offsetX = p.x, mask->mask->offsetY = p.y;
        mask->Resize(width, height, dx, dy, true);
    }
    redraw();
}

// Shifts the layer and its mask together as one undoable move.
void CSprite::MoveBy(int dx, int dy, bool redrawAreas)
{
    // Recorded before anything moves, while the layer still has the position to return to.
    if (document)
        document->AddLayerMoveUndo(this);
    if (redrawAreas)
        redraw();
    Activate();
    POINT p = GetPosition();
    MoveTo(p.x + dx, p.y + dy);
    if (redrawAreas)
        redraw();
    // MoveTo leaves the mask behind, so it is shifted here by the same amount, and its reductions
    // and bounds are dropped.
    if (mask && mask->mask) {
        mask->mask->offsetX += dx, mask->mask->offsetY += dy;
        clearCachedState(mask->mask);
        mask->InvalidateBounds();
    }
}

// Scales the pixels into a new image and places it at (x, y). Nothing in the layer changes until
// the scaling has succeeded; sizes of zero or less are ignored.
void CSprite::ResizeImage(int width, int height, int x, int y)
{
    if (width <= 0 || height <= 0 || !image || !image->PixelsAddressable())
        return;
    auto resized = NewLayerImage(width, height, image->bitsPerPixel, image->alpha != nullptr);
    PixelRegion src = regionOf(image, 0, 0, image->width, image->height, false);
    PixelRegion dst = regionOf(resized.get(), 0, 0, width, height, true);
    if (!ScaleRegion(&src, &dst))
        throw std::bad_alloc();
    SetImageVisible(*resized, ImageVisible(*image));
    redraw();
    replaceImage(resized.release(), res::IDS_UNDO_LAYER_RESIZE);
    // Set after the swap, because the offsets belong to the image and the new one has not been
    // placed yet.
    SetPosition(x, y);
    // The mask is scaled to the same size, since its values are looked up by the layer's own pixel
    // coordinates.
    if (mask && mask->mask) {
        mask->Scale(width, height);
        mask->mask->offsetX = x, mask->mask->offsetY = y;
    }
    Activate();
    redraw();
}

// Scales about the canvas origin, so the position is multiplied as well as the size. A factor of
// 0.5 makes a width of 5 into int(2.5 + 0.5) = 3 and an offset of -5 into int(-2.5 + 0.5) = -2.
bool CSprite::ScaleBy(double sx, double sy)
{
    if (sx == 0 || sy == 0 || !image)
        return false;
    // Each value plus a half, truncated toward zero.
    auto scaled = [](double factor, int value) { return static_cast<int>(factor * value + 0.5); };
    const int w = scaled(sx, image->width), h = scaled(sy, image->height);
    // A small factor can round a side down to nothing, such as 0.1 on a width of 4; the layer is
    // then left as it is.
    if (w == 0 || h == 0)
        return false;
    POINT p = GetPosition();
    ResizeImage(w, h, scaled(sx, p.x), scaled(sy, p.y));
    return true;
}

// Picks the new position and leaves the scaling to ResizeImage.
void CSprite::ResizeAround(int width, int height, bool keepCentre)
{
    if (width == 0 || height == 0 || !image || image->width == 0 || image->height == 0)
        return;
    POINT p = GetPosition();
    int x = 0, y = 0;
    // Half the difference in size goes to each side: 100 wide at x = 10, made 60 wide, moves to 10
    // + 20 = 30, and the centre stays at 60.
    if (keepCentre) {
        x = p.x + (image->width - width) / 2;
        y = p.y + (image->height - height) / 2;
    } else {
        // Without the centre kept, the offset scales like the size: x = 10 with 100 made 60 gives
        // 6. The product is formed in 64 bits because two ints may overflow one.
        x = static_cast<int>(static_cast<long long>(p.x) * width / image->width);
        y = static_cast<int>(static_cast<long long>(p.y) * height / image->height);
    }
    ResizeImage(width, height, x, y);
}

void CSprite::Activate()
{
    // Does not make the layer the active one. It discards what was worked out from the former
    // geometry: the selection's bounds and boundary, and for a floating layer the base's
    // reductions and the outline.
    if (document && document->selection && !document->selection->IsEmpty()) {
        document->selection->InvalidateBounds();
        document->selection->InvalidateBoundary();
    }
    if (base)
        InvalidateFloating();
}

// ---- floating layers ----

void CSprite::MakeFloating(CDibImage* baseImage)
{
    // A document has at most one floating layer, so an earlier one is glued down before this one
    // takes its place.
    if (document && document->floatingLayer && document->floatingLayer != this) {
        CSprite* old = document->floatingLayer;
        // Asked before gluing, which removes the old layer from the document. If the new base was
        // that layer's own image, the document's active image takes over as base.
        bool wasItsImage = baseImage == old->image;
        old->Glue();
        if (wasItsImage)
            baseImage = document->GetActiveImage();
    }
    lockTransparency = 1;
    base = baseImage;
    // A background saved over an earlier base does not fit the new one.
    delete savedBase;
    savedBase = nullptr;
    if (base && image) {
        // The saved background has the layer's size but the base's depth and alpha, since it holds
        // base pixels in the layer's coordinates.
        savedBase = new CDibImage;
        if (!savedBase->Create(image->width, image->height, base->bitsPerPixel, nullptr))
            throw std::bad_alloc();
        if (base->alpha)
            savedBase->CreateAlpha(255);
    }
    if (document) {
        document->floatingLayer = this;
        document->AddLayer(this, -1);
    }
    // Comes last: it needs the base and the buffer set up above, and its undo record refers to a
    // layer that the document already holds.
    LiftFromBase(true);
}

namespace {
// The part of the layer over its base, in canvas coordinates.
RECT overBase(const CSprite& layer, const RECT* rect)
{
    // Nothing outside the overlap is saved, restored or blended, so a layer may hang over the edge
    // of its base.
    RECT r = IntersectRects(layer.GetRect(), imageRect(*layer.base));
    // A caller's rectangle can narrow the area but not widen it.
    return rect ? IntersectRects(r, *rect) : r;
}
} // namespace

// Copies the base pixels under the layer into the saved background. It must run while the base is
// free of the layer's pixels, or they would be saved as background.
void CSprite::SaveBaseArea(const RECT* rect)
{
    if (!base || !savedBase || !image)
        return;
    // The layer's image may have been replaced by one of another size, or the base by one of
    // another depth, so the buffer is made anew to match.
    if (savedBase->width != image->width || savedBase->height != image->height
        || savedBase->bitsPerPixel != base->bitsPerPixel) {
        savedBase->Create(image->width, image->height, base->bitsPerPixel, nullptr);
        if (base->alpha)
            savedBase->CreateAlpha(255);
    }
    RECT r = overBase(*this, rect);
    // One canvas point has different coordinates in each image. With the base at 0 and the layer
    // at 30, canvas column 30 is column 30 of the base and column 0 of the saved copy.
    copyPixels(base, r.left - base->offsetX, r.top - base->offsetY, savedBase, r.left - image->offsetX,
        r.top - image->offsetY, r.right - r.left, r.bottom - r.top);
}

// The reverse of SaveBaseArea. It works from the layer's present offsets, so it is correct while
// the layer is still where it was when the area was saved; restore first, then move.
void CSprite::RestoreBaseArea(const RECT* rect)
{
    if (!base || !savedBase || !image)
        return;
    RECT r = overBase(*this, rect);
    copyPixels(savedBase, r.left - image->offsetX, r.top - image->offsetY, base, r.left - base->offsetX,
        r.top - base->offsetY, r.right - r.left, r.bottom - r.top);
}

// Saves the whole overlap and notes that the base shows no layer pixels. The next
// CompositeOntoBase can then blend without restoring first.
void CSprite::LiftFromBase(bool notify)
{
    SaveBaseArea(nullptr);
    baseClean = 1;
    if (notify && document)
        document->AddStoreFloatingUndo(this);
}

// Takes the layer's pixels off the base by putting the saved background back; no blending happens
// here. Afterwards the layer can be moved, glued or removed.
void CSprite::DropOntoBase(bool notify)
{
    // On a clean base there is nothing to undo.
    if (!baseClean)
        RestoreBaseArea(nullptr);
    baseClean = 1;
    if (notify && document)
        document->AddRestoreFloatingUndo(this);
}

// Shows the layer on its base, within rect if one is given. It can be called repeatedly, because
// earlier blending is taken back before the pixels are combined again.
void CSprite::CompositeOntoBase(const RECT* rect, bool recordUndo, unsigned undoId)
{
    if (!base || !image)
        return;
    const bool visible = ImageVisible(*image);
    // A clean base is blended onto directly and then counts as used. Otherwise the background
    // returns first: 200 at half weight over 100 gives 150, and a second pass over that result
    // would give 175.
    if (baseClean && visible)
        baseClean = 0;
    else
        RestoreBaseArea(rect);
    // For a hidden layer the restore above is the whole job.
    if (!visible)
        return;
    RECT r = overBase(*this, rect);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    // Recorded after the restore and before the blend, so that the step holds the base without the
    // layer. The call takes right and bottom edges in the base's own coordinates, not a width and
    // height.
    if (recordUndo && document)
        document->AddRegionUndo(base, r.left - base->offsetX, r.top - base->offsetY, r.right - base->offsetX,
            r.bottom - base->offsetY, undoId);
    PixelRegion under = regionOf(base, r.left - base->offsetX, r.top - base->offsetY, w, h, true);
    PixelRegion over = regionOf(image, r.left - image->offsetX, r.top - image->offsetY, w, h, false);
    const bool baseAlpha = base->alpha != nullptr, layerAlpha = image->alpha != nullptr;
    // The combination depends on which side has an alpha plane. An opaque base under a layer with
    // alpha, for instance, takes kCombineIntensityAlphaOnto.
    int type = baseAlpha ? (layerAlpha ? kCombineAlphaAlpha : kCombineOntoIntensityAlpha)
                         : (layerAlpha ? kCombineIntensityAlphaOnto : kCombineIntensity);
    // The base's own lock-transparency does not hold here: where a selection was lifted the
    // base is clear, and the floated pixels must show there and stay there when glued.
    int affect[5] = { 1, 1, 1, 1, 1 };
    // The base is both source and destination. The percentage becomes a weight from 0 to 255: 100
    // gives 255 and 50 gives 127.
    CombineRegions(&under, &over, &under, nullptr, nullptr, opacity * 255 / 100, paintMode, affect, type);
}

// Merges the floating layer into its base for good, as a single undo step. Calls on a layer that
// is not the document's floating one do nothing.
void CSprite::Glue()
{
    if (!base || !document || document->floatingLayer != this)
        return;
    document->BeginUndoGroup(res::IDS_UNDO_GLUE);
    clearCachedState(base);
    // Leaves the base clean, so the blend that follows happens exactly once, over the whole
    // overlap, and its undo record holds the bare background.
    DropOntoBase(true);
    CompositeOntoBase(nullptr, true, res::IDS_UNDO_GLUE);
    document->DeleteLayer(this);
    document->EndUndoGroup(res::IDS_UNDO_GLUE);
    if (document->selection)
        document->selection->InvalidateBoundary();
}

// Discards the floating layer: the base gets its background back and, unlike in Glue, nothing is
// blended onto it.
void CSprite::DropFloating()
{
    if (!document)
        return;
    DropOntoBase(true);
    clearCachedState(base);
    document->DeleteLayer(this);
}

// Turns a floating layer into an ordinary one and leaves the base as it was before. A layer
// floating over a channel's mask cannot be converted this way.
void CSprite::FloatingToLayer()
{
    if (!base || base->channel)
        return;
    // Needs the base, which is cleared further down.
    RestoreBaseArea(nullptr);
    // The saved background stays with the layer for the step's undo, which floats it again.
    if (document)
        document->AddAnchorUndo(this);
    clearCachedState(image);
    // Must come before the base is cleared, because it drops the base's reductions just when there
    // is a base.
    Activate();
    base = nullptr;
    // The stock floating name is exchanged for the anchored one; a name the user gave is kept.
    if (name == LoadResCString(res::IDS_LAYER_FLOATING))
        name = LoadResCString(res::IDS_LAYER_ANCHORED);
    if (document && document->floatingLayer == this)
        document->floatingLayer = nullptr;
    // A layer hidden while floating becomes visible once it stands on its own.
    if (image)
        SetImageVisible(*image, true);
    redraw();
}

// Makes whatever the layer floats over the edit target again, be it a layer or a channel.
void CSprite::ActivateBase()
{
    if (!document || !base)
        return;
    if (base->channel) {
        // A channel's mask: that channel becomes the edit target over the most recently active
        // layer.
        CChannel* channel = base->channel;
        CSprite* recent = document->activationList.empty() ? nullptr : document->activationList.front();
        document->SetActiveLayer(recent);
        // The channel is taken up just if the document still lists it.
        if (document->IndexOfSavedChannel(channel) >= 0)
            document->activeChannel = channel;
        return;
    }
    // The base's layer may have left the document in the meantime, so it is looked up in the list;
    // if absent, null is passed.
    document->SetActiveLayer(base->layer && document->layers.Contains(base->layer) ? base->layer : nullptr);
}

// Call this after the floating layer's pixels or place change. GetOutline notices a different
// image or position by itself, but not new pixels in the same image.
void CSprite::InvalidateFloating()
{
    clearCachedState(base);
    outlineValid_ = false;
}

namespace {

// The edges of a rectangle the way the outline finder reports a rectangle it traces.
std::vector<BoundarySegment> rectangleOutline(const RECT& r)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return {};
    // Coordinates run along pixel edges, so a rectangle 10 wide at 0 has its right side at x = 10.
    // The fifth value is 1 for the top and left sides and 0 for the other two.
    return {
        { r.left, r.top, r.right, r.top, 1, 0 },
        { r.left, r.top, r.left, r.bottom, 1, 0 },
        { r.right, r.top, r.right, r.bottom, 0, 0 },
        { r.left, r.bottom, r.right, r.bottom, 0, 0 },
    };
}

} // namespace

// An ordinary layer is framed by its own rectangle, a floating one by the layer beneath it. Over a
// channel, or a base without a layer, there is no frame.
std::vector<BoundarySegment> CSprite::GetFrameOutline() const
{
    if (!base)
        return rectangleOutline(GetRect());
    if (base->channel || !base->layer)
        return {};
    return rectangleOutline(base->layer->GetRect());
}

const std::vector<BoundarySegment>& CSprite::GetOutline()
{
    // Works in two stages: the shape is traced in the image's own coordinates, and a copy is
    // shifted to the canvas. The returned reference is to that copy, which a later call may
    // rewrite.
    CDibImage* shown = GetImage();
    // The shape is traced once; a move only shifts it, so that the outline never lags behind
    // the layer, whichever road moved it.
    if (!outlineValid_ || shown != outlineImage_) {
        outlineShape_.clear();
        if (shown && shown->alpha && shown->PixelsAddressable()) {
            PixelRegion region = regionOf(shown, 0, 0, shown->width, shown->height, false);
            outlineShape_ = FindMaskBoundary(&region, kBoundaryIgnoreBounds, 0, 0, shown->width, shown->height);
        } else if (shown) {
            // Without an alpha plane every pixel is opaque.
            outlineShape_ = rectangleOutline(RECT { 0, 0, shown->width, shown->height });
        }
        outlineImage_ = shown;
        outlineValid_ = true;
        // Forces the shifted copy to be rebuilt even when the position is unchanged.
        outlineShiftedTo_.reset();
    }
    const POINT at = shown ? POINT { shown->offsetX, shown->offsetY } : POINT {};
    if (!outlineShiftedTo_ || outlineShiftedTo_->x != at.x || outlineShiftedTo_->y != at.y) {
        // Starts from the unshifted shape each time. After a move from x = 10 to 15 the shift is
        // 15, not 5 on top of the previous copy.
        outlineCache_ = outlineShape_;
        for (BoundarySegment& s : outlineCache_) {
            s.x1 += at.x, s.x2 += at.x;
            s.y1 += at.y, s.y2 += at.y;
        }
        outlineShiftedTo_ = at;
    }
    return outlineCache_;
}

// ---- masks ----

CChannel* CSprite::NewMask(int maskKind)
{
    // The mask takes its size and place from the image, so a text layer without one gets none. The
    // caller owns the channel until it is attached.
    if (!image)
        return nullptr;
    std::string maskName = name + " mask";
    CChannel* channel = NewMaskChannel(document, image->width, image->height, maskName.c_str(), 100, nullptr);
    channel->mask->offsetX = image->offsetX, channel->mask->offsetY = image->offsetY;
    // Kind 0 fills the mask with 255 and kind 2 takes over the layer's alpha. Other kinds, and
    // kind 2 without alpha, keep what NewMaskChannel made.
    if (maskKind == 0)
        channel->mask->FillColor(255);
    else if (maskKind == 2 && image->alpha) {
        PixelRegion src = regionOf(image, 0, 0, image->width, image->height, false);
        PixelRegion dst = regionOf(channel->mask, 0, 0, image->width, image->height, true);
        ExtractAlphaRegion(&src, nullptr, &dst);
    }
    channel->InvalidateBounds();
    return channel;
}

// Attaches without an undo step or a size check; AddMask does both. If the layer already has a
// mask, the answer is null and the channel remains the caller's.
CChannel* CSprite::AttachMask(CChannel* channel)
{
    if (mask)
        return nullptr;
    mask = channel;
    maskEnabled = 1, maskEditing = 1, maskFlag = 0;
    redraw();
    return mask;
}

// Adds the mask and any alpha plane it needs as one undo step. On null the layer has not taken the
// channel, which is still the caller's to free.
CChannel* CSprite::AddMask(CChannel* channel)
{
    if (mask || !channel)
        return nullptr;
    if (document)
        document->BeginUndoGroup(res::IDS_UNDO_ADD_LAYER_MASK);
    // ApplyMask works on the alpha plane and refuses a layer without one, so the plane is made
    // sure of here.
    AddAlpha(255);
    CChannel* attached = nullptr;
    // Mask values are read by layer pixel, so a channel of another size is turned down.
    if (image && channel->Width() == image->width && channel->Height() == image->height)
        attached = AttachMask(channel);
    if (attached && document)
        document->AddMaskUndo(kUndoKindAddMask, this, attached, { maskEnabled, maskEditing, maskFlag }, 0);
    if (document)
        document->EndUndoGroup(res::IDS_UNDO_ADD_LAYER_MASK);
    return attached;
}

// Ensures an alpha plane, filled with value if it is new. A layer without an image also returns
// true, so the result does not prove that a plane exists.
bool CSprite::AddAlpha(std::uint8_t value)
{
    if (!image || image->alpha)
        return true;
    // With no undo step to keep the old image in, the plane goes onto the image itself.
    if (!document || !document->KeepsUndoSteps()) {
        if (!image->CreateAlpha(value))
            throw std::bad_alloc();
        clearCachedState(image);
        // The plane is saved with the layer: the document counts it as a change all the same.
        if (document)
            document->AddUndo(res::IDS_UNDO_ADD_ALPHA, nullptr, 0, kUndoKindLayerImage, 0, 1, nullptr, nullptr);
        return true;
    }
    // The plane goes onto a copy, so that the undo step can keep the old image without one.
    auto copy = std::make_unique<CDibImage>(*image, true);
    copy->CreateAlpha(value);
    replaceImage(copy.release(), res::IDS_UNDO_ADD_ALPHA);
    return true;
}

// Mode 0 works the mask into the layer's alpha, mode 1 leaves the pixels alone, and other modes
// are refused. Either way the mask is detached and returned, and the caller becomes its owner.
CChannel* CSprite::ApplyMask(int mode)
{
    if (!mask || !image || !image->alpha || (mode != 0 && mode != 1))
        return nullptr;
    if (mode == 0) {
        if (document)
            document->AddRegionUndo(image, 0, 0, image->width, image->height, res::IDS_UNDO_LAYER_APPLY_MASK);
        // If the sizes differ, the part common to both is used.
        const int w = std::min(image->width, mask->Width()), h = std::min(image->height, mask->Height());
        PixelRegion pixels = regionOf(image, 0, 0, w, h, true);
        PixelRegion values = regionOf(mask->mask, 0, 0, w, h, false);
        ApplyMaskToRegion(&pixels, &values, 255);
        clearCachedState(image);
    }
    CChannel* detached = mask;
    ClearMask();
    return detached;
}

// Removes the mask undoably, with the pixel change of mode 0 in the same group.
void CSprite::RemoveMask(int mode)
{
    if (!mask)
        return;
    // Copied first, because ApplyMask resets all three flags while the undo record needs the
    // former ones.
    const std::array<std::uint8_t, 3> flags { maskEnabled, maskEditing, maskFlag };
    if (document)
        document->BeginUndoGroup(res::IDS_UNDO_LAYER_APPLY_MASK);
    CChannel* removed = ApplyMask(mode);
    if (removed) {
        // The detached mask passes to the undo record, which has to put it back; without a
        // document nothing else holds it.
        if (document)
            document->AddMaskUndo(kUndoKindRemoveMask, this, removed, flags, mode);
        else
            delete removed;
    }
    if (document)
        document->EndUndoGroup(res::IDS_UNDO_LAYER_APPLY_MASK);
    // Repaints when the look changes. With flags 1, 1, 0 the mask was already in effect: applying
    // it changes nothing visible, while discarding it does.
    const bool visibleChange = (mode == 1 && (flags[0] || flags[2])) || (mode == 0 && (!flags[0] || flags[2]));
    if (removed && visibleChange)
        redraw();
}

void CSprite::ToggleMaskEnabled()
{
    if (!mask)
        return;
    maskEnabled = maskEnabled ? 0 : 1;
    redraw();
}

void CSprite::ToggleMaskFlag()
{
    if (!mask)
        return;
    maskFlag = maskFlag ? 0 : 1;
    redraw();
}

// Keeps the low byte alone, so 256 is stored as 0.
void CSprite::SetMaskEditing(int value)
{
    if (mask)
        maskEditing = static_cast<std::uint8_t>(value & 0xFF);
}

// Lets go of the mask without freeing it. The caller must have saved the pointer beforehand, as
// ApplyMask does.
void CSprite::ClearMask()
{
    mask = nullptr;
    maskEnabled = maskEditing = maskFlag = 0;
}

// ---- thumbnails ----

namespace {

// Side in pixels of the square reduction from which smaller thumbnails are sampled.
constexpr int kLayerWindowThumbnail = 112;

// The image reduced to the size: read at every k-th pixel of every k-th row, k as large as
// leaves at least four pixels (plus two for each further step) per thumbnail pixel, then area
// averaged.
CDibImage* reduceImage(CDibImage* source, int width, int height)
{
    width = std::max(width, 1), height = std::max(height, 1);
    int k = 1;
    // For 100 by 100 from 1000 by 1000 the products run 400, 600, 800, 1000, so k stops at 4 and
    // 250 samples feed each row. Both directions must have room, so the tighter one sets k.
    while (4 * width + 2 * width * (k - 1) < source->width && 4 * height + 2 * height * (k - 1) < source->height)
        ++k;
    auto thumb = NewLayerImage(width, height, source->bitsPerPixel, source->alpha != nullptr);
    PixelRegion src = regionOf(source, 0, 0, source->width, source->height, false);
    PixelRegion dst = regionOf(thumb.get(), 0, 0, width, height, true);
    if (!SubsampleRegion(&src, &dst, k))
        return nullptr;
    return thumb.release();
}

// The result stays in the source's preview cache and is not the caller's to delete. It goes out of
// date, and is freed, when clearCachedState runs for that image.
CDibImage* cachedThumbnail(CDibImage* source, const CImageDoc* document, int width, int height)
{
    if (!source || !source->PixelsAddressable() || (source->bitsPerPixel != 8 && source->bitsPerPixel != 24))
        return nullptr;
    void** cache = &source->previewCache;
    // A filled cache that cannot serve this size falls through to a fresh reduction below.
    if (*cache) {
        if (CDibImage* kept = PreviewCacheGet(cache, width, height))
            return kept;
    } else if (width <= kLayerWindowThumbnail && height <= kLayerWindowThumbnail && document
        && document->canvasWidth > kLayerWindowThumbnail && document->canvasHeight > kLayerWindowThumbnail) {
        // The layer window's own size first: smaller requests are then sampled from it.
        CDibImage* window = reduceImage(source, kLayerWindowThumbnail, kLayerWindowThumbnail);
        if (!window || !PreviewCacheAdd(cache, window))
            return nullptr;
        if (width == kLayerWindowThumbnail && height == kLayerWindowThumbnail)
            return window;
        if (CDibImage* kept = PreviewCacheGet(cache, width, height))
            return kept;
    }
    CDibImage* thumb = reduceImage(source, width, height);
    if (!thumb || !PreviewCacheAdd(cache, thumb))
        return nullptr;
    return thumb;
}

} // namespace

CDibImage* CSprite::GetThumbnail(int width, int height)
{
    return cachedThumbnail(GetImage(), document, width, height);
}

CDibImage* CSprite::GetMaskThumbnail(int width, int height)
{
    return mask ? cachedThumbnail(mask->mask, document, width, height) : nullptr;
}

void CSprite::SelectOpaquePixels()
{
    CDibImage* shown = GetImage();
    if (!document || !document->selection || !shown || !shown->alpha)
        return;
    POINT p = GetPosition();
    document->selection->LayerAlpha(shown, p.x, p.y, res::IDS_UNDO_LAYER_ALPHA_TO_SELECT);
}

void CSprite::MaskToSelection()
{
    if (!document || !document->selection || !mask || !mask->mask)
        return;
    document->selection->LayerMask(mask, mask->mask->offsetX, mask->mask->offsetY, res::IDS_UNDO_LAYER_MASK_TO_SELECT);
}

// Takes canvas coordinates. Text layers and images without alpha are hit anywhere in their
// rectangle; others need enough opacity at the point.
bool CSprite::HitTest(int x, int y) const
{
    CDibImage* shown = GetImage();
    if (!shown || !ImageVisible(*shown))
        return false;
    RECT r = GetRect();
    if (x < r.left || y < r.top || x >= r.right || y >= r.bottom)
        return false;
    if (kind == kLayerText || !shown->alpha)
        return true;
    int a = shown->GetAlpha(x - r.left, y - r.top);
    if (mask)
        a = a * mask->Value(x - r.left, y - r.top) / 255;
    // The threshold applies after the mask: alpha 128 with mask value 127 gives 63 and misses,
    // while 128 with 128 gives 64 and hits.
    return a > 63;
}

bool CSprite::HitTestText(int x, int y) const
{
    CDibImage* shown = GetImage();
    if (kind != kLayerText || !shown || !ImageVisible(*shown))
        return false;
    RECT r = GetRect();
    return x >= r.left && y >= r.top && x < r.right && y < r.bottom;
}

// Returns a layer that the caller owns and that is in no list yet.
CSprite* CSprite::Duplicate(bool giveAlpha) const
{
    auto copy = std::make_unique<CSprite>();
    copy->document = document;
    // A colour picture layer is copied field by field: what its stored record carries, without
    // writing the picture out and reading it back. Other layers go through the record.
    if (kind == kLayerImage && image && image->PixelsAddressable() && image->bitsPerPixel == 24 && !image->palette
        && !textImage && !textImage2) {
        auto picture = std::make_unique<CDibImage>(*image, true);
        if (!picture->dib)
            throw std::bad_alloc();
        picture->reserved2 = image->reserved2;
        // The copy is a layer's picture and must not pass for a channel's mask, which
        // FloatingToLayer and ActivateBase test for.
        picture->channel = nullptr;
        // A picture stored without a palette is read back without one.
        if (picture->palette) {
            platform::DeletePalette(picture->palette);
            picture->palette = nullptr;
        }
        copy->kind = kind;
        // These are the fields of the stored record. One added to Serialize has to be added here
        // too, or colour layers would lose it when duplicated. Text, font and box are absent
        // because an image layer's record has none.
        copy->priority = priority, copy->lockTransparency = lockTransparency, copy->opacity = opacity;
        copy->alignment = alignment, copy->value5 = value5, copy->textColour = textColour;
        copy->outlineOnly = outlineOnly, copy->hardShadow = hardShadow, copy->hardShadowColour = hardShadowColour;
        copy->softShadow = softShadow, copy->value2 = value2, copy->value4 = value4, copy->value3 = value3;
        copy->softShadowRadius = softShadowRadius, copy->softShadowStrength = softShadowStrength;
        copy->antialias = antialias, copy->paintMode = paintMode, copy->anchorX = anchorX, copy->anchorY = anchorY;
        copy->value1 = value1;
        copy->image = picture.release();
        copy->bindImage(copy->image);
    } else {
        std::vector<std::uint8_t> bytes;
        // Room for the picture and what goes with it, so that the stored form is not copied as it grows.
        if (image && image->dib)
            bytes.reserve(platform::GlobalSize(image->dib) + image->alphaSize + platform::kPaletteBlockBytes + 4096);
        {
            platform::CArchive out(bytes);
            // Storing does not change the layer, so the cast is harmless to a const one.
            const_cast<CSprite*>(this)->Serialize(out);
        }
        platform::CArchive in { std::span<const std::uint8_t>(bytes) };
        copy->Serialize(in);
    }
    // The stored record places only an image layer; a text layer's copy sits where it does.
    if (copy->GetImage()) {
        const POINT at = GetPosition();
        copy->SetPosition(at.x, at.y);
    }
    // The link, the lock, the mask and the floating state are not in the record, so both paths
    // need them copied here.
    copy->linked = linked;
    copy->locked = locked;
    copy->name = MakeCopyName(name);
    if (mask)
        copy->mask = new CChannel(*mask);
    copy->maskEnabled = maskEnabled, copy->maskEditing = maskEditing, copy->maskFlag = maskFlag;
    // A copy of a floating layer floats over the same base with its own saved background.
    copy->base = base;
    copy->baseClean = baseClean;
    if (savedBase)
        copy->savedBase = new CDibImage(*savedBase, true);
    if (giveAlpha && copy->image && !copy->image->alpha)
        copy->image->CreateAlpha(255);
    return copy.release();
}

// ---- stored form ----

void CSprite::Serialize(platform::CArchive& ar)
{
    using platform::ArchiveException;
    // The mask and the floating state are not part of this record. The order of fields below is
    // the file format: the storing and loading halves must be changed together.
    if (ar.IsStoring()) {
        // Going through 16 bits unsigned keeps a negative kind from spilling into the version.
        // Kind 1 is written as 0x00040001.
        ar << (static_cast<std::uint32_t>(static_cast<std::uint16_t>(kind)) | (kLayerRecordVersion << 16));
        if (image)
            ar.WriteObject(image);
        else if (kind == kLayerText) {
            ar << boxLeft << boxTop;
            ar.Write(logFont.data(), logFont.size());
            ar << static_cast<std::int32_t>(text.size());
            ar.Write(text.data(), text.size());
        } else if (kind == kLayerObject) {
            // Its picture was dropped when it was read; the record still needs its object's
            // place to read back.
            ar.WriteObject(nullptr);
        }
        // A text layer's position is its rendered text's: read back, it places that image.
        POINT p = GetPosition();
        // The two zeros, like the one after the priority, hold places that loading reads and
        // ignores.
        ar << p.x << p.y << std::int32_t(0) << std::int32_t(0);
        ar << priority << std::int32_t(0) << lockTransparency << opacity << alignment << value5 << textColour
           << outlineOnly << hardShadow << hardShadowColour << softShadow << value2 << value4 << value3
           << softShadowRadius << softShadowStrength << antialias << paintMode << anchorX << anchorY << value1;
        for (CDibImage* each : { textImage, textImage2 }) {
            ar << std::int32_t(each ? 1 : 0);
            if (each)
                ar.WriteObject(each);
        }
        ar << static_cast<std::int32_t>(name.size());
        ar.Write(name.data(), name.size());
        return;
    }

    // Read into a fresh layer first, so that a lying record leaves this one untouched.
    auto refuse = [](const char* why) { throw ArchiveException(ArchiveException::badCount, why); };
    // The length is checked against the bytes left before anything is allocated, so a false one
    // cannot ask for gigabytes.
    auto readCounted = [&](std::string& out) {
        std::int32_t n = 0;
        ar >> n;
        if (n < 0 || static_cast<std::size_t>(n) > ar.Remaining())
            refuse("layer: text length beyond the data");
        out.assign(static_cast<std::size_t>(n), '\0');
        ar.Read(out.data(), out.size());
    };
    auto readImage = [&]() {
        platform::CObject* object = ar.ReadObject(&CDibImage::classCDibImage);
        // An archive may answer with an object it has read before. Two layers owning one image
        // would both delete it, so such a reference is refused.
        if (object && !ar.LastObjectWasNew())
            refuse("layer: image shared with another object");
        std::unique_ptr<CDibImage> read(static_cast<CDibImage*>(object));
        if (read && read->dib && !read->PixelsAddressable())
            refuse("layer: image pixels cannot be reached");
        return read;
    };
    // Collects the plain fields, while images wait in smart pointers, so an exception on the way
    // frees everything that was read.
    CSprite fresh;
    std::uint32_t head = 0;
    ar >> head;
    const std::uint32_t version = head >> 16;
    fresh.kind = static_cast<std::int16_t>(head & 0xFFFF);
    std::unique_ptr<CDibImage> readLayerImage;
    if (fresh.kind == kLayerImage) {
        readLayerImage = readImage();
        if (!readLayerImage || !readLayerImage->dib)
            refuse("layer: image layer without an image");
    } else if (fresh.kind == kLayerText) {
        ar >> fresh.boxLeft >> fresh.boxTop;
        // Read reports how much it got, and a short font record is turned into an error here.
        if (ar.Read(fresh.logFont.data(), fresh.logFont.size()) != fresh.logFont.size())
            throw ArchiveException(ArchiveException::endOfFile, "layer: font record cut short");
        readCounted(fresh.text);
    } else if (fresh.kind == kLayerObject) {
        // Old files held a picture object here, which the editor no longer shows: it is read
        // past and dropped, and stays with the archive while later records may refer to it.
        platform::CObject* object = ar.ReadObject(&CMetaFile::classCMetaFile);
        if (object && !ar.LastObjectWasNew())
            refuse("layer: picture shared with another object");
        ar.KeepDropped(std::unique_ptr<platform::CObject>(object));
    } else
        refuse("layer: unknown kind");
    std::int32_t x = 0, y = 0, skipped = 0;
    ar >> x >> y >> skipped >> skipped;
    ar >> fresh.priority >> skipped >> fresh.lockTransparency >> fresh.opacity >> fresh.alignment >> fresh.value5
        >> fresh.textColour >> fresh.outlineOnly >> fresh.hardShadow >> fresh.hardShadowColour >> fresh.softShadow
        >> fresh.value2 >> fresh.value4 >> fresh.value3 >> fresh.softShadowRadius >> fresh.softShadowStrength
        >> fresh.antialias >> fresh.paintMode >> fresh.anchorX >> fresh.anchorY >> fresh.value1;
    std::unique_ptr<CDibImage> texts[2];
    for (auto& each : texts) {
        std::int32_t present = 0;
        ar >> present;
        if (present)
            each = readImage();
    }
    // Earlier versions end before the name, and reading one would eat into the next record.
    if (version >= kLayerRecordVersion)
        readCounted(fresh.name);

    // Everything read: the record becomes this layer.
    std::swap(kind, fresh.kind);
    std::swap(boxLeft, fresh.boxLeft), std::swap(boxTop, fresh.boxTop);
    std::swap(logFont, fresh.logFont), std::swap(text, fresh.text), std::swap(name, fresh.name);
    // An opacity is a percentage: a file's value beyond it would weigh the layer past full or
    // below none wherever it is composited.
    priority = fresh.priority, lockTransparency = fresh.lockTransparency, opacity = std::clamp(fresh.opacity, 0, 100);
    alignment = fresh.alignment, value5 = fresh.value5, textColour = fresh.textColour;
    outlineOnly = fresh.outlineOnly, hardShadow = fresh.hardShadow, hardShadowColour = fresh.hardShadowColour;
    softShadow = fresh.softShadow, value2 = fresh.value2, value4 = fresh.value4, value3 = fresh.value3;
    softShadowRadius = fresh.softShadowRadius, softShadowStrength = fresh.softShadowStrength;
    antialias = fresh.antialias, paintMode = fresh.paintMode, anchorX = fresh.anchorX, anchorY = fresh.anchorY;
    value1 = fresh.value1;
    // The old images are freed once no further reading can fail.
    delete image;
    delete textImage;
    delete textImage2;
    image = readLayerImage.release();
    textImage = texts[0].release();
    textImage2 = texts[1].release();
    // The images came from the archive and do not yet point to this layer or its document.
    for (CDibImage* each : { image, textImage, textImage2 })
        if (each)
            bindImage(each);
    if (GetImage())
        SetPosition(x, y);
}

// ---- the layer list ----

void CSpriteList::adopt(CSprite* layer)
{
    // A layer's document and notifier belong to the list it is in, so each way into the list
    // passes through here. Its images carry the document too and are updated along with it.
    layer->document = document;
    layer->SetNotifier(&notifier);
    for (CDibImage* each : { layer->image, layer->textImage, layer->textImage2 })
        if (each)
            each->layer = layer, each->document = document;
}

// Deletes this list's own layers, then moves the other's over and leaves that list empty. Masks
// are handed to the new document as well, since adopt does not cover them.
void CSpriteList::TakeOver(CSpriteList& other)
{
    DeleteAll();
    layers = std::exchange(other.layers, {});
    for (CSprite* each : layers) {
        adopt(each);
        if (each->mask) {
            each->mask->owner = document;
            if (each->mask->mask)
                each->mask->mask->document = document;
        }
    }
}

int CSpriteList::IndexOf(const CSprite* layer) const
{
    return PtrListIndexOf(layers, layer);
}

// A layer goes in front of the first one whose priority is not lower: 20 added to 10, 20, 20, 30
// lands at index 1. Null and layers already present are refused, as a double entry would be
// deleted twice.
bool CSpriteList::InsertSorted(CSprite* layer)
{
    if (!layer || Contains(layer))
        return false;
    adopt(layer);
    auto at = std::find_if(
        layers.begin(), layers.end(), [&](CSprite* each) { return each->GetPriority() >= layer->GetPriority(); });
    layers.insert(at, layer);
    return true;
}

bool CSpriteList::AddHead(CSprite* layer)
{
    return InsertAt(layer, 0);
}

bool CSpriteList::InsertAt(CSprite* layer, int position)
{
    if (!layer || Contains(layer))
        return false;
    adopt(layer);
    PtrListInsertAt(layers, layer, position);
    return true;
}

bool CSpriteList::InsertBefore(CSprite* layer, CSprite* before)
{
    // The layer is adopted after the insertion has succeeded, so a refused one keeps its former
    // document and notifier.
    if (!layer || !PtrListInsertBefore(layers, layer, before))
        return false;
    adopt(layer);
    return true;
}

// Puts a layer back in order after its priority has changed; one that is not in the list is not
// added.
void CSpriteList::Reposition(CSprite* layer)
{
    if (Remove(layer))
        InsertSorted(layer);
}

// Takes the layer out without deleting it, so the caller becomes responsible for it. Null means it
// was not there.
CSprite* CSpriteList::Remove(CSprite* layer)
{
    return PtrListRemove(layers, layer) ? layer : nullptr;
}

CSprite* CSpriteList::Next(CSprite* layer) const
{
    return PtrListNextAfter(layers, layer);
}

void CSpriteList::DeleteAll()
{
    for (CSprite* each : layers)
        delete each;
    layers.clear();
}

void CSpriteList::Serialize(platform::CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(layers.size());
        // Stored from last to first: A, B, C is written as C, B, A, and adding each at the front
        // when loading brings back A, B, C.
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            ar.WriteObject(*it);
        return;
    }
    std::int32_t count = 0;
    ar >> count;
    // Each record takes far more than four bytes, so a count beyond that is a lie.
    if (count < 0 || static_cast<std::size_t>(count) > ar.Remaining() / 4)
        throw platform::ArchiveException(platform::ArchiveException::badCount, "layers: count beyond the data");
    // Layers gather here, outside the real list, so a damaged record leaves the existing layers
    // alone.
    std::list<CSprite*> read;
    try {
        for (std::int32_t i = 0; i < count; ++i) {
            platform::CObject* object = ar.ReadObject(&CSprite::classCSprite);
            if (!object || !ar.LastObjectWasNew())
                throw platform::ArchiveException(platform::ArchiveException::badIndex, "layers: not a new layer");
            read.push_front(static_cast<CSprite*>(object));
        }
    } catch (...) {
        // The pointers in the list are plain ones, so those already read must be deleted by hand
        // before the error goes on.
        for (CSprite* each : read)
            delete each;
        throw;
    }
    for (CSprite* each : read)
        adopt(each);
    // The loaded layers go ahead of any present already.
    layers.splice(layers.begin(), read);
}

// ---- creation ----

CSprite* CreateLayer(CDibImage* image, const std::string& name, int opacity, int paintMode, CImageDoc* document)
{
    // Takes ownership of the image, which may be null, and does not add the layer to the document.
    auto layer = std::make_unique<CSprite>();
    layer->name = name;
    layer->opacity = opacity;
    layer->paintMode = paintMode;
    layer->document = document;
    layer->SetImage(image);
    // The image's own offset is lost here; callers that need it must set it again afterwards.
    if (image)
        layer->SetPosition(0, 0);
    return layer.release();
}

CSprite* CreateLayerFromImage(
    const CDibImage& source, CImageDoc* document, int type, const std::string& name, int opacity, int paintMode)
{
    // Types 0 and 1 give 24 bits, 2 and 3 give 8 bits, and the odd ones add an alpha plane. The
    // source is copied and stays the caller's.
    if (type < 0 || type > 3 || !source.PixelsAddressable())
        return nullptr;
    const int depth = type <= 1 ? 24 : 8;
    const bool withAlpha = type == 1 || type == 3;
    auto image = NewLayerImage(source.width, source.height, depth, withAlpha);
    if (source.bitsPerPixel == depth) {
        PixelRegion src, dst;
        PixelRegionInit(&src, const_cast<CDibImage*>(&source), 0, 0, source.width, source.height, false);
        PixelRegionInit(&dst, image.get(), 0, 0, source.width, source.height, true);
        CopyRegion(&src, &dst);
        // Without alpha in the source the new plane stays at 255, fully opaque.
        if (withAlpha && source.alpha)
            std::copy(source.alpha, source.alpha + source.alphaSize, image->alpha);
    } else if (source.bitsPerPixel == 24 && depth == 8) {
        // Grey by luminance through the document's pixel conversion, alpha with it.
        PixelRegion src, dst;
        PixelRegionInit(&src, const_cast<CDibImage*>(&source), 0, 0, source.width, source.height, false);
        PixelRegionInit(&dst, image.get(), 0, 0, source.width, source.height, true);
        CImageDoc::ConvertRegionPixels(&dst, &src, image.get(), 0);
    } else {
        // Other depths go through their colours: an 8-bit source may be a palette picture, whose
        // bytes are indices and not greys, and sources below 8 bits have no byte per pixel.
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                COLORREF c = 0;
                source.GetPixelRGB(x, y, &c);
                // An 8-bit target gets a weighted grey, with fractions cut off: pure red gives
                // 0.30 * 255 = 76.5, stored as 76.
                if (depth == 24)
                    image->SetPixel(x, y, c);
                else
                    image->SetPixel(x, y,
                        static_cast<COLORREF>(0.30 * platform::GetRValue(c) + 0.59 * platform::GetGValue(c)
                            + 0.11 * platform::GetBValue(c)));
                if (withAlpha && source.alpha)
                    image->SetAlpha(x, y, source.GetAlpha(x, y));
            }
    }
    CSprite* layer = CreateLayer(image.release(), name, opacity, paintMode, document);
    // CreateLayer has set the position to the origin, so the source's is put back.
    layer->SetPosition(source.offsetX, source.offsetY);
    return layer;
}

namespace {

// The picture on a transparent canvas-sized image with its top left corner at (x, y), cut to
// the canvas, as fitting a layer of the picture to the canvas makes it.
std::unique_ptr<CDibImage> onCanvas(const CDibImage& picture, int width, int height, int x, int y)
{
    auto canvas = std::make_unique<CDibImage>();
    if (!canvas->Create(width, height, 24, nullptr) || !canvas->CreateAlpha(0))
        throw std::bad_alloc();
    canvas->FillColor(0);
    // Worked out wide: a position from a caller's record may be anything an int holds.
    const long long fx = x < 0 ? -static_cast<long long>(x) : 0, fy = y < 0 ? -static_cast<long long>(y) : 0;
    const int tx = std::max(x, 0), ty = std::max(y, 0);
    // For a picture 100 wide at x = -30 on a canvas 50 wide, fx is 30 and the copy is min(70, 50)
    // = 50 columns, starting at canvas column 0.
    const long long wide = std::min(picture.width - fx, static_cast<long long>(width) - tx);
    const long long high = std::min(picture.height - fy, static_cast<long long>(height) - ty);
    // A picture wholly off the canvas yields a clear one and not a failure.
    if (wide <= 0 || high <= 0)
        return canvas;
    // Now inside both pictures, so every figure below fits an int again.
    const int w = static_cast<int>(wide), h = static_cast<int>(high);
    copyPixels(const_cast<CDibImage*>(&picture), static_cast<int>(fx), static_cast<int>(fy), canvas.get(), tx, ty, w, h);
    // The alpha plane has one byte per pixel and rows exactly as long as the width. Pixels of a
    // picture without alpha become opaque, and everything around them stays clear.
    for (int row = 0; row < h; ++row) {
        std::uint8_t* a = canvas->alpha + static_cast<std::size_t>(ty + row) * width + tx;
        if (picture.alpha)
            std::copy_n(picture.alpha + static_cast<std::size_t>(fy + row) * picture.width + fx, w, a);
        else
            std::fill_n(a, w, std::uint8_t(255));
    }
    return canvas;
}

} // namespace

// With a target the picture floats over it; without one it becomes a canvas-sized layer of its
// own. When deleteImage is set the picture is freed here, but after a null result it still belongs
// to the caller.
CSprite* InsertImageLayer(
    CImageDoc* document, CDibImage* target, int placement, CDibImage* image, int x, int y, bool deleteImage)
{
    if (!document || !image)
        return nullptr; // the clipboard is not reached from here
    int type = 1;
    // The layer takes the target's depth, with alpha. Targets that are neither 24 nor 8 bits deep
    // are refused.
    if (target)
        type = target->bitsPerPixel == 24 ? 1 : target->bitsPerPixel == 8 ? 3 : -1;
    if (type < 0)
        return nullptr;
    std::string name = placement == 1 ? LoadResCString(res::IDS_LAYER_FLOATING) : document->MakeNewLayerName();
    // A colour picture that becomes a layer of its own is put straight onto a canvas-sized
    // image, sparing the copy of its own size that fitting it to the canvas would throw away.
    const bool straightOntoCanvas = !target && image->PixelsAddressable() && image->bitsPerPixel == 24
        && document->canvasWidth > 0 && document->canvasHeight > 0;
    CSprite* layer = straightOntoCanvas ? CreateLayer(nullptr, name, 100, 0, document)
                                        : CreateLayerFromImage(*image, document, type, name, 100);
    if (!layer)
        return nullptr;
    // Size and offset are read now because the picture may be freed a few lines further on.
    const int w = image->width, h = image->height;
    POINT at { image->offsetX, image->offsetY };
    std::unique_ptr<CDibImage> kept; // the picture while it is still to be placed
    if (deleteImage)
        kept.reset(image);
    // CreateLayerFromImage has already copied the pixels, so the picture is no longer needed.
    if (!straightOntoCanvas)
        kept.reset();
    document->BeginUndoGroup(res::IDS_UNDO_PASTE);
    // Placement 3 uses the caller's point and 2 the picture's own offset. Other values centre it
    // on the selection, or on the canvas if nothing is selected.
    if (placement == 3)
        at = POINT { x, y };
    else if (placement != 2) {
        int cx = 0, cy = 0;
        RECT box {};
        bool selected = document->selection && document->selection->Bounds(nullptr, nullptr, nullptr, nullptr);
        if (selected) {
            box = document->selection->GetBoundsRect();
            if (target) {
                box.left -= target->offsetX, box.right -= target->offsetX;
                box.top -= target->offsetY, box.bottom -= target->offsetY;
            }
            // A selection from 20 to 80 and a picture 40 wide give 20 + 30 - 20 = 30.
            cx = box.left + (box.right - box.left) / 2 - w / 2;
            cy = box.top + (box.bottom - box.top) / 2 - h / 2;
        } else {
            // On a canvas 200 wide a picture of 50 starts at 100 - 25 = 75. One larger than the
            // canvas starts at 0, so its top left corner stays in view.
            if (w / 2 < document->canvasWidth / 2)
                cx = document->canvasWidth / 2 - w / 2;
            if (h / 2 < document->canvasHeight / 2)
                cy = document->canvasHeight / 2 - h / 2;
        }
        at = POINT { cx, cy };
    }
    layer->SetPosition(at.x, at.y);
    // Cleared after its bounds have served for the placement.
    if (document->selection)
        document->selection->Clear(true);
    if (target)
        layer->MakeFloating(target);
    else {
        // The floating layer is merged before another layer is added, all within the paste's undo
        // group.
        if (document->floatingLayer)
            document->floatingLayer->Glue();
        if (straightOntoCanvas) {
            // The layer gets its finished image before it joins the document, so no separate
            // resize step is recorded.
            layer->SetImage(onCanvas(*image, document->canvasWidth, document->canvasHeight, at.x, at.y).release());
            kept.reset();
            document->AddLayer(layer, -1);
        } else {
            document->AddLayer(layer, -1);
            POINT p = layer->GetPosition();
            // FitToCanvas takes the place as a shift, so the layer's own offset is cleared first
            // and the same figures are passed on.
            layer->SetPosition(0, 0);
            layer->FitToCanvas(document->canvasWidth, document->canvasHeight, p.x, p.y, 0, false);
        }
    }
    document->EndUndoGroup(res::IDS_UNDO_PASTE);
    return layer;
}

} // namespace engine
