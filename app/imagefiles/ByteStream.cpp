// The byte stream under the DCX, PNM and DICOM readers.
#include "app/imagefiles/ByteStream.h"

#include "platform/files.h"

#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace app {

ByteStream* ByteStreamInit(ByteStream* stream)
{
    stream->size = 0;
    stream->atEnd = 0;
    stream->memory = nullptr;
    stream->position = 0;
    return stream;
}

int ByteStreamAttachFile(std::FILE* file, ByteStream* stream)
{
    stream->file = file;
    stream->size = ByteStreamSize(stream);
    return 1;
}

bool ByteStreamAttachFileBytes(const std::string& path, std::optional<std::string>& bytes, ByteStream* stream)
{
    bytes = platform::ReadFileBytes(path);
    if (!bytes || bytes->size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return false;
    ByteStreamInit(stream);
    ByteStreamAttachMemory(reinterpret_cast<const std::uint8_t*>(bytes->data()), static_cast<std::int32_t>(bytes->size()),
        stream);
    return true;
}

int ByteStreamAttachMemory(const std::uint8_t* data, std::int32_t size, ByteStream* stream)
{
    stream->file = nullptr;
    stream->memory = data;
    stream->size = size < 0 ? 0 : size;
    stream->position = 0;
    stream->atEnd = 0;
    return 1;
}

void ByteStreamClose(ByteStream*)
{
}

std::int32_t ByteStreamSize(ByteStream* stream)
{
    if (stream->memory)
        return stream->size;
    if (!stream->file)
        return 0;
    std::fflush(stream->file);
    struct stat status { };
    if (fstat(fileno(stream->file), &status) != 0)
        return 0;
    if (status.st_size > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(status.st_size);
}

std::int32_t ByteStreamTell(ByteStream* stream)
{
    if (stream->memory)
        return stream->position;
    if (!stream->file)
        return -1;
    long at = std::ftell(stream->file);
    if (at < 0 || at > std::numeric_limits<std::int32_t>::max())
        return -1;
    return static_cast<std::int32_t>(at);
}

std::int32_t ByteStreamSeek(ByteStream* stream, std::int32_t offset, int origin)
{
    if (!stream->memory) {
        if (!stream->file)
            return -1;
        int whence = origin == kSeekCur ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
        std::fseek(stream->file, offset, whence);
        return ByteStreamTell(stream);
    }
    std::int64_t target = origin == kSeekCur ? std::int64_t { stream->position } + offset
        : origin == kSeekEnd                 ? std::int64_t { stream->size } + offset
                                             : std::int64_t { offset };
    if (target < 0 || target > stream->size)
        return -1;
    stream->position = static_cast<std::int32_t>(target);
    stream->atEnd = 0;
    return stream->position;
}

std::uint32_t ByteStreamRead(ByteStream* stream, std::uint32_t count, void* destination)
{
    if (!stream->memory) {
        if (!stream->file || count == 0)
            return 0;
        return static_cast<std::uint32_t>(std::fread(destination, 1, count, stream->file));
    }
    std::uint32_t available
        = stream->position >= stream->size ? 0 : static_cast<std::uint32_t>(stream->size - stream->position);
    std::uint32_t n = count < available ? count : available;
    if (n > 0) {
        std::memcpy(destination, stream->memory + stream->position, n);
        stream->position += static_cast<std::int32_t>(n);
    }
    if (n < count)
        stream->atEnd = 1;
    return n;
}

int ByteStreamAtEnd(ByteStream* stream)
{
    if (stream->memory)
        return stream->atEnd;
    return stream->file ? (std::feof(stream->file) ? 1 : 0) : 1;
}

int ByteStreamReadByte(ByteStream* stream)
{
    std::uint8_t byte = 0;
    return ByteStreamRead(stream, 1, &byte) == 1 ? byte : -1;
}

std::uint16_t ByteStreamReadWordLE(ByteStream* stream)
{
    std::uint8_t b[2] = { 0, 0 };
    if (ByteStreamRead(stream, 2, b) == 0)
        return 0xFFFF;
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint16_t ByteStreamReadWordBE(ByteStream* stream)
{
    std::uint8_t b[2] = { 0, 0 };
    if (ByteStreamRead(stream, 2, b) == 0)
        return 0xFFFF;
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t ByteStreamReadDwordLE(ByteStream* stream)
{
    std::uint8_t b[4] = { 0, 0, 0, 0 };
    if (ByteStreamRead(stream, 4, b) == 0)
        return 0xFFFFFFFFu;
    return std::uint32_t { b[0] } | (std::uint32_t { b[1] } << 8) | (std::uint32_t { b[2] } << 16)
        | (std::uint32_t { b[3] } << 24);
}

} // namespace app
