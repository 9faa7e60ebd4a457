// Anymaps: files made by ImageMagick and netpbm against netpbm's decode, hand-made files for the
// types' rules, and hostile files.
#include "app/imagefiles/PnmFile.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/NamedDataBlock.h"
#include "image_file_test_support.h"
#include "tests/crashers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

// netpbm's decode of the file, its samples brought to 8 bits as floor(v * 255 / maxval), as RGB.
std::vector<std::uint8_t> NetpbmRgb(const std::string& path, const ScratchFolder& scratch)
{
    const std::string raw = scratch.File("decoded.pnm");
    EXPECT_EQ(std::system(("pamtopnm " + Quoted(path) + " > " + Quoted(raw)).c_str()), 0);
    Pnm pnm = ReadPnm(raw);
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < pnm.samples.size(); ++i) {
        const int maxval = pnm.maxval;
        auto v = static_cast<std::uint8_t>(std::uint64_t(pnm.samples[i]) * 255 / std::uint64_t(maxval));
        rgb.insert(rgb.end(), pnm.depth == 1 ? 3 : 1, v);
    }
    return rgb;
}

std::vector<std::string> Comments(const CImageDoc& document)
{
    std::vector<std::string> texts;
    for (const auto& block : document.MetadataBlocks())
        if (block && block->name == "comment")
            texts.emplace_back(block->data.begin(), block->data.end());
    return texts;
}

class PnmFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes)
    {
        std::string path = scratch_.File("hand.pnm");
        WriteBytes(path, bytes);
        return path;
    }
    ScratchFolder scratch_;
};

TEST_F(PnmFileTest, ToolFilesMatchNetpbmsDecode)
{
    ASSERT_TRUE(HaveTool("pamtopnm"));
    struct Case {
        const char* name;
        int depth;
    } cases[] = { { "plain.pbm", 8 }, { "raw.pbm", 8 }, { "raw.pgm", 8 }, { "plain15.pgm", 8 }, { "raw16.pgm", 8 },
        { "raw.ppm", 24 }, { "plain1000.ppm", 24 }, { "raw16.ppm", 24 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = DataFile(std::string("pnm/") + c.name);
        Chain chain { ReadPnmFile(path, nullptr, 0) };
        ASSERT_EQ(chain.Count(), 1);
        EXPECT_EQ(chain.first->GetDepth(), c.depth);
        EXPECT_EQ(DibToRgb(chain.first->GetHandle()), NetpbmRgb(path, scratch_));
    }

    // Two images in one file: two pages, or one when only the first is asked for.
    CImageDoc document;
    Chain two { ReadPnmFile(DataFile("pnm/two.ppm"), &document, 0) };
    ASSERT_EQ(two.Count(), 2);
    EXPECT_EQ(document.m_pageCount, 2);
    EXPECT_EQ(two.first->GetNextPage()->GetPageIndex(), 1);
    EXPECT_EQ(DibToRgb(two.first->GetHandle()), NetpbmRgb(DataFile("pnm/raw.ppm"), scratch_));
    EXPECT_EQ(DibToRgb(two.first->GetNextPage()->GetHandle()), NetpbmRgb(DataFile("pnm/raw16.ppm"), scratch_));
    CImageDoc firstOnly;
    Chain one { ReadPnmFile(DataFile("pnm/two.ppm"), &firstOnly, 1) };
    EXPECT_EQ(one.Count(), 1);
    EXPECT_EQ(firstOnly.m_pageCount, 1);

    std::int32_t size[2] = {};
    ASSERT_TRUE(ReadPnmSize(DataFile("pnm/plain1000.ppm"), size));
    EXPECT_EQ(size[0], 17);
    EXPECT_EQ(size[1], 5);

    CImageDoc loaded;
    ASSERT_EQ(loaded.GetImage()->LoadFile(DataFile("pnm/raw.pgm"), 216, 0), 1);
    EXPECT_EQ(DibToRgb(loaded.GetImage()->GetHandle()), NetpbmRgb(DataFile("pnm/raw.pgm"), scratch_));
}

TEST_F(PnmFileTest, TypesSamplesAndComments)
{
    // P1 digits without separators, and a comment between the pixels.
    Chain bits { ReadPnmFile(Write("P1 4 2 0110 # mid\n1 0 0 1"), nullptr, 0) };
    ASSERT_NE(bits.first, nullptr);
    EXPECT_EQ(DibToRgb(bits.first->GetHandle()), (std::vector<std::uint8_t> { 255, 255, 255, 0, 0, 0, 0, 0, 0, 255,
        255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0 }));

    // maxval 15: 16 entries in steps of 17; a sample of 20 shows entry 0.
    Chain grey { ReadPnmFile(Write("P2 3 1 15 1 15 20\n"), nullptr, 0) };
    ASSERT_NE(grey.first, nullptr);
    EXPECT_EQ(DibToRgb(grey.first->GetHandle()), (std::vector<std::uint8_t> { 17, 17, 17, 255, 255, 255, 0, 0, 0 }));

    // 0x8000 of 65535 is 127, raw or plain.
    Chain raw16 { ReadPnmFile(Write(std::string("P5 1 1 65535\n\x80\x00", 15)), nullptr, 0) };
    Chain plain16 { ReadPnmFile(Write("P2 1 1 65535 32768"), nullptr, 0) };
    ASSERT_NE(raw16.first, nullptr);
    ASSERT_NE(plain16.first, nullptr);
    DWORD index = 0;
    raw16.first->GetPixel(0, 0, index);
    EXPECT_EQ(index, 127u);
    plain16.first->GetPixel(0, 0, index);
    EXPECT_EQ(index, 127u);

    // A 3-3-2 thumbnail with two comments, the second the end marker, against netpbm's reading.
    std::string p7 = "P7 332\n#IMGINFO:80x60 RGB (1234 bytes)\n#END_OF_COMMENTS\n80 60 255\n";
    for (int i = 0; i < 80 * 60; ++i)
        p7.push_back(static_cast<char>((i * 7) & 0xFF));
    const std::string p7Path = Write(p7);
    CImageDoc document;
    Chain thumb { ReadPnmFile(p7Path, &document, 0) };
    ASSERT_NE(thumb.first, nullptr);
    EXPECT_EQ(thumb.first->GetDepth(), 8);
    EXPECT_EQ(Comments(document),
        (std::vector<std::string> { std::string("IMGINFO:80x60 RGB (1234 bytes)\n\0", 32), std::string(1, '\0') }));
    ASSERT_TRUE(HaveTool("xvminitoppm"));
    RgbImage decoded;
    ASSERT_TRUE(DecodeWithTool("xvminitoppm " + Quoted(p7Path), decoded));
    EXPECT_TRUE(SamePixels(thumb.first->GetHandle(), decoded));
}

// netpbm's PAM shares the "P7" of the 3-3-2 thumbnail, but its header is keyword lines. Read as
// a thumbnail, ImageMagick's 13 x 9 file came out as a 9 x 3 picture of garbage; it is refused
// as the reader refuses any file it does not handle.
TEST_F(PnmFileTest, PamFilesAreNotTakenForThumbnails)
{
    const std::string tool = DataFile("pnm/pam.pnm");
    const std::string pam = ReadBytes(tool);
    ASSERT_EQ(pam.substr(0, 12), "P7\nWIDTH 13\n");
    const std::string raw = "\x01\x02";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "ImageMagick's", pam },
        { "a comment first", "P7\n# by hand\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n" + raw },
        { "another keyword first", "P7\nTUPLTYPE GRAYSCALE\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n" + raw },
        { "as a second image", std::string("P5 1 1 255\n\x07", 12) + pam },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write(c.bytes);
        CImageDoc document;
        Chain chain { ReadPnmFile(path, &document, 0) };
        EXPECT_EQ(chain.first, nullptr);
        // The size is the first image's.
        std::int32_t size[2] = {};
        EXPECT_EQ(ReadPnmSize(path, size), c.bytes[1] == '5');
    }
    // Through the load dispatcher: the same failure as a file of junk.
    CImageDoc pamDocument, junkDocument;
    EXPECT_EQ(pamDocument.GetImage()->LoadFile(tool, 216, 0), 0);
    EXPECT_EQ(junkDocument.GetImage()->LoadFile(Write(std::string(400, 'x')), 216, 0), 0);
}

TEST_F(PnmFileTest, BadFilesAreRefused)
{
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "P8", "P8 1 1 255\n\x01" },
        { "no P", "Q6 1 1 255\n\x01\x02\x03" },
        { "maxval 0", std::string("P5 1 1 0\n\x00", 10) },
        { "maxval 0, plain", "P2 1 1 0 0" },
        { "maxval above 16 bits", "P2 1 1 70000 5" },
        { "colour sample above maxval", "P6 1 1 100\n\x01\x02\xC8" },
        { "16-bit sample above maxval", std::string("P5 1 1 1000\n\x03\xE9", 14) },
        { "plain colour sample above maxval", "P3 1 1 100 1 2 200" },
        { "zero width", "P5 0 1 255\n" },
        { "raw data short", "P6 2 1 255\n\x01\x02\x03\x04" },
        { "plain data short", "P2 2 2 255 1 2 3" },
        { "huge picture", "P6 4000000000 4000000000 255\n\x01" },
        { "second image bad", "P5 1 1 255\n\x07P5 0 0 255\n" },
    };
    for (const Case& c : cases) {
        CImageDoc document;
        Chain chain { ReadPnmFile(Write(c.bytes), &document, 0) };
        EXPECT_EQ(chain.first, nullptr) << c.what;
        EXPECT_EQ(document.m_pageCount, 1) << c.what;
    }

    // Cuts before the last pixel are refused; byte flips do no harm.
    for (const char* name : { "pnm/plain.pbm", "pnm/raw.pbm", "pnm/plain15.pgm", "pnm/raw16.pgm", "pnm/raw.ppm",
             "pnm/plain1000.ppm" }) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(DataFile(name));
        const bool plain = bytes[1] <= '3';
        // A plain file's last number may lose its newline, or a digit, and still read.
        const std::size_t sure = plain ? bytes.size() - 5 : bytes.size();
        for (std::size_t n = 0; n < sure; ++n) {
            Chain chain { ReadPnmFile(Write(bytes.substr(0, n)), nullptr, 0) };
            EXPECT_EQ(chain.first, nullptr) << n;
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::string flipped = bytes;
            flipped[i] = static_cast<char>(flipped[i] ^ (i % 3 == 0 ? 0x10 : 0x01));
            Chain chain { ReadPnmFile(Write(flipped), nullptr, 0) };
        }
    }
}

TEST(PnmFile, FuzzedCrashersFailCleanly)
{
    for (const std::string& file : CrasherFiles("pnm")) {
        SCOPED_TRACE(file);
        const auto largest = LargestAllocation([&] { FreeDibImageChain(ReadPnmFile(file, nullptr, 0)); });
        EXPECT_LE(largest.value_or(0), kCrasherAllocationLimit);
    }
}

} // namespace
