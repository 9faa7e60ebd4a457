// Windows metafiles drawn through libwmf: the picture at its own size and stretched, read by its
// header alone, and lying files refused before the library is given them.
#include "platform/wmf.h"

#include "platform/codecdib.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fixture()
{
    const auto bytes = platform::ReadFileBytes(std::string(TESS_TEST_DATA) + "/metafile/rect.wmf");
    return bytes ? Bytes(bytes->begin(), bytes->end()) : Bytes {};
}

// The colour at (x, y) from the top of a 24-bit DIB, as 0xRRGGBB.
std::uint32_t colourAt(platform::HGLOBAL dib, int x, int y)
{
    platform::GlobalLockGuard lock(dib);
    const std::uint8_t* at = platform::CodecDibRow(lock.data(), y) + 3 * x;
    return std::uint32_t(at[2]) << 16 | std::uint32_t(at[1]) << 8 | at[0];
}

platform::SIZE dibSize(platform::HGLOBAL dib)
{
    platform::GlobalLockGuard lock(dib);
    const auto* header = static_cast<const platform::BITMAPINFOHEADER*>(lock.data());
    return { header->biWidth, header->biHeight };
}

void put16(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = std::uint8_t(value);
    bytes[at + 1] = std::uint8_t(value >> 8);
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    put16(bytes, at, std::uint16_t(value));
    put16(bytes, at + 2, std::uint16_t(value >> 16));
}

// The fixture's records begin after the placeable (22) and standard (18) headers.
constexpr std::size_t kFirstRecord = 40;

} // namespace

TEST(WindowsMetafile, DrawsThePictureAtItsOwnSizeAndStretched)
{
    const Bytes picture = fixture();
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(platform::LooksLikeWindowsMetafile(picture));
    const platform::SIZE size = platform::WindowsMetafileSize(picture);
    EXPECT_EQ(size.cx, 100);
    EXPECT_EQ(size.cy, 50);

    platform::HGLOBAL own = platform::ReadWindowsMetafileFile(std::string(TESS_TEST_DATA) + "/metafile/rect.wmf");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(dibSize(own).cx, 100);
    EXPECT_EQ(dibSize(own).cy, 50);
    // A red rectangle from (25, 12) to (75, 38) on a blue ground.
    EXPECT_EQ(colourAt(own, 3, 3), 0x0000FFu);
    EXPECT_EQ(colourAt(own, 50, 25), 0xFF0000u);
    EXPECT_EQ(colourAt(own, 96, 46), 0x0000FFu);
    platform::GlobalFree(own);

    // Stretched to another shape, the records are drawn again at that size.
    platform::HGLOBAL wide = platform::RenderWindowsMetafile(picture, 400, 100);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(dibSize(wide).cx, 400);
    EXPECT_EQ(colourAt(wide, 200, 50), 0xFF0000u);
    EXPECT_EQ(colourAt(wide, 60, 50), 0x0000FFu);
    platform::GlobalFree(wide);

    // Without the placeable header the logical units are the pixels.
    const Bytes plain(picture.begin() + 22, picture.end());
    EXPECT_TRUE(platform::LooksLikeWindowsMetafile(plain));
    const platform::SIZE plainSize = platform::WindowsMetafileSize(plain);
    EXPECT_NEAR(plainSize.cx, 100, 1);
    EXPECT_NEAR(plainSize.cy, 50, 1);

    const int stop = 0;
    EXPECT_EQ(platform::RenderWindowsMetafile(picture, 100, 50, &stop), nullptr);
}

// The library by itself fills no ellipse: it is drawn filled with its brush and outlined with
// its pen, and nothing else of the pen shows inside it.
TEST(WindowsMetafile, FillsEllipsesAndOutlinesThemWithTheirPen)
{
    const auto bytes = platform::ReadFileBytes(std::string(TESS_TEST_DATA) + "/metafile/ellipse.wmf");
    ASSERT_TRUE(bytes);
    Bytes picture(bytes->begin(), bytes->end());
    // A red ellipse from (20, 10) to (80, 40) on a blue ground; its pen (the fourth record: style,
    // width and colour after the record's head) has no style, and then a green one.
    constexpr std::size_t kPen = kFirstRecord + 10 + 10 + 14 + 6;
    ASSERT_EQ(picture[kPen - 2], 0xFA);
    for (const bool outlined : { false, true }) {
        if (outlined) {
            put16(picture, kPen, 0);
            put16(picture, kPen + 2, 1);
            put32(picture, kPen + 6, 0x0000FF00);
        }
        for (const int scale : { 1, 4 }) {
            SCOPED_TRACE(testing::Message() << (outlined ? "green pen, " : "no pen, ") << "scale " << scale);
            platform::HGLOBAL dib = platform::RenderWindowsMetafile(picture, 100 * scale, 50 * scale);
            ASSERT_NE(dib, nullptr);
            const int middle = 25 * scale;
            EXPECT_EQ(colourAt(dib, 3, 3), 0x0000FFu);
            EXPECT_EQ(colourAt(dib, 10 * scale, middle), 0x0000FFu);
            int notRed = 0, green = 0;
            for (int x = 24 * scale; x < 76 * scale; ++x)
                notRed += colourAt(dib, x, middle) != 0xFF0000u;
            EXPECT_EQ(notRed, 0);
            for (int x = 17 * scale; x < 24 * scale; ++x)
                green += colourAt(dib, x, middle) == 0x00FF00u;
            EXPECT_EQ(green > 0, outlined);
            platform::GlobalFree(dib);
        }
    }
}

TEST(WindowsMetafile, RefusesLyingFilesBeforeTheLibraryReadsThem)
{
    const Bytes sound = fixture();
    ASSERT_FALSE(sound.empty());
    struct Case {
        const char* lie;
        Bytes bytes;
        bool drawsSmaller = false; // only its own size is past the limits
    };
    std::vector<Case> cases;
    cases.push_back({ "empty", {} });
    cases.push_back({ "an EMF header", Bytes { 1, 0, 0, 0, 108, 0, 0, 0 } });
    cases.push_back({ "cut inside the header", Bytes(sound.begin(), sound.begin() + 30) });
    cases.push_back({ "cut before the end record", Bytes(sound.begin(), sound.end() - 6) });
    {
        Bytes b = sound;
        put32(b, kFirstRecord, 0x7FFFFFFF); // a record longer than the file
        cases.push_back({ "record beyond the data", b });
    }
    {
        Bytes b = sound;
        put32(b, kFirstRecord, 2); // shorter than its own size and function
        cases.push_back({ "record too short", b });
    }
    {
        Bytes b = sound;
        put16(b, 14, 0); // no units to the inch
        cases.push_back({ "no units per inch", b });
    }
    {
        Bytes b = sound;
        put16(b, 10, 32767), put16(b, 12, 32767), put16(b, 14, 1); // 32767 inches a side
        cases.push_back({ "picture past every limit", b, true });
    }
    {
        // A META_STRETCHDIB whose bitmap claims 60000 x 60000 pixels in a few bytes.
        Bytes b(sound.begin(), sound.begin() + kFirstRecord);
        Bytes record(6 + 22 + 40, 0);
        put32(record, 0, std::uint32_t(record.size() / 2));
        put16(record, 4, 0x0F43);
        put32(record, 6 + 22, 40);
        put32(record, 6 + 22 + 4, 60000);
        put32(record, 6 + 22 + 8, 60000);
        put16(record, 6 + 22 + 12, 1);
        put16(record, 6 + 22 + 14, 24);
        b.insert(b.end(), record.begin(), record.end());
        b.insert(b.end(), { 3, 0, 0, 0, 0, 0 });
        cases.push_back({ "bitmap larger than its record", b });
    }
    for (const Case& c : cases) {
        EXPECT_EQ(platform::WindowsMetafileSize(c.bytes).cx, 0) << c.lie;
        platform::HGLOBAL drawn = platform::RenderWindowsMetafile(c.bytes, 40, 30);
        EXPECT_EQ(drawn != nullptr, c.drawsSmaller) << c.lie;
        platform::GlobalFree(drawn);
    }
    // Sizes no picture may have are refused whatever the file.
    EXPECT_EQ(platform::RenderWindowsMetafile(sound, 0, 30), nullptr);
    EXPECT_EQ(platform::RenderWindowsMetafile(sound, 20000, 30), nullptr);
    EXPECT_EQ(platform::RenderWindowsMetafile(sound, 10000, 10000), nullptr);
}

TEST(WindowsMetafile, FilesThatOnceHeldTheLibraryAreDrawn)
{
    // Pens hundreds or thousands of pixels wide, stamped along every line, once took half a
    // minute a picture; they are sound pictures and are drawn.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TESS_TEST_DATA) + "/wmf/crashers")) {
        platform::HGLOBAL drawn = platform::ReadWindowsMetafileFile(entry.path().string());
        EXPECT_NE(drawn, nullptr) << entry.path();
        platform::GlobalFree(drawn);
        ++files;
    }
    EXPECT_EQ(files, 2);
}
