// JPEG files: the pixel decoder (from a file and from memory), the header and the marker reader.
#include "FuzzInput.h"

#include "app/document/CImageDoc.h"
#include "app/imagefiles/JpegFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = fuzz::InputPath(data, size);
    int progressive = 0;
    if (platform::HGLOBAL dib = app::ReadJpegFile(path, &progressive))
        platform::GlobalFree(dib);
    if (platform::HGLOBAL dib = app::DecodeJpegMemory(data, size))
        platform::GlobalFree(dib);
    app::ReadJpegHeader(path);
    app::CImageDoc document;
    app::ReadJpegMarkers(path, &document);
    return 0;
}
