// The live preview of the filter dialogs: a crop of the active image around the selection,
// filtered afresh from its untouched copy on every change, and painted over the transparency
// tile.
#pragma once

#include "engine/core/DibImage.h"
#include "engine/document/FilterCommands.h"

#include <functional>
#include <memory>

namespace engine {

class CImageDoc;

// The crop of a frame of the size, centred on the bounds' centre and clipped to the image.
RECT PreviewCropRect(const RECT& bounds, int frameWidth, int frameHeight, int imageWidth, int imageHeight);

// Where a preview of the size is painted in the frame: centred where it is narrower or lower.
RECT PreviewDestination(const RECT& frame, int width, int height);

class FilterPreview {
public:
    // Copies the crop for a frame of the size around the selection of the document's active
    // image. False, with no source, when there is no image or the copy fails.
    bool SetUp(CImageDoc& document, int frameWidth, int frameHeight);
    // The result becomes a fresh copy of the source with the filter run on it, and the colour
    // channels that the document keeps out of editing put back, as OK leaves them; false when
    // the filter failed (the result is then as far as it got) or there is no source.
    bool Compute(const std::function<bool(CDibImage&)>& filter);
    bool Compute(const FilterCall& call);

    const CDibImage* Source() const { return source_.get(); }
    const CDibImage* Result() const { return result_.get(); }
    const CDibImage* Tile() const { return tile_.get(); }
    // A copy of the result with its transparent parts laid over the tile, for painting; the
    // result itself stays as the filter left it, so repeated paints do not blend twice.
    std::unique_ptr<CDibImage> PaintedResult() const;

private:
    const CImageDoc* document_ = nullptr;
    std::unique_ptr<CDibImage> source_;
    std::unique_ptr<CDibImage> result_;
    std::unique_ptr<CDibImage> tile_;
};

} // namespace engine
