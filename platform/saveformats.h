// What both programs' save dispatchers share: the save format codes (the index of a format in
// the Save As filter list) and the depth and compression pairs a conversion can make.
#pragma once

#include "platform/gdi.h"

#include <cstdint>

namespace platform {

enum SaveFormatCode : std::int32_t {
    kSaveBmp = 0,
    kSaveDib = 1,
    kSaveRle = 2,
    kSaveGif = 3,
    kSaveJpeg = 4,
    kSavePcx = 5,
    kSaveTga = 6,
    kSaveTiff = 7,
    kSaveWmf = 8,
    kSaveEmf = 9,
    kSavePng = 10,
};

// What a save does with a picture's alpha plane before its writer gets the picture.
enum class AlphaOnSave {
    Keep, // the writer stores it (PNG and TIFF in true colour, when the save asks for transparency)
    MatteOnKeyColour, // flattened onto the transparent colour, which the writer marks (GIF, palette PNG)
    // The writer keeps no transparency: the picture as it is shown, over what is behind it (the
    // matte the person chose, or white where the caller has none).
    MatteOnBackground,
};

constexpr AlphaOnSave AlphaOnSaveFor(int format, int targetDepth, bool transparency)
{
    const bool trueColour = targetDepth >= 24;
    if (transparency && trueColour && (format == kSavePng || format == kSaveTiff))
        return AlphaOnSave::Keep;
    // Only a palette has a key colour to mark; a true-colour PNG without transparency is opaque.
    if (format == kSaveGif || (format == kSavePng && !trueColour))
        return AlphaOnSave::MatteOnKeyColour;
    return AlphaOnSave::MatteOnBackground;
}

// Whether a conversion can make the target: 1 and 24 bits uncompressed, 4 and 8 uncompressed or
// in their run-length form, 16 and 32 uncompressed or with bit fields; depth 0 keeps the
// source's depth (uncompressed, or run-length for a 4 or 8-bit source) and is replaced by it.
bool ConversionTargetAllowed(int sourceDepth, DWORD compression, int& depth);

} // namespace platform
