// PSD decoding shared by both programs. Every length is checked against the part of the file it
// must lie in before anything is read or allocated for it.
#include "platform/psd.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Two bytes of PackBits give at most 128 bytes.
constexpr std::int64_t kMaxPackBitsExpansion = 64;

} // namespace

// Every other reader of the class goes through this one or makes the same check, so position_
// never exceeds size_ and Left() cannot wrap below zero.
bool PsdCursor::Read(void* out, std::size_t count)
{
    // The count is compared with what is left, not added to the position first, since such a sum
    // could wrap for a huge count and pass.
    if (count > Left())
        return false;
    // A default cursor holds a null pointer, and memcpy must not be given one even for zero bytes.
    if (count)
        std::memcpy(out, data_ + position_, count);
    position_ += count;
    return true;
}

bool PsdCursor::Skip(std::uint64_t count)
{
    if (count > Left())
        return false;
    // The cast loses nothing: count has just been found no larger than Left(), which is a size_t.
    position_ += static_cast<std::size_t>(count);
    return true;
}

bool PsdCursor::ReadU16(std::uint16_t& value)
{
    std::uint8_t b[2];
    if (!Read(b, 2))
        return false;
    value = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    return true;
}

bool PsdCursor::Read16(std::int16_t& value)
{
    std::uint16_t v = 0;
    if (!ReadU16(v))
        return false;
    // The same 16 bits are read as signed, so FF FE becomes -2; ids and the layer count rely on
    // this.
    value = static_cast<std::int16_t>(v);
    return true;
}

bool PsdCursor::ReadU32(std::uint32_t& value)
{
    std::uint8_t b[4];
    if (!Read(b, 4))
        return false;
    // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 as a
    // plain int would run into the sign bit.
    value = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    return true;
}

bool PsdCursor::Read32(std::int32_t& value)
{
    std::uint32_t v = 0;
    if (!ReadU32(v))
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool PsdCursor::Take(std::uint64_t count, PsdCursor& part)
{
    if (count > Left())
        return false;
    // The part starts at its own position 0 and ends after count bytes, so reads through it cannot
    // reach what follows. It points into the same memory, which must outlive it.
    part = PsdCursor(data_ + position_, static_cast<std::size_t>(count));
    position_ += static_cast<std::size_t>(count);
    return true;
}

// The sections are cursors into data, not copies, so data must stay alive as long as they are
// used. The header numbers are handed on as stored; apart from the version no range is checked
// here.
PsdSplit SplitPsdFile(const std::uint8_t* data, std::size_t size, PsdSections& sections)
{
    PsdCursor in(data, size);
    PsdFileHeader& h = sections.header;
    char signature[4];
    std::uint8_t reserved[6];
    if (!in.Read(signature, 4) || std::memcmp(signature, "8BPS", 4) != 0 || !in.Read16(h.version) || h.version != 1
        || !in.Read(reserved, 6) || !in.Read16(h.channels) || !in.Read32(h.rows) || !in.Read32(h.columns)
        || !in.Read16(h.depth) || !in.Read16(h.mode))
        return PsdSplit::kBadHeader;
    // Reserved bytes other than zero do not fail the file; the caller is told and decides.
    h.reservedZero = std::all_of(reserved, reserved + 6, [](std::uint8_t b) { return b == 0; });
    std::int32_t length = 0;
    // A negative length takes zero bytes, so the resources length is then read directly after
    // these four bytes.
    if (!in.Read32(length) || !in.Take(std::uint64_t(std::max(length, 0)), sections.colorModeData))
        return PsdSplit::kBadColorModeData;
    if (!in.Read32(length) || length < 0 || !in.Take(std::uint64_t(length), sections.resources))
        return PsdSplit::kBadResources;
    if (!in.Read32(length) || length < 0 || !in.Take(std::uint64_t(length), sections.layers))
        return PsdSplit::kBadLayerSection;
    in.Take(in.Left(), sections.imageData);
    return PsdSplit::kOk;
}

// The cursor comes by value, so the caller's does not move. Resources are appended to the vector,
// and those read before a failure stay in it.
bool ReadPsdResources(PsdCursor in, std::vector<PsdResource>& resources)
{
    // A single byte left over counts as padding, not as a cut-off resource.
    while (in.Left() > 1) {
        char signature[4];
        PsdResource resource;
        // An empty name still takes two bytes, its count of 0 and one pad byte; a name of 3 takes
        // 1 + 3 and needs no pad.
        std::uint8_t nameLength = 0;
        // Content of 5 bytes is followed by one pad byte, but if the section ends right after the
        // content, the min skips nothing and the resource still counts.
        std::uint32_t size = 0;
        // The count byte and the name together take an even number of bytes.
        if (!in.Read(signature, 4) || !in.ReadU16(resource.id) || !in.ReadU8(nameLength)
            || !in.Skip(nameLength + (nameLength % 2 == 0 ? 1u : 0u)) || !in.ReadU32(size)
            || !in.Take(size, resource.content) || !in.Skip(std::min<std::size_t>(size % 2, in.Left())))
            return false;
        resources.push_back(resource);
    }
    return true;
}

// The section holds all records first and all channel data after them, so this runs in two passes:
// the first collects the channel lengths, the second cuts the data at them.
bool ReadPsdLayerInfo(PsdCursor in, int maxLayers, int maxChannels, PsdLayerInfo& info)
{
    info = {};
    if (in.Size() == 0)
        return true;
    std::uint32_t infoLength = 0;
    if (!in.ReadU32(infoLength))
        return false;
    // The length does not count its own 4 bytes: in a section of 100 bytes, 96 fills it and 80
    // does not. The sum is taken in 64 bits so that a length near 2^32 cannot wrap.
    info.fillsSection = std::uint64_t(infoLength) + 4 >= in.Size();
    if (infoLength == 0)
        return true;
    if (!in.Read16(info.storedCount))
        return false;
    // Widened to int before abs, so that even -32768 has a positive counterpart.
    const int count = std::abs(int(info.storedCount));
    // Checked before the resize, so the stored count cannot ask for more records than the caller
    // allows.
    if (count > maxLayers)
        return false;
    info.layers.resize(std::size_t(count));
    std::vector<std::uint32_t> lengths;
    for (PsdLayerRecord& layer : info.layers) {
        std::uint16_t channels = 0;
        if (!in.Read32(layer.top) || !in.Read32(layer.left) || !in.Read32(layer.bottom) || !in.Read32(layer.right)
            || !in.ReadU16(channels) || channels > maxChannels)
            return false;
        layer.channels.resize(channels);
        for (PsdLayerChannel& channel : layer.channels) {
            std::uint32_t length = 0;
            if (!in.Read16(channel.id) || !in.ReadU32(length))
                return false;
            lengths.push_back(length);
        }
        char signature[4];
        std::uint8_t filler = 0;
        std::uint32_t extraLength = 0;
        PsdCursor extra;
        // The extra data is taken as a whole, which leaves the cursor at the next record however
        // much of it is read below.
        if (!in.Read(signature, 4) || std::memcmp(signature, "8BIM", 4) != 0 || !in.Read(layer.blendKey, 4)
            || !in.ReadU8(layer.opacity) || !in.ReadU8(layer.clipping) || !in.ReadU8(layer.flags)
            || !in.ReadU8(filler) || !in.ReadU32(extraLength) || !in.Take(extraLength, extra))
            return false;
        std::uint32_t maskLength = 0, rangesLength = 0;
        PsdCursor mask;
        if (!extra.ReadU32(maskLength) || !extra.Take(maskLength, mask))
            return false;
        // A length of 0 means no mask. Otherwise at least 20 bytes are needed, four coordinates
        // and 4 more bytes; anything beyond them is left unread in the mask's own cursor.
        if (maskLength != 0) {
            std::uint8_t colourAndFlags[4];
            if (!mask.Read32(layer.maskTop) || !mask.Read32(layer.maskLeft) || !mask.Read32(layer.maskBottom)
                || !mask.Read32(layer.maskRight) || !mask.Read(colourAndFlags, 4))
                return false;
            layer.hasMask = true;
        }
        std::uint8_t nameLength = 0;
        // The name is copied straight from memory and not through Read, so its length has to be
        // checked here.
        if (!extra.ReadU32(rangesLength) || !extra.Skip(rangesLength) || !extra.ReadU8(nameLength)
            || nameLength > extra.Left())
            return false;
        layer.name.assign(reinterpret_cast<const char*>(extra.Here()), nameLength);
    }
    // Runs through lengths in the same layer and channel order in which the first pass filled it;
    // changing one loop means changing the other.
    std::size_t next = 0;
    for (PsdLayerRecord& layer : info.layers)
        for (PsdLayerChannel& channel : layer.channels)
            if (!in.Take(lengths[next++], channel.data))
                return false;
    return true;
}

// The output is treated as one stretch, so a packet may cross a row's end. The cursor is a
// reference and stops after the last packet used, where DecodePsdPlanes may start the next plane.
bool UnpackPsdBits(PsdCursor& in, std::uint8_t* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        std::uint8_t control = 0;
        if (!in.ReadU8(control))
            return false;
        if (control < 128) {
            // Control 2 stands for 3 literal bytes; with room for only 2, two are copied and the
            // third is skipped.
            const std::size_t count = std::min<std::size_t>(control + 1u, size - done);
            if (!in.Read(out + done, count) || !in.Skip(control + 1u - count))
                return false;
            done += count;
        } else if (control > 128) {
            std::uint8_t value = 0;
            if (!in.ReadU8(value))
                return false;
            // Control 254 is -2 as a signed byte and repeats the value 257 - 254 = 3 times.
            // Control 128 enters neither branch and only uses up its own byte.
            const std::size_t count = std::min<std::size_t>(257u - control, size - done);
            std::memset(out + done, value, count);
            done += count;
        }
    }
    return true;
}

// The caller provides width x height bytes at out. With 8-bit samples they are written directly,
// so a failure can leave out partly filled.
bool DecodePsdLayerChannel(PsdCursor in, int width, int height, int depth, std::uint8_t* out)
{
    std::uint16_t compression = 0;
    if (width < 0 || height < 0 || !in.ReadU16(compression))
        return false;
    const int sampleBytes = depth == 16 ? 2 : 1;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    const std::size_t bytes = count * std::size_t(sampleBytes);
    std::vector<std::uint8_t> wide;
    std::uint8_t* target = out;
    if (sampleBytes == 2) {
        // The temporary buffer is bounded by the data present: 6400 bytes need at least 100 left.
        // Raw data needs one byte for each, so it satisfies this too.
        if (bytes > in.Left() * std::size_t(kMaxPackBitsExpansion))
            return false;
        wide.resize(bytes);
        target = wide.data();
    }
    if (compression == 0) {
        if (!in.Read(target, bytes))
            return false;
    } else if (compression == 1) {
        // The 2-byte row counts are only stepped over, because the packed rows follow each other
        // and unpack as one run.
        if (!in.Skip(std::uint64_t(height) * 2) || !UnpackPsdBits(in, target, bytes))
            return false;
    } else {
        return false;
    }
    // Samples are big-endian, so the high byte comes first: 0x1234 gives 0x12. For 8-bit data the
    // condition ends the loop at once, as out is already filled.
    for (std::size_t i = 0; sampleBytes == 2 && i < count; ++i)
        out[i] = wide[i * 2];
    return true;
}

PsdPlanes DecodePsdPlanes(PsdCursor in, int compression, int channels, int planes, std::int64_t rows,
    std::int64_t rowBytes, bool seekByRowCounts, std::vector<std::uint8_t>& out)
{
    if (planes < 0 || rows < 0 || rowBytes < 0 || channels < planes)
        return PsdPlanes::kBad;
    const std::int64_t planeBytes = rows * rowBytes;
    const std::int64_t total = planeBytes * planes;
    if (compression == 0) {
        // Checked before the resize, so out is unchanged when the answer is kShort.
        if (std::uint64_t(total) > in.Left())
            return PsdPlanes::kShort;
        out.resize(std::size_t(total));
        in.Read(out.data(), out.size());
        return PsdPlanes::kOk;
    }
    if (compression != 1)
        return PsdPlanes::kBad;
    PsdCursor counts;
    // The counts of all channels are taken, even when fewer planes are wanted, because the packed
    // data begins only after the last of them.
    if (!in.Take(std::uint64_t(channels) * std::uint64_t(rows) * 2, counts))
        return PsdPlanes::kBad;
    if (total > std::int64_t(in.Left()) * kMaxPackBitsExpansion)
        return PsdPlanes::kBad;
    out.resize(std::size_t(total));
    // The sum of the row counts of the planes already passed, measured from the first packed byte.
    std::uint64_t start = 0;
    for (int c = 0; c < planes; ++c) {
        PsdCursor plane = in;
        if (seekByRowCounts) {
            plane = PsdCursor(in.Here(), in.Left());
            // Skips before this plane's counts are added: if the first plane's counts sum to 22,
            // it starts at 0 and the second at 22.
            if (!plane.Skip(start))
                return PsdPlanes::kBad;
            for (std::int64_t y = 0; y < rows; ++y) {
                std::uint16_t n = 0;
                // Cannot fail, since planes is at most channels and counts holds 2 bytes for each
                // row of every channel.
                counts.ReadU16(n);
                start += n;
            }
        }
        if (!UnpackPsdBits(plane, out.data() + planeBytes * c, std::size_t(planeBytes)))
            return PsdPlanes::kBad;
        // Without seeking, the next plane begins where unpacking this one stopped.
        if (!seekByRowCounts)
            in = plane;
    }
    return PsdPlanes::kOk;
}

} // namespace platform
