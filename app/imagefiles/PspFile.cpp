// Paint Shop Pro reading. The file is read whole and walked block by block; every block, chunk
// and channel is kept inside its parent and inside the file, and a layer's pixels are only
// allocated once its size is known to fit what its channel data can hold.
#include "app/imagefiles/PspFile.h"

#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "app/imagefiles/BlendModes.h"
#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/LayeredImage.h"
#include "app/imagefiles/PixelRegion.h"
#include "platform/codecdib.h"
#include "platform/files.h"
#include "platform/psp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

using namespace platform;

namespace {

constexpr std::int64_t kMaxSide = 1 << 17;

// The file's blend mode in the layered model; false for a mode the model does not have.
bool MapBlendMode(std::uint8_t code, int& mode)
{
    static const int kModes[] = { kModeNormal, kModeDarkenOnly, kModeLightenOnly, kModeHue, kModeSaturation,
        kModeColor, kModeValue, kModeMultiply, kModeScreen, kModeDissolve, kModeOverlay, -1, -1, kModeDifference };
    mode = code < std::size(kModes) ? kModes[code] : -1;
    if (mode >= 0)
        return true;
    mode = kModeNormal;
    return false;
}

DrawableType LayerKind(bool grey, int bitDepth, bool withAlpha)
{
    if (grey)
        return withAlpha ? kDrawableGreyAlpha : kDrawableGrey;
    if (bitDepth == 24)
        return withAlpha ? kDrawableRgbAlpha : kDrawableRgb;
    return withAlpha ? kDrawableIndexedAlpha : kDrawableIndexed;
}

int BytesPerPixel(DrawableType kind)
{
    switch (kind) {
    case kDrawableRgb:
        return 3;
    case kDrawableRgbAlpha:
        return 4;
    case kDrawableGreyAlpha:
    case kDrawableIndexedAlpha:
        return 2;
    default:
        return 1;
    }
}

class Reader : public PspVisitor {
public:
    explicit Reader(ImageDocument* doc)
        : document(doc)
    {
    }
    ~Reader() override
    {
        if (image)
            FreeLayeredImage(image);
        if (composite)
            GlobalFree(composite);
    }

    bool Attributes(const PspAttributes& a) override
    {
        compression = a.compression;
        bitDepth = a.depth;
        grey = a.grey;
        image = NewLayeredImage(a.width, a.height, grey ? kBaseGrey : a.depth == 8 ? kBaseIndexed : kBaseRgb);
        SetImageResolution(image, a.resolution, a.resolution);
        if (document && a.resolution >= 0 && a.resolution < 2147483647.0) {
            document->m_resolutionX = static_cast<int>(a.resolution);
            document->m_resolutionY = static_cast<int>(a.resolution);
        }
        return true;
    }
    bool Palette(const std::vector<std::uint8_t>& rgb) override
    {
        SetColormap(image, static_cast<int>(rgb.size()), rgb.data());
        image->colorCount = static_cast<int>(rgb.size() / 3);
        return true;
    }
    bool WantsLayers() override { return !compositeTaken; }
    bool Layer(const PspLayerRecord& record) override;
    bool WantsCreator() override { return document != nullptr; }
    bool Creator(const PspCreator& creator) override
    {
        const std::string comment = creator.Comment();
        if (!comment.empty())
            document->AddMetadataBlock(NewMetadataBlock("comment", 1, comment.c_str(), comment.size() + 1));
        return true;
    }
    bool WantsTube() override { return document != nullptr; }
    bool Tube(const PspTube& tube) override
    {
        const std::string text = BrushPipeText(TubeBrushPipeParameters(tube, image->width, image->height));
        document->AddMetadataBlock(NewMetadataBlock("brush-pipe-parameters", 1, text.c_str(), text.size() + 1));
        return true;
    }
    bool JpegComposite(const std::uint8_t* bytes, std::size_t size) override
    {
        if (HGLOBAL dib = DecodeJpegMemory(bytes, size)) {
            if (composite)
                GlobalFree(composite);
            composite = dib;
            compositeTaken = true;
        }
        return true;
    }

    ImageDocument* document = nullptr;
    LayeredImage* image = nullptr;
    PspCompression compression = kPspCompressNone;
    int bitDepth = 24;
    bool grey = false;
    HGLOBAL composite = nullptr; // the last full JPEG composite
    bool compositeTaken = false;
};

bool Reader::Layer(const PspLayerRecord& record)
{
    int mode = kModeNormal;
    const bool modeKnown = MapBlendMode(record.blend, mode);
    const PspRect& rect = record.savedRect;
    const bool empty = rect.Width() == 0 || rect.Height() == 0;
    const std::int64_t width = rect.Width() == 0 ? 1 : rect.Width(), height = rect.Height() == 0 ? 1 : rect.Height();
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPicturePixels)
        return false;
    // A layer's channels must be able to hold its pixels: a lying rectangle is refused before
    // any pixel memory is taken for it.
    std::size_t channelBytes = 0;
    for (const PspChannel& channel : record.channels)
        channelBytes += channel.data.Left() + 32;
    if (!empty && !PspChannelCanHold(width * height, channelBytes, compression))
        return false;
    const DrawableType kind = LayerKind(grey, bitDepth, empty || record.bitmapCount != 1);
    const int bytesPerPixel = BytesPerPixel(kind);

    ImageLayer* layer = CreateImageLayer(image, static_cast<int>(width), static_cast<int>(height), kind,
        record.opacity * 100.0 / 255, mode, record.name.c_str());
    if (!layer)
        return false;
    AddLayer(image, layer, 0);
    if (rect.left != 0 || rect.top != 0)
        TranslateLayer(layer, rect.left, rect.top);
    if (!record.visible || !modeKnown)
        layer->visible = 0;
    layer->keepTransparency = record.protectedAlpha;

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * bytesPerPixel));
    constexpr std::uint16_t kTransparencyMask = 1, kUserMask = 2;
    for (const PspChannel& channel : record.channels) {
        if (empty || channel.bitmapType == kUserMask)
            continue;
        const int target = channel.bitmapType == kTransparencyMask ? bytesPerPixel - 1
            : channel.channelType == 0                             ? 0
                                                                   : channel.channelType - 1;
        // A colour channel the layer's kind has no byte for is not stored.
        if (target >= bytesPerPixel)
            continue;
        if (!DecodePspChannel(channel, compression, static_cast<int>(width), static_cast<int>(height),
                pixels.data() + target, bytesPerPixel))
            return false;
    }
    PixelRegion region;
    PixelRegionInit(&region, layer->pixels.get(), 0, 0, static_cast<int>(width), static_cast<int>(height), 1);
    PixelRegionSetRect(&region, 0, 0, static_cast<int>(width), static_cast<int>(height), pixels.data());
    return true;
}

} // namespace

CDibImage* ReadPspFile(const std::string& path, ImageDocument* document)
{
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    Reader reader(document);
    PspLimits limits;
    limits.maxSide = kMaxSide;
    limits.maxPixels = kMaxPicturePixels;
    if (!WalkPspFile(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), reader, limits)
        || !reader.image)
        return nullptr;

    CDibImage* picture = nullptr;
    if (!reader.image->layers.empty()) {
        picture = TakeFlattenedPicture(reader.image);
        reader.image = nullptr;
    }
    if (!picture && reader.composite) {
        auto attached = std::make_unique<CDibImage>();
        if (attached->Attach(reader.composite)) {
            reader.composite = nullptr;
            picture = attached.release();
        }
    }
    return picture;
}

} // namespace app
