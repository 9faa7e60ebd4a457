// The image map keeps the pixels an adjustment changes, so that every preview starts from the
// layer as it was and Cancel can put it back; OK turns the kept pixels into one undo step.
#include "engine/document/ImageMap.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/res/resource.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

CImageDoc* owningDocument(const ImageMap* map)
{
    if (!map || !map->layer || !map->layer->document)
        return nullptr;
    return map->layer->document->OwnsImage(map->layer) ? map->layer->document : nullptr;
}

// Copies the backup into the layer at the rectangle it was taken from, as far as the layer
// still reaches there.
void restoreBackup(ImageMap* map)
{
    CDibImage* layer = map->layer;
    CDibImage* backup = map->backup.get();
    if (!backup || backup->bitsPerPixel != layer->bitsPerPixel || (backup->alpha != nullptr) != (layer->alpha != nullptr))
        return;
    const int w = std::min({ map->x2, layer->width }) - map->x1;
    const int h = std::min({ map->y2, layer->height }) - map->y1;
    if (w <= 0 || h <= 0 || map->x1 < 0 || map->y1 < 0)
        return;
    PixelRegion from, to;
    PixelRegionInit(&from, backup, 0, 0, w, h, false);
    PixelRegionInit(&to, layer, map->x1, map->y1, w, h, true);
    CopyRegion(&from, &to);
    layer->InvalidateArea(map->x1, map->y1, w, h);
}

std::unique_ptr<CDibImage> copyOfRect(CDibImage* layer, int x, int y, int w, int h)
{
    auto copy = NewLayerImage(w, h, layer->bitsPerPixel, layer->alpha != nullptr);
    if (!copy)
        return nullptr;
    PixelRegion from, to;
    PixelRegionInit(&from, layer, x, y, w, h, false);
    PixelRegionInit(&to, copy.get(), 0, 0, w, h, true);
    CopyRegion(&from, &to);
    return copy;
}

} // namespace

ImageMap* ImageMapCreate(CImageObjectView* view, CDibImage* layer, unsigned undoStringId)
{
    auto* map = new ImageMap;
    map->view = view;
    map->layer = layer;
    map->undoStringId = undoStringId;
    if (layer && layer->document)
        layer->document->HoldRecordForAdjustment();
    return map;
}

void ImageMapApply(ImageMap* map, ImageMapRegionFunc func, void* userData)
{
    if (!map)
        return;
    map->regionFunc = func;
    map->userData = userData;
    CImageDoc* doc = owningDocument(map);
    if (!doc || !func)
        return;
    CDibImage* layer = map->layer;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    layer->GetSelectionBounds(doc, &x1, &y1, &x2, &y2);
    x1 = std::clamp(x1, 0, layer->width), x2 = std::clamp(x2, 0, layer->width);
    y1 = std::clamp(y1, 0, layer->height), y2 = std::clamp(y2, 0, layer->height);
    if (map->backup) {
        restoreBackup(map);
        // A selection changed since the last application: the layer is whole again, so the
        // backup is taken afresh over the new rectangle.
        if (x1 != map->x1 || y1 != map->y1 || x2 != map->x2 || y2 != map->y2)
            map->backup.reset();
    }
    const int w = x2 - x1, h = y2 - y1;
    if (w <= 0 || h <= 0)
        return;
    if (!map->backup) {
        map->backup = copyOfRect(layer, x1, y1, w, h);
        if (!map->backup)
            return;
        map->x1 = x1, map->y1 = y1, map->x2 = x2, map->y2 = y2;
    }
    // The function writes into a copy of the rectangle; the copy is then put on the layer
    // through the selection, which limits and feathers the change.
    std::unique_ptr<CDibImage> result = copyOfRect(layer, x1, y1, w, h);
    if (!result)
        return;
    PixelRegionInit(&map->source, layer, x1, y1, w, h, false);
    PixelRegionInit(&map->destination, result.get(), 0, 0, w, h, true);
    map->applied = 1;
    func(&map->source, &map->destination, userData);
    PixelRegion placed;
    PixelRegionInit(&placed, result.get(), 0, 0, w, h, false);
    ApplyRegionToImage(layer, doc, &placed, false, 0, 255, kPaintReplace, x1, y1, nullptr, 0);
    layer->InvalidateArea(x1, y1, w, h);
}

void ImageMapCommit(ImageMap* map)
{
    if (!map)
        return;
    // Recording comes back on even for a layer deleted meanwhile: the rest of the editor counts
    // on it after every adjustment ends.
    if (map->layer && map->layer->document)
        map->layer->document->ReleaseRecordOfAdjustment();
    if (CImageDoc* doc = owningDocument(map); doc && map->backup)
        doc->AddRegionUndoFrom(
            map->layer, map->x1, map->y1, map->x2, map->y2, map->backup.release(), 0, map->undoStringId);
    ImageMapFree(map);
}

void ImageMapAbort(ImageMap* map)
{
    if (!map)
        return;
    ImageMapClear(map);
    if (map->layer && map->layer->document)
        map->layer->document->ReleaseRecordOfAdjustment();
    ImageMapFree(map);
}

void ImageMapClear(ImageMap* map)
{
    if (!map)
        return;
    map->applied = 0;
    if (owningDocument(map) && map->backup)
        restoreBackup(map);
    map->backup.reset();
}

void ImageMapFree(ImageMap* map)
{
    delete map;
}

std::uint8_t* ImageMapGetColor(ImageMap* map, int x, int y)
{
    if (!owningDocument(map))
        return nullptr;
    CDibImage* layer = map->layer;
    if (x < 0 || y < 0 || x >= layer->width || y >= layer->height)
        return nullptr;
    auto* colour = new std::uint8_t[5] {};
    COLORREF c = 0;
    layer->GetPixelRGB(x, y, &c);
    colour[0] = platform::GetBValue(c);
    colour[1] = platform::GetGValue(c);
    colour[2] = platform::GetRValue(c);
    colour[3] = layer->alpha ? *layer->GetAlphaPtr(x, y) : 255;
    return colour;
}

void ImageMapLookupTableFunc(PixelRegion* source, PixelRegion* destination, void* userData)
{
    LookupTableProcess(static_cast<const LookupTable*>(userData), source, destination);
}

void AdjustmentOpen(AdjustmentRecord* record, CImageObjectView* view, CDibImage* layer, unsigned undoStringId)
{
    if (record->imageMap)
        ImageMapAbort(record->imageMap);
    record->layer = layer;
    record->imageMap = ImageMapCreate(view, layer, undoStringId);
}

void AdjustmentCommit(AdjustmentRecord* record, void (*applyValues)(AdjustmentRecord* record))
{
    if (!record->imageMap)
        return;
    applyValues(record);
    ImageMapCommit(record->imageMap);
    record->imageMap = nullptr;
    record->layer = nullptr;
}

void AdjustmentAbort(AdjustmentRecord* record)
{
    ImageMapAbort(record->imageMap);
    record->imageMap = nullptr;
    // Ended, the adjustment holds the layer no longer: a road may free it while the dialog still
    // shows (a file chooser of its Load answered later).
    record->layer = nullptr;
}

int AdjustmentChannelCount(const CDibImage* layer)
{
    if (!layer)
        return 3;
    const int colour = layer->bitsPerPixel <= 8 ? 1 : 3;
    return colour + (layer->alpha ? 1 : 0);
}

std::vector<std::string> AdjustmentChannelNames(bool withAlpha)
{
    std::vector<std::string> names;
    for (unsigned id : { res::IDS_CHANNEL_RGB, res::IDS_CHANNEL_RED, res::IDS_CHANNEL_GREEN, res::IDS_CHANNEL_BLUE })
        names.push_back(LoadResCString(id));
    if (withAlpha)
        names.push_back(LoadResCString(res::IDS_CHANNEL_ALPHA));
    return names;
}

platform::COLORREF AdjustmentChannelColour(int channel, int level)
{
    switch (channel) {
    case 1: return platform::RGB(level, 0, 0);
    case 2: return platform::RGB(0, level, 0);
    case 3: return platform::RGB(0, 0, level);
    default: return platform::RGB(level, level, level);
    }
}

// ---- brightness-contrast ----

namespace {

// The dialog's control values run -127..127; the table takes fractions.
constexpr double kBrightnessScale = 1.0 / 255.0;
constexpr double kContrastScale = 1.0 / 127.0;

void resetBrightnessContrast(BrightnessContrastRecord* r, CImageObjectView* view, CDibImage* layer)
{
    r->brightness = 0;
    r->contrast = 0;
    r->preview = 1;
    AdjustmentOpen(r, view, layer, res::IDS_UNDO_BRIGHTNESS_CONTRAST);
    if (!r->lut)
        r->lut = LookupTableNew();
}

void applyBrightnessContrast(BrightnessContrastRecord* r)
{
    if (!r->lut || !r->imageMap)
        return;
    if (!BrightnessContrastLutSetup(r->lut, r->brightness * kBrightnessScale, r->contrast * kContrastScale,
            AdjustmentChannelCount(r->layer)))
        return;
    ImageMapApply(r->imageMap, ImageMapLookupTableFunc, r->lut);
}

} // namespace

BrightnessContrastRecord* BrightnessContrastDialogRecord()
{
    static BrightnessContrastRecord record;
    return &record;
}

BrightnessContrastRecord* BrightnessContrastToolInit(CImageObjectView* view, CDibImage* layer)
{
    BrightnessContrastRecord* r = BrightnessContrastDialogRecord();
    r->dialogLess = 0;
    resetBrightnessContrast(r, view, layer);
    return r;
}

BrightnessContrastRecord* BrightnessContrastStart(CImageObjectView* view, CDibImage* layer)
{
    static BrightnessContrastRecord record;
    record.dialogLess = 1;
    resetBrightnessContrast(&record, view, layer);
    return &record;
}

void BrightnessContrastPreview(BrightnessContrastRecord* record)
{
    if (record)
        applyBrightnessContrast(record);
}

void BrightnessContrastApply(BrightnessContrastRecord* record)
{
    if (!record)
        return;
    record->preview = 0;
    applyBrightnessContrast(record);
    ImageMapCommit(record->imageMap);
    record->imageMap = nullptr;
    record->brightness = record->contrast = 0;
}

void BrightnessContrastCancel(BrightnessContrastRecord* record)
{
    if (!record)
        return;
    record->preview = 0;
    if (record->imageMap) {
        ImageMapAbort(record->imageMap);
        record->imageMap = nullptr;
    }
    record->brightness = record->contrast = 0;
}

void BrightnessContrastSetPreview(BrightnessContrastRecord* record, bool on)
{
    if (record)
        record->preview = on ? 1 : 0;
}

void BrightnessContrastSetBrightness(int value, BrightnessContrastRecord* record)
{
    if (!record || record->brightness == value)
        return;
    record->brightness = value;
    if (record->preview)
        BrightnessContrastPreview(record);
}

void BrightnessContrastSetContrast(int value, BrightnessContrastRecord* record)
{
    if (!record || record->contrast == value)
        return;
    record->contrast = value;
    if (record->preview)
        BrightnessContrastPreview(record);
}

} // namespace engine
