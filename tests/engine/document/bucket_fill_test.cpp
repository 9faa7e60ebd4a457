// The bucket fill on a document layer: every fill mode over a region grown from a seed, checked
// against an independent breadth-first flood fill; the pattern fill against plain tiling from
// the origin; the transparent-area mask; opacity, undo and the refusals.
#include "engine/core/DibImage.h"
#include "engine/document/BucketFill.h"
#include "engine/document/BucketTool.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/res/resource.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

namespace engine {
namespace {

using Rgb = std::array<int, 3>; // red, green, blue

// Reads through the colour call and splits the result into bytes. The local starts at black, so
// the result is defined even where the call leaves it untouched.
Rgb pixelOf(const CDibImage& image, int x, int y)
{
    COLORREF c = 0;
    image.GetPixelRGB(x, y, &c);
    return { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c) };
}

// Holds one document whose front layer carries a picture that is the same on every build. The
// image member is a borrowed pointer into that layer: build() renews it, and a test that undoes a
// step must fetch it again. The pattern is made once and outlives rebuilds of the document.
class BucketFillTest : public enginetest::EngineFixture {
protected:
    // Neither side is a multiple of the 5 x 3 pattern (37 % 5 = 2, 23 % 3 = 2), so tiling checks
    // also meet tiles cut off at the right and bottom edges.
    static constexpr int kW = 37, kH = 23;

    // The settings are saved before build() changes them; the other order would save the test's
    // own values.
    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = GetEngineSettings();
        build();
    }
    // A fresh document whose background layer holds the test picture.
    void build()
    {
        // A test may call build() more than once, so the old contents go first. From here until
        // the assignment below, the image member must not be used.
        doc.DeleteContents();
        EngineSettings& s = GetEngineSettings();
        s.undoMode = 0;
        s.newDocumentSource = 2;
        s.newCanvasWidth = kW, s.newCanvasHeight = kH;
        ASSERT_TRUE(doc.OnNewDocument());
        image = doc.layers.layers.front()->GetImage();
        // A grey disc and a grey ring around it on red, each colour with a little noise; a red
        // moat keeps the ring apart from the disc.
        unsigned seed = 12345;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Unsigned arithmetic wraps, so the sequence is well defined, and the fixed start
                // makes each build draw the same noise. Shifting right by 16 leaves at most 65535,
                // so the cast stays positive and the noise lies in 0..12.
                seed = seed * 1103515245u + 12345u;
                const int noise = int(seed >> 16) % 13;
                // Squared distances from (15, 11) avoid roots: the disc has radius 6, the ring
                // runs from 8 to 10. One step sideways from radius 6 reaches 7 at most, so a
                // 4-connected flood cannot jump the moat. On row 11, x = 21 is disc, 22 is red and
                // 23 is ring.
                const int d2 = (x - 15) * (x - 15) + (y - 11) * (y - 11);
                const bool grey = d2 <= 36 || (d2 >= 64 && d2 <= 100);
                // Grey pixels differ by up to 12 in red and blue, so at threshold 8 some fall
                // outside the region, depending on the seed's own noise. The red ground varies by
                // 6 at most and floods without holes.
                image->SetPixel(
                    x, y, grey ? platform::RGB(100 + noise, 100, 100 - noise) : platform::RGB(200, 50 + noise % 7, 50));
            }
        if (pattern.HasDib())
            return;
        // All 15 pixels differ in colour, so a tile shifted by one column or row cannot pass for
        // the right one.
        pattern.Create(5, 3, 24);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                pattern.SetPixel(x, y, platform::RGB(x * 50, y * 100, 7));
    }
    void TearDown() override
    {
        // The document is emptied while the base fixture is still set up; the base is torn down
        // last.
        doc.DeleteContents();
        EngineSettings& s = GetEngineSettings();
        s.undoMode = saved_.undoMode, s.newDocumentSource = saved_.newDocumentSource;
        s.foregroundColor = saved_.foregroundColor, s.backgroundColor = saved_.backgroundColor;
        EngineFixture::TearDown();
    }

    // The 4-connected pixels whose every colour byte lies within the threshold of the seed's.
    std::vector<bool> floodFrom(int sx, int sy, int threshold) const
    {
        std::vector<bool> in(kW * kH, false);
        // Neighbours are compared with this one colour, not with the pixel they were reached from,
        // so small steps cannot add up to a drift away from the seed. The live image is read, so
        // call this before the fill.
        const Rgb seed = pixelOf(*image, sx, sy);
        std::deque<std::pair<int, int>> queue { { sx, sy } };
        // Pixels are marked when queued, not when taken out, so none enters the queue twice and
        // the loop ends.
        in[sy * kW + sx] = true;
        while (!queue.empty()) {
            auto [x, y] = queue.front();
            queue.pop_front();
            const int steps[4][2] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
            for (const auto& step : steps) {
                const int nx = x + step[0], ny = y + step[1];
                // The bounds come before the lookup because the index is valid for coordinates
                // inside the picture alone; x = -1 would otherwise read the end of the row above.
                if (nx < 0 || ny < 0 || nx >= kW || ny >= kH || in[ny * kW + nx])
                    continue;
                const Rgb c = pixelOf(*image, nx, ny);
                bool near = true;
                // The largest single difference decides, not the sum. With threshold 8 and a seed
                // red of 100, a red of 108 is in and 109 is out, whatever the other two bytes do.
                for (int i = 0; i < 3; ++i)
                    near = near && std::abs(c[i] - seed[i]) <= threshold;
                if (near) {
                    in[ny * kW + nx] = true;
                    queue.emplace_back(nx, ny);
                }
            }
        }
        return in;
    }

    // Builds the parameters for a fill that searches its own region from a seed. Pattern and
    // colour are set for all modes, so a case differs by its mode and seed alone.
    BucketFillParams seeded(int mode, int x, int y, int threshold)
    {
        BucketFillParams p;
        p.document = &doc;
        p.image = image;
        p.fillMode = mode;
        p.threshold = threshold;
        // Half a pixel is added so that the seed lies at the pixel's centre and not on the border
        // between two pixels.
        p.x = x + 0.5, p.y = y + 0.5;
        p.searchRegion = 1;
        p.pattern = &pattern;
        // Red is in the high byte here: the tests expect red 0x11, green 0x22 and blue 0x33.
        p.colour = 0x112233;
        return p;
    }

    EngineSettings saved_;
    CImageDoc doc;
    CDibImage* image = nullptr;
    CDibImage pattern;
};

TEST_F(BucketFillTest, EveryModeFillsTheFloodRegionOfTheSeed)
{
    // The two colours differ from each other, from the picture and from the fixed colour, so a
    // fill that takes the wrong source shows up.
    GetEngineSettings().foregroundColor = platform::RGB(1, 2, 3);
    GetEngineSettings().backgroundColor = platform::RGB(250, 240, 230);
    struct Case {
        int mode;
        int seedX, seedY;
    };
    // Seeds in the disc, in the ring and on the red ground.
    const Case cases[] = { { kFillForeground, 15, 11 }, { kFillBackground, 15, 19 }, { kFillPattern, 1, 1 },
        { kFillColor, 15, 2 }, { kFillClear, 35, 1 } };
    for (const Case& c : cases) {
        // The previous case has painted over the picture, so each case starts from a fresh one.
        build();
        std::vector<Rgb> before;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                before.push_back(pixelOf(*image, x, y));
        // The expected region is found before the fill, while the colours it depends on are still
        // there.
        const std::vector<bool> region = floodFrom(c.seedX, c.seedY, 8);
        const long count = std::count(region.begin(), region.end(), true);
        // Guards the test itself: a region that is nearly empty or nearly the whole 851 pixels
        // would let a wrong fill pass.
        ASSERT_GT(count, 20) << c.mode;
        ASSERT_LT(count, kW * kH - 20) << c.mode;
        BucketFill(seeded(c.mode, c.seedX, c.seedY, 8));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool inside = region[y * kW + x];
                // Pixels outside the region must keep their colour. Clear mode leaves this value
                // in place inside as well, so clearing may change the alpha but not the colour
                // beneath it.
                Rgb want = before[y * kW + x];
                int wantAlpha = 255;
                if (inside) {
                    switch (c.mode) {
                    case kFillForeground:
                        want = { 1, 2, 3 };
                        break;
                    case kFillBackground:
                        want = { 250, 240, 230 };
                        break;
                    case kFillPattern:
                        // The tile is anchored at the image's origin, not at the seed (1, 1).
                        // Pixel (7, 4) takes pattern pixel (2, 1), which is 100, 100, 7.
                        want = { x % 5 * 50, y % 3 * 100, 7 };
                        break;
                    case kFillColor:
                        want = { 0x11, 0x22, 0x33 };
                        break;
                    case kFillClear:
                        wantAlpha = 0;
                        break;
                    }
                }
                ASSERT_EQ(pixelOf(*image, x, y), want) << "mode " << c.mode << " at " << x << "," << y;
                if (c.mode == kFillClear) {
                    ASSERT_EQ(image->GetAlpha(x, y), wantAlpha) << x << "," << y;
                }
            }
        EXPECT_TRUE(messages_.empty());
    }
}

TEST_F(BucketFillTest, PatternFillTilesTheWholeLayerFromTheOrigin)
{
    // No seed, search or region is set, and the defaults then fill the whole layer.
    BucketFillParams p;
    p.document = &doc;
    p.image = image;
    p.fillMode = kFillPattern;
    p.pattern = &pattern;
    BucketFill(p);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(pixelOf(*image, x, y), (Rgb { x % 5 * 50, y % 3 * 100, 7 })) << x << "," << y;
}

TEST_F(BucketFillTest, OpacityUndoAndRefusals)
{
    image->FillColor(platform::RGB(0, 0, 0));
    BucketFillParams p;
    p.document = &doc;
    p.image = image;
    p.fillMode = kFillColor;
    p.colour = 0xFFFFFF;
    p.opacity = 50; // 128 of 255
    BucketFill(p);
    // White at 128 of 255 over black leaves 128 in each channel.
    EXPECT_EQ(pixelOf(*image, 4, 4), (Rgb { 128, 128, 128 }));

    // Clearing records the whole image first, so undo brings the alpha back.
    image->CreateAlpha(255);
    // Two values other than 255 are planted so that an undo which merely made the layer opaque
    // again would be caught.
    image->SetAlpha(2, 2, 77);
    image->SetAlpha(3, 2, 0);
    p.fillMode = kFillClear;
    p.opacity = 100;
    BucketFill(p);
    EXPECT_EQ(image->GetAlpha(2, 2), 0);
    EXPECT_EQ(image->GetAlpha(3, 2), 0);
    doc.UndoSteps(true, false, nullptr);
    // The pointer is fetched again after the undo instead of trusting that the layer still holds
    // the same image object.
    image = doc.layers.layers.front()->GetImage();
    EXPECT_EQ(image->GetAlpha(2, 2), 77);
    EXPECT_EQ(image->GetAlpha(5, 5), 255);
    // One step takes back the clear alone; the half-opacity fill before it stays.
    EXPECT_EQ(pixelOf(*image, 4, 4), (Rgb { 128, 128, 128 }));

    // A pattern fill without a pattern and clearing an 8-bit image say so and change nothing.
    const Rgb kept = pixelOf(*image, 1, 1);
    p.fillMode = kFillPattern;
    p.pattern = nullptr;
    BucketFill(p);
    EXPECT_EQ(pixelOf(*image, 1, 1), kept);
    CDibImage grey;
    grey.CreateGray8(4, 4);
    grey.document = &doc;
    p.image = &grey;
    p.fillMode = kFillClear;
    BucketFill(p);
    // The refusal must come before any alpha plane is made for the 8-bit image.
    EXPECT_EQ(grey.alpha, nullptr);
    // The count covers the whole test, so it also proves that the earlier fills and the undo
    // raised no message.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "Fails to get pattern");
    EXPECT_EQ(messages_[1], "Function is not supported.");
}

TEST_F(BucketFillTest, TransparentAreaMaskAndATransparentSeed)
{
    struct Case {
        int alpha;
        bool antialias;
        double threshold;
        int want;
    };
    // With antialiasing, an alpha somewhat past the threshold still gets part of the mask: 130
    // against 100 gives 102, while 160 gives 0. Without it the cut is hard and includes the
    // threshold: 100 gives 255, 101 gives 0. Threshold 0 accepts alpha 0 alone.
    const Case cases[] = { { 130, true, 100, 102 }, { 160, true, 100, 0 }, { 40, true, 100, 255 },
        { 100, false, 100, 255 }, { 101, false, 100, 0 }, { 0, true, 0, 255 }, { 1, true, 0, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(TransparentMaskValue(c.alpha, c.antialias, c.threshold), c.want)
            << c.alpha << " " << c.antialias << " " << c.threshold;

    // A transparent seed fills the transparent pixels, wherever they are, and makes them opaque
    // with the colour.
    image->CreateAlpha(255);
    // Thirteen opaque rows part the two transparent ones, so a connected flood from row 4 could
    // not reach row 18.
    for (int x = 0; x < kW; ++x)
        image->SetAlpha(x, 4, 0), image->SetAlpha(x, 18, 0);
    // The rectangle ends above row 18, which is just as transparent as row 4 and must stay out of
    // the mask.
    std::unique_ptr<CChannel> mask(TransparentAreaMaskInRect(image, false, 0, &doc, 0, 0, kW, 10));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Value(3, 4), 255);
    EXPECT_EQ(mask->Value(3, 18), 0) << "outside the rectangle";
    EXPECT_EQ(mask->Value(3, 5), 0);
    BucketFill(seeded(kFillColor, 0, 4, 0));
    for (int x = 0; x < kW; ++x)
        for (int y : { 4, 18 }) {
            ASSERT_EQ(pixelOf(*image, x, y), (Rgb { 0x11, 0x22, 0x33 }));
            ASSERT_EQ(image->GetAlpha(x, y), 255);
        }
    EXPECT_NE(pixelOf(*image, 0, 5), (Rgb { 0x11, 0x22, 0x33 }));
}

TEST_F(BucketFillTest, SelectionOfAShiftedLayerAndAGivenRegionBoundTheFill)
{
    // Outside the edit mode the canvas-sized selection masks a layer that lies at (5, 4).
    CDibImage* shifted = new CDibImage;
    shifted->Create(10, 8, 24);
    shifted->FillColor(platform::RGB(0, 0, 0));
    CSprite* layer = CreateLayer(shifted, "Shifted", 100, 0, &doc);
    layer->SetPosition(5, 4);
    doc.AddLayer(layer, -1);
    // The image is read back from the layer, so the fill and the checks below work on what the
    // document holds.
    shifted = layer->GetImage();
    for (int y = 6; y < 9; ++y)
        for (int x = 7; x < 12; ++x)
            doc.selection->mask->SetPixel(x, y, 255);
    // The mask was written pixel by pixel, past the channel itself, so its bounds have to be
    // marked as out of date before the fill uses them.
    doc.selection->InvalidateBounds();
    doc.viewMode = 1;
    BucketFillParams p;
    p.document = &doc;
    p.image = shifted;
    p.fillMode = kFillColor;
    p.colour = 0xFFFFFF;
    BucketFill(p);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            // The selection covers canvas x 7..11 and y 6..8. Less the layer's position (5, 4),
            // that is x 2..6 and y 2..4 in the image.
            const bool inside = x >= 2 && x < 7 && y >= 2 && y < 5;
            ASSERT_EQ(pixelOf(*shifted, x, y)[0], inside ? 255 : 0) << x << "," << y;
        }

    // In the edit mode a region the caller found is the mask, in the image's coordinates (the
    // selection would still bound the fill, so it goes first).
    for (int y = 6; y < 9; ++y)
        for (int x = 7; x < 12; ++x)
            doc.selection->mask->SetPixel(x, y, 0);
    doc.selection->InvalidateBounds();
    doc.viewMode = 3;
    shifted->FillColor(platform::RGB(0, 0, 0));
    std::unique_ptr<CChannel> region(NewSelectionMask(10, 8, &doc));
    // Two lone pixels far apart tell the mask from its bounding box, and an offset wrongly applied
    // would move them: (8, 6) would land on (3, 2).
    region->mask->SetPixel(1, 1, 255);
    region->mask->SetPixel(8, 6, 255);
    region->InvalidateBounds();
    // The parameters borrow the channel, so it has to live until the fill returns.
    p.region = region.get();
    BucketFill(p);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = (x == 1 && y == 1) || (x == 8 && y == 6);
            ASSERT_EQ(pixelOf(*shifted, x, y)[0], inside ? 255 : 0) << x << "," << y;
        }
}

TEST(FillSettingTest, StoredSettingsMapToModesAndColours)
{
    // Settings 3 and 4 share a mode and differ in the colour, black and white; the colour is 0 for
    // the rest.
    const std::array<std::pair<int, std::int32_t>, 6> want { { { kFillForeground, 0 }, { kFillBackground, 0 },
        { kFillPattern, 0 }, { kFillColor, 0 }, { kFillColor, 0xFFFFFF }, { kFillClear, 0 } } };
    for (int setting = 0; setting < 6; ++setting) {
        const FillChoice choice = MapFillSetting(setting);
        EXPECT_EQ(choice.mode, want[setting].first) << setting;
        EXPECT_EQ(choice.colour, want[setting].second) << setting;
    }
}

TEST_F(BucketFillTest, ColorizeTakesTheHueInsideTheChannelOnly)
{
    // Plain grey has no hue, so any difference between the channels afterwards comes from the
    // colorizing.
    image->FillColor(platform::RGB(120, 120, 120));
    std::unique_ptr<CChannel> channel(NewSelectionMask(kW, kH, &doc));
    for (int y = 5; y < 9; ++y)
        for (int x = 10; x < 20; ++x)
            channel->mask->SetPixel(x, y, 255);
    channel->InvalidateBounds();
    ColorizeRegion(&doc, image, channel.get(), 0xFF0000);
    const Rgb inside = pixelOf(*image, 12, 6);
    EXPECT_GT(inside[0], inside[1]) << "red hue";
    EXPECT_EQ(inside[1], inside[2]);
    // These two pixels touch the channel's rectangle (x 10..19, y 5..8) from the left and from
    // below, so a mask one pixel too large fails here.
    EXPECT_EQ(pixelOf(*image, 9, 6), (Rgb { 120, 120, 120 }));
    EXPECT_EQ(pixelOf(*image, 12, 9), (Rgb { 120, 120, 120 }));
}

// The bucket tool driven by its own press and release callbacks, as a view would.
class BucketToolTest : public BucketFillTest {
protected:
    // The picture must exist before the tool is initialised with it, and the tool is registered
    // before it is created.
    void SetUp() override
    {
        BucketFillTest::SetUp();
        RegisterBucketTool();
        tool = ActiveToolNew(kToolBucketFill);
        ActiveToolInit(kToolBucketFill, nullptr, image);
        BucketContiguous = 1;
    }
    // The tool was given the document's image, so it is freed before the base class empties the
    // document. The bucket options are globals and go back to 0 for the next test.
    void TearDown() override
    {
        ActiveToolFree();
        BucketContiguous = 0, BucketThreshold = 0, BucketAntialias = 0;
        BucketFillTest::TearDown();
    }
    // Sends a press and a release at one point and checks that the tool is active between them and
    // idle after. Fills are examined after both, so a test does not depend on which of the two
    // paints.
    void click(int x, int y)
    {
        ToolEvent event;
        event.x = x, event.y = y;
        tool->buttonPress(tool, &event, nullptr);
        EXPECT_EQ(tool->state, kToolActive);
        tool->buttonRelease(tool, &event, nullptr);
        EXPECT_EQ(tool->state, kToolInactive);
    }
    ToolRecord* tool = nullptr;
};

TEST_F(BucketToolTest, InitReadsTheStoredSettingAndAClickFillsTheFloodRegion)
{
    ASSERT_NE(GetToolTableRow(kToolBucketFill)->create, nullptr);
    // A stored paint mode outside the list keeps the mode the tool had.
    for (const auto [stored, mode] : { std::pair { 5, kPaintScreen }, std::pair { 16, kPaintScreen },
             std::pair { -1, kPaintScreen }, std::pair { 3, kPaintMultiply }, std::pair { 0, kPaintNormal } }) {
        // Each pass starts from the mode the last one left, so the order counts: 16 and -1 follow
        // a Screen result and must keep it. After the stored 3 they would keep Multiply instead.
        platform::WriteProfileInt("fill", "paint mode", stored);
        ActiveToolInit(kToolBucketFill, nullptr, image);
        EXPECT_EQ(TheBucketOptions().paintMode, mode) << stored;
    }
    platform::WriteProfileInt("fill", "fill", 4);
    platform::WriteProfileInt("fill", "opacity", 100);
    platform::WriteProfileInt("fill", "paint mode", 0);
    ActiveToolInit(kToolBucketFill, nullptr, image);
    EXPECT_EQ(TheBucketOptions().fillSetting, 4);
    // The stored value is put back, but the options already loaded still hold 4, which the first
    // click uses.
    platform::WriteProfileInt("fill", "fill", 0);

    BucketThreshold = 8;
    // White (setting 4) into the ring, then clear (setting 5) twice: each click maps the stored
    // setting afresh, so the second clear does not turn into a white fill.
    const std::vector<bool> ring = floodFrom(15, 19, 8);
    std::vector<Rgb> before;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            before.push_back(pixelOf(*image, x, y));
    click(15, 19);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(pixelOf(*image, x, y), (ring[y * kW + x] ? Rgb { 255, 255, 255 } : before[y * kW + x]))
                << x << "," << y;

    TheBucketOptions().fillSetting = 5;
    // Both regions are taken before either click. The ring lies between them, so clearing the disc
    // cannot change the ground's region.
    const std::vector<bool> disc = floodFrom(15, 11, 8);
    const std::vector<bool> ground = floodFrom(0, 0, 8);
    click(15, 11);
    click(0, 0);
    // Stops the test before the loop reads an alpha plane that the clear failed to make.
    ASSERT_NE(image->alpha, nullptr);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool cleared = disc[y * kW + x] || ground[y * kW + x];
            ASSERT_EQ(image->GetAlpha(x, y), cleared ? 0 : 255) << x << "," << y;
        }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(BucketToolTest, OpacityAndTheContiguousSwitch)
{
    image->FillColor(platform::RGB(0, 0, 0));
    TheBucketOptions().fillSetting = 4;
    TheBucketOptions().opacity = 50; // 128 of 255
    TheBucketOptions().paintMode = 0;
    BucketContiguous = 0; // every pixel of the clicked colour, here the whole picture
    click(3, 3);
    EXPECT_EQ(pixelOf(*image, 3, 3), (Rgb { 128, 128, 128 }));
    EXPECT_EQ(pixelOf(*image, kW - 1, kH - 1), (Rgb { 128, 128, 128 }));
    BucketContiguous = 1;
    click(3, 3);
    // The second half-opacity white adds to the first: 128 + 127 * 128 / 255 is 191.75, rounded to
    // 192. The picture is one flat colour, so the contiguous search still reaches the far corner.
    EXPECT_EQ(pixelOf(*image, 3, 3), (Rgb { 192, 192, 192 }));
    EXPECT_EQ(pixelOf(*image, kW - 1, kH - 1), (Rgb { 192, 192, 192 }));
}

} // namespace
} // namespace engine
