// The byte stream in both forms: the input is a program of seeks and reads, applied to the
// input itself held in memory and as a file; both forms must stay inside the data.
#include "FuzzInput.h"

#include "app/imagefiles/ByteStream.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::int32_t operand(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    std::int32_t value = 0;
    if (at + 4 <= size)
        std::memcpy(&value, data + at, 4);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(fuzz::InputPath(data, size).c_str(), "rb");
    if (!file)
        return 0;
    app::ByteStream memory, onDisk;
    app::ByteStreamInit(&memory);
    app::ByteStreamInit(&onDisk);
    app::ByteStreamAttachMemory(data, static_cast<std::int32_t>(size), &memory);
    app::ByteStreamAttachFile(file, &onDisk);
    std::vector<std::uint8_t> buffer(size + 16);
    for (std::size_t pc = 0; pc < size && pc < 256; pc += 5) {
        const std::int32_t value = operand(data, size, pc + 1);
        for (app::ByteStream* stream : { &memory, &onDisk }) {
            switch (data[pc] % 8) {
            case 0: app::ByteStreamSeek(stream, value, data[pc] / 8 % 3); break;
            case 1: app::ByteStreamRead(stream, static_cast<std::uint32_t>(value) % buffer.size(), buffer.data()); break;
            case 2: app::ByteStreamReadByte(stream); break;
            case 3: app::ByteStreamReadWordLE(stream); break;
            case 4: app::ByteStreamReadWordBE(stream); break;
            case 5: app::ByteStreamReadDwordLE(stream); break;
            case 6: app::ByteStreamTell(stream); app::ByteStreamAtEnd(stream); break;
            default: app::ByteStreamSize(stream); break;
            }
        }
    }
    app::ByteStreamClose(&memory);
    app::ByteStreamClose(&onDisk);
    std::fclose(file);
    return 0;
}
