// What the border effects share: fills and erasures of the selected area for every fill kind,
// the edge band, the kept colours, undo groups closed on a failure, and the selection stash.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/EffectHelpers.h"
#include "engine/pixel/channel.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <new>
#include <string>

namespace engine {
namespace {

using Rgba = std::array<int, 4>; // red, green, blue, alpha

Rgba pixelOf(const CDibImage& image, int x, int y)
{
    COLORREF c = 0;
    image.GetPixelRGB(x, y, &c);
    return { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c),
        image.alpha ? image.GetAlpha(x, y) : 255 };
}

class EffectHelpersTest : public enginetest::EngineFixture {
protected:
    static constexpr int kW = 30, kH = 20;
    static constexpr COLORREF kPhoto = 0x204060; // red 0x60, green 0x40, blue 0x20

    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = GetEngineSettings();
        EngineSettings& s = GetEngineSettings();
        s.undoMode = 0; // unlimited: the steps are kept and can be looked at
        s.newDocumentSource = 2;
        s.backgroundColor = kPhoto;
        s.newCanvasWidth = kW, s.newCanvasHeight = kH;
        ASSERT_TRUE(doc.OnNewDocument());
        background = doc.layers.layers.front();
        s.foregroundColor = platform::RGB(10, 20, 30);
        s.backgroundColor = platform::RGB(200, 150, 100);
    }
    void TearDown() override
    {
        doc.DeleteContents();
        GetEngineSettings() = saved_;
        EngineFixture::TearDown();
    }

    // A transparent layer above the background, the size of the canvas.
    CSprite* addTransparentLayer()
    {
        auto image = NewLayerImage(kW, kH, 24, false);
        image->CreateAlpha(0);
        CSprite* layer = CreateLayer(image.release(), "top", 100, 0, &doc);
        doc.AddLayer(layer, -1);
        return layer;
    }

    CImageDoc doc;
    CSprite* background = nullptr;
    EngineSettings saved_;
};

TEST_F(EffectHelpersTest, FillSelectionLaysEachKindOverTheSelectedAreaOnly)
{
    struct Case {
        int kind;
        bool filled;
        Rgba inside;
    };
    const Case cases[] = {
        { kFillKindForeground, true, { 10, 20, 30, 255 } },
        { kFillKindBackground, true, { 200, 150, 100, 255 } },
        { 2, false, { 0x60, 0x40, 0x20, 255 } },
        { 3, false, { 0x60, 0x40, 0x20, 255 } },
        { kFillKindTransparent, true, { 0x60, 0x40, 0x20, 255 } }, // alpha 0 painted normally shows nothing
        { kFillKindWhite, true, { 255, 255, 255, 255 } },
        { 6, false, { 0x60, 0x40, 0x20, 255 } },
    };
    for (const Case& c : cases) {
        CDibImage* image = background->GetImage();
        image->FillColor(kPhoto);
        doc.selection->Clear(false);
        doc.selection->CombineRect(kChannelAdd, 5, 4, 10, 6);
        EXPECT_EQ(doc.FillSelection(image, c.kind), c.filled) << c.kind;
        EXPECT_EQ(pixelOf(*image, 5, 4), c.inside) << c.kind;
        EXPECT_EQ(pixelOf(*image, 14, 9), c.inside) << c.kind;
        EXPECT_EQ(pixelOf(*image, 15, 9), (Rgba { 0x60, 0x40, 0x20, 255 })) << c.kind;
        EXPECT_EQ(pixelOf(*image, 4, 4), (Rgba { 0x60, 0x40, 0x20, 255 })) << c.kind;
    }
    EXPECT_FALSE(doc.FillSelection(nullptr, kFillKindForeground));
    // A fill onto a transparent layer makes the filled part opaque.
    CSprite* top = addTransparentLayer();
    doc.selection->Clear(false);
    EXPECT_TRUE(doc.FillSelection(top->GetImage(), kFillKindForeground));
    EXPECT_EQ(pixelOf(*top->GetImage(), 0, 0), (Rgba { 10, 20, 30, 255 }));
    EXPECT_EQ(pixelOf(*top->GetImage(), kW - 1, kH - 1), (Rgba { 10, 20, 30, 255 }));
}

TEST_F(EffectHelpersTest, EraseSelectedAreaClearsTheSelectionOrEverything)
{
    CSprite* top = addTransparentLayer();
    CDibImage* image = top->GetImage();
    doc.FillSelection(image, kFillKindForeground);
    doc.selection->CombineRect(kChannelAdd, 0, 0, 3, 2);
    EXPECT_TRUE(doc.EraseSelectedArea(image));
    EXPECT_EQ(image->GetAlpha(2, 1), 0);
    EXPECT_EQ(image->GetAlpha(3, 1), 255);
    EXPECT_EQ(image->GetAlpha(2, 2), 255);
    doc.selection->Clear(false);
    EXPECT_TRUE(doc.EraseSelectedArea(image));
    EXPECT_EQ(image->GetAlpha(kW / 2, kH / 2), 0);
    EXPECT_FALSE(doc.EraseSelectedArea(nullptr));
}

TEST_F(EffectHelpersTest, EdgeBandIsTheBackgroundColourAlongTheEdges)
{
    for (int width : { 1, 3 }) {
        CSprite* top = addTransparentLayer();
        doc.FillEdgeBand(top, width);
        const CDibImage& image = *top->GetImage();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int fromEdge = std::min(std::min(x, y), std::min(kW - 1 - x, kH - 1 - y));
                const Rgba want = fromEdge < width ? Rgba { 200, 150, 100, 255 } : Rgba { 0, 0, 0, 0 };
                ASSERT_EQ(pixelOf(image, x, y), want) << width << " at " << x << "," << y;
            }
        EXPECT_TRUE(doc.selection->IsEmpty());
    }
    // A band of no width leaves the layer as it was (an empty selection stands for the whole
    // picture, so filling the inverted nothing would cover it all).
    CSprite* top = addTransparentLayer();
    doc.FillEdgeBand(top, 0);
    EXPECT_EQ(pixelOf(*top->GetImage(), 0, 0), (Rgba { 0, 0, 0, 0 }));
    EXPECT_EQ(pixelOf(*top->GetImage(), kW / 2, kH / 2), (Rgba { 0, 0, 0, 0 }));
}

TEST_F(EffectHelpersTest, ColoursAndUndoGroupsComeBackOnAFailure)
{
    const std::size_t before = doc.undoRecords().size();
    try {
        UndoGroupScope group(doc, 48070);
        SavedColours colours;
        GetEngineSettings().foregroundColor = 0x123456;
        GetEngineSettings().backgroundColor = 0x654321;
        doc.FillSelection(background->GetImage(), kFillKindForeground);
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(GetEngineSettings().foregroundColor, platform::RGB(10, 20, 30));
    EXPECT_EQ(GetEngineSettings().backgroundColor, platform::RGB(200, 150, 100));
    ASSERT_GT(doc.undoRecords().size(), before + 2);
    EXPECT_EQ(doc.undoRecords().back()->kind, kUndoGroupClose);
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
}

TEST_F(EffectHelpersTest, StashKeepsTheSelectionOfAnOpaqueReference)
{
    CChannel* other = NewChannel(kW, kH, "kept", 50, nullptr, &doc);
    doc.savedChannels.push_back(other);
    doc.activeChannel = other;
    doc.selection->CombineRect(kChannelAdd, 4, 3, 7, 5);
    {
        SelectionStash stash(doc, background); // no alpha plane: the selection is its shape
        ASSERT_TRUE(stash.Made());
        ASSERT_EQ(doc.savedChannels.size(), 2u);
        CChannel* copy = doc.activeChannel;
        ASSERT_NE(copy, other);
        EXPECT_FALSE(ImageVisible(*copy->mask));
        doc.selection->Grow(3, 3);
        stash.LoadBack();
        EXPECT_EQ(doc.selection->Value(3, 3), 0);
        doc.selection->Clear(true);
        stash.Release();
    }
    EXPECT_EQ(doc.selection->Value(4, 3), 255);
    EXPECT_EQ(doc.selection->Value(10, 7), 255);
    EXPECT_EQ(doc.selection->Value(11, 7), 0);
    ASSERT_EQ(doc.savedChannels.size(), 1u);
    EXPECT_EQ(doc.activeChannel, other);
    // A reference with its own transparency needs no stash; one left held goes on the way out.
    CSprite* top = addTransparentLayer();
    EXPECT_FALSE(SelectionStash(doc, top).Made());
    {
        SelectionStash held(doc, background);
        doc.selection->Clear(true);
    }
    EXPECT_EQ(doc.savedChannels.size(), 1u);
    EXPECT_EQ(doc.selection->Value(4, 3), 255);
}

// The lightness goes into the mask weighed by the picture's alpha and the selection's value, only
// where the picture lies over the mask; the selection is cleared after, and what the user copied
// stays on the clipboard.
TEST_F(EffectHelpersTest, LightnessGoesIntoTheMaskByAlphaAndSelection)
{
    CSprite* top = addTransparentLayer();
    top->AddMask(top->NewMask(0));
    ASSERT_NE(top->mask, nullptr);
    CDibImage* mask = top->mask->mask;
    // A smaller picture half off the canvas's left edge: lightness 153 (100, 200, 50), one
    // pixel half transparent, one black.
    auto picture = NewLayerImage(8, 6, 24, true);
    picture->FillColor(platform::RGB(100, 200, 50));
    picture->SetPixel(5, 2, platform::RGB(0, 0, 0));
    picture->SetAlpha(6, 2, 128);
    picture->offsetX = -4, picture->offsetY = 3;
    auto* copied = new CDibImage();
    InternalClipboard& clipboard = InternalClipboardImage();
    delete clipboard.image;
    clipboard.image = copied;

    struct Case {
        bool selectSome;
        int x, y; // canvas
        int expected;
    };
    const Case cases[] = {
        { false, 0, 3, 153 },
        { false, 3, 8, 153 },
        { false, 1, 5, 0 }, // the black pixel
        { false, 2, 5, 127 }, // half transparent: 100 + (153 - 100) / 2
        { false, 4, 5, 100 }, // right of the picture
        { false, 0, 9, 100 }, // below it
        { true, 0, 3, 100 }, // outside the selection
        { true, 1, 4, 153 },
        { true, 2, 4, 127 }, // selected at 128
        { true, 2, 5, 113 }, // half transparent and half selected: 100 + 53 / 4
    };
    for (const Case& c : cases) {
        mask->FillColor(100);
        doc.selection->Clear(false);
        if (c.selectSome) {
            doc.selection->CombineRect(kChannelAdd, 1, 4, 3, 3);
            for (int y = 4; y < 7; ++y)
                doc.selection->mask->GetPixelAddress(2, y)[0] = 128;
        }
        PasteLightnessInto(&doc, picture.get(), top->mask);
        EXPECT_EQ(*mask->GetPixelAddress(c.x, c.y), c.expected) << c.selectSome << ' ' << c.x << ',' << c.y;
        EXPECT_TRUE(doc.NothingSelected());
    }
    EXPECT_EQ(clipboard.image, copied);
    FreeInternalClipboardImage();
}

} // namespace
} // namespace engine
