// PNG reading and writing, checked against netpbm's decodes and encodes.
#include "app/imagefiles/PngFile.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/PackedDib.h"
#include "image_file_test_support.h"
#include "tests/crashers.h"
#include "tests/platform/picture_memory.h"
#include "tests/platform/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <zlib.h>

using namespace app;
using namespace testsupport;

namespace {

using Image = std::unique_ptr<CDibImage>;

// Interleaved top-down RGB and the alpha plane (255 without one) of a picture.
void Pixels(CDibImage& image, std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& alpha)
{
    rgb = DibToRgb(image.GetHandle());
    // Starts fully opaque, so a picture without an alpha plane compares equal to a reference
    // without one. The copy takes width x height bytes with no row padding.
    alpha.assign(std::size_t(image.GetSize().cx) * image.GetSize().cy, 255);
    if (image.HasAlpha())
        std::memcpy(alpha.data(), image.GetAlphaBuffer(), alpha.size());
}

// Alpha is the last sample of a 2-sample (grey and alpha) or 4-sample (RGB and alpha) pixel: at
// depth 4, pixel 1 takes sample 1 * 4 + 3 = 7. Other depths give 255, matching what Pixels gives
// for a picture without alpha.
std::vector<std::uint8_t> PnmAlpha(const Pnm& pnm)
{
    std::vector<std::uint8_t> alpha;
    for (std::size_t p = 0; p < std::size_t(pnm.width) * pnm.height; ++p)
        alpha.push_back(pnm.depth == 4 || pnm.depth == 2 ? PnmSample8(pnm, p * pnm.depth + pnm.depth - 1) : 255);
    return alpha;
}

struct Chunk {
    std::string type;
    std::string data;
};
// Splits a PNG into its chunks without checking CRCs. The walk starts after the 8-byte signature,
// and a chunk takes 12 bytes besides its data: length, type and CRC, 4 each. A 13-byte IHDR at 8
// thus puts the next chunk at 33. A length running past the end gives shortened data, and the walk
// then stops.
std::vector<Chunk> Chunks(const std::string& png)
{
    std::vector<Chunk> out;
    for (std::size_t i = 8; i + 12 <= png.size();) {
        // The bytes go through uint8_t because a plain char may be signed, and 0x80 or more would
        // then smear ones over the higher bits. The top byte is widened to 32 unsigned bits before
        // its shift by 24.
        std::size_t length = (std::uint32_t(std::uint8_t(png[i])) << 24) | (std::uint8_t(png[i + 1]) << 16)
            | (std::uint8_t(png[i + 2]) << 8) | std::uint8_t(png[i + 3]);
        out.push_back({ png.substr(i + 4, 4), png.substr(i + 8, length) });
        i += 12 + length;
    }
    return out;
}
// Gives the first chunk of that type, or null. The pointer leads into the caller's vector, so the
// vector must be a named variable wherever the chunk's data is read afterwards.
const Chunk* FindChunk(const std::vector<Chunk>& chunks, const std::string& type)
{
    for (const Chunk& c : chunks) {
        if (c.type == type)
            return &c;
    }
    return nullptr;
}
// The caller must make sure that four bytes exist at the offset; nothing here checks it.
std::uint32_t BigEndian(const std::string& data, std::size_t offset)
{
    return (std::uint32_t(std::uint8_t(data[offset])) << 24) | (std::uint8_t(data[offset + 1]) << 16)
        | (std::uint8_t(data[offset + 2]) << 8) | std::uint8_t(data[offset + 3]);
}

// Decodes each file with ReadPngFile and compares colours, alpha and the reported properties with
// a stored reference. The reported depth describes the file (8 for the palette, 24 for the rest,
// even 1-bit grey), while the picture itself is expected at 24 bits throughout.
TEST(PngFile, ReadsLikeAnIndependentDecoder)
{
    struct Case {
        const char* png;
        const char* reference;
        int sourceDepth;
        int interlaced;
    };
    const Case cases[] = {
        { "imagefiles/png_palette_trns.png", "imagefiles/png_palette_trns.pam", 8, 7 }, // palette with tRNS
        // 16 bits a sample, rounded to the nearest 8-bit level (the high byte alone is one too low
        // in about a quarter of these samples)
        { "imagefiles/png16.png", "imagefiles/png16.pam", 24, 7 },
        { "png/png16_rgba.png", "png/png16_rgba.pam", 24, 7 }, // alpha rounded too
        { "imagefiles/png_interlaced.png", "imagefiles/photo.ppm", 24, 1 },
        { "imagefiles/png_grey1.png", "imagefiles/png_grey1.ppm", 24, 7 }, // 1-bit grey: levels 0 and 255
        { "imagefiles/png_grey_trns.png", "imagefiles/png_grey_trns.pam", 24, 7 }, // alpha 0 on the tRNS grey
        { "imagefiles/png_rgba.png", "imagefiles/png_rgba.pam", 24, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        // The 7 is a marker: the table expects it back for files that are not interlaced, so the
        // reader must leave the variable alone there instead of storing 0.
        int interlaced = 7, depth = 0;
        // Starts at 0, not -1, so that the "no transparent colour" expected below has to be stored
        // by the reader.
        platform::COLORREF transparent = 0;
        Image image(ReadPngFile(DataFile(c.png), &interlaced, &transparent, &depth, nullptr));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(depth, c.sourceDepth);
        EXPECT_EQ(interlaced, c.interlaced);
        EXPECT_EQ(image->GetDepth(), 24);
        Pnm reference = ReadPnm(DataFile(c.reference));
        std::vector<std::uint8_t> rgb, alpha;
        Pixels(*image, rgb, alpha);
        EXPECT_EQ(rgb, PnmRgb(reference));
        EXPECT_EQ(alpha, PnmAlpha(reference));
        // Comparing alpha values cannot tell an opaque plane from no plane, as Pixels gives 255
        // for both; this checks that the plane itself exists or not.
        EXPECT_EQ(image->HasAlpha(), reference.depth == 4 || reference.depth == 2);
        if (std::string(c.png) == "imagefiles/png_palette_trns.png") {
            // The transparent colour is the palette colour of the transparent pixels.
            std::size_t p = std::find(alpha.begin(), alpha.end(), 0) - alpha.begin();
            // With no transparent pixel, p would equal the plane's size and the colour lookup
            // below would read past the end of rgb.
            ASSERT_LT(p, alpha.size());
            EXPECT_EQ(transparent, platform::RGB(rgb[p * 3], rgb[p * 3 + 1], rgb[p * 3 + 2]));
        } else {
            EXPECT_EQ(transparent, platform::COLORREF(-1));
        }
    }
}

// Pictures of over a megabyte go into memory that an earlier picture may have left: each kind of
// decode (straight into the rows, row by row through a buffer, all rows at once when interlaced)
// gives back the written picture, with the same bytes, padding included, as into fresh memory.
TEST(PngFile, LargePicturesDecodeAlikeIntoReusedMemory)
{
    struct Case {
        const char* name;
        int bitCount;
        int interlace;
        bool alpha;
    };
    const Case cases[] = { { "rgb", 24, 0, false }, { "rgb interlaced", 24, 1, false }, { "rgba", 24, 0, true },
        { "rgba interlaced", 24, 1, true }, { "palette", 8, 0, false }, { "palette interlaced", 8, 1, false } };
    TempDir dir;
    // At 24 bits a row has 701 * 3 = 2103 bytes, padded to 2104, so there is a padding byte to
    // check. 500 such rows make 1,052,000 bytes, just over a megabyte.
    const int width = 701, height = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibImage source;
        ASSERT_TRUE(source.Create(width, height, std::uint16_t(c.bitCount)));
        // A fixed seed gives the same noise on each run. The top byte is used because the low bits
        // of such a generator repeat after short periods. The noise also lands in the source's row
        // padding, so the source is compared through DibToRgb and not by its raw block.
        std::uint32_t state = 99;
        std::uint8_t* bits = source.LockBits();
        for (std::size_t i = 0, n = std::size_t(source.GetBytesPerLine()) * height; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            bits[i] = std::uint8_t(state >> 24);
        }
        source.UnlockBits();
        if (c.alpha) {
            source.CreateAlpha(0);
            // Wraps at 256, so neighbouring pixels differ: pixel 36 has 252 and pixel 37 has 259 -
            // 256 = 3.
            for (int i = 0; i < width * height; ++i)
                source.GetAlphaBuffer()[i] = std::uint8_t(i * 7);
        }
        const std::string path = dir.file("large.png");
        ASSERT_EQ(WritePngFile(path, source.GetHandle(), c.alpha ? source.GetAlphaBuffer() : nullptr, c.interlace, 0,
                      platform::COLORREF(-1), nullptr),
            1);

        // Drops memory kept from earlier pictures, the previous round's included, so that the
        // first decode is the fresh-memory baseline.
        platform::ReleaseKeptPictureMemory();
        Image fresh(ReadPngFile(path, nullptr, nullptr, nullptr, nullptr));
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(DibToRgb(fresh->GetHandle()), DibToRgb(source.GetHandle()));
        std::vector<std::uint8_t> rgb, alpha, sourceRgb, sourceAlpha;
        Pixels(*fresh, rgb, alpha);
        Pixels(source, sourceRgb, sourceAlpha);
        EXPECT_EQ(alpha, sourceAlpha);
        // Copies the whole block, padding included, before the picture is freed below.
        const std::vector<std::uint8_t> expected = testsupport::BlockBytes(fresh->GetHandle());
        // A smaller block would not fall under the reuse this test is about, and the second half
        // would pass without testing it.
        ASSERT_GE(expected.size(), platform::kPictureBlockMinBytes);
        fresh.reset();

        // Asks for dirty memory of the very size that the second decode will need.
        testsupport::LeaveDirtyPictureMemory(expected.size());
        Image reused(ReadPngFile(path, nullptr, nullptr, nullptr, nullptr));
        ASSERT_NE(reused, nullptr);
        EXPECT_TRUE(testsupport::BlockBytes(reused->GetHandle()) == expected);
        // Checked separately, since equality with the first decode would also hold if both had
        // left the same non-zero padding.
        EXPECT_TRUE(testsupport::RowPaddingIsZero(reused->GetHandle(), 0));
    }
    // Keeps the last round's dirty memory from reaching later tests.
    platform::ReleaseKeptPictureMemory();
}

TEST(PngFile, DensityBothWays)
{
    TempDir dir;
    CImageDoc document;
    Image image(ReadPngFile(Fixture("png_phys.png"), nullptr, nullptr, nullptr, &document));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(document.m_resolutionX, 51); // 2000 pixels a metre are 50.8 dpi; the vertical 4000 is not read
    EXPECT_EQ(document.m_resolutionY, 51);
    // Reads into the same document on purpose: the 51 from the previous file must be overwritten
    // with 0, not left standing.
    Image unitless(ReadPngFile(Fixture("png_phys_unit0.png"), nullptr, nullptr, nullptr, &document));
    EXPECT_EQ(document.m_resolutionX, 0);
    EXPECT_EQ(document.m_resolutionY, 0);

    // For 50 dpi, 50 / 0.0254 = 1968.5 is written as 1969, which reads back as 50.01, so 50. For
    // 300, 11811 reads back as 299.9994; cutting off the fraction would give 299.
    struct Case {
        int dpi;
        std::uint32_t pixelsPerMetre;
        int readBack;
    };
    // Rounded to the nearest both ways, so that each density reads back as written.
    for (Case c : { Case { 72, 2835, 72 }, Case { 50, 1969, 50 }, Case { 300, 11811, 300 } }) {
        document.m_resolutionX = c.dpi;
        // Differs from the horizontal value to show that the writer uses the horizontal density
        // for both axes, as the two equal checks on pHYs below expect.
        document.m_resolutionY = 1;
        ASSERT_EQ(
            WritePngFile(dir.file("dpi.png"), image->GetHandle(), nullptr, 0, 0, platform::COLORREF(-1), &document), 1);
        auto chunks = Chunks(ReadBytes(dir.file("dpi.png")));
        const Chunk* phys = FindChunk(chunks, "pHYs");
        ASSERT_NE(phys, nullptr);
        EXPECT_EQ(BigEndian(phys->data, 0), c.pixelsPerMetre);
        EXPECT_EQ(BigEndian(phys->data, 4), c.pixelsPerMetre);
        // The ninth byte of pHYs is the unit, 1 for the metre.
        EXPECT_EQ(phys->data[8], 1);
        // A new document, so the density can only come from the file just written and not from the
        // value set above.
        CImageDoc back;
        Image reread(ReadPngFile(dir.file("dpi.png"), nullptr, nullptr, nullptr, &back));
        EXPECT_EQ(back.m_resolutionX, c.readBack);
    }
    ASSERT_EQ(
        WritePngFile(dir.file("none.png"), image->GetHandle(), nullptr, 0, 0, platform::COLORREF(-1), nullptr), 1);
    // The chunk list is a temporary that ends with this statement, so the result may be compared
    // with null but not kept.
    EXPECT_EQ(FindChunk(Chunks(ReadBytes(dir.file("none.png"))), "pHYs"), nullptr);
    // A document without a density (a photo whose file gave none) declares none either.
    document.m_resolutionX = document.m_resolutionY = 0;
    ASSERT_EQ(
        WritePngFile(dir.file("zero.png"), image->GetHandle(), nullptr, 0, 0, platform::COLORREF(-1), &document), 1);
    EXPECT_EQ(FindChunk(Chunks(ReadBytes(dir.file("zero.png"))), "pHYs"), nullptr);
}

// Checks the writer without relying on the project's own reader: the chunks are inspected directly
// and netpbm decodes the files. First come a true-colour picture with and without alpha, then a
// palette picture with a key colour, then input the writer must refuse with 0.
TEST(PngFile, WrittenFilesDecodeAlikeWithNetpbm)
{
    TempDir dir;
    Image rgba(ReadPngFile(Fixture("png_rgba.png"), nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(rgba, nullptr);
    std::vector<std::uint8_t> rgb, alpha;
    Pixels(*rgba, rgb, alpha);
    struct Case {
        const char* name;
        const std::uint8_t* alpha;
        int interlace;
        int colorType;
    };
    // Colour type 6 is RGB with alpha and 2 is plain RGB. The alpha pointer leads into the
    // picture's own buffer, so rgba must stay alive through the loop.
    for (Case c : { Case { "rgba.png", rgba->GetAlphaBuffer(), 1, 6 }, Case { "rgb.png", nullptr, 0, 2 } }) {
        SCOPED_TRACE(c.name);
        std::string out = dir.file(c.name);
        ASSERT_EQ(WritePngFile(out, rgba->GetHandle(), c.alpha, c.interlace, c.alpha != nullptr, 0x00FF00, nullptr), 1);
        auto chunks = Chunks(ReadBytes(out));
        const Chunk* header = FindChunk(chunks, "IHDR");
        ASSERT_NE(header, nullptr);
        // In IHDR, width and height fill bytes 0 to 7; byte 8 is the bit depth, 9 the colour type
        // and 12 the interlace method.
        EXPECT_EQ(header->data[9], c.colorType);
        EXPECT_EQ(header->data[12], c.interlace);
        std::string command = "pngtopam -alphapam '" + out + "' > '" + out + ".pam'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        Pnm decoded = ReadPnm(out + ".pam");
        EXPECT_EQ(PnmRgb(decoded), rgb);
        if (c.alpha) {
            EXPECT_EQ(PnmAlpha(decoded), alpha);
        }
    }

    // An 8-bit DIB of 16 colours whose key colour is entry 5: a 4-bit palette file, tRNS 255 x 5 then 0.
    platform::HGLOBAL dib = CreateDib(13, 7, 8);
    {
        // The inner block ends the lock before the handle is passed on.
        platform::GlobalLockGuard lock(dib);
        auto* info = static_cast<platform::BITMAPINFOHEADER*>(lock.data());
        // Set before any pixel is written, because a packed DIB's pixels follow its colour table
        // and the table's length depends on this count.
        info->biClrUsed = 16;
        auto* table = reinterpret_cast<platform::RGBQUAD*>(lock.bytes() + 40);
        // RGBQUAD stores blue, green, red, so entry 5 is blue 80, green 175, red 40.
        for (int i = 0; i < 16; ++i)
            table[i] = { std::uint8_t(i * 16), std::uint8_t(255 - i * 16), std::uint8_t(i * 8), 0 };
        // The sum reaches 12 + 6 = 18; the remainder keeps indices inside the 16-entry table, and
        // all 16 occur.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
                *DibPixelAddress(lock.data(), x, y) = std::uint8_t((x + y) % 16);
    }
    ASSERT_TRUE(IsDibHandleSound(dib));
    // Gives (41, 175, 80), one off entry 5's red of 40, so an exact match would find nothing and
    // the writer has to search for the nearest colour.
    platform::COLORREF key = platform::RGB(5 * 8 + 1, 255 - 5 * 16, 5 * 16); // nearest is entry 5
    std::string out = dir.file("palette.png");
    ASSERT_EQ(WritePngFile(out, dib, nullptr, 0, 1, key, nullptr), 1);
    auto chunks = Chunks(ReadBytes(out));
    EXPECT_EQ(FindChunk(chunks, "IHDR")->data[8], 4);
    EXPECT_EQ(FindChunk(chunks, "IHDR")->data[9], 3);
    // 16 entries of 3 bytes.
    EXPECT_EQ(FindChunk(chunks, "PLTE")->data.size(), 48u);
    ASSERT_NE(FindChunk(chunks, "tRNS"), nullptr);
    // The explicit length keeps the final zero byte, which a plain C string would lose. The chunk
    // may stop at entry 5, since PNG treats palette entries without a tRNS value as opaque.
    EXPECT_EQ(FindChunk(chunks, "tRNS")->data, std::string("\xFF\xFF\xFF\xFF\xFF\0", 6));
    ASSERT_EQ(std::system(("pngtopam '" + out + "' > '" + out + ".ppm'").c_str()), 0);
    // The palette must hold entry 5's own colour, not the slightly different key.
    EXPECT_EQ(PnmRgb(ReadPnm(out + ".ppm")), DibToRgb(dib));
    // Without the transparency flag there is no tRNS.
    ASSERT_EQ(WritePngFile(out, dib, nullptr, 0, 0, key, nullptr), 1);
    EXPECT_EQ(FindChunk(Chunks(ReadBytes(out)), "tRNS"), nullptr);
    FreeGlobalHandle(dib);

    // Depths the writer does not take: it returns 0.
    for (int bits : { 16, 32 }) {
        platform::HGLOBAL deep = CreateDib(4, 4, bits);
        EXPECT_EQ(WritePngFile(dir.file("deep.png"), deep, nullptr, 0, 0, platform::COLORREF(-1), nullptr), 0);
        FreeGlobalHandle(deep);
    }
    EXPECT_EQ(WritePngFile(dir.file("missing/x.png"), rgba->GetHandle(), nullptr, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(WritePngFile(dir.file("null.png"), nullptr, nullptr, 0, 0, 0, nullptr), 0);
}

TEST(PngFile, RefusesTruncatedAndLyingFiles)
{
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> bad;
    for (const char* name : { "png_palette_trns.png", "png16.png", "png_interlaced.png", "png_rgba.png" }) {
        std::string bytes = ReadBytes(Fixture(name));
        // The cuts leave nothing, the bare signature, part of IHDR, part of the next chunk's
        // header, and half the file. The last removes the 12-byte IEND and one byte of the CRC
        // before it.
        for (std::size_t length : { std::size_t { 0 }, std::size_t { 8 }, std::size_t { 20 }, std::size_t { 40 },
                 bytes.size() / 2, bytes.size() - 13 })
            bad.emplace_back(std::string(name) + " cut at " + std::to_string(length), bytes.substr(0, length));
    }
    std::string base = ReadBytes(Fixture("png_interlaced.png"));
    // Recomputes a chunk's CRC, which covers type and data but not the length, and stores it high
    // byte first after the data. Without this, the altered headers below would be refused for
    // their CRC and their values would never be tested.
    auto withCrc = [](std::string bytes, std::size_t chunkStart) {
        std::size_t length = BigEndian(bytes, chunkStart);
        std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + chunkStart + 4), uInt(length + 4));
        for (int i = 0; i < 4; ++i)
            bytes[chunkStart + 8 + length + i] = char(crc >> (24 - 8 * i));
        return bytes;
    };
    auto ihdr = [&](std::size_t offset, std::string value) {
        std::string bytes = base;
        // IHDR's data starts at 16: 8 bytes of signature, 4 of length, 4 of type. The replacement
        // has the same size, so nothing after it moves.
        bytes.replace(16 + offset, value.size(), value);
        return withCrc(bytes, 8);
    };
    // Each side is 0x00010000 = 65536. The length is passed because the string contains zero
    // bytes.
    bad.emplace_back("dimensions beyond the file", ihdr(0, std::string("\0\1\0\0\0\1\0\0", 8)));
    bad.emplace_back("dimensions beyond any limit", ihdr(0, std::string("\x7F\0\0\0\x7F\0\0\0", 8)));
    bad.emplace_back("zero width", ihdr(0, std::string("\0\0\0\0", 4)));
    // PNG allows bit depths 1, 2, 4, 8 and 16, and colour types 0, 2, 3, 4 and 6, so this value
    // and the next are invalid.
    bad.emplace_back("bit depth 3", ihdr(8, "\x03"));
    bad.emplace_back("colour type 5", ihdr(9, "\x05"));
    std::string idatCrc = base;
    // The search finds the type field; the chunk starts 4 bytes earlier, at its length. The next
    // line then changes the first CRC byte, after 8 header bytes and the data.
    std::size_t idat = idatCrc.find("IDAT") - 4;
    idatCrc[idat + 8 + BigEndian(idatCrc, idat)] ^= 0x55;
    bad.emplace_back("IDAT CRC wrong", idatCrc);
    std::string ihdrCrc = base;
    // IHDR's CRC starts at 8 + 8 + 13 = 29.
    ihdrCrc[29] ^= 1;
    bad.emplace_back("IHDR CRC wrong", ihdrCrc);

    for (const auto& [what, bytes] : bad) {
        SCOPED_TRACE(what);
        WriteBytes(dir.file("bad.png"), bytes);
        // A marker again: a refused file must leave the caller's variable as it was.
        int interlaced = 9;
        Image image(ReadPngFile(dir.file("bad.png"), &interlaced, nullptr, nullptr, nullptr));
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(interlaced, 9);
    }
    EXPECT_EQ(ReadPngFile(dir.file("missing.png"), nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(PngFile, FuzzedCrashersFailCleanly)
{
    const auto files = testsupport::CrasherFiles("png");
    // An empty list would let the loop pass without testing anything.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        int interlaced = 0, depth = 0;
        platform::COLORREF transparent = 0;
        // Declared outside the measured call so that the result can be checked afterwards, and is
        // freed even when the check fails.
        std::unique_ptr<CDibImage> picture;
        const auto largest = testsupport::LargestAllocation(
            [&] { picture.reset(ReadPngFile(file, &interlaced, &transparent, &depth, nullptr)); });
        EXPECT_EQ(picture, nullptr);
        // Where no figure is available, 0 is used and this check passes; the refusal above is
        // tested regardless.
        EXPECT_LE(largest.value_or(0), testsupport::kCrasherAllocationLimit);
    }
}

} // namespace
