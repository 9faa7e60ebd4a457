// Paint Shop Pro files, read into a photo document so the creator and tube blocks are read too.
#include "FuzzInput.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/PspFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    app::CImageDoc document;
    delete app::ReadPspFile(fuzz::InputPath(data, size), &document);
    return 0;
}
