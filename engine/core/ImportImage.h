// The layered picture that the engine's layered readers (TIFF, PSD, Paint Shop Pro) gather a file
// into: a canvas of one colour kind with a colour map and a stack of layers, each a rectangle of
// pixels at an offset with its own kind, opacity, paint mode, visibility and mask. Readers fill
// it, flatten it and take the one image that results; nothing of it outlives the read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class CDibImage;

// Whether the engine makes a layer of this size: larger ones are refused before any pixel is allocated.
bool LayerSizeAllowed(long long width, long long height);

enum ImportBaseType : int { kImportBaseRgb = 0, kImportBaseGrey = 1, kImportBaseIndexed = 2 };

// A layer's pixel kind. Colour bytes stay in the order the reader writes them (red first) until
// the result is taken.
enum ImportLayerType : int {
    kImportRgb = 0,
    kImportRgbAlpha = 1,
    kImportGrey = 2,
    kImportGreyAlpha = 3,
    kImportIndexed = 4,
    kImportIndexedAlpha = 5,
};

// What a merge keeps: the union of the layers, that clipped to the canvas, the bottom layer's
// rectangle, or the whole canvas.
enum ImportMergeType : int { kMergeExpand = 0, kMergeClipToImage = 1, kMergeClipToBottom = 2, kMergeFlatten = 3 };

// Kinds of CreateImportLayerMask: everything shown, everything hidden, or the layer's alpha.
enum ImportMaskKind : int { kMaskWhite = 0, kMaskBlack = 1, kMaskFromAlpha = 2 };

struct ImportImage;

// A grey drawable over its layer: where it is 0 the layer does not show.
struct ImportLayerMask {
    ImportLayerMask();
    ~ImportLayerMask();
    int width = 0, height = 0;
    int x = 0, y = 0;
    std::unique_ptr<CDibImage> image; // 8 bits, grey colour table
    std::uint8_t color[3] = { 0, 0, 0 };
    int opacity = 255;
    bool apply = false;
    bool show = false;
};

struct ImportLayer {
    ImportLayer();
    ~ImportLayer();
    int width = 0, height = 0;
    int x = 0, y = 0; // offset on the canvas
    ImportLayerType type = kImportRgb;
    int bytesPerPixel = 3; // colour bytes, then alpha
    bool hasAlpha = false;
    // 24 bits for the RGB kinds, 8 bits for the others (with a grey colour table for the grey
    // kinds); the alpha kinds carry the image's alpha buffer.
    std::unique_ptr<CDibImage> image;
    int opacity = 255; // 0..255
    int mode = 0; // paint mode 0..15
    bool visible = true;
    bool preserveTransparency = false;
    std::unique_ptr<ImportLayerMask> mask;
    ImportImage* owner = nullptr;
};

struct ImportImage {
    int width = 0, height = 0;
    ImportBaseType baseType = kImportBaseRgb;
    double resolutionX = 72.0, resolutionY = 72.0;
    int unit = 1; // inches
    std::uint8_t colormap[768] = {};
    int colorCount = 0;
    std::vector<ImportLayer*> layers; // top first
    std::vector<ImportLayer*> stack; // top first
    ImportLayer* active = nullptr;
    bool visibleComponents[4] = { true, true, true, true };
    bool activeComponents[4] = { true, true, true, true };
};

// Null for a size not above 0 or past what a picture may have, or a base type outside 0..2.
ImportImage* NewImportImage(int width, int height, int baseType);
// Takes the two values only when both lie in 0.005..65536 and one differs from its current value.
void SetImportResolution(ImportImage* image, double horizontal, double vertical);
void SetImportUnit(ImportImage* image, int unit);

// A new layer outside every image (opaque kinds filled with 0, alpha kinds fully opaque), or
// null: no image, a side not above 0 or too large, a type outside 0..5, an opacity outside
// 0..100 percent or a mode outside 0..15. The name is not kept.
ImportLayer* NewImportLayer(ImportImage* image, int width, int height, int type, double opacityPercent, int mode,
    const char* name);
// Puts the layer on top of both lists, makes it the image's and the active one; null when it is
// already in the image. The position is not used.
ImportLayer* AddImportLayer(ImportImage* image, ImportLayer* layer, int position);
// A new mask of the layer's size and offsets filled by kind; null without a layer or memory.
ImportLayerMask* CreateImportLayerMask(const ImportLayer* layer, int kind);
// Attaches the mask (apply on, show off) when the layer has none, is a colour layer with alpha
// and the mask has its size; the mask, or null (the caller keeps a refused mask).
ImportLayerMask* AddImportLayerMask(ImportImage* image, ImportLayer* layer, ImportLayerMask* mask);
void FreeImportLayerMask(ImportLayerMask* mask);
// Moves the layer and its mask; offsets stop at the ends of the 32-bit range.
void TranslateImportLayer(ImportLayer* layer, int dx, int dy);

// Writes `count` rows from `firstRow` (counted from the top): each pixel's bytes as the layer
// keeps them, colour then alpha. Rows outside the layer are passed over.
void WriteImportLayerRows(ImportLayer* layer, int firstRow, int count, const std::uint8_t* pixels);
// The same for a mask, one byte a pixel.
void WriteImportMaskRows(ImportLayerMask* mask, int firstRow, int count, const std::uint8_t* values);

// Up to 256 red, green, blue entries; a length that is not a multiple of 3 or above 768 is
// ignored.
void SetImportColormap(ImportImage* image, const std::uint8_t* bytes, int length);
// The entry nearest the colour by the sum of squared differences; the first one wins a tie.
int NearestColormapIndex(const std::uint8_t* colormap, int count, int red, int green, int blue);

// Merges the layers (listed top first) into a new visible layer added on top, removing them
// from the image; null for no layer, an empty rectangle, a layer kind the merged one cannot
// take, or no memory.
ImportLayer* MergeImportLayers(ImportImage* image, const std::vector<ImportLayer*>& layers, int mergeType);
// Merges the visible layers over the whole canvas and frees every layer the image had; the
// merged layer, or null when none is visible or the merge failed.
ImportLayer* FlattenImportImage(ImportImage* image);
// Flattens and hands over the one image the readers return: 24-bit results with blue first,
// indexed results with the colour map as colour table. Frees the import image either way.
CDibImage* TakeFlattenedImportImage(ImportImage* image);

void RemoveImportLayer(ImportImage* image, ImportLayer* layer);
// Frees the layer with its mask and image, taking it out of its image's lists first.
void FreeImportLayer(ImportLayer* layer);
// Frees the image with its colour map and the layers still in it.
void FreeImportImage(ImportImage* image);

// The merge's use of the pixel engine, which installs it when it loads: the part of a layer
// laid onto the merged layer with opacity, paint mode and an optional mask.
enum ImportCombineKind : int {
    kImportColorOntoColor,
    kImportColorAlphaOntoColor,
    kImportColorOntoColorAlpha,
    kImportColorAlphaOntoColorAlpha,
    kImportIndexedOntoIndexed,
    kImportIndexedAlphaOntoIndexed,
    kImportIndexedAlphaOntoIndexedAlpha,
};
struct ImportCombineJob {
    CDibImage* target = nullptr;
    int targetX = 0, targetY = 0;
    CDibImage* source = nullptr;
    int sourceX = 0, sourceY = 0;
    int width = 0, height = 0;
    CDibImage* mask = nullptr; // at the source's coordinates
    int opacity = 255;
    int mode = 0;
    ImportCombineKind kind = kImportColorOntoColor;
};
using ImportCombiner = bool (*)(const ImportCombineJob& job);
void SetImportCombiner(ImportCombiner combiner);

} // namespace engine
