// DICOM files, with a document taking the page count and an embedded JPEG's markers.
#include "FuzzInput.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/DicomFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    app::CImageDoc document;
    const std::string& path = fuzz::InputPath(data, size);
    app::FreeDibImageChain(app::ReadDicomFile(path, &document, 0));
    std::int32_t dimensions[2];
    app::ReadDicomSize(path, dimensions);
    return 0;
}
