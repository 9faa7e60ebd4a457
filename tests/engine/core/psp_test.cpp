// The engine's Paint Shop Pro reader: one picture in the old and the new layout with every
// compression, the document's comment, tube, resolution and alpha channels, the JPEG composite,
// and files that must be refused.
#include "engine/core/PspFile.h"

#include "engine/core/JpegFile.h"
#include "fixtures.h"
#include "tests/support/psp_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace enginetest;
using namespace pspbuild;
using engine::CDibImage;
using platform::COLORREF;
using platform::RGB;

namespace {

// Each component stays within a byte for x up to 6 and y up to 3, which covers the 5 x 3 picture;
// (4, 2) gives (160, 140, 160).
COLORREF Pattern(int x, int y) { return RGB(x * 40, y * 70, 200 - x * 10); }

// Returns the block's bytes with any terminating zero included, which is why the expected strings
// end in an explicit '\0'. A missing block gives "(none)", so the comparison fails with a readable
// message instead of a null access.
std::string NamedBlockText(DocumentDouble& document, const char* name)
{
    const platform::NamedDataBlock* block = document.blocks.FindBlock(name);
    if (!block)
        return "(none)";
    const auto& bytes = block->Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// A tube block: version, name, step, columns, rows, cells, placement and selection.
Bytes Tube(std::int32_t step, std::int32_t columns, std::int32_t rows, std::int32_t cells, std::int32_t placement,
    std::int32_t selection)
{
    Bytes t;
    Put<std::uint16_t>(t, 1);
    // The name field has a fixed size and is left as zeros, so the tube has an empty name.
    t.insert(t.end(), 513, 0);
    // These values have no tags in the file, so their order in the list is what gives them their
    // meaning.
    for (std::int32_t v : { step, columns, rows, cells, placement, selection })
        Put(t, v);
    return t;
}

Bytes CreatorField(std::uint16_t id, const std::string& text)
{
    Bytes f = { '~', 'F', 'L', 0 };
    Put(f, id);
    // The text is stored by length without a terminator; the reader has to add the separators
    // found in the "comment" block.
    Put(f, std::uint32_t(text.size()));
    Put(f, text.data(), text.size());
    return f;
}

class PspReaderTest : public ReaderTest {
protected:
    std::unique_ptr<CDibImage> Read(const Bytes& bytes, bool withDocument = false)
    {
        return std::unique_ptr<CDibImage>(
            engine::ReadPspFile(WriteInput(bytes, "hand.psp"), withDocument ? Document() : nullptr));
    }
};

TEST_F(PspReaderTest, OldAndNewLayoutsGiveTheSamePicture)
{
    // On a 5 x 3 pattern: a green 2 x 1 layer at (1, 1), a hidden red layer, a blue one in hard
    // light (a mode the engine does not have, so hidden) and a white one at opacity 128 covering
    // the bottom row.
    for (Compression compression : { kNone, kRle, kLz77 }) {
        SCOPED_TRACE(compression);
        // Index 0 collects the old layout's pixels and index 1 the new one's. Declared inside the
        // loop, both start empty for each compression.
        std::vector<COLORREF> pictures[2];
        for (int major : { 3, 5 }) {
            PspBuilder file(major, compression);
            Layer green = RgbLayer(1, 1, 2, 1, [](int, int) { return RGB(0, 255, 0); });
            Layer hidden = RgbLayer(0, 0, 5, 3, [](int, int) { return RGB(255, 0, 0); });
            hidden.visible = 0;
            Layer hardLight = RgbLayer(0, 0, 5, 3, [](int, int) { return RGB(0, 0, 255); });
            hardLight.blend = 11;
            Layer half = RgbLayer(0, 2, 5, 1, [](int, int) { return RGB(255, 255, 255); });
            half.opacity = 128;
            std::vector<Layer> layers = { RgbLayer(0, 0, 5, 3, Pattern), green, hidden, hardLight, half };
            // The number for an ordinary layer depends on the layout, 0 in the old and 1 in the
            // new, so it is set after the layers are built.
            for (Layer& l : layers)
                l.type = file.Old() ? 0 : 1;
            file.Attributes(5, 3, 24).Layers(layers);
            std::unique_ptr<CDibImage> image = Read(file.Data());
            ASSERT_TRUE(image);
            EXPECT_EQ(image->GetBitCount(), 24);
            ASSERT_EQ(image->width, 5);
            ASSERT_EQ(image->height, 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    pictures[major == 5].push_back(At(*image, x, y));
        }
        EXPECT_EQ(pictures[0], pictures[1]);
        // Pixels are stored by rows of 5, so 5 + 1 is (1, 1), inside the green layer. The next
        // check, (3, 1), lies just past it and must show the plain pattern, which proves that the
        // hidden and the hard light layers left no trace.
        EXPECT_EQ(pictures[1][5 + 1], RGB(0, 255, 0));
        EXPECT_EQ(pictures[1][5 + 3], Pattern(3, 1));
        const COLORREF blended = pictures[1][10 + 4], under = Pattern(4, 2);
        // At (4, 2) the pattern's red is 160, so the white layer at 128 gives 160 + 95 * 128 / 255
        // = 207.
        EXPECT_NEAR(platform::GetRValue(blended), platform::GetRValue(under) + (255 - platform::GetRValue(under)) * 128 / 255, 1);
        EXPECT_NEAR(platform::GetBValue(blended), platform::GetBValue(under) + (255 - platform::GetBValue(under)) * 128 / 255, 1);
    }
}

// A file laid out by the format's own description, not by the test builder, opened as the
// editor opens a picture: the colours the main program shows for the same file.
TEST_F(PspReaderTest, AnIndexedFileOpensInItsPaletteColours)
{
    const COLORREF colours[8] = { RGB(200, 30, 10), RGB(10, 30, 200), RGB(250, 128, 0), RGB(0, 128, 250),
        RGB(255, 0, 255), RGB(20, 220, 90), RGB(120, 60, 30), RGB(255, 255, 255) };
    CDibImage image;
    ASSERT_EQ(image.LoadFile(TESS_TEST_DATA "/psp/indexed8.psp", 211, 0), 1);
    // Pixel i holds palette index i, four to a row: index 5 is at (1, 1) and must be (20, 220,
    // 90).
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(At(image, i % 4, i / 4), colours[i]) << "index " << i;
}

TEST_F(PspReaderTest, DocumentGetsResolutionCommentTubeAndAlphaChannels)
{
    Bytes creator = CreatorField(0, "Harbour");
    Append(creator, CreatorField(5, "Evening light"));
    PspBuilder file(5, kRle);
    // 28.35 per centimetre: 72.01 per inch.
    file.Attributes(300, 200, 24, 0, 28.35, 2).Add(1, creator).Add(11, Tube(50, 3, 2, 6, 1, 1));
    file.Layers({ RgbLayer(0, 0, 300, 200, Pattern) });
    // An alpha channel named "Sky" over the rectangle (2, 1) to (4, 2).
    Bytes alpha;
    Bytes record;
    const std::string name = "Sky";
    // The record is a name by length followed by two rectangles; the loop below writes the same
    // one for both.
    Put<std::uint16_t>(record, std::uint16_t(name.size()));
    Put(record, name.data(), name.size());
    for (int r = 0; r < 2; ++r)
        for (std::int32_t v : { 2, 1, 4, 2 })
            Put(record, v);
    // The stored size counts its own 4 bytes as well as the record. The 8 written after the record
    // works the same way: 4 bytes of length and two 16-bit values.
    Put(alpha, std::uint32_t(record.size() + 4));
    Append(alpha, record);
    Put<std::uint32_t>(alpha, 8);
    Put<std::uint16_t>(alpha, 1);
    Put<std::uint16_t>(alpha, 1);
    Append(alpha, file.ChannelBlock({ 0, 0, { 90, 91 } }, 2, 1));
    // The channel's block is wrapped in an outer block with id 7, so the reader must descend two
    // levels to reach the samples.
    file.Add(7, PspBuilder::Block(false, 8, alpha));

    ASSERT_TRUE(Read(file.Data(), true));
    EXPECT_EQ(document.x, 72);
    EXPECT_EQ(document.y, 72);
    // Each creator field ends in a newline. The '\0' is added separately because a literal with a
    // zero inside would be cut short when turned into a string.
    EXPECT_EQ(NamedBlockText(document, "comment"), std::string("Harbour\nEvening light\n") + '\0');
    EXPECT_EQ(document.blocks.FindBlock("comment")->flags, 1);
    // The cell size is derived from the picture: 300 / 3 columns and 200 / 2 rows are both 100.
    // Placement 1 reads as "constant" and selection 1 as "incremental".
    EXPECT_EQ(NamedBlockText(document, "brush-pipe-parameters"),
        std::string("ncells:6 cellwidth:100 cellheight:100 step:50 dim:1 cols:3 rows:2 placement:constant rank0:6 "
                    "sel0:incremental")
            + '\0');
    ASSERT_EQ(document.channelNames, (std::vector<std::string> { "Sky" }));
    EXPECT_EQ(document.channelOpacities[0], 255);
    const std::vector<std::uint8_t>& plane = document.channels[0];
    // The channel is stored at the size of the whole picture, not of its own 2 x 1 rectangle. The
    // samples land in row 1 at columns 2 and 3, and the checks next to them and in the row above
    // find 0.
    ASSERT_EQ(plane.size(), 300u * 200u);
    EXPECT_EQ(plane[300 + 2], 90);
    EXPECT_EQ(plane[300 + 3], 91);
    EXPECT_EQ(plane[300 + 4], 0);
    EXPECT_EQ(plane[2], 0);

    // The defaults and their text.
    engine::BrushPipeParameters defaults;
    // A value other than the default, so the text below shows that the initializer overwrites the
    // step with 100.
    defaults.step = 7;
    engine::InitBrushPipeParameters(defaults);
    EXPECT_EQ(engine::BuildBrushPipeParameters(defaults),
        "ncells:1 cellwidth:1 cellheight:1 step:100 dim:1 cols:1 rows:1 placement:constant rank0:1 sel0:random");
}

TEST_F(PspReaderTest, JpegCompositeBeforeTheLayersIsThePicture)
{
    std::ifstream in(TESS_TEST_DATA "/imagefiles/jpeg_app.jpg", std::ios::binary);
    const Bytes jpeg { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    // Stops here if the sample could not be opened, since an empty buffer would make the later
    // failures misleading.
    ASSERT_FALSE(jpeg.empty());
    CDibImage expected;
    ASSERT_TRUE(expected.Attach(engine::DecodeJpegMemory(jpeg.data(), jpeg.size())));

    PspBuilder first(5, kNone);
    // The 1 x 1 layer differs from the JPEG, so matching pixels prove that the composite was used
    // and not the layers.
    first.Attributes(expected.width, expected.height).Add(16, CompositeBank(jpeg)).Layers({ RgbLayer(0, 0, 1, 1, Pattern) });
    std::unique_ptr<CDibImage> image = Read(first.Data());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, expected.width);
    // Every seventh pixel in both directions is enough to tell the pictures apart and keeps the
    // test short.
    for (int y = 0; y < expected.height; y += 7)
        for (int x = 0; x < expected.width; x += 7)
            EXPECT_EQ(At(*image, x, y), At(expected, x, y));

    PspBuilder after(5, kNone);
    after.Attributes(expected.width, expected.height).Layers({ RgbLayer(0, 0, 1, 1, Pattern) }).Add(16, CompositeBank(jpeg));
    image = Read(after.Data());
    ASSERT_TRUE(image);
    // With the layers ahead of the composite, the layers give the picture: the corner is the
    // pattern's (0, 0, 200).
    EXPECT_EQ(At(*image, 0, 0), Pattern(0, 0));
}

TEST_F(PspReaderTest, BadFilesAreRefused)
{
    const Layer good = RgbLayer(0, 0, 2, 2, Pattern);
    auto file = [&](int depth, const std::vector<Layer>& layers, Compression compression = kNone) {
        PspBuilder f(5, compression);
        f.Attributes(2, 2, std::uint16_t(depth)).Layers(layers);
        return f.Data();
    };
    ASSERT_TRUE(Read(file(24, { good })));
    Layer lying = good;
    lying.right = lying.bottom = 8000;
    lying.channels.clear();
    Layer shortChannel = good;
    // Three samples where a 2 x 2 layer needs four, so the data runs out inside a row under either
    // compression.
    shortChannel.channels[2].samples = { 1, 2, 3 };
    Layer badType = good;
    badType.channels[0].channelType = 4;
    // The good file serves twice: its first 36 bytes are the last case, and the loops at the end
    // cut it at every length.
    const Bytes whole = file(24, { good });
    const struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "4-bit picture", file(4, { good }) },
        { "layer far larger than its data", file(24, { lying }) },
        { "deflated channel that ends early", file(24, { shortChannel }, kLz77) },
        { "run-length channel that ends early", file(24, { shortChannel }, kRle) },
        { "channel type 4", file(24, { badType }) },
        { "signature only", Bytes(whole.begin(), whole.begin() + 36) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Read(c.bytes));
    }
    // Cuts through the attributes or a record fail; none reads past what is there.
    for (std::size_t size = 0; size < 100; ++size)
        EXPECT_FALSE(Read(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size)))) << size;
    // From 100 bytes on, a cut file may or may not give a picture, so the result is dropped; the
    // reader just has to return without crashing.
    for (std::size_t size = 100; size < whole.size(); ++size)
        Read(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size)));
}

} // namespace
