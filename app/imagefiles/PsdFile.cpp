// PSD reading: header, colour mode data, the image resources the reader cares about, the layer
// section skipped whole, then the composite planes, raw or PackBits-packed, drawn into a 24-bit
// picture. Every length is checked against what is left of the file before anything is allocated.
#include "app/imagefiles/PsdFile.h"

#include "app/image/PackedDib.h"
#include "platform/codecdib.h"
#include "platform/density.h"
#include "platform/files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace app {

using namespace platform;

namespace {

constexpr std::int32_t kIndexedTableBytes = 768;
constexpr int kDefaultPixelsPerMetre = 3780;
// Photoshop's own limit for this version of the format.
constexpr std::int32_t kMaxSide = 30000;

std::int16_t Get16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] << 8 | p[1]); }

// The 8-bit value of a sample: its high byte.
std::uint8_t High(const std::uint8_t* sample) { return sample[0]; }
double Value(const std::uint8_t* sample, int sampleBytes)
{
    return sampleBytes == 2 ? double(sample[0] << 8 | sample[1]) : double(sample[0]);
}

std::uint8_t Clamp255(double v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// One colour of the ink fraction against black, as the page shows it.
std::uint8_t InkToByte(double ink, double black)
{
    return static_cast<std::uint8_t>(std::clamp(RoundHalfUp((1 - (black + (1 - black) * ink)) * 255), 0, 255));
}

void LabToRgb(double L, double a, double b, std::uint8_t* bgr)
{
    const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    auto inverse = [](double f) {
        const double f3 = f * f * f;
        return f3 > 0.008856 ? f3 : (f - 16.0 / 116) / 7.787;
    };
    const double x = inverse(fx) * 95.047 / 100, y = inverse(fy) * 100.0 / 100, z = inverse(fz) * 108.883 / 100;
    const double linear[3] = { 3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
        0.0557 * x - 0.2040 * y + 1.0570 * z };
    for (int i = 0; i < 3; ++i) {
        const double v = linear[i];
        const double gamma = v > 0.0031308 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v;
        bgr[2 - i] = Clamp255(std::trunc(gamma * 256));
    }
}

int UsedChannels(int mode, int channels)
{
    switch (mode) {
    case kPsdModeGrey:
    case kPsdModeDuotone:
    case kPsdModeIndexed:
        return 1;
    case kPsdModeRgb:
    case kPsdModeLab:
        return 3;
    case kPsdModeCmyk:
        return 4;
    case kPsdModeMultichannel:
        return channels < 3 ? 0 : std::min(channels, 4);
    default:
        return 0;
    }
}

} // namespace

int RoundHalfUp(double x)
{
    return static_cast<int>(std::floor(x + 0.5));
}

PsdReader::~PsdReader()
{
    if (bitmap_ && !bitmapTaken_)
        GlobalFree(bitmap_);
}

HGLOBAL PsdReader::DetachBitmap()
{
    bitmapTaken_ = true;
    HGLOBAL bitmap = bitmap_;
    bitmap_ = nullptr;
    return bitmap;
}

int PsdReader::ReadFile(const std::string& path)
{
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes)
        return kPsdCannotOpen;
    PsdSections sections;
    switch (SplitPsdFile(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), sections)) {
    case PsdSplit::kBadHeader:
        return kPsdBadHeader;
    case PsdSplit::kBadColorModeData:
        return kPsdBadColorModeData;
    case PsdSplit::kBadResources:
        return kPsdBadResources;
    case PsdSplit::kBadLayerSection:
        return kPsdBadLayerSection;
    case PsdSplit::kOk:
        break;
    }
    if (!sections.header.reservedZero)
        return kPsdBadHeader;
    const PsdFileHeader& h = sections.header;
    header_ = { h.channels, h.rows, h.columns, h.depth, h.mode };
    ReadColorModeData(sections.colorModeData);
    if (ReadResources(sections.resources) != 0)
        return kPsdBadResources;
    return ReadImageData(sections.imageData);
}

int PsdReader::ReadColorModeData(PsdCursor in)
{
    colorModeLength_ = static_cast<std::int32_t>(in.Size());
    colorModeData_.assign(in.Here(), in.Here() + in.Size());
    return 0;
}

int PsdReader::ReadResources(PsdCursor in)
{
    // A walk must land exactly on the section's end.
    while (!in.AtEnd()) {
        char signature[4];
        if (!in.Read(signature, 4))
            return -1;
        // Another signature is not skipped by its size: the next four bytes are tried instead.
        if (std::memcmp(signature, "8BIM", 4) != 0)
            continue;
        std::int16_t id = 0;
        std::uint8_t nameLength = 0;
        std::int32_t size = 0;
        if (!in.Read16(id) || !in.Read(&nameLength, 1) || !in.Skip(nameLength + (nameLength % 2 == 0 ? 1 : 0))
            || !in.Read32(size))
            return -1;
        if (size % 2 != 0 && size < INT32_MAX)
            ++size;
        if (size <= 0)
            continue;
        std::uint8_t data[28];
        switch (id) {
        case 1000:
            if (!in.Read(data, 10))
                return -1;
            break;
        case 1005:
            if (!in.Read(data, 16))
                return -1;
            resolutionX_ = Get16(data);
            resolutionY_ = Get16(data + 8);
            hasResolution_ = true;
            break;
        case 1007:
            if (!in.Read(data, 14))
                return -1;
            break;
        case 1033:
        case 1036:
            if (!in.Read(data, 28) || (size > 28 && !in.Skip(size - 28)))
                return -1;
            break;
        case 1034:
        case 1047:
            if (!in.Read(data, 2))
                return -1;
            break;
        case 1037:
            if (!in.Read(data, 4))
                return -1;
            break;
        case 1046:
            if (!in.Read16(indexedColorCount_))
                return -1;
            break;
        default:
            if (!in.Skip(size))
                return -1;
            break;
        }
    }
    return 0;
}

int PsdReader::ReadImageData(PsdCursor in)
{
    if (in.AtEnd())
        return kPsdOk;
    std::int16_t compression = 0;
    if (!in.Read16(compression))
        return kPsdBadImageData;
    if (compression == 2)
        return kPsdZipCompression;
    if (compression == 3)
        return kPsdZipPredictionCompression;
    if (compression != 0 && compression != 1)
        return kPsdUnknownCompression;
    if (header_.depth != 8 && header_.depth != 16)
        return kPsdNoBitmap;
    const std::int64_t width = header_.width, height = header_.height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPicturePixels)
        return kPsdNoBitmap;

    const int sampleBytes = header_.depth / 8;
    // Modes that draw nothing leave the picture white, but the file must still carry its first
    // plane: a picture is never made of nothing but a header.
    const int used = UsedChannels(header_.mode, header_.channels);
    const int planeCount = std::max(used, 1);
    if (header_.channels < planeCount)
        return kPsdBadImageData;
    std::vector<std::uint8_t> planes;
    switch (DecodePsdPlanes(in, compression, header_.channels, planeCount, height, width * sampleBytes, false, planes)) {
    case PsdPlanes::kShort:
        return kPsdOk; // raw data cut short: no picture
    case PsdPlanes::kBad:
        return kPsdBadImageData;
    case PsdPlanes::kOk:
        break;
    }
    // One pixel's samples next to each other.
    std::vector<std::uint8_t> samples(planes.size());
    const std::size_t pixels = static_cast<std::size_t>(width * height);
    for (int c = 0; c < planeCount; ++c)
        for (std::size_t i = 0; i < pixels; ++i)
            std::memcpy(&samples[(i * planeCount + c) * sampleBytes], &planes[(c * pixels + i) * sampleBytes],
                sampleBytes);
    planes = {};

    HGLOBAL bitmap = CreateDibForWriting(static_cast<int>(width), static_cast<int>(height), 24);
    if (!bitmap)
        return kPsdNoBitmap;
    {
        GlobalLockGuard lock(bitmap);
        if (!lock) {
            GlobalFree(bitmap);
            return kPsdNoBitmap;
        }
        auto* info = reinterpret_cast<BITMAPINFOHEADER*>(lock.data());
        info->biXPelsPerMeter = hasResolution_ ? PixelsPerMetreFromDpi(resolutionX_) : kDefaultPixelsPerMetre;
        info->biYPelsPerMeter = hasResolution_ ? PixelsPerMetreFromDpi(resolutionY_) : kDefaultPixelsPerMetre;
        std::uint8_t* bits = FindDibBits(lock.data());
        const std::size_t stride = static_cast<std::size_t>(DibRowLength(lock.data()));
        Draw(samples.data(), planeCount, used, sampleBytes, bits, stride);
    }
    if (bitmap_ && !bitmapTaken_)
        GlobalFree(bitmap_);
    bitmap_ = bitmap;
    bitmapTaken_ = false;
    return kPsdOk;
}

void PsdReader::Draw(
    const std::uint8_t* samples, int planeCount, int used, int sampleBytes, std::uint8_t* bits, std::size_t stride) const
{
    const int width = header_.width, height = header_.height;
    const double full = sampleBytes == 2 ? 65536.0 : 256.0;
    const bool drawIndexed = colorModeLength_ == kIndexedTableBytes && indexedColorCount_ >= 1;
    const std::uint8_t* table = colorModeData_.data();
    for (int y = 0; y < height; ++y) {
        // Bottom-up rows: the file's first row is the DIB's last.
        std::uint8_t* out = bits + stride * static_cast<std::size_t>(height - 1 - y);
        std::memset(out, 0xFF, static_cast<std::size_t>(width) * 3);
        if (used == 0)
            continue;
        const std::uint8_t* p = samples + static_cast<std::size_t>(y) * width * planeCount * sampleBytes;
        for (int x = 0; x < width; ++x, out += 3, p += planeCount * sampleBytes) {
            const std::uint8_t* s[4] = { p, p, p, p };
            for (int c = 1; c < planeCount; ++c)
                s[c] = p + c * sampleBytes;
            switch (header_.mode) {
            case kPsdModeGrey:
            case kPsdModeDuotone:
                out[0] = out[1] = out[2] = High(s[0]);
                break;
            case kPsdModeIndexed:
                if (drawIndexed) {
                    const int index = High(s[0]);
                    out[2] = table[index];
                    out[1] = table[index + 256];
                    out[0] = table[index + 512];
                }
                break;
            case kPsdModeRgb:
                out[2] = High(s[0]);
                out[1] = High(s[1]);
                out[0] = High(s[2]);
                break;
            case kPsdModeCmyk:
            case kPsdModeMultichannel: {
                if (used < 3)
                    break;
                const double black = used > 3 ? 1 - Value(s[3], sampleBytes) / full : 0;
                for (int i = 0; i < 3; ++i)
                    out[2 - i] = InkToByte(1 - Value(s[i], sampleBytes) / full, black);
                break;
            }
            case kPsdModeLab: {
                const double L = std::trunc(Value(s[0], sampleBytes) / (full / 100));
                const double a = std::trunc(Value(s[1], sampleBytes) / (full / 256) - 128);
                const double b = std::trunc(Value(s[2], sampleBytes) / (full / 256) - 128);
                LabToRgb(L, a, b, out);
                break;
            }
            default:
                break;
            }
        }
    }
}

} // namespace app
