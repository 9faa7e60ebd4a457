// Camera raw files through LibRaw: the whole photo as 8-bit sRGB with the camera's own white
// balance and orientation, the thumbnail the camera stored in the file, and the daylight colour
// of a colour temperature.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/raw.h"
#include "platform/systime.h"

#include <string>

namespace app {

class CDibImage;

using platform::kRawOutputJpegThumbnail;
using platform::kRawOutputPhoto;
using platform::kRawOutputRgbThumbnail;
using platform::RawDecoder;
using platform::RawOutputKind;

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
