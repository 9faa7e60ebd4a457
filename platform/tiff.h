// TIFF files through libtiff: the first image of a file decoded strip by strip (or tile by tile)
// into a layer's bytes, and 8-bit palette or RGB (with associated alpha) pictures written. Each
// open file carries its own error state: reads on different threads do not meet.
#pragma once

#include "platform/memory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The first image of a file and how its samples become a layer's bytes.
struct TiffLayout {
    int width = 0, height = 0;
    int bits = 0, samples = 0, photometric = 0;
    bool separate = false; // one plane a sample
    bool alpha = false;
    bool rgbaPath = false; // decoded into red, green, blue, alpha as libtiff's RGBA interface does
    int colorSamples = 0; // 3 for RGB (and the RGBA path), else 1
    int layerBytes = 0; // colour bytes and alpha
    int extraChannels = 0; // samples past colour and alpha
    int orientation = 1; // the Orientation tag; pixels come in stored order whatever it says
};

// Tags a document keeps.
struct TiffFileFields {
    std::uint16_t compression = 1;
    bool hasDescription = false;
    std::string description; // cut to 240 characters
    std::vector<std::uint8_t> iccProfile;
    bool hasResolution = false; // both X and Y resolution present and in range
    float resolutionX = 0, resolutionY = 0;
};

// Where decoded pixels go; rows are counted from the top.
class TiffPixelSink {
public:
    virtual ~TiffPixelSink() = default;
    // `count` pixels of the layout's layer bytes (red first, then alpha) at (x, y).
    virtual void StoreRow(int x, int y, int count, const std::uint8_t* pixels) = 0;
    // The row's bytes when a row of layer bytes without alpha may be decoded straight into place.
    virtual std::uint8_t* DirectRow(int y)
    {
        (void)y;
        return nullptr;
    }
    // Whether the samples past colour and alpha are wanted, through StoreExtra.
    virtual bool WantsExtraChannels() const { return false; }
    // Asked before each strip or tile: true ends the read as failed (a thumbnail no longer
    // wanted stops there rather than after the whole picture).
    virtual bool Stopped() const { return false; }
    // One further sample a pixel (scaled to a byte) of extra channel `channel`, from 0.
    virtual void StoreExtra(int channel, int x, int y, int count, const std::uint8_t* values)
    {
        (void)channel, (void)x, (void)y, (void)count, (void)values;
    }
};

class TiffFileReader {
public:
    TiffFileReader();
    ~TiffFileReader();
    TiffFileReader(const TiffFileReader&) = delete;
    TiffFileReader& operator=(const TiffFileReader&) = delete;

    // Opens the file and settles the first image's layout. False for a file that is no TIFF,
    // lacks its width or length, claims more pixels than its strips (or tiles) can hold, or has
    // a layout with no byte form here.
    bool Open(const std::string& path);
    const TiffLayout& Layout() const;
    TiffFileFields Fields() const;
    // The colour map of a palette image as red, green, blue triples (the high byte of each
    // entry), 2^bits entries; false without one.
    bool Colormap(std::vector<std::uint8_t>& triples) const;
    // Decodes every pixel into the sink. False when any strip or tile cannot be read whole or
    // libtiff reported an error: a partial image is not a picture.
    bool ReadPixels(TiffPixelSink& sink);
    void Close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

struct TiffWriteOptions {
    std::uint16_t compression = 1;
    std::string documentName;
    bool resolution = false;
    float resolutionX = 0, resolutionY = 0;
    const char* description = nullptr;
    const std::vector<std::uint8_t>* iccProfile = nullptr;
    // Where the rows of an 8 or 24-bit picture are read from, a strip at a time, in place of the
    // DIB's own rows: `count` rows from row `first` (counted from the top) into `out`, each as the
    // DIB holds its pixels (one index a byte, or three colour bytes), width x bytes long.
    std::function<void(int first, int count, std::uint8_t* out)> rows;
};

// Writes an 8-bit palette DIB (one index a byte, a 256-entry colour map) or a 24-bit DIB whose
// pixels are red first (RGB, or RGBA with associated alpha from an alpha plane of width x height
// bytes from the top row); predictor 2 for RGB under LZW or deflate. The options' compression is
// kept where libtiff can write it for this picture (not fax codes, old-style JPEG, JPEG of
// palettes or in strips of fewer than 8 rows), else LZW. The file is replaced whole.
// 1 written, 0 failed.
int WriteTiffPicture(const std::string& path, HGLOBAL dib, const std::uint8_t* alpha, const TiffWriteOptions& options);

} // namespace platform
