// The bucket-fill tool: the press keeps the seed, the release fills the region grown from it
// with the tool's fill setting, opacity and paint mode.
#include "engine/document/BucketTool.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/document/BucketFill.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/fuzzy_select.h"
#include "engine/pixel/patterns.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine {

int BucketThreshold = 0;
int BucketAntialias = 0;
int BucketContiguous = 0;

namespace {

constexpr int kLastFillSetting = 5;

BucketSeed* seedOf(ToolRecord* tool)
{
    // Another tool's private record is something else.
    return tool && tool->type == kToolBucketFill ? static_cast<BucketSeed*>(tool->privateRecord) : nullptr;
}

void loadOptions()
{
    BucketOptions& options = TheBucketOptions();
    const char* section = PaintToolSection(kToolBucketFill);
    options.fillSetting = ReadProfileChoice(section, "fill", 0, kLastFillSetting);
    options.opacity = ReadPaintToolOpacity(section);
    options.paintMode = ReadPaintToolMode(section, options.paintMode);
}

void bucketPress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    double x = 0, y = 0;
    GetPaintCoreServices().ClientToLayer(view, event->x, event->y, &x, &y);
    BucketSeed* seed = seedOf(tool);
    if (!seed)
        return;
    seed->x = static_cast<std::int32_t>(std::floor(x));
    seed->y = static_cast<std::int32_t>(std::floor(y));
    tool->state = kToolActive;
    tool->view = view;
}

// Every pixel of the image like the seed's colour, connected or not (within the selection's box
// when there is a selection, and cut to the selection); for a transparent seed the transparent
// pixels. Null when the seed lies outside the image or nothing results.
CChannel* SimilarColourRegion(CImageDoc& document, CDibImage* image, int x, int y, std::int32_t* byAlpha)
{
    if (!image || !image->PixelsAddressable() || x < 0 || y < 0 || x >= image->width || y >= image->height)
        return nullptr;
    const std::uint8_t* pixel = image->GetPixelAddress(x, y);
    if (!pixel)
        return nullptr;
    const int bytes = image->bitsPerPixel / 8;
    std::uint8_t seed[5] {};
    std::copy(pixel, pixel + std::min(bytes, 4), seed);
    const int alpha = image->alpha ? image->GetAlpha(x, y) : 255;
    seed[std::min(bytes, 4)] = static_cast<std::uint8_t>(alpha);
    int x1 = 0, y1 = 0, x2 = image->width, y2 = image->height;
    image->GetSelectionBounds(&document, &x1, &y1, &x2, &y2);
    std::unique_ptr<CChannel> region;
    if (alpha != 0) {
        region.reset(SelectByColorMaskInRect(image, seed, BucketAntialias, BucketThreshold, &document, x1, y1, x2, y2));
    } else {
        region.reset(TransparentAreaMaskInRect(image, BucketAntialias, BucketThreshold, &document, x1, y1, x2, y2));
        *byAlpha = 1;
    }
    if (!region)
        return nullptr;
    if (document.selection && !document.floatingLayer && !document.selection->IsEmpty()) {
        // The selection is canvas-sized; the region lies in the image's own coordinates.
        document.selection->CombineMask(region.get(), kChannelIntersect, -image->offsetX, -image->offsetY);
        region->InvalidateBoundary();
    }
    return region.release();
}

void bucketRelease(ToolRecord* tool, ToolEvent*, CImageObjectView* view)
{
    tool->state = kToolInactive;
    CDibImage* image = tool->drawable;
    CImageDoc* document = image ? image->document : nullptr;
    const BucketSeed* seed = seedOf(tool);
    if (!document || !seed)
        return;
    ToolWillChange(tool, view);
    if (!GetPaintCoreServices().MakeActiveLayerPaintable(view))
        return;
    // Making the layer paintable may have replaced its image.
    if (CDibImage* active = document->GetActiveImage())
        image = tool->drawable = active;
    const BucketOptions& options = TheBucketOptions();
    // The stored setting stays as it is, so that every click maps it afresh.
    const FillChoice choice = MapFillSetting(options.fillSetting);
    PatternEntry* pattern = GetPatternAt(ThePatternList(), CurrentPatternIndex());

    BucketFillParams p;
    p.document = document;
    p.image = image;
    p.fillMode = choice.mode;
    p.colour = choice.colour;
    p.paintMode = options.paintMode;
    p.opacity = options.opacity;
    p.threshold = BucketThreshold;
    p.antialias = BucketAntialias;
    p.x = seed->x;
    p.y = seed->y;
    p.pattern = pattern ? pattern->image.get() : nullptr;
    if (BucketContiguous) {
        p.searchRegion = 1;
        BucketFill(p);
        return;
    }
    const std::unique_ptr<CChannel> region(SimilarColourRegion(*document, image, seed->x, seed->y, &p.byAlpha));
    if (!region)
        return;
    p.region = region.get();
    BucketFill(p);
}

void bucketCursor(ToolRecord*, ToolEvent* event, CImageObjectView* view)
{
    PaintCoreServices& services = GetPaintCoreServices();
    if (services.ActiveLayerKind(view) < 0)
        return;
    services.SetCursor(
        view, services.PointPaintable(view, event->x, event->y) ? kPaintCursorTool : kPaintCursorNoEntry);
}

ToolRecord* bucketNew()
{
    ToolRecord* tool = ToolNew(kToolBucketFill);
    tool->privateRecord = new BucketSeed;
    tool->buttonPress = bucketPress;
    tool->buttonRelease = bucketRelease;
    tool->cursorUpdate = bucketCursor;
    return tool;
}

void bucketFree(ToolRecord* tool)
{
    delete seedOf(tool);
    tool->privateRecord = nullptr;
}

void bucketInit(CImageObjectView*)
{
    loadOptions();
}

} // namespace

BucketOptions& TheBucketOptions()
{
    static BucketOptions options = [] {
        BucketOptions o;
        PaintOptionsInit(&o, kToolBucketFill, nullptr);
        return o;
    }();
    return options;
}

void RegisterBucketTool()
{
    RegisterToolType(kToolBucketFill, ToolTableRow { bucketNew, bucketFree, bucketInit });
}

} // namespace engine
