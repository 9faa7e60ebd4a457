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
#include "platform/files.h"

#include <zlib.h>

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

constexpr char kSignature[32] = "Paint Shop Pro Image File\n\x1a\0\0\0\0";
constexpr std::uint8_t kBlockMarker[4] = { '~', 'B', 'K', 0 };
constexpr std::uint8_t kFieldMarker[4] = { '~', 'F', 'L', 0 };
constexpr int kFirstNewLayoutVersion = 4;
constexpr std::uint32_t kMinAttributesLength = 38;
constexpr int kMaxPaletteEntries = 256;
constexpr std::int64_t kMaxSide = 1 << 17;
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;
// Most bytes one byte of channel data can stand for: an RLE run packet gives 127 from 2, a
// deflate stream at most 1032 from 1.
constexpr std::int64_t kMaxRleExpansion = 64;
constexpr std::int64_t kMaxDeflateExpansion = 1032;

enum BlockId : std::uint16_t {
    kBlockAttributes = 0,
    kBlockCreator = 1,
    kBlockPalette = 2,
    kBlockLayerBank = 3,
    kBlockLayer = 4,
    kBlockChannel = 5,
    kBlockComposite = 9,
    kBlockTube = 11,
    kBlockCompositeBank = 16,
    kBlockCompositeAttributes = 17,
    kBlockJpeg = 18,
};

enum Compression : std::uint16_t { kCompressNone = 0, kCompressRle = 1, kCompressLz77 = 2 };

// Reads inside [position, end) of the file's bytes; every read that would pass the end fails.
struct Cursor {
    const std::uint8_t* data = nullptr;
    std::size_t position = 0;
    std::size_t end = 0;

    std::size_t Left() const { return end - position; }
    bool Seek(std::size_t offset)
    {
        if (offset > end)
            return false;
        position = offset;
        return true;
    }
    bool Skip(std::size_t count) { return count <= Left() && Seek(position + count); }
    bool Read(void* out, std::size_t count)
    {
        if (count > Left())
            return false;
        std::memcpy(out, data + position, count);
        position += count;
        return true;
    }
    template <typename T> bool Get(T& value) { return Read(&value, sizeof value); }
    // The part [position, position + length) as a cursor of its own; empty when it passes the end.
    std::optional<Cursor> Part(std::uint64_t length) const
    {
        if (length > Left())
            return std::nullopt;
        return Cursor { data, position, position + static_cast<std::size_t>(length) };
    }
};

struct BlockHeader {
    std::uint16_t id = 0;
    std::uint32_t initialLength = 0; // old layout only
    std::uint32_t totalLength = 0;
    std::size_t start = 0; // first byte after the header
};

bool ReadBlockHeader(Cursor& in, bool oldLayout, BlockHeader& block)
{
    std::uint8_t marker[4];
    if (!in.Read(marker, 4) || std::memcmp(marker, kBlockMarker, 4) != 0 || !in.Get(block.id))
        return false;
    if (oldLayout && !in.Get(block.initialLength))
        return false;
    if (!in.Get(block.totalLength))
        return false;
    block.start = in.position;
    return true;
}

// The block's contents as a cursor; empty when the block passes its parent's end.
std::optional<Cursor> BlockContents(const Cursor& parent, const BlockHeader& block)
{
    Cursor at = parent;
    at.position = block.start;
    return at.Part(block.totalLength);
}

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

bool ReadRect(Cursor& in, Rect& rect)
{
    return in.Get(rect.left) && in.Get(rect.top) && in.Get(rect.right) && in.Get(rect.bottom);
}

struct Reader {
    bool oldLayout = false;
    ImageDocument* document = nullptr;
    LayeredImage* image = nullptr;
    Compression compression = kCompressNone;
    int bitDepth = 24;
    bool grey = false;
    HGLOBAL composite = nullptr; // the last full JPEG composite

    ~Reader()
    {
        if (image)
            FreeLayeredImage(image);
        if (composite)
            GlobalFree(composite);
    }

    bool ReadAttributes(Cursor in, const BlockHeader& block);
    bool ReadPalette(Cursor in);
    bool ReadLayerBank(Cursor in);
    bool ReadLayer(Cursor in, const BlockHeader& block);
    bool ReadChannel(Cursor in, const BlockHeader& block, int width, int height, int bytesPerPixel,
        std::vector<std::uint8_t>& pixels);
    bool ReadCompositeBank(Cursor in);
    bool ReadCreator(Cursor in);
    bool ReadTube(Cursor in);
};

bool Reader::ReadAttributes(Cursor in, const BlockHeader& block)
{
    if (block.totalLength < kMinAttributesLength || (oldLayout && block.initialLength < kMinAttributesLength))
        return false;
    if (!oldLayout && !in.Skip(4))
        return false;
    std::int32_t width = 0, height = 0, activeLayer = 0, totalSize = 0, colourCount = 0;
    double resolution = 0;
    std::uint8_t unit = 0, greyscale = 0;
    std::uint16_t compressionCode = 0, depth = 0, planes = 0, layerCount = 0;
    if (!in.Get(width) || !in.Get(height) || !in.Get(resolution) || !in.Get(unit) || !in.Get(compressionCode)
        || !in.Get(depth) || !in.Get(planes) || !in.Get(colourCount) || !in.Get(greyscale) || !in.Get(totalSize)
        || !in.Get(activeLayer) || !in.Get(layerCount))
        return false;
    if (compressionCode > kCompressLz77 || (depth != 24 && depth != 8))
        return false;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide
        || std::int64_t(width) * height > kMaxPixels)
        return false;
    compression = static_cast<Compression>(compressionCode);
    bitDepth = depth;
    grey = greyscale != 0;
    if (unit == 2)
        resolution /= 2.54;
    image = NewLayeredImage(width, height, grey ? kBaseGrey : depth == 8 ? kBaseIndexed : kBaseRgb);
    SetImageResolution(image, resolution, resolution);
    if (document && resolution >= 0 && resolution < 2147483647.0) {
        document->m_resolutionX = static_cast<int>(resolution);
        document->m_resolutionY = static_cast<int>(resolution);
    }
    return true;
}

bool Reader::ReadPalette(Cursor in)
{
    const std::size_t start = in.position;
    std::uint32_t chunkLength = 0, count = 0;
    if (!oldLayout && (!in.Get(chunkLength) || !in.Get(count) || !in.Seek(start + std::size_t(chunkLength))))
        return false;
    if (oldLayout && !in.Get(count))
        return false;
    if (count > kMaxPaletteEntries)
        return false;
    std::vector<std::uint8_t> map(std::size_t(count) * 3);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t entry[4];
        if (!in.Read(entry, 4))
            return false;
        std::memcpy(&map[i * 3], entry, 3);
    }
    SetColormap(image, static_cast<int>(map.size()), map.data());
    image->colorCount = static_cast<int>(count);
    return true;
}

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

bool Reader::ReadLayerBank(Cursor in)
{
    const std::size_t layersBefore = image->layers.size();
    while (in.Left() > 0) {
        BlockHeader block;
        if (!ReadBlockHeader(in, oldLayout, block) || block.id != kBlockLayer)
            return false;
        std::optional<Cursor> contents = BlockContents(in, block);
        if (!contents)
            return false;
        if (!ReadLayer(*contents, block))
            return false;
        in.position = contents->end;
    }
    return image->layers.size() > layersBefore;
}

bool Reader::ReadLayer(Cursor in, const BlockHeader& block)
{
    const std::size_t start = in.position;
    std::uint32_t chunkLength = 0;
    std::string name;
    if (oldLayout) {
        char fixedName[256];
        if (!in.Read(fixedName, sizeof fixedName))
            return false;
        name.assign(fixedName, strnlen(fixedName, sizeof fixedName));
    } else {
        std::uint16_t nameLength = 0;
        if (!in.Get(chunkLength) || !in.Get(nameLength) || nameLength > in.Left())
            return false;
        name.assign(reinterpret_cast<const char*>(in.data + in.position), nameLength);
        in.Skip(nameLength);
        name.resize(strnlen(name.c_str(), name.size()));
    }
    std::uint8_t type = 0, opacity = 0, blend = 0, visible = 0, protectedAlpha = 0, linkGroup = 0, maskLinked = 0,
                 maskDisabled = 0;
    Rect imageRect, savedRect, maskRect, savedMaskRect;
    if (!in.Get(type) || !ReadRect(in, imageRect) || !ReadRect(in, savedRect) || !in.Get(opacity) || !in.Get(blend)
        || !in.Get(visible) || !in.Get(protectedAlpha) || !in.Get(linkGroup) || !ReadRect(in, maskRect)
        || !ReadRect(in, savedMaskRect) || !in.Get(maskLinked) || !in.Get(maskDisabled))
        return false;
    // Old files call a floating selection type 1; newer ones call a raster layer so.
    if (oldLayout ? type == 1 : type != 1)
        return true;
    std::uint16_t bitmapCount = 0, channelCount = 0;
    if (oldLayout) {
        if (!in.Skip(43) || !in.Get(bitmapCount) || !in.Get(channelCount) || !in.Seek(start + block.initialLength))
            return false;
    } else if (!in.Seek(start + std::size_t(chunkLength)) || !in.Skip(4) || !in.Get(bitmapCount)
        || !in.Get(channelCount)) {
        return false;
    }

    int mode = kModeNormal;
    const bool modeKnown = MapBlendMode(blend, mode);
    const std::int64_t rectWidth = std::int64_t(savedRect.right) - savedRect.left;
    const std::int64_t rectHeight = std::int64_t(savedRect.bottom) - savedRect.top;
    const bool empty = rectWidth == 0 || rectHeight == 0;
    const std::int64_t width = rectWidth == 0 ? 1 : rectWidth, height = rectHeight == 0 ? 1 : rectHeight;
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return false;
    // A layer's channels must be able to hold its pixels: a lying rectangle is refused before
    // any pixel memory is taken for it.
    const std::int64_t expansion = compression == kCompressNone ? 1
        : compression == kCompressRle                           ? kMaxRleExpansion
                                                                : kMaxDeflateExpansion;
    if (!empty && width * height > std::int64_t(in.Left()) * expansion)
        return false;
    const DrawableType kind = LayerKind(grey, bitDepth, empty || bitmapCount != 1);
    const int bytesPerPixel = BytesPerPixel(kind);

    ImageLayer* layer = CreateImageLayer(image, static_cast<int>(width), static_cast<int>(height), kind,
        opacity * 100.0 / 255, mode, name.c_str());
    if (!layer)
        return false;
    AddLayer(image, layer, 0);
    if (savedRect.left != 0 || savedRect.top != 0)
        TranslateLayer(layer, savedRect.left, savedRect.top);
    if (!visible || !modeKnown)
        layer->visible = 0;
    layer->keepTransparency = protectedAlpha;

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * bytesPerPixel));
    while (in.Left() > 0) {
        BlockHeader channel;
        if (!ReadBlockHeader(in, oldLayout, channel) || channel.id != kBlockChannel)
            return false;
        std::optional<Cursor> contents = BlockContents(in, channel);
        if (!contents
            || !ReadChannel(*contents, channel, empty ? 0 : static_cast<int>(width), static_cast<int>(height),
                bytesPerPixel, pixels))
            return false;
        in.position = contents->end;
    }
    PixelRegion region;
    PixelRegionInit(&region, layer->pixels.get(), 0, 0, static_cast<int>(width), static_cast<int>(height), 1);
    PixelRegionSetRect(&region, 0, 0, static_cast<int>(width), static_cast<int>(height), pixels.data());
    return true;
}

// Unpacks one channel into byte `target` of every pixel; a width of 0 (an empty layer) only
// checks the fields.
bool Reader::ReadChannel(Cursor in, const BlockHeader& block, int width, int height, int bytesPerPixel,
    std::vector<std::uint8_t>& pixels)
{
    const std::size_t start = in.position;
    std::uint32_t compressedLength = 0, uncompressedLength = 0;
    std::uint16_t bitmapType = 0, channelType = 0;
    if ((!oldLayout && !in.Skip(4)) || !in.Get(compressedLength) || !in.Get(uncompressedLength)
        || !in.Get(bitmapType) || !in.Get(channelType))
        return false;
    if (bitmapType > 2 || channelType > 3)
        return false;
    if (oldLayout && !in.Seek(start + block.initialLength))
        return false;
    constexpr std::uint16_t kTransparencyMask = 1, kUserMask = 2;
    if (width == 0 || bitmapType == kUserMask)
        return true;
    const int target = bitmapType == kTransparencyMask ? bytesPerPixel - 1 : channelType == 0 ? 0 : channelType - 1;
    // A colour channel the layer's kind has no byte for is not stored.
    if (target >= bytesPerPixel)
        return true;
    std::optional<Cursor> data = in.Part(compressedLength);
    if (!data)
        return false;
    const std::size_t count = std::size_t(width) * height;
    std::vector<std::uint8_t> samples;
    switch (compression) {
    case kCompressNone: {
        const std::size_t stride = (std::size_t(width) + 3) / 4 * 4;
        samples.resize(count);
        for (int y = 0; y < height; ++y) {
            if (!data->Read(&samples[std::size_t(y) * width], std::size_t(width)))
                return false;
            if (y + 1 < height && !data->Skip(stride - std::size_t(width)))
                return false;
        }
        break;
    }
    case kCompressRle: {
        samples.assign(count, 0);
        std::size_t done = 0;
        while (done < count) {
            std::uint8_t c = 0;
            if (!data->Get(c))
                return false;
            if (c <= 128) {
                const std::size_t n = std::min<std::size_t>(c, count - done);
                if (!data->Read(&samples[done], n) || !data->Skip(c - n))
                    return false;
                done += n;
            } else {
                std::uint8_t value = 0;
                if (!data->Get(value))
                    return false;
                const std::size_t n = std::min<std::size_t>(c - 128u, count - done);
                std::memset(&samples[done], value, n);
                done += n;
            }
        }
        break;
    }
    case kCompressLz77: {
        samples.resize(count);
        z_stream stream {};
        if (inflateInit(&stream) != Z_OK)
            return false;
        stream.next_in = const_cast<Bytef*>(data->data + data->position);
        stream.avail_in = static_cast<uInt>(data->Left());
        stream.next_out = samples.data();
        stream.avail_out = static_cast<uInt>(count);
        const int status = inflate(&stream, Z_FINISH);
        const bool whole = status == Z_STREAM_END && stream.avail_out == 0;
        inflateEnd(&stream);
        if (!whole)
            return false;
        break;
    }
    }
    std::uint8_t* out = pixels.data() + target;
    for (std::size_t i = 0; i < count; ++i, out += bytesPerPixel)
        *out = samples[i];
    return true;
}

bool Reader::ReadCompositeBank(Cursor in)
{
    std::uint32_t chunkLength = 0, count = 0;
    if (!in.Get(chunkLength) || !in.Get(count))
        return false;
    std::vector<std::uint16_t> kinds;
    for (std::uint32_t i = 0; i < count; ++i) {
        BlockHeader block;
        if (!ReadBlockHeader(in, oldLayout, block) || block.id != kBlockCompositeAttributes)
            return false;
        std::optional<Cursor> contents = BlockContents(in, block);
        if (!contents)
            return false;
        Cursor attributes = *contents;
        std::uint32_t attributesLength = 0, colours = 0;
        std::int32_t width = 0, height = 0;
        std::uint16_t depth = 0, compressionCode = 0, planes = 0, kind = 0;
        if (!attributes.Get(attributesLength) || !attributes.Get(width) || !attributes.Get(height)
            || !attributes.Get(depth) || !attributes.Get(compressionCode) || !attributes.Get(planes)
            || !attributes.Get(colours) || !attributes.Get(kind))
            return false;
        kinds.push_back(kind);
        in.position = contents->end;
    }
    constexpr std::uint16_t kFullComposite = 0;
    for (std::uint16_t kind : kinds) {
        BlockHeader block;
        if (!ReadBlockHeader(in, oldLayout, block) || (block.id != kBlockJpeg && block.id != kBlockComposite))
            return false;
        std::optional<Cursor> contents = BlockContents(in, block);
        if (!contents)
            return false;
        if (kind == kFullComposite && block.id == kBlockJpeg) {
            Cursor jpeg = *contents;
            std::uint32_t jpegChunk = 0, compressedSize = 0, uncompressedSize = 0;
            std::uint16_t imageType = 0;
            if (!jpeg.Get(jpegChunk) || !jpeg.Get(compressedSize) || !jpeg.Get(uncompressedSize)
                || !jpeg.Get(imageType) || !jpeg.Seek(contents->position + std::size_t(jpegChunk)))
                return false;
            std::optional<Cursor> stream = jpeg.Part(compressedSize);
            if (!stream)
                return false;
            if (HGLOBAL dib = DecodeJpegMemory(stream->data + stream->position, stream->Left())) {
                if (composite)
                    GlobalFree(composite);
                composite = dib;
            }
        }
        in.position = contents->end;
    }
    return true;
}

bool Reader::ReadCreator(Cursor in)
{
    enum : std::uint16_t { kTitle = 0, kArtist = 3, kRights = 4, kDescription = 5 };
    std::optional<std::string> texts[6];
    while (in.Left() > 0) {
        std::uint8_t marker[4];
        std::uint16_t id = 0;
        std::uint32_t length = 0;
        if (!in.Read(marker, 4) || std::memcmp(marker, kFieldMarker, 4) != 0 || !in.Get(id) || !in.Get(length)
            || length > in.Left())
            return false;
        if (id == kTitle || id == kArtist || id == kRights || id == kDescription) {
            const char* text = reinterpret_cast<const char*>(in.data + in.position);
            texts[id] = std::string(text, strnlen(text, length));
        }
        in.Skip(length);
    }
    std::string comment;
    if (texts[kTitle])
        comment += *texts[kTitle] + "\n";
    if (texts[kArtist])
        comment += *texts[kArtist] + "\n";
    if (texts[kRights])
        comment += "Copyright " + *texts[kRights] + "\n";
    if (texts[kDescription])
        comment += *texts[kDescription] + "\n";
    if (!comment.empty())
        document->AddMetadataBlock(NewMetadataBlock("comment", 1, comment.c_str(), comment.size() + 1));
    return true;
}

bool Reader::ReadTube(Cursor in)
{
    std::uint16_t version = 0;
    std::int32_t step = 0, columns = 0, rows = 0, cells = 0, placement = 0, selection = 0;
    if (!in.Get(version) || !in.Skip(513) || !in.Get(step) || !in.Get(columns) || !in.Get(rows) || !in.Get(cells)
        || !in.Get(placement) || !in.Get(selection))
        return false;
    static const char* const kSelections[] = { "random", "incremental", "angular", "pressure", "velocity" };
    const char* placementName = placement == 0 ? "random" : placement == 1 ? "constant" : "default";
    const char* selectionName = selection >= 0 && selection < 5 ? kSelections[selection] : "default";
    // A tube without columns or rows is one cell across that side.
    const int cellWidth = image->width / std::max(columns, 1);
    const int cellHeight = image->height / std::max(rows, 1);
    const int dimension = 1;
    char text[256];
    int length = std::snprintf(text, sizeof text,
        "ncells:%d cellwidth:%d cellheight:%d step:%d dim:%d cols:%d rows:%d placement:%s", cells, cellWidth,
        cellHeight, step, dimension, columns, rows, placementName);
    for (int i = 0; i < dimension; ++i)
        length += std::snprintf(text + length, sizeof text - std::size_t(length), " rank%d:%d sel%d:%s", i, cells, i,
            selectionName);
    document->AddMetadataBlock(NewMetadataBlock("brush-pipe-parameters", 1, text, std::strlen(text) + 1));
    return true;
}

} // namespace

CDibImage* ReadPspFile(const std::string& path, ImageDocument* document)
{
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    Cursor file { reinterpret_cast<const std::uint8_t*>(bytes->data()), 0, bytes->size() };
    char signature[32];
    std::uint16_t major = 0, minor = 0;
    if (!file.Read(signature, 32) || std::memcmp(signature, kSignature, 32) != 0 || !file.Get(major)
        || !file.Get(minor) || major < 3)
        return nullptr;

    Reader reader;
    reader.oldLayout = major < kFirstNewLayoutVersion;
    reader.document = document;
    bool compositeTaken = false;
    while (file.Left() > 0) {
        BlockHeader block;
        if (!ReadBlockHeader(file, reader.oldLayout, block))
            return nullptr;
        // The first block makes the layered image; no other may come before it or repeat it.
        if ((block.id == kBlockAttributes) == (reader.image != nullptr))
            return nullptr;
        // The last block may run past the end of the file; it is read as far as the file goes.
        const std::size_t end = std::min<std::uint64_t>(std::uint64_t(block.start) + block.totalLength, file.end);
        const Cursor contents { file.data, block.start, end };
        bool sound = true;
        switch (block.id) {
        case kBlockAttributes:
            sound = reader.ReadAttributes(contents, block);
            break;
        case kBlockPalette:
            sound = reader.ReadPalette(contents);
            break;
        case kBlockLayerBank:
            if (!compositeTaken)
                sound = reader.ReadLayerBank(contents);
            break;
        case kBlockCreator:
            if (document)
                sound = reader.ReadCreator(contents);
            break;
        case kBlockTube:
            if (document)
                sound = reader.ReadTube(contents);
            break;
        case kBlockCompositeBank:
            sound = reader.ReadCompositeBank(contents);
            compositeTaken = compositeTaken || reader.composite != nullptr;
            break;
        default:
            break;
        }
        if (!sound)
            return nullptr;
        if (end >= file.end)
            break;
        file.position = end;
    }
    if (!reader.image)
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
