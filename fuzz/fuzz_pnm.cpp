// Portable anymaps, with a document taking their comments.
#include "FuzzInput.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/PnmFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    app::CImageDoc document;
    app::FreeDibImageChain(app::ReadPnmFile(fuzz::InputPath(data, size), &document, 0));
    return 0;
}
