// Wireless bitmap reader.
#include "app/imagefiles/WbmpFile.h"

#include "app/image/PackedDib.h"
#include "platform/files.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace app {

using namespace platform;

namespace {

// Larger pictures are refused before anything is allocated for them.
constexpr std::uint32_t kMaxDimension = 1u << 16;

// A multi-byte integer: seven bits a byte, most significant first, the top bit set on all but the last.
bool ReadMultiByte(const std::string& data, std::size_t& pos, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= data.size())
            return false;
        auto byte = static_cast<std::uint8_t>(data[pos++]);
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

} // namespace

HGLOBAL ReadWbmpFile(const std::string& path)
{
    std::optional<std::string> data = ReadFileBytes(path);
    if (!data)
        return nullptr;
    std::size_t pos = 0;
    std::uint32_t type = 0, width = 0, height = 0;
    if (!ReadMultiByte(*data, pos, type) || type != 0 || pos >= data->size())
        return nullptr;
    // Type 0 has no extension headers.
    if (static_cast<std::uint8_t>((*data)[pos++]) & 0x80)
        return nullptr;
    if (!ReadMultiByte(*data, pos, width) || !ReadMultiByte(*data, pos, height))
        return nullptr;
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension)
        return nullptr;
    std::size_t rowBytes = (width + 7) / 8;
    if (data->size() - pos < rowBytes * height)
        return nullptr;

    HGLOBAL dib = CreateDib(static_cast<int>(width), static_cast<int>(height), 1);
    GlobalLockGuard lock(dib);
    if (!lock) {
        GlobalFree(dib);
        return nullptr;
    }
    void* header = lock.data();
    auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
    table[1] = RGBQUAD { 255, 255, 255, 0 };
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(DibPixelAddress(header, 0, static_cast<int>(y)), data->data() + pos + y * rowBytes, rowBytes);
    return dib;
}

} // namespace app
