// The chunk walk that stands before Qt's readers: a PNG whose chunks claim more than the file
// holds is refused, anything else passes, from bytes and from a file alike.
#include "platform/png.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(PngChunks, ClaimsBeyondTheFileAreRefusedFromBytesAndFromFiles)
{
    const std::string data = std::string(TESS_TEST_DATA) + "/";
    const std::string sound = FileBytes(data + "png/palette_trns.png");
    ASSERT_GT(sound.size(), 60u);
    // The first chunk after the signature is IHDR, 13 bytes long.
    std::string longHeader = sound;
    longHeader[8 + 3] = char(0x7F);
    std::string hugeHeader = sound;
    hugeHeader[8] = char(0x80);
    // Bytes after IEND are not chunks; a header cut short is left to the reader.
    const std::string afterEnd = sound + std::string("\xFF\xFF\xFF\xFF" "junk", 8);
    const std::string cutHeader = sound.substr(0, 8 + 25 + 4);
    struct Case {
        const char* name;
        std::string bytes;
        bool fit;
    } cases[] = {
        { "sound palette", sound, true },
        { "sound 16-bit", FileBytes(data + "png/png16_rgba.png"), true },
        { "not a PNG", FileBytes(data + "pcx/rgb24.pcx"), true },
        { "empty", std::string(), true },
        { "text chunk claiming 1.7 GB", FileBytes(data + "png/crashers/png-text-length-beyond-file.png"), false },
        { "header claiming past the end", longHeader, false },
        { "length past 31 bits", hugeHeader, false },
        { "last chunk cut", sound.substr(0, sound.size() - 13), false },
        { "header cut short", cutHeader, true },
        { "bytes after the end", afterEnd, true },
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::PngChunksFit({ reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size() }), c.fit);
        const std::string path = dir.file("case.png");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(platform::PngChunksFitFile(path), c.fit);
    }
    EXPECT_FALSE(platform::PngChunksFitFile(dir.file("missing.png")));
    EXPECT_FALSE(platform::PngChunksFitFile(dir.path.string()));
}
