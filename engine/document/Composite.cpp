// The document's pictures of its layers without merging them: the canvas composite the editing
// view shows, scaled composites for previews, full copies of the document, and the flattened
// copies made for printing, the optimize view and saving.
#include "engine/core/Utilities.h"
#include "engine/core/SaveImage.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/LayerComposite.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/SaveFormats.h"
#include "engine/document/ServiceWindows.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/scale.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

namespace engine {

namespace {

// A rectangle whose right edge equals its left holds no pixels, and one turned inside out counts
// as empty too.
bool isEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Shared edges count as covered, so a layer at 0, 0, 100, 100 covers an area with those same
// edges.
bool covers(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right
        && outer.bottom >= inner.bottom;
}

// A 24-bit image with an alpha plane of 255; null when memory fails.
std::unique_ptr<CDibImage> opaqueImage(int width, int height)
{
    auto made = std::make_unique<CDibImage>();
    // When the colour plane is made but the alpha plane is not, the unique_ptr frees the
    // half-built image on return.
    if (!made->Create(width, height, 24) || !made->CreateAlpha(255))
        return nullptr;
    return made;
}

// The visible layers bottom first, a floating one directly above its base layer.
std::vector<CSprite*> visibleBottomFirst(const CImageDoc& doc)
{
    std::vector<CSprite*> order;
    const CSprite* floating = doc.floatingLayer;
    // The list holds the top layer first, so walking it backwards gives the bottom first. The
    // floating layer is passed over at its own place and added right after the layer whose image
    // is its base. If that base layer is hidden, the floating one is left out as well.
    for (auto at = doc.layers.layers.rbegin(); at != doc.layers.layers.rend(); ++at) {
        CSprite* each = *at;
        if (each == floating || !LayerVisible(each))
            continue;
        order.push_back(each);
        if (floating && floating->base && floating->base == each->GetImage() && LayerVisible(floating))
            order.push_back(const_cast<CSprite*>(floating));
    }
    return order;
}

// Lays one layer part down: the first of a pass is copied, the rest composited.
bool layDown(bool first, const PixelRegion& dest, const PixelRegion& src, const PixelRegion* mask, const CSprite& layer,
    const int* affect)
{
    // Percent becomes 0 to 255 by whole-number division: 100 gives 255 and 50 gives 127.
    const int opacity = layer.opacity * 255 / 100;
    if (first)
        return InitLayerPart(dest, src, mask, opacity, layer.paintMode, affect);
    return CompositeLayerPart(dest, src, mask, opacity, layer.paintMode, affect, true);
}

} // namespace

// ---- the canvas composite ----

void CImageDoc::RebuildCompositeImage()
{
    // Made afresh when next asked for: a document with no view (the one behind Process) never
    // asks, and keeps no canvas-sized picture for nothing.
    composite_.reset();
}

// Makes the picture at the first request after RebuildCompositeImage or after the canvas changed
// size. A new picture holds no layers yet; CompositeArea draws them. The document keeps ownership,
// so a pointer from here is good only until the next rebuild.
CDibImage* CImageDoc::GetCompositeImage()
{
    if (!composite_ || composite_->width != canvasWidth || composite_->height != canvasHeight) {
        // The old picture is freed before the new one is made, so two canvas-sized images are not
        // held at once.
        composite_.reset();
        composite_ = opaqueImage(std::max(canvasWidth, 1), std::max(canvasHeight, 1));
    }
    return composite_.get();
}

// Redraws one part of the composite: the area is cleared, the visible layers are laid down bottom
// first, and the shown channels are applied over the result. The area is clipped to the canvas
// first, and one wholly outside it changes nothing.
void CImageDoc::CompositeArea(int x, int y, int width, int height)
{
    const RECT area = IntersectRects(RECT { x, y, x + width, y + height }, RECT { 0, 0, canvasWidth, canvasHeight });
    // Asking for the composite here also creates it, which is why the steps below use composite_
    // without testing it.
    if (isEmpty(area) || !GetCompositeImage())
        return;
    // Reset for each area, so that the first layer part of this pass is copied in and not blended
    // with what an earlier pass left there.
    compositeStarted_ = false;
    ClearCompositeArea(area);
    CompositeLayers(area);
    CompositeShownChannels(area.left, area.top, area.right - area.left, area.bottom - area.top);
}

// Sets the area to transparent black. The clearing is taken as unneeded when a visible layer
// without alpha covers the whole area. The floating layer does not count for this, since
// CompositeLayers never lays it down by itself.
void CImageDoc::ClearCompositeArea(const RECT& area)
{
    for (const CSprite* each : layers.layers)
        if (each != floatingLayer && LayerVisible(each) && !LayerHasAlpha(each) && covers(each->GetRect(), area))
            return;
    PixelRegion region;
    const int w = area.right - area.left, h = area.bottom - area.top;
    PixelRegionInit(&region, composite_.get(), area.left, area.top, w, h, true);
    const RegionAccess access(region);
    // Rows are addressed in the image's own coordinates, not relative to the region, hence
    // area.top + row.
    for (int row = 0; row < h; ++row) {
        if (std::uint8_t* colour = access.color(area.left, area.top + row))
            std::fill_n(colour, static_cast<std::size_t>(w) * 3, std::uint8_t(0));
        if (std::uint8_t* alpha = access.alpha(area.left, area.top + row))
            std::fill_n(alpha, w, std::uint8_t(0));
    }
}

void CImageDoc::CompositeLayers(const RECT& area)
{
    // The floating layer is put onto its base image here and skipped in the loop below, so its
    // pixels reach the composite through the base layer. This must come before the loop reads that
    // base.
    if (floatingLayer)
        floatingLayer->CompositeOntoBase(&area);
    const int affect[4] { channelVisible[0], channelVisible[1], channelVisible[2], channelVisible[3] };
    for (auto at = layers.layers.rbegin(); at != layers.layers.rend(); ++at) {
        CSprite* each = *at;
        if (each == floatingLayer || !LayerVisible(each))
            continue;
        CDibImage* image = each->GetImage();
        const RECT part = IntersectRects(each->GetRect(), area);
        if (isEmpty(part))
            continue;
        std::unique_ptr<CDibImage> stand;
        if (image->bitsPerPixel != 24 && (stand = ColourStandIn(*image)))
            image = stand.get();
        const int w = part.right - part.left, h = part.bottom - part.top;
        // Turns canvas coordinates into layer coordinates: for a layer at offset 30 and a part
        // starting at 50, reading starts at column 20. The mask is read with the same values, so
        // it shares the layer's origin.
        const int lx = part.left - image->offsetX, ly = part.top - image->offsetY;
        PixelRegion dest, src, maskRegion;
        PixelRegionInit(&dest, composite_.get(), part.left, part.top, w, h, true);
        CDibImage* mask = each->mask ? each->mask->mask : nullptr;
        if (mask && each->maskFlag) {
            // The mask is shown in place of the layer, as grey.
            PixelRegionInit(&src, mask, lx, ly, w, h, false);
            GrayToColorRegion(&src, &dest);
            // ClearCompositeArea may have left alpha at 0 here, so it is raised to 255 to make the
            // mask picture opaque.
            if (dest.image && dest.image->alpha) {
                const RegionAccess access(dest);
                for (int row = 0; row < h; ++row)
                    if (std::uint8_t* alpha = access.alpha(part.left, part.top + row))
                        std::fill_n(alpha, w, std::uint8_t(255));
            }
        } else {
            PixelRegionInit(&src, image, lx, ly, w, h, false);
            // A mask that is present but switched off has no effect on the layer.
            const bool masked = mask && each->maskEnabled;
            if (masked)
                PixelRegionInit(&maskRegion, mask, lx, ly, w, h, false);
            layDown(!compositeStarted_, dest, src, masked ? &maskRegion : nullptr, *each, affect);
        }
        // Set after a mask picture too, so that the next layer is blended over it and does not
        // replace it.
        compositeStarted_ = true;
    }
}

// ---- scaled composites and previews ----

CDibImage* CImageDoc::RenderComposite(int width, int height)
{
    // Draws all visible layers into a new picture of the given size, which the caller owns. It
    // returns null for a bad size and as soon as one step fails, so a partly drawn picture is
    // never handed out. The document's own composite is neither read nor changed.
    if (width <= 0 || height <= 0 || canvasWidth <= 0)
        return nullptr;
    std::unique_ptr<CDibImage> out = opaqueImage(width, height);
    if (!out)
        return nullptr;
    // One factor, taken from the width, serves both directions; the height only clips. An 800 by
    // 600 canvas asked for at 200 by 150 gives 0.25, and a layer 402 pixels wide then becomes 101.
    const double s = static_cast<double>(width) / canvasWidth;
    const RECT bounds { 0, 0, width, height };
    // All four channels take part here, whatever the view has switched off.
    const int affect[4] { 1, 1, 1, 1 };
    bool first = true;
    // The floating layer comes as a layer of its own here; it is not put onto its base as
    // CompositeLayers does.
    for (CSprite* each : visibleBottomFirst(*this)) {
        CDibImage* image = each->GetImage();
        const RECT r = each->GetRect();
        const int sx = static_cast<int>(r.left * s + 0.5), sy = static_cast<int>(r.top * s + 0.5);
        const int sw = static_cast<int>((r.right - r.left) * s + 0.5);
        const int sh = static_cast<int>((r.bottom - r.top) * s + 0.5);
        // A layer that rounds to nothing is left out: one pixel at a factor of 0.25 gives 0.75,
        // which is cut to 0.
        if (sw <= 0 || sh <= 0)
            continue;
        const RECT part = IntersectRects(RECT { sx, sy, sx + sw, sy + sh }, bounds);
        if (isEmpty(part))
            continue;
        std::unique_ptr<CDibImage> stand;
        if (image->bitsPerPixel != 24 && !(stand = ColourStandIn(*image)))
            return nullptr;
        if (stand)
            image = stand.get();
        // The layer at its scaled size, and its mask with it when the mask applies.
        auto scaled = std::make_unique<CDibImage>();
        // The whole layer is scaled even when only part of it falls inside the picture; the
        // visible part is picked out further down. An alpha plane is made only if the layer has
        // one.
        if (!scaled->Create(sw, sh, 24) || (image->alpha && !scaled->CreateAlpha(255)))
            return nullptr;
        PixelRegion from, to;
        PixelRegionInit(&from, image, 0, 0, image->width, image->height, false);
        PixelRegionInit(&to, scaled.get(), 0, 0, sw, sh, true);
        if (!ScaleRegion(&from, &to))
            return nullptr;
        std::unique_ptr<CDibImage> scaledMask;
        CDibImage* mask = each->mask ? each->mask->mask : nullptr;
        if (mask && each->maskEnabled) {
            scaledMask = std::make_unique<CDibImage>();
            if (!scaledMask->CreateGray8(sw, sh))
                return nullptr;
            PixelRegionInit(&from, mask, 0, 0, mask->width, mask->height, false);
            PixelRegionInit(&to, scaledMask.get(), 0, 0, sw, sh, true);
            if (!ScaleRegion(&from, &to))
                return nullptr;
        }
        const int w = part.right - part.left, h = part.bottom - part.top;
        PixelRegion dest, src, maskRegion;
        PixelRegionInit(&dest, out.get(), part.left, part.top, w, h, true);
        // Reading starts where the clipped part begins inside the scaled layer: with sx at -5 the
        // part starts at 0, so the first column read is 5. The scaled mask uses the same offsets.
        PixelRegionInit(&src, scaled.get(), part.left - sx, part.top - sy, w, h, false);
        if (scaledMask)
            PixelRegionInit(&maskRegion, scaledMask.get(), part.left - sx, part.top - sy, w, h, false);
        if (!layDown(first, dest, src, scaledMask ? &maskRegion : nullptr, *each, affect))
            return nullptr;
        // Cleared only once a part has been laid down, so layers skipped above do not use up the
        // first place.
        first = false;
    }
    return out.release();
}

namespace {

// Channels 0 and 1 have a slot each, while 2, 3 and 4 share slot 2.
int previewSlot(int channel)
{
    return channel <= 1 ? channel : 2;
}

} // namespace

// Returns the kept preview when the channel's slot is valid and the size matches, and otherwise
// renders a new one. There is one picture but a valid flag for each slot, and the picture itself
// does not depend on the channel. The document owns it, and the next render frees it.
CDibImage* CImageDoc::GetChannelPreview(int channel, int width, int height)
{
    if (channel < 0 || channel > 4)
        return nullptr;
    bool& valid = previewValid_[previewSlot(channel)];
    if (valid && preview_ && preview_->width == width && preview_->height == height)
        return preview_.get();
    preview_.reset(RenderComposite(width, height));
    // After a failed render the slot stays invalid, so the next request tries again.
    valid = preview_ != nullptr;
    return preview_.get();
}

bool CImageDoc::IsChannelPreviewValid(int channel) const
{
    // GetChannelPreview renders nothing for channels above 4, so there is nothing to be out of
    // date and they count as valid.
    if (channel > 4)
        return true;
    return channel >= 0 && previewValid_[previewSlot(channel)];
}

// Of the layers, only the floating one drops its cached state here; ClearLayersCachedState does it
// for all of them.
void CImageDoc::InvalidateChannelPreviews()
{
    if (floatingLayer)
        if (CDibImage* image = floatingLayer->GetImage())
            image->ClearCachedState();
    ForgetChannelPreviews();
}

void CImageDoc::ClearLayersCachedState()
{
    for (CSprite* each : layers.layers)
        if (CDibImage* image = each->GetImage())
            image->ClearCachedState();
}

// ---- copies ----

CImageDoc* CImageDoc::DuplicateDocument()
{
    // Every layer, channel and the selection are copied: Duplicate Canvas, the flattened saves
    // and the optimize view all wait for it.
    const platform::WaitCursor wait;
    auto copy = std::make_unique<CImageDoc>();
    // Recording stays off while the copy is put together, so the layers and guides added below are
    // not recorded as steps. It goes on again only when the copy is complete.
    copy->recording = false;
    copy->canvasWidth = canvasWidth, copy->canvasHeight = canvasHeight;
    copy->bitsPerPixel = bitsPerPixel, copy->fileType = fileType, copy->fileSize = fileSize;
    copy->transparencyFlag = transparencyFlag, copy->transparentColor = transparentColor;
    copy->resolutionX = resolutionX, copy->resolutionY = resolutionY;

    // A floating layer is relaxed off its base while the layers are copied (it is laid on again
    // at the next composite), and its copy floats over the copy of its base.
    CSprite* floating = floatingLayer;
    // Remembered before the drop, because the loop below needs it to recognise the base layer.
    CDibImage* floatingBase = floating ? floating->base : nullptr;
    // The old value is put back after the drop and not simply set to true, so a caller that had
    // recording off keeps it off.
    const bool wasRecording = recording;
    if (floating) {
        recording = false;
        floating->DropOntoBase(false);
        recording = wasRecording;
    }
    CSprite* floatingCopy = nullptr;
    CDibImage* floatingBaseCopy = nullptr;
    CSprite* activeCopy = nullptr;
    int position = 0;
    for (CSprite* each : layers.layers) {
        CSprite* made = each->Duplicate(false);
        made->name = each->name;
        if (each->mask && made->mask)
            made->mask->SetName(each->mask->GetName());
        // The copy must not refer to an image of the source document. MakeFloating sets the right
        // base for the floating copy later.
        made->base = nullptr;
        made->document = copy.get();
        // Each image carries a pointer to its document. Left as they were, these could still lead
        // to the source after it is gone.
        for (CDibImage* image : { made->image, made->textImage, made->textImage2 })
            if (image)
                image->document = copy.get();
        if (made->mask) {
            made->mask->owner = copy.get();
            if (made->mask->mask)
                made->mask->mask->document = copy.get();
        }
        // The floating layer is held back until the other layers are in, because the copy of its
        // base may not exist yet. It takes no position number, so the others stay in an unbroken
        // order.
        if (each == floating) {
            floatingCopy = made;
            continue;
        }
        copy->AddLayer(made, position++);
        if (each->GetImage() == floatingBase)
            floatingBaseCopy = made->GetImage();
        if (each == activeLayer)
            activeCopy = made;
    }
    CChannel* activeChannelCopy = nullptr;
    for (CChannel* each : savedChannels) {
        CChannel* made = each->Duplicate();
        made->SetName(each->GetName());
        made->owner = copy.get();
        if (made->mask) {
            made->mask->document = copy.get();
            SetImageVisible(*made->mask, true);
        }
        copy->savedChannels.push_back(made);
        // Each copied channel becomes active in turn; the copy of the source's active channel, if
        // there is one, replaces the last of them further down.
        copy->activeChannel = made;
        if (each == activeChannel)
            activeChannelCopy = made;
    }
    // The selection the new document came with is replaced by one of this canvas's size.
    delete copy->selection;
    copy->selection = NewSelectionMask(canvasWidth, canvasHeight, copy.get());
    if (selection && selection->mask && copy->selection && copy->selection->mask) {
        PixelRegion from, to;
        PixelRegionInit(&from, selection->mask, 0, 0, selection->Width(), selection->Height(), false);
        PixelRegionInit(&to, copy->selection->mask, 0, 0, copy->selection->Width(), copy->selection->Height(), true);
        CopyRegion(&from, &to);
        // The pixels were written straight into the mask, so the bounds and outline worked out
        // before no longer hold.
        copy->selection->InvalidateBounds();
        copy->selection->InvalidateBoundary();
    }
    copy->activationList.clear();
    copy->RebuildActivationList();
    // When the floating layer is the active one, activeCopy is still null here and the front layer
    // stands in until the floating copy has been inserted.
    copy->SetActiveLayer(activeCopy ? activeCopy : (copy->layers.layers.empty() ? nullptr : copy->layers.layers.front()));
    if (activeChannelCopy)
        copy->activeChannel = activeChannelCopy;
    if (floatingCopy) {
        copy->layers.InsertAt(floatingCopy, 0);
        if (floatingBaseCopy)
            floatingCopy->MakeFloating(floatingBaseCopy);
        copy->floatingLayer = floatingCopy;
        if (floating == activeLayer)
            copy->SetActiveLayer(floatingCopy);
    }
    for (auto at = guides.rbegin(); at != guides.rend(); ++at) {
        Guide* made = (*at)->orientation == 1 ? copy->AddVerticalGuide() : copy->AddHorizontalGuide();
        made->position = (*at)->position;
    }
    copy->channelVisible = channelVisible;
    copy->channelEditable = channelEditable;
    // The blocks go with the copy: a flattened save writes the comment and profile back.
    CopyDataBlocksTo(copy->dataBlocks);
    copy->pathRecord = PathCopy(pathRecord.get());
    copy->recording = true;
    // Ownership passes to the caller. Recording is on by now, so callers that merge the copy's
    // layers turn it off again first.
    return copy.release();
}

// ---- export plans ----

std::vector<int> CImageDoc::FlattenedCopyPlan() const
{
    // One layer with alpha, even a hidden one, is enough to ask for flattening. Otherwise several
    // layers are flattened if the bottom one is visible, or merged from the visible ones if it is
    // hidden. A single layer without alpha gives an empty plan.
    if (std::any_of(layers.layers.begin(), layers.layers.end(), LayerHasAlpha))
        return { kExportFlatten };
    if (layers.layers.size() > 1)
        return { LayerVisible(layers.layers.back()) ? kExportFlatten : kExportKeepVisible };
    return {};
}

std::vector<int> CImageDoc::OptimizeImagePlan() const
{
    // A single layer needs no merging here even if it has alpha, unlike in FlattenedCopyPlan.
    if (layers.layers.size() <= 1)
        return {};
    const CSprite* bottom = layers.layers.back();
    return { !LayerHasAlpha(bottom) && LayerVisible(bottom) ? kExportFlatten : kExportKeepVisible };
}

// Gives at most one merging step, followed by the indexed step if needed. Three layers over a
// visible bottom without alpha, saved to a format that is only indexed, give flatten and then
// indexed. One layer without alpha in a true colour format gives an empty plan, and
// SaveWithPreparation then writes the image directly.
std::vector<int> CImageDoc::SavePlan(int capabilities) const
{
    std::vector<int> plan;
    const auto withAlpha = std::find_if(layers.layers.begin(), layers.layers.end(), LayerHasAlpha);
    if (withAlpha != layers.layers.end() && !(capabilities & kSaveTransparency))
        plan.push_back(kExportFlatten);
    else if (layers.layers.size() > 1) {
        const CSprite* bottom = layers.layers.back();
        plan.push_back(LayerHasAlpha(bottom) || !LayerVisible(bottom) ? kExportKeepVisible : kExportFlatten);
    }
    if ((capabilities & kSaveIndexed) && !(capabilities & kSaveTrueColour))
        plan.push_back(kExportIndexed);
    return plan;
}

// Merges the layers of the document it is called on, which is why the callers here run it on a
// duplicate. The indexed step changes no pixels and only sets the caller's flag. A plan without a
// merging step returns the active image, which may be null.
CDibImage* CImageDoc::RunExportPlan(const std::vector<int>& plan, bool* indexed)
{
    CSprite* result = nullptr;
    for (int step : plan) {
        if (step == kExportKeepVisible)
            result = MergeVisibleKeepOne();
        else if (step == kExportFlatten)
            result = MergeAll();
        else if (step == kExportIndexed && indexed)
            *indexed = true;
    }
    if (result) {
        SetActiveLayer(result);
        return result->GetImage();
    }
    return GetActiveImage();
}

// Returns this document itself when there is nothing to flatten, and otherwise a new one the
// caller owns. The caller must compare the pointers before deleting the result.
CImageDoc* CImageDoc::GetFlattenedCopy()
{
    const std::vector<int> plan = FlattenedCopyPlan();
    if (plan.empty())
        return this;
    std::unique_ptr<CImageDoc> copy(DuplicateDocument());
    if (!copy)
        return nullptr;
    copy->recording = false;
    copy->RunExportPlan(plan);
    copy->recording = true;
    return copy.release();
}

// The caller owns the image on both roads: a copy of the active image when no merging is needed,
// or a copy of the merged result.
CDibImage* CImageDoc::MakeOptimizeImage()
{
    const std::vector<int> plan = OptimizeImagePlan();
    if (plan.empty()) {
        // The edit target as the edit mode has it, from whichever mode (another mode's active
        // image is the copy itself).
        const int mode = std::exchange(viewMode, kViewEdit);
        const CDibImage* active = GetActiveImage();
        viewMode = mode;
        return active ? new CDibImage(*active, true) : nullptr;
    }
    std::unique_ptr<CImageDoc> copy(DuplicateDocument());
    if (!copy)
        return nullptr;
    copy->recording = false;
    const CDibImage* result = copy->RunExportPlan(plan);
    if (!result)
        return nullptr;
    // The copy belongs to this document: the duplicate it was made in goes now.
    auto* image = new CDibImage(*result, true);
    image->document = this;
    return image;
}

// ---- saving ----

namespace {

void reportSaveFailure()
{
    platform::MessageBox(LoadResCString(res::IDS_SAVE_FAILED), {}, platform::MB_ICONERROR);
}

} // namespace

// An empty plan writes the active image directly; any other plan is run on a duplicate, which the
// save window may then adjust before writing. False means cancelled or failed alike, but only a
// failed write shows the message. The auto-save file is removed only after a successful write.
bool CImageDoc::SaveWithPreparation(int capabilities, const std::string& path, bool saveAs)
{
    const int format = GetEngineSettings().saveFormat;
    const std::vector<int> plan = SavePlan(capabilities);
    if (plan.empty()) {
        CDibImage* active = GetActiveImage();
        if (!active)
            return false;
        if (!saveAs) {
            // A plain save goes to the document's own file; the path passed in is used only when
            // it has none yet.
            const std::string& own = GetPathName().empty() ? path : GetPathName();
            // A write that failed is told, as on the other roads; the document stays modified.
            if (active->SaveKeepingSourceFormat(own, format) == 0) {
                reportSaveFailure();
                return false;
            }
            RemoveAutoSaveFile();
            RememberFileStamp();
            return true;
        }
        if (!AskSaveOptions())
            return false;
        // A write that failed is no save: the caller must not take the document as saved.
        if (!active->SaveFile(path, format)) {
            reportSaveFailure();
            return false;
        }
        RemoveAutoSaveFile();
        RememberFileStamp();
        return true;
    }

    std::unique_ptr<CImageDoc> copy(DuplicateDocument());
    if (!copy)
        return false;
    copy->recording = false;
    bool indexed = false;
    CDibImage* prepared = copy->RunExportPlan(plan, &indexed);
    if (!prepared)
        return false;
    const std::string prompt = LoadResCString(res::IDS_SAVE_IMAGE_PROMPT);
    SaveImageAnswer answer;
    if (ServiceWindows* windows = GetServiceWindows()) {
        answer = windows->RunSaveImage(*this, *prepared, indexed, prompt);
    } else {
        // With no windows to ask, the stored optimize settings are taken as the answer.
        answer.ok = true;
        answer.matteColor = optimize->matteColor;
        answer.transparency = optimize->transparency;
    }
    if (!answer.ok)
        return false;
    // Stored before the next question, so these choices are kept even if the save options are then
    // cancelled.
    optimize->matteColor = answer.matteColor;
    optimize->transparency = answer.transparency;
    if (!AskSaveOptions())
        return false;
    // The window may hand back an image of its own. That one belongs to the answer and the
    // prepared one to the duplicate, and both last until this method returns.
    CDibImage* toWrite = answer.image ? answer.image.get() : prepared;
    // The write takes its settings and data blocks from this document, not from the copy.
    CImageDoc* const owner = std::exchange(toWrite->document, this);
    // The options the person just chose are what the file holds, as a one-layer picture's.
    const bool written = SaveKeepingSourceFormatAsChosen(*toWrite, path, format) != 0;
    // Put back before either return, so that the image is destroyed with the document pointer it
    // had before.
    toWrite->document = owner;
    if (!written) {
        reportSaveFailure();
        return false;
    }
    // Whatever the format, the user's own file now holds the work the auto-save file kept.
    RemoveAutoSaveFile();
    RememberFileStamp();
    return true;
}

void CImageDoc::OnDuplicateCanvas()
{
    if (!OnUpdateDuplicateCanvas())
        return;
    std::unique_ptr<CImageDoc> copy(DuplicateDocument());
    // The application takes over the copy. Without an application the unique_ptr frees it.
    if (CEngineApp* app = TheEngineApp(); copy && app)
        app->ShowNewDocument(copy.release());
}

} // namespace engine
