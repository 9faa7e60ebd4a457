// Colour adjustments previewed on a layer: the image map that keeps the layer's pixels while an
// adjustment is open, and brightness-contrast, the simplest adjustment built on it.
#pragma once

#include "engine/pixel/lut.h"
#include "engine/pixel/regions.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class CDibImage;
class CImageDoc;
class CImageObjectView;

// Reads the source region and writes the destination region of the same size; both have the
// layer's bytes per pixel, and the function carries the alpha bytes over itself.
using ImageMapRegionFunc = void (*)(PixelRegion* source, PixelRegion* destination, void* userData);

struct ImageMap {
    CImageObjectView* view = nullptr;
    CDibImage* layer = nullptr;
    ImageMapRegionFunc regionFunc = nullptr;
    void* userData = nullptr;
    PixelRegion source;
    PixelRegion destination;
    std::unique_ptr<CDibImage> backup; // the layer's pixels before the first application
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0; // what the backup covers, in layer coordinates
    std::int32_t applied = 0;
    std::uint32_t undoStringId = 0;
};

// Turns the layer's document's undo recording off until commit or abort.
ImageMap* ImageMapCreate(CImageObjectView* view, CDibImage* layer, unsigned undoStringId);
// Puts the layer back as it was, then runs the function over the selected part of it and
// blends the result in by the selection mask.
void ImageMapApply(ImageMap* map, ImageMapRegionFunc func, void* userData);
// One undo step holding the backup, then frees the map.
void ImageMapCommit(ImageMap* map);
// Restores the layer, turns undo recording back on and frees the map.
void ImageMapAbort(ImageMap* map);
// Restores the layer and drops the backup; the map stays open.
void ImageMapClear(ImageMap* map);
// Frees the map without restoring or recording anything.
void ImageMapFree(ImageMap* map);
// A new 5-byte record (blue, green, red, alpha, 0) of the layer pixel; alpha 255 without an
// alpha buffer. Null outside the layer or for a layer the document no longer owns.
std::uint8_t* ImageMapGetColor(ImageMap* map, int x, int y);

// The region function of every table adjustment: userData is the LookupTable.
void ImageMapLookupTableFunc(PixelRegion* source, PixelRegion* destination, void* userData);
// 3 colour bytes, plus 1 with an alpha buffer; 1 for a grey layer.
int AdjustmentChannelCount(const CDibImage* layer);
// The channel list of the adjustment dialogs: "RGB", "Red", "Green", "Blue", then "Alpha" when
// asked for.
std::vector<std::string> AdjustmentChannelNames(bool withAlpha);
// How the dialogs' bars show a level of a channel (0 value, 1 red, 2 green, 3 blue, 4 alpha):
// in the channel's own colour, grey for the value and alpha.
platform::COLORREF AdjustmentChannelColour(int channel, int level);

// What a dialog passes on from its controls: kind 2 paint, 3 drag, 4 press, 7 release.
struct AdjustmentWidgetEvent {
    std::int32_t kind = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};
enum AdjustmentWidgetEventKind : int {
    kWidgetPaint = 2,
    kWidgetDrag = 3,
    kWidgetPress = 4,
    kWidgetRelease = 7,
};

// What every adjustment record starts with.
struct AdjustmentRecord {
    void* dialog = nullptr; // the modeless dialog's window, none in the dialog-less form
    CDibImage* layer = nullptr;
    ImageMap* imageMap = nullptr;
};

struct BrightnessContrastRecord : AdjustmentRecord {
    double brightness = 0;
    double contrast = 0;
    std::uint8_t preview = 1;
    std::int32_t dialogLess = 0;
    LookupTable* lut = nullptr;
};

// Puts back the layer of an adjustment still open on the record, then opens a new image map on
// the layer.
void AdjustmentOpen(AdjustmentRecord* record, CImageObjectView* view, CDibImage* layer, unsigned undoStringId);
// OK: applies the record's values once more from the untouched layer (so what is kept is what the
// controls say, whatever the preview showed), commits one undo step and forgets the image map.
void AdjustmentCommit(AdjustmentRecord* record, void (*applyValues)(AdjustmentRecord* record));
// Cancel: the layer back as it was, the image map forgotten.
void AdjustmentAbort(AdjustmentRecord* record);

// The dialog's record (made once, `dialog` left for the window to fill in) and the dialog-less one.
BrightnessContrastRecord* BrightnessContrastDialogRecord();
// Opens the adjustment on the layer the view edits (the caller passes the view's active image).
BrightnessContrastRecord* BrightnessContrastToolInit(CImageObjectView* view, CDibImage* layer);
BrightnessContrastRecord* BrightnessContrastStart(CImageObjectView* view, CDibImage* layer);
void BrightnessContrastPreview(BrightnessContrastRecord* record);
void BrightnessContrastApply(BrightnessContrastRecord* record);
void BrightnessContrastCancel(BrightnessContrastRecord* record);
void BrightnessContrastSetPreview(BrightnessContrastRecord* record, bool on);
void BrightnessContrastSetBrightness(int value, BrightnessContrastRecord* record);
void BrightnessContrastSetContrast(int value, BrightnessContrastRecord* record);

} // namespace engine
