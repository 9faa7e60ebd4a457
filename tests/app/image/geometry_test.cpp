// Geometry of pictures: turns, flips, crops, copies, pasting and compositing against ImageMagick,
// the resize of pixels and alpha, and the undo steps in the owner document.
#include "app/document/CImageDoc.h"
#include "app/image/CChannel.h"
#include "app/image/DibResample.h"
#include "app/image/ImageUndo.h"
#include "app/res/resource.h"
#include "tests/app/image/image_support.h"
#include "tests/platform/picture_memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace app;
using namespace imagetest;
using platform::RECT;

namespace {

// A 7 x 5 picture of the depth with distinct-looking pixels and a graded alpha plane.
void makeSample(CDibImage& image, int depth, int w = 7, int h = 5)
{
    // The seed depends on depth and width only, so a failing case can be repeated with the same
    // pixels.
    Lcg rng(std::uint32_t(depth * 31 + w));
    Fill(image, w, h, depth, [&](int, int) {
        if (depth == 24)
            return platform::RGB(rng.next(), rng.next(), rng.next());
        // The remainder keeps the index inside the colour table of the depth, for example 0 to 15
        // at 4 bits.
        return DWORD(rng.next() % (1u << depth));
    });
    image.CreateAlpha(255);
    // In the 7 x 5 picture each position has its own alpha, since y * 7 reaches only 28 and stays
    // below the step of 30. The largest value is 208, so none wraps, and a misplaced alpha shows
    // up.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetAlphaAt(x, y, std::uint8_t(x * 30 + y * 7));
}

struct ImCase {
    const char* name;
    const char* arguments; // ImageMagick's operation on the same input
    // Returns void because the ASSERT macros need that. A failed one leaves just this function,
    // and the comparison after it still runs.
    std::function<void(CDibImage&)> apply;
};

// Applies the operation here and ImageMagick's on the written pixels and alpha; both must agree.
void expectSameAsImageMagick(const ImCase& c, int depth)
{
    TempDir dir;
    CDibImage image;
    makeSample(image, depth);
    // Both files must be written before apply, which changes the picture in place. PPM has no
    // alpha, so the plane travels as a grey picture of its own and gets the same ImageMagick
    // operation.
    WritePpm(image, dir.file("in.ppm"));
    WriteAlphaPgm(image, dir.file("in.pgm"));
    c.apply(image);
    ASSERT_TRUE(Convert(dir, std::string("in.ppm ") + c.arguments + " out.ppm"));
    ASSERT_TRUE(Convert(dir, std::string("in.pgm ") + c.arguments + " out.pgm"));
    Pnm pixels = ReadPnm(dir.file("out.ppm"));
    Pnm alpha = ReadPnm(dir.file("out.pgm"));
    // The sizes are checked first because equal sample lists could still come from pictures of
    // different shape.
    ASSERT_EQ(image.GetSize().cx, pixels.width) << c.name;
    ASSERT_EQ(image.GetSize().cy, pixels.height) << c.name;
    EXPECT_EQ(Rgb(image), pixels.samples) << c.name << " at " << depth << " bits";
    EXPECT_EQ(Alpha(image), alpha.samples) << c.name << " alpha at " << depth << " bits";
}

// Records what the document was told.
struct RecordingDoc : CImageDoc {
    int histogramNotices = 0;
    // Counts the calls, so a test can see that an undo made the document announce new pixel
    // values.
    void NotifyHistogram() override { ++histogramNotices; }
};

} // namespace

TEST(Geometry, ShapeChangesEqualImageMagick)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    // Right and bottom are exclusive: columns 2 to 5 and rows 1 to 3 make the 4x3+2+1 that
    // ImageMagick is given below.
    const RECT crop { 2, 1, 6, 4 };
    const std::vector<ImCase> cases = {
        { "rotate left", "-rotate -90", [](CDibImage& i) { ASSERT_EQ(i.RotateLeft(0), &i); } },
        { "rotate right", "-rotate 90", [](CDibImage& i) { ASSERT_EQ(i.RotateRight(0), &i); } },
        { "rotate 180", "-rotate 180", [](CDibImage& i) { ASSERT_EQ(i.Rotate180(0), &i); } },
        { "flip horizontal", "-flop", [](CDibImage& i) { ASSERT_EQ(i.FlipHorizontal(nullptr), 1); } },
        { "flip vertical", "-flip", [](CDibImage& i) { ASSERT_EQ(i.FlipVertical(nullptr), 1); } },
        { "crop", "-crop 4x3+2+1 +repage", [&](CDibImage& i) { ASSERT_EQ(i.Crop(crop), 1); } },
        { "copy rect", "-crop 4x3+2+1 +repage",
            [&](CDibImage& i) {
                CDibImage part;
                ASSERT_EQ(i.CopyRect(part, &crop, 0), 1);
                // The comparison looks at the picture passed in, so the separate result has to be
                // copied back into it.
                i.CopyFrom(part);
            } },
        { "rotated copy", "-rotate 90",
            [](CDibImage& i) {
                // With 1 the turn returns a new picture that the caller owns. With 0 it returns
                // the picture itself, which must not go into a unique_ptr.
                std::unique_ptr<CDibImage> copy(i.RotateRight(1));
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(i.GetSize().cx, 7); // the original stays
                i.CopyFrom(*copy);
            } },
        { "flip part", "-region 3x2+1+2 -flop",
            [](CDibImage& i) {
                // Covers columns 1 to 3 and rows 2 and 3, which is ImageMagick's region 3x2+1+2.
                // Pixels around it must stay.
                RECT part { 1, 2, 4, 4 };
                ASSERT_EQ(i.FlipHorizontal(&part), 1);
            } },
    };
    // Below 8 bits several pixels share a byte, so each operation has to move parts of bytes
    // there.
    for (int depth : { 24, 8, 4, 1 })
        for (const ImCase& c : cases)
            expectSameAsImageMagick(c, depth);
}

TEST(Geometry, PasteAndCompositeEqualImageMagick)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempDir dir;
    CDibImage base, patch;
    FillRandom24(base, 9, 6, 5);
    FillRandom24(patch, 4, 3, 6);
    WritePpm(base, dir.file("base.ppm"));
    WritePpm(patch, dir.file("patch.ppm"));

    CDibImage pasted;
    pasted.CopyFrom(base);
    RECT at { 6, 4, 10, 7 }; // reaches past the right and bottom edges
    // Of the 4 x 3 patch only 3 columns and 2 rows fall on the 9 x 6 base; the rest must be cut
    // off.
    ASSERT_EQ(pasted.PasteRect(patch, &at), 1);
    ASSERT_TRUE(Convert(dir, "base.ppm patch.ppm -geometry +6+4 -composite pasted.ppm"));
    EXPECT_EQ(Rgb(pasted), ReadPnm(dir.file("pasted.ppm")).samples);

    // Through an alpha plane of fully opaque and fully transparent pixels, clipped on the left.
    patch.CreateAlpha(255);
    // Only 0 and 255 are used, in a checkerboard, so no blended value can differ by the rounding
    // of the two programs. Partial alpha is checked against computed numbers in a later test.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            patch.SetAlphaAt(x, y, (x + y) % 2 ? 0 : 255);
    WritePam(patch, dir.file("patch.pam"));
    CDibImage composite;
    composite.CopyFrom(base);
    // At x = -1 the first patch column lies outside, so column 1 of the patch lands in column 0 of
    // the base.
    patch.CompositeOnto(composite, -1, 2, 4, 3, 0, 0);
    ASSERT_TRUE(Convert(dir, "base.ppm patch.pam -geometry -1+2 -composite composite.ppm"));
    EXPECT_EQ(Rgb(composite), ReadPnm(dir.file("composite.ppm")).samples);
}

TEST(Geometry, TurnsMoveTheCornersAndFlipsReverseOddAndEvenRows)
{
    CDibImage image;
    // The rows read 1, 2, 3 and 11, 12, 13, so each value names its position.
    Fill(image, 3, 2, 24, [](int x, int y) { return DWORD(10 * y + x + 1); });
    std::unique_ptr<CDibImage> left(image.RotateLeft(1)), right(image.RotateRight(1));
    DWORD v = 0;
    left->GetPixel(0, 0, v);
    EXPECT_EQ(v, 3u); // the old top-right
    right->GetPixel(0, 0, v);
    EXPECT_EQ(v, 11u); // the old bottom-left
    EXPECT_EQ(left->GetSize().cx, 2);
    EXPECT_EQ(left->GetSize().cy, 3);

    // An even width swaps all pixels in pairs, while an odd one has a middle pixel that must stay
    // in place.
    for (int width : { 4, 5 }) {
        CDibImage row;
        Fill(row, width, 1, 8, [](int x, int) { return DWORD('A' + x); });
        row.FlipHorizontal(nullptr);
        std::string text;
        for (int x = 0; x < width; ++x) {
            row.GetPixel(x, 0, v);
            text += char(v);
        }
        EXPECT_EQ(text, width == 4 ? "DCBA" : "EDCBA");
    }
}

// A picture of the depth whose every row byte is pseudo-random.
void fillRows(CDibImage& image, int width, int height, int depth)
{
    ASSERT_EQ(image.Create(width, height, static_cast<std::uint16_t>(depth)), 1);
    Lcg rng(std::uint32_t(width * 7 + depth));
    std::uint8_t* bits = image.LockBits();
    // Fills whole rows, padding included, so the source carries non-zero padding that a turn must
    // not pass on.
    for (std::size_t i = 0, n = std::size_t(image.GetBytesPerLine()) * height; i < n; ++i)
        bits[i] = rng.next();
    image.UnlockBits();
}

// Turns of pictures wider and taller than the strips the turns walk in, at every depth: each
// pixel lands where the turn puts it.
TEST(Geometry, TurnsPlaceEveryPixelOfLargePictures)
{
    for (int depth : { 1, 4, 8, 24 }) {
        CDibImage image;
        fillRows(image, 150, 131, depth);
        const int w = 150, h = 131;
        // With 1 each turn gives a new picture and leaves the source as it is, so all three can be
        // compared with it afterwards.
        std::unique_ptr<CDibImage> left(image.RotateLeft(1)), right(image.RotateRight(1)), half(image.Rotate180(1));
        ASSERT_TRUE(left && right && half);
        std::uint8_t* bits = image.LockBits();
        // Mismatches are counted, so a broken turn gives one message per depth instead of up to
        // 58950.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                DWORD v = 0, l = 0, r = 0, f = 0;
                image.GetPixel(x, y, v, bits);
                // Turning left sends (x, y) to (y, w - 1 - x), so the top-right pixel (149, 0)
                // lands at (0, 0). Turning right sends it to (h - 1 - y, x), which brings the
                // bottom-left pixel (0, 130) there.
                left->GetPixel(y, w - 1 - x, l);
                right->GetPixel(h - 1 - y, x, r);
                half->GetPixel(w - 1 - x, h - 1 - y, f);
                wrong += (l != v) + (r != v) + (f != v);
            }
        image.UnlockBits();
        EXPECT_EQ(wrong, 0) << depth << " bits";
    }
}

// A turn writes a new picture into memory an earlier picture may have left: the result is the same
// bytes, padding included, as when the memory was fresh.
TEST(Geometry, TurnsShowNothingOfReusedMemory)
{
    struct Case {
        // The old height becomes the new width and is chosen to leave padding: 701 pixels of 24
        // bits take 2103 of 2104 bytes, 1001 of 8 bits take 1001 of 1004, and 3001 of 1 bit leave
        // 7 bits of the last byte unused.
        int width, height, depth;
    } cases[] = { { 500, 701, 24 }, { 1100, 1001, 8 }, { 3000, 3001, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        CDibImage image;
        fillRows(image, c.width, c.height, c.depth);
        // Drops memory kept from earlier pictures, so that the first turn works in fresh memory
        // and can serve as the reference.
        platform::ReleaseKeptPictureMemory();
        std::unique_ptr<CDibImage> fresh(image.RotateRight(1));
        ASSERT_NE(fresh, nullptr);
        // The bytes are copied out because the picture itself is released before the second turn.
        const std::vector<std::uint8_t> expected = testsupport::BlockBytes(fresh->GetHandle());
        // Guards the test itself: the case is meant for blocks of at least this size, and a
        // smaller one would not exercise it.
        ASSERT_GE(expected.size(), platform::kPictureBlockMinBytes);
        fresh.reset();
        // Leaves used memory of the same size behind, so that leftovers would show in whatever the
        // second turn fails to write.
        testsupport::LeaveDirtyPictureMemory(expected.size());
        std::unique_ptr<CDibImage> reused(image.RotateRight(1));
        ASSERT_NE(reused, nullptr);
        EXPECT_TRUE(testsupport::BlockBytes(reused->GetHandle()) == expected);
        // The colour table, at four bytes an entry, stands before the rows, so the padding check
        // needs its size to find them.
        const std::size_t table = std::size_t(CDibImage::ColorsForDepth(c.depth)) * 4;
        EXPECT_TRUE(testsupport::RowPaddingIsZero(reused->GetHandle(), table));
    }
    // Gives the memory back so that tests run after this one do not start with it.
    platform::ReleaseKeptPictureMemory();
}

TEST(Geometry, ResizeCarriesPixelsAndAlpha)
{
    CDibImage image;
    makeSample(image, 24, 2, 3);
    auto before = testsupport::BlockBytes(image.GetHandle());
    // Asking for the present size succeeds without changing a byte.
    EXPECT_EQ(image.Resize(2, 3, RESIZE_FILTERED), 1);
    EXPECT_EQ(testsupport::BlockBytes(image.GetHandle()), before);

    // The reference has to be made before Resize replaces the pixels it is computed from. The
    // handle belongs to the caller, who frees it below.
    HGLOBAL expected = ResizeDib(image.GetHandle(), 4, 3, RESIZE_FILTERED);
    ASSERT_EQ(image.Resize(4, 3, RESIZE_FILTERED), 1);
    EXPECT_EQ(testsupport::BlockBytes(image.GetHandle()), testsupport::BlockBytes(expected));
    FreeGlobalHandle(expected);
    // Alpha from width 2 to 4: source positions 0, 1, 1, 2; the last would lie outside and takes
    // the last old column, so no transparent strip appears along the edge.
    EXPECT_EQ(image.GetAlpha(0, 1), 7);
    EXPECT_EQ(image.GetAlpha(1, 1), 37);
    EXPECT_EQ(image.GetAlpha(2, 1), 37);
    EXPECT_EQ(image.GetAlpha(3, 1), 37);
    EXPECT_EQ(image.GetAlphaSize(), 12);
    // The same at the bottom: height 3 to 6 keeps the old bottom row's values in the new one.
    ASSERT_EQ(image.Resize(4, 6, RESIZE_FILTERED), 1);
    // Row 5 takes old row 2, where makeSample stored 14 and 44. Column 3 still shows the old
    // second column after both resizes.
    EXPECT_EQ(image.GetAlpha(0, 5), 14);
    EXPECT_EQ(image.GetAlpha(3, 5), 44);
}

TEST(Geometry, CopyRectPastTheEdgeAndRefusedCrops)
{
    CDibImage image, part;
    makeSample(image, 24, 4, 2);
    // The rectangle is 4 wide but starts at column 2 of a picture with 4 columns, so the right
    // half of the copy has no source. It is filled with colour 0 and alpha 255.
    RECT wide { 2, 0, 6, 2 };
    ASSERT_EQ(image.CopyRect(part, &wide, 0), 1);
    // Starting at 1 makes sure that the 0 below was really read from the picture.
    DWORD v = 1;
    part.GetPixel(3, 1, v);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(part.GetAlpha(3, 1), 255);
    EXPECT_EQ(part.GetAlpha(0, 1), image.GetAlpha(2, 1));

    auto before = testsupport::BlockBytes(image.GetHandle());
    // Left equals right, so the rectangle is empty. The crop is refused and the picture keeps its
    // bytes.
    EXPECT_EQ(image.Crop(RECT { 3, 1, 3, 2 }), 0);
    EXPECT_EQ(testsupport::BlockBytes(image.GetHandle()), before);
    CDibImage empty;
    EXPECT_EQ(empty.Crop(RECT { 0, 0, 1, 1 }), 0);
    EXPECT_EQ(empty.RotateLeft(0), nullptr);
}

TEST(Geometry, CompositeBlendsBackgroundsAndPointTests)
{
    CDibImage source, target, under;
    Fill(source, 3, 1, 24, [](int, int) { return platform::RGB(200, 100, 0); });
    Fill(target, 3, 1, 24, [](int, int) { return platform::RGB(0, 50, 255); });
    Fill(under, 3, 1, 24, [](int, int) { return platform::RGB(7, 7, 7); });
    // The three pixels get alpha 0, 128 and 255, so one row covers transparent, blended and
    // opaque.
    source.CreateAlpha(255);
    source.SetAlphaAt(0, 0, 0);
    source.SetAlphaAt(1, 0, 128);

    CDibImage blended;
    blended.CopyFrom(target);
    source.CompositeOnto(blended, 0, 0, 3, 1, 0, 0);
    DWORD v = 0;
    blended.GetPixel(0, 0, v);
    EXPECT_EQ(v, platform::RGB(0, 50, 255));
    blended.GetPixel(1, 0, v);
    // Source and target are weighted 128 to 127 and each division is cut off: 25600 / 255 = 100,
    // 19150 / 255 = 75 and 127.
    EXPECT_EQ(v, platform::RGB(128 * 200 / 255, (128 * 100 + 127 * 50) / 255, 127 * 255 / 255));
    blended.GetPixel(2, 0, v);
    EXPECT_EQ(v, platform::RGB(200, 100, 0));

    CDibImage withBackground;
    withBackground.CopyFrom(target);
    // The point test is asked for each position and keeps column 2 out, although the source is
    // opaque there.
    auto onlyFirstTwo = [](int x, int, void*) { return x < 2; };
    source.CompositeOnto(withBackground, 0, 0, 3, 1, 0, 0, &under, onlyFirstTwo);
    withBackground.GetPixel(0, 0, v);
    EXPECT_EQ(v, platform::RGB(7, 7, 7));
    // With a background given, the half transparent pixel is expected to show the background
    // alone, not a mixture with source or target.
    withBackground.GetPixel(1, 0, v);
    EXPECT_EQ(v, platform::RGB(7, 7, 7));
    withBackground.GetPixel(2, 0, v);
    EXPECT_EQ(v, platform::RGB(0, 50, 255)); // rejected by the point test

    // A palette picture composited onto a direct-colour one gives its palette colours.
    CDibImage indexed;
    // Index 215 must arrive as the colour in the table, not as the number 215.
    Fill(indexed, 2, 1, 8, [](int x, int) { return DWORD(x == 0 ? 0 : 215); });
    CDibImage direct;
    Fill(direct, 2, 1, 24, [](int, int) { return DWORD(0); });
    indexed.CompositeOnto(direct, 0, 0, 2, 1, 0, 0);
    direct.GetPixel(1, 0, v);
    EXPECT_EQ(v, TableColor(indexed, 215));
}

TEST(Geometry, TiledUnderlayAndFill)
{
    CDibImage image, tile;
    Fill(image, 4, 2, 24, [](int, int) { return platform::RGB(100, 100, 100); });
    Fill(tile, 2, 1, 24, [](int x, int) { return platform::RGB(x ? 255 : 0, 0, 0); });
    image.CreateAlpha(255);
    image.SetAlphaAt(0, 1, 0);
    image.SetAlphaAt(3, 0, 0);
    image.SetAlphaAt(2, 1, 51);
    // The area begins at -1 and reaches past the picture, yet the expected tile column is x % 2:
    // even columns get the black pixel and odd ones the red.
    image.UnderlayTiledImage(-1, 0, 9, 9, tile);
    DWORD v = 0;
    image.GetPixel(3, 0, v);
    EXPECT_EQ(v, platform::RGB(255, 0, 0));
    image.GetPixel(0, 1, v);
    EXPECT_EQ(v, platform::RGB(0, 0, 0));
    image.GetPixel(2, 1, v);
    // The picture's share is 51 x 100 / 255 = 20 in each channel, and the black tile pixel adds
    // nothing.
    EXPECT_EQ(v, platform::RGB(51 * 100 / 255, 51 * 100 / 255, 51 * 100 / 255)); // tile red 0 here
    image.GetPixel(1, 0, v);
    EXPECT_EQ(v, platform::RGB(100, 100, 100));

    // A null rectangle fills the whole picture. The loop looks at each third byte, which is blue.
    EXPECT_EQ(image.FillColor(nullptr, platform::RGB(1, 2, 3)), 1);
    for (std::size_t i = 0; i < Rgb(image).size(); i += 3)
        EXPECT_EQ(Rgb(image)[i + 2], 3);
}

TEST(Undo, TurnsAreRecordedAndRestoredByteForByte)
{
    RecordingDoc doc;
    CDibImage& image = *doc.GetImage();
    makeSample(image, 8);
    // Compares whole memory blocks later, so header, colour table and padding have to come back as
    // well as the pixels.
    const auto pixels = testsupport::BlockBytes(image.GetHandle());
    const auto alpha = Alpha(image);

    ASSERT_EQ(image.RotateRight(0), &image);
    const auto turned = testsupport::BlockBytes(image.GetHandle());
    ASSERT_EQ(doc.UndoList().size(), 1u);
    EXPECT_EQ(doc.UndoList().back().name, "Rotate Right");
    EXPECT_EQ(doc.UndoList().back().kind, kImageUndoKind);
    EXPECT_EQ(doc.GetChangeCount(), 1);
    EXPECT_TRUE(doc.IsModified());

    // The second argument asks for a redo record; the next test passes 0 and its redo list stays
    // empty.
    doc.UndoSteps(1, 1, nullptr);
    EXPECT_EQ(testsupport::BlockBytes(image.GetHandle()), pixels);
    EXPECT_EQ(Alpha(image), alpha);
    EXPECT_EQ(image.GetSize().cx, 7);
    EXPECT_GE(doc.histogramNotices, 1);
    ASSERT_EQ(doc.RedoList().size(), 1u);

    // The kept record now holds the turned state: calling it again redoes the turn.
    const UndoStep& redo = doc.RedoList().back();
    RestoreUndoImage(&doc, 0, redo.kind, redo.data);
    EXPECT_EQ(testsupport::BlockBytes(image.GetHandle()), turned);

    ASSERT_EQ(image.RotateLeft(0), &image);
    EXPECT_EQ(doc.UndoList().back().name, "Rotate Left");
    ASSERT_EQ(image.Rotate180(0), &image);
    EXPECT_EQ(doc.UndoList().size(), 1u); // the half turn records nothing
}

TEST(Undo, RectangleAndAttributeStepsRestoreTheirPart)
{
    RecordingDoc doc;
    CDibImage& image = *doc.GetImage();
    makeSample(image, 24);
    const auto pixels = testsupport::BlockBytes(image.GetHandle());
    const auto alpha = Alpha(image);

    RECT part { 1, 2, 5, 4 };
    // The second argument 1 stores the pixels of the rectangle with the step, and 0, further down,
    // leaves them out.
    ASSERT_EQ(image.PushUndo(0, 1, part), 1);
    EXPECT_EQ(doc.UndoList().back().name, "");
    // The whole picture is painted, not just the rectangle, so a step that restored too much would
    // be noticed.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            image.SetPixel(x, y, platform::RGB(1, 2, 3));
            image.SetAlphaAt(x, y, 9);
        }
    const auto painted = testsupport::BlockBytes(image.GetHandle());
    doc.UndoSteps(1, 0, nullptr);
    // Inside the rectangle the old pixels and alpha are back; outside the paint stays.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // The rectangle holds columns 1 to 4 and rows 2 and 3, since right and bottom are
            // exclusive.
            bool inside = x >= 1 && x < 5 && y >= 2 && y < 4;
            DWORD now = 0, then = 0;
            image.GetPixel(x, y, now);
            // The expected pixel is read from the saved block: the first one inside the rectangle,
            // the painted one outside.
            GetDibPixel(x, y, then, (inside ? pixels : painted).data());
            EXPECT_EQ(now, then) << x << "," << y;
            EXPECT_EQ(image.GetAlpha(x, y), inside ? alpha[std::size_t(y) * 7 + x] : 9);
        }
    EXPECT_TRUE(doc.RedoList().empty());

    // A step without pixels brings the alpha plane back and leaves the pixels.
    image.PushUndo(0, 0, RECT { 0, 0, 0, 0 });
    // Both the plane and a pixel change after the step. Only the plane may come back, which the
    // comparison with changed proves.
    image.FreeAlpha();
    image.SetPixel(0, 0, 0);
    const auto changed = testsupport::BlockBytes(image.GetHandle());
    doc.UndoSteps(0, 0, nullptr);
    EXPECT_EQ(testsupport::BlockBytes(image.GetHandle()), changed);
    EXPECT_TRUE(image.HasAlpha());
    EXPECT_EQ(Alpha(image)[0], 9); // as it was when the step was recorded
}

TEST(Undo, WithoutADocumentOrWithUndoSwitchedOff)
{
    CDibImage loose;
    makeSample(loose, 24);
    // A picture without an owner document has nowhere to put a step, so recording and cancelling
    // both give 0, yet the turn itself still works.
    EXPECT_EQ(loose.PushUndo(0, 1, RECT { 0, 0, 0, 0 }), 0);
    EXPECT_EQ(loose.CancelUndo(), 0);
    EXPECT_NE(loose.RotateLeft(0), nullptr);

    // A document that keeps no steps frees the record at once (the leak checker watches).
    RecordingDoc doc;
    doc.DisableUndo();
    makeSample(*doc.GetImage(), 24);
    EXPECT_EQ(doc.GetImage()->RotateRight(0), doc.GetImage());
    EXPECT_TRUE(doc.UndoList().empty());
    // The turn counts as a change although no step is kept, so the modified state does not depend
    // on undo.
    EXPECT_EQ(doc.GetChangeCount(), 1);
}

TEST(Geometry, SelectionBoundsInPictureCoordinates)
{
    RecordingDoc doc;
    CDibImage& image = *doc.GetImage();
    makeSample(image, 24);
    int l, t, r, b;
    // Without a selection the call returns false but still fills in the full 7 x 5 extent, so
    // callers can work on the whole picture.
    EXPECT_FALSE(image.GetSelectionBounds(nullptr, l, t, r, b));
    EXPECT_EQ(r, 7);
    EXPECT_EQ(b, 5);

    doc.SetSelectionChannel(CreateSelectionChannel(20, 20, &doc));
    CChannel* selection = doc.GetSelectionChannel();
    EXPECT_FALSE(image.GetSelectionBounds(&doc, l, t, r, b)); // empty selection
    selection->GetMask()->SetPixel(3, 4, 255);
    selection->GetMask()->SetPixel(12, 6, 255);
    // The mask was written directly, so bounds the channel worked out earlier must be dropped
    // before they are asked for again.
    selection->InvalidateBounds();
    image.SetLayerOffset(2, 1);
    // The mask's bounds are 3 to 13 and 4 to 7 in document coordinates. Subtracting the layer
    // offset (2, 1) gives 1 to 11 and 3 to 6, which are then cut to the 7 x 5 picture.
    ASSERT_TRUE(image.GetSelectionBounds(&doc, l, t, r, b));
    EXPECT_EQ(l, 1);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(r, 7); // 13 - 2 clamped to the width
    EXPECT_EQ(b, 5); // 7 - 1 clamped to the height
    // For the selection's own mask the answer is false with the full width of 20, so a selection
    // does not limit work on itself.
    EXPECT_FALSE(selection->GetMask()->GetSelectionBounds(&doc, l, t, r, b));
    EXPECT_EQ(r, 20);
}

TEST(Undo, GroupsAreUndoneAsOne)
{
    RecordingDoc doc;
    CDibImage& image = *doc.GetImage();
    makeSample(image, 24);
    const auto pixels = testsupport::BlockBytes(image.GetHandle());
    // The start marker has to come before the steps and the end marker after them, since together
    // they enclose what one undo takes back.
    doc.PushUndoById(0, nullptr, 0, kUndoGroupStart, 0, 1, nullptr, nullptr);
    // The empty rectangle stands for the whole picture, as the full restoration below shows. The
    // flips record nothing themselves, so each needs its step pushed first.
    image.PushUndo(0, 1, RECT{0, 0, 0, 0});
    image.FlipVertical(nullptr);
    image.PushUndo(0, 1, RECT{0, 0, 0, 0});
    image.FlipHorizontal(nullptr);
    doc.PushUndoById(0, nullptr, 0, kUndoGroupEnd, 0, 1, nullptr, nullptr);
    EXPECT_EQ(doc.GetChangeCount(), 2); // the markers are no changes
    // One call takes back both flips and removes the markers with them, leaving the list empty.
    doc.UndoSteps(0, 0, nullptr);
    EXPECT_TRUE(doc.UndoList().empty());
    EXPECT_EQ(testsupport::BlockBytes(image.GetHandle()), pixels);
}
