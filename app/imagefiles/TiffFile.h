// TIFF pictures through libtiff: the first image of a file read into a one-layer layered picture
// and flattened; 8-bit palette and RGB (with associated alpha) pictures written.
#pragma once

#include "platform/memory.h"

#include <cstdint>
#include <string>

namespace app {

class CDibImage;
class ImageDocument;
struct SaveImageParams;

// The first image of the file, or null. A document, when given, receives the colour profile
// ("tif_icc_profile"), the description ("comment"), the compression and the resolution.
CDibImage* ReadTiffFile(const std::string& path, ImageDocument* document);

// The writer of the save pipeline, which has no TIFF object of its own.
class CTif {
public:
    virtual ~CTif() = default;

    // Writes the DIB (8 bits or fewer as a palette image, 24 bits with red first as RGB, with
    // associated alpha when an alpha buffer of width x height bytes from the top row is given)
    // in the document's compression, predictor 2 for RGB under LZW or deflate. 1 when written.
    static int Write(const SaveImageParams& params, platform::HGLOBAL dib, const std::uint8_t* alpha,
        ImageDocument* document);
};

} // namespace app
