// Paint Shop Pro decoding shared by both programs. The file is read whole and walked block by
// block; every block, record and channel is kept inside its parent and inside the file.
#include "platform/psp.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

namespace platform {

namespace {

// The visible text, its line feed and the 0x1a make 27 bytes; four written zeros and the literal's
// own terminator fill the 32, all of which are compared.
constexpr char kSignature[32] = "Paint Shop Pro Image File\n\x1a\0\0\0\0";
constexpr std::uint8_t kBlockMarker[4] = { '~', 'B', 'K', 0 };
constexpr std::uint8_t kFieldMarker[4] = { '~', 'F', 'L', 0 };
// Major version 3 has the old layout, with an initial length in each block header; from 4 on, that
// length stands inside the contents as a chunk length.
constexpr int kFirstNewLayoutVersion = 4;
constexpr std::uint32_t kMinAttributesLength = 38;
constexpr std::uint32_t kMaxPaletteEntries = 256;
constexpr std::size_t kTubeNameBytes = 513;
// Most bytes one byte of channel data can stand for: a run-length packet gives 127 from 2, a
// deflate stream at most 1032 from 1.
constexpr std::int64_t kMaxRleExpansion = 64;
constexpr std::int64_t kMaxDeflateExpansion = 1032;

// Both lengths count from start, not from the marker. In the old layout the initial length covers
// a block's fixed fields, and its sub-blocks or channel data begin behind them.
struct BlockHeader {
    std::uint16_t id = 0;
    std::uint32_t initialLength = 0; // old layout only
    std::uint32_t totalLength = 0;
    std::size_t start = 0; // first byte after the header
};

// Leaves the cursor on the first content byte. The total length is not held against the parent
// here: BlockContents does that for nested blocks, and WalkPspFile cuts top-level ones at the
// file's end.
bool ReadBlockHeader(PspCursor& in, bool oldLayout, BlockHeader& block)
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

// The block's contents; empty when the block passes its parent's end.
std::optional<PspCursor> BlockContents(const PspCursor& parent, const BlockHeader& block)
{
    // Works on a copy, so the parent stays put; callers move it on themselves by setting its
    // position to the contents' end. That works because positions are offsets into the whole file
    // and not into the part.
    PspCursor at = parent;
    at.position = block.start;
    return at.Part(block.totalLength);
}

bool ReadRect(PspCursor& in, PspRect& rect)
{
    return in.Get(rect.left) && in.Get(rect.top) && in.Get(rect.right) && in.Get(rect.bottom);
}

// A name of the old layout's 256 bytes, or of the new layout's counted length; cut at its first NUL.
bool ReadName(PspCursor& in, bool oldLayout, std::string& name)
{
    if (oldLayout) {
        char fixed[256];
        if (!in.Read(fixed, sizeof fixed))
            return false;
        // Bounded by the field's size, since a name that fills all 256 bytes has no NUL.
        name.assign(fixed, strnlen(fixed, sizeof fixed));
        return true;
    }
    std::uint16_t length = 0;
    // The name is taken directly from the data below, so the length must be checked first.
    if (!in.Get(length) || length > in.Left())
        return false;
    name.assign(reinterpret_cast<const char*>(in.data + in.position), length);
    in.Skip(length);
    // A counted name may hold a NUL before its end: 5 bytes "ab", NUL, "cd" become "ab", while the
    // cursor has still moved by all 5.
    name.resize(strnlen(name.c_str(), name.size()));
    return true;
}

// Each method gets a block's contents as a cursor of its own, reads them into a record and passes
// that to the visitor. False, from a malformed block or from the visitor, goes straight up and
// ends the walk. The visitor is held by reference and must outlive the walker.
class Walker {
public:
    Walker(bool oldLayout, PspVisitor& visitor, const PspLimits& limits)
        : old_(oldLayout), visitor_(visitor), limits_(limits)
    {
    }

    bool Attributes(PspCursor in, const BlockHeader& block);
    bool Palette(PspCursor in);
    bool LayerBank(PspCursor in);
    bool AlphaBank(PspCursor in);
    bool CompositeBank(PspCursor in);
    bool Creator(PspCursor in);
    bool Tube(PspCursor in);

private:
    bool Layer(PspCursor in, const BlockHeader& block, bool& raster);
    bool Channels(PspCursor in, std::vector<PspChannel>& channels);
    bool Channel(PspCursor in, const BlockHeader& block, PspChannel& channel);

    bool old_;
    PspVisitor& visitor_;
    PspLimits limits_;
};

bool Walker::Attributes(PspCursor in, const BlockHeader& block)
{
    if (block.totalLength < kMinAttributesLength || (old_ && block.initialLength < kMinAttributesLength))
        return false;
    // The new layout puts a 4-byte chunk length before the fields; from there on both layouts are
    // read alike.
    if (!old_ && !in.Skip(4))
        return false;
    PspAttributes a;
    // These are read to get past them in file order and are then dropped, except for the colour
    // count's neighbours compression, unit and greyscale, which are used below.
    std::int32_t activeLayer = 0, totalSize = 0, colourCount = 0;
    std::uint8_t unit = 0, greyscale = 0;
    std::uint16_t compression = 0, planes = 0, layerCount = 0;
    if (!in.Get(a.width) || !in.Get(a.height) || !in.Get(a.resolution) || !in.Get(unit) || !in.Get(compression)
        || !in.Get(a.depth) || !in.Get(planes) || !in.Get(colourCount) || !in.Get(greyscale) || !in.Get(totalSize)
        || !in.Get(activeLayer) || !in.Get(layerCount))
        return false;
    // Refusing anything above deflate also makes the later cast to PspCompression valid.
    if (compression > kPspCompressDeflate || (a.depth != 24 && a.depth != 8))
        return false;
    // The product is formed in 64 bits, as two sides that each fit an int can multiply past one.
    // Later steps can count on both sides being positive.
    if (a.width <= 0 || a.height <= 0 || a.width > limits_.maxSide || a.height > limits_.maxSide
        || std::int64_t(a.width) * a.height > limits_.maxPixels)
        return false;
    a.compression = static_cast<PspCompression>(compression);
    a.grey = greyscale != 0;
    // 100 dots per centimetre become 254 per inch; any other unit value leaves the number as
    // stored.
    if (unit == 2)
        a.resolution *= 2.54; // dots per centimetre to dots per inch
    return visitor_.Attributes(a);
}

bool Walker::Palette(PspCursor in)
{
    // The chunk length counts from here and includes its own 4 bytes: a value of 8 puts the
    // entries directly after the length and the count, a larger one steps over fields in between.
    const std::size_t start = in.position;
    std::uint32_t chunkLength = 0, count = 0;
    if (!old_ && (!in.Get(chunkLength) || !in.Get(count) || !in.Seek(start + std::size_t(chunkLength))))
        return false;
    if (old_ && !in.Get(count))
        return false;
    // Checked before the allocation, which therefore stays at 1024 bytes or less.
    if (count > kMaxPaletteEntries)
        return false;
    // Each entry is a colour table quad: blue, green, red, then a spare byte.
    std::vector<std::uint8_t> entries(std::size_t(count) * 4);
    if (!in.Read(entries.data(), entries.size()))
        return false;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(count) * 3);
    // Picks bytes 2, 1 and 0 of each quad to turn blue, green, red into red, green, blue, and
    // drops the spare byte.
    for (std::size_t i = 0; i < entries.size(); i += 4)
        rgb.insert(rgb.end(), { entries[i + 2], entries[i + 1], entries[i] });
    return visitor_.Palette(rgb);
}

bool Walker::LayerBank(PspCursor in)
{
    int rasterLayers = 0;
    while (in.Left() > 0) {
        BlockHeader block;
        if (!ReadBlockHeader(in, old_, block) || block.id != kPspLayer)
            return false;
        std::optional<PspCursor> contents = BlockContents(in, block);
        if (!contents)
            return false;
        bool raster = false;
        if (!Layer(*contents, block, raster))
            return false;
        // Goes to the block's stated end, however much of it Layer read, so unread fields cannot
        // shift the next header.
        in.position = contents->end;
        rasterLayers += raster ? 1 : 0;
    }
    // A bank without a raster layer, even an empty one, is accepted only if the visitor allows it.
    return rasterLayers > 0 || visitor_.EmptyLayerBankAllowed();
}

// Layer reports through raster whether the layer counts for the bank. A layer of another kind
// succeeds without its channels being read and without the visitor hearing of it.
bool Walker::Layer(PspCursor in, const BlockHeader& block, bool& raster)
{
    // Both layouts measure the length of the fixed fields from this point, so it is kept before
    // anything is read.
    const std::size_t start = in.position;
    std::uint32_t chunkLength = 0;
    PspLayerRecord layer;
    if (!old_ && !in.Get(chunkLength))
        return false;
    std::uint8_t linkGroup = 0, maskLinked = 0, maskDisabled = 0;
    if (!ReadName(in, old_, layer.name) || !in.Get(layer.type) || !ReadRect(in, layer.imageRect)
        || !ReadRect(in, layer.savedRect) || !in.Get(layer.opacity) || !in.Get(layer.blend) || !in.Get(layer.visible)
        || !in.Get(layer.protectedAlpha) || !in.Get(linkGroup) || !ReadRect(in, layer.maskRect)
        || !ReadRect(in, layer.savedMaskRect) || !in.Get(maskLinked) || !in.Get(maskDisabled))
        return false;
    // Old files call a floating selection type 1; newer ones call a raster layer so.
    layer.raster = old_ ? layer.type != 1 : layer.type == 1;
    raster = layer.raster;
    if (!layer.raster)
        return true;
    // The old layout has the two counts 43 bytes after the mask flags, and the channel blocks
    // start at the initial length. The new one has them in a second chunk, behind its own 4-byte
    // length, and the channel blocks follow directly.
    if (old_) {
        if (!in.Skip(43) || !in.Get(layer.bitmapCount) || !in.Get(layer.channelCount)
            || !in.Seek(start + block.initialLength))
            return false;
    } else if (!in.Seek(start + std::size_t(chunkLength)) || !in.Skip(4) || !in.Get(layer.bitmapCount)
        || !in.Get(layer.channelCount)) {
        return false;
    }
    // Channels takes everything up to the layer block's end. The visitor is called only once all
    // channel blocks have been read; the stored counts are passed along in the record and not
    // compared with the blocks found.
    return Channels(in, layer.channels) && visitor_.Layer(layer);
}

// Contents with nothing left give an empty list and succeed. Any block other than a channel block
// fails.
bool Walker::Channels(PspCursor in, std::vector<PspChannel>& channels)
{
    while (in.Left() > 0) {
        BlockHeader block;
        if (!ReadBlockHeader(in, old_, block) || block.id != kPspChannel)
            return false;
        std::optional<PspCursor> contents = BlockContents(in, block);
        PspChannel channel;
        if (!contents || !Channel(*contents, block, channel))
            return false;
        // The stored channel only points at its samples in the file's bytes, so those must stay
        // alive until it is decoded.
        channels.push_back(channel);
        in.position = contents->end;
    }
    return true;
}

bool Walker::Channel(PspCursor in, const BlockHeader& block, PspChannel& channel)
{
    const std::size_t start = in.position;
    if ((!old_ && !in.Skip(4)) || !in.Get(channel.compressedLength) || !in.Get(channel.uncompressedLength)
        || !in.Get(channel.bitmapType) || !in.Get(channel.channelType))
        return false;
    if (channel.bitmapType > 2 || channel.channelType > 3)
        return false;
    // In the old layout the samples start at the initial length; in the new one they follow the
    // fields just read.
    if (old_ && !in.Seek(start + block.initialLength))
        return false;
    std::optional<PspCursor> data = in.Part(channel.compressedLength);
    // A channel whose data passes its block is checked by the reader that needs its samples.
    channel.data = data ? *data : PspCursor { in.data, in.position, in.position };
    // With 500 bytes announced and 300 left, the channel gets an empty cursor and false here. The
    // walk goes on, and DecodePspChannel refuses the channel if it is asked for.
    channel.dataComplete = data.has_value();
    return true;
}

bool Walker::AlphaBank(PspCursor in)
{
    while (in.Left() > 0) {
        BlockHeader block;
        if (!ReadBlockHeader(in, old_, block) || block.id != kPspAlphaChannel)
            return false;
        std::optional<PspCursor> contents = BlockContents(in, block);
        if (!contents)
            return false;
        // The record moves on a copy, while contents keeps the block's end for the step to the
        // next block.
        PspCursor record = *contents;
        const std::size_t start = record.position;
        PspAlphaRecord alpha;
        std::uint32_t chunkLength = 0;
        std::uint16_t bitmapCount = 0, channelCount = 0;
        // The old layout has two 16-bit values right after the rectangles; the new one has them in
        // a second chunk, as for layers. Either way they are read and not passed on, and the
        // cursor ends at the first channel block.
        if (old_) {
            std::uint16_t first = 0, second = 0;
            if (!ReadName(record, true, alpha.name) || !ReadRect(record, alpha.imageRect)
                || !ReadRect(record, alpha.savedRect) || !record.Get(first) || !record.Get(second)
                || !record.Seek(start + block.initialLength))
                return false;
        } else if (!record.Get(chunkLength) || !ReadName(record, false, alpha.name) || !ReadRect(record, alpha.imageRect)
            || !ReadRect(record, alpha.savedRect) || !record.Seek(start + std::size_t(chunkLength)) || !record.Skip(4)
            || !record.Get(bitmapCount) || !record.Get(channelCount)) {
            return false;
        }
        if (!Channels(record, alpha.channels) || !visitor_.AlphaChannel(alpha))
            return false;
        in.position = contents->end;
    }
    return true;
}

bool Walker::CompositeBank(PspCursor in)
{
    std::uint32_t chunkLength = 0, count = 0;
    if (!in.Get(chunkLength) || !in.Get(count))
        return false;
    // Each image block belongs to the oldest attributes block not yet matched, so that banks
    // listing all attributes first and banks pairing them read alike.
    std::deque<std::uint16_t> kinds;
    constexpr std::uint16_t kFullComposite = 0;
    // The count is of composites, and each has an attributes block and an image block, hence twice
    // as many. It is doubled in 64 bits, as 2^31 would wrap to 0 in 32. A count that is too large
    // ends at the first header that cannot be read.
    for (std::uint64_t i = 0; i < std::uint64_t(count) * 2; ++i) {
        BlockHeader block;
        if (!ReadBlockHeader(in, old_, block))
            return false;
        std::optional<PspCursor> contents = BlockContents(in, block);
        if (!contents)
            return false;
        PspCursor body = *contents;
        if (block.id == kPspCompositeAttributes) {
            std::uint32_t attributesLength = 0, colours = 0;
            std::int32_t width = 0, height = 0;
            std::uint16_t depth = 0, compression = 0, planes = 0, kind = 0;
            if (!body.Get(attributesLength) || !body.Get(width) || !body.Get(height) || !body.Get(depth)
                || !body.Get(compression) || !body.Get(planes) || !body.Get(colours) || !body.Get(kind))
                return false;
            kinds.push_back(kind);
        } else if (block.id == kPspJpeg || block.id == kPspComposite) {
            // An image block with no attributes block waiting for it fails the bank.
            if (kinds.empty())
                return false;
            // With attributes of kinds 0 and 1 followed by two images, the first image gets kind 0
            // and the second kind 1.
            const std::uint16_t kind = kinds.front();
            kinds.pop_front();
            // Only a JPEG of the full picture goes to the visitor. Other images are matched with
            // their attributes and stepped over.
            if (kind == kFullComposite && block.id == kPspJpeg) {
                std::uint32_t jpegChunk = 0, compressedSize = 0, uncompressedSize = 0;
                std::uint16_t imageType = 0;
                // The chunk length counts from the start of the contents, whose own position has
                // not moved because body is a copy.
                if (!body.Get(jpegChunk) || !body.Get(compressedSize) || !body.Get(uncompressedSize)
                    || !body.Get(imageType) || !body.Seek(contents->position + std::size_t(jpegChunk)))
                    return false;
                std::optional<PspCursor> stream = body.Part(compressedSize);
                if (!stream || !visitor_.JpegComposite(stream->data + stream->position, stream->Left()))
                    return false;
            }
        } else {
            return false;
        }
        in.position = contents->end;
    }
    // The number of blocks alone does not suffice: a count of 1 followed by two attributes blocks
    // leaves both unmatched and fails.
    return kinds.empty();
}

bool Walker::Creator(PspCursor in)
{
    // These are the field ids that are kept; the default case lets the others be stepped over, so
    // an unknown field does no harm.
    enum : std::uint16_t { kTitle = 0, kArtist = 3, kRights = 4, kDescription = 5 };
    PspCreator creator;
    while (in.Left() > 0) {
        std::uint8_t marker[4];
        std::uint16_t id = 0;
        std::uint32_t length = 0;
        // The text is read directly from the data below, so its length is checked against the
        // block here.
        if (!in.Read(marker, 4) || std::memcmp(marker, kFieldMarker, 4) != 0 || !in.Get(id) || !in.Get(length)
            || length > in.Left())
            return false;
        const char* text = reinterpret_cast<const char*>(in.data + in.position);
        // Ends at the first NUL or at the stored length. A field that is present but empty still
        // sets its optional, and Comment then writes an empty line for it. A repeated field
        // replaces the earlier one.
        std::optional<std::string> value = std::string(text, strnlen(text, length));
        switch (id) {
        case kTitle:
            creator.title = value;
            break;
        case kArtist:
            creator.artist = value;
            break;
        case kRights:
            creator.copyright = value;
            break;
        case kDescription:
            creator.description = value;
            break;
        default:
            break;
        }
        // Steps by the stored length and not by the text's, which may be shorter because of a NUL.
        in.Skip(length);
    }
    return visitor_.Creator(creator);
}

bool Walker::Tube(PspCursor in)
{
    std::uint16_t version = 0;
    PspTube tube;
    // The fields lie alike in both layouts. The version is read only to get past it, and the name
    // is skipped.
    if (!in.Get(version) || !in.Skip(kTubeNameBytes) || !in.Get(tube.step) || !in.Get(tube.columns)
        || !in.Get(tube.rows) || !in.Get(tube.cells) || !in.Get(tube.placement) || !in.Get(tube.selection))
        return false;
    return visitor_.Tube(tube);
}

} // namespace

bool PspCursor::Read(void* out, std::size_t count)
{
    // The limit is the cursor's own end, so a read in a block's contents stops there even though
    // the file goes on.
    if (count > Left())
        return false;
    if (count)
        std::memcpy(out, data + position, count);
    position += count;
    return true;
}

std::optional<PspCursor> PspCursor::Part(std::uint64_t length) const
{
    if (length > Left())
        return std::nullopt;
    // The part shares the data pointer and keeps file-wide offsets, which lets the walker assign a
    // part's end to its parent's position.
    return PspCursor { data, position, position + static_cast<std::size_t>(length) };
}

// Fields that were not in the file add nothing, so with none of them the result is an empty
// string.
std::string PspCreator::Comment() const
{
    std::string comment;
    if (title)
        comment += *title + "\n";
    if (artist)
        comment += *artist + "\n";
    if (copyright)
        comment += "Copyright " + *copyright + "\n";
    if (description)
        comment += *description + "\n";
    return comment;
}

BrushPipeParameters TubeBrushPipeParameters(const PspTube& tube, int width, int height)
{
    static const char* const kSelections[] = { "random", "incremental", "angular", "pressure", "velocity" };
    BrushPipeParameters p;
    p.step = tube.step;
    p.cellCount = tube.cells;
    p.dimensions = 1;
    p.columns = tube.columns;
    p.rows = tube.rows;
    // The max keeps a column or row count of 0 from dividing by zero. The division drops the
    // remainder: a width of 102 with 4 columns gives cells of 25.
    p.cellWidth = width / std::max(tube.columns, 1);
    p.cellHeight = height / std::max(tube.rows, 1);
    p.placement = tube.placement == 0 ? "random" : tube.placement == 1 ? "constant" : "default";
    // The pipe has a single dimension, so its rank is the whole number of cells.
    p.rank[0] = tube.cells;
    // The range is checked before the table is indexed; values outside 0 to 4 become "default".
    p.selection[0] = tube.selection >= 0 && tube.selection < 5 ? kSelections[tube.selection] : "default";
    return p;
}

std::string BrushPipeText(const BrushPipeParameters& p)
{
    char text[160];
    // The format has 64 characters of its own and seven numbers of at most 11 characters each, 141
    // in all, so the buffer holds them with the terminator. The strings are appended separately
    // because their length is not bounded.
    std::snprintf(text, sizeof text, "ncells:%d cellwidth:%d cellheight:%d step:%d dim:%d cols:%d rows:%d placement:",
        p.cellCount, p.cellWidth, p.cellHeight, p.step, p.dimensions, p.columns, p.rows);
    std::string out = text + p.placement;
    // Appends, for one dimension of 12 random cells, " rank0:12 sel0:random". The clamp keeps the
    // index between 0 and 3 whatever dimensions says.
    for (int i = 0; i < std::clamp(p.dimensions, 0, 4); ++i) {
        std::snprintf(text, sizeof text, " rank%d:%d sel%d:", i, p.rank[i], i);
        out += text + p.selection[i];
    }
    return out;
}

// Checks the signature and version, then steps from block to block at the top level and gives each
// known kind to the walker. The visitor's calls therefore come in file order, starting with the
// attributes.
bool WalkPspFile(const std::uint8_t* data, std::size_t size, PspVisitor& visitor, const PspLimits& limits)
{
    PspCursor file { data, 0, size };
    char signature[32];
    std::uint16_t major = 0, minor = 0;
    if (!file.Read(signature, 32) || std::memcmp(signature, kSignature, 32) != 0 || !file.Get(major)
        || !file.Get(minor) || major < 3 || file.Left() == 0)
        return false;
    Walker walker(major < kFirstNewLayoutVersion, visitor, limits);
    bool attributesSeen = false;
    while (file.Left() > 0) {
        BlockHeader block;
        if (!ReadBlockHeader(file, major < kFirstNewLayoutVersion, block))
            return false;
        // The attributes come first; no other block may come before them or repeat them.
        if ((block.id == kPspAttributes) == attributesSeen)
            return false;
        // The last block may run past the end of the file; it is read as far as the file goes.
        const std::size_t end = std::min<std::uint64_t>(std::uint64_t(block.start) + block.totalLength, file.end);
        // Built directly and not through BlockContents, which would refuse a block that runs past
        // the end of the file.
        const PspCursor contents { file.data, block.start, end };
        bool sound = true;
        // A kind the visitor does not want is skipped unread, so faults inside it do not fail the
        // file. The palette and the composite bank are read in any case, and unknown kinds are
        // passed over.
        switch (block.id) {
        case kPspAttributes:
            sound = walker.Attributes(contents, block);
            attributesSeen = true;
            break;
        case kPspPalette:
            sound = walker.Palette(contents);
            break;
        case kPspLayerBank:
            if (visitor.WantsLayers())
                sound = walker.LayerBank(contents);
            break;
        case kPspAlphaBank:
            if (visitor.WantsAlphaChannels())
                sound = walker.AlphaBank(contents);
            break;
        case kPspCreator:
            if (visitor.WantsCreator())
                sound = walker.Creator(contents);
            break;
        case kPspTube:
            if (visitor.WantsTube())
                sound = walker.Tube(contents);
            break;
        case kPspCompositeBank:
            sound = walker.CompositeBank(contents);
            break;
        default:
            break;
        }
        if (!sound)
            return false;
        if (end >= file.end)
            break;
        // Goes by the block's length, not by what was read. A block of length 0 still moves the
        // walk on, since its end lies behind its header.
        file.position = end;
    }
    return attributesSeen;
}

// Tells from the sizes alone whether the data could possibly be enough, so that no memory is set
// aside for a picture the file cannot hold. True does not mean that decoding will succeed.
bool PspChannelCanHold(std::int64_t pixels, std::size_t compressedBytes, PspCompression compression)
{
    const std::int64_t expansion = compression == kPspCompressNone ? 1
        : compression == kPspCompressRle                           ? kMaxRleExpansion
                                                                   : kMaxDeflateExpansion;
    // A million pixels need at least 15625 bytes run-length packed, 969 deflated, and a million
    // uncompressed.
    return pixels <= std::int64_t(compressedBytes) * expansion;
}

// Writes one sample every step bytes, so a step of 3 with out at the first, second or third byte
// fills one colour of packed RGB and leaves the others alone.
bool DecodePspChannel(
    const PspChannel& channel, PspCompression compression, int width, int height, std::uint8_t* out, int step)
{
    if (!channel.dataComplete || width <= 0 || height <= 0 || step <= 0)
        return false;
    PspCursor data = channel.data;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (!PspChannelCanHold(std::int64_t(count), data.Left(), compression))
        return false;
    // Samples are decoded here first, so out is untouched when the data turns out bad.
    std::vector<std::uint8_t> samples(count);
    switch (compression) {
    case kPspCompressNone: {
        // Uncompressed rows are padded to a multiple of 4 bytes: a width of 5 takes 8.
        const std::size_t stride = (std::size_t(width) + 3) / 4 * 4;
        for (int y = 0; y < height; ++y) {
            if (!data.Read(&samples[std::size_t(y) * std::size_t(width)], std::size_t(width)))
                return false;
            // The padding after the last row may be missing, so it is not asked for.
            if (y + 1 < height && !data.Skip(stride - std::size_t(width)))
                return false;
        }
        break;
    }
    case kPspCompressRle: {
        std::size_t done = 0;
        while (done < count) {
            std::uint8_t c = 0;
            if (!data.Get(c))
                return false;
            // Unlike PackBits, the count is stored as it is: 3 copies 3 literal bytes, and 0
            // copies none. Literals beyond the picture are skipped.
            if (c <= 128) {
                const std::size_t n = std::min<std::size_t>(c, count - done);
                if (!data.Read(&samples[done], n) || !data.Skip(c - n))
                    return false;
                done += n;
            } else {
                std::uint8_t value = 0;
                if (!data.Get(value))
                    return false;
                // A control byte of 130 repeats the next byte 130 - 128 = 2 times, and 255 gives
                // the most, 127.
                const std::size_t n = std::min<std::size_t>(c - 128u, count - done);
                std::memset(&samples[done], value, n);
                done += n;
            }
        }
        break;
    }
    case kPspCompressDeflate: {
        // The braces zero the allocator fields, which tells zlib to use its own and must be done
        // before inflateInit.
        z_stream stream {};
        if (inflateInit(&stream) != Z_OK)
            return false;
        // zlib may declare its input pointer non-const, but inflate only reads through it.
        stream.next_in = const_cast<Bytef*>(data.data + data.position);
        stream.avail_in = static_cast<uInt>(data.Left());
        stream.next_out = samples.data();
        stream.avail_out = static_cast<uInt>(count);
        const int status = inflate(&stream, Z_FINISH);
        // Both tests are needed: a stream that ends early leaves output space, and one with more
        // samples than the picture does not reach its end in this buffer.
        const bool whole = status == Z_STREAM_END && stream.avail_out == 0;
        // Called before the result is acted on, so zlib's memory is released on failure as well.
        inflateEnd(&stream);
        if (!whole)
            return false;
        break;
    }
    default:
        return false;
    }
    for (std::size_t i = 0; i < count; ++i, out += step)
        *out = samples[i];
    return true;
}

} // namespace platform
