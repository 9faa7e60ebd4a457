// Web tile, lens flare and lighting: the tile's weights and seams, awkward selections and layers, the
// flare's reflections, alpha and pixels against numpy, and the lit colour of a white pixel.
#include "engine/pixel/lens_flare.h"
#include "engine/pixel/lighting.h"
#include "engine/pixel/web_tile.h"

#include "adjust_reference.h"
#include "engine/core/DibImage.h"
#include "tests/engine/pixel/engine_image_util.h"
#include "engine/res/resource.h"
#include "platform/files.h"
#include "tests/engine/selection_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace engine;
using pixeltest::Bytes;
using pixeltest::MakeImage;

namespace {

// A selection document that keeps the undo steps it is given.
class RecordingDocument : public enginetest::SelectionDocument {
public:
    ~RecordingDocument() override
    {
        for (auto& step : steps)
            step.free(step.record);
    }
    bool AddUndo(CImageDoc*, unsigned id, void* record, int, UndoCallback restore, UndoCallback free) override
    {
        steps.push_back({ id, record, restore, free });
        return true;
    }
    struct Step {
        unsigned id;
        void* record;
        UndoCallback restore;
        UndoCallback free;
    };
    std::vector<Step> steps;
};

class WithDocument : public testing::Test {
protected:
    void SetUp() override { previous_ = SetDocumentServices(&document); }
    void TearDown() override { SetDocumentServices(previous_); }
    CImageDoc* doc() { return reinterpret_cast<CImageDoc*>(&document); } // only passed to the services
    void Select(int left, int top, int right, int bottom) { document.selection = { left, top, right, bottom }; }
    RecordingDocument document;

private:
    DocumentServices* previous_ = nullptr;
};

} // namespace

TEST(WebTileWeight, SharesTheValueWithTheOppositePixel)
{
    // Middle column and row of odd sides keep everything; the outermost column (dx = wm) with A > B
    // keeps nothing; a pixel and its diagonal opposite share the whole value between them.
    EXPECT_EQ(WebTileWeight(9, 8, 4, 2, 200), 200);
    EXPECT_EQ(WebTileWeight(8, 9, 2, 4, 200), 200);
    EXPECT_EQ(WebTileWeight(8, 8, 0, 3, 200), 0); // dx = 3 = wm, dy = 0
    for (int w : { 8, 9, 12 })
        for (int h : { 8, 11 })
            for (int y = 0; y < h / 2; ++y)
                for (int x = 0; x < w / 2; ++x) {
                    const int ox = x + w / 2 + w % 2, oy = y + h / 2 + h % 2;
                    const int sum = WebTileWeight(w, h, x, y, 255) + WebTileWeight(w, h, ox, oy, 255);
                    EXPECT_NEAR(sum, 255, 1) << w << "x" << h << " at " << x << "," << y;
                }
}

TEST(WebTileWeight, ZeroDenominatorGivesTheFullValue)
{
    // Height 2 or 3 with a width of 4 or more once divided by zero.
    for (int h : { 2, 3 })
        for (int w : { 4, 5, 40 })
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int d = WebTileWeight(w, h, x, y, 100);
                    EXPECT_TRUE(d == 0 || d == 100) << w << "x" << h << " at " << x << "," << y << ": " << d;
                }
    EXPECT_EQ(WebTileWeight(40, 2, 1, 0, 100), 100);
    EXPECT_EQ(WebTileWeight(40, 2, 0, 0, 100), 100);
}

// The largest step between neighbours across the seams of the picture laid out 2 x 2 in numpy, and the
// largest inside it; empty without numpy.
std::vector<int> SeamSteps(CDibImage& image)
{
    std::string lines;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.GetPixelAddress(x, y);
            lines += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
        }
    const auto path = std::filesystem::temp_directory_path() / ("tess_tile_" + std::to_string(::getpid()));
    EXPECT_TRUE(platform::WriteFileReplacing(path.string(), lines));
    const auto steps = testsupport::PixelReference("flare_reference.py",
        "seams '" + path.string() + "' " + std::to_string(image.width) + " " + std::to_string(image.height));
    std::filesystem::remove(path);
    return steps.empty() ? std::vector<int> {} : steps[0];
}

TEST_F(WithDocument, WebTileOfASmoothPictureHasNoSeamStep)
{
    const int w = 48, h = 36;
    auto image = MakeImage(w, h, [](int x, int y, int c) {
        return static_cast<int>(127 + 100 * std::sin(x * 0.11 + c) * std::cos(y * 0.07 + 0.5 * c));
    }, false);
    const auto before = SeamSteps(*image);
    if (before.empty())
        GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
    Select(0, 0, w, h);
    const auto source = Bytes(*image);
    MakeWebTile(image.get(), doc());
    const auto after = SeamSteps(*image);
    // Each pixel is a blend of itself and its opposite: nothing falls outside the picture's levels.
    const auto [low, high] = std::minmax_element(source.begin(), source.end());
    for (int v : Bytes(*image)) {
        ASSERT_GE(v, *low);
        ASSERT_LE(v, *high);
    }
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_GT(before[2], 10 * before[3]) << "the picture should not tile by itself";
    EXPECT_LE(after[0], after[1]) << "seam step above the steps inside the tile";
    // The halves meet at the seams where they were neighbours in the picture: on average no rougher
    // than the picture's own slopes.
    EXPECT_LE(after[2], 2 * before[3]);
}

TEST_F(WithDocument, WebTileRecordsOneStepAndTouchesOnlyTheSelection)
{
    auto image = MakeImage(30, 20, [](int x, int y, int c) { return x * 5 + y * 3 + c * 40; }, true);
    const auto before = Bytes(*image);
    image->document = doc();
    Select(4, 2, 24, 16);
    MakeWebTile(image.get(), doc());
    ASSERT_EQ(document.steps.size(), 1u);
    EXPECT_EQ(document.steps[0].id, res::IDS_UNDO_TILE);
    int changedInside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 4 && x < 24 && y >= 2 && y < 16;
            for (int c = 0; c < 3; ++c) {
                const int was = before[(y * 30 + x) * 3 + c], now = image->GetPixelAddress(x, y)[c];
                if (!inside)
                    EXPECT_EQ(now, was) << x << "," << y;
                changedInside += inside && now != was;
            }
        }
    EXPECT_GT(changedInside, 0);
    document.steps[0].restore(document.steps[0].record);
    EXPECT_EQ(Bytes(*image), before);
}

TEST_F(WithDocument, WebTileOfASideBelowFourChangesNothing)
{
    // Sides of 2 and 3 against 4 or more once made each outer pixel its own value plus its opposite's,
    // wrapping past 255; 2 x 2 turned black.
    const platform::RECT cases[] = { { 3, 0, 4, 20 }, { 0, 7, 30, 8 }, { 0, 7, 30, 9 }, { 0, 7, 4, 10 },
        { 5, 0, 7, 20 }, { 4, 2, 7, 6 }, { 10, 10, 12, 12 }, { 10, 10, 13, 13 } };
    for (const platform::RECT& r : cases) {
        auto image = MakeImage(30, 20, [](int x, int y, int c) { return x * 7 + y * 5 + c * 30; }, true);
        const auto before = Bytes(*image);
        Select(r.left, r.top, r.right, r.bottom);
        MakeWebTile(image.get(), doc());
        EXPECT_EQ(Bytes(*image), before) << r.right - r.left << " x " << r.bottom - r.top;
    }
}

TEST_F(WithDocument, WebTileSurvivesThinAndTinySelectionsAndSmallLayers)
{
    // 40 x 3, 3 x 40, 2 x 2 and 1 x 1 selections; then a 20 x 10 layer at (30, 25) of a larger canvas
    // whose selection reaches beyond it on every side. Only the selection's part of the layer changes.
    struct Case {
        platform::RECT selection;
        int offsetX, offsetY;
    };
    const Case cases[] = {
        { { 5, 5, 45, 8 }, 0, 0 },
        { { 5, 5, 8, 45 }, 0, 0 },
        { { 10, 10, 12, 12 }, 0, 0 },
        { { 10, 10, 11, 11 }, 0, 0 },
        { { 20, 20, 44, 60 }, 30, 25 },
        { { 0, 0, 25, 27 }, 30, 25 },
    };
    for (const Case& c : cases) {
        const bool layer = c.offsetX != 0;
        const int w = layer ? 20 : 50, h = layer ? 10 : 50;
        auto image = MakeImage(w, h, [](int x, int y, int ch) { return x * 3 + y * 4 + ch * 50; }, true);
        image->offsetX = c.offsetX;
        image->offsetY = c.offsetY;
        const auto before = Bytes(*image);
        Select(c.selection.left, c.selection.top, c.selection.right, c.selection.bottom);
        document.invalidated.clear();
        MakeWebTile(image.get(), doc());
        const int left = std::max(0, static_cast<int>(c.selection.left) - c.offsetX);
        const int top = std::max(0, static_cast<int>(c.selection.top) - c.offsetY);
        const int right = std::min(w, static_cast<int>(c.selection.right) - c.offsetX);
        const int bottom = std::min(h, static_cast<int>(c.selection.bottom) - c.offsetY);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x < left || x >= right || y < top || y >= bottom)
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_EQ(image->GetPixelAddress(x, y)[ch], before[(y * w + x) * 3 + ch])
                            << c.selection.left << "," << c.selection.top << " at " << x << "," << y;
        if (right <= left || bottom <= top)
            EXPECT_TRUE(document.steps.empty());
        if (right - left == 1 && bottom - top == 1)
            EXPECT_EQ(Bytes(*image), before);
    }
}

TEST(LensFlare, CentredFlarePutsEveryReflectionOnTheCentreAndKeepsAlpha)
{
    for (const auto& [w, h] : { std::pair { 64, 48 }, std::pair { 33, 17 } }) {
        auto image = MakeImage(w, h, [](int x, int y, int c) { return (x + y + c * 20) % 200; }, true);
        const std::vector<std::uint8_t> alpha(image->alpha, image->alpha + w * h);
        const int centreBefore = image->GetPixelAddress(w / 2, h / 2)[2];
        LensFlare(image.get(), nullptr, w / 2, h / 2);
        for (const LensFlareReflection& r : LensFlareReflections) {
            EXPECT_EQ(r.x, w / 2);
            EXPECT_EQ(r.y, h / 2);
        }
        EXPECT_EQ(std::vector<std::uint8_t>(image->alpha, image->alpha + w * h), alpha);
        // The core alone takes the centre 239/255 of the way to white.
        EXPECT_GE(image->GetPixelAddress(w / 2, h / 2)[2], centreBefore + (255 - centreBefore) * 239 / 255);
    }
}

TEST(LensFlare, OffCentreFlareMatchesNumpy)
{
    const int w = 80, h = 56, xs = 19, ys = 13;
    const auto reference = testsupport::PixelReference("flare_reference.py",
        "flare " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(xs) + " " + std::to_string(ys));
    if (reference.empty())
        GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
    ASSERT_EQ(reference.size(), static_cast<size_t>(w * h));
    auto image = MakeImage(w, h, [](int x, int y, int c) { return (7 * x + 13 * y + 50 * c) % 256; }, false);
    LensFlare(image.get(), nullptr, xs, ys);
    int changed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int got = image->GetPixelAddress(x, y)[c];
                ASSERT_NEAR(got, reference[y * w + x][c], 1) << x << "," << y << " byte " << c;
                changed += got != (7 * x + 13 * y + 50 * c) % 256;
            }
    EXPECT_GT(changed, w * h / 4);
}

TEST_F(WithDocument, LensFlareStaysInTheSelectionAndSurvivesOnePixel)
{
    auto image = MakeImage(40, 30, [](int, int, int) { return 10; }, false);
    Select(10, 5, 20, 15);
    LensFlare(image.get(), doc(), 15, 10);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
            EXPECT_EQ(image->GetPixelAddress(x, y)[0] != 10, inside) << x << "," << y;
        }

    auto tiny = MakeImage(1, 1, [](int, int, int) { return 0; }, true);
    LensFlare(tiny.get(), nullptr, 0, 0);
    EXPECT_GT(tiny->GetPixelAddress(0, 0)[2], 200);
    EXPECT_EQ(tiny->alpha[0], 0);
    LensFlare(tiny.get(), nullptr, -5000, 7000);
}

TEST(Lighting, DefaultsKeepAWhitePixelUnderThePointLightWhite)
{
    auto image = MakeImage(20, 20, [](int x, int y, int) { return x == 19 && y == 0 ? 255 : 128; }, false);
    LightingSetDialogDefaults({ 1, 1, 1, 1 });
    ASSERT_EQ(LightingInit(image.get(), nullptr, false, 0, 0), 1);
    const Vector3 unit = LightingImageToUnit(19, 0);
    double x = 0, y = 0;
    LightingUnitToImage(1, 0, &x, &y);
    EXPECT_DOUBLE_EQ(unit.x, 0.95);
    EXPECT_DOUBLE_EQ(x, 19);
    const RgbaColor lit = LightingShade({ 1, 0, 0 });
    EXPECT_DOUBLE_EQ(lit.r, 1);
    EXPECT_DOUBLE_EQ(lit.g, 1);
    EXPECT_DOUBLE_EQ(lit.b, 1);
    // Straight under the light: 0.3 ambient plus 0.8 diffuse, clamped to 1; a mid grey goes to 0.55.
    const Vector3 p { 1, 0, 0 }, light { 1, 0, 1 }, view { 0.5, 0.5, 0.25 }, normal { 0, 0, 1 };
    EXPECT_DOUBLE_EQ(PhongShade(p, view, normal, light, { 1, 1, 1, 1 }, { 1, 1, 1, 1 }, kLightPoint).r, 1);
    EXPECT_NEAR(PhongShade(p, view, normal, light, { 0.5, 0.5, 0.5, 1 }, { 1, 1, 1, 1 }, kLightPoint).r, 0.55, 1e-9);
    // A light below the surface leaves only the ambient part.
    const Vector3 below { 0, 0, -1 };
    EXPECT_NEAR(PhongShade(p, view, normal, below, { 1, 1, 1, 1 }, { 1, 1, 1, 1 }, kLightDirectional).r, 0.3, 1e-12);
}

TEST(Lighting, TablesUnitSquareAndInterpolation)
{
    LightingBuildTables();
    EXPECT_EQ(LightingSineTable[0], 0);
    EXPECT_NEAR(LightingSineTable[255], 255, 1);
    EXPECT_NEAR(LightingSineTable[128], 127, 1);
    EXPECT_EQ(LightingSphericalTable[0], 0);
    EXPECT_EQ(LightingExponentialTable[255], 255);
    EXPECT_EQ(LightingExponentialTable[0], static_cast<int>(std::exp(-255.0 / 40) * 293.25));

    auto image = MakeImage(10, 20, [](int x, int, int) { return x * 20; }, false);
    LightingInit(image.get(), nullptr, true, 16, 12);
    ASSERT_TRUE(LightingSettings.preview);
    EXPECT_EQ(LightingSettings.preview->width, 16);
    const Vector3 u = LightingImageToUnit(0, 0); // narrow image: centred across the square
    EXPECT_DOUBLE_EQ(u.x, 0.25);
    double x = 0, y = 0;
    LightingUnitToImage(u.x, 1, &x, &y);
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 19);
    int inside = -1;
    const RgbaColor mid = LightingGetInterpolatedPixel(2.25, 3.0, &inside);
    EXPECT_EQ(inside, 1);
    EXPECT_NEAR(mid.r, (2 * 20 * 0.75 + 3 * 20 * 0.25) / 255, 1e-9); // pixels 2 and 3 at a quarter
    // Past a half the point still lies between the same two pixels; at the edges, where one of
    // them is missing, it takes its nearest pixel.
    for (const auto& [at, red] : { std::pair { 2.75, 2 * 20 * 0.25 + 3 * 20 * 0.75 }, { 8.5, 8 * 20 * 0.5 + 9 * 20 * 0.5 },
             { 9.2, 9 * 20.0 }, { -0.4, 0.0 } }) {
        EXPECT_NEAR(LightingGetInterpolatedPixel(at, 3.0, &inside).r, red / 255, 1e-9) << at;
        EXPECT_EQ(inside, 1) << at;
    }
    LightingGetInterpolatedPixel(-3, 4, &inside);
    EXPECT_EQ(inside, 0);
    LightingInitBuffers(10, 20);
    EXPECT_EQ(LightingSettings.wideRows[0].size(), 21u);
}
