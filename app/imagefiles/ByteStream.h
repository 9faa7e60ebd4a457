// A small reading layer over an open C file or a block of bytes in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace app {

struct ByteStream {
    std::int32_t size = 0; // file length, or the memory block's length
    std::int32_t atEnd = 0; // memory form: set by a short read, cleared by a seek
    std::FILE* file = nullptr; // not owned: whoever opened it closes it
    const std::uint8_t* memory = nullptr; // null means file form
    std::int32_t position = 0; // memory form: offset of the next byte
};

constexpr int kSeekSet = 0;
constexpr int kSeekCur = 1;
constexpr int kSeekEnd = 2;

ByteStream* ByteStreamInit(ByteStream* stream);
int ByteStreamAttachFile(std::FILE* file, ByteStream* stream);
// Reads from bytes [data, data + size); the bytes must outlive the stream.
int ByteStreamAttachMemory(const std::uint8_t* data, std::int32_t size, ByteStream* stream);
// Reads the whole file into `bytes` and attaches the stream to them; the bytes must outlive the
// stream. False when the file cannot be read or is too large for the stream's offsets.
bool ByteStreamAttachFileBytes(const std::string& path, std::optional<std::string>& bytes, ByteStream* stream);
void ByteStreamClose(ByteStream* stream);
std::int32_t ByteStreamSize(ByteStream* stream);
std::int32_t ByteStreamTell(ByteStream* stream);
// Returns the new position, or -1 (memory form: outside 0..size, the position unchanged).
std::int32_t ByteStreamSeek(ByteStream* stream, std::int32_t offset, int origin);
// Returns the number of bytes copied (fewer at the end of the data).
std::uint32_t ByteStreamRead(ByteStream* stream, std::uint32_t count, void* destination);
int ByteStreamAtEnd(ByteStream* stream);
// -1 when no byte could be read.
int ByteStreamReadByte(ByteStream* stream);
// 0xFFFF when no byte could be read; missing high bytes read as zero.
std::uint16_t ByteStreamReadWordLE(ByteStream* stream);
std::uint16_t ByteStreamReadWordBE(ByteStream* stream);
// All bits set when no byte could be read.
std::uint32_t ByteStreamReadDwordLE(ByteStream* stream);

} // namespace app
