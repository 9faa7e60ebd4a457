// Camera raw files through the driver: the photo and the stored thumbnail.
#include "FuzzInput.h"

#include "app/image/CDibImage.h"
#include "app/imagefiles/RawDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = fuzz::InputPath(data, size);
    app::RawDecoder photo;
    delete app::LoadRawImage(photo, path);
    app::RawDecoder thumbnail;
    platform::SIZE rawSize {};
    platform::SYSTEMTIME shot {};
    delete app::LoadRawThumbnail(thumbnail, path, nullptr, &rawSize, &shot);
    return 0;
}
