// The filter dialogs' preview crop, its filtering and the copy that is painted.
#include "engine/dialogs/document/FilterPreview.h"

#include "engine/document/CImageDoc.h"
#include "platform/waitcursor.h"

#include <algorithm>

namespace engine {

namespace {

// Twice the checker cell, so that the tile repeats the checkerboard seamlessly.
constexpr int kTileSize = 20;

// A separate image with its own lifetime, so that filtering or painting the copy leaves the one it
// came from as it was.
std::unique_ptr<CDibImage> copyOf(const CDibImage& image)
{
    auto copy = std::make_unique<CDibImage>();
    copy->CopyFrom(image);
    return copy;
}

} // namespace

// Centres a frame-sized box on the bounds, then cuts it at the image's edges without shifting it.
// Bounds 0..40 with a frame 120 wide give -40..80, cut to 0..80. Halving drops the odd pixel: a
// 121-wide frame gives a 120-wide crop.
RECT PreviewCropRect(const RECT& bounds, int frameWidth, int frameHeight, int imageWidth, int imageHeight)
{
    const int cx = bounds.left + (bounds.right - bounds.left) / 2;
    const int cy = bounds.top + (bounds.bottom - bounds.top) / 2;
    RECT crop { cx - frameWidth / 2, cy - frameHeight / 2, cx + frameWidth / 2, cy + frameHeight / 2 };
    crop.left = std::max(crop.left, 0);
    crop.top = std::max(crop.top, 0);
    crop.right = std::min(crop.right, imageWidth);
    crop.bottom = std::min(crop.bottom, imageHeight);
    return crop;
}

// Centres each side that is smaller than the frame: a width of 80 in a frame from 10 to 130 lands
// at 30..110. A side as large or larger takes the frame's extent.
RECT PreviewDestination(const RECT& frame, int width, int height)
{
    RECT to = frame;
    if (width < frame.right - frame.left) {
        to.left += (frame.right - frame.left - width) / 2;
        to.right = to.left + width;
    }
    if (height < frame.bottom - frame.top) {
        to.top += (frame.bottom - frame.top - height) / 2;
        to.bottom = to.top + height;
    }
    return to;
}

bool FilterPreview::SetUp(CImageDoc& document, int frameWidth, int frameHeight)
{
    // Dropped first, so that after a failed set-up Compute and PaintedResult find nothing instead
    // of the previous document's crop.
    source_.reset(), result_.reset(), tile_.reset();
    document_ = &document;
    CDibImage* active = document.GetActiveImage();
    if (!active || !active->dib)
        return false;
    RECT bounds {};
    active->GetSelectionBounds(&document, &bounds.left, &bounds.top, &bounds.right, &bounds.bottom);
    const RECT crop = PreviewCropRect(bounds, frameWidth, frameHeight, active->width, active->height);
    auto source = std::make_unique<CDibImage>();
    if (!active->CopyRect(*source, &crop, false) || !source->dib)
        return false;
    source_ = std::move(source);
    result_ = copyOf(*source_);
    // Only a crop with alpha needs the checkerboard. If the tile cannot be made, tile_ stays empty
    // and the preview is painted without it.
    if (result_->alpha) {
        auto tile = std::make_unique<CDibImage>();
        if (tile->Create(kTileSize, kTileSize, 24)) {
            tile->FillCheckerboard();
            tile_ = std::move(tile);
        }
    }
    return true;
}

bool FilterPreview::Compute(const std::function<bool(CDibImage&)>& filter)
{
    if (!source_)
        return false;
    const platform::WaitCursor wait;
    // Starts from the unfiltered crop each time, so that repeated changes in the dialog do not add
    // up.
    result_ = copyOf(*source_);
    const bool done = filter(*result_);
    // Read as the preview is made: the channels window may have changed since the set-up.
    if (document_ && LocksColourChannels(*document_, *result_))
        RestoreLockedChannels(*document_, *result_, *source_);
    return done;
}

bool FilterPreview::Compute(const FilterCall& call)
{
    // The crop is filtered whole, as the document filters its copy of a selected box.
    return Compute([&call](CDibImage& image) { return RunFilterCall(call, image, nullptr); });
}

std::unique_ptr<CDibImage> FilterPreview::PaintedResult() const
{
    if (!result_)
        return nullptr;
    std::unique_ptr<CDibImage> painted = copyOf(*result_);
    // The tile goes under the copy, not result_, which keeps its alpha for later paints.
    if (tile_)
        painted->UnderlayTiledImage(0, 0, painted->width, painted->height, tile_.get());
    return painted;
}

} // namespace engine
