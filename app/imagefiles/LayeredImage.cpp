// The layered picture of layered imports, its flattening through the blend modes, and the
// hand-over of the flattened layer as one picture.
#include "app/imagefiles/LayeredImage.h"

#include "app/image/CDibImage.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/BlendModes.h"
#include "app/imagefiles/PixelRegion.h"

#include <algorithm>
#include <cmath>

namespace app {

using namespace platform;

namespace {

// Indexed by DrawableType, so the order must match the enum. A value counts colour bytes plus one
// for alpha: kDrawableRgbAlpha (1) gives 4.
constexpr int kBytesPerPixel[6] = { 3, 4, 1, 2, 1, 2 };
constexpr int kAllChannels[4] = { 1, 1, 1, 1 };

// remove only shifts the kept entries forward, so the erase is needed to shorten the list. A layer
// that is absent leaves the list as it was, which lets callers remove without checking first.
void Erase(std::vector<ImageLayer*>& list, const ImageLayer* layer)
{
    list.erase(std::remove(list.begin(), list.end(), layer), list.end());
}

} // namespace

// These are defined here rather than in the header because the header only declares CDibImage, and
// a unique_ptr needs the complete type to destroy what it holds.
ImageLayer::ImageLayer() = default;
ImageLayer::~ImageLayer() = default;
ImageLayer& ImageLayer::operator=(ImageLayer&&) = default;

LayeredImage* NewLayeredImage(int width, int height, ImageBaseType baseType)
{
    // The caller owns the record until it goes to FreeLayeredImage or TakeFlattenedPicture.
    auto* image = new LayeredImage;
    image->width = width;
    image->height = height;
    image->baseType = baseType;
    // The map starts as 768 zero bytes, but colorCount stays 0 until SetColormap, so colour
    // lookups before that give index 0.
    if (baseType == kBaseIndexed)
        image->colormap.assign(768, 0);
    return image;
}

void FreeLayeredImage(LayeredImage* image)
{
    if (!image)
        return;
    // Only this list is walked. AddLayer puts a layer in both lists, so freeing from layerStack as
    // well would delete it twice.
    for (ImageLayer* layer : image->layers)
        FreeImageLayer(layer);
    delete image;
}

ImageLayer* NewImageLayer(LayeredImage* image, int width, int height, DrawableType type, const char* /*name*/,
    int opacity, int mode, bool writerFillsPixels)
{
    // The kind must be checked before it indexes kBytesPerPixel below. The image is only stored as
    // the owner and may be null here.
    if (width <= 0 || height <= 0 || type < kDrawableRgb || type > kDrawableIndexedAlpha)
        return nullptr;
    auto layer = std::make_unique<ImageLayer>();
    layer->width = width;
    layer->height = height;
    layer->bytesPerPixel = kBytesPerPixel[type];
    layer->owner = image;
    layer->type = type;
    layer->hasAlpha = (type == kDrawableRgbAlpha || type == kDrawableGreyAlpha || type == kDrawableIndexedAlpha) ? 1 : 0;
    layer->pixels = std::make_unique<CDibImage>();
    const bool grey = type == kDrawableGrey || type == kDrawableGreyAlpha;
    const bool rgb = type == kDrawableRgb || type == kDrawableRgbAlpha;
    // The depth covers colour only. Alpha lives in a plane of its own made by CreateAlpha, so an
    // RGB layer with alpha has bytesPerPixel 4 but a 24-bit picture.
    const std::uint16_t depth = rgb ? 24 : 8;
    int created = 0;
    if (grey)
        created = writerFillsPixels ? layer->pixels->CreateGray8ForWriting(width, height)
                                    : layer->pixels->CreateGray8(width, height);
    else
        created = writerFillsPixels ? layer->pixels->CreateForWriting(width, height, depth)
                                    : layer->pixels->Create(width, height, depth);
    // Alpha starts at 255, fully opaque. On failure the unique_ptr frees the partly built layer.
    if (!created || (layer->hasAlpha && !layer->pixels->CreateAlpha(255)))
        return nullptr;
    layer->opacity = opacity;
    layer->mode = mode;
    return layer.release();
}

ImageLayer* CreateImageLayer(LayeredImage* image, int width, int height, int type, double opacityPercent, int mode,
    const char* name, bool writerFillsPixels)
{
    // The opacity test is written as a negated range so that a NaN, which fails both comparisons,
    // is refused too.
    if (!image || type < kDrawableRgb || type > kDrawableIndexedAlpha || width <= 0 || height <= 0
        || !(opacityPercent >= 0 && opacityPercent <= 100) || mode < 0 || mode > kModeDivide)
        return nullptr;
    // Percent becomes 0..255 with the fraction dropped: 100 gives 255, 50 gives 127.5 and so 127.
    return NewImageLayer(image, width, height, static_cast<DrawableType>(type), name,
        static_cast<int>(opacityPercent * 255 / 100), mode, writerFillsPixels);
}

void FreeImageLayer(ImageLayer* layer)
{
    delete layer;
}

ImageLayer* AddLayer(LayeredImage* image, ImageLayer* layer, int /*position*/)
{
    // The duplicate check matters because a layer listed twice would be freed twice by
    // FreeLayeredImage.
    if (!image || !layer || std::find(image->layers.begin(), image->layers.end(), layer) != image->layers.end())
        return nullptr;
    layer->owner = image;
    // The position is ignored: a new layer goes to the front, which is the top.
    image->layers.insert(image->layers.begin(), layer);
    Erase(image->layerStack, layer);
    image->layerStack.insert(image->layerStack.begin(), layer);
    image->activeLayer = layer;
    return layer;
}

void RemoveLayer(LayeredImage* image, ImageLayer* layer)
{
    // This only unlinks the layer. The caller still holds it and must free it or add it again.
    if (!image)
        return;
    Erase(image->layers, layer);
    Erase(image->layerStack, layer);
    if (image->activeLayer == layer)
        image->activeLayer = nullptr;
}

int GetLayerIndex(const LayeredImage* image, const ImageLayer* layer)
{
    if (!image)
        return -1;
    auto at = std::find(image->layers.begin(), image->layers.end(), layer);
    return at == image->layers.end() ? -1 : static_cast<int>(at - image->layers.begin());
}

void TranslateLayer(ImageLayer* layer, int dx, int dy)
{
    if (!layer)
        return;
    layer->offsetX += dx;
    layer->offsetY += dy;
    // The mask keeps offsets of its own, which have to move by the same amount to stay aligned
    // with the layer.
    if (layer->mask) {
        layer->mask->offsetX += dx;
        layer->mask->offsetY += dy;
    }
}

void GetLayerOffsets(const ImageLayer* layer, int& x, int& y)
{
    x = layer ? layer->offsetX : 0;
    y = layer ? layer->offsetY : 0;
}

DrawableType LayerTypeWithAlpha(const ImageLayer* layer)
{
    if (layer->hasAlpha)
        return layer->type;
    switch (layer->type) {
    case kDrawableGrey: return kDrawableGreyAlpha;
    case kDrawableIndexed: return kDrawableIndexedAlpha;
    default: return kDrawableRgbAlpha;
    }
}

DrawableType BaseTypeWithAlpha(const LayeredImage* image)
{
    switch (image->baseType) {
    case kBaseGrey: return kDrawableGreyAlpha;
    case kBaseIndexed: return kDrawableIndexedAlpha;
    default: return kDrawableRgbAlpha;
    }
}

void SetColormap(LayeredImage* image, int byteCount, const std::uint8_t* bytes)
{
    if (!image || byteCount < 0 || byteCount > 768 || (byteCount > 0 && !bytes))
        return;
    // The old map goes first, so a count of 0 leaves none. A shorter map is padded with zeros to
    // 768 bytes: 48 bytes give 16 colours and 720 zero bytes.
    image->colormap.clear();
    if (byteCount > 0) {
        image->colormap.assign(768, 0);
        std::copy(bytes, bytes + byteCount, image->colormap.begin());
    }
    image->colorCount = byteCount / 3;
}

void SetImageResolution(LayeredImage* image, double x, double y)
{
    // A change below 0.00001 on both axes counts as none. Otherwise both values must be in range,
    // or neither is stored.
    if (!image || (std::fabs(x - image->resolutionX) < 0.00001 && std::fabs(y - image->resolutionY) < 0.00001))
        return;
    if (x >= 0.005 && x <= 65536 && y >= 0.005 && y <= 65536) {
        image->resolutionX = x;
        image->resolutionY = y;
    }
}

int NearestColormapIndex(const std::uint8_t* colormap, int count, int red, int green, int blue)
{
    // The start is one above the largest possible squared distance, 3 * 255 * 255 = 195075, so any
    // entry can win. On a tie the lower index stays, and a null map or a count of 0 yields index
    // 0.
    int best = 0, bestDistance = 195076;
    for (int i = 0; colormap && i < count; ++i) {
        const int dr = red - colormap[3 * i], dg = green - colormap[3 * i + 1], db = blue - colormap[3 * i + 2];
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void ConvertColorForLayer(const LayeredImage* image, const ImageLayer* layer, const std::uint8_t* source,
    std::uint8_t* out, int sourceKind)
{
    // An unknown kind or source kind returns with the output untouched, so callers should
    // initialise it. Alpha is not written for any kind.
    const int kind = layer ? layer->type : BaseTypeWithAlpha(image);
    if (kind < 0 || kind > 5 || (sourceKind != 0 && sourceKind != 1))
        return;
    const std::uint8_t* map = image->colormap.empty() ? nullptr : image->colormap.data();
    if (sourceKind == 0) {
        const int blue = source[0], green = source[1], red = source[2];
        // The weights add up to 1. The 0.001 keeps a sum that floating point leaves just under a
        // whole number from being cut to the one below, so white stays 255 and not 254.
        if (kind == kDrawableGrey || kind == kDrawableGreyAlpha)
            out[0] = static_cast<std::uint8_t>(red * 0.30 + green * 0.59 + blue * 0.11 + 0.001);
        else if (kind == kDrawableIndexed || kind == kDrawableIndexedAlpha)
            out[0] = static_cast<std::uint8_t>(NearestColormapIndex(map, image->colorCount, red, green, blue));
        else
            std::copy(source, source + 3, out);
        return;
    }
    const int grey = source[0];
    if (kind == kDrawableGrey || kind == kDrawableGreyAlpha)
        out[0] = source[0];
    else if (kind == kDrawableIndexed || kind == kDrawableIndexedAlpha)
        out[0] = static_cast<std::uint8_t>(NearestColormapIndex(map, image->colorCount, grey, grey, grey));
    else
        out[0] = out[1] = out[2] = source[0];
}

void GetBackgroundForLayer(const LayeredImage* image, const ImageLayer* layer, std::uint8_t* out)
{
    const std::uint8_t black[3] = { 0, 0, 0 };
    ConvertColorForLayer(image, layer, black, out, 0);
}

ImageLayer* MergeLayers(LayeredImage* image, const std::vector<ImageLayer*>& layers, MergeType type)
{
    if (!image || layers.empty())
        return nullptr;
    // Lists run top first but compositing needs the bottom first. The copy also keeps the loop
    // below steady while RemoveLayer edits the image's own lists.
    const std::vector<ImageLayer*> bottomFirst(layers.rbegin(), layers.rend());
    ImageLayer* bottom = bottomFirst.front();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (type == kMergeFlatten) {
        x2 = image->width;
        y2 = image->height;
    } else if (type == kMergeClipToBottom) {
        x1 = bottom->offsetX;
        y1 = bottom->offsetY;
        x2 = x1 + bottom->width;
        y2 = y1 + bottom->height;
    } else {
        // The extremes let the first layer set all four edges. A layer at x -10 with width 30
        // gives -10..20 when expanding, and 0..20 once clipped to the canvas.
        x1 = y1 = INT32_MAX;
        x2 = y2 = INT32_MIN;
        for (const ImageLayer* l : layers) {
            x1 = std::min(x1, l->offsetX);
            y1 = std::min(y1, l->offsetY);
            x2 = std::max(x2, l->offsetX + l->width);
            y2 = std::max(y2, l->offsetY + l->height);
        }
        if (type == kMergeClipToCanvas) {
            x1 = std::clamp(x1, 0, image->width);
            x2 = std::clamp(x2, 0, image->width);
            y1 = std::clamp(y1, 0, image->height);
            y2 = std::clamp(y2, 0, image->height);
        }
    }
    // Right and bottom edges are exclusive, so equal edges mean nothing to draw, as when clipping
    // leaves layers that lie wholly off the canvas.
    if (x2 <= x1 || y2 <= y1)
        return nullptr;

    // A lone opaque layer over the whole rectangle, at full opacity in normal mode without a
    // mask, is its own result: compositing it onto the background would copy it unchanged.
    if (layers.size() == 1 && !bottom->hasAlpha && !bottom->mask && bottom->mode == kModeNormal
        && bottom->opacity == 255 && bottom->offsetX == x1 && bottom->offsetY == y1 && bottom->width == x2 - x1
        && bottom->height == y2 - y1
        && bottom->type == (image->baseType == kBaseGrey ? kDrawableGrey
                               : image->baseType == kBaseIndexed ? kDrawableIndexed
                                                                 : kDrawableRgb)) {
        // The layer leaves the lists before its contents move into a new object. The caller's
        // pointer stays valid as an empty shell, so FlattenImage can free it like any other source
        // layer without touching the result.
        RemoveLayer(image, bottom);
        auto result = std::make_unique<ImageLayer>();
        *result = std::move(*bottom);
        if (type == kMergeFlatten) {
            // Flattening also drops hidden layers from the lists without freeing them, so the
            // caller must have kept its own pointers, as FlattenImage does.
            image->layers.clear();
            image->layerStack.clear();
            image->activeLayer = nullptr;
        }
        bottom->pixels.reset();
        ImageLayer* added = AddLayer(image, result.release(), 0);
        // The flag came over with the move and may be 0, if the caller passed a hidden layer.
        added->visible = 1;
        return added;
    }

    // An opaque bottom makes an opaque result that starts as the background; a bottom with alpha
    // a transparent one onto which the bottom lands unchanged (a dissolving bottom keeps its mode).
    const bool opaque = !bottom->hasAlpha || bottom->type == kDrawableIndexed;
    std::unique_ptr<ImageLayer> result;
    // The bottom's mode may be changed for the compositing and is put back after the loop, also
    // when the loop stops early.
    const int savedMode = bottom->mode;
    if (opaque) {
        const DrawableType kind = image->baseType == kBaseGrey ? kDrawableGrey
            : image->baseType == kBaseIndexed                  ? kDrawableIndexed
                                                               : kDrawableRgb;
        result.reset(NewImageLayer(image, x2 - x1, y2 - y1, kind, "", 255, kModeNormal));
        if (!result)
            return nullptr;
        // For an indexed canvas this is the map entry nearest to black, which need not be index 0.
        std::uint8_t colour[4] = {};
        GetBackgroundForLayer(image, result.get(), colour);
        PixelRegion whole;
        PixelRegionInit(&whole, result->pixels.get(), 0, 0, result->width, result->height, 1);
        ColorRegion(&whole, colour);
    } else {
        result.reset(NewImageLayer(image, x2 - x1, y2 - y1, LayerTypeWithAlpha(bottom), "merged layer", 255, kModeNormal));
        if (!result)
            return nullptr;
        const std::uint8_t clear[4] = {};
        PixelRegion whole;
        PixelRegionInit(&whole, result->pixels.get(), 0, 0, result->width, result->height, 1);
        ColorRegion(&whole, clear);
        if (bottom->mode != kModeDissolve)
            bottom->mode = kModeNormal;
    }
    result->offsetX = x1;
    result->offsetY = y1;

    bool merged = true;
    for (ImageLayer* layer : bottomFirst) {
        // The kind depends on the result's type and the layer's bytes per pixel; a negative one
        // means the two cannot be combined. Layers already composited have left the image by then
        // and are not put back.
        const int kind = CombineKindFor(result->type, layer->bytesPerPixel);
        if (kind < 0) {
            merged = false;
            break;
        }
        // The layer is cut to the result's rectangle. With a result of 0..100, a layer at -20 with
        // width 50 gives x3 = 0 and x4 = 30, read from its column 20 and written at column 0. One
        // wholly outside collapses to zero size and is skipped, but still removed.
        const int x3 = std::clamp(layer->offsetX, x1, x2), y3 = std::clamp(layer->offsetY, y1, y2);
        const int x4 = std::clamp(layer->offsetX + layer->width, x1, x2);
        const int y4 = std::clamp(layer->offsetY + layer->height, y1, y2);
        if (x4 > x3 && y4 > y3) {
            PixelRegion r, s, m;
            PixelRegionInit(&r, result->pixels.get(), x3 - x1, y3 - y1, x4 - x3, y4 - y3, 1);
            PixelRegionInit(&s, layer->pixels.get(), x3 - layer->offsetX, y3 - layer->offsetY, x4 - x3, y4 - y3, 0);
            // The mask is read at the layer's coordinates, not at its own offset, so it has to
            // cover the same rectangle as the layer.
            if (layer->mask)
                PixelRegionInit(&m, layer->mask->pixels.get(), x3 - layer->offsetX, y3 - layer->offsetY, x4 - x3, y4 - y3, 0);
            // The result region is both backdrop and destination, so each layer blends onto what
            // the layers below have left.
            CompositeLayerRegion(&r, &s, &r, layer->mask ? &m : nullptr, nullptr, layer->opacity, layer->mode,
                kAllChannels, kind);
        }
        RemoveLayer(image, layer);
    }
    bottom->mode = savedMode;
    if (!merged)
        return nullptr;
    if (type == kMergeFlatten) {
        image->layers.clear();
        image->layerStack.clear();
        image->activeLayer = nullptr;
    }
    // AddLayer cannot refuse here, as the result is a new object that is in no list yet.
    ImageLayer* added = AddLayer(image, result.release(), 0);
    added->visible = 1;
    return added;
}

ImageLayer* FlattenImage(LayeredImage* image)
{
    if (!image)
        return nullptr;
    std::vector<ImageLayer*> visible;
    // A copy is needed because MergeLayers empties the image's lists, and hidden or already merged
    // layers could not be found for freeing afterwards.
    const std::vector<ImageLayer*> all = image->layers;
    for (ImageLayer* layer : all)
        if (layer->visible)
            visible.push_back(layer);
    ImageLayer* merged = MergeLayers(image, visible, kMergeFlatten);
    // The layers it started with go, merged or not; the image keeps at most the result.
    for (ImageLayer* layer : all) {
        // After an early failure the layers may still be listed, so each is unlinked before it is
        // freed. The merged layer is a separate object and is not among them.
        RemoveLayer(image, layer);
        FreeImageLayer(layer);
    }
    return merged;
}

CDibImage* TakeFlattenedPicture(LayeredImage* image)
{
    ImageLayer* layer = FlattenImage(image);
    if (!layer) {
        FreeLayeredImage(image);
        return nullptr;
    }
    // Unlinking keeps FreeLayeredImage from freeing the layer again, and the pixels are moved out
    // so that they outlive it.
    RemoveLayer(image, layer);
    std::unique_ptr<CDibImage> picture = std::move(layer->pixels);
    FreeImageLayer(layer);
    bool sound = true;
    if (picture->IsPaletted()) {
        GlobalLockGuard lock(picture->GetHandle());
        if (lock && !image->colormap.empty()) {
            // The smaller count keeps the copy inside the picture's colour table. Without a map,
            // as on a grey canvas that was given none, the table stays as it was created.
            const int entries = std::min<int>(image->colorCount, DibNumColors(lock.data()));
            RgbPaletteToColorTable(lock.bytes() + sizeof(BITMAPINFOHEADER), entries, image->colormap.data());
        }
    } else {
        // The picture is ours alone: its red and blue change places where they lie.
        std::uint8_t* bits = picture->LockBits();
        // If the bits cannot be locked the loop is skipped and null is returned; the unique_ptr
        // then frees the picture.
        sound = bits != nullptr;
        const platform::SIZE size = picture->GetSize();
        for (int y = 0; sound && y < size.cy; ++y) {
            std::uint8_t* row = picture->RowAddress(y, bits);
            for (int x = 0; x < size.cx; ++x, row += 3)
                std::swap(row[0], row[2]);
        }
        if (bits)
            picture->UnlockBits();
    }
    // The colour map is read above, so the image can only go now.
    FreeLayeredImage(image);
    return sound ? picture.release() : nullptr;
}

} // namespace app
