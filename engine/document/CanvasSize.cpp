// Changing the document's canvas: resizing around an anchor, cropping to the selection, scaling,
// trimming, flipping, mirroring and turning, with layers, channels, selection and guides kept in
// step and one undo group for it all.
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/CropTool.h"
#include "engine/document/EffectHelpers.h"
#include "engine/document/PictureHold.h"
#include "engine/pixel/scale.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace engine {

namespace {

// A floating layer is put down on its base while the canvas changes under both; afterwards it
// points at its base layer's new image and is lifted again.
class FloatingSetDown {
public:
    explicit FloatingSetDown(CImageDoc& document)
        : document_(document)
        , floating_(document.floatingLayer)
    {
        if (floating_) {
            floating_->DropOntoBase(true);
            baseImage_ = floating_->base;
        }
    }
    CSprite* layer() const { return floating_; }
    // Called for each layer before it changes.
    void Notice(CSprite* layer)
    {
        if (baseImage_ && layer->image == baseImage_)
            baseLayer_ = layer;
    }
    // A layer that is going away.
    void Forget(CSprite* layer)
    {
        if (layer == floating_)
            floating_ = nullptr;
        if (layer == baseLayer_)
            baseLayer_ = nullptr;
    }
    // After the layers changed: the composite is made afresh and the floating layer lifted.
    void Finish()
    {
        if (floating_ && baseLayer_)
            floating_->base = baseLayer_->image;
        document_.RebuildCompositeImage();
        if (floating_)
            floating_->LiftFromBase(true);
    }

private:
    CImageDoc& document_;
    CSprite* floating_;
    CDibImage* baseImage_ = nullptr;
    CSprite* baseLayer_ = nullptr;
};

// Text layers must be pixels before the canvas turns under them.
enum class CanvasTurn { Flip, Mirror, Rotate };

void turnChannel(CChannel* channel, CanvasTurn turn)
{
    if (!channel || !channel->mask)
        return;
    if (turn == CanvasTurn::Flip)
        channel->Flip(nullptr);
    else if (turn == CanvasTurn::Mirror)
        channel->Mirror(nullptr);
    else
        channel->Rotate(true);
}

void turnCanvas(CImageDoc& document, CanvasTurn turn)
{
    document.SetViewMode(kViewEdit);
    if (!document.RasterizeTextLayers(true))
        return;
    const unsigned undoText = turn == CanvasTurn::Flip ? res::IDS_UNDO_FLIP
        : turn == CanvasTurn::Mirror                  ? res::IDS_UNDO_MIRROR
                                                      : res::IDS_UNDO_ROTATE;
    const unsigned failure = turn == CanvasTurn::Flip ? res::IDS_FLIP_FAILED
        : turn == CanvasTurn::Mirror                 ? res::IDS_MIRROR_FAILED
                                                     : res::IDS_ROTATE_FAILED;
    const int oldW = document.canvasWidth, oldH = document.canvasHeight;
    bool failed = false;
    CImageDoc::OwnWork work(document);
    {
        UndoGroupScope group(document, undoText);
        const platform::WaitCursor wait;
        FloatingSetDown floating(document);
        if (turn == CanvasTurn::Rotate) {
            document.AddCanvasSizeUndo();
            std::swap(document.canvasWidth, document.canvasHeight);
        }
        for (CChannel* channel : document.savedChannels)
            turnChannel(channel, turn);
        turnChannel(document.selection, turn);
        document.ResetSelectionOutline();

        for (auto it = document.layers.layers.rbegin(); it != document.layers.layers.rend(); ++it) {
            CSprite* layer = *it;
            floating.Notice(layer);
            CDibImage* image = layer->image;
            if (!image)
                continue;
            const POINT at = layer->GetPosition();
            const int w = image->width, h = image->height;
            image->PushUndo(undoText, true, RECT {});
            const bool turned = turn == CanvasTurn::Flip ? image->FlipVertical()
                : turn == CanvasTurn::Mirror             ? image->FlipHorizontal()
                                                         : image->Rotate90InPlace();
            if (!turned) {
                failed = true;
                break;
            }
            int x = at.x, y = at.y;
            if (turn == CanvasTurn::Flip)
                y = oldH - h - at.y;
            else if (turn == CanvasTurn::Mirror)
                x = oldW - w - at.x;
            else
                CImageDoc::RotateLayerPosition(&x, &y, oldW, oldH, w, h, true, 1);
            layer->MoveTo(x, y);
            if (layer->mask && layer->mask->mask) {
                turnChannel(layer->mask, turn);
                layer->mask->mask->offsetX = x, layer->mask->mask->offsetY = y;
            }
            layer->Activate();
        }

        if (!failed) {
            for (CImageDoc::Guide* guide : document.guides) {
                // A removed guide (position -1) waits for its undo step; it stays as it is.
                if ((guide->orientation != 0 && guide->orientation != 1) || guide->position < 0)
                    continue;
                const bool vertical = guide->orientation == 1;
                if (turn == CanvasTurn::Flip && vertical)
                    continue;
                if (turn == CanvasTurn::Mirror && !vertical)
                    continue;
                document.AddGuidesUndo(guide);
                if (turn == CanvasTurn::Flip)
                    guide->position = oldH - guide->position;
                else if (turn == CanvasTurn::Mirror)
                    guide->position = oldW - guide->position;
                else if (vertical)
                    guide->orientation = 0;
                else
                    guide->orientation = 1, guide->position = oldH - guide->position;
            }
        }
        floating.Finish();
    }
    if (failed) {
        // Everything the command did is one group: taking it back leaves the document whole.
        work.TakeBack(false);
        platform::MessageBox(LoadResCString(failure));
    }
    document.UpdateAllViews(kHintRedrawImageView, nullptr);
}

} // namespace

void CImageDoc::OnFlipCanvas()
{
    turnCanvas(*this, CanvasTurn::Flip);
}

void CImageDoc::OnMirrorCanvas()
{
    turnCanvas(*this, CanvasTurn::Mirror);
}

void CImageDoc::OnRotateCanvas90()
{
    turnCanvas(*this, CanvasTurn::Rotate);
}

POINT CanvasAnchorOffset(int anchor, int newWidth, int newHeight, int oldWidth, int oldHeight)
{
    if (anchor < kAnchorUpperLeft || anchor > kAnchorBottomRight)
        anchor = kAnchorUpperLeft;
    // Integer division truncates toward zero: growing by 3 moves by 1, shrinking by 3 by -1.
    auto along = [](int place, int grown) { return place == 0 ? 0 : place == 1 ? grown / 2 : grown; };
    return POINT { along(anchor / 3, newWidth - oldWidth), along(anchor % 3, newHeight - oldHeight) };
}

void CImageDoc::SetCanvasSize(int width, int height, int dx, int dy, unsigned undoTextId, COLORREF fill)
{
    if (width == canvasWidth && height == canvasHeight)
        return;
    // A canvas without area would leave every layer and channel unable to follow.
    if (width <= 0 || height <= 0)
        return;
    UndoGroupScope group(*this, undoTextId);
    FloatingSetDown floating(*this);
    AddCanvasSizeUndo();
    canvasWidth = width, canvasHeight = height;
    for (CChannel* channel : savedChannels)
        channel->Resize(width, height, dx, dy, true);

    // Removing a guide takes it off the list being walked.
    const std::vector<Guide*> walked(guides.begin(), guides.end());
    for (Guide* guide : walked) {
        if (guide->orientation != 0 && guide->orientation != 1)
            continue;
        AddGuidesUndo(guide);
        const bool vertical = guide->orientation == 1;
        guide->position += vertical ? dx : dy;
        if (guide->position < 0 || guide->position > (vertical ? width : height))
            RemoveGuide(guide);
    }

    if (selection)
        selection->Resize(width, height, dx, dy, true);
    ResetSelectionOutline();

    for (auto it = layers.layers.rbegin(); it != layers.layers.rend(); ++it) {
        CSprite* layer = *it;
        floating.Notice(layer);
        // The floating layer only moves: fitting it to the canvas would put its content at the
        // canvas's corner instead of where it floats.
        if (layer->kind == kLayerText || layer == floating.layer())
            layer->MoveBy(dx, dy, true);
        else
            layer->FitToCanvas(width, height, dx, dy, fill, false);
    }
    floating.Finish();
}

void CImageDoc::ResizeCanvas(int newWidth, int newHeight, int oldWidth, int oldHeight, int anchor, COLORREF fill)
{
    const POINT offset = CanvasAnchorOffset(anchor, newWidth, newHeight, oldWidth, oldHeight);
    SetCanvasSize(newWidth, newHeight, offset.x, offset.y, res::IDS_UNDO_CANVAS_SIZE, fill);
}

void CImageDoc::CropCanvasTo(int left, int top, int right, int bottom)
{
    SetCanvasSize(right - left, bottom - top, -left, -top, res::IDS_UNDO_CROP, platform::RGB(255, 255, 255));
}

void CropImage(CImageDoc* document, int x1, int y1, int x2, int y2, bool layerOnly, bool cropLayers)
{
    if (!document || x2 <= x1 || y2 <= y1)
        return;
    // Every layer, channel and the selection are cut: long work on a big picture.
    const platform::WaitCursor wait;
    CImageDoc& doc = *document;
    const int width = x2 - x1, height = y2 - y1;
    const COLORREF fill = GetEngineSettings().backgroundColor;
    // A layer cut to a rectangle stays where that part of it was.
    auto cutLayer = [&](CSprite* layer, const RECT& kept) {
        const POINT at = layer->GetPosition();
        layer->FitToCanvas(
            kept.right - kept.left, kept.bottom - kept.top, at.x - kept.left, at.y - kept.top, fill, false);
        if (kept.left != 0 || kept.top != 0)
            layer->MoveBy(kept.left, kept.top, true);
    };

    if (layerOnly) {
        CSprite* layer = doc.activeLayer;
        if (!layer || layer->kind == kLayerText)
            return;
        UndoGroupScope group(doc, res::IDS_UNDO_CROP);
        FloatingSetDown floating(doc);
        floating.Notice(layer);
        cutLayer(layer, RECT { x1, y1, x2, y2 });
        floating.Finish();
        return;
    }

    {
        UndoGroupScope group(doc, res::IDS_UNDO_CROP);
        FloatingSetDown floating(doc);
        doc.AddCanvasSizeUndo();
        doc.canvasWidth = width, doc.canvasHeight = height;
        for (CChannel* channel : doc.savedChannels)
            channel->Resize(width, height, -x1, -y1, true);
        if (doc.selection)
            doc.selection->Resize(width, height, -x1, -y1, true);
        doc.ResetSelectionOutline();
        // Deleting takes layers off the list being walked.
        const std::vector<CSprite*> walked(doc.layers.layers.rbegin(), doc.layers.layers.rend());
        for (CSprite* layer : walked) {
            floating.Notice(layer);
            layer->MoveBy(-x1, -y1, true);
            if (!cropLayers)
                continue;
            const RECT kept = IntersectRects(layer->GetRect(), RECT { 0, 0, width, height });
            if (kept.right <= kept.left || kept.bottom <= kept.top) {
                floating.Forget(layer);
                doc.DeleteLayer(layer);
            } else if (layer != floating.layer() && layer->kind != kLayerText)
                cutLayer(layer, kept);
        }
        floating.Finish();
        for (CImageDoc::Guide* guide : doc.guides)
            doc.AddGuidesUndo(guide);
    }
    // The guides' steps hold where they were; those off the new canvas wait at -1 for an undo.
    for (CImageDoc::Guide* guide : doc.guides) {
        const bool vertical = guide->orientation == 1;
        const int low = vertical ? x1 : y1, high = vertical ? x2 : y2;
        guide->position = guide->position >= low && guide->position <= high ? guide->position - low : -1;
    }
}

void CImageDoc::OnCanvasSize(int width, int height, int fillChoice, int anchor)
{
    SetViewMode(kViewEdit);
    const COLORREF fill = fillChoice == 1 ? GetEngineSettings().backgroundColor : platform::RGB(255, 255, 255);
    ResizeCanvas(width, height, canvasWidth, canvasHeight, anchor, fill);
}

void CImageDoc::OnCropCanvas()
{
    SetViewMode(kViewEdit);
    RECT box {};
    if (floatingLayer)
        box = floatingLayer->GetRect();
    else if (!selection || !selection->Bounds(&box.left, &box.top, &box.right, &box.bottom))
        return; // nothing selected: nothing to crop to
    if (box.right > box.left && box.bottom > box.top)
        CropCanvasTo(box.left, box.top, box.right, box.bottom);
}

void CImageDoc::OnResizeCanvas(int width, int height, int resolution, int quality)
{
    SetViewMode(kViewEdit);
    const int oldW = canvasWidth, oldH = canvasHeight;
    if (width <= 0 || height <= 0 || oldW <= 0 || oldH <= 0)
        return;
    // Scaling a text layer's missing pixels would delete the layer.
    if (std::any_of(layers.layers.begin(), layers.layers.end(), [](const CSprite* l) { return l->kind == kLayerText; }))
        return;
    UndoGroupScope group(*this, res::IDS_UNDO_SCALE);
    if (resolution != resolutionX)
        AddResolutionUndo();
    resolutionX = resolutionY = resolution;
    const double xFactor = static_cast<double>(width) / oldW, yFactor = static_cast<double>(height) / oldH;
    FloatingSetDown floating(*this);
    // The step holds the size the undo brings back, so it is taken before the change.
    AddCanvasSizeUndo();
    canvasWidth = width, canvasHeight = height;
    for (CChannel* channel : savedChannels)
        channel->Scale(width, height);
    for (Guide* guide : guides) {
        if (guide->orientation != 0 && guide->orientation != 1)
            continue;
        AddGuidesUndo(guide);
        guide->position = guide->orientation == 1 ? width * guide->position / oldW : guide->position * height / oldH;
    }
    if (selection)
        selection->Scale(width, height);
    ResetSelectionOutline();
    ScaleInterpolation = quality == 0 ? kInterpolationCubic : quality == 1 ? kInterpolationLinear : kInterpolationNone;
    // The choice stays the engine's setting for later scaling.
    GetEngineSettings().interpolation = ScaleInterpolation;

    std::vector<CSprite*> vanished;
    for (auto it = layers.layers.rbegin(); it != layers.layers.rend(); ++it) {
        CSprite* layer = *it;
        floating.Notice(layer);
        if (layer->ScaleBy(xFactor, yFactor))
            continue;
        vanished.push_back(layer);
        floating.Forget(layer);
    }
    for (CSprite* layer : vanished) {
        if (layer == floatingLayer)
            floatingLayer = nullptr;
        DeleteLayer(layer);
    }
    floating.Finish();
}

bool CImageDoc::PrepareFlatEdit()
{
    SetViewMode(kViewEdit);
    // A text layer is worked on as pixels only once it has been turned into pixels.
    if (!activeLayer || !EnsureRasterLayer(true))
        return false;
    if (layers.layers.size() > 1) {
        // The question holds the picture: its file read again or its close meanwhile answers it
        // No, and the layers it was about are gone.
        bool ended = false;
        const int answer = RunHoldingModalWindows(
            this, [] { return platform::MessageBox(LoadResCString(res::IDS_FLATTEN_FIRST), {}, platform::MB_YESNO); },
            &ended);
        if (ended || answer != platform::IDYES)
            return false;
        // A flatten that made nothing (every layer hidden, short of memory) leaves the layers;
        // working on the active one alone would cut it apart from the others.
        if (!MergeAll() || layers.layers.size() > 1)
            return false;
    }
    return true;
}

void CImageDoc::OnTrim(int sides, int corner, int fuzziness)
{
    if (!PrepareFlatEdit())
        return;
    CDibImage* image = GetActiveImage();
    if (!image)
        return;
    RECT kept {};
    bool trimmed = false;
    OwnWork work(*this);
    {
        UndoGroupScope group(*this, res::IDS_UNDO_TRIM);
        AddCanvasSizeUndo();
        // The trim cuts the picture in place; the step keeps the whole of it for undo.
        image->PushUndo(res::IDS_UNDO_TRIM, true, RECT {});
        trimmed = image->Trim(TrimSpec {}, corner, sides, fuzziness, 0, &kept) != 0;
        if (trimmed) {
            const int dx = -kept.left, dy = -kept.top;
            canvasWidth = image->width, canvasHeight = image->height;
            if (activeLayer->mask)
                activeLayer->mask->Resize(image->width, image->height, dx, dy, true);
            activeLayer->Activate();
            for (CChannel* channel : savedChannels)
                channel->Resize(image->width, image->height, dx, dy, true);
            if (selection) {
                selection->Resize(image->width, image->height, dx, dy, true);
                selection->InvalidateBoundary();
            }
            RebuildCompositeImage();
            UpdateAllViews(kHintRedrawImageView, nullptr);
        }
    }
    if (!trimmed) {
        // Nothing was trimmed: the picture reads as it did, and what could be redone still can.
        work.TakeBack(false);
        platform::MessageBox(LoadResCString(res::IDS_TRIM_FAILED));
    }
}

bool CImageDoc::OnUpdateCropCanvas() const
{
    return viewMode == kViewEdit && activeLayer && (floatingLayer || selection);
}

} // namespace engine
