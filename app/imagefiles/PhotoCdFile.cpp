// Photo CD loading: the file's bytes through the image pack decoder into a bottom-up DIB.
#include "app/imagefiles/PhotoCdFile.h"

#include "app/image/PackedDib.h"
#include "app/imagefiles/PhotoCdDecoder.h"
#include "platform/files.h"

#include <cstring>
#include <optional>

namespace app {

platform::HGLOBAL LoadPhotoCd(const std::string& path, int index)
{
    if (index < kPhotoCdBase64th || index > kPhotoCd64Base)
        index = kPhotoCdBase;
    const std::optional<std::string> bytes = platform::ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    PhotoCdPicture picture;
    if (DecodePhotoCd(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), index, picture)
        != PhotoCdStatus::Ok)
        return nullptr;
    platform::HGLOBAL dib = CreateDibForWriting(picture.width, picture.height, 24);
    platform::GlobalLockGuard lock(dib);
    if (!lock) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    const std::size_t rowBytes = std::size_t(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(DibPixelAddress(lock.data(), 0, y), picture.bgr.data() + y * rowBytes, rowBytes);
    return dib;
}

} // namespace app
