// The load operation of the picture object: the first byte picks the type code, the rest is the file.
#include "FuzzInput.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::uint16_t codes[] = { 201, 202, 203, 209, 211, 214, 200, 208, 100 };
    if (size < 1)
        return 0;
    const std::uint16_t code = codes[data[0] % (sizeof codes / sizeof codes[0])];
    const std::string& path = fuzz::InputPath(data + 1, size - 1);
    app::CImageDoc document;
    document.GetImage()->LoadFile(path, code, data[0] & 0x80 ? 1 : 0);
    app::CDibImage loose;
    loose.LoadFile(path, code, 0);
    app::FreeDibImageChain(loose.GetNextPage());
    loose.SetNextPage(nullptr);
    return 0;
}
