// Camera raw files through LibRaw: the whole photo as 8-bit sRGB rows with the camera's own white
// balance and orientation, or the thumbnail the camera stored in the file.
#pragma once

#include "platform/memory.h"
#include "platform/systime.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class LibRaw;

namespace platform {

// What the memory writer made of the decoded file.
enum RawOutputKind : int {
    kRawOutputPhoto = 0, // rows of red, green, blue bytes, top row first
    kRawOutputRgbThumbnail = 2, // the stored red, green, blue thumbnail bytes
    kRawOutputJpegThumbnail = 3, // a 24-bit packed DIB decoded from the embedded JPEG
};

// One decoder serves one decode; its settings are fixed at construction: the camera's white
// balance (the decoder's automatic one when the file records none) and colour matrix, bilinear
// demosaicing, clipped highlights, full size, sRGB, 8 bits per sample, the file's own
// orientation, Fuji rotation on.
class RawDecoder {
public:
    RawDecoder();
    ~RawDecoder();
    RawDecoder(const RawDecoder&) = delete;
    RawDecoder& operator=(const RawDecoder&) = delete;

    // Decode the embedded thumbnail instead of the photo.
    bool thumbnailRun = false;

    // Identification and output of the last run.
    int rawWidth = 0; // the sensor data's size, margins included, before any rotation
    int rawHeight = 0;
    std::time_t timestamp = 0; // the shooting time as the decoder converted the camera's clock
    int outputKind = -1;
    int outputWidth = 0; // size of the memory image (or of the thumbnail)
    int outputHeight = 0;
    bool dataError = false; // LibRaw reported damaged or missing data: the run gave nothing

    LibRaw& Kit() { return *kit_; }

private:
    std::unique_ptr<LibRaw> kit_;
};

// Each program's JPEG decoding of an embedded thumbnail into a packed DIB, with its own locking.
using RawJpegDecoder = HGLOBAL (*)(const std::uint8_t* bytes, std::size_t size);

// Decodes the file (or its thumbnail on a thumbnail run) into a memory image: outputHeight rows
// of outputWidth red, green, blue bytes without padding, or for a JPEG thumbnail a 24-bit packed
// DIB. Null when the file cannot be opened, is not a camera raw file, has no thumbnail (thumbnail
// run) or cannot be decoded.
HGLOBAL DecodeRawFile(RawDecoder& decoder, const std::string& path, RawJpegDecoder decodeJpeg);

// The shooting time of the last run as the camera's clock showed it (the start of 1970 when the
// file records none).
SYSTEMTIME RawShotTime(const RawDecoder& decoder);

} // namespace platform
