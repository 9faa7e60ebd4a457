// The layered picture that layered files are read into: a canvas of one colour kind with an
// optional colour map and a stack of layers, each a rectangle of pixels at an offset with its own
// kind, opacity, blend mode and visibility. Readers fill it, flatten it and take the one picture
// that results; nothing of it outlives the read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

class CDibImage;

// The canvas's colour kind.
enum ImageBaseType : int { kBaseRgb = 0, kBaseGrey = 1, kBaseIndexed = 2 };

// A layer's pixel kind; RGB colour bytes are kept red, green, blue until the hand-over.
enum DrawableType : int {
    kDrawableRgb = 0,
    kDrawableRgbAlpha = 1,
    kDrawableGrey = 2,
    kDrawableGreyAlpha = 3,
    kDrawableIndexed = 4,
    kDrawableIndexedAlpha = 5,
};

// What a merge keeps of the canvas.
enum MergeType : int { kMergeExpand = 0, kMergeClipToCanvas = 1, kMergeClipToBottom = 2, kMergeFlatten = 3 };

struct LayeredImage;

struct ImageLayer {
    ImageLayer();
    ~ImageLayer();
    ImageLayer(const ImageLayer&) = delete;
    ImageLayer& operator=(const ImageLayer&) = delete;
    ImageLayer& operator=(ImageLayer&&);

    std::uint8_t visible = 1;
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
    int bytesPerPixel = 0; // colour bytes and alpha
    LayeredImage* owner = nullptr;
    DrawableType type = kDrawableRgb;
    std::uint8_t hasAlpha = 0;
    std::unique_ptr<CDibImage> pixels;
    std::uint8_t keepTransparency = 0;
    std::unique_ptr<ImageLayer> mask; // its pixels scale the layer's alpha while flattening
    int opacity = 255;
    int mode = 0; // PaintMode
};

struct LayeredImage {
    int width = 0;
    int height = 0;
    double resolutionX = 72.0;
    double resolutionY = 72.0;
    ImageBaseType baseType = kBaseRgb;
    std::vector<std::uint8_t> colormap; // 768 bytes, or empty for no map
    int colorCount = 0;
    std::vector<ImageLayer*> layers; // top first
    std::vector<ImageLayer*> layerStack; // most recently activated first
    ImageLayer* activeLayer = nullptr;
};

LayeredImage* NewLayeredImage(int width, int height, ImageBaseType baseType);
// Frees the record, its map and every layer still in its lists.
void FreeLayeredImage(LayeredImage* image);

// A new opaque layer not yet in the image's lists, or null for a kind outside 0..5, no image, a
// side not above 0, an opacity outside 0..100 percent or a mode outside 0..15. The name is not kept.
// With `writerFillsPixels` the colour bytes are left to a reader that stores every pixel of every
// row (or frees the layer); otherwise they start at zero.
ImageLayer* CreateImageLayer(LayeredImage* image, int width, int height, int type, double opacityPercent, int mode,
    const char* name, bool writerFillsPixels = false);
// The unchecked creator: null when a side is not above 0 or the pixels cannot be had.
ImageLayer* NewImageLayer(LayeredImage* image, int width, int height, DrawableType type, const char* name,
    int opacity, int mode, bool writerFillsPixels = false);
void FreeImageLayer(ImageLayer* layer);

// Puts the layer on top and makes it active; null (nothing done) when it is in the image already.
ImageLayer* AddLayer(LayeredImage* image, ImageLayer* layer, int position);
void RemoveLayer(LayeredImage* image, ImageLayer* layer);
// 0 for the top layer; -1 when absent.
int GetLayerIndex(const LayeredImage* image, const ImageLayer* layer);
void TranslateLayer(ImageLayer* layer, int dx, int dy);
void GetLayerOffsets(const ImageLayer* layer, int& x, int& y);
DrawableType LayerTypeWithAlpha(const ImageLayer* layer);
DrawableType BaseTypeWithAlpha(const LayeredImage* image);

// Takes 0..768 bytes of red, green, blue triples as the colour map (0 leaves no map).
void SetColormap(LayeredImage* image, int byteCount, const std::uint8_t* bytes);
// Keeps the old values unless both lie in 0.005..65536 dots per inch.
void SetImageResolution(LayeredImage* image, double x, double y);

// Merges the visible layers (bottom last in the list) into a new layer added on top; null for
// no layer, an empty rectangle, a layer its result cannot take, or no memory.
ImageLayer* MergeLayers(LayeredImage* image, const std::vector<ImageLayer*>& layers, MergeType type);
// Merges the visible layers over the whole canvas and frees every layer it started with.
ImageLayer* FlattenImage(LayeredImage* image);

// The colour (blue, green, red for source kind 0, one grey byte for kind 1) in the layer's kind
// (the canvas's kind with alpha without a layer).
void ConvertColorForLayer(const LayeredImage* image, const ImageLayer* layer, const std::uint8_t* source,
    std::uint8_t* out, int sourceKind);
// The background (black) in the layer's kind.
void GetBackgroundForLayer(const LayeredImage* image, const ImageLayer* layer, std::uint8_t* out);
int NearestColormapIndex(const std::uint8_t* colormap, int count, int red, int green, int blue);

// Calls the function with each item of the list, in list order, and the user value; the last
// call's result, nothing for an empty or missing list.
template <class List, class Function, class User>
auto ForEachListItem(const List* list, Function&& function, User&& user)
    -> std::optional<decltype(function(*std::begin(*list), user))>
{
    std::optional<decltype(function(*std::begin(*list), user))> last;
    if (list)
        for (const auto& item : *list)
            last = function(item, user);
    return last;
}

// Flattens the image and hands over the one picture (colour table from the map for 8 bits, blue,
// green, red bytes for 24), or null when nothing is visible. The layered image is freed either way.
CDibImage* TakeFlattenedPicture(LayeredImage* image);

} // namespace app
