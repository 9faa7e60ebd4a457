// The Image Information texts of a document, and its comment kept as a "comment" block with
// its terminating zero.
#include "engine/dialogs/document/ImageInformation.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

class ImageInformation : public layertest::CanvasFixture {
protected:
    std::string commentBytes()
    {
        int size = 0;
        const std::uint8_t* bytes = doc.FindDataBlock("comment", &size);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)) : "(none)";
    }
};

TEST_F(ImageInformation, SizeInPixelsInchesAndCentimetresOnTheScreenResolution)
{
    newCanvas(800, 600, platform::RGB(255, 255, 255));
    EXPECT_EQ(MakeImageInfoTexts(doc, true, 96, 96).dimensions,
        "800 x 600 pixels  8.333 x 6.250 inches\n21.167 x 15.875 cm");
    // The document's own resolution plays no part in the sizes; it has its own row.
    doc.resolutionX = 300;
    const ImageInfoTexts texts = MakeImageInfoTexts(doc, true, 72, 144);
    EXPECT_EQ(texts.dimensions, "800 x 600 pixels  11.111 x 4.167 inches\n28.222 x 10.583 cm");
    EXPECT_EQ(texts.resolution, "300");
}

TEST_F(ImageInformation, FactsOfLayersSelectionChannelsAndPath)
{
    newCanvas(40, 30, platform::RGB(255, 255, 255));
    ImageInfoTexts texts = MakeImageInfoTexts(doc, true, 96, 96);
    EXPECT_EQ(texts.layers, "1");
    EXPECT_EQ(texts.floatingLayer, "None");
    EXPECT_EQ(texts.selection, "None");
    EXPECT_EQ(texts.channels, "None");
    EXPECT_EQ(texts.path, "None");
    EXPECT_EQ(texts.buffer, "None");

    for (int i = 0; i < 2; ++i) {
        doc.selection->CombineRect(kChannelReplace, 2, 2, 6, 6);
        doc.OnSaveToChannel();
    }
    doc.ActivateChannel(nullptr);
    texts = MakeImageInfoTexts(doc, true, 96, 96);
    EXPECT_EQ(texts.channels, "2");
    EXPECT_EQ(texts.selection, "Yes");

    // A floating text layer over the selection: in an editing view it stands in for the
    // selection and leaves the layer count; without one the selection shows as it is.
    CSprite* floating = CreateLayer(layertest::Patterned(8, 6, true), "float", 100, 0, &doc);
    doc.AddLayer(floating, 0);
    floating->kind = kLayerText;
    doc.floatingLayer = floating;
    texts = MakeImageInfoTexts(doc, true, 96, 96);
    EXPECT_EQ(texts.floatingLayer, "Text");
    EXPECT_EQ(texts.selection, "None");
    EXPECT_EQ(texts.layers, "1");
    floating->kind = kLayerImage;
    EXPECT_EQ(MakeImageInfoTexts(doc, true, 96, 96).floatingLayer, "Image");
    texts = MakeImageInfoTexts(doc, false, 96, 96);
    EXPECT_EQ(texts.floatingLayer, "None");
    EXPECT_EQ(texts.selection, "Yes");
    doc.floatingLayer = nullptr;
}

TEST_F(ImageInformation, TheCommentIsKeptWithItsTerminator)
{
    newCanvas(20, 20, platform::RGB(255, 255, 255));
    doc.dataBlocks.Clear();
    EXPECT_EQ(MakeImageInfoTexts(doc, true, 96, 96).comment, "");
    StoreImageComment(doc, "");
    EXPECT_EQ(commentBytes(), std::string(1, '\0')) << "an empty comment still makes the block";
    StoreImageComment(doc, "taken at dawn");
    EXPECT_EQ(commentBytes(), std::string("taken at dawn") + '\0');
    EXPECT_EQ(doc.dataBlocks.Blocks().size(), 1u) << "the block is replaced, not added again";
    EXPECT_EQ(MakeImageInfoTexts(doc, true, 96, 96).comment, "taken at dawn");

    // A block read from a file may lack the terminator; the text ends with the block.
    doc.SetDataBlockData("comment", "abc", 3);
    EXPECT_EQ(MakeImageInfoTexts(doc, true, 96, 96).comment, "abc");
    const std::string large(1 << 20, 'c');
    StoreImageComment(doc, large);
    EXPECT_EQ(commentBytes().size(), large.size() + 1);
    EXPECT_EQ(MakeImageInfoTexts(doc, true, 96, 96).comment, large);
}

} // namespace
} // namespace engine
