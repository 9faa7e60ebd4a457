// Photo CD images. An image pack is a run of 2048-byte sectors: the pack's information at
// sector 1 (signature "PCD_IPI"), then the three base images, each stored as pairs of luma rows
// followed by one row of each chroma component at half width, then the Huffman-coded residuals
// that make 4Base out of Base upsampled and 16Base out of 4Base upsampled.
#include "platform/photocd.h"

#include "platform/codecdib.h"
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace platform {

namespace {

constexpr std::size_t kSector = 2048;
constexpr std::size_t kSignatureOffset = kSector;
constexpr std::size_t kRotationOffset = 0x0E02; // low two bits: quarter turns needed to stand upright

struct BaseImage {
    std::size_t sector;
    int width;
    int height;
};

constexpr BaseImage kBase16th { 4, 192, 128 };
constexpr BaseImage kBaseQuarter { 23, 384, 256 };
constexpr BaseImage kBase { 96, 768, 512 };

// Luma and chroma (centred at 156 and 137) to RGB, the whole luma range 0..255 to 0..255: the
// luma scale of the YCC encoding, 1.3584, is folded into the chroma factors.
struct YccTables {
    std::array<int, 256> red {}, greenFromC1 {}, greenFromC2 {}, blue {};
    YccTables()
    {
        constexpr double kScale = 65536.0 / 1.3584;
        for (int i = 0; i < 256; ++i) {
            red[i] = static_cast<int>(1.8215 * (i - 137) * kScale);
            greenFromC1[i] = static_cast<int>(-0.194 * 2.2179 * (i - 156) * kScale);
            greenFromC2[i] = static_cast<int>(-0.509 * 1.8215 * (i - 137) * kScale);
            blue[i] = static_cast<int>(2.2179 * (i - 156) * kScale);
        }
    }
};

std::uint8_t Clamp(int fixed) { return static_cast<std::uint8_t>(std::clamp((fixed + 32768) >> 16, 0, 255)); }

// One component at one resolution, rows from the top without padding.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> samples;
    std::uint8_t* Row(int y) { return samples.data() + std::size_t(y) * width; }
    const std::uint8_t* Row(int y) const { return samples.data() + std::size_t(y) * width; }
};

// Luma at full size, the two chroma components at half the width and half the height.
struct YccPlanes {
    Plane luma, c1, c2;
};

// Twice the size each way: even samples copy the source, odd ones take the mean of their two
// neighbours (the last one repeats), first along the rows and then between them.
Plane Upsample(const Plane& source)
{
    Plane wide { source.width * 2, source.height, std::vector<std::uint8_t>(std::size_t(source.width) * 2 * source.height) };
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.Row(y);
        std::uint8_t* out = wide.Row(y);
        for (int x = 0; x < source.width; ++x) {
            const int next = in[std::min(x + 1, source.width - 1)];
            out[2 * x] = in[x];
            out[2 * x + 1] = static_cast<std::uint8_t>((in[x] + next + 1) / 2);
        }
    }
    Plane tall { wide.width, wide.height * 2, std::vector<std::uint8_t>(wide.samples.size() * 2) };
    for (int y = 0; y < wide.height; ++y) {
        const std::uint8_t* here = wide.Row(y);
        const std::uint8_t* next = wide.Row(std::min(y + 1, wide.height - 1));
        std::memcpy(tall.Row(2 * y), here, std::size_t(wide.width));
        std::uint8_t* between = tall.Row(2 * y + 1);
        for (int x = 0; x < wide.width; ++x)
            between[x] = static_cast<std::uint8_t>((here[x] + next[x] + 1) / 2);
    }
    return tall;
}

// A base image's planes out of its stored layout: pairs of luma rows, each pair followed by one
// row of each chroma component.
YccPlanes SplitBase(const std::uint8_t* image, const BaseImage& base)
{
    const int w = base.width, h = base.height;
    YccPlanes planes { { w, h, std::vector<std::uint8_t>(std::size_t(w) * h) },
        { w / 2, h / 2, std::vector<std::uint8_t>(std::size_t(w / 2) * (h / 2)) },
        { w / 2, h / 2, std::vector<std::uint8_t>(std::size_t(w / 2) * (h / 2)) } };
    for (int pair = 0; pair < h / 2; ++pair) {
        const std::uint8_t* block = image + std::size_t(pair) * w * 3;
        std::memcpy(planes.luma.Row(2 * pair), block, std::size_t(w) * 2);
        std::memcpy(planes.c1.Row(pair), block + 2 * w, std::size_t(w / 2));
        std::memcpy(planes.c2.Row(pair), block + 2 * w + w / 2, std::size_t(w / 2));
    }
    return planes;
}

// A chroma row brought to full width: even pixels take the sample, odd ones the mean of two.
void WidenChroma(const std::uint8_t* half, int width, std::uint8_t* full)
{
    const int last = width / 2 - 1;
    for (int i = 0; i <= last; ++i) {
        full[2 * i] = half[i];
        full[2 * i + 1] = static_cast<std::uint8_t>((half[i] + half[std::min(i + 1, last)] + 1) / 2);
    }
}

void ToBgr(const YccPlanes& planes, std::vector<std::uint8_t>& bgr)
{
    static const YccTables tables;
    const int w = planes.luma.width, h = planes.luma.height;
    bgr.resize(std::size_t(w) * h * 3);
    std::vector<std::uint8_t> c1Here(w), c2Here(w), c1Next(w), c2Next(w), c1(w), c2(w);
    for (int y = 0; y < h; ++y) {
        // Each chroma row sits on an even luma row; odd rows lie between two chroma rows.
        const int row = y / 2, next = std::min(row + 1, planes.c1.height - 1);
        WidenChroma(planes.c1.Row(row), w, c1Here.data());
        WidenChroma(planes.c2.Row(row), w, c2Here.data());
        if (y % 2) {
            WidenChroma(planes.c1.Row(next), w, c1Next.data());
            WidenChroma(planes.c2.Row(next), w, c2Next.data());
        }
        for (int x = 0; x < w; ++x) {
            c1[x] = y % 2 ? static_cast<std::uint8_t>((c1Here[x] + c1Next[x] + 1) / 2) : c1Here[x];
            c2[x] = y % 2 ? static_cast<std::uint8_t>((c2Here[x] + c2Next[x] + 1) / 2) : c2Here[x];
        }
        const std::uint8_t* luma = planes.luma.Row(y);
        std::uint8_t* out = bgr.data() + std::size_t(y) * w * 3;
        for (int x = 0; x < w; ++x, out += 3) {
            const int lumaFixed = luma[x] << 16;
            out[0] = Clamp(lumaFixed + tables.blue[c1[x]]);
            out[1] = Clamp(lumaFixed + tables.greenFromC1[c1[x]] + tables.greenFromC2[c2[x]]);
            out[2] = Clamp(lumaFixed + tables.red[c2[x]]);
        }
    }
}

// Huffman residuals. A table is a byte holding its entry count less one, then four bytes an
// entry: the code's length less one, the code left-aligned in sixteen bits (high byte first)
// and the residual as a signed byte. The codes are read through a lookup on the next sixteen
// bits, the earlier entry winning where two codes overlap.
struct ResidualTable {
    // (length << 8 | residual byte) for each sixteen-bit prefix; 0 where no code starts so.
    std::vector<std::uint16_t> lookup;
};

constexpr int kMaxCodeLength = 16;

// Reads one table at `offset`, moving it past the table: Truncated when the table runs past the
// data, Corrupt when it holds a code longer than sixteen bits.
PhotoCdStatus ReadResidualTable(const std::uint8_t* data, std::size_t size, std::size_t& offset, ResidualTable& table)
{
    if (offset >= size)
        return PhotoCdStatus::Truncated;
    const std::size_t entries = std::size_t(data[offset]) + 1;
    if (size - offset - 1 < entries * 4)
        return PhotoCdStatus::Truncated;
    table.lookup.assign(std::size_t(1) << kMaxCodeLength, 0);
    const std::uint8_t* entry = data + offset + 1 + (entries - 1) * 4;
    for (std::size_t i = 0; i < entries; ++i, entry -= 4) {
        const int length = entry[0] + 1;
        if (length > kMaxCodeLength)
            return PhotoCdStatus::Corrupt;
        const unsigned code = unsigned(entry[1]) << 8 | entry[2];
        const unsigned first = code & ~((1u << (kMaxCodeLength - length)) - 1);
        const unsigned count = 1u << (kMaxCodeLength - length);
        std::fill_n(table.lookup.begin() + first, count, static_cast<std::uint16_t>(length << 8 | entry[3]));
    }
    offset += 1 + entries * 4;
    return PhotoCdStatus::Ok;
}

// Bits from the top of each byte down, never past the end of the data.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size, std::size_t offset)
        : data_(data)
        , bits_(size * 8)
        , position_(offset * 8)
    {
    }
    bool Has(std::size_t count) const { return position_ <= bits_ && bits_ - position_ >= count; }
    // The next `count` (up to 24) bits without moving on; bits past the end read as 0.
    std::uint32_t Peek(int count) const
    {
        std::uint32_t value = 0;
        std::size_t byte = position_ / 8;
        const int skip = int(position_ % 8);
        for (int i = 0; i < 4; ++i, ++byte)
            value = value << 8 | (byte < bits_ / 8 ? data_[byte] : 0);
        return (value << skip) >> (32 - count);
    }
    void Skip(std::size_t count) { position_ += count; }
    // The bytes read so far, a byte begun counting whole.
    std::size_t BytesRead() const { return (position_ + 7) / 8; }

    // Moves to just past the next row sync (0xFFFFFE); false when the data ends first.
    bool NextSync()
    {
        while (Has(24)) {
            if (Peek(24) == 0xFFFFFE) {
                position_ += 24;
                return true;
            }
            ++position_;
        }
        return false;
    }

private:
    const std::uint8_t* data_;
    std::size_t bits_;
    std::size_t position_;
};

// A plane the residual stream adds to, with the table its rows are coded with and the rows
// that have come so far.
struct ResidualTarget {
    Plane* plane = nullptr;
    const ResidualTable* table = nullptr;
    std::vector<bool> seen;
};

// Adds the stream's residual rows (luma plane 0, chroma planes 2 and 3) to the targets until the
// end mark, a row numbered `endRow`. Every luma row must come once; a chroma component comes
// whole or not at all (then its upsampled samples stand). `endByte` is where the end mark ends.
PhotoCdStatus AddResiduals(BitReader& bits, std::array<ResidualTarget, 3>& targets, int endRow, std::size_t& endByte)
{
    for (ResidualTarget& target : targets)
        if (target.plane)
            target.seen.assign(std::size_t(target.plane->height), false);
    for (;;) {
        if (!bits.NextSync() || !bits.Has(16))
            return PhotoCdStatus::Truncated;
        const std::uint32_t header = bits.Peek(16);
        bits.Skip(16);
        const int plane = int(header >> 14);
        const int row = int(header >> 1 & 0x1FFF);
        if (plane == 0 && row == endRow) {
            endByte = bits.BytesRead();
            break;
        }
        if (plane == 1)
            return PhotoCdStatus::Corrupt;
        ResidualTarget& target = targets[plane == 0 ? 0 : plane - 1];
        // Chroma rows are numbered by the luma row they sit on.
        const int line = plane == 0 ? row : row / 2;
        if (!target.plane || (plane != 0 && row % 2) || line >= target.plane->height || target.seen[line])
            return PhotoCdStatus::Corrupt;
        target.seen[line] = true;
        std::uint8_t* sample = target.plane->Row(line);
        const std::uint16_t* lookup = target.table->lookup.data();
        for (int x = 0; x < target.plane->width; ++x, ++sample) {
            const std::uint16_t code = lookup[bits.Peek(kMaxCodeLength)];
            const int length = code >> 8;
            if (length == 0)
                return PhotoCdStatus::Corrupt;
            if (!bits.Has(std::size_t(length)))
                return PhotoCdStatus::Truncated;
            bits.Skip(std::size_t(length));
            *sample = static_cast<std::uint8_t>(std::clamp(*sample + int(static_cast<std::int8_t>(code & 0xFF)), 0, 255));
        }
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ResidualTarget& target = targets[i];
        if (!target.plane)
            continue;
        const auto rows = std::count(target.seen.begin(), target.seen.end(), true);
        const bool whole = rows == std::ptrdiff_t(target.seen.size());
        if (!whole && (i == 0 || rows != 0))
            return PhotoCdStatus::Corrupt;
    }
    return PhotoCdStatus::Ok;
}

// 4Base's table fills the sector after the four that follow Base; its luma residuals follow.
// 16Base's three tables (luma, then each chroma component) start twelve sectors after the sector
// that holds the end of 4Base's residuals, and its residuals follow them.
constexpr std::size_t k4BaseTableSector = 388;
constexpr std::size_t k16BaseTableGap = 12;

PhotoCdStatus DecodeLarger(const std::uint8_t* data, std::size_t size, int index, YccPlanes& planes)
{
    const std::size_t baseBytes = std::size_t(kBase.width) * kBase.height * 3 / 2;
    const std::size_t baseOffset = kBase.sector * kSector;
    if (size < baseOffset || size - baseOffset < baseBytes)
        return PhotoCdStatus::Truncated;
    if (size <= k4BaseTableSector * kSector)
        return PhotoCdStatus::NotStored;
    std::size_t offset = k4BaseTableSector * kSector;
    ResidualTable lumaTable;
    if (PhotoCdStatus status = ReadResidualTable(data, size, offset, lumaTable); status != PhotoCdStatus::Ok)
        return status;
    const YccPlanes base = SplitBase(data + baseOffset, kBase);
    planes = { Upsample(base.luma), Upsample(base.c1), Upsample(base.c2) };
    std::array<ResidualTarget, 3> targets {};
    targets[0] = { &planes.luma, &lumaTable, {} };
    BitReader bits(data, size, offset);
    std::size_t endByte = 0;
    if (PhotoCdStatus status = AddResiduals(bits, targets, planes.luma.height, endByte); status != PhotoCdStatus::Ok)
        return status;
    if (index == kPhotoCd4Base)
        return PhotoCdStatus::Ok;

    // The end mark's last byte names the sector 4Base ends in.
    offset = ((endByte - 1) / kSector + 1 + k16BaseTableGap) * kSector;
    if (offset >= size)
        return PhotoCdStatus::NotStored;
    std::array<ResidualTable, 3> tables;
    for (ResidualTable& table : tables)
        if (PhotoCdStatus status = ReadResidualTable(data, size, offset, table); status != PhotoCdStatus::Ok)
            return status;
    planes = { Upsample(planes.luma), Upsample(planes.c1), Upsample(planes.c2) };
    targets[0] = { &planes.luma, &tables[0], {} };
    targets[1] = { &planes.c1, &tables[1], {} };
    targets[2] = { &planes.c2, &tables[2], {} };
    BitReader more(data, size, offset);
    return AddResiduals(more, targets, planes.luma.height, endByte);
}

// Each 2 x 2 block to its mean.
void Halve(PhotoCdPicture& picture)
{
    const int w = picture.width / 2, h = picture.height / 2;
    const std::size_t stride = std::size_t(picture.width) * 3;
    std::vector<std::uint8_t> small(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* top = picture.bgr.data() + 2 * y * stride;
        const std::uint8_t* bottom = top + stride;
        std::uint8_t* out = small.data() + std::size_t(y) * w * 3;
        for (int x = 0; x < w * 3; ++x) {
            const int i = (x / 3) * 6 + x % 3;
            out[x] = static_cast<std::uint8_t>((top[i] + top[i + 3] + bottom[i] + bottom[i + 3] + 2) / 4);
        }
    }
    picture = { w, h, std::move(small) };
}

// Turns the picture by quarter turns: 1 counter-clockwise, 2 half a turn, 3 clockwise.
void Turn(PhotoCdPicture& picture, int turns)
{
    if (turns == 0)
        return;
    const int w = picture.width, h = picture.height;
    const bool sideways = turns != 2;
    const int outW = sideways ? h : w, outH = sideways ? w : h;
    std::vector<std::uint8_t> turned(picture.bgr.size());
    for (int y = 0; y < outH; ++y) {
        std::uint8_t* out = turned.data() + std::size_t(y) * outW * 3;
        for (int x = 0; x < outW; ++x, out += 3) {
            int sx, sy;
            if (turns == 1) { // the source's right column becomes the top row
                sx = w - 1 - y;
                sy = x;
            } else if (turns == 3) {
                sx = y;
                sy = h - 1 - x;
            } else {
                sx = w - 1 - x;
                sy = h - 1 - y;
            }
            std::memcpy(out, picture.bgr.data() + (std::size_t(sy) * w + sx) * 3, 3);
        }
    }
    picture = { outW, outH, std::move(turned) };
}

} // namespace

PhotoCdStatus DecodePhotoCd(const std::uint8_t* data, std::size_t size, int index, PhotoCdPicture& picture)
{
    picture = {};
    if (!data || size < 3 * kSector || std::memcmp(data + kSignatureOffset, "PCD_IPI", 7) != 0)
        return PhotoCdStatus::NotPhotoCd;
    if (index < kPhotoCdBase64th || index >= kPhotoCd64Base)
        return PhotoCdStatus::NotStored;
    YccPlanes planes;
    if (index > kPhotoCdBase) {
        if (PhotoCdStatus status = DecodeLarger(data, size, index, planes); status != PhotoCdStatus::Ok)
            return status;
    } else {
        const BaseImage& base = index <= kPhotoCdBase16th ? kBase16th : index == kPhotoCdBaseQuarter ? kBaseQuarter : kBase;
        const std::size_t offset = base.sector * kSector;
        const std::size_t bytes = std::size_t(base.width) * base.height * 3 / 2;
        if (size < offset || size - offset < bytes)
            return PhotoCdStatus::Truncated;
        planes = SplitBase(data + offset, base);
    }
    picture.width = planes.luma.width;
    picture.height = planes.luma.height;
    ToBgr(planes, picture.bgr);
    if (index == kPhotoCdBase64th)
        Halve(picture);
    Turn(picture, data[kRotationOffset] & 3);
    return PhotoCdStatus::Ok;
}

HGLOBAL LoadPhotoCdDib(const std::string& path, int index)
{
    if (index < kPhotoCdBase64th || index > kPhotoCd64Base)
        index = kPhotoCdBase;
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    PhotoCdPicture picture;
    if (DecodePhotoCd(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), index, picture)
        != PhotoCdStatus::Ok)
        return nullptr;
    HGLOBAL dib = NewCodecDib(picture.width, picture.height, 24, false);
    GlobalLockGuard lock(dib);
    if (!lock) {
        GlobalFree(dib);
        return nullptr;
    }
    const std::size_t rowBytes = std::size_t(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(CodecDibRow(lock.data(), y), picture.bgr.data() + y * rowBytes, rowBytes);
    return dib;
}

} // namespace platform
