// The engine's PSD reader: grey and RGB layers rebuilt in a layered import image and flattened,
// or the merged image of a file without layers; extra alpha channels go to the document.
#include "engine/core/PsdFile.h"

#include "engine/core/DibImage.h"
#include "engine/core/ImportImage.h"
#include "engine/core/Services.h"
#include "platform/codecdib.h"
#include "platform/files.h"
#include "platform/psd.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

using namespace platform;

namespace {

// Turns a PSD file into one flattened engine image. ReadPsdFile splits the file's bytes into
// sections, and PsdRead checks the header, resources and layer records before it builds an
// ImportImage. With layers, AddLayer decodes each record into that image; without them, ReadMerged
// makes a single background layer from the merged planes. ReadMerged also runs for a layered file
// that names channels, just to pass the extra planes to the document. A failure at any step gives
// null, and PsdRead's destructor frees the unfinished image.
constexpr int kMaxLayers = 100;
constexpr int kMaxLayerChannels = 30;
constexpr int kMaxChannelNames = 30;
constexpr int kMaxGuides = 200;
// The format's own limit on a side, and a cap on what one picture may take.
constexpr std::int64_t kMaxSide = 30000;
// Two bytes of PackBits give at most 128 bytes.
constexpr std::int64_t kMaxPackBitsExpansion = 64;

// Channel ids in a layer record: colours count up from 0, while negative ids mark the alpha and
// the mask.
constexpr std::int16_t kTransparencyId = -1;
constexpr std::int16_t kLayerMaskId = -2;

// Several keys share a mode, as "over", "hLit" and "sLit" do with 5, and an unknown key falls back
// to 0, the mode of "norm". The key has no terminating zero, hence the comparison of exactly four
// bytes.
int PaintModeOfBlendKey(const char key[4])
{
    static const struct {
        char key[5];
        int mode;
    } kModes[] = { { "norm", 0 }, { "diss", 1 }, { "mul ", 3 }, { "scrn", 4 }, { "over", 5 }, { "hLit", 5 },
        { "sLit", 5 }, { "diff", 6 }, { "dark", 9 }, { "lite", 10 }, { "hue ", 11 }, { "sat ", 12 }, { "colr", 13 },
        { "lum ", 14 } };
    for (const auto& m : kModes)
        if (std::memcmp(m.key, key, 4) == 0)
            return m.mode;
    return 0;
}

// A size that passes also fits an int, which the casts after this check depend on.
bool SizeFits(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPicturePixels;
}

struct Resolution {
    std::int32_t horizontal = 0, vertical = 0; // 16.16 fixed
    std::int16_t widthUnit = 0;
};

// What the reader takes from the resources; false for a resource cut short or over its limits.
struct ResourceFacts {
    std::optional<Resolution> resolution;
    std::vector<std::string> channelNames;
};

// A length byte followed by that many characters. A length beyond the bytes left fails before
// anything is copied.
bool ReadCountedString(PsdCursor& in, std::string& text)
{
    std::uint8_t length = 0;
    if (!in.ReadU8(length) || length > in.Left())
        return false;
    text.assign(reinterpret_cast<const char*>(in.Here()), length);
    in.Skip(length);
    return true;
}

// Each resource is read through its own cursor, so bytes left over in one do not disturb the next.
// Unknown ids are passed over, but a known one that is malformed fails the whole file.
bool ReadResourceFacts(const PsdCursor& section, ResourceFacts& facts)
{
    std::vector<PsdResource> resources;
    if (!ReadPsdResources(section, resources))
        return false;
    for (PsdResource& r : resources) {
        PsdCursor& in = r.content;
        switch (r.id) {
        case 1005: {
            Resolution res;
            std::int16_t unit = 0, heightUnit = 0;
            // The unit after each resolution value is read just to step over it; the order of the
            // reads is the order of the fields.
            if (!in.Read32(res.horizontal) || !in.Read16(unit) || !in.Read16(res.widthUnit) || !in.Read32(res.vertical)
                || !in.Read16(unit) || !in.Read16(heightUnit))
                return false;
            facts.resolution = res;
            break;
        }
        case 1006:
            // Names follow one another until the resource is used up; one more than
            // kMaxChannelNames fails the file.
            while (in.Left() > 0) {
                std::string name;
                if (facts.channelNames.size() >= kMaxChannelNames || !ReadCountedString(in, name))
                    return false;
                facts.channelNames.push_back(name);
            }
            break;
        // Read for its form alone: the caption is dropped, but a length past the end fails the
        // file.
        case 1008: {
            std::string caption;
            if (!ReadCountedString(in, caption))
                return false;
            break;
        }
        case 1024: {
            std::int16_t layer = 0;
            if (!in.Read16(layer))
                return false;
            break;
        }
        case 1032: {
            std::uint32_t guides = 0;
            // Five bytes are skipped per guide, so 3 guides need 15 more bytes. The count is
            // checked first and widened before the multiplication.
            if (!in.Skip(12) || !in.ReadU32(guides) || guides > kMaxGuides || !in.Skip(std::uint64_t(guides) * 5))
                return false;
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// The channel of the record with the id, or null.
const PsdLayerChannel* FindChannel(const PsdLayerRecord& record, std::int16_t id)
{
    // If an id occurs twice, the first channel listed wins.
    for (const PsdLayerChannel& channel : record.channels)
        if (channel.id == id)
            return &channel;
    return nullptr;
}

// Whether a channel's data could hold `bytes` pixels' worth of samples at all; checked before
// the pixels are allocated so that a lying rectangle takes no memory.
bool DataCanHold(const PsdLayerChannel& channel, std::int64_t bytes)
{
    // 100 bytes of data can give at most 6400 samples; uncompressed data, at one byte each, stays
    // well below that.
    return bytes <= std::int64_t(channel.data.Size()) * kMaxPackBitsExpansion;
}

// The layer's colour channels in pixel order (colour first, then alpha); the record's channels
// are picked by their ids, so the order they are listed in does not matter.
bool LayerChannels(const PsdLayerRecord& record, bool rgb, std::vector<const PsdLayerChannel*>& picked)
{
    // Every colour must be there or the layer fails, while alpha may be missing. AddLayer tells
    // the cases apart by the number picked: 3 or 4 for RGB, 1 or 2 for grey.
    const int colours = rgb ? 3 : 1;
    for (std::int16_t id = 0; id < colours; ++id) {
        const PsdLayerChannel* channel = FindChannel(record, id);
        if (!channel)
            return false;
        picked.push_back(channel);
    }
    if (const PsdLayerChannel* alpha = FindChannel(record, kTransparencyId))
        picked.push_back(alpha);
    return true;
}

// The layer mask spread over the layer: the mask rectangle takes the mask's values, the rest
// shows the layer.
bool AttachLayerMask(ImportImage* image, ImportLayer* layer, const PsdLayerRecord& record,
    const PsdLayerChannel& channel, int depth)
{
    const std::int64_t maskWidth = record.MaskWidth(), maskHeight = record.MaskHeight();
    // An empty mask rectangle is no error; the layer stays unmasked.
    if (maskWidth == 0 || maskHeight == 0)
        return true;
    if (!SizeFits(maskWidth, maskHeight) || !DataCanHold(channel, maskWidth * maskHeight))
        return false;
    std::vector<std::uint8_t> values(std::size_t(maskWidth * maskHeight));
    if (!DecodePsdLayerChannel(channel.data, int(maskWidth), int(maskHeight), depth, values.data()))
        return false;
    const int width = layer->width, height = layer->height;
    std::vector<std::uint8_t> spread(std::size_t(width) * std::size_t(height), 255);
    // Moves mask coordinates into the layer's. With the layer's left at 10 and the mask's at 4 the
    // offset is -6: mask columns 0 to 5 fall outside and column 6 lands on layer column 0. The
    // subtraction is done in 64 bits so that extreme positions cannot overflow.
    const std::int64_t offsetX = std::int64_t(record.maskLeft) - record.left;
    const std::int64_t offsetY = std::int64_t(record.maskTop) - record.top;
    for (std::int64_t y = 0; y < maskHeight; ++y) {
        const std::int64_t ly = y + offsetY;
        if (ly < 0 || ly >= height)
            continue;
        for (std::int64_t x = 0; x < maskWidth; ++x) {
            const std::int64_t lx = x + offsetX;
            if (lx >= 0 && lx < width)
                spread[std::size_t(ly * width + lx)] = values[std::size_t(y * maskWidth + x)];
        }
    }
    ImportLayerMask* mask = CreateImportLayerMask(layer, kMaskWhite);
    if (!mask)
        return false;
    if (!AddImportLayerMask(image, layer, mask)) {
        // Only colour layers with alpha take a mask; the others show whole.
        FreeImportLayerMask(mask);
        return true;
    }
    WriteImportMaskRows(mask, 0, height, spread.data());
    return true;
}

bool AddLayer(ImportImage* image, const PsdLayerRecord& record, bool rgb, int depth)
{
    const std::int64_t width = record.Width(), height = record.Height();
    // A layer without area (a group marker, an empty layer) has no pixels to show.
    if (width == 0 || height == 0)
        return true;
    std::vector<const PsdLayerChannel*> channels;
    if (!SizeFits(width, height) || !LayerChannels(record, rgb, channels))
        return false;
    // 16-bit channels store two bytes a sample, though the decoded plane below has one byte per
    // pixel.
    const std::int64_t samples = width * height * (depth == 16 ? 2 : 1);
    // All channels are checked before the first allocation.
    for (const PsdLayerChannel* channel : channels)
        if (!DataCanHold(*channel, samples))
            return false;
    const bool alpha = channels.size() > (rgb ? 3u : 1u);
    const int type = rgb ? (alpha ? kImportRgbAlpha : kImportRgb) : (alpha ? kImportGreyAlpha : kImportGrey);
    const int step = int(channels.size());

    const std::size_t count = std::size_t(width) * std::size_t(height);
    // One plane is reused for each channel in turn, then spread into the interleaved pixels.
    std::vector<std::uint8_t> plane(count), pixels(count * std::size_t(step));
    for (int c = 0; c < step; ++c) {
        if (!DecodePsdLayerChannel(channels[std::size_t(c)]->data, int(width), int(height), depth, plane.data()))
            return false;
        for (std::size_t i = 0; i < count; ++i)
            pixels[i * std::size_t(step) + std::size_t(c)] = plane[i];
    }

    // The stored opacity of 0 to 255 is passed as a percentage: 51 becomes 20.
    ImportLayer* layer = NewImportLayer(image, int(width), int(height), type, record.opacity * 100.0 / 255,
        PaintModeOfBlendKey(record.blendKey), record.name.c_str());
    if (!layer)
        return false;
    // Until the image accepts the layer it must be freed here; after that a failure leaves it to
    // the image.
    if (!AddImportLayer(image, layer, 0)) {
        FreeImportLayer(layer);
        return false;
    }
    // Puts the stored value itself in place of what the percentage was turned into.
    layer->opacity = record.opacity;
    // A mask channel counts only when the record also describes a mask rectangle.
    if (const PsdLayerChannel* mask = FindChannel(record, kLayerMaskId); mask && record.hasMask)
        if (!AttachLayerMask(image, layer, record, *mask, depth))
            return false;
    TranslateImportLayer(layer, record.left, record.top);
    // Bit 0 of the flags protects transparency and bit 1 hides the layer, so flags of 2 give an
    // invisible one.
    layer->preserveTransparency = (record.flags & 1) != 0;
    layer->visible = (record.flags & 2) == 0;
    WriteImportLayerRows(layer, 0, int(height), pixels.data());
    return true;
}

// Bits of 1-bit rows (padded to whole bytes) as bytes: a set bit is black.
std::vector<std::uint8_t> ExpandBits(const std::vector<std::uint8_t>& packed, int planes, int rows, int columns)
{
    // Rounded up to whole bytes: 10 columns take 2.
    const std::size_t rowBytes = (std::size_t(columns) + 7) / 8;
    std::vector<std::uint8_t> out(std::size_t(planes) * std::size_t(rows) * std::size_t(columns));
    std::uint8_t* o = out.data();
    // The planes lie one after another, so their rows can be walked as a single run.
    for (std::size_t r = 0; r < std::size_t(planes) * std::size_t(rows); ++r) {
        const std::uint8_t* in = packed.data() + r * rowBytes;
        // The leftmost pixel is the highest bit: x = 9 reads byte 1 shifted right by 6.
        for (int x = 0; x < columns; ++x)
            *o++ = (in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    }
    return out;
}

// Holds references to the sections and their header, so both must outlive it. It owns image_ from
// its creation until Run hands it over for flattening.
class PsdRead {
public:
    PsdRead(const PsdSections& sections, CImageDoc* document)
        : s_(sections), h_(sections.header), document_(document), services_(GetDocumentServices())
    {
    }
    // Covers every early return of Run and ReadMerged, which leave image_ as it is.
    ~PsdRead()
    {
        if (image_)
            FreeImportImage(image_);
    }

    CDibImage* Run();

private:
    bool ReadMerged(bool layered);
    void AddDocumentChannels(const std::vector<std::uint8_t>& planes, int first, std::size_t planeSize);

    const PsdSections& s_;
    const PsdFileHeader& h_;
    CImageDoc* document_;
    DocumentServices* services_;
    ResourceFacts facts_;
    PsdLayerInfo layers_;
    ImportImage* image_ = nullptr;
};

CDibImage* PsdRead::Run()
{
    // Bounds the size before anything is allocated from it.
    if (h_.mode < kPsdModeBitmap || h_.mode > kPsdModeCmyk || !SizeFits(h_.columns, h_.rows))
        return nullptr;
    if (!ReadResourceFacts(s_.resources, facts_) || !ReadPsdLayerInfo(s_.layers, kMaxLayers, kMaxLayerChannels, layers_))
        return nullptr;
    if (s_.layers.Size() > 0 && layers_.fillsSection)
        std::fputs("PSD: Stern warning - no mask info.\n", stdout);

    const bool layered = !layers_.layers.empty();
    // Layers are rebuilt for grey and RGB at 8 or 16 bits; other layered files give null.
    if (layered) {
        if (h_.mode != kPsdModeGrey && h_.mode != kPsdModeRgb)
            return nullptr;
        if (h_.depth != 8 && h_.depth != 16)
            return nullptr;
        const bool rgb = h_.mode == kPsdModeRgb;
        image_ = NewImportImage(h_.columns, h_.rows, rgb ? kImportBaseRgb : kImportBaseGrey);
        if (!image_)
            return nullptr;
        if (facts_.resolution && document_) {
            const Resolution& r = *facts_.resolution;
            // Fixed point to real: a stored 4718592 divided by 65536 is 72.
            const double x = r.horizontal / 65536.0, y = r.vertical / 65536.0;
            SetImportResolution(image_, x, y);
            SetImportUnit(image_, r.widthUnit >= 1 && r.widthUnit <= 4 ? r.widthUnit : 0);
            const double scale = r.widthUnit == 2 ? 2.54 : 1.0;
            if (services_)
                services_->SetResolution(document_, int(x * scale), int(y * scale));
        }
        for (const PsdLayerRecord& record : layers_.layers)
            if (!AddLayer(image_, record, rgb, h_.depth))
                return nullptr;
    }
    // Without layers the merged planes are the picture itself; with layers they are wanted just
    // for the extra channels that have names.
    if ((!layered || !facts_.channelNames.empty()) && !ReadMerged(layered))
        return nullptr;
    CDibImage* result = TakeFlattenedImportImage(image_);
    // The flattening took the image over, so the destructor must not free it again.
    image_ = nullptr;
    return result;
}

bool PsdRead::ReadMerged(bool layered)
{
    // A copy of the cursor, so the section's own position stays put.
    PsdCursor in = s_.imageData;
    std::uint16_t compression = 0;
    if (!in.ReadU16(compression) || (h_.depth != 8 && !(h_.depth == 1 && h_.mode == kPsdModeBitmap)))
        return false;
    const int channels = h_.channels;
    int type = kImportGrey;
    switch (h_.mode) {
    case kPsdModeBitmap:
    case kPsdModeGrey:
        type = kImportGrey;
        break;
    case kPsdModeIndexed:
        type = kImportIndexed;
        break;
    case kPsdModeRgb:
        type = kImportRgb;
        break;
    case kPsdModeCmyk:
        // Four planes are C, M, Y and K; a fifth is taken as alpha.
        if (channels != 4 && channels != 5)
            return false;
        type = channels == 5 ? kImportRgbAlpha : kImportRgb;
        break;
    }
    // Indexed by the layer type constants, so renumbering those means reordering this table.
    static const int kBytes[] = { 3, 4, 1, 2, 1, 2 };
    const int bytes = kBytes[type];
    // CMYK must have its K plane present even though the pixels leave it out.
    const int colourPlanes = h_.mode == kPsdModeCmyk ? channels : bytes;
    if (channels < colourPlanes || channels < 1)
        return false;

    const std::int64_t rows = h_.rows, columns = h_.columns;
    const std::int64_t rowBytes = h_.depth == 1 ? (columns + 7) / 8 : columns;
    // Compression 1 puts a two-byte length per row and channel before the data: 3 channels of 100
    // rows take 600 bytes.
    const std::size_t counts = compression == 1 ? std::size_t(channels) * std::size_t(rows) * 2 : 0;
    // The first test keeps the unsigned subtraction from wrapping. An uneven size prints a warning
    // and the read goes on.
    if (counts <= in.Left() && (in.Left() - counts) % std::size_t(channels) != 0)
        std::fputs("PSD: Stern warning: data size is not a factor of step size!\n", stdout);
    std::vector<std::uint8_t> planes;
    // All channels are decoded, not just the colours, because AddDocumentChannels needs the rest.
    if (DecodePsdPlanes(in, compression, channels, channels, rows, rowBytes, true, planes) != PsdPlanes::kOk)
        return false;
    if (h_.depth == 1)
        planes = ExpandBits(planes, channels, int(rows), int(columns));
    const std::size_t planeSize = std::size_t(rows) * std::size_t(columns);

    if (layered) {
        // The first plane past the colours: 3 for RGB, 1 for grey. A negative stored layer count
        // says that the next plane is the merged picture's transparency, so it is passed over and
        // RGB starts at 4.
        const int first = (h_.mode == kPsdModeRgb ? 3 : 1) + (layers_.storedCount < 0 ? 1 : 0);
        AddDocumentChannels(planes, first, planeSize);
        return true;
    }
    const int base = type == kImportIndexed ? kImportBaseIndexed : type == kImportGrey ? kImportBaseGrey : kImportBaseRgb;
    image_ = NewImportImage(int(columns), int(rows), base);
    if (!image_)
        return false;
    // The file lists 256 reds, then the greens, then the blues; the map wants triples. The green
    // of entry 5 moves from 256 + 5 = 261 to 5 * 3 + 1 = 16. A table of another size sets no map.
    if (type == kImportIndexed && s_.colorModeData.Size() == 768) {
        const std::uint8_t* table = s_.colorModeData.Here();
        std::uint8_t map[768];
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c)
                map[i * 3 + c] = table[c * 256 + i];
        SetImportColormap(image_, map, 768);
    }
    ImportLayer* layer = NewImportLayer(image_, int(columns), int(rows), type, 100, 0, "Background");
    if (!layer)
        return false;
    // As in AddLayer, a layer the image refuses is still ours to free.
    if (!AddImportLayer(image_, layer, 0)) {
        FreeImportLayer(layer);
        return false;
    }
    // CMYK keeps its stored C, M and Y as red, green and blue; K is dropped.
    std::vector<std::uint8_t> pixels(planeSize * std::size_t(bytes));
    for (int c = 0; c < bytes; ++c) {
        // The alpha of a five-channel CMYK file is plane 4, so the fourth sample steps over K in
        // plane 3.
        const int source = h_.mode == kPsdModeCmyk && c == 3 ? 4 : c;
        const std::uint8_t* plane = planes.data() + std::size_t(source) * planeSize;
        for (std::size_t i = 0; i < planeSize; ++i)
            pixels[i * std::size_t(bytes) + std::size_t(c)] = plane[i];
    }
    AddDocumentChannels(planes, bytes, planeSize);
    WriteImportLayerRows(layer, 0, int(rows), pixels.data());
    return true;
}

// Hands the planes from `first` on to the document; without a document or services it does
// nothing.
void PsdRead::AddDocumentChannels(const std::vector<std::uint8_t>& planes, int first, std::size_t planeSize)
{
    if (!document_ || !services_)
        return;
    std::size_t name = 0;
    for (int c = first; c < h_.channels; ++c) {
        // Names are matched by order, starting at the first extra plane: with 5 channels and first
        // 3, planes 3 and 4 take names 0 and 1. Planes beyond the names get the stock title.
        const std::string title = name < facts_.channelNames.size() ? facts_.channelNames[name] : "Unnamed channel";
        ++name;
        // The pointer leads into ReadMerged's own vector, which is gone once that returns.
        services_->AddChannel(document_, title.c_str(), 255, h_.columns, h_.rows, planes.data() + std::size_t(c) * planeSize);
    }
}

} // namespace

CDibImage* ReadPsdFile(const std::string& path, CImageDoc* document)
{
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    PsdSections sections;
    if (SplitPsdFile(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), sections) != PsdSplit::kOk)
        return nullptr;
    // Declared after the bytes and the sections, so it is destroyed before the data it refers to.
    PsdRead read(sections, document);
    return read.Run();
}

} // namespace engine
