// JPEG files: the pixel decoder (from a file and from memory) with the turn its Exif orientation
// asks for and the density it gives a document, the header and the marker reader, and the Exif
// orientation and resolution readers on the input taken as an APP1 segment's payload.
#include "FuzzInput.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/JpegFile.h"
#include "platform/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = fuzz::InputPath(data, size);
    int progressive = 0, orientation = 1;
    app::CImageDoc opened; // takes the photo's density
    if (platform::HGLOBAL dib
        = app::TurnDibUpright(app::ReadJpegFile(path, &progressive, &orientation, &opened), orientation))
        platform::GlobalFree(dib);
    if (platform::HGLOBAL dib = app::DecodeJpegMemory(data, size))
        platform::GlobalFree(dib);
    app::ReadJpegHeader(path);
    app::CImageDoc document;
    app::ReadJpegMarkers(path, &document);
    platform::ExifOrientation(data, size);
    double x = 0, y = 0;
    platform::ExifDotsPerInch(data, size, x, y);
    return 0;
}
