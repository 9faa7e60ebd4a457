// The engine's save dispatch: one record for every image file the engine writes, the stage that
// brings the image to the depth, compression and palette asked for, and the writer of each format.
#pragma once

#include "engine/core/Dib.h"
#include "platform/saveformats.h"

#include <cstdint>
#include <string>

namespace engine {

// The index of a format in the engine's Save As filter list.
using platform::SaveFormatCode;
using enum platform::SaveFormatCode;

// Flag bits of SaveImageParams::flags.
constexpr std::int32_t kSaveRoundDepth = 0x01; // 1, 4 or 8 bits from the current depth, else 24
constexpr std::int32_t kSaveFewestBits = 0x10; // the fewest bits that hold the colours in use

struct SaveImageParams {
    std::string filePath;
    // The image to write. The dispatcher may replace it by a converted copy, freeing the one it
    // replaces; after the call the caller frees whatever handle is left here.
    HGLOBAL image = nullptr;
    std::int32_t dither = 0;
    std::int32_t paletteKind = kPaletteOptimized;
    std::int32_t write = 1; // 0: convert only, the converted image stays in `image`
    std::int32_t reservedColors = 0;
    COLORREF transparentColor = platform::RGB(255, 255, 255);
    std::int32_t quality = 75;
    std::int32_t interlace = 0;
    std::int32_t transparency = 0;
    std::uint32_t currentCompression = 0; // filled by SaveImageToFile
    std::int16_t currentDepth = 0; // filled by SaveImageToFile
    std::uint32_t targetCompression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    std::int16_t targetDepth = 0;
    std::int32_t flags = 0;
    std::int32_t format = kSaveBmp;
    const LOGPALETTE* customPalette = nullptr; // for palette kind 4
    const std::uint8_t* alpha = nullptr; // width x height bytes, top row first, 255 opaque
    const char* comment = nullptr;
    CImageDoc* document = nullptr; // its named data blocks and resolution
    std::int32_t keepApp2 = 1;
    std::int32_t plainJpeg = 0;
    // A JPEG's Huffman tables fitted to the picture; the optimized export's "Optimized" choice.
    std::int32_t optimizeCoding = 1;
};

// Converts, flattens the alpha where the target has no room for it and writes. 1 when the file
// was written (or, with write 0, the conversion succeeded); 0 on any failure.
int SaveImageToFile(SaveImageParams& params);
// Writes the record's image in its format; non-zero on success, 0 for a failure or a format
// without a writer. Expects the current and target depth and compression settled.
int WriteImageByFormat(SaveImageParams& params);
// A new packed DIB of the target compression and depth (0: the source's), or null; the source is
// neither changed nor freed. Equal depth and compression give a plain copy.
HGLOBAL ConvertDibDepth(HGLOBAL image, std::uint32_t compression, int depth, int dither, int paletteKind,
    int reservedColors, const LOGPALETTE* customPalette);

class CDibImage;

// The picture kept at the depth and compression it was read with, as
// CDibImage::SaveKeepingSourceFormat writes it, but a JPEG at the quality and with the sound the
// owner document's save options hold, as the person chose them. 1 written, 0 failed.
int SaveKeepingSourceFormatAsChosen(CDibImage& image, const std::string& path, int format);

} // namespace engine
