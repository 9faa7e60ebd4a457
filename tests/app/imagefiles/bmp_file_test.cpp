// BMP reading and writing, checked against netpbm's and ImageMagick's decodes of the same files.
#include "app/imagefiles/BmpFile.h"

#include "app/document/CImageDoc.h"
#include "app/image/PackedDib.h"
#include "image_file_test_support.h"
#include "tests/crashers.h"
#include "tests/platform/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace app;
using namespace testsupport;

namespace {

template <typename T> T Field(const std::string& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}
template <typename T> void SetField(std::string& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

TEST(BmpFile, ReadsEveryDepthLikeAnIndependentDecoder)
{
    struct Case {
        const char* name;
        std::uint32_t compression;
        std::uint32_t bitCount;
        int tolerance;
    };
    const Case cases[] = {
        { "bmp1", platform::BI_RGB, 1, 0 },
        { "bmp4", platform::BI_RGB, 4, 0 },
        { "bmp8", platform::BI_RGB, 8, 0 },
        { "bmp8rle", platform::BI_RLE8, 8, 0 },
        { "bmp4rle", platform::BI_RLE4, 4, 0 },
        { "bmp16", platform::BI_BITFIELDS, 16, 1 },
        { "bmp24", platform::BI_RGB, 24, 0 },
        { "bmp32", platform::BI_RGB, 32, 0 },
        { "bmp8os2", platform::BI_RGB, 8, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t compression = 99, bitCount = 99;
        Handle dib(ReadBmpFile(Fixture(std::string(c.name) + ".bmp"), &compression, &bitCount));
        ASSERT_NE(dib.h, nullptr);
        EXPECT_EQ(compression, c.compression);
        EXPECT_EQ(bitCount, c.bitCount);
        EXPECT_TRUE(IsDibHandleSound(dib.h));
        Pnm reference = ReadPnm(Fixture(std::string(c.name) + ".ppm"));
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb = DibToRgb(dib.h, &width, &height);
        EXPECT_EQ(width, reference.width);
        EXPECT_EQ(height, reference.height);
        EXPECT_LE(MaxDifference(rgb, PnmRgb(reference)), c.tolerance);
    }
}

TEST(BmpFile, TopDownBareAndGappedFilesReadTheRightWayUp)
{
    TempDir dir;
    std::string original = ReadBytes(Fixture("bmp24.bmp"));
    std::vector<std::uint8_t> expected = PnmRgb(ReadPnm(Fixture("bmp24.ppm")));
    std::uint32_t offset = Field<std::uint32_t>(original, 10);
    std::int32_t height = Field<std::int32_t>(original, 22);
    std::size_t rowBytes = (original.size() - offset) / height;

    std::string topDown = original;
    SetField<std::int32_t>(topDown, 22, -height);
    for (int y = 0; y < height; ++y)
        topDown.replace(offset + y * rowBytes, rowBytes, original, offset + (height - 1 - y) * rowBytes, rowBytes);
    std::string bare = original.substr(14);
    std::string gapped = original;
    gapped.insert(offset, 6, '\x55');
    SetField<std::uint32_t>(gapped, 10, offset + 6);

    for (const auto& [name, bytes] :
        { std::pair { "topdown.bmp", topDown }, { "bare.dib", bare }, { "gap.bmp", gapped } }) {
        SCOPED_TRACE(name);
        WriteBytes(dir.file(name), bytes);
        Handle dib(ReadBmpFile(dir.file(name)));
        ASSERT_NE(dib.h, nullptr);
        EXPECT_EQ(DibHandleHeight(dib.h), height);
        EXPECT_EQ(DibToRgb(dib.h), expected);
    }
}

TEST(BmpFile, ImageSizeFieldThatCountsTheMasksStillLoads)
{
    TempDir dir;
    std::string bytes = ReadBytes(Fixture("bmp16.bmp"));
    SetField<std::uint32_t>(bytes, 34, Field<std::uint32_t>(bytes, 34) + 12);
    WriteBytes(dir.file("masks.bmp"), bytes);
    Handle dib(ReadBmpFile(dir.file("masks.bmp")));
    ASSERT_NE(dib.h, nullptr);
    EXPECT_LE(MaxDifference(DibToRgb(dib.h), PnmRgb(ReadPnm(Fixture("bmp16.ppm")))), 1);
}

TEST(BmpFile, LongerHeadersAndShortRunLengthSizesLoadWhole)
{
    struct Case {
        const char* name;
        std::uint32_t headerSize, compression, bitCount;
        int tolerance;
    };
    const Case cases[] = {
        { "v2_masks52", 52, platform::BI_BITFIELDS, 16, 1 }, // masks inside the header
        { "v3_alpha56", 56, platform::BI_BITFIELDS, 32, 0 }, // and the alpha mask
        { "v5_alpha", 124, platform::BI_BITFIELDS, 32, 0 },
        { "v5_palette", 124, platform::BI_RGB, 8, 0 }, // colour table right behind the 124 bytes
        { "rle8_short_size", 40, platform::BI_RLE8, 8, 0 }, // size field half the data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t compression = 99, bitCount = 99;
        Handle dib(ReadBmpFile(DataFile(std::string("bmp/") + c.name + ".bmp"), &compression, &bitCount));
        ASSERT_NE(dib.h, nullptr);
        EXPECT_EQ(compression, c.compression);
        EXPECT_EQ(bitCount, c.bitCount);
        EXPECT_TRUE(IsDibHandleSound(dib.h));
        platform::BITMAPINFOHEADER header {};
        {
            platform::GlobalLockGuard lock(dib.h);
            std::memcpy(&header, lock.data(), sizeof header);
        }
        EXPECT_EQ(header.biSize, c.headerSize);
        EXPECT_LE(MaxDifference(DibToRgb(dib.h), PnmRgb(ReadPnm(DataFile(std::string("bmp/") + c.name + ".ppm")))),
            c.tolerance);
    }

    // A 124-byte header naming an embedded profile behind the pixels: the block does not carry the
    // profile, so its header must not point at one (a saved copy would send readers into pixels).
    TempDir dir;
    std::string bytes = ReadBytes(DataFile("bmp/v5_palette.bmp"));
    SetField<std::uint32_t>(bytes, 14 + 56, 0x4D424544); // PROFILE_EMBEDDED
    SetField<std::uint32_t>(bytes, 14 + 112, static_cast<std::uint32_t>(bytes.size() - 14));
    SetField<std::uint32_t>(bytes, 14 + 116, 16);
    bytes.append(16, 'p');
    WriteBytes(dir.file("profile.bmp"), bytes);
    Handle dib(ReadBmpFile(dir.file("profile.bmp")));
    ASSERT_NE(dib.h, nullptr);
    platform::GlobalLockGuard lock(dib.h);
    std::string header(static_cast<const char*>(lock.data()), 124);
    EXPECT_EQ(Field<std::uint32_t>(header, 56), 0x73524742u); // LCS_sRGB
    EXPECT_EQ(Field<std::uint32_t>(header, 112), 0u);
    EXPECT_EQ(Field<std::uint32_t>(header, 116), 0u);
}

TEST(BmpFile, WriterBuildsTheFileHeaderAndStoresTheDocumentResolution)
{
    TempDir dir;
    for (const char* name : { "bmp8", "bmp24", "bmp8rle" }) {
        SCOPED_TRACE(name);
        std::uint32_t compression = 0;
        Handle dib(ReadBmpFile(Fixture(std::string(name) + ".bmp"), &compression));
        ASSERT_NE(dib.h, nullptr);
        std::size_t dibBytes = 0, headerBytes = 0;
        {
            platform::GlobalLockGuard lock(dib.h);
            headerBytes = 40 + DibColorTableSize(lock.data());
            dibBytes = headerBytes + static_cast<const platform::BITMAPINFOHEADER*>(lock.data())->biSizeImage;
        }
        ASSERT_EQ(WriteBmpFile(dib.h, dir.file("out.bmp"), nullptr), 1);
        std::string written = ReadBytes(dir.file("out.bmp"));
        EXPECT_EQ(written.substr(0, 2), "BM");
        EXPECT_EQ(Field<std::uint32_t>(written, 2), dibBytes + 14);
        EXPECT_EQ(Field<std::uint32_t>(written, 10), headerBytes + 14);
        EXPECT_EQ(written.size(), dibBytes + 14);
        std::uint32_t compressionBack = 99;
        Handle back(ReadBmpFile(dir.file("out.bmp"), &compressionBack));
        ASSERT_NE(back.h, nullptr);
        EXPECT_EQ(compressionBack, compression);
        EXPECT_EQ(DibToRgb(back.h), DibToRgb(dib.h));
    }
    EXPECT_EQ(Field<std::uint32_t>(ReadBytes(dir.file("out.bmp")), 10), 14u + 40 + 256 * 4);

    Handle dib(ReadBmpFile(Fixture("bmp24.bmp")));
    CImageDoc document;
    struct Case {
        int dpi;
        std::int32_t pelsPerMetre;
    };
    // Rounded to the nearest: 300 dpi are 11811.02 pixels per metre, 96 are 3779.53, 72 are 2834.65.
    for (Case c : { Case { 300, 11811 }, Case { 96, 3780 }, Case { 72, 2835 } }) {
        document.m_resolutionX = c.dpi;
        document.m_resolutionY = 1; // the vertical resolution is not used
        ASSERT_EQ(WriteBmpFile(dib.h, dir.file("dpi.bmp"), &document), 1);
        std::string written = ReadBytes(dir.file("dpi.bmp"));
        EXPECT_EQ(Field<std::int32_t>(written, 38), c.pelsPerMetre);
        EXPECT_EQ(Field<std::int32_t>(written, 42), c.pelsPerMetre);
    }
    // At the default resolution the DIB keeps its own values (the last write set them in the DIB).
    document.m_resolutionX = ReadAppGlobalBlock().defaultResolutionX;
    ASSERT_EQ(WriteBmpFile(dib.h, dir.file("default.bmp"), &document), 1);
    EXPECT_EQ(Field<std::int32_t>(ReadBytes(dir.file("default.bmp")), 38), 2835);
    EXPECT_EQ(dir.names(), (std::vector<std::string> { "default.bmp", "dpi.bmp", "out.bmp" }));
}

TEST(BmpFile, FailedWriteIsReportedAndKeepsTheOldFile)
{
    TempDir dir;
    Handle dib(ReadBmpFile(Fixture("bmp24.bmp")));
    ASSERT_NE(dib.h, nullptr);
    EXPECT_EQ(WriteBmpFile(nullptr, dir.file("a.bmp"), nullptr), 0);
    EXPECT_EQ(WriteBmpFile(dib.h, dir.file("missing/a.bmp"), nullptr), 0);

    WriteBytes(dir.file("keep.bmp"), "old contents");
    // Writes beyond this size fail with EFBIG, as on a full disk.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = WriteBmpFile(dib.h, dir.file("keep.bmp"), nullptr);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(dir.file("keep.bmp")), "old contents");
    EXPECT_EQ(dir.names(), std::vector<std::string> { "keep.bmp" });
}

TEST(BmpFile, RefusesTruncatedAndLyingFiles)
{
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> bad;
    for (const char* name : { "bmp1", "bmp4rle", "bmp8", "bmp8rle", "bmp16", "bmp24", "bmp8os2" }) {
        std::string bytes = ReadBytes(Fixture(std::string(name) + ".bmp"));
        for (std::size_t length : { std::size_t { 0 }, std::size_t { 2 }, std::size_t { 14 }, std::size_t { 30 },
                 std::size_t { 54 }, bytes.size() / 2, bytes.size() - 1 })
            bad.emplace_back(std::string(name) + " cut at " + std::to_string(length), bytes.substr(0, length));
    }
    std::string base = ReadBytes(Fixture("bmp24.bmp"));
    auto lie = [&](const char* what, std::size_t offset, auto value, std::string from = {}) {
        std::string bytes = from.empty() ? base : from;
        SetField(bytes, offset, value);
        bad.emplace_back(what, bytes);
    };
    lie("width beyond the file", 18, std::int32_t { 100000 });
    lie("height beyond the file", 22, std::int32_t { 1 << 30 });
    lie("top-down height beyond the file", 22, std::int32_t { -(1 << 30) });
    lie("negative width", 18, std::int32_t { -13 });
    lie("zero height", 22, std::int32_t { 0 });
    lie("unknown bit count", 28, std::uint16_t { 7 });
    lie("unknown compression", 30, std::uint32_t { 9 });
    lie("RLE on 24 bits", 30, platform::BI_RLE8);
    lie("header size 64", 14, std::uint32_t { 64 });
    lie("header size 120", 14, std::uint32_t { 120 });
    std::string v5 = ReadBytes(DataFile("bmp/v5_alpha.bmp"));
    bad.emplace_back("124-byte header cut short", v5.substr(0, 14 + 100));
    bad.emplace_back("124-byte header's pixels cut short", v5.substr(0, v5.size() - 1));
    std::string palette = ReadBytes(Fixture("bmp8.bmp"));
    lie("colour count beyond 256", 46, std::uint32_t { 300 }, palette);
    lie("colour count far beyond the file", 46, std::uint32_t { 0xFFFFFFFF }, palette);
    std::string rle = ReadBytes(Fixture("bmp8rle.bmp"));
    lie("RLE image size beyond the file", 34, std::uint32_t { 1 << 30 }, rle);
    lie("RLE top-down", 22, std::int32_t { -7 }, rle);
    // Cut inside the run-length data with the size field and file length telling the same story:
    // the rows that never came must not load as colour 0.
    for (const char* name : { "bmp8rle", "bmp4rle" }) {
        std::string bytes = ReadBytes(Fixture(std::string(name) + ".bmp"));
        std::uint32_t offBits = 0;
        std::memcpy(&offBits, bytes.data() + 10, 4);
        std::string cut = bytes.substr(0, offBits + (bytes.size() - offBits) / 2);
        SetField(cut, 34, static_cast<std::uint32_t>(cut.size() - offBits));
        SetField(cut, 2, static_cast<std::uint32_t>(cut.size()));
        bad.emplace_back(std::string(name) + " cut inside its runs", cut);
    }

    for (const auto& [what, bytes] : bad) {
        SCOPED_TRACE(what);
        WriteBytes(dir.file("bad.bmp"), bytes);
        std::uint32_t compression = 77;
        platform::HGLOBAL dib = ReadBmpFile(dir.file("bad.bmp"), &compression);
        EXPECT_EQ(dib, nullptr);
        EXPECT_EQ(compression, 77u);
        FreeGlobalHandle(dib);
    }
    EXPECT_EQ(ReadBmpFile(dir.file("does-not-exist.bmp")), nullptr);
}

TEST(BmpFile, FuzzedCrashersFailCleanly)
{
    const auto files = CrasherFiles("bmp");
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        platform::HGLOBAL dib = nullptr;
        const auto largest = LargestAllocation([&] { dib = ReadBmpFile(file); });
        EXPECT_EQ(dib, nullptr);
        EXPECT_LE(largest.value_or(0), kCrasherAllocationLimit);
        FreeGlobalHandle(dib);
    }
}

} // namespace
