// The bucket-fill tool: the press keeps the seed, the release fills the region grown from it
// with the tool's fill setting, opacity and paint mode.
#include "engine/document/BucketTool.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/document/BucketFill.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/patterns.h"

#include <cmath>

namespace engine {

int BucketThreshold = 0;
int BucketAntialias = 0;
int BucketContiguous = 0;

namespace {

constexpr int kLastFillSetting = 5;

BucketSeed* seedOf(ToolRecord* tool)
{
    return static_cast<BucketSeed*>(tool->privateRecord);
}

void loadOptions()
{
    BucketOptions& options = TheBucketOptions();
    const char* section = PaintToolSection(kToolBucketFill);
    options.fillSetting = ReadProfileChoice(section, "fill", 0, kLastFillSetting);
    options.opacity = ReadPaintToolOpacity(section);
    options.paintMode = ReadPaintToolMode(section, 0);
}

void bucketPress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    double x = 0, y = 0;
    GetPaintCoreServices().ClientToLayer(view, event->x, event->y, &x, &y);
    BucketSeed* seed = seedOf(tool);
    seed->x = static_cast<std::int32_t>(std::floor(x));
    seed->y = static_cast<std::int32_t>(std::floor(y));
    tool->state = kToolActive;
    tool->view = view;
}

void bucketRelease(ToolRecord* tool, ToolEvent*, CImageObjectView* view)
{
    tool->state = kToolInactive;
    CDibImage* image = tool->drawable;
    CImageDoc* document = image ? image->document : nullptr;
    if (!document || !GetPaintCoreServices().MakeActiveLayerPaintable(view))
        return;
    // Making the layer paintable may have replaced its image.
    if (CDibImage* active = document->GetActiveImage())
        image = tool->drawable = active;
    // Filling only pixels similar to the seed anywhere in the layer needs a select-by-colour
    // search, which the engine does not have yet: without "contiguous" a click fills nothing.
    if (!BucketContiguous)
        return;
    const BucketOptions& options = TheBucketOptions();
    // The stored setting stays as it is, so that every click maps it afresh.
    const FillChoice choice = MapFillSetting(options.fillSetting);
    PatternEntry* pattern = GetPatternAt(ThePatternList(), CurrentPatternIndex());
    const BucketSeed* seed = seedOf(tool);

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
    p.searchRegion = 1;
    p.pattern = pattern ? pattern->image.get() : nullptr;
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
