// Photoshop PSD files: the flattened composite that the file carries after its layers, drawn
// into a 24-bit picture from any of its colour modes.
#pragma once

#include "platform/memory.h"
#include "platform/psd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// Result codes of PsdReader::ReadFile.
enum PsdResult : int {
    kPsdOk = 0,
    kPsdCannotOpen = -1,
    kPsdBadHeader = -2,
    kPsdBadColorModeData = -3,
    kPsdBadResources = -4,
    kPsdBadLayerSection = -5,
    kPsdBadImageData = -6,
    kPsdNoBitmap = -9,
    kPsdZipCompression = -10,
    kPsdZipPredictionCompression = -11,
    kPsdUnknownCompression = -12,
};

struct PsdHeader {
    std::int16_t channels = -1;
    std::int32_t height = -1;
    std::int32_t width = -1;
    std::int16_t depth = -1;
    std::int16_t mode = -1;
};

// One reader per file: read, take the picture, let go.
class PsdReader {
public:
    PsdReader() = default;
    ~PsdReader();
    PsdReader(const PsdReader&) = delete;
    PsdReader& operator=(const PsdReader&) = delete;

    // 0 when the composite was drawn, or when the file ends before its image data or its raw
    // image data is short (then there is no picture); else one of the negative codes above.
    int ReadFile(const std::string& path);
    // The composite as a bottom-up 24-bit packed DIB, or null; the caller owns it from then on.
    platform::HGLOBAL DetachBitmap();

    const PsdHeader& Header() const { return header_; }

private:
    int ReadColorModeData(platform::PsdCursor in);
    int ReadResources(platform::PsdCursor in);
    int ReadImageData(platform::PsdCursor in);
    // `samples` holds `planeCount` samples a pixel, of which the mode draws from `used`.
    void Draw(const std::uint8_t* samples, int planeCount, int used, int sampleBytes, std::uint8_t* bits,
        std::size_t stride) const;

    platform::HGLOBAL bitmap_ = nullptr;
    bool bitmapTaken_ = false;
    PsdHeader header_;
    std::int32_t colorModeLength_ = -1;
    std::vector<std::uint8_t> colorModeData_;
    std::int16_t indexedColorCount_ = -1;
    std::int16_t resolutionX_ = 0;
    std::int16_t resolutionY_ = 0;
    bool hasResolution_ = false;
};

// floor(x + 0.5) as an integer.
int RoundHalfUp(double x);

} // namespace app
