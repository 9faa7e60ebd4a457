// Saving a picture: the save record, the conversion stage and the writer of each save format.
#pragma once

#include "app/imagefiles/DepthConversion.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/saveformats.h"

#include <cstdint>
#include <string>

namespace app {

class ImageDocument;

// Index of the entry in the Save As filter list, shared with the engine.
using platform::SaveFormatCode;
using enum platform::SaveFormatCode;

// What one save needs; the save operation owns the DIB copy and frees whatever handle is left.
struct SaveImageParams {
    std::string fileName;
    platform::HGLOBAL dib = nullptr;
    std::int32_t dither = 0;
    std::int32_t paletteKind = kPaletteMedianCut;
    std::int32_t write = 1;            // 0: stop after conversion and matte and report success
    std::int32_t reservedColours = 0;  // median-cut reserve kind
    std::int32_t transparentColour = -1; // COLORREF, or -1 for none
    std::int32_t jpegQuality = 100;
    std::int32_t interlace = 0;
    std::int32_t transparency = 0;     // 1 when the alpha buffer is set
    std::uint32_t currentCompression = platform::BI_RGB;
    std::int32_t currentDepth = 0;
    std::uint32_t targetCompression = platform::BI_RGB;
    std::int32_t targetDepth = 0;
    std::int32_t flags = 0;            // bit 0: round the depth; bit 4: smallest depth for the colours
    std::int32_t format = kSaveBmp;
    const platform::LOGPALETTE* customPalette = nullptr;
    const std::uint8_t* alpha = nullptr; // width x height bytes from the top row, 255 opaque
    const char* comment = nullptr;
    ImageDocument* document = nullptr;
    std::int32_t keepColorProfile = 1;
};

constexpr std::int32_t kSaveFlagRoundDepth = 0x01;
constexpr std::int32_t kSaveFlagFewestBits = 0x10;

// Converts the record's DIB to the target depth and compression, flattens alpha where the target
// cannot carry it and hands the record to its writer. 1 when written (or when write is 0), else 0.
int SaveImageFile(SaveImageParams& params);
// The writer of the record's format; 0 for formats without one.
int SaveImageByFormat(SaveImageParams& params);

} // namespace app
