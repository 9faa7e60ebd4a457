// GIF reading and writing: round trips checked by netpbm, hand-made files for the decoder's rules,
// and hostile files that must be refused cleanly.
#include "app/imagefiles/GifFile.h"

#include "image_file_test_support.h"
#include "tests/crashers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

// Codes packed least significant bit first, cut into data sub-blocks of at most 255 bytes.
class TestCodePacker {
public:
    // Appends one code, lowest bit first, so a code may straddle two bytes. used_ counts the bits
    // taken in the last byte, and 0 means the next bit opens a new one. Put(4, 3) then Put(5, 3)
    // gives the single byte 4 + (5 << 3) = 0x2C with two bits still free.
    void Put(int code, int bits)
    {
        for (int i = 0; i < bits; ++i) {
            if (used_ == 0)
                bytes_.push_back(0);
            if (code & (1 << i))
                bytes_.back() |= static_cast<std::uint8_t>(1 << used_);
            used_ = (used_ + 1) & 7;
        }
    }
    // Each chunk gets its length in front, and a 0 length byte closes the list. With no codes
    // packed the result is just that 0, and otherwise the unused high bits of the last byte stay
    // 0.
    std::vector<std::uint8_t> SubBlocks() const
    {
        std::vector<std::uint8_t> out;
        for (std::size_t at = 0; at < bytes_.size(); at += 255) {
            std::size_t n = std::min<std::size_t>(255, bytes_.size() - at);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), bytes_.begin() + at, bytes_.begin() + at + n);
        }
        out.push_back(0);
        return out;
    }

private:
    std::vector<std::uint8_t> bytes_;
    int used_ = 0;
};

// LZW data that sends every pixel as a literal, tracking the decoder's table growth; with
// clearEvery > 0 a clear code is sent before that many literals have been sent since the last.
std::vector<std::uint8_t> LiteralCodes(const std::vector<int>& pixels, int minimum, int clearEvery, bool leadingClear = true,
    bool endCode = true, std::vector<int> extraCodes = {})
{
    TestCodePacker packer;
    // The values from 1 << minimum on are the clear code, the end code and then the first free
    // table entry. For a minimum of 2 these are 4, 5 and 6, and codes start 3 bits wide.
    int clear = 1 << minimum, size = minimum + 1, next = clear + 2, sinceClear = 0;
    auto reset = [&] {
        // The clear code has to go out at the width in force before it, because the decoder
        // narrows its codes only after reading it. Setting size first would put the two out of
        // step.
        packer.Put(clear, size);
        size = minimum + 1;
        next = clear + 2;
        sinceClear = 0;
    };
    // Leaving out the leading clear changes nothing else, since the variables already hold the
    // state that a clear sets.
    if (leadingClear)
        reset();
    for (int p : pixels) {
        if (clearEvery > 0 && sinceClear == clearEvery)
            reset();
        packer.Put(p, size);
        // The first code after a clear (or at the start) adds no entry.
        if (sinceClear++ > 0) {
            // The width grows as soon as next reaches a power of two. With a minimum of 2, the
            // second literal moves next from 6 to 7 and the third to 8, so the code after it takes
            // 4 bits. At 4096 next stops and codes stay at 12 bits.
            if (next < 4096)
                ++next;
            if (next == (1 << size) && size < 12)
                ++size;
        }
    }
    // Extra codes are sent at the current width without updating next or size, so a clear code
    // among them does not reset the tracking. Keep such lists short enough that the width would
    // not have changed.
    for (int code : extraCodes)
        packer.Put(code, size);
    if (endCode)
        packer.Put(clear + 1, size);
    return packer.SubBlocks();
}

struct GifParts {
    // With these defaults BuildGif writes a frame of zero size, so a test sets at least the frame
    // size, the table and the data. The screen size and the frame size are independent fields,
    // which lets a test make them disagree.
    int screenWidth = 0, screenHeight = 0;
    std::vector<COLORREF> globalTable; // 2^n entries, or empty
    std::vector<std::vector<std::uint8_t>> extensions;
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int minimumCodeSize = 2;
    std::vector<std::uint8_t> data; // sub-blocks
    bool trailer = true;
};

// Finds the smallest field for which 2 << field holds the entries, as the format stores table
// sizes as powers of two. 4 entries give 1, 16 give 3 and 256 give 7.
int TableSizeField(std::size_t entries)
{
    int field = 0;
    while ((2u << field) < entries)
        ++field;
    return field;
}

// Writes the parts in file order with no checking, so that broken values reach the reader as they
// are. The table must really have 2^n entries: the header can only announce a power of two, and
// with 5 entries a reader would take 8 and eat into the bytes that follow.
std::vector<std::uint8_t> BuildGif(const GifParts& g)
{
    std::vector<std::uint8_t> out = { 'G', 'I', 'F', '8', '9', 'a' };
    // The format's 16-bit numbers have the low byte first, so 60000 (0xEA60) becomes 0x60, 0xEA.
    // Higher bits are dropped.
    auto put16 = [&](int v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put16(g.screenWidth);
    put16(g.screenHeight);
    out.push_back(g.globalTable.empty() ? 0 : static_cast<std::uint8_t>(0x80 | TableSizeField(g.globalTable.size())));
    out.push_back(0);
    out.push_back(0);
    for (COLORREF c : g.globalTable)
        out.insert(out.end(), { GetRValue(c), GetGValue(c), GetBValue(c) });
    for (const auto& e : g.extensions)
        out.insert(out.end(), e.begin(), e.end());
    out.push_back(',');
    put16(g.left);
    put16(g.top);
    put16(g.width);
    put16(g.height);
    // Bit 0x40 marks interlaced rows. The bit for a local colour table stays clear, so the global
    // table applies to the frame.
    out.push_back(g.interlaced ? 0x40 : 0);
    out.push_back(static_cast<std::uint8_t>(g.minimumCodeSize));
    out.insert(out.end(), g.data.begin(), g.data.end());
    if (g.trailer)
        out.push_back(';');
    return out;
}

std::vector<COLORREF> GreyTable(int entries)
{
    std::vector<COLORREF> table;
    for (int i = 0; i < entries; ++i) {
        // Red rises strictly for 2 to 256 entries, so no two entries are equal and a wrong index
        // shows up as a wrong colour. A single entry is handled apart to avoid dividing by zero.
        // For 4 entries v is 0, 85, 170 and 255.
        int v = entries == 1 ? 0 : i * 255 / (entries - 1);
        table.push_back(RGB(v, 255 - v, (v * 7) & 0xFF));
    }
    return table;
}

struct ReadResult {
    HGLOBAL dib = nullptr;
    // The odd starting values let a test tell an output that the reader set from one it left
    // alone. The comment buffer has room for 255 characters and the terminator.
    int transparentIndex = -7, transparency = -7, interlace = -7;
    char comment[256] = "untouched";
    COLORREF transparentColour = 0x12345678;
    ~ReadResult() { GlobalFree(dib); }
};

// The handle in r is overwritten without being freed, so use a new ReadResult for each call. Its
// destructor then frees the DIB.
void Read(const std::string& path, ReadResult& r, const int* continueFlag = nullptr)
{
    r.dib = ReadGifFile(path.c_str(), &r.transparentIndex, &r.transparency, continueFlag, &r.interlace, r.comment,
        &r.transparentColour);
}

// netpbm's decoder and ours both see the DIB's picture in the file.
void ExpectBothDecodersSee(HGLOBAL dib, const std::string& path, ReadResult& r)
{
    RgbImage decoded;
    // A fatal assertion in a helper leaves only the helper, and the calling test runs on. A caller
    // that goes on to use r.dib therefore has to check it again.
    ASSERT_TRUE(DecodeWithTool("giftopnm " + Quoted(path), decoded));
    EXPECT_TRUE(SamePixels(dib, decoded));
    Read(path, r);
    ASSERT_NE(r.dib, nullptr);
    EXPECT_TRUE(SamePixels(r.dib, decoded));
}

class GifFileTest : public ::testing::Test {
protected:
    // Files with the same name in one test replace each other, so read one before writing the
    // next.
    std::string WriteParts(const GifParts& parts, const std::string& name = "hand.gif")
    {
        std::string path = scratch_.File(name);
        WriteBytes(path, AsString(BuildGif(parts)));
        return path;
    }
    ScratchFolder scratch_;
};

// Counts the clear codes of the first image's LZW data, following the code size as a decoder does.
int CountClearCodes(const std::vector<std::uint8_t>& file)
{
    // The screen header ends at byte 13, and the global table, if flagged, takes 3 bytes for each
    // of its 2 << n entries. The walk expects a complete file whose first image has no local
    // colour table.
    std::size_t pos = 13 + (file[10] & 0x80 ? 3 * (2 << (file[10] & 7)) : 0);
    while (file[pos] == '!') {
        // Skips the '!' and the label, then steps over the sub-blocks by their length bytes up to
        // the closing 0. The label itself does not matter here.
        pos += 2;
        while (file[pos])
            pos += file[pos] + 1;
        ++pos;
    }
    pos += 10;
    int minimum = file[pos++];
    std::vector<std::uint8_t> bytes;
    while (file[pos]) {
        bytes.insert(bytes.end(), file.begin() + pos + 1, file.begin() + pos + 1 + file[pos]);
        pos += file[pos] + 1;
    }
    int clear = 1 << minimum, size = minimum + 1, next = clear + 2, clears = 0;
    bool first = true;
    std::size_t bit = 0;
    // Stops when fewer bits are left than a whole code needs, so data without an end code also
    // ends the loop.
    while (bit + size <= bytes.size() * 8) {
        int code = 0;
        for (int i = 0; i < size; ++i, ++bit)
            code |= ((bytes[bit / 8] >> (bit % 8)) & 1) << i;
        if (code == clear) {
            ++clears;
            size = minimum + 1;
            next = clear + 2;
            first = true;
        } else if (code == clear + 1) {
            break;
        } else {
            // The increment sits inside the condition, so the order of the tests matters: the
            // first code after a clear must not advance next, and neither may a full table. The
            // width test then sees the new value, as in LiteralCodes.
            if (!first && next < 4096 && ++next == (1 << size) && size < 12)
                ++size;
            first = false;
        }
    }
    return clears;
}

} // namespace

TEST_F(GifFileTest, WrittenFilesDecodeToTheImage)
{
    ASSERT_TRUE(HaveTool("giftopnm"));
    // The sizes are mostly no multiple of 8 pixels, so rows end in partly used bytes at the low
    // depths. The interlaced picture of 3 rows leaves the pass that starts at row 4 empty.
    struct Case {
        int bits, width, height;
        bool interlace;
    } cases[] = { { 1, 37, 23, false }, { 1, 9, 6, true }, { 4, 31, 17, false }, { 4, 5, 3, true },
        { 8, 64, 40, false }, { 8, 33, 19, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, interlace " << c.interlace);
        int colours = 1 << c.bits;
        HGLOBAL dib = MakeDib(c.bits, c.width, c.height, GreyTable(colours),
            [&](int x, int y) { return static_cast<std::uint32_t>((x * 3 + y * 5 + x * y) % colours); });
        std::string path = scratch_.File("out.gif");
        ASSERT_EQ(WriteGifFile(path.c_str(), dib, c.interlace, 0, 0, nullptr), 1);
        std::vector<std::uint8_t> bytes = AsBytes(ReadBytes(path));
        // With neither a comment nor transparency asked for, the older signature is expected.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
        EXPECT_EQ(bytes.back(), ';');

        ReadResult r;
        ExpectBothDecodersSee(dib, path, r);
        ASSERT_NE(r.dib, nullptr);
        EXPECT_EQ(DibBitCount(r.dib), c.bits);
        EXPECT_EQ(r.interlace, c.interlace ? 1 : 0);
        // These differ from the -7 in ReadResult, so the reader must report the absence of
        // transparency itself, not leave the outputs alone.
        EXPECT_EQ(r.transparency, 0);
        EXPECT_EQ(r.transparentIndex, -1);
        GlobalFree(dib);
    }
}

TEST_F(GifFileTest, NoisyImageFillsTheTableClearsAndStillRoundTrips)
{
    // The fixed seed makes each run use the same picture.
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(512 * 512);
    for (auto& v : noise)
        v = static_cast<std::uint8_t>(random());
    std::vector<COLORREF> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(RGB(i, (i * 37) & 0xFF, (i * 91) & 0xFF));
    HGLOBAL dib = MakeDib(8, 512, 512, table, [&](int x, int y) { return noise[y * 512 + x]; });
    std::string path = scratch_.File("noise.gif");
    ASSERT_EQ(WriteGifFile(path.c_str(), dib, 0, 0, 0, nullptr), 1);
    // At 8 bits the table has 4096 - 258 = 3838 free entries. Random neighbours seldom repeat, so
    // nearly each code adds one, and 262144 pixels fill the table many times over. The lower bound
    // of 10 leaves the writer free to choose when exactly it clears.
    EXPECT_GT(CountClearCodes(AsBytes(ReadBytes(path))), 10);

    ReadResult r;
    ExpectBothDecodersSee(dib, path, r);
    GlobalFree(dib);
}

TEST_F(GifFileTest, WriterHeaderCommentAndTransparency)
{
    HGLOBAL dib = MakeDib(1, 8, 2, { RGB(10, 20, 30), RGB(200, 100, 50) }, [](int x, int) { return x & 1; });
    std::string path = scratch_.File("w.gif");
    auto find = [](const std::vector<std::uint8_t>& b, std::vector<std::uint8_t> what) {
        return std::search(b.begin(), b.end(), what.begin(), what.end()) != b.end();
    };

    // 1-bit images use the minimum code size 2; the image descriptor ends at byte 13 + 6 + 10.
    ASSERT_EQ(WriteGifFile(path.c_str(), dib, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(AsBytes(ReadBytes(path))[13 + 6 + 10], 2);

    // These two lengths sit on either side of the writer's limit: 239 characters are stored in one
    // sub-block, while 240 make it leave the comment out altogether.
    std::string c239(239, 'c'), c240(240, 'c');
    ASSERT_EQ(WriteGifFile(path.c_str(), dib, 0, 0, 0, c239.c_str()), 1);
    std::vector<std::uint8_t> bytes = AsBytes(ReadBytes(path));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_TRUE(find(bytes, { '!', 0xFE, 239, 'c' }));
    ReadResult withComment;
    Read(path, withComment);
    EXPECT_EQ(std::string(withComment.comment), c239);

    ASSERT_EQ(WriteGifFile(path.c_str(), dib, 0, 0, 0, c240.c_str()), 1);
    bytes = AsBytes(ReadBytes(path));
    // The signature follows from a comment being passed, not from one being stored: the comment
    // that is too long and the empty one below both give GIF89a.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_FALSE(find(bytes, { '!', 0xFE }));
    ASSERT_EQ(WriteGifFile(path.c_str(), dib, 0, 0, 0, ""), 1);
    bytes = AsBytes(ReadBytes(path));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");

    // A colour that no entry has: no graphic control extension.
    ASSERT_EQ(WriteGifFile(path.c_str(), dib, 0, 1, RGB(1, 2, 3), nullptr), 1);
    bytes = AsBytes(ReadBytes(path));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_FALSE(find(bytes, { '!', 0xF9 }));

    ASSERT_EQ(WriteGifFile(path.c_str(), dib, 0, 1, RGB(200, 100, 50), nullptr), 1);
    // The block holds 4 bytes: flags with the transparency bit set, a delay of 0 in two bytes, and
    // index 1, which is the entry with the requested colour. The closing 0 ends it.
    EXPECT_TRUE(find(AsBytes(ReadBytes(path)), { '!', 0xF9, 4, 1, 0, 0, 1, 0 }));
    ReadResult r;
    Read(path, r);
    ASSERT_NE(r.dib, nullptr);
    EXPECT_EQ(r.transparency, 1);
    EXPECT_EQ(r.transparentIndex, 1);
    EXPECT_EQ(r.transparentColour, RGB(200, 100, 50));
    EXPECT_STREQ(r.comment, "untouched");
    GlobalFree(dib);
}

TEST_F(GifFileTest, WriterRefusesWhatIsNotAPalettedDib)
{
    HGLOBAL deep = MakeDib(24, 4, 4, {}, [](int, int) { return 0u; });
    std::string path = scratch_.File("never.gif");
    EXPECT_EQ(WriteGifFile(path.c_str(), deep, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(WriteGifFile(path.c_str(), nullptr, 0, 0, 0, nullptr), 0);
    // A refusal must come without creating the target, as an empty file left there would look like
    // a saved picture.
    EXPECT_FALSE(std::filesystem::exists(path));
    // A target that cannot be written leaves nothing behind.
    HGLOBAL dib = MakeDib(8, 4, 4, GreyTable(256), [](int x, int) { return static_cast<std::uint32_t>(x); });
    EXPECT_EQ(WriteGifFile(scratch_.File("missing/folder/x.gif").c_str(), dib, 0, 0, 0, nullptr), 0);
    GlobalFree(dib);
    GlobalFree(deep);
}

TEST_F(GifFileTest, SmallTablesBecomeFourBitDibsWithBlackTail)
{
    GifParts g;
    g.screenWidth = g.width = 4;
    g.screenHeight = g.height = 2;
    g.globalTable = { RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9) };
    // A clear before each fourth literal falls just after the width has grown to 4 bits, so this
    // small picture also exercises growing and resetting.
    g.data = LiteralCodes({ 0, 1, 2, 3, 3, 2, 1, 0 }, 2, 3);
    ReadResult r;
    Read(WriteParts(g), r);
    ASSERT_NE(r.dib, nullptr);
    EXPECT_EQ(DibBitCount(r.dib), 4);
    {
        // The inner scope gives up this lock before DibColourAt takes its own. The colour table
        // starts 40 bytes in, right after the BITMAPINFOHEADER.
        GlobalLockGuard lock(r.dib);
        const auto* table = reinterpret_cast<const RGBQUAD*>(lock.bytes() + 40);
        EXPECT_EQ(table[2].rgbBlue, 255);
        for (int i = 4; i < 16; ++i)
            EXPECT_EQ(table[i].rgbRed | table[i].rgbGreen | table[i].rgbBlue, 0) << i;
    }
    EXPECT_EQ(DibColourAt(r.dib, 3, 0), RGB(9, 9, 9));
    // The second row is stored as 3, 2, 1, 0, so x = 1 has index 2, the blue entry. Neither row
    // reads the same backwards, so a mirrored or upside-down picture would fail here.
    EXPECT_EQ(DibColourAt(r.dib, 1, 1), RGB(0, 0, 255));
}

TEST_F(GifFileTest, InterlacedRowsFollowThePasses)
{
    // Row r of the file's data holds the value r; the picture shows which row went where.
    struct Case {
        // order gives the picture row for each stored row. The passes start at rows 0, 4, 2 and 1
        // and step by 8, 8, 4 and 2, so 6 rows arrive as 0, 4, 2, 1, 3, 5. With 3 rows the second
        // pass is empty and has to be skipped.
        int height;
        std::vector<int> order;
    } cases[] = { { 3, { 0, 2, 1 } }, { 6, { 0, 4, 2, 1, 3, 5 } }, { 1, { 0 } } };
    for (const Case& c : cases) {
        std::vector<int> pixels;
        for (std::size_t stored = 0; stored < c.order.size(); ++stored)
            pixels.insert(pixels.end(), 2, static_cast<int>(stored));
        GifParts g;
        g.screenWidth = g.width = 2;
        g.screenHeight = g.height = c.height;
        g.interlaced = true;
        g.globalTable = GreyTable(8);
        g.minimumCodeSize = 3;
        // Rows are 2 pixels wide and a clear comes after 5 literals, so in the tallest case it
        // falls in the middle of a row.
        g.data = LiteralCodes(pixels, 3, 5);
        ReadResult r;
        Read(WriteParts(g), r);
        ASSERT_NE(r.dib, nullptr);
        EXPECT_EQ(r.interlace, 1);
        for (std::size_t stored = 0; stored < c.order.size(); ++stored)
            EXPECT_EQ(DibColourAt(r.dib, 1, c.order[stored]), GreyTable(8)[stored]) << c.height << " " << stored;
    }
}

TEST_F(GifFileTest, ExtensionsCommentsAndAnimation)
{
    std::string comment300(300, 'x');
    for (int i = 0; i < 300; ++i)
        comment300[i] = static_cast<char>('a' + i % 26);
    // The 300 characters need two sub-blocks, 255 and 45 long. The reader is expected to keep the
    // first 255, which fill the buffer up to its terminator, and still to find the next block
    // correctly.
    std::vector<std::uint8_t> commentBlock = { '!', 0xFE, 255 };
    commentBlock.insert(commentBlock.end(), comment300.begin(), comment300.begin() + 255);
    commentBlock.push_back(45);
    commentBlock.insert(commentBlock.end(), comment300.begin() + 255, comment300.end());
    commentBlock.push_back(0);
    // This extension has two sub-blocks, of 11 and 3 bytes, so a reader that skipped only the
    // first would lose its place.
    std::vector<std::uint8_t> application = { '!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1,
        0, 0, 0 };
    // Transparent index 200 lies outside the 16-entry table.
    std::vector<std::uint8_t> control = { '!', 0xF9, 4, 1, 0, 0, 200, 0 };

    GifParts g;
    g.screenWidth = g.width = 3;
    g.screenHeight = g.height = 2;
    g.globalTable = GreyTable(16);
    g.minimumCodeSize = 4;
    g.extensions = { application, commentBlock, control };
    g.data = LiteralCodes({ 1, 2, 3, 4, 5, 6 }, 4, 0);
    // The trailer has to come after the second frame, so BuildGif leaves it out and it is added by
    // hand below.
    g.trailer = false;
    std::vector<std::uint8_t> file = BuildGif(g);
    // A second frame follows the first; only the first is read.
    std::vector<std::uint8_t> second = { ',', 0, 0, 0, 0, 3, 0, 2, 0, 0, 4 };
    // The second frame is index 9 throughout, a value the first frame does not use, so reading on
    // into it would change the colours checked below.
    std::vector<std::uint8_t> secondData = LiteralCodes({ 9, 9, 9, 9, 9, 9 }, 4, 0);
    file.insert(file.end(), second.begin(), second.end());
    file.insert(file.end(), secondData.begin(), secondData.end());
    file.push_back(';');
    std::string path = scratch_.File("anim.gif");
    WriteBytes(path, AsString(file));

    ReadResult r;
    Read(path, r);
    ASSERT_NE(r.dib, nullptr);
    EXPECT_EQ(std::string(r.comment), comment300.substr(0, 255));
    // The file does ask for transparency, so the flag is 1, but index 200 names no entry: the
    // index comes back as -1 and the colour keeps its starting value.
    EXPECT_EQ(r.transparency, 1);
    EXPECT_EQ(r.transparentIndex, -1);
    EXPECT_EQ(r.transparentColour, 0x12345678u);
    EXPECT_EQ(DibColourAt(r.dib, 0, 0), GreyTable(16)[1]);
    EXPECT_EQ(DibColourAt(r.dib, 2, 1), GreyTable(16)[6]);

    // Without a comment buffer the comment is skipped like any other extension.
    HGLOBAL plain = ReadGifFile(path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The six arguments after the path are null here, so this also covers a caller that wants
    // nothing but the picture.
    EXPECT_NE(plain, nullptr);
    GlobalFree(plain);
}

TEST_F(GifFileTest, TablesThatFillWithoutAClearStillDecode)
{
    // 5000 literals of code size 8 with a single leading clear: the table fills at 4096 entries
    // and the codes stay 12 bits wide until the end.
    std::vector<int> pixels(5000);
    for (int i = 0; i < 5000; ++i)
        pixels[i] = (i * 13) & 0xFF;
    GifParts g;
    g.screenWidth = g.width = 100;
    g.screenHeight = g.height = 50;
    g.globalTable = GreyTable(256);
    g.minimumCodeSize = 8;
    // The table starts at entry 258 and the first literal adds none, so it is full after 3839
    // literals. The other 1161 must decode without adding entries.
    g.data = LiteralCodes(pixels, 8, 0);
    std::string path = WriteParts(g);
    ReadResult r;
    Read(path, r);
    ASSERT_NE(r.dib, nullptr);
    // The last pixel is number 4999, with index (4999 * 13) & 0xFF = 219. One code read at a wrong
    // width earlier on would upset the codes after it, so the final pixel is a good witness.
    EXPECT_EQ(DibColourAt(r.dib, 99, 49), GreyTable(256)[(4999 * 13) & 0xFF]);
    RgbImage decoded;
    ASSERT_TRUE(DecodeWithTool("giftopnm " + Quoted(path), decoded));
    EXPECT_TRUE(SamePixels(r.dib, decoded));
}

TEST_F(GifFileTest, MinimumCodeSizesTenAndElevenDecode)
{
    // Literal codes start at 11 and 12 bits; 3500 literals without a clear fill the table of the
    // 11-bit size (2046 entries from 2050) and run on at 12 bits.
    std::vector<int> pixels(70 * 50);
    // Indexes stay below 256 to fit the table, although these code sizes allow larger literals.
    // Adding i / 70 shifts the pattern from row to row.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<int>((i * 29 + i / 70) & 0xFF);
    // With 10, codes widen to 12 bits after 1023 literals and the table is full after 3071. With
    // 11 they are 12 bits wide from the start and it is full after 2047. Both happen before the
    // 3500 pixels end.
    for (int minimum : { 10, 11 }) {
        SCOPED_TRACE(minimum);
        GifParts g;
        g.screenWidth = g.width = 70;
        g.screenHeight = g.height = 50;
        g.globalTable = GreyTable(256);
        g.minimumCodeSize = minimum;
        g.data = LiteralCodes(pixels, minimum, 0);
        std::string path = WriteParts(g);
        ReadResult r;
        Read(path, r);
        ASSERT_NE(r.dib, nullptr);
        EXPECT_EQ(DibColourAt(r.dib, 69, 49), GreyTable(256)[pixels.back()]);
        RgbImage decoded;
        ASSERT_TRUE(DecodeWithTool("giftopnm " + Quoted(path), decoded));
        EXPECT_TRUE(SamePixels(r.dib, decoded));
    }
}

TEST_F(GifFileTest, CompleteImagesNeedNoEndCodeTrailerOrLeadingClear)
{
    // A file from ImageMagick without its trailer.
    std::string cut = scratch_.File("no-trailer.gif");
    std::string bytes = ReadBytes(DataFile("gif/gradient16.gif"));
    // Makes sure that the byte cut off next really is the trailer.
    ASSERT_EQ(bytes.back(), ';');
    WriteBytes(cut, bytes.substr(0, bytes.size() - 1));
    ReadResult fromTool;
    Read(cut, fromTool);
    ASSERT_NE(fromTool.dib, nullptr);
    EXPECT_TRUE(SamePixels(fromTool.dib, ReadRgbPnm(DataFile("gif/gradient16.ppm"))));

    // Every pixel is sent, then the data stops: no end code, no block terminator, no trailer; and
    // data that starts without a clear code, which giftopnm reads the same way.
    std::vector<int> pixels;
    for (int i = 0; i < 8 * 5; ++i)
        pixels.push_back((i * 5) % 16);
    struct Case {
        const char* what;
        bool leadingClear, endCode, terminator;
    } cases[] = { { "no end code", true, false, false }, { "no leading clear", false, true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifParts g;
        g.screenWidth = g.width = 8;
        g.screenHeight = g.height = 5;
        g.globalTable = GreyTable(16);
        g.minimumCodeSize = 4;
        g.data = LiteralCodes(pixels, 4, 0, c.leadingClear, c.endCode);
        // The last byte is the 0 that closes the sub-blocks. Without it the file stops right after
        // the packed codes.
        if (!c.terminator)
            g.data.pop_back();
        g.trailer = c.terminator;
        std::string path = WriteParts(g);
        ReadResult r;
        Read(path, r);
        ASSERT_NE(r.dib, nullptr);
        for (int i = 0; i < 8 * 5; ++i)
            ASSERT_EQ(DibColourAt(r.dib, i % 8, i / 8), GreyTable(16)[pixels[i]]) << i;
        // Only the file with its end markers goes to giftopnm; the one that stops short is checked
        // against the known pixels alone.
        if (c.terminator) {
            RgbImage decoded;
            ASSERT_TRUE(DecodeWithTool("giftopnm " + Quoted(path), decoded));
            EXPECT_TRUE(SamePixels(r.dib, decoded));
        }
    }
}

TEST_F(GifFileTest, FrameOutsideTheScreenIsReadAtItsOwnSize)
{
    GifParts g;
    g.screenWidth = g.screenHeight = 2;
    // 60000 does not fit a signed 16-bit number, so the offset also shows that the field may use
    // its full range. The resulting DIB has the frame's 3 x 3 pixels, not the screen's 2 x 2.
    g.left = 60000;
    g.top = 500;
    g.width = 3;
    g.height = 3;
    g.globalTable = GreyTable(4);
    g.data = LiteralCodes({ 0, 1, 2, 3, 0, 1, 2, 3, 0 }, 2, 3);
    ReadResult r;
    Read(WriteParts(g), r);
    ASSERT_NE(r.dib, nullptr);
    EXPECT_EQ(DibHandleWidth(r.dib), 3);
    EXPECT_EQ(DibColourAt(r.dib, 2, 2), GreyTable(4)[0]);
}

TEST_F(GifFileTest, HostileFilesAreRefused)
{
    // Each case changes a copy of these parts, so a refusal can be put down to that one change.
    GifParts good;
    good.screenWidth = good.width = 4;
    good.screenHeight = good.height = 4;
    good.globalTable = GreyTable(4);
    std::vector<int> sixteen = { 0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0 };
    good.data = LiteralCodes(sixteen, 2, 3);

    struct Case {
        const char* what;
        std::function<void(GifParts&)> change;
    } cases[] = {
        { "minimum code size 12 (codes beyond 12 bits)", [](GifParts& g) { g.minimumCodeSize = 12; } },
        { "minimum code size 1", [](GifParts& g) { g.minimumCodeSize = 1; } },
        { "code past the table", [&](GifParts& g) { g.data = LiteralCodes({ 0 }, 2, 0, true, true, { 7 }); } },
        { "clear then end", [](GifParts& g) { g.data = LiteralCodes({}, 2, 0); } },
        { "data ends before the image", [&](GifParts& g) { g.data = LiteralCodes({ 0, 1, 2 }, 2, 3, true, false); } },
        // Each of these once loaded, its missing or unreadable pixels made up as index 0.
        { "end code before the last pixel",
            [&](GifParts& g) { g.data = LiteralCodes({ sixteen.begin(), sixteen.end() - 1 }, 2, 3); } },
        { "end code first", [](GifParts& g) { g.data = LiteralCodes({}, 2, 0, false); } },
        { "table code right after a clear",
            [](GifParts& g) {
                // After the clear (4), code 6 is the first free entry and has no meaning yet. The
                // frame is 3 pixels wide so that the third pixel depends on that code.
                g.width = 3;
                g.height = 1;
                g.data = LiteralCodes({ 0, 1 }, 2, 0, true, true, { 4, 6 });
            } },
        { "literal beyond any colour index",
            [](GifParts& g) {
                // A minimum of 9 makes 300 a proper literal, below the clear code 512, but an
                // 8-bit index cannot hold it.
                g.width = 2;
                g.height = 1;
                g.minimumCodeSize = 9;
                g.data = LiteralCodes({ 5, 300 }, 9, 0);
            } },
        { "zero width", [](GifParts& g) { g.width = 0; } },
        { "huge frame", [](GifParts& g) { g.width = g.height = 65535; } },
        { "no data sub-block", [](GifParts& g) { g.data = { 0 }; } },
    };
    for (const Case& c : cases) {
        GifParts g = good;
        c.change(g);
        ReadResult r;
        Read(WriteParts(g), r);
        EXPECT_EQ(r.dib, nullptr) << c.what;
        // Still -7: a refused file must leave this output as the caller set it.
        EXPECT_EQ(r.transparency, -7) << c.what;
    }

    // Every truncation of a sound file is refused or read without harm.
    std::vector<std::uint8_t> bytes = BuildGif(good);
    std::size_t dataEnd = bytes.size() - 2; // the 0 length byte, then the trailer
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string path = scratch_.File("cut.gif");
        WriteBytes(path, AsString(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n)));
        ReadResult r;
        Read(path, r);
        // The 16 pixels end at bit 71 of 74, and the tenth data byte holds only the last two bits
        // of the end code. Losing that byte keeps the picture whole, so either result is accepted;
        // losing one more takes the last pixel, and the file must be refused.
        if (n < dataEnd - 1) {
            EXPECT_EQ(r.dib, nullptr) << n;
        }
    }

    // Not a GIF, a trailer before any image, a missing file, and a continue flag at 0.
    std::vector<std::uint8_t> trailerFirst = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';', 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0 };
    WriteBytes(scratch_.File("t.gif"), AsString(trailerFirst));
    WriteBytes(scratch_.File("png.gif"), AsString(std::vector<std::uint8_t> { 0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0, 0, 0, 0 }));
    for (const char* name : { "t.gif", "png.gif", "absent.gif" }) {
        ReadResult r;
        Read(scratch_.File(name), r);
        EXPECT_EQ(r.dib, nullptr) << name;
    }
    // ImageMagick's 24 x 8 picture whose headers were made to claim 16 rows: its end code comes
    // after row 8. giftopnm refuses it too.
    ReadResult shortData;
    Read(DataFile("gif/short_data.gif"), shortData);
    EXPECT_EQ(shortData.dib, nullptr);
    // The file is the unchanged good one, so the null result comes from the flag. The other reads
    // pass a null pointer, which means there is no flag to watch.
    int stop = 0;
    ReadResult stopped;
    Read(WriteParts(good), stopped, &stop);
    EXPECT_EQ(stopped.dib, nullptr);
}

TEST(GifFile, FuzzedCrashersFailCleanly)
{
    const auto files = CrasherFiles("gif");
    // Without this an empty or misplaced folder would let the test pass without reading a file.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        int transparentIndex = 0, transparency = 0, interlace = 0;
        char comment[260] = {};
        COLORREF transparentColour = 0;
        HGLOBAL dib = nullptr;
        const auto largest = LargestAllocation([&] {
            dib = ReadGifFile(file.c_str(), &transparentIndex, &transparency, nullptr, &interlace, comment,
                &transparentColour);
        });
        EXPECT_EQ(dib, nullptr);
        // The limit catches a reader that reserves memory for a claimed size before finding the
        // file broken. Where no measurement is available, 0 is compared and only the null result
        // counts.
        EXPECT_LE(largest.value_or(0), kCrasherAllocationLimit);
        GlobalFree(dib);
    }
}
