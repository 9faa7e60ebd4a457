// Photo CD base images. An image pack is a run of 2048-byte sectors: the pack's information at
// sector 1 (signature "PCD_IPI"), then the three base images, each stored as pairs of luma rows
// followed by one row of each chroma component at half width.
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

// A chroma row brought to full width: even pixels take the sample, odd ones the mean of two.
void WidenChroma(const std::uint8_t* half, int width, std::uint8_t* full)
{
    const int last = width / 2 - 1;
    for (int i = 0; i <= last; ++i) {
        full[2 * i] = half[i];
        full[2 * i + 1] = static_cast<std::uint8_t>((half[i] + half[std::min(i + 1, last)] + 1) / 2);
    }
}

void Decode(const std::uint8_t* image, const BaseImage& base, std::vector<std::uint8_t>& bgr)
{
    static const YccTables tables;
    const int w = base.width, h = base.height;
    const std::size_t pairBytes = std::size_t(w) * 3;
    bgr.resize(std::size_t(w) * h * 3);
    std::vector<std::uint8_t> c1Here(w), c2Here(w), c1Next(w), c2Next(w), c1(w), c2(w);
    for (int pair = 0; pair < h / 2; ++pair) {
        const std::uint8_t* block = image + pair * pairBytes;
        const std::uint8_t* next = pair + 1 < h / 2 ? block + pairBytes : block;
        WidenChroma(block + 2 * w, w, c1Here.data());
        WidenChroma(block + 2 * w + w / 2, w, c2Here.data());
        WidenChroma(next + 2 * w, w, c1Next.data());
        WidenChroma(next + 2 * w + w / 2, w, c2Next.data());
        for (int half = 0; half < 2; ++half) {
            // The chroma row sits on the pair's first luma row; the second row lies between pairs.
            for (int x = 0; x < w; ++x) {
                c1[x] = half ? static_cast<std::uint8_t>((c1Here[x] + c1Next[x] + 1) / 2) : c1Here[x];
                c2[x] = half ? static_cast<std::uint8_t>((c2Here[x] + c2Next[x] + 1) / 2) : c2Here[x];
            }
            const std::uint8_t* luma = block + half * w;
            std::uint8_t* out = bgr.data() + (std::size_t(2 * pair + half) * w) * 3;
            for (int x = 0; x < w; ++x, out += 3) {
                const int y = luma[x] << 16;
                out[0] = Clamp(y + tables.blue[c1[x]]);
                out[1] = Clamp(y + tables.greenFromC1[c1[x]] + tables.greenFromC2[c2[x]]);
                out[2] = Clamp(y + tables.red[c2[x]]);
            }
        }
    }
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
    if (index == kPhotoCd64Base)
        return PhotoCdStatus::NotStored;
    if (index < kPhotoCdBase64th || index > kPhotoCdBase)
        return PhotoCdStatus::NotDecoded;
    const BaseImage& base = index <= kPhotoCdBase16th ? kBase16th : index == kPhotoCdBaseQuarter ? kBaseQuarter : kBase;
    const std::size_t offset = base.sector * kSector;
    const std::size_t bytes = std::size_t(base.width) * base.height * 3 / 2;
    if (size < offset || size - offset < bytes)
        return PhotoCdStatus::Truncated;
    picture.width = base.width;
    picture.height = base.height;
    Decode(data + offset, base, picture.bgr);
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
