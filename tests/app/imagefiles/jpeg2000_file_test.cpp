// JPEG 2000 reading: files made by OpenJPEG's own tools, and codestreams that claim more picture
// than their tiles hold or were cut short.
#include "app/imagefiles/Jpeg2000File.h"

#include "image_file_test_support.h"
#include "tests/crashers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    Put16(bytes, at, value >> 16);
    Put16(bytes, at + 2, value & 0xFFFF);
}

std::uint32_t Get32(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8
        | bytes[at + 3];
}

// One tile-part of a bare codestream: where its SOT marker starts, its length and tile.
struct TilePart {
    std::size_t at;
    std::uint32_t length;
    std::uint32_t tile;
    std::uint32_t index;
};

// Packet data never holds 0xFF followed by a byte above 0x8F, so the SOT markers are found by
// looking for them.
std::vector<TilePart> TileParts(const Bytes& bytes)
{
    std::vector<TilePart> parts;
    for (std::size_t i = 0; i + 12 <= bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0x90 && bytes[i + 2] == 0 && bytes[i + 3] == 10)
            parts.push_back({ i, Get32(bytes, i + 6), std::uint32_t(bytes[i + 4]) << 8 | bytes[i + 5], bytes[i + 10] });
    return parts;
}

HGLOBAL ReadBytesAsFile(const ScratchFolder& scratch, const Bytes& bytes)
{
    WriteBytes(scratch.File("picture.j2k"), AsString(bytes));
    return ReadJpeg2000File(scratch.File("picture.j2k"));
}

// Every pixel has the one colour.
::testing::AssertionResult AllPixels(HGLOBAL dib, int width, int height, COLORREF colour)
{
    RgbImage flat { width, height, std::vector<COLORREF>(static_cast<std::size_t>(width) * height, colour) };
    return SamePixels(dib, flat);
}

TEST(Jpeg2000File, ToolMadeFilesLoadWithTheirPixels)
{
    // Tiles of 16 x 16 in three quality layers, each tile split into a tile-part per resolution.
    HGLOBAL tiles = ReadJpeg2000File(DataFile("jpeg2000/tiles.j2k"));
    EXPECT_TRUE(SamePixels(tiles, ReadRgbPnm(DataFile("jpeg2000/tiles.ppm"))));
    GlobalFree(tiles);

    // Flat colour compresses to almost nothing: 2048 x 2048 pixels in under 9 KB, and a mid-grey
    // tile holds no more than the one byte each of its packets needs.
    HGLOBAL flat = ReadJpeg2000File(DataFile("jpeg2000/flat.jp2"));
    EXPECT_TRUE(AllPixels(flat, 2048, 2048, RGB(0xE0, 0x70, 0x20)));
    GlobalFree(flat);
    HGLOBAL grey = ReadJpeg2000File(DataFile("jpeg2000/midgrey.j2k"));
    EXPECT_TRUE(AllPixels(grey, 1024, 768, RGB(128, 128, 128)));
    GlobalFree(grey);
}

TEST(Jpeg2000File, CodestreamsThatCannotHoldTheirPictureAreRefused)
{
    ScratchFolder scratch;
    const Bytes tiles = AsBytes(ReadBytes(DataFile("jpeg2000/tiles.j2k")));
    const Bytes grey = AsBytes(ReadBytes(DataFile("jpeg2000/midgrey.j2k")));
    const std::vector<TilePart> parts = TileParts(tiles);
    ASSERT_EQ(parts.size(), 81u); // nine tiles of nine tile-parts
    ASSERT_EQ(parts[8].tile, 0u);
    ASSERT_EQ(parts[8].index, 8u);

    // SIZ claims 1024 x 1024: 4096 tiles of which the file holds nine.
    Bytes larger = tiles;
    Put32(larger, 8, 1024);
    Put32(larger, 12, 1024);
    // Tile 4's tile-parts taken out.
    Bytes missingTile = tiles;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        if (part->tile == 4)
            missingTile.erase(missingTile.begin() + part->at, missingTile.begin() + part->at + part->length);
    // Tile 0's last tile-part taken out: eight of the nine it declares remain.
    Bytes missingPart = tiles;
    missingPart.erase(missingPart.begin() + parts[8].at, missingPart.begin() + parts[8].at + parts[8].length);
    // COD asks for two quality layers, but each tile holds one byte per packet of one layer.
    constexpr std::size_t kCod = 4 + 41; // after SOC and the SIZ segment of one component
    Bytes moreLayers = grey;
    ASSERT_EQ(moreLayers[kCod + 1], 0x52);
    Put16(moreLayers, kCod + 6, 2);

    struct Case {
        const char* what;
        const Bytes& bytes;
    } cases[] = {
        { "size beyond the tiles", larger },
        { "missing tile", missingTile },
        { "missing tile-part", missingPart },
        { "fewer bytes than packets", moreLayers },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HGLOBAL dib = ReadBytesAsFile(scratch, c.bytes);
        EXPECT_EQ(dib, nullptr);
        GlobalFree(dib);
    }

    // A last tile-part whose length is left open runs to the EOC marker.
    Bytes openEnded = AsBytes(ReadBytes(DataFile("jpeg2000/grey.j2k")));
    const std::vector<TilePart> greyParts = TileParts(openEnded);
    ASSERT_EQ(greyParts.size(), 1u);
    Put32(openEnded, greyParts[0].at + 6, 0);
    HGLOBAL whole = ReadBytesAsFile(scratch, openEnded);
    EXPECT_TRUE(SamePixels(whole, ReadRgbPnm(DataFile("jpeg2000/grey.ref.pgm"))));
    GlobalFree(whole);
}

TEST(Jpeg2000File, TruncatedFilesFail)
{
    ScratchFolder scratch;
    // Cuts through the headers, at every tile-part's end and a byte either side, and through the
    // packet data of the tiled codestream; then through the JP2 boxes and the codestream box.
    const Bytes tiles = AsBytes(ReadBytes(DataFile("jpeg2000/tiles.j2k")));
    std::vector<std::size_t> cuts;
    for (std::size_t size = 0; size < tiles.size(); size += size < 150 ? 1 : 5)
        cuts.push_back(size);
    for (const TilePart& part : TileParts(tiles))
        for (std::size_t end : { part.at + part.length - 1, part.at + part.length, part.at + part.length + 1 })
            if (end < tiles.size())
                cuts.push_back(end);
    for (std::size_t size : cuts) {
        HGLOBAL dib = ReadBytesAsFile(scratch, Bytes(tiles.begin(), tiles.begin() + size));
        EXPECT_EQ(dib, nullptr) << size;
        GlobalFree(dib);
    }
    const Bytes flat = AsBytes(ReadBytes(DataFile("jpeg2000/flat.jp2")));
    for (std::size_t size = 0; size < flat.size(); size += size < 200 ? 1 : 97) {
        HGLOBAL dib = ReadBytesAsFile(scratch, Bytes(flat.begin(), flat.begin() + size));
        EXPECT_EQ(dib, nullptr) << size;
        GlobalFree(dib);
    }
}

TEST(Jpeg2000File, FuzzedCrashersFailCleanly)
{
    // Among them a 204-byte codestream whose SIZ marker claims 16384 x 16384 pixels.
    for (const std::string& file : CrasherFiles("jpeg2000")) {
        SCOPED_TRACE(file);
        HGLOBAL dib = nullptr;
        const auto largest = LargestAllocation([&] { dib = ReadJpeg2000File(file); });
        EXPECT_EQ(dib, nullptr);
        GlobalFree(dib);
        EXPECT_LE(largest.value_or(0), kCrasherAllocationLimit);
    }
}

} // namespace
