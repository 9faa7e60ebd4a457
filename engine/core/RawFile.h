// The engine's camera raw driver over the decoder shared with the main program (platform/raw.h).
#pragma once

#include <memory>
#include <string>

namespace platform {
class RawDecoder;
}

namespace engine {

class CDibImage;

// One decoder serves one load: constructed before it, destroyed after it.
class RawDecoderObject {
public:
    RawDecoderObject();
    ~RawDecoderObject();
    RawDecoderObject(const RawDecoderObject&) = delete;
    RawDecoderObject& operator=(const RawDecoderObject&) = delete;

    platform::RawDecoder& Decoder() { return *decoder_; }

private:
    std::unique_ptr<platform::RawDecoder> decoder_;
};

// The photo as a new 24-bit image in the camera's orientation, or null (not a camera raw file,
// or one that cannot be decoded: the caller then tries the file as TIFF).
CDibImage* LoadRawImage(RawDecoderObject& decoder, const std::string& path);

} // namespace engine
