// TIFF pictures through libtiff, with a document taking their fields and without one.
#include "FuzzInput.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/TiffFile.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    app::CImageDoc document;
    std::unique_ptr<app::CDibImage> image(app::ReadTiffFile(fuzz::InputPath(data, size), &document));
    // Thumbnails read the pixels alone, with no document.
    std::unique_ptr<app::CDibImage> loose(app::ReadTiffFile(fuzz::InputPath(data, size), nullptr));
    return 0;
}
