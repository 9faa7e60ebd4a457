// The engine's Paint Shop Pro reader: raster layers rebuilt in a layered import image and
// flattened, or a JPEG composite that comes before them; the creator texts, alpha channels and
// picture tube go to the document.
#include "engine/core/PspFile.h"

#include "engine/core/DibImage.h"
#include "engine/core/ImportImage.h"
#include "engine/core/JpegFile.h"
#include "engine/core/Services.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

using namespace platform;

namespace {

// Layer compares these with a channel's bitmapType: the first kind fills the last byte of each
// pixel, the second is skipped.
constexpr std::uint16_t kTransparencyMask = 1;
constexpr std::uint16_t kUserMask = 2;

// The paint mode of a layer's blend mode; -1 for a mode the engine does not have.
int PaintModeOfBlend(std::uint8_t blend)
{
    // The blend byte is the index, so 7 gives mode 3. Blends 11 and 12, and every value from 14
    // up, give -1, which Layer turns into a hidden layer.
    static const int kModes[] = { 0, 9, 10, 11, 12, 13, 14, 3, 4, 1, 5, -1, -1, 6 };
    return blend < std::size(kModes) ? kModes[blend] : -1;
}

// Collects what WalkPspFile finds. Attributes has to come first, because it creates the image the
// other callbacks use; a callback that returns false reports failure. The object owns image_ and
// composite_ until Result hands one of them on.
class PspRead : public PspVisitor {
public:
    PspRead(CImageDoc* document)
        : document_(document), services_(document ? GetDocumentServices() : nullptr)
    {
    }
    ~PspRead() override
    {
        // Result clears a member once its block has moved on, so only what was left behind, for
        // instance after a failed walk, is freed here.
        if (image_)
            FreeImportImage(image_);
        if (composite_)
            GlobalFree(composite_);
    }

    bool Attributes(const PspAttributes& a) override
    {
        depth_ = a.depth;
        grey_ = a.grey;
        compression_ = a.compression;
        // Grey is tested first, so an 8-bit grey file gets the grey base and not the indexed one.
        image_ = NewImportImage(a.width, a.height, grey_ ? kImportBaseGrey : depth_ == 8 ? kImportBaseIndexed : kImportBaseRgb);
        if (!image_)
            return false;
        SetImportResolution(image_, a.resolution, a.resolution);
        // The range test keeps the conversion to int defined; a NaN fails it as well and leaves
        // the document's resolution alone.
        if (services_ && a.resolution >= 0 && a.resolution < 2147483647.0)
            services_->SetResolution(document_, int(a.resolution), int(a.resolution));
        return true;
    }
    bool Palette(const std::vector<std::uint8_t>& rgb) override
    {
        // The size passed counts bytes, not colours: 256 colours of three bytes are 768.
        SetImportColormap(image_, rgb.data(), int(rgb.size()));
        return true;
    }
    // Once a composite has been decoded, the layers are no longer wanted.
    bool WantsLayers() override { return !composite_; }
    bool EmptyLayerBankAllowed() override { return true; }
    bool Layer(const PspLayerRecord& record) override;
    // AlphaChannel, Creator and Tube use services_ without testing it, so they depend on these
    // answers being false when there is no document.
    bool WantsAlphaChannels() override { return services_ != nullptr; }
    bool AlphaChannel(const PspAlphaRecord& alpha) override;
    bool WantsCreator() override { return services_ != nullptr; }
    bool Creator(const PspCreator& creator) override
    {
        const std::string comment = creator.Comment();
        if (!comment.empty())
            AddBlock("comment", comment);
        return true;
    }
    bool WantsTube() override { return services_ != nullptr; }
    bool Tube(const PspTube& tube) override
    {
        AddBlock("brush-pipe-parameters",
            BuildBrushPipeParameters(TubeBrushPipeParameters(tube, image_->width, image_->height)));
        return true;
    }
    bool JpegComposite(const std::uint8_t* bytes, std::size_t size) override
    {
        // A JPEG that does not decode is passed over without ending the walk, and a later one that
        // does decode replaces the block held so far.
        if (HGLOBAL dib = DecodeJpegMemory(bytes, size)) {
            if (composite_)
                GlobalFree(composite_);
            composite_ = dib;
        }
        return true;
    }

    CDibImage* Result();

private:
    // A text block with its terminating NUL.
    void AddBlock(const char* name, const std::string& text)
    {
        // The extra byte is the NUL that c_str() supplies: "abc" is stored as 4 bytes.
        if (NamedBlockStore* blocks = services_->DataBlocks(document_))
            blocks->AddBlock(NewNamedDataBlock(name, 1, std::uint32_t(text.size() + 1), text.c_str(), kBlockBytes));
    }

    CImageDoc* document_;
    DocumentServices* services_;
    ImportImage* image_ = nullptr;
    HGLOBAL composite_ = nullptr;
    int depth_ = 24;
    bool grey_ = false;
    PspCompression compression_ = kPspCompressNone;
};

// Adds the layer to image_ before its pixels are decoded, then gathers all channels in one
// interleaved buffer and writes that in a single call. A channel that fails to decode ends the
// read.
bool PspRead::Layer(const PspLayerRecord& record)
{
    const PspRect& rect = record.imageRect;
    // A layer without area is one transparent pixel whose channels are not read.
    const bool empty = rect.Width() == 0 || rect.Height() == 0;
    const std::int64_t width = empty ? 1 : rect.Width(), height = empty ? 1 : rect.Height();
    const PspLimits limits;
    // A negative side is not empty and is refused here. Both sides are checked before they are
    // multiplied in 64 bits.
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide
        || width * height > limits.maxPixels)
        return false;
    std::size_t channelBytes = 0;
    for (const PspChannel& channel : record.channels)
        channelBytes += channel.data.Left();
    // The bytes left in all channels together must be able to yield the area, which is tested
    // before memory is taken for the layer.
    if (!empty && !PspChannelCanHold(width * height, channelBytes, compression_))
        return false;
    const bool alpha = empty || record.bitmapCount > 1;
    int type = 0;
    if (grey_)
        type = alpha ? kImportGreyAlpha : kImportGrey;
    else if (depth_ == 24)
        type = alpha ? kImportRgbAlpha : kImportRgb;
    else if (depth_ == 8)
        type = alpha ? kImportIndexedAlpha : kImportIndexed;
    else
        return false;
    const int mode = PaintModeOfBlend(record.blend);
    // The percentage comes from a byte, so 51 becomes 20. A mode of -1 is passed as 0 and the
    // layer is hidden below.
    ImportLayer* layer = NewImportLayer(
        image_, int(width), int(height), type, record.opacity * 100.0 / 255, std::max(mode, 0), record.name.c_str());
    if (!layer)
        return false;
    // Until this succeeds the layer has to be freed here; afterwards it belongs to the image, so
    // the later failure return does not free it.
    if (!AddImportLayer(image_, layer, 0)) {
        FreeImportLayer(layer);
        return false;
    }
    // Sets the file's own byte, so the value does not depend on the trip through a percentage.
    layer->opacity = record.opacity;
    TranslateImportLayer(layer, rect.left, rect.top);
    layer->visible = record.visible != 0 && mode >= 0;
    layer->preserveTransparency = record.protectedAlpha != 0;

    const int step = layer->bytesPerPixel;
    // The zero fill makes the single pixel of an empty layer transparent and leaves 0 in any byte
    // no channel writes.
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * std::size_t(step), 0);
    for (const PspChannel& channel : record.channels) {
        // A user mask is no part of the layer's colour or transparency.
        if (empty || channel.bitmapType == kUserMask)
            continue;
        // With 4 bytes per pixel, transparency goes to byte 3, channel types 1, 2 and 3 go to
        // bytes 0, 1 and 2, and type 0 goes to byte 0.
        const int target = channel.bitmapType == kTransparencyMask ? step - 1
            : channel.channelType == 0                             ? 0
                                                                   : channel.channelType - 1;
        // A colour the layer's kind has no byte for is not stored.
        if (target >= step)
            continue;
        // Writes every step-th byte from target on: with step 4 and target 1, pixel 2 lands in
        // byte 9.
        if (!DecodePspChannel(channel, compression_, int(width), int(height), pixels.data() + target, step))
            return false;
    }
    WriteImportLayerRows(layer, 0, int(height), pixels.data());
    return true;
}

bool PspRead::AlphaChannel(const PspAlphaRecord& alpha)
{
    const int width = image_->width, height = image_->height;
    const PspRect& rect = alpha.savedRect;
    // The plane covers the whole picture, so whatever lies outside the saved rectangle stays 0.
    std::vector<std::uint8_t> plane(std::size_t(width) * std::size_t(height), 0);
    if (!alpha.channels.empty() && rect.Width() > 0 && rect.Height() > 0) {
        const PspChannel& channel = alpha.channels.front();
        if (!PspChannelCanHold(rect.Width() * rect.Height(), channel.data.Left(), compression_))
            return false;
        // Decoded at the rectangle's own width and then moved to picture coordinates: with left 10
        // and top 5, picture pixel (12, 6) comes from row 1, column 2.
        std::vector<std::uint8_t> values(std::size_t(rect.Width() * rect.Height()));
        if (!DecodePspChannel(channel, compression_, int(rect.Width()), int(rect.Height()), values.data(), 1))
            return false;
        // Only the part of the rectangle on the picture is kept.
        for (std::int64_t y = std::max<std::int64_t>(rect.top, 0); y < std::min<std::int64_t>(rect.bottom, height); ++y)
            for (std::int64_t x = std::max<std::int64_t>(rect.left, 0); x < std::min<std::int64_t>(rect.right, width); ++x)
                plane[std::size_t(y * width + x)] = values[std::size_t((y - rect.top) * rect.Width() + (x - rect.left))];
    }
    services_->AddChannel(document_, alpha.name.c_str(), 255, width, height, plane.data());
    return true;
}

// The flattened layers win; the composite serves only when they give no image.
CDibImage* PspRead::Result()
{
    CDibImage* result = image_ ? TakeFlattenedImportImage(image_) : nullptr;
    // Cleared whether or not flattening succeeded, so the destructor does not free the image
    // again.
    image_ = nullptr;
    if (result || !composite_)
        return result;
    auto attached = std::make_unique<CDibImage>();
    if (!attached->Attach(composite_))
        return nullptr;
    // The new image owns the block now, and the destructor must not free it too.
    composite_ = nullptr;
    return attached.release();
}

} // namespace

void InitBrushPipeParameters(BrushPipeParameters& parameters) { parameters = BrushPipeParameters {}; }

std::string BuildBrushPipeParameters(const BrushPipeParameters& parameters) { return BrushPipeText(parameters); }

CDibImage* ReadPspFile(const std::string& path, CImageDoc* document)
{
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    PspRead read(document);
    // The callbacks write to the document during the walk, so a failure here does not take back
    // what it already received.
    if (!WalkPspFile(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), read))
        return nullptr;
    return read.Result();
}

} // namespace engine
