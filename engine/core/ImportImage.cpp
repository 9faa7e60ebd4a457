// The layered import image: layers, masks, merging through the pixel engine's compositing and
// the hand-over of the flattened result.
#include "engine/core/ImportImage.h"

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "platform/gdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Indexed by ImportLayerType. The counts describe the interleaved rows given to
// WriteImportLayerRows and include the alpha byte, although the layer's image keeps alpha in a
// plane of its own.
constexpr int kBytesPerPixel[6] = { 3, 4, 1, 2, 1, 2 };
// Larger layers are refused before their pixels are allocated.
constexpr long long kMaxSide = 65535;
// This is 67,108,864 pixels: 8192 by 8192 just fits, and at the full width of 65535 a layer may
// have 1024 rows but not 1025.
constexpr long long kMaxPixels = 1LL << 26;

// Holds the one compositing function for the whole program. While it is null, MergeImportLayers
// refuses to merge.
ImportCombiner& Combiner()
{
    static ImportCombiner combiner = nullptr;
    return combiner;
}

// Drops the pointer from the list without deleting the layer; a layer that is not listed changes
// nothing.
void Erase(std::vector<ImportLayer*>& list, const ImportLayer* layer)
{
    list.erase(std::remove(list.begin(), list.end(), layer), list.end());
}

bool Contains(const std::vector<ImportLayer*>& list, const ImportLayer* layer)
{
    return std::find(list.begin(), list.end(), layer) != list.end();
}

int ClampOffset(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

bool IsGrey(ImportLayerType type) { return type == kImportGrey || type == kImportGreyAlpha; }
bool IsIndexed(ImportLayerType type) { return type == kImportIndexed || type == kImportIndexedAlpha; }

// A box as left, top, right, bottom in 64 bits: offsets near the ends of the range stay exact.
struct Box {
    long long left = 0, top = 0, right = 0, bottom = 0;
    // Right and bottom are exclusive, so boxes that only touch have an empty intersection.
    bool Empty() const { return right <= left || bottom <= top; }
};

Box LayerBox(const ImportLayer& layer)
{
    // Widened before the addition, since an offset near INT_MAX plus the width would overflow an
    // int.
    return { layer.x, layer.y, static_cast<long long>(layer.x) + layer.width,
        static_cast<long long>(layer.y) + layer.height };
}

Box Intersect(const Box& a, const Box& b)
{
    // Boxes that lie apart give a right edge left of the left edge, or a bottom above the top,
    // which Empty reports.
    return { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
}

// The colour's bytes in a layer of the given kind (red first for colour kinds).
void ConvertColorForLayer(const ImportImage& image, ImportLayerType type, platform::COLORREF colour, std::uint8_t* out)
{
    // Writes three bytes for colour kinds and one for grey and indexed kinds. Alpha is not
    // written, so a buffer of three bytes is enough.
    const int r = platform::GetRValue(colour), g = platform::GetGValue(colour), b = platform::GetBValue(colour);
    if (IsGrey(type)) {
        // The weights add up to 1 and the cast cuts off the fraction. The small addend keeps a sum
        // such as white's 76.5 + 150.45 + 28.05 from falling to 254 through rounding error.
        out[0] = static_cast<std::uint8_t>(0.30 * r + 0.59 * g + 0.11 * b + 0.001);
    } else if (IsIndexed(type)) {
        out[0] = static_cast<std::uint8_t>(NearestColormapIndex(image.colormap, image.colorCount, r, g, b));
    } else {
        out[0] = static_cast<std::uint8_t>(r);
        out[1] = static_cast<std::uint8_t>(g);
        out[2] = static_cast<std::uint8_t>(b);
    }
}

// Builds one row and copies it to each line, which leaves row padding and the alpha plane
// untouched. The byte count must match the layer image's colour bytes per pixel.
void FillLayer(ImportLayer& layer, const std::uint8_t* pixel, int colourBytes)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(layer.width) * colourBytes);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = pixel[i % colourBytes];
    for (int y = 0; y < layer.height; ++y)
        if (std::uint8_t* out = layer.image->GetPixelAddress(0, y))
            std::memcpy(out, row.data(), row.size());
}

// The pixel engine's operation for the merged layer's kind and the source's bytes per pixel;
// false where the two do not combine.
bool CombineKindFor(ImportLayerType merged, int sourceBytes, ImportCombineKind* kind)
{
    // The source is judged by its byte count alone, where 2 and 4 mean that alpha is present. One
    // byte may be grey or indexed, so the merged type decides how it is read.
    switch (merged) {
    case kImportRgb:
        if (sourceBytes == 3 || sourceBytes == 4)
            *kind = sourceBytes == 3 ? kImportColorOntoColor : kImportColorAlphaOntoColor;
        return sourceBytes == 3 || sourceBytes == 4;
    case kImportRgbAlpha:
        if (sourceBytes == 3 || sourceBytes == 4)
            *kind = sourceBytes == 3 ? kImportColorOntoColorAlpha : kImportColorAlphaOntoColorAlpha;
        return sourceBytes == 3 || sourceBytes == 4;
    // Grey shares its operations with colour; the kind tells only which side has alpha, not how
    // many colour bytes there are.
    case kImportGrey:
        if (sourceBytes == 1 || sourceBytes == 2)
            *kind = sourceBytes == 1 ? kImportColorOntoColor : kImportColorAlphaOntoColor;
        return sourceBytes == 1 || sourceBytes == 2;
    case kImportGreyAlpha:
        if (sourceBytes == 1 || sourceBytes == 2)
            *kind = sourceBytes == 1 ? kImportColorOntoColorAlpha : kImportColorAlphaOntoColorAlpha;
        return sourceBytes == 1 || sourceBytes == 2;
    case kImportIndexed:
        if (sourceBytes == 1 || sourceBytes == 2)
            *kind = sourceBytes == 1 ? kImportIndexedOntoIndexed : kImportIndexedAlphaOntoIndexed;
        return sourceBytes == 1 || sourceBytes == 2;
    case kImportIndexedAlpha:
        *kind = kImportIndexedAlphaOntoIndexedAlpha;
        return sourceBytes == 2;
    }
    return false;
}

} // namespace

bool LayerSizeAllowed(long long width, long long height)
{
    // The sides are tested first, so the product is at most 65535 times 65535 and stays exact in
    // 64 bits.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// These are defined where CDibImage is a complete type, which a unique_ptr needs in order to
// destroy what it holds.
ImportLayerMask::ImportLayerMask() = default;
ImportLayerMask::~ImportLayerMask() = default;
ImportLayer::ImportLayer() = default;
ImportLayer::~ImportLayer() = default;

void SetImportCombiner(ImportCombiner combiner) { Combiner() = combiner; }

ImportImage* NewImportImage(int width, int height, int baseType)
{
    if (!LayerSizeAllowed(width, height) || baseType < kImportBaseRgb || baseType > kImportBaseIndexed)
        return nullptr;
    // The caller owns the image until it is given to FreeImportImage or TakeFlattenedImportImage.
    auto* image = new ImportImage;
    image->width = width;
    image->height = height;
    image->baseType = static_cast<ImportBaseType>(baseType);
    return image;
}

void SetImportResolution(ImportImage* image, double horizontal, double vertical)
{
    if (!image)
        return;
    // Both comparisons are false for a NaN, so it is refused too. One value out of range leaves
    // both resolutions as they were.
    const auto inRange = [](double v) { return v >= 0.005 && v <= 65536.0; };
    if (!inRange(horizontal) || !inRange(vertical))
        return;
    if (std::abs(horizontal - image->resolutionX) < 0.00001 && std::abs(vertical - image->resolutionY) < 0.00001)
        return;
    image->resolutionX = horizontal;
    image->resolutionY = vertical;
}

void SetImportUnit(ImportImage* image, int unit)
{
    if (image)
        image->unit = unit;
}

ImportLayer* NewImportLayer(
    ImportImage* image, int width, int height, int type, double opacityPercent, int mode, const char* /*name*/)
{
    // The opacity test is written as a negated range so that a NaN fails it. The type is checked
    // before it indexes the byte table.
    if (!image || !LayerSizeAllowed(width, height) || type < kImportRgb || type > kImportIndexedAlpha
        || !(opacityPercent >= 0 && opacityPercent <= 100) || mode < 0 || mode > 15)
        return nullptr;
    auto layer = std::make_unique<ImportLayer>();
    layer->width = width;
    layer->height = height;
    layer->type = static_cast<ImportLayerType>(type);
    layer->bytesPerPixel = kBytesPerPixel[type];
    layer->hasAlpha = type == kImportRgbAlpha || type == kImportGreyAlpha || type == kImportIndexedAlpha;
    // The fraction is cut off: 50 percent gives 127.5 and is stored as 127, while 100 percent
    // gives 255.
    layer->opacity = static_cast<int>(opacityPercent * 255 * 0.01);
    layer->mode = mode;
    layer->image = std::make_unique<CDibImage>();
    const bool rgb = type == kImportRgb || type == kImportRgbAlpha;
    // Grey kinds keep a grey colour table whether or not they carry alpha, so that a grey result
    // shows as grey.
    const int made = rgb ? layer->image->Create(width, height, 24)
        : IsGrey(layer->type) ? layer->image->CreateGray8(width, height)
                              : layer->image->Create(width, height, 8);
    if (!made || (layer->hasAlpha && !layer->image->CreateAlpha(255)))
        return nullptr;
    // The caller owns the new layer and it is in no list yet. The image argument was only tested
    // for null; AddImportLayer makes the link.
    return layer.release();
}

ImportLayer* AddImportLayer(ImportImage* image, ImportLayer* layer, int /*position*/)
{
    // A layer listed twice would be freed twice by FreeImportImage, so a second add is refused.
    if (!image || !layer || Contains(image->layers, layer))
        return nullptr;
    // The front of the list is the top of the picture, and each new layer goes there whatever
    // position is asked for. Layers must therefore be added from the bottom up.
    image->layers.insert(image->layers.begin(), layer);
    image->stack.insert(image->stack.begin(), layer);
    layer->owner = image;
    image->active = layer;
    return layer;
}

// Makes a mask of the layer's size that is not yet attached. The caller owns it until
// AddImportLayerMask accepts it.
ImportLayerMask* CreateImportLayerMask(const ImportLayer* layer, int kind)
{
    if (!layer || !layer->image)
        return nullptr;
    auto mask = std::make_unique<ImportLayerMask>();
    mask->width = layer->width;
    mask->height = layer->height;
    // The offset has to match the layer's, because merging leaves out a mask that lies elsewhere.
    mask->x = layer->x;
    mask->y = layer->y;
    mask->image = std::make_unique<CDibImage>();
    if (!mask->image->CreateGray8(layer->width, layer->height))
        return nullptr;
    for (int y = 0; y < layer->height; ++y) {
        std::uint8_t* row = mask->image->GetPixelAddress(0, y);
        if (!row)
            return nullptr;
        // Alpha rows are exactly one layer width long, while the DIB row is found through
        // GetPixelAddress. Asking for alpha on a layer without it gives a white mask of 255.
        if (kind == kMaskFromAlpha && layer->image->alpha)
            std::memcpy(row, layer->image->alpha + static_cast<std::size_t>(y) * layer->width,
                static_cast<std::size_t>(layer->width));
        else
            std::memset(row, kind == kMaskBlack ? 0 : 255, static_cast<std::size_t>(layer->width));
    }
    return mask.release();
}

ImportLayerMask* AddImportLayerMask(ImportImage* /*image*/, ImportLayer* layer, ImportLayerMask* mask)
{
    // Only a colour layer with alpha can take a mask, one at most and of its own size. On a null
    // return the mask still belongs to the caller.
    if (!layer || !mask || layer->mask || !layer->image || layer->image->bitsPerPixel <= 8 || !layer->image->alpha
        || mask->width != layer->width || mask->height != layer->height)
        return nullptr;
    mask->apply = true;
    mask->show = false;
    // From here the layer owns the mask and deletes it with itself.
    layer->mask.reset(mask);
    return mask;
}

// Meant for a mask that was never attached; one that a layer owns would be deleted again with the
// layer.
void FreeImportLayerMask(ImportLayerMask* mask) { delete mask; }

void TranslateImportLayer(ImportLayer* layer, int dx, int dy)
{
    if (!layer)
        return;
    // The sum is made in 64 bits and then clamped: a layer at INT_MAX moved by 10 stays at INT_MAX
    // instead of wrapping round.
    layer->x = ClampOffset(static_cast<long long>(layer->x) + dx);
    layer->y = ClampOffset(static_cast<long long>(layer->y) + dy);
    // The mask moves by the same step, as a differing offset would make MergeImportLayers ignore
    // it.
    if (layer->mask) {
        layer->mask->x = ClampOffset(static_cast<long long>(layer->mask->x) + dx);
        layer->mask->y = ClampOffset(static_cast<long long>(layer->mask->y) + dy);
    }
}

void WriteImportLayerRows(ImportLayer* layer, int firstRow, int count, const std::uint8_t* pixels)
{
    if (!layer || !layer->image || !pixels)
        return;
    // Input pixels are interleaved with alpha last, so a grey pixel with alpha has 2 bytes, of
    // which 1 is colour.
    const int colourBytes = layer->hasAlpha ? layer->bytesPerPixel - 1 : layer->bytesPerPixel;
    const std::size_t rowBytes = static_cast<std::size_t>(layer->width) * layer->bytesPerPixel;
    for (int i = 0; i < count; ++i) {
        const long long y = static_cast<long long>(firstRow) + i;
        // Rows outside the layer are skipped but still count in the input. With a first row of -1,
        // the first input row is dropped and the second lands in row 0.
        if (y < 0 || y >= layer->height)
            continue;
        const std::uint8_t* in = pixels + static_cast<std::size_t>(i) * rowBytes;
        std::uint8_t* out = layer->image->GetPixelAddress(0, static_cast<int>(y));
        if (!out)
            continue;
        if (!layer->hasAlpha) {
            std::memcpy(out, in, rowBytes);
            continue;
        }
        // Splits each input pixel: the colour bytes go to the DIB and the last byte to the alpha
        // plane, which has no row padding.
        std::uint8_t* alpha = layer->image->alpha + static_cast<std::size_t>(y) * layer->width;
        for (int x = 0; x < layer->width; ++x, in += layer->bytesPerPixel, out += colourBytes) {
            std::memcpy(out, in, static_cast<std::size_t>(colourBytes));
            alpha[x] = in[colourBytes];
        }
    }
}

void WriteImportMaskRows(ImportLayerMask* mask, int firstRow, int count, const std::uint8_t* values)
{
    if (!mask || !mask->image || !values)
        return;
    // Input rows are mask-width bytes each without padding, and those outside the mask are skipped
    // as for layers.
    for (int i = 0; i < count; ++i) {
        const long long y = static_cast<long long>(firstRow) + i;
        if (y < 0 || y >= mask->height)
            continue;
        if (std::uint8_t* out = mask->image->GetPixelAddress(0, static_cast<int>(y)))
            std::memcpy(out, values + static_cast<std::size_t>(i) * mask->width, static_cast<std::size_t>(mask->width));
    }
}

void SetImportColormap(ImportImage* image, const std::uint8_t* bytes, int length)
{
    // Takes whole triples for up to 256 colours; any other length leaves the old colour map in
    // place.
    if (!image || !bytes || length < 0 || length > 768 || length % 3 != 0)
        return;
    // Cleared first so that entries past a shorter map are black rather than left from the last
    // one; the final colour table is built from all 256.
    std::memset(image->colormap, 0, sizeof image->colormap);
    std::memcpy(image->colormap, bytes, static_cast<std::size_t>(length));
    image->colorCount = length / 3;
}

int NearestColormapIndex(const std::uint8_t* colormap, int count, int red, int green, int blue)
{
    // Index 0 is also the answer for a null or empty map.
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; colormap && i < count && i < 256; ++i) {
        const long dr = colormap[3 * i] - red, dg = colormap[3 * i + 1] - green, db = colormap[3 * i + 2] - blue;
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lower index on a tie. For 250, 10, 10 and a map of black
        // and pure red, the distances are 62700 and 225, so index 1 wins.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The list runs from top to bottom, so its last entry is the bottom layer. On success the sources
// are taken out of the image but not freed, and the merged layer goes in on top. The list must not
// be the image's own, because removing layers changes that one during the loop.
ImportLayer* MergeImportLayers(ImportImage* image, const std::vector<ImportLayer*>& layers, int mergeType)
{
    if (!image || layers.empty() || !Combiner())
        return nullptr;
    const Box canvas { 0, 0, image->width, image->height };
    ImportLayer* bottom = layers.back();
    Box box;
    switch (mergeType) {
    case kMergeExpand:
    case kMergeClipToImage: {
        // The first box is taken whole: joining it with the empty starting box would pull the
        // origin in, stretching a layer at 50, 50 to start at 0, 0.
        bool first = true;
        for (const ImportLayer* layer : layers) {
            const Box b = LayerBox(*layer);
            box = first ? b
                        : Box { std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
                              std::max(box.bottom, b.bottom) };
            first = false;
        }
        if (mergeType == kMergeClipToImage)
            box = Intersect(box, canvas);
        break;
    }
    case kMergeClipToBottom:
        box = LayerBox(*bottom);
        break;
    case kMergeFlatten:
        box = canvas;
        break;
    default:
        return nullptr;
    }
    // A box past the range of a layer's offset or size cannot become a layer.
    if (box.Empty() || box.left < INT_MIN || box.top < INT_MIN
        || !LayerSizeAllowed(box.right - box.left, box.bottom - box.top))
        return nullptr;
    const int boxWidth = static_cast<int>(box.right - box.left), boxHeight = static_cast<int>(box.bottom - box.top);

    // A grey or colour bottom layer with alpha keeps its type, and the merge starts from a clear
    // canvas. Otherwise the type follows the image's base type and the canvas is the opaque
    // background colour.
    const bool clearBase = bottom->hasAlpha && !IsIndexed(bottom->type);
    const ImportLayerType mergedType = clearBase ? bottom->type
        : image->baseType == kImportBaseGrey      ? kImportGrey
        : image->baseType == kImportBaseIndexed   ? kImportIndexed
                                                  : kImportRgb;
    // Held by a unique_ptr so that each failure below frees it; it is released only once the image
    // lists it.
    std::unique_ptr<ImportLayer> merged(NewImportLayer(image, boxWidth, boxHeight, mergedType, 100, 0, "merged layer"));
    if (!merged)
        return nullptr;
    merged->x = static_cast<int>(box.left);
    merged->y = static_cast<int>(box.top);
    // The bottom layer's mode may be changed for the merge, so the loop below leaves by break
    // rather than return and always reaches the line that restores it.
    const int savedMode = bottom->mode;
    if (clearBase) {
        // New layers start with an alpha of 255, which has to become 0 for a clear canvas.
        std::memset(merged->image->alpha, 0, merged->image->alphaSize);
        if (bottom->mode != 1) // dissolve keeps its speckle over the clear canvas
            bottom->mode = 0;
    } else {
        std::uint8_t fill[3] = {};
        ConvertColorForLayer(*image, mergedType, GetEngineSettings().backgroundColor, fill);
        // The merged type has no alpha on this branch, so its bytes per pixel are exactly its
        // colour bytes.
        FillLayer(*merged, fill, merged->bytesPerPixel);
    }

    bool ok = true;
    // Walks from the bottom up, as each layer is laid over the result of those below it.
    for (auto it = layers.rbegin(); ok && it != layers.rend(); ++it) {
        ImportLayer* layer = *it;
        ImportCombineKind kind {};
        // One layer that does not fit fails the whole merge, even if it lies outside the box,
        // because this test comes first.
        if (!CombineKindFor(mergedType, layer->bytesPerPixel, &kind)) {
            ok = false;
            break;
        }
        const Box part = Intersect(LayerBox(*layer), box);
        if (part.Empty())
            continue;
        ImportCombineJob job;
        job.target = merged->image.get();
        // Target and source offsets are both measured from the shared part. With the box starting
        // at 10 and a 20 wide layer at 4, the target starts at 0, the source at 6, and 14 columns
        // are combined if the box reaches that far.
        job.targetX = static_cast<int>(part.left - box.left);
        job.targetY = static_cast<int>(part.top - box.top);
        job.source = layer->image.get();
        job.sourceX = static_cast<int>(part.left - layer->x);
        job.sourceY = static_cast<int>(part.top - layer->y);
        job.width = static_cast<int>(part.right - part.left);
        job.height = static_cast<int>(part.bottom - part.top);
        job.opacity = layer->opacity;
        job.mode = layer->mode;
        job.kind = kind;
        const ImportLayerMask* mask = layer->mask.get();
        // The job has a single source offset and none for the mask, so a mask is used only when it
        // lies exactly on its layer.
        if (mask && mask->apply && mask->x == layer->x && mask->y == layer->y)
            job.mask = mask->image.get();
        ok = Combiner()(job);
    }
    bottom->mode = savedMode;
    if (!ok)
        return nullptr;
    // Done only after every layer was combined, so a failed merge leaves the image's lists as they
    // were.
    for (ImportLayer* layer : layers)
        RemoveImportLayer(image, layer);
    merged->visible = true;
    AddImportLayer(image, merged.get(), 0);
    return merged.release();
}

ImportLayer* FlattenImportImage(ImportImage* image)
{
    if (!image)
        return nullptr;
    // Keeps the order from top to bottom that merging expects.
    std::vector<ImportLayer*> visible;
    for (ImportLayer* layer : image->layers)
        if (layer->visible)
            visible.push_back(layer);
    if (visible.empty())
        return nullptr;
    // Copied before the merge, which edits the image's list. The copy holds the hidden layers too
    // and lacks the merged one.
    const std::vector<ImportLayer*> all = image->layers;
    ImportLayer* merged = MergeImportLayers(image, visible, kMergeFlatten);
    if (!merged)
        return nullptr;
    // Merged layers have no owner by now and are simply deleted; hidden ones are first taken off
    // the image's lists. The merged layer is not among them.
    for (ImportLayer* layer : all)
        FreeImportLayer(layer);
    return merged;
}

// The image is used up in any case, also when null comes back, so the caller must not touch it
// again. A returned result belongs to the caller.
CDibImage* TakeFlattenedImportImage(ImportImage* image)
{
    ImportLayer* merged = FlattenImportImage(image);
    CDibImage* result = nullptr;
    if (merged) {
        // Taken out of the layer so that freeing the layer below does not delete it.
        result = merged->image.release();
        // Layers hold red first, whereas a 24 bit DIB stores blue first.
        if (result->bitsPerPixel > 8) {
            if (HGLOBAL swapped = SwapRedBlue(result->dib))
                result->ReplaceDibHandle(swapped);
        } else if (merged->type == kImportIndexed || merged->type == kImportIndexedAlpha) {
            // Only indexed results need their colours filled in; a grey one keeps the grey table
            // it was created with. The lock ends with this block.
            platform::GlobalLockGuard lock(result->dib);
            if (lock) {
                // The colour table follows the header directly. Its entries run blue, green, red
                // and the map runs red, green, blue, so entry 5 takes map bytes 17, 16 and 15 in
                // that order.
                auto* table = reinterpret_cast<platform::RGBQUAD*>(lock.bytes() + DibHeaderSize(lock.data()));
                for (int i = 0; i < 256; ++i)
                    table[i] = { image->colormap[3 * i + 2], image->colormap[3 * i + 1], image->colormap[3 * i], 0 };
            }
        }
        FreeImportLayer(merged);
    }
    FreeImportImage(image);
    return result;
}

// Unlinks the layer without freeing it, so whoever calls this must keep or free it.
void RemoveImportLayer(ImportImage* image, ImportLayer* layer)
{
    if (!image || !layer)
        return;
    Erase(image->layers, layer);
    Erase(image->stack, layer);
    // The topmost remaining layer becomes active, or none when the stack is empty.
    if (image->active == layer)
        image->active = image->stack.empty() ? nullptr : image->stack.front();
    if (layer->owner == image)
        layer->owner = nullptr;
}

void FreeImportLayer(ImportLayer* layer)
{
    if (!layer)
        return;
    // Unlinking comes before the delete so that no list keeps a dead pointer. For a layer without
    // an owner the call returns at once.
    RemoveImportLayer(layer->owner, layer);
    delete layer;
}

void FreeImportImage(ImportImage* image)
{
    if (!image)
        return;
    // A copy is walked because FreeImportLayer erases each layer from the image's own list.
    const std::vector<ImportLayer*> left = image->layers;
    for (ImportLayer* layer : left)
        FreeImportLayer(layer);
    delete image;
}

} // namespace engine
