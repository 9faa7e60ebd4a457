// PNG files through libpng: any PNG decoded into a 24-bit picture with an alpha plane when the
// file carries transparency, and palette or true-colour packed DIBs written.
#pragma once

#include "platform/density.h"
#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Where a decoded PNG goes: each program's picture object. Rows are counted from the top; colour
// rows hold blue, green, red, alpha rows one byte a pixel (255 opaque).
class PngPixelSink {
public:
    virtual ~PngPixelSink() = default;
    // Makes a 24-bit picture of the size, with an alpha plane filled with 255 when asked. Every
    // colour byte is written afterwards. False refuses the read.
    virtual bool CreatePicture(int width, int height, bool alpha) = 0;
    virtual std::uint8_t* ColorRow(int y) = 0;
    virtual std::uint8_t* AlphaRow(int y) = 0;
    // Asked after each decoded row: true ends the read as failed (a thumbnail no longer wanted
    // stops there rather than after the whole picture).
    virtual bool Stopped() const { return false; }
};

struct PngFileFacts {
    bool interlaced = false;
    // The colour of a palette entry with alpha 0 that some pixel uses; -1 when none does.
    COLORREF transparentColor = COLORREF(-1);
    int sourceDepth = 24; // 8 for palette files
    bool hasDensity = false; // a pHYs chunk
    std::uint32_t pixelsPerMetre = 0; // horizontal, 0 unless the chunk's unit is the metre
    bool outOfMemory = false; // the failure was a buffer that could not be had
    int fileColorType = 0; // the PNG colour type as stored: 0 grey, 2 RGB, 3 palette, 4 and 6 with alpha
    bool hasTransparency = false; // a tRNS chunk
    COLORREF trnsColor = COLORREF(-1); // the transparent colour of a grey or RGB file
    COLORREF backgroundColor = COLORREF(-1); // the bKGD colour

    // The density in dots per inch (0 unless in metres).
    int DotsPerInch() const { return DpiFromPixelsPerMetre(pixelsPerMetre); }
    // Hands the facts to a reader's out parameters, each of which may be null: the interlace flag
    // is only ever set, never cleared.
    void Report(int* interlace, COLORREF* transparent, int* depth) const
    {
        if (interlace && interlaced)
            *interlace = 1;
        if (transparent)
            *transparent = transparentColor;
        if (depth)
            *depth = sourceDepth;
    }
};

// Decodes the file into the sink. 16-bit samples are rounded to 8 bits; a tRNS chunk of a grey or
// RGB file becomes alpha. False for a file that cannot be read whole (what the sink holds then is
// not a picture).
bool ReadPngPicture(const std::string& path, PngPixelSink& sink, PngFileFacts& facts);

// False for a PNG one of whose chunks claims more bytes than follow it; true for anything else,
// other formats included. Qt's readers lift libpng's cap on chunk sizes, so libpng sets aside
// what a chunk claims (gigabytes in a small lying file) before it finds the file too short:
// every road that lets Qt read an outside picture asks this first.
bool PngChunksFit(std::span<const std::uint8_t> bytes);
// The same for a file, read chunk header by chunk header. False also for what is not a regular
// file or cannot be opened.
bool PngChunksFitFile(const std::string& path);

// Writes a 1, 4 or 8-bit palette DIB, or a 24-bit DIB as RGB, or RGBA with an alpha plane of
// width x height bytes from the top row. With transparency set, the palette entry nearest to the
// transparent colour (white for -1) is marked transparent. A resolution of 0 or more is written
// as pHYs; a negative one writes none. The file is replaced whole. 1 written, 0 failed.
int WritePngPicture(const std::string& path, HGLOBAL dib, const std::uint8_t* alpha, int interlace, int transparency,
    COLORREF transparentColor, int dotsPerInch);

} // namespace platform
