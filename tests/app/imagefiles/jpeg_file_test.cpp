// JPEG decoding, markers and writing, checked with libjpeg-turbo's own tools.
#include "app/imagefiles/JpegFile.h"

#include "app/base/AppGlobals.h"
#include "app/document/CImageDoc.h"
#include "app/image/PackedDib.h"
#include "image_test_support.h"
#include "platform/msgbox.h"
#include "tests/platform/picture_memory.h"
#include "tests/crashers.h"
#include "tests/platform/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

using namespace app;
using namespace testsupport;

namespace {

// Tests the JPEG code by decoding fixtures against netpbm references, following markers into a
// document's named blocks and back out to files, and feeding in damaged data that must be refused.
// Written files are checked from outside as well: RunTool runs a shell command and returns what it
// prints, empty if it cannot start, without its exit status, and Segments lists the markers. The
// fixture class sets up the app's global block and a temporary folder around each of its tests.
// LastJpegInfo reports on the latest JPEG read on the calling thread, so it has to be queried
// before another one is read there.
std::string RunTool(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The marker segments before the first scan: (marker code, payload).
std::vector<std::pair<int, std::string>> Segments(const std::string& jpeg)
{
    std::vector<std::pair<int, std::string>> out;
    // Skips the two-byte start-of-image marker, which has no length field.
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        int code = static_cast<unsigned char>(jpeg[i + 1]);
        // The big-endian length counts its own two bytes but not the marker. The payload is
        // therefore length - 2 bytes, and the next marker lies 2 + length further on.
        std::size_t length = (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
        out.emplace_back(code, jpeg.substr(i + 4, length - 2));
        // Entropy-coded data follows the scan header without a length, so the walk cannot go on.
        // The scan header itself is still listed.
        if (code == 0xDA)
            break;
        i += 2 + length;
    }
    return out;
}

// Tagged blocks keep their bytes beside the tag and the others in data, so tests compare blocks of
// either kind through here.
const std::vector<std::uint8_t>& Payload(const NamedDataBlock* block)
{
    return block->kind == NamedDataBlock::kTagged ? block->tagged.bytes : block->data;
}

// Built from the range, so zero bytes inside the data are kept.
std::string AsText(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class JpegFileTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without the global
    // block.
    void SetUp() override { ASSERT_TRUE(AllocAppGlobalBlock(nullptr)); }
    void TearDown() override { FreeAppGlobalBlock(); }
    TempDir dir;
};

// Each fixture is decoded from the file and from memory. The file decode is held against the
// reference within a tolerance, the memory decode against the file decode exactly.
TEST_F(JpegFileTest, DecodesLikeDjpeg)
{
    struct Case {
        const char* name;
        int progressive;
        int tolerance;
    };
    // The CMYK reference is ImageMagick's conversion, which rounds differently.
    const Case cases[] = { { "jpeg_com_icc", 0, 1 }, { "jpeg_grey", 0, 1 }, { "jpeg_progressive", 1, 1 },
        { "jpeg_app", 0, 1 }, { "jpeg_cmyk", 0, 3 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Fixture(std::string(c.name) + ".jpg");
        // Starts at a value that no case expects, so a reader that leaves it unset fails the
        // check.
        int progressive = -1;
        Handle dib(ReadJpegFile(path, &progressive));
        ASSERT_NE(dib.h, nullptr);
        EXPECT_EQ(progressive, c.progressive);
        // Grey and CMYK sources must come out as 24-bit DIBs too.
        EXPECT_EQ(DibBitCount(dib.h), 24);
        std::vector<std::uint8_t> reference = PnmRgb(ReadPnm(Fixture(std::string(c.name) + ".ppm")));
        std::vector<std::uint8_t> rgb = DibToRgb(dib.h);
        // A picture of the wrong size also fails here, as MaxDifference then returns 256.
        EXPECT_LE(MaxDifference(rgb, reference), c.tolerance);

        std::string bytes = ReadBytes(path);
        Handle fromMemory(DecodeJpegMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_NE(fromMemory.h, nullptr);
        EXPECT_EQ(DibToRgb(fromMemory.h), rgb);
        // These facts come from the memory decode just above, the latest JPEG read on this thread.
        const JpegInfo& info = LastJpegInfo();
        EXPECT_EQ(info.width, 40);
        EXPECT_EQ(info.height, 30);
        EXPECT_EQ(info.progressive, c.progressive);
    }
}

// A picture of over a megabyte decodes into memory that an earlier picture may have left, with the
// same bytes, padding included, as into fresh memory.
TEST_F(JpegFileTest, LargePictureDecodesAlikeIntoReusedMemory)
{
    const int width = 701, height = 500; // rows of 2103 bytes and one byte of padding
    Handle source(CreateDib(width, height, 24));
    {
        platform::GlobalLockGuard lock(source.h);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = DibPixelAddress(lock.data(), 0, y);
            // The largest value is 2102 / 24 + 499 / 5 = 87 + 99 = 186, so the ramp never wraps
            // round to a hard edge that JPEG would blur.
            for (int x = 0; x < width * 3; ++x)
                row[x] = std::uint8_t(x / 24 + y / 5); // smooth, so the encoding stays close
        }
    }
    const std::string path = dir.file("large.jpg");
    ASSERT_EQ(WriteJpegWithMarkers(path, source.h, 90, 0, nullptr, 0), 1);

    // Drops blocks kept from earlier pictures, so the first decode cannot pick up old contents and
    // can serve as the model.
    platform::ReleaseKeptPictureMemory();
    std::vector<std::uint8_t> expected;
    {
        Handle fresh(ReadJpegFile(path));
        ASSERT_NE(fresh.h, nullptr);
        EXPECT_LE(MaxDifference(DibToRgb(fresh.h), DibToRgb(source.h)), 8);
        // Copies the whole block, padding included, before the handle frees it at the end of this
        // scope.
        expected = testsupport::BlockBytes(fresh.h);
    }
    // Smaller blocks would fall below the size limit for picture memory, and the test would then
    // say nothing about reuse.
    ASSERT_GE(expected.size(), platform::kPictureBlockMinBytes);
    // Runs after the first DIB is freed and before the second decode, with the same size, so that
    // the decoder can be handed memory with old bytes in it.
    testsupport::LeaveDirtyPictureMemory(expected.size());
    Handle reused(ReadJpegFile(path));
    ASSERT_NE(reused.h, nullptr);
    EXPECT_TRUE(testsupport::BlockBytes(reused.h) == expected);
    EXPECT_TRUE(testsupport::RowPaddingIsZero(reused.h, 0));
    // Leaves no dirtied memory behind for the tests that follow.
    platform::ReleaseKeptPictureMemory();
}

TEST_F(JpegFileTest, MarkersBecomeNamedBlocks)
{
    CImageDoc document;
    ASSERT_TRUE(ReadJpegMarkers(Fixture("jpeg_com_icc.jpg"), &document));
    const NamedDataBlock* comment = document.FindMetadataBlock("COMMENT");
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->kind, NamedDataBlock::kPlain);
    EXPECT_EQ(comment->flags, 1);
    // The block holds the comment's text and a closing zero byte, which counts towards its size.
    EXPECT_EQ(AsText(comment->data), std::string("Framed by Tessaline") + '\0');
    // The two ICC chunks arrive joined, each with its own chunk header.
    const NamedDataBlock* app2 = document.FindMetadataBlock("APP2");
    ASSERT_NE(app2, nullptr);
    EXPECT_EQ(app2->tagged.tag, "APP2");
    // The 70000-byte profile is split over two segments, each with a 14-byte header: the name, a
    // zero, the chunk number and the chunk count.
    ASSERT_EQ(app2->tagged.bytes.size(), 70000u + 2 * 14);
    std::string joined = AsText(app2->tagged.bytes);
    EXPECT_EQ(joined.substr(0, 14), std::string("ICC_PROFILE\0\1\2", 14));
    // The first segment is full at 65533 bytes, 14 of header and 65519 of profile, so the second
    // header starts at that offset. The explicit length of 14 keeps the zero byte in the expected
    // string.
    EXPECT_EQ(joined.substr(65533, 14), std::string("ICC_PROFILE\0\2\2", 14));
    EXPECT_EQ(document.FindMetadataBlock("Wave"), nullptr);

    CImageDoc app;
    ASSERT_TRUE(ReadJpegMarkers(Fixture("jpeg_app.jpg"), &app));
    std::vector<std::string> names, payloads;
    for (const auto& block : app.MetadataBlocks()) {
        names.push_back(block->name);
        payloads.push_back(AsText(Payload(block.get())));
    }
    // Unlike APP2, the two APP1 segments stay separate blocks under the same name.
    ASSERT_EQ(names, (std::vector<std::string> { "APP1", "APP1", "APP3", "jpeg_iptc_profile" }));
    // Six bytes of Exif signature and ten of text make 16, a length that must be given because of
    // the zeros.
    EXPECT_EQ(payloads[0], std::string("Exif\0\0first APP1", 16));
    EXPECT_EQ(payloads[1], "second APP1");
    EXPECT_EQ(payloads[2], "APP3 payload bytes");
    const NamedDataBlock* iptc = app.FindMetadataBlock("jpeg_iptc_profile");
    EXPECT_EQ(iptc->tagged.tag, "IPTC");
    EXPECT_EQ(payloads[3].substr(0, 4), "8BIM"); // the resource data after "Photoshop 3.0"
    EXPECT_NE(payloads[3].find("Harbour at dusk"), std::string::npos);
}

TEST_F(JpegFileTest, App2SegmentsJoinAndLaterOnesFeedTheWaveBlock)
{
    std::string base = ReadBytes(Fixture("jpeg_grey.jpg"));
    // Writes a copy of the grey fixture with one APP2 segment for each size, placed right after
    // the start-of-image marker and so ahead of the file's own segments.
    auto withApp2 = [&](std::vector<std::size_t> sizes) {
        std::string segments;
        for (std::size_t size : sizes) {
            // The length field is big-endian and includes itself: 300 bytes of data give 302,
            // written as 0x01 0x2E.
            segments += std::string("\xFF\xE2", 2) + char((size + 2) >> 8) + char((size + 2) & 0xFF);
            segments += std::string(size, char('a' + segments.size() % 26));
        }
        std::string bytes = base;
        bytes.insert(2, segments);
        WriteBytes(dir.file("app2.jpg"), bytes);
        return dir.file("app2.jpg");
    };
    struct Case {
        std::vector<std::size_t> sizes;
        std::size_t joined;
        int wave; // -1: no block
    };
    // The Wave block starts with the fifth segment, which gives all but 41 of its bytes: 141 - 41
    // = 100. A sixth adds all but 13, so 50 more bytes make 100 + 37 = 137. The joined APP2 block
    // still takes every byte of both.
    const Case cases[] = {
        { { 100, 200, 300 }, 600, -1 }, { { 10, 10, 10, 10, 141 }, 181, 100 },
        { { 10, 10, 10, 10, 141, 50 }, 231, 137 },
        { { 10, 10, 10, 10, 41, 50 }, 81, -1 }, // a fifth segment of 41 bytes or fewer ends the scan
    };
    for (const Case& c : cases) {
        CImageDoc document;
        // The scan that ends early in the last case still counts as a success, with 4 * 10 + 41 =
        // 81 bytes joined and the sixth segment left out.
        EXPECT_TRUE(ReadJpegMarkers(withApp2(c.sizes), &document));
        const NamedDataBlock* joined = document.FindMetadataBlock("APP2");
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(joined->tagged.bytes.size(), c.joined);
        const NamedDataBlock* wave = document.FindMetadataBlock("Wave");
        // The -1 tells a missing block from an empty one.
        EXPECT_EQ(wave ? int(wave->tagged.bytes.size()) : -1, c.wave);
    }
}

TEST_F(JpegFileTest, DensityBecomesTheDocumentResolution)
{
    struct Case {
        const char* name;
        int x;
        int y;
    };
    // 28 dots per centimetre are 71.12 dots per inch; a file without a density leaves the values.
    for (Case c :
        { Case { "jpeg_dpcm.jpg", 71, 71 }, Case { "jpeg_dpi.jpg", 300, 150 }, Case { "jpeg_grey.jpg", 5, 6 } }) {
        CImageDoc document;
        // Two different starting values show that a file without a density leaves both alone, and
        // that x and y are not swapped.
        document.m_resolutionX = 5;
        document.m_resolutionY = 6;
        ASSERT_TRUE(ReadJpegMarkers(Fixture(c.name), &document)) << c.name;
        EXPECT_EQ(document.m_resolutionX, c.x) << c.name;
        EXPECT_EQ(document.m_resolutionY, c.y) << c.name;
    }
    // Reading only the header fills in the facts as well, with no document involved.
    ASSERT_TRUE(ReadJpegHeader(Fixture("jpeg_progressive.jpg")));
    EXPECT_EQ(LastJpegInfo().progressive, 1);
    EXPECT_FALSE(ReadJpegHeader(dir.file("missing.jpg")));
}

// A framing worker that looks at other JPEGs, or opens a document, leaves the facts this thread
// found alone, and sees its own.
TEST_F(JpegFileTest, LastHeaderFactsBelongToTheThreadThatReadThem)
{
    // The main thread reads a progressive file and the worker a grey one that is not, so facts
    // shared between threads would show up in the progressive value.
    ASSERT_TRUE(ReadJpegHeader(Fixture("jpeg_progressive.jpg")));
    JpegInfo seenByWorker;
    std::thread worker([&] {
        // A failed ASSERT in here leaves only the lambda, not the test.
        ASSERT_TRUE(ReadJpegHeader(Fixture("jpeg_grey.jpg")));
        // Copied into the outer variable, because LastJpegInfo called after the join would give
        // the main thread's facts.
        seenByWorker = LastJpegInfo();
        CImageDoc document;
        document.OnOpenDocument(Fixture("jpeg_grey.jpg"));
    });
    // The join has to come before seenByWorker is read, as nothing else orders the two threads.
    worker.join();
    EXPECT_EQ(seenByWorker.progressive, 0);
    EXPECT_GT(seenByWorker.width, 0);
    // Queried only now, after the worker has read its header and opened a document.
    const JpegInfo& mine = LastJpegInfo();
    EXPECT_EQ(mine.width, 40);
    EXPECT_EQ(mine.height, 30);
    EXPECT_EQ(mine.progressive, 1);
}

TEST_F(JpegFileTest, WrittenFileKeepsCommentProfileAndMarkers)
{
    CImageDoc document;
    ASSERT_TRUE(ReadJpegMarkers(Fixture("jpeg_com_icc.jpg"), &document));
    // Reading a second file into the same document adds its blocks to the first file's, so one
    // document holds a comment, a profile, APP and IPTC data to write out.
    ASSERT_TRUE(ReadJpegMarkers(Fixture("jpeg_app.jpg"), &document));
    // Set after both reads, since a density in either file would overwrite the values.
    document.m_resolutionX = 300;
    document.m_resolutionY = 150;
    Handle dib(ReadJpegFile(Fixture("jpeg_com_icc.jpg")));
    ASSERT_NE(dib.h, nullptr);
    std::string out = dir.file("out.jpg");
    // The 1 after the quality asks for a progressive file, which is checked further down, and the
    // last 1 keeps the profile.
    ASSERT_EQ(WriteJpegWithMarkers(out, dib.h, 92, 1, &document, 1), 1);

    // The tool ends the comment with a newline of its own. The block's closing zero byte does not
    // show in its output.
    EXPECT_EQ(RunTool("rdjpgcom '" + out + "'"), "Framed by Tessaline\n");
    // djpeg joins the profile chunks and drops their headers, so the two extracted files can be
    // compared whatever the split.
    RunTool("djpeg -icc '" + dir.file("source.icc") + "' '" + Fixture("jpeg_com_icc.jpg") + "' > /dev/null");
    RunTool("djpeg -icc '" + dir.file("out.icc") + "' '" + out + "' > /dev/null");
    std::string profile = ReadBytes(dir.file("source.icc"));
    // Without this check two failed extractions would compare equal, as ReadBytes gives an empty
    // string for a missing file.
    EXPECT_EQ(profile.size(), 70000u);
    EXPECT_EQ(ReadBytes(dir.file("out.icc")), profile);

    CImageDoc back;
    ASSERT_TRUE(ReadJpegMarkers(out, &back));
    EXPECT_EQ(back.m_resolutionX, 300);
    EXPECT_EQ(back.m_resolutionY, 150);
    std::vector<std::string> names;
    for (const auto& block : back.MetadataBlocks())
        names.push_back(block->name);
    // Only the first of the two APP1 blocks is written.
    EXPECT_EQ(names, (std::vector<std::string> { "comment", "jpeg_iptc_profile", "APP1", "APP2", "APP3" }));
    // The payloads must come back byte for byte, so the APP2 chunk headers are written neither
    // twice nor left out.
    for (const char* name : { "APP1", "APP2", "APP3", "jpeg_iptc_profile" })
        EXPECT_EQ(Payload(back.FindMetadataBlock(name)), Payload(document.FindMetadataBlock(name))) << name;

    int progressive = 0;
    Handle decoded(ReadJpegFile(out, &progressive));
    ASSERT_NE(decoded.h, nullptr);
    EXPECT_EQ(progressive, 1);
    // The wide tolerance covers the loss of a second compression at quality 92. Against djpeg's
    // decode of the same file, below, one level is enough.
    EXPECT_LE(MaxDifference(DibToRgb(decoded.h), PnmRgb(ReadPnm(Fixture("jpeg_com_icc.ppm")))), 24);
    RunTool("djpeg -pnm '" + out + "' > '" + dir.file("out.ppm") + "'");
    EXPECT_LE(MaxDifference(DibToRgb(decoded.h), PnmRgb(ReadPnm(dir.file("out.ppm")))), 1);

    // Without the keep-profile flag the APP2 block stays behind.
    ASSERT_EQ(WriteJpegWithMarkers(out, dib.h, 92, 0, &document, 0), 1);
    // 0xE2 is the APP2 marker, which is where a profile would be.
    for (const auto& [code, payload] : Segments(ReadBytes(out)))
        EXPECT_NE(code, 0xE2);
}

TEST_F(JpegFileTest, LongBlocksAreCutIntoMarkers)
{
    CImageDoc document;
    // Each byte is the low eight bits of i * 7, so neighbouring bytes differ and a lost or shifted
    // byte at a cut shows when the data is joined again.
    auto tagged = [](const char* tag, std::size_t size) {
        TaggedBytes t;
        t.tag = tag;
        for (std::size_t i = 0; i < size; ++i)
            t.bytes.push_back(static_cast<std::uint8_t>(i * 7));
        return t;
    };
    // Each size is chosen to pass a limit: the profile and the IPTC data go one byte over a full
    // marker, and the APP1 block needs a second one.
    document.AddMetadataBlock(NewMetadataBlock("jpeg_icc_profile", 1, tagged("ICC_PROFILE", 65520)));
    document.AddMetadataBlock(NewMetadataBlock("jpeg_iptc_profile", 1, tagged("IPTC", 65501)));
    document.AddMetadataBlock(NewMetadataBlock("APP1", 1, tagged("APP1", 70000)));
    document.AddMetadataBlock(NewMetadataBlock("APP4", 1, tagged("APP99", 10))); // no such marker
    Handle dib(ReadJpegFile(Fixture("jpeg_grey.jpg")));
    std::string out = dir.file("long.jpg");
    ASSERT_EQ(WriteJpegWithMarkers(out, dib.h, 80, 0, &document, 0), 1);

    std::vector<std::pair<int, std::size_t>> seen;
    std::vector<std::pair<int, std::string>> segments = Segments(ReadBytes(out));
    for (const auto& [code, payload] : segments) {
        // Leaves out APP0, which the encoder writes for itself, and the tables and frame headers.
        if (code >= 0xE1 && code <= 0xEF)
            seen.emplace_back(code, payload.size());
    }
    // A segment carries at most 65535 - 2 = 65533 bytes. The profile loses 14 of them to its chunk
    // header, so 65520 bytes split into 65519 + 1. The one IPTC byte left over is padded to an
    // even length, hence 14 + 1 + 1. APP1 has no header here and leaves 70000 - 65533 = 4467. The
    // order is the writer's, and the block with the unknown tag adds nothing.
    std::vector<std::pair<int, std::size_t>> expected = {
        { 0xE2, 14 + 65519 },
        { 0xE2, 14 + 1 },
        { 0xED, 14 + 65500 },
        { 0xED, 14 + 1 + 1 },
        { 0xE1, 65533 },
        { 0xE1, 4467 },
    };
    EXPECT_EQ(seen, expected);
    for (const auto& [code, payload] : segments) {
        if (code == 0xE2) {
            // Byte 13 of the payload is the chunk count, after the 12-byte name and the chunk
            // number.
            EXPECT_EQ(payload.substr(12, 2)[1], '\2'); // both chunks count two
        }
    }
    RunTool("djpeg -icc '" + dir.file("long.icc") + "' '" + out + "' > /dev/null");
    // The tool's joined profile must equal the source bytes, which proves the order of the chunks
    // as well as their sizes.
    EXPECT_EQ(ReadBytes(dir.file("long.icc")), AsText(tagged("", 65520).bytes));

    // One chunk when the profile fits.
    CImageDoc small;
    // 65519 bytes are the most that fit beside the header, one fewer than in the split case above.
    small.AddMetadataBlock(NewMetadataBlock("jpeg_icc_profile", 1, tagged("ICC_PROFILE", 65519)));
    ASSERT_EQ(WriteJpegWithMarkers(out, dib.h, 80, 0, &small, 0), 1);
    int chunks = 0;
    for (const auto& [code, payload] : Segments(ReadBytes(out))) {
        if (code == 0xE2) {
            ++chunks;
            // From offset 11 come the zero that ends the name, chunk number 1 and a count of 1.
            EXPECT_EQ(payload.substr(11, 3), std::string("\0\1\1", 3));
        }
    }
    EXPECT_EQ(chunks, 1);
}

TEST_F(JpegFileTest, PlainWriterTakesOnly24BitsWithCommentAndDensity)
{
    Handle dib(ReadJpegFile(Fixture("jpeg_progressive.jpg")));
    std::string out = dir.file("plain.jpg");
    ASSERT_EQ(WriteJpegToFile(dib.h, out, 90, 0, "plain comment", 72, 72), 1);
    EXPECT_EQ(RunTool("rdjpgcom '" + out + "'"), "plain comment\n");
    CImageDoc document;
    // The comment is checked by an outside tool, the density by the app's own marker reader.
    ASSERT_TRUE(ReadJpegMarkers(out, &document));
    EXPECT_EQ(document.m_resolutionX, 72);
    EXPECT_EQ(document.m_resolutionY, 72);

    // A two-colour palette DIB whose right half uses an index past its table: those pixels are black.
    Handle palette(CreateDib(16, 8, 8));
    {
        platform::GlobalLockGuard lock(palette.h);
        // The colour count is set before any pixel address is taken, because the pixels of a
        // packed DIB follow directly after its table.
        static_cast<platform::BITMAPINFOHEADER*>(lock.data())->biClrUsed = 2;
        auto* table = reinterpret_cast<platform::RGBQUAD*>(lock.bytes() + 40);
        // The fields run blue, green, red, so this entry is red and the next one green.
        table[0] = { 0, 0, 255, 0 };
        table[1] = { 0, 255, 0, 0 };
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                *DibPixelAddress(lock.data(), x, y) = std::uint8_t(x < 8 ? y / 4 : 200);
    }
    // The plain writer refuses a palette DIB, while the marker writer on the next line converts
    // the same one.
    EXPECT_EQ(WriteJpegToFile(palette.h, dir.file("eight.jpg"), 90, 0, nullptr, 72, 72), 0);
    EXPECT_EQ(WriteJpegWithMarkers(dir.file("eight.jpg"), palette.h, 95, 0, nullptr, 0), 1);
    Handle eight(ReadJpegFile(dir.file("eight.jpg")));
    ASSERT_NE(eight.h, nullptr);
    std::vector<std::uint8_t> rgb = DibToRgb(eight.h);
    // Looks up a pixel of the 16-wide picture, so (14, 3) is at byte (3 * 16 + 14) * 3 = 186. The
    // margin of 40 allows for JPEG's loss at the hard colour edges.
    auto near = [&](int x, int y, int r, int g, int b) {
        const std::uint8_t* p = rgb.data() + (y * 16 + x) * 3;
        return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
    };
    // Rows 0 to 3 use index 0 and rows 4 to 7 index 1, so these two points also show that the
    // picture is not upside down.
    EXPECT_TRUE(near(1, 1, 255, 0, 0));
    EXPECT_TRUE(near(1, 6, 0, 255, 0));
    EXPECT_TRUE(near(14, 3, 0, 0, 0));
    // Four bits per pixel, a null DIB and a folder that does not exist are all refused with 0.
    Handle four(CreateDib(8, 4, 4));
    EXPECT_EQ(WriteJpegWithMarkers(dir.file("four.jpg"), four.h, 90, 0, nullptr, 0), 0);
    EXPECT_EQ(WriteJpegWithMarkers(dir.file("none.jpg"), nullptr, 90, 0, nullptr, 0), 0);
    EXPECT_EQ(WriteJpegToFile(dib.h, dir.file("missing/x.jpg"), 90, 0, nullptr, 0, 0), 0);
    // The refused writes must leave no file behind, not even an empty one.
    EXPECT_EQ(dir.names(), (std::vector<std::string> { "eight.jpg", "plain.jpg" }));
}

TEST_F(JpegFileTest, RefusesTruncatedAndLyingFiles)
{
    // Pairs of a label and the file's bytes. The labels matter: the loop below expects the marker
    // reader to fail where one contains the word "length", so the truncated cases say "cut at"
    // instead.
    std::vector<std::pair<std::string, std::string>> bad;
    for (const char* name : { "jpeg_com_icc", "jpeg_progressive", "jpeg_cmyk", "jpeg_app" }) {
        std::string bytes = ReadBytes(Fixture(std::string(name) + ".jpg"));
        // The cuts run from an empty file and a bare start marker through the headers to the
        // middle of the data and just short of its end.
        for (std::size_t length : { std::size_t { 0 }, std::size_t { 2 }, std::size_t { 20 }, std::size_t { 200 },
                 bytes.size() / 2, bytes.size() - 20 })
            bad.emplace_back(std::string(name) + " cut at " + std::to_string(length), bytes.substr(0, length));
    }
    std::string base = ReadBytes(Fixture("jpeg_grey.jpg"));
    std::size_t sof = base.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Overwrites bytes in place, so the file keeps its size and the other segments stay where they
    // were.
    auto lie = [&](const char* what, std::size_t offset, std::string value) {
        std::string bytes = base;
        bytes.replace(offset, value.size(), value);
        bad.emplace_back(what, bytes);
    };
    // After the marker, the length and the precision byte, the height is at offset 5 and the width
    // at 7. Here both become 0xFE00 = 65024.
    lie("dimensions beyond any file", sof + 5, std::string("\xFE\x00\xFE\x00", 4));
    // Only the height changes, to 0x1000 = 4096, far more rows than the scan data holds.
    lie("height beyond the file", sof + 5, std::string("\x10\x00", 2));
    lie("zero height", sof + 5, std::string("\0\0", 2));
    // Offset 4 is the length of the first segment, behind the start marker and the segment's own
    // marker. Since a length counts its own two bytes, 1 is impossible.
    lie("segment length below 2", 4, std::string("\0\1", 2));
    std::string comment = base;
    comment.insert(2, std::string("\xFF\xFE\x00\x01", 4));
    bad.emplace_back("comment length 1", comment);
    std::string app = base;
    app.insert(2, std::string("\xFF\xE1\x00\x00", 4));
    bad.emplace_back("APP1 length 0", app);

    for (const auto& [what, bytes] : bad) {
        SCOPED_TRACE(what);
        WriteBytes(dir.file("bad.jpg"), bytes);
        EXPECT_EQ(ReadJpegFile(dir.file("bad.jpg")), nullptr);
        EXPECT_EQ(DecodeJpegMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), nullptr);
        CImageDoc document;
        // For truncated files either result is accepted, because the markers may all lie before
        // the cut.
        bool markers = ReadJpegMarkers(dir.file("bad.jpg"), &document); // must simply come back
        ReadJpegHeader(dir.file("bad.jpg"));
        if (what.find("length") != std::string::npos) {
            EXPECT_FALSE(markers);
        }
    }
    CImageDoc document;
    EXPECT_FALSE(ReadJpegMarkers(dir.file("missing.jpg"), &document));

    // Segments too short for what a marker processor looks for are skipped whole.
    std::string shortSegments = base;
    // The first segment has length 10 and 8 bytes of data, too few for the signature. The second
    // has length 16 and 14 bytes, the signature and its zero with no resource data after it. The
    // count of 30 is 4 + 8 + 4 + 14 and cuts the literal to fit.
    shortSegments.insert(2,
        std::string("\xFF\xED\x00\x0A"
                    "Photosho"
                    "\xFF\xED\x00\x10"
                    "Photoshop 3.0\0\0",
            30));
    WriteBytes(dir.file("short.jpg"), shortSegments);
    CImageDoc shortDocument;
    EXPECT_TRUE(ReadJpegMarkers(dir.file("short.jpg"), &shortDocument));
    // Neither segment leaves a block, not even an empty one.
    EXPECT_TRUE(shortDocument.MetadataBlocks().empty());
    // Markers without usable content must not stop the picture from decoding.
    Handle decoded(ReadJpegFile(dir.file("short.jpg")));
    EXPECT_NE(decoded.h, nullptr);
}

} // namespace

// Runs the file decoder, the memory decoder and the marker reader over stored crash inputs. Both
// decoders must return null, and no single allocation may exceed the limit. The marker reader only
// has to come back.
TEST(JpegFile, FuzzedCrashersFailCleanly)
{
    const auto files = testsupport::CrasherFiles("jpeg");
    // With no files found, the loop would pass without testing anything.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // Loaded outside the measured call, so the test's own copy of the file does not count as
        // an allocation.
        const std::string bytes = testsupport::CrasherBytes(file);
        platform::HGLOBAL fromFile = nullptr, fromMemory = nullptr;
        const auto largest = testsupport::LargestAllocation([&] {
            fromFile = ReadJpegFile(file);
            fromMemory = DecodeJpegMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            CImageDoc document;
            ReadJpegMarkers(file, &document);
        });
        EXPECT_EQ(fromFile, nullptr);
        EXPECT_EQ(fromMemory, nullptr);
        // Where no measurement is available the value counts as 0 and this check passes.
        EXPECT_LE(largest.value_or(0), testsupport::kCrasherAllocationLimit);
        // Has something to free only if a decoder returned a picture after all, as the EXPECT
        // above does not end the test.
        platform::GlobalFree(fromFile);
        platform::GlobalFree(fromMemory);
    }
}
