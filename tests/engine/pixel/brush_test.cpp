// Brushes: the resource layout read and written, the built-in artwork, mask reduction, and
// generated brushes with their file.
#include "engine/pixel/brush.h"

#include "engine/pixel/brush_art.h"
#include "pixel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Writes the five fields as 32-bit big-endian numbers, 20 bytes in all; a size of 28 comes out as
// 00 00 00 1c. The size is written as given, so a test can claim a header length that the data
// doesn't have.
std::string header(std::uint32_t size, std::uint32_t version, std::uint32_t w, std::uint32_t h, std::uint32_t bpp)
{
    std::string out;
    for (std::uint32_t v : {size, version, w, h, bpp})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>(v >> shift));
    return out;
}

// Passes on the loader's result: 1 when the brush was read, 0 when it was refused.
int load(CGBrush& brush, const std::string& bytes)
{
    return brush.LoadFromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The mask must not be null, so tests check that loading succeeded first. Only one byte per pixel
// is copied.
std::vector<std::uint8_t> maskBytes(const TempBuf* mask)
{
    return std::vector<std::uint8_t>(mask->data, mask->data + static_cast<std::size_t>(mask->width) * mask->height);
}

} // namespace

TEST(BrushResource, VersionsNamesAndSpacing)
{
    CGBrush v1;
    // Version 1: 20-byte header, spacing 25, the name from header size minus 20 bytes.
    ASSERT_EQ(load(v1, header(24, 1, 2, 1, 1) + std::string("dot\0", 4) + std::string("\x10\x20", 2)), 1);
    // The header size of 24 leaves 4 bytes after the fixed 20, which hold the name and its
    // terminating zero. The strings are built with explicit lengths because a plain literal would
    // end at that zero.
    EXPECT_EQ(v1.name, "dot");
    EXPECT_EQ(v1.spacing, 25);
    EXPECT_EQ(maskBytes(v1.mask), (std::vector<std::uint8_t> {0x10, 0x20}));
    // The axes are half the mask's sides in whole pixels: 2 / 2 = 1 across and 1 / 2 = 0 down.
    EXPECT_EQ(v1.xAxis[0], 1.0);
    EXPECT_EQ(v1.yAxis[1], 0.0);

    CGBrush v2;
    // The magic and the spacing use up the 8 bytes that a header of 28 has beyond the fixed 20, so
    // no name bytes are left and the default name applies. The spacing 0x30 is 48.
    ASSERT_EQ(load(v2, header(28, 2, 3, 3, 1) + "GIMP" + std::string("\0\0\0\x30", 4) + std::string(9, '\xff')), 1);
    EXPECT_EQ(v2.name, "Unnamed");
    EXPECT_EQ(v2.spacing, 48);
    EXPECT_EQ(v2.mask->width, 3);

    // More bytes per pixel: the first width x height bytes are the mask.
    CGBrush wide;
    ASSERT_EQ(load(wide, header(20, 1, 2, 2, 3) + std::string("\1\2\3\4\5\6\7\x8\x9\xa\xb\xc", 12)), 1);
    EXPECT_EQ(maskBytes(wide.mask), (std::vector<std::uint8_t> {1, 2, 3, 4}));
}

TEST(BrushResource, LyingOrShortBrushesAreRefusedAndLeaveTheBrushAsItWas)
{
    // A valid version 2 tail with spacing 20, so that the version 3 entry below is refused for its
    // version and not for a missing magic.
    const std::string gimp = "GIMP" + std::string("\0\0\0\x14", 4);
    // The last entry guards the size arithmetic: 0x10000 x 0x10000 is 2^32, which wraps to 0 in 32
    // bits and would then seem to fit in the single byte of data.
    const std::vector<std::string> bad = {
        "",
        header(20, 1, 1, 1, 1).substr(0, 19),
        header(20, 0, 1, 1, 1) + "x",
        header(28, 3, 1, 1, 1) + gimp + "x",
        header(20, 2, 1, 1, 1) + "x", // version 2 without the magic
        header(28, 2, 1, 1, 1) + "GIMP", // cut inside the header
        header(19, 1, 1, 1, 1) + "x", // header shorter than its fields
        header(4000, 1, 1, 1, 1) + "x", // header beyond the data
        header(20, 1, 4, 4, 1) + std::string(15, 'x'), // mask cut short
        header(20, 1, 0, 4, 1) + "x",
        header(20, 1, 1, 1, 0) + "x",
        header(20, 1, 0x10000, 0x10000, 1) + "x",
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        CGBrush brush;
        // A name set beforehand reveals a loader that stores fields before it has checked the
        // whole resource.
        brush.name = "before";
        EXPECT_EQ(load(brush, bad[i]), 0) << i;
        EXPECT_EQ(brush.mask, nullptr) << i;
        EXPECT_EQ(brush.name, "before") << i;
    }
    CGBrush none;
    EXPECT_EQ(none.LoadResource("no such brush"), 0);
}

TEST(BrushResource, WrittenBrushesReadBackEqualAndTheBuiltInArtworkHasItsSizes)
{
    std::vector<std::uint8_t> mask(7 * 5);
    // Since 37 is odd, the 35 values modulo 256 all differ, so a shifted or swapped pixel can't go
    // unnoticed.
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<std::uint8_t>(i * 37);
    for (int version : {1, 2}) {
        CGBrush brush;
        ASSERT_EQ(load(brush, MakeBrushResourceBytes("swirl", 7, 5, mask.data(), version, 33)), 1);
        EXPECT_EQ(brush.name, "swirl");
        // Version 1 has no spacing field, so the 33 handed to the writer is lost and the reader's
        // fixed 25 comes back.
        EXPECT_EQ(brush.spacing, version == 1 ? 25 : 33);
        EXPECT_EQ(maskBytes(brush.mask), mask);
    }

    struct Size {
        const char* name;
        int side;
    };
    // The names are lookup keys and must be spelled exactly as here, odd spellings included. Not
    // all of them tell the side: PIXEL is 1 x 1.
    for (const Size& s : {Size {"1circle", 1}, Size {"3fcircle", 3}, Size {"19circle", 19}, Size {"19fcircle", 19},
             Size {"PIXEL", 1}, Size {"5x5squareblur", 5}, Size {"10x10square", 10}, Size {"20x20quareblur", 20}}) {
        CGBrush brush;
        ASSERT_EQ(brush.LoadResource(s.name), 1) << s.name;
        EXPECT_EQ(brush.name, s.name);
        EXPECT_EQ(brush.mask->width, s.side) << s.name;
        EXPECT_EQ(brush.mask->height, s.side) << s.name;
        EXPECT_EQ(brush.spacing, 20);
    }
    int loaded = 0;
    for (const char* name : kBuiltInBrushNames) {
        CGBrush brush;
        // LoadResource returns 1 for a brush it finds, so the sum equals the count only if every
        // listed name loads.
        loaded += brush.LoadResource(name);
    }
    EXPECT_EQ(loaded, kBuiltInBrushCount);

    // Looks: a hard disc is solid at the centre and empty in the corners, a soft one fades.
    CGBrush disc, soft, square;
    disc.LoadResource("9circle");
    soft.LoadResource("9fcircle");
    square.LoadResource("5x5squareblur");
    auto at = [](const CGBrush& b, int x, int y) { return b.mask->data[y * b.mask->width + x]; };
    EXPECT_EQ(at(disc, 4, 4), 255);
    EXPECT_EQ(at(disc, 0, 0), 0);
    // The middle of the top row is 4 pixels from the centre and still solid, so the disc reaches
    // the edge of its 9 x 9 mask.
    EXPECT_EQ(at(disc, 4, 0), 255);
    EXPECT_EQ(at(soft, 4, 4), 255);
    // Columns 2 and 1 lie two and three pixels left of the centre, so the value must fall outwards
    // but not reach 0 yet.
    EXPECT_GT(at(soft, 2, 4), at(soft, 1, 4));
    EXPECT_GT(at(soft, 1, 4), 0);
    EXPECT_EQ(at(square, 2, 2), 255);
    EXPECT_LT(at(square, 0, 2), 255);
}

TEST(BrushScaleMask, AreaAveragingMatchesTheCoverageOfEachSourcePixel)
{
    // Reference: each destination pixel covers a box of fx0 x fy0 units of 1/256 pixel, laid end
    // to end; each source pixel weighs by its overlap with the box.
    auto reference = [](const std::vector<std::uint8_t>& src, int sw, int sh, int dw, int dh) {
        // The box size is truncated to whole units, and the scaler has to truncate alike for the
        // bytes to match. From 7 to 3 pixels it is 1792 / 3 = 597, so three boxes cover 1791 units
        // and the last one is left out.
        const long long fx0 = 256LL * sw / dw, fy0 = 256LL * sh / dh;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * dh);
        // Length shared by two half-open intervals; the 0 keeps pixels that lie apart from the box
        // from counting negatively.
        auto overlap = [](long long a0, long long a1, long long b0, long long b1) {
            return std::max(0LL, std::min(a1, b1) - std::max(a0, b0));
        };
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                long long sum = 0;
                for (int i = 0; i < sh; ++i)
                    for (int j = 0; j < sw; ++j)
                        sum += overlap(x * fx0, (x + 1) * fx0, j * 256LL, (j + 1) * 256LL)
                            * overlap(y * fy0, (y + 1) * fy0, i * 256LL, (i + 1) * 256LL) * src[i * sw + j];
                // Dividing by the box area gives the average, rounded down. In the 4 x 4 to 2 x 2
                // case the first box holds 11, 64, 223 and 20 with equal weights: 318 / 4 = 79.5,
                // stored as 79.
                out[static_cast<std::size_t>(y) * dw + x] = static_cast<std::uint8_t>(std::min(255LL, sum / (fx0 * fy0)));
            }
        return out;
    };
    struct Case {
        int sw, sh, dw, dh;
    };
    // The cases cover whole and fractional shrinking, different ratios per axis, an unchanged
    // size, enlarging, and a reduction to one pixel.
    for (const Case& c : {Case {4, 4, 2, 2}, Case {7, 5, 3, 2}, Case {20, 20, 10, 10}, Case {19, 19, 7, 13},
             Case {5, 5, 5, 5}, Case {3, 2, 7, 5}, Case {1, 1, 1, 1}, Case {9, 9, 1, 1}}) {
        std::vector<std::uint8_t> src(static_cast<std::size_t>(c.sw) * c.sh);
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<std::uint8_t>((i * 53 + 11) % 256);
        std::unique_ptr<TempBuf, void (*)(TempBuf*)> in(TempBufNew(c.sw, c.sh, 1, 0, 0, nullptr, false), TempBufFree);
        std::copy(src.begin(), src.end(), in->data);
        std::unique_ptr<TempBuf, void (*)(TempBuf*)> out(BrushScaleMask(in.get(), c.dw, c.dh), TempBufFree);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->width, c.dw);
        EXPECT_EQ(maskBytes(out.get()), reference(src, c.sw, c.sh, c.dw, c.dh)) << c.sw << "x" << c.sh << " to " << c.dw;
    }
    std::unique_ptr<TempBuf, void (*)(TempBuf*)> one(TempBufNew(2, 2, 1, 0, 0, nullptr, false), TempBufFree);
    // A side of 0 or a missing source yields null instead of an empty buffer, so callers have to
    // check the result.
    EXPECT_EQ(BrushScaleMask(one.get(), 0, 3), nullptr);
    EXPECT_EQ(BrushScaleMask(nullptr, 1, 1), nullptr);
}

TEST(GeneratedBrush, SettersClampAndRegenerateOnlyOnChange)
{
    // The arguments are radius, hardness, angle and aspect ratio, in that order. Radius 5 gives a
    // side of 2 x 5 + 1 = 11, with the centre on a pixel.
    std::unique_ptr<CGBrushGenerated> brush(CGBrushGenerated::New(5.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(brush->brush.name, "Untitled");
    EXPECT_EQ(brush->brush.spacing, 20);
    ASSERT_NE(brush->brush.mask, nullptr);
    EXPECT_EQ(brush->brush.mask->width, 11);
    EXPECT_EQ(brush->brush.xAxis[0], 5.0);
    EXPECT_EQ(brush->brush.yAxis[1], 5.0);

    // Each setter returns the value it kept after clamping, which is what these checks read.
    EXPECT_EQ(brush->SetRadius(-1.0f), 0.0f);
    EXPECT_EQ(brush->SetRadius(40000.0f), 32767.0f);
    EXPECT_EQ(brush->brush.mask, nullptr) << "a mask of that radius is not built";
    // Angles end up between 0 and 180 inclusive: 200 loses a half turn and becomes 20, -30 loses
    // its sign, and 180 itself is kept.
    EXPECT_EQ(brush->SetAngle(200.0f), 20.0f);
    EXPECT_EQ(brush->SetAngle(-30.0f), 30.0f);
    EXPECT_EQ(brush->SetAngle(180.0f), 180.0f);
    EXPECT_EQ(brush->SetAspectRatio(0.5f), 1.0f);
    EXPECT_EQ(brush->SetAspectRatio(5000.0f), 1000.0f);
    EXPECT_EQ(brush->SetHardness(2.0f), 1.0f);

    // The count is taken here because the setters above have already regenerated the brush. Only
    // the difference matters from now on.
    const int before = brush->GenerationCount();
    brush->SetRadius(7.0f);
    brush->SetRadius(7.0f);
    EXPECT_EQ(brush->GenerationCount(), before + 1);
    // Freezes nest, so each needs its own Thaw. The radius and hardness changes made meanwhile are
    // gathered into one regeneration at the last Thaw, hence before + 2 and not + 3.
    brush->Freeze();
    brush->Freeze();
    brush->SetRadius(8.0f);
    brush->SetHardness(0.5f);
    brush->Thaw();
    EXPECT_EQ(brush->GenerationCount(), before + 1) << "still frozen once";
    brush->Thaw();
    EXPECT_EQ(brush->GenerationCount(), before + 2);
}

TEST(GeneratedBrush, MaskShapes)
{
    // Hard: a disc of full value with a one-sample soft rim; soft: falling from the centre.
    std::unique_ptr<CGBrushGenerated> hard(CGBrushGenerated::New(10.0f, 1.0f, 0.0f, 1.0f));
    const TempBuf* m = hard->brush.mask;
    ASSERT_EQ(m->width, 21);
    auto at = [](const TempBuf* b, int x, int y) { return b->data[y * b->width + x]; };
    EXPECT_EQ(at(m, 10, 10), 255);
    // Column 18 is 8 pixels from the centre at 10, well inside the radius.
    EXPECT_EQ(at(m, 18, 10), 255);
    EXPECT_EQ(at(m, 0, 0), 0);
    EXPECT_GT(at(m, 10, 0), 0) << "on the radius: the soft rim";
    EXPECT_LT(at(m, 10, 0), 255);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            EXPECT_EQ(at(m, x, y), at(m, 20 - x, 20 - y)) << "point symmetry about the centre";

    std::unique_ptr<CGBrushGenerated> soft(CGBrushGenerated::New(10.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_GT(at(soft->brush.mask, 10, 10), at(soft->brush.mask, 14, 10));
    EXPECT_GT(at(soft->brush.mask, 14, 10), at(soft->brush.mask, 18, 10));

    // An elongated brush turned by 90 degrees is tall and thin.
    std::unique_ptr<CGBrushGenerated> flat(CGBrushGenerated::New(10.0f, 1.0f, 90.0f, 4.0f));
    const TempBuf* f = flat->brush.mask;
    // The short half axis is 10 / 4 = 2.5, which takes 3 whole pixels on either side of the
    // centre: 2 x 3 + 1 = 7. The long one keeps the radius and gives 21.
    ASSERT_EQ(f->width, 7);
    ASSERT_EQ(f->height, 21);
    EXPECT_EQ(at(f, f->width / 2, f->height / 2 - 8), 255);
    // Column 0 is 3 pixels from the centre, beyond the short half axis of 2.5.
    EXPECT_EQ(at(f, 0, f->height / 2), 0);
}

TEST(GeneratedBrushFile, SavedBrushLoadsBackEqual)
{
    const auto dir = pixeltest::TempDir("generated-brush");
    std::unique_ptr<CGBrushGenerated> brush(CGBrushGenerated::New(12.5f, 0.25f, 33.0f, 2.5f));
    brush->brush.name = "Round Pen";
    brush->brush.spacing = 37;
    const std::string path = (dir / "pen.vbr").string();
    ASSERT_TRUE(brush->Save(path));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One value per line: head, version, name, spacing, radius, hardness, aspect ratio, angle. The
    // aspect ratio comes before the angle here, the reverse of the order New takes them in.
    EXPECT_EQ(text, "Quill-VER\n5.0\nRound Pen\n37.000000\n12.500000\n0.250000\n2.500000\n33.000000\n");

    std::unique_ptr<CGBrushGenerated> back(LoadGeneratedBrush(path));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->brush.name, "Round Pen");
    EXPECT_EQ(back->brush.spacing, 37);
    // Exact comparison of floats works because these values survive being written with six
    // decimals without any loss.
    EXPECT_EQ(back->GetRadius(), 12.5f);
    EXPECT_EQ(back->GetHardness(), 0.25f);
    EXPECT_EQ(back->GetAspectRatio(), 2.5f);
    EXPECT_EQ(back->GetAngle(), 33.0f);
    EXPECT_EQ(back->saved, 1);
    EXPECT_EQ(back->brush.fileName, path);
    ASSERT_NE(back->brush.mask, nullptr);
    // The file holds no pixels, so the loaded mask was generated from the parameters and must come
    // out the same byte for byte.
    EXPECT_EQ(maskBytes(back->brush.mask), maskBytes(brush->brush.mask));
    EXPECT_EQ(LoadGeneratedBrush((dir / "missing.vbr").string()), nullptr);
}

TEST(GeneratedBrushFile, ReaderChecksTheHeadAndClampsValues)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    // The head only has to start with the expected word, so trailing text is accepted, while a
    // shorter word, another version or a version that is no number is refused. Nothing after the
    // version line is required.
    for (const Case& c : {Case {"Quill-VER\n4.9\nx\n20\n5\n0\n1\n0\n", false}, Case {"Quill-VE\n5.0\n", false},
             Case {"", false}, Case {"Quill-VER\nfive\n", false}, Case {"Quill-VER and more\n5.0\nx\n20\n5\n0\n1\n0\n", true},
             Case {"Quill-VER\n5.0\n", true}}) {
        std::unique_ptr<CGBrushGenerated> brush(ReadGeneratedBrush(c.text, "p"));
        EXPECT_EQ(brush != nullptr, c.accepted) << c.text;
    }
    std::unique_ptr<CGBrushGenerated> clamped(
        ReadGeneratedBrush("Quill-VER\n5.0\nodd\n12.9\n-1\n3\n0.5\n-30\n", "p"));
    ASSERT_NE(clamped, nullptr);
    // The spacing is cut to a whole number, not rounded: 12.9 becomes 12. The values after it
    // follow the limits of the setters, so -1 gives radius 0 and an aspect ratio of 0.5 gives 1.
    EXPECT_EQ(clamped->brush.spacing, 12);
    EXPECT_EQ(clamped->GetRadius(), 0.0f);
    EXPECT_EQ(clamped->GetHardness(), 1.0f);
    EXPECT_EQ(clamped->GetAspectRatio(), 1.0f);
    EXPECT_EQ(clamped->GetAngle(), 30.0f);
    // A value that is not a number leaves the default and the rest is still read as far as it goes.
    std::unique_ptr<CGBrushGenerated> partial(ReadGeneratedBrush("Quill-VER\n5.0\nn\n20\nnan\n", "p"));
    ASSERT_NE(partial, nullptr);
    // The text "nan" stands on the radius line. The standard C conversions accept it as a
    // floating-point value, yet it must not reach the radius, which stays at 5.
    EXPECT_EQ(partial->GetRadius(), 5.0f);
}
