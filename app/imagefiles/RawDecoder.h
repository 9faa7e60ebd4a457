// Camera raw files through LibRaw: the whole photo as 8-bit sRGB with the camera's own white
// balance and orientation, the thumbnail the camera stored in the file, and the daylight colour
// of a colour temperature.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/systime.h"

#include <ctime>
#include <memory>
#include <string>

class LibRaw;

namespace app {

class CDibImage;

// What the memory writer made of the decoded file.
enum RawOutputKind : int {
    kRawOutputPhoto = 0, // rows of red, green, blue bytes, top row first
    kRawOutputRgbThumbnail = 2, // the stored red, green, blue thumbnail bytes
    kRawOutputJpegThumbnail = 3, // a 24-bit packed DIB decoded from the embedded JPEG
};

// One decoder serves one call of an entry point; its settings are fixed at construction
// (camera white balance and colour matrix, bilinear demosaicing, clipped highlights, full size,
// sRGB, 8 bits per sample, the file's own orientation, Fuji rotation on).
class RawDecoder {
public:
    RawDecoder();
    ~RawDecoder();
    RawDecoder(const RawDecoder&) = delete;
    RawDecoder& operator=(const RawDecoder&) = delete;

    // Set by the thumbnail entry point: decode the embedded thumbnail instead of the photo.
    bool thumbnailRun = false;

    // Identification and output of the last run.
    int rawWidth = 0; // the sensor data's size, margins included, before any rotation
    int rawHeight = 0;
    std::time_t timestamp = 0; // the shooting time as the decoder converted the camera's clock
    int outputKind = -1;
    int outputWidth = 0; // size of the memory image (or of the thumbnail)
    int outputHeight = 0;

    LibRaw& Kit() { return *kit_; }

private:
    std::unique_ptr<LibRaw> kit_;
};

// Decodes the file (or its thumbnail on a thumbnail run) into a memory image: outputHeight rows
// of outputWidth red, green, blue bytes without padding, or for a JPEG thumbnail a 24-bit packed
// DIB. Null when the file cannot be opened, is not a camera raw file, has no thumbnail (thumbnail
// run) or cannot be decoded. The continue flag is not consulted: a decode runs to its end.
platform::HGLOBAL RunRawDecoder(RawDecoder& decoder, const std::string& path, const int* continueFlag = nullptr);

// The photo as a new 24-bit picture, or null.
CDibImage* LoadRawImage(RawDecoder& decoder, const std::string& path);

// The embedded thumbnail as a new picture, or null; a continue flag that reads 0 after the decode
// or before any row gives null. The sensor data's size and the shooting time (the camera clock's
// own date and time) go to the outputs that are given.
CDibImage* LoadRawThumbnail(RawDecoder& decoder, const std::string& path, const int* continueFlag,
    platform::SIZE* rawSize, platform::SYSTEMTIME* shotTime);

// Red, green and blue factors of daylight of the temperature in kelvin, the largest being 1.
void ColorTemperatureToRgb(double kelvin, double rgb[3]);

} // namespace app
