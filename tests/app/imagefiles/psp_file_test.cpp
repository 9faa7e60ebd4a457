// Paint Shop Pro: files built here block by block in the old and the new layout, with plain, run-
// length and deflated channels, hidden and unsupported layers, the JPEG composite, the document's
// resolution, comment and tube blocks, and the files the reader must refuse.
#include "app/imagefiles/PspFile.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/JpegFile.h"
#include "image_file_test_support.h"
#include "tests/crashers.h"
#include "tests/support/psp_builder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;
using namespace pspbuild;

namespace {

// Fixture for the tests that build a picture in memory. A PspBuilder or raw bytes go through Read,
// which puts them on disk and hands the path to the reader; the test then compares pixels, depth
// and document fields, or expects null where the file must be refused. GoogleTest makes a new
// fixture for each test, so no scratch folder object is shared between tests.
class PspFileTest : public ::testing::Test {
protected:
    std::unique_ptr<CDibImage> Read(const Bytes& bytes, ImageDocument* document = nullptr)
    {
        // Each call reuses this one name, so a second Read in a test replaces the file of the
        // first. The images already returned are unaffected by what the tests do next, since they
        // check pixels and not the path.
        const std::string path = scratch_.File("hand.psp");
        WriteBytes(path, AsString(bytes));
        // The reader returns a raw pointer that the caller owns, and null for a refused file. The
        // unique_ptr frees the picture and lets tests check for refusal as a plain condition.
        return std::unique_ptr<CDibImage>(ReadPspFile(path, document));
    }
    ScratchFolder scratch_;
};

// Gives neighbouring pixels different colours, so a shifted, mirrored or badly padded row shows
// up. On the 5 x 3 canvas every component stays within a byte: (4, 2) gives RGB(160, 140, 160). On
// wider pictures the products pass 255, so colours there repeat.
COLORREF Pattern(int x, int y) { return RGB(x * 40, y * 70, 200 - x * 10); }

TEST_F(PspFileTest, LayoutsAndCompressionsGiveTheLayersFlattened)
{
    // Width 5: plain rows take 8 bytes. The hidden red layer on top must not show; the blue one in
    // an unsupported mode (hard light) is left out; the green 2 x 1 layer sits at (1, 1).
    for (int major : { 3, 5 })
        for (Compression compression : { kNone, kRle, kLz77 }) {
            SCOPED_TRACE(testing::Message() << "major " << major << " compression " << compression);
            PspBuilder file(major, compression);
            Layer background = RgbLayer(0, 0, 5, 3, Pattern);
            Layer green = RgbLayer(1, 1, 2, 1, [](int, int) { return RGB(0, 255, 0); });
            Layer hidden = RgbLayer(0, 0, 5, 3, [](int, int) { return RGB(255, 0, 0); });
            hidden.visible = 0;
            Layer hardLight = RgbLayer(0, 0, 5, 3, [](int, int) { return RGB(0, 0, 255); });
            hardLight.blend = 11;
            // Layers are stored from the bottom up.
            std::vector<Layer> layers = { background, green, hidden, hardLight };
            // The raster layer type is 0 in the old layout and 1 in the new one. The loop changes
            // the copies in the vector, which are the ones handed to the builder.
            if (file.Old())
                for (Layer& l : layers)
                    l.type = 0;
            file.Attributes(5, 3, 24).Layers(layers);
            std::unique_ptr<CDibImage> image = Read(file.Data());
            ASSERT_TRUE(image);
            EXPECT_EQ(image->GetDepth(), 24);
            ASSERT_EQ(image->GetSize().cx, 5);
            ASSERT_EQ(image->GetSize().cy, 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    // The green layer covers x 1 and 2 of row 1 only. The red and the blue layer
                    // each span the whole canvas, so if either were drawn, pixels outside the
                    // green would fail too.
                    const COLORREF expected = y == 1 && (x == 1 || x == 2) ? RGB(0, 255, 0) : Pattern(x, y);
                    EXPECT_EQ(DibColourAt(image->GetHandle(), x, y), expected) << x << "," << y;
                }
        }
}

TEST_F(PspFileTest, TransparencyMasksEmptyLayersAndHiddenFiles)
{
    // A half-transparent white layer over black, and an empty layer that adds nothing.
    PspBuilder file(5, kRle);
    Layer black = RgbLayer(0, 0, 2, 1, [](int, int) { return RGB(0, 0, 0); });
    Layer white = RgbLayer(0, 0, 2, 1, [](int, int) { return RGB(255, 255, 255); });
    white.bitmapCount = 2;
    // One opacity sample for each pixel: 255 keeps the white at x 0, and 0 lets the black below
    // show at x 1. The bitmap count above goes to 2 because the layer now holds a mask beside its
    // colours.
    white.channels.push_back({ 1, 0, { 255, 0 } });
    Layer empty;
    empty.right = 0;
    // The bottom edge lies beyond the one-row canvas while the layer has no width, so the reader
    // must treat a layer as empty when just one of its sides is.
    empty.bottom = 5;
    file.Attributes(2, 1).Layers({ black, white, empty });
    std::unique_ptr<CDibImage> image = Read(file.Data());
    ASSERT_TRUE(image);
    EXPECT_EQ(DibColourAt(image->GetHandle(), 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(DibColourAt(image->GetHandle(), 1, 0), RGB(0, 0, 0));

    // Every layer hidden: no picture.
    PspBuilder hidden(5, kNone);
    // The first builder has already been read, so changing this layer now affects only the second
    // file. With no composite to stand in, a file whose layers are all hidden gives null.
    black.visible = 0;
    hidden.Attributes(2, 1).Layers({ black });
    EXPECT_FALSE(Read(hidden.Data()));
}

TEST_F(PspFileTest, GreyAndIndexedPictures)
{
    PspBuilder grey(5, kLz77);
    Layer g;
    g.right = 3;
    g.bottom = 1;
    g.channels = { { 0, 0, { 0, 128, 255 } } };
    // The last argument marks the picture as grey. No palette block is added, so sample 128 must
    // come out as RGB(128, 128, 128) by itself.
    grey.Attributes(3, 1, 8, 1).Layers({ g });
    std::unique_ptr<CDibImage> greyImage = Read(grey.Data());
    ASSERT_TRUE(greyImage);
    EXPECT_EQ(greyImage->GetDepth(), 8);
    EXPECT_EQ(DibColourAt(greyImage->GetHandle(), 1, 0), RGB(128, 128, 128));

    // The palette's entries: bytes 0, 1 and 2 are blue, green and red.
    auto palette = [](bool old, std::uint32_t count) {
        Bytes p;
        // The new layout has a 32-bit 8 ahead of the entry count; the old one starts with the
        // count directly.
        if (!old) {
            Put<std::uint32_t>(p, 8);
            Put(p, count);
        } else {
            Put(p, count);
        }
        // Entry i is blue i, green 255 - i and red 7, so index 5 reads as RGB(7, 250, 5) and index
        // 255 as RGB(7, 0, 255). In the 257-entry table the last entry wraps to the bytes of entry
        // 0, which does not matter because that file must be refused.
        for (std::uint32_t i = 0; i < count; ++i)
            p.insert(p.end(), { std::uint8_t(i), std::uint8_t(255 - i), 7, 0 });
        return p;
    };
    for (int major : { 3, 5 }) {
        SCOPED_TRACE(major);
        PspBuilder indexed(major, kNone);
        Layer l = g;
        l.type = major < 4 ? 0 : 1;
        // The samples are palette indices here, and they include both ends of the table.
        l.channels = { { 0, 0, { 0, 5, 255 } } };
        indexed.Attributes(3, 1, 8).Add(2, palette(major < 4, 256)).Layers({ l });
        std::unique_ptr<CDibImage> image = Read(indexed.Data());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetDepth(), 8);
        EXPECT_EQ(DibColourAt(image->GetHandle(), 1, 0), RGB(7, 250, 5));
        EXPECT_EQ(DibColourAt(image->GetHandle(), 2, 0), RGB(7, 0, 255));
        // Same layer and attributes as the file that loads, with one palette entry more than 8-bit
        // indices can reach, so the count alone explains the refusal.
        PspBuilder tooMany(major, kNone);
        tooMany.Attributes(3, 1, 8).Add(2, palette(major < 4, 257)).Layers({ l });
        EXPECT_FALSE(Read(tooMany.Data()));
    }
}

// A file laid out by the format's own description, not by this program's builder: its palette
// entries are colour table quads, blue first. Opened as the program opens a picture.
TEST_F(PspFileTest, AnIndexedFileOpensInItsPaletteColours)
{
    // Listed by index. Entries 0 and 1, and 2 and 3, are each other's colours with red and blue
    // exchanged, so a reader that mixes up the quad order returns the neighbour's colour. The
    // picture is 4 pixels to a row: index 5 is at (1, 1).
    const COLORREF colours[8] = { RGB(200, 30, 10), RGB(10, 30, 200), RGB(250, 128, 0), RGB(0, 128, 250),
        RGB(255, 0, 255), RGB(20, 220, 90), RGB(120, 60, 30), RGB(255, 255, 255) };
    CImageDoc document;
    ASSERT_EQ(document.GetImage()->LoadFile(DataFile("psp/indexed8.psp"), 213, 0), 1);
    const HGLOBAL dib = document.GetImage()->GetHandle();
    EXPECT_EQ(document.GetImage()->GetDepth(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(DibColourAt(dib, i % 4, i / 4), colours[i]) << "index " << i;
}

TEST_F(PspFileTest, DocumentGetsResolutionCommentAndTube)
{
    // A creator field is a four-byte marker, a 16-bit id, a 32-bit length and the text. "Harbour"
    // makes 4 + 2 + 4 + 7 = 17 bytes.
    auto field = [](std::uint16_t id, const std::string& text) {
        Bytes f = { '~', 'F', 'L', 0 };
        Put(f, id);
        Put(f, std::uint32_t(text.size()));
        Put(f, text.data(), text.size());
        return f;
    };
    Bytes creator = field(0, "Harbour");
    Append(creator, field(1, "abcd")); // a date, not used
    // The explicit length of 14 keeps the terminating zero in the field. The expected comment has
    // none between its lines, so the reader must drop it, while "Harbour" shows that text without
    // one is accepted too.
    Append(creator, field(5, std::string("Evening light\0", 14)));
    // An id the reader does not use; it must be stepped over by its length without adding to the
    // comment.
    Append(creator, field(42, "skipped"));
    auto tube = [](std::int32_t columns, std::int32_t rows) {
        Bytes t;
        Put<std::uint16_t>(t, 1);
        t.insert(t.end(), 513, 0);
        for (std::int32_t v : { 100, columns, rows, 8, 1, 2 })
            Put(t, v);
        return t;
    };
    PspBuilder file(5, kNone);
    // 28.35 per centimetre is 72 per inch.
    file.Attributes(400, 100, 24, 0, 28.35, 2).Add(1, creator).Add(11, tube(4, 2));
    file.Layers({ RgbLayer(0, 0, 400, 100, Pattern) });
    CImageDoc document;
    ASSERT_TRUE(Read(file.Data(), &document));
    EXPECT_EQ(document.m_resolutionX, 72);
    EXPECT_EQ(document.m_resolutionY, 72);
    const NamedDataBlock* comment = document.FindMetadataBlock("comment");
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->flags, 1);
    const std::string expectedComment = "Harbour\nEvening light\n";
    // The stored block includes a closing zero byte, so the comparison covers the size of the data
    // as well as the text: 22 characters and the zero.
    EXPECT_EQ(std::string(comment->data.begin(), comment->data.end()), expectedComment + '\0');
    const NamedDataBlock* pipe = document.FindMetadataBlock("brush-pipe-parameters");
    ASSERT_NE(pipe, nullptr);
    // The cell size is the canvas divided by the grid: 400 / 4 columns is 100 wide and 100 / 2
    // rows is 50 high. Comparing as a C string relies on the block ending in a zero byte.
    EXPECT_STREQ(reinterpret_cast<const char*>(pipe->data.data()),
        "ncells:8 cellwidth:100 cellheight:50 step:100 dim:1 cols:4 rows:2 placement:constant rank0:8 sel0:angular");

    // A tube without columns or rows keeps the canvas's side as its cell's.
    PspBuilder zero(5, kNone);
    // Zero columns and rows must not be divided by. The layer is only 1 x 1, so the expected 400
    // by 100 can come only from the canvas.
    zero.Attributes(400, 100).Add(11, tube(0, 0)).Layers({ RgbLayer(0, 0, 1, 1, Pattern) });
    CImageDoc second;
    ASSERT_TRUE(Read(zero.Data(), &second));
    ASSERT_NE(second.FindMetadataBlock("brush-pipe-parameters"), nullptr);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(second.FindMetadataBlock("brush-pipe-parameters")->data.data()))
                  .find("cellwidth:400 cellheight:100"),
        std::string::npos);

    // Without a document the creator and tube blocks are not looked at.
    EXPECT_TRUE(Read(file.Data()));
}

TEST_F(PspFileTest, JpegCompositeAheadOfTheLayersIsThePicture)
{
    const Bytes jpeg = AsBytes(ReadBytes(DataFile("imagefiles/jpeg_app.jpg")));
    // JPEG is lossy, so the expected pixels come from the program's own decoder run on the same
    // bytes, not from fixed colours.
    Handle expected(DecodeJpegMemory(jpeg.data(), jpeg.size()));
    ASSERT_NE(expected.h, nullptr);
    const int width = DibHandleWidth(expected.h), height = DibHandleHeight(expected.h);

    PspBuilder first(5, kNone);
    // The layer bank after it is not read: its lying layer would refuse the file.
    Layer lying = RgbLayer(0, 0, 1, 1, Pattern);
    // An invalid channel type, as in the refusal cases further down, so getting a picture at all
    // proves that reading stopped at the composite.
    lying.channels[0].channelType = 9;
    first.Attributes(width, height).Add(16, CompositeBank(jpeg)).Layers({ lying });
    std::unique_ptr<CDibImage> image = Read(first.Data());
    ASSERT_TRUE(image);
    EXPECT_EQ(DibToRgb(image->GetHandle()), DibToRgb(expected.h));

    // Layers read before the bank win; when they show nothing the composite stands in.
    PspBuilder after(5, kNone);
    // Despite its name this layer is still visible for the first file; it is switched off only
    // after that file has been read.
    Layer hidden = RgbLayer(0, 0, 1, 1, Pattern);
    after.Attributes(width, height).Layers({ hidden }).Add(16, CompositeBank(jpeg));
    image = Read(after.Data());
    ASSERT_TRUE(image);
    EXPECT_EQ(DibColourAt(image->GetHandle(), 0, 0), Pattern(0, 0));
    PspBuilder hiddenFirst(5, kNone);
    hidden.visible = 0;
    hiddenFirst.Attributes(width, height).Layers({ hidden }).Add(16, CompositeBank(jpeg));
    image = Read(hiddenFirst.Data());
    ASSERT_TRUE(image);
    EXPECT_EQ(DibToRgb(image->GetHandle()), DibToRgb(expected.h));
}

TEST_F(PspFileTest, BadFilesAreRefused)
{
    const Layer good = RgbLayer(0, 0, 2, 2, Pattern);
    // Adds the attributes and a good layer, then returns the builder so that a case can append
    // blocks or damage the finished bytes.
    auto sound = [&](PspBuilder& f) -> PspBuilder& { return f.Attributes(2, 2).Layers({ good }); };
    // Each case alters one thing in a file that would otherwise load. The bytes are made inside
    // the loop, so a failure while building is reported under the case's name.
    struct Case {
        const char* what;
        std::function<Bytes()> make;
    } cases[] = {
        { "major version 2", [&] { PspBuilder f(2, kNone); f.Attributes(2, 2).Layers({ good }); return f.Data(); } },
        { "first block not the attributes", [&] { PspBuilder f(5, kNone); f.Add(1, {}); sound(f); return f.Data(); } },
        { "second attributes block", [&] { PspBuilder f(5, kNone); sound(f).Attributes(2, 2); return f.Data(); } },
        { "attributes of 37 bytes",
            [&] { PspBuilder f(5, kNone); f.Attributes(2, 2, 24, 0, 72, 1, 37).Layers({ good }); return f.Data(); } },
        { "compression 3", [&] { PspBuilder f(5, Compression(3)); sound(f); return f.Data(); } },
        { "depth 16", [&] { PspBuilder f(5, kNone); f.Attributes(2, 2, 16).Layers({ good }); return f.Data(); } },
        { "wrong block marker",
            [&] { PspBuilder f(5, kNone); sound(f); Bytes d = f.Data(); d[36] = '#'; return d; } },
        { "short block header",
            [&] { PspBuilder f(5, kNone); sound(f); Bytes d = f.Data(); d.insert(d.end(), { '~', 'B', 'K' }); return d; } },
        { "no layer bank", [&] { PspBuilder f(5, kNone); f.Attributes(2, 2); return f.Data(); } },
        { "bank without raster layers",
            [&] { PspBuilder f(5, kNone); Layer v = good; v.type = 2; f.Attributes(2, 2).Layers({ v }); return f.Data(); } },
        { "channel type 4",
            [&] { PspBuilder f(5, kNone); Layer l = good; l.channels[0].channelType = 4; f.Attributes(2, 2).Layers({ l }); return f.Data(); } },
        { "bitmap type 3",
            [&] { PspBuilder f(5, kNone); Layer l = good; l.channels[0].bitmapType = 3; f.Attributes(2, 2).Layers({ l }); return f.Data(); } },
        { "deflated channel that ends early",
            [&] {
                PspBuilder f(5, kLz77);
                Layer l = good;
                // Only the third channel is short, so the reader gets through two good ones before
                // it must give up the whole picture.
                l.channels[2].samples = { 1, 2, 3 }; // a 2 x 2 layer needs four
                f.Attributes(2, 2).Layers({ l });
                return f.Data();
            } },
        { "run-length channel cut short",
            [&] {
                PspBuilder f(5, kRle);
                Layer l = good;
                // With a single channel left, no other channel follows the short one in its layer.
                l.channels.resize(1);
                l.channels[0].samples = { 1, 2, 3 }; // a 2 x 2 layer needs four
                f.Attributes(2, 2).Layers({ l });
                return f.Data();
            } },
        { "layer far larger than its data",
            [&] {
                PspBuilder f(5, kNone);
                Layer l = good;
                // Claims 64 million pixels with no channel data behind them, on a 2 x 2 canvas.
                l.right = 8000;
                l.bottom = 8000;
                l.channels.clear();
                f.Attributes(2, 2).Layers({ l });
                return f.Data();
            } },
        { "creator field with a wrong marker",
            [&] { PspBuilder f(5, kNone); f.Attributes(2, 2).Add(1, { '~', 'F', 'X', 0, 0, 0, 0, 0, 0, 0 }).Layers({ good }); return f.Data(); } },
        { "short tube", [&] { PspBuilder f(5, kNone); f.Attributes(2, 2).Add(11, Bytes(100, 0)).Layers({ good }); return f.Data(); } },
        { "composite bank with another block",
            [&] {
                Bytes bank;
                Put<std::uint32_t>(bank, 8);
                Put<std::uint32_t>(bank, 1);
                // A block of another kind where the composite should be. Good layers follow, so
                // the refusal shows that a bad bank is not passed over in favour of them.
                Append(bank, PspBuilder::Block(false, 9, Bytes(30, 0)));
                PspBuilder f(5, kNone);
                f.Attributes(2, 2).Add(16, bank).Layers({ good });
                return f.Data();
            } },
        { "palette beyond its block",
            [&] { PspBuilder f(5, kNone); Bytes p; Put<std::uint32_t>(p, 8); Put<std::uint32_t>(p, 4); f.Attributes(2, 2, 8).Add(2, p).Layers({ good }); return f.Data(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImageDoc document;
        // The document is needed: without one the creator and tube blocks are not looked at, and
        // the cases that damage them would load.
        EXPECT_FALSE(Read(c.make(), &document));
    }
    // The same builders make a sound file.
    PspBuilder f(5, kNone);
    // The control for the table: unaltered, the same blocks load, so the refusals come from the
    // alterations.
    EXPECT_TRUE(Read(sound(f).Data()));
    EXPECT_FALSE(Read(AsBytes("Paint Shop Pro Image File\n")));
    EXPECT_FALSE(ReadPspFile(scratch_.File("missing.psp"), nullptr));
}

TEST_F(PspFileTest, LoadFileTakesTheFlattenedPicture)
{
    PspBuilder file(5, kRle);
    // Unit 1 is per inch, so 300 reaches the document unconverted, unlike the per-centimetre value
    // in the document test.
    file.Attributes(5, 3, 24, 0, 300, 1).Layers({ RgbLayer(0, 0, 5, 3, Pattern) });
    const std::string path = scratch_.File("photo.psp");
    WriteBytes(path, AsString(file.Data()));
    CImageDoc document;
    ASSERT_EQ(document.GetImage()->LoadFile(path, 213, 0), 1);
    EXPECT_EQ(document.GetImage()->GetDepth(), 24);
    // The corner farthest from the origin, right only if every row and column before it was placed
    // correctly.
    EXPECT_EQ(DibColourAt(document.GetImage()->GetHandle(), 4, 2), Pattern(4, 2));
    EXPECT_EQ(document.m_resolutionX, 300);
    EXPECT_EQ(document.m_fileType, 213);
}

TEST(PspFile, FuzzedCrashersFailCleanly)
{
    for (const std::string& file : CrasherFiles("psp")) {
        SCOPED_TRACE(file);
        // Either a picture or null is acceptable here; what counts is that the run ends and that
        // no single allocation passes the limit. When no measurement is available, value_or(0)
        // lets the size check pass.
        const auto largest = LargestAllocation([&] {
            CImageDoc document;
            delete ReadPspFile(file, &document);
        });
        EXPECT_LE(largest.value_or(0), kCrasherAllocationLimit);
    }
}

} // namespace
