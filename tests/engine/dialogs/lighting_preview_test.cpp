// The Lighting preview's geometry against the Python model (effect_model.py): the image's
// rectangle, the screen mapping both ways and the light's handle; and the lit preview's
// transparency cells.
#include "engine/dialogs/document/LightingPreview.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/lighting.h"
#include "tests/engine/dialogs/effect_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

std::string format(const char* pattern, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// A 24-bit image of the size, taken by the lighting routines with a preview of the size.
class LightingPreviewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        LightingSettings.preview.reset();
        LightingSettings.image = nullptr;
    }
    void take(int width, int height, int previewWidth = 200, int previewHeight = 200, bool transparent = false)
    {
        image_ = std::make_unique<CDibImage>();
        ASSERT_TRUE(image_->Create(width, height, 24));
        image_->FillColor(platform::RGB(90, 140, 200));
        if (transparent) {
            ASSERT_TRUE(image_->CreateAlpha(0));
        }
        LightingSetDialogDefaults({ 1, 1, 1, 1 });
        LightingInit(image_.get(), nullptr, true, previewWidth, previewHeight);
    }
    std::unique_ptr<CDibImage> image_;
};

TEST(LightingProjection, BothWaysMatchTheModel)
{
    struct Case {
        int ox, oy, pw, ph;
        Vector3 viewpoint, point;
        int x, y; // a screen point to map back
    };
    const Case cases[] = {
        { 20, 20, 160, 160, { 0.5, 0.5, -0.25 }, { 1, 0, 1 }, 116, 84 },
        { 20, 73, 160, 53, { 0.5, 0.5, -0.25 }, { -0.3, 1.7, 1 }, 3, 199 },
        { 73, 20, 53, 160, { 0.5, 0.5, -0.25 }, { 0.25, 0.75, 2.5 }, 100, 30 },
        { 0, 0, 200, 200, { 0.5, 0.5, 0.25 }, { 0.9, 0.1, 0.7 }, 150, 10 },
        // A point level with the viewpoint maps straight; a light at the viewpoint's height too.
        { 10, 5, 100, 80, { 0.5, 0.5, -0.25 }, { 0.3, 0.6, -0.25 }, 40, 60 },
        // Without a horizontal viewpoint offset the mouse position is taken as it is.
        { 10, 5, 100, 80, { 0, 0.5, -0.25 }, { 0.3, 0.6, 1 }, 40, 60 },
    };
    std::vector<std::string> questions;
    for (const Case& c : cases) {
        const Vector3& v = c.viewpoint;
        const Vector3& p = c.point;
        questions.push_back(format("project %d %d %d %d %.17g %.17g %.17g %.17g %.17g %.17g", c.ox, c.oy, c.pw, c.ph,
            v.x, v.y, v.z, p.x, p.y, p.z));
        questions.push_back(format("unproject %d %d %d %d %d %d %.17g %.17g %.17g %.17g %.17g %.17g", c.ox, c.oy, c.pw,
            c.ph, c.x, c.y, v.x, v.y, v.z, p.x, p.y, p.z));
    }
    const auto answers = effecttest::ModelAnswers(questions);
    ASSERT_EQ(answers.size(), questions.size()) << "python3 model did not answer";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        double x = 0, y = 0;
        ProjectToScreen(c.ox, c.oy, c.pw, c.ph, &x, &y, c.viewpoint, c.point);
        EXPECT_NEAR(x, answers[2 * i][0], 1e-9) << i;
        EXPECT_NEAR(y, answers[2 * i][1], 1e-9) << i;
        Vector3 moved = c.point;
        UnprojectFromScreen(c.ox, c.oy, c.pw, c.ph, c.x, c.y, c.viewpoint, &moved);
        EXPECT_NEAR(moved.x, answers[2 * i + 1][0], 1e-9) << i;
        EXPECT_NEAR(moved.y, answers[2 * i + 1][1], 1e-9) << i;
        EXPECT_EQ(moved.z, c.point.z) << i;
        // Mapping the screen point back and then forth again lands on it.
        double bx = 0, by = 0;
        ProjectToScreen(c.ox, c.oy, c.pw, c.ph, &bx, &by, c.viewpoint, moved);
        if (c.viewpoint.x != 0 && moved.z != c.viewpoint.z) {
            EXPECT_NEAR(bx, c.x, 1e-9) << i;
            EXPECT_NEAR(by, c.y, 1e-9) << i;
        }
    }
}

TEST_F(LightingPreviewTest, ImageRectangleAndHandlesMatchTheModel)
{
    struct Case {
        int pw, ph, w, h;
    };
    // Landscape, portrait, square, a sliver each way, one pixel, a preview that is not square.
    const Case cases[] = { { 200, 200, 300, 100 }, { 200, 200, 100, 300 }, { 200, 200, 64, 64 },
        { 200, 200, 1000, 3 }, { 200, 200, 3, 1000 }, { 200, 200, 1, 1 }, { 260, 180, 123, 77 }, { 180, 260, 77, 123 } };
    struct Light {
        int type;
        Vector3 v;
    };
    const Light lights[] = { { kLightPoint, { 1, 0, 1 } }, { kLightPoint, { 0.2, 0.9, 0.4 } },
        { kLightDirectional, { -1, -1, 1 } }, { kLightDirectional, { 0.37, -0.8, 1 } } };
    std::vector<std::string> questions;
    for (const Case& c : cases) {
        questions.push_back(format("lightrect %d %d %d %d", c.pw, c.ph, c.w, c.h));
        for (const Light& l : lights)
            questions.push_back(format("handle %d %d %d %d %d %.17g %.17g %.17g", c.pw, c.ph, c.w, c.h, l.type, l.v.x,
                l.v.y, l.v.z));
    }
    const auto answers = effecttest::ModelAnswers(questions);
    ASSERT_EQ(answers.size(), questions.size()) << "python3 model did not answer";
    std::size_t a = 0;
    for (const Case& c : cases) {
        take(c.w, c.h, c.pw, c.ph);
        const LightingImageRect r = LightingPreviewRect(c.pw, c.ph, c.w, c.h);
        const std::vector<double>& want = answers[a++];
        EXPECT_EQ(std::vector<double>({ double(r.left), double(r.top), double(r.width), double(r.height) }), want)
            << c.w << "x" << c.h;
        for (const Light& l : lights) {
            LightingSettings.lightType = l.type;
            (l.type == kLightPoint ? LightingSettings.lightPosition : LightingSettings.lightDirection) = l.v;
            const LightingHandle h = LightingHandleAt(c.pw, c.ph);
            EXPECT_EQ(std::vector<double>({ double(h.x), double(h.y) }), answers[a++])
                << c.w << "x" << c.h << " type " << l.type << " " << l.v.x;
        }
    }
}

TEST_F(LightingPreviewTest, HandleBoxIsCutAtThePreviewEdges)
{
    take(160, 160);
    struct Case {
        int type;
        Vector3 light;
        bool shown;
        int left, top, width, height;
    };
    // The default light sits at (116, 84); the sun's handle at (50, 50) with the centre (100, 100).
    const Case cases[] = {
        { kLightPoint, { 1, 0, 1 }, true, 112, 80, 8, 8 },
        { kLightDirectional, { -1, -1, 1 }, true, 46, 46, 58, 58 },
        // Pointing right and down, the box starts at the centre.
        { kLightDirectional, { 1, 0.5, 1 }, true, 96, 96, 58, 33 },
        // Past the right edge: shortened to it.
        { kLightPoint, { 3.5625, 0.5, 1 }, true, 194, 96, 6, 8 },
        // Starting left of the preview: not drawn.
        { kLightPoint, { -2.7, 0.5, 1 }, false, 0, 0, 0, 0 },
        { kLightDirectional, { -2.5, 0.5, 1 }, false, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        LightingSettings.lightType = c.type;
        (c.type == kLightPoint ? LightingSettings.lightPosition : LightingSettings.lightDirection) = c.light;
        const LightingHandle h = LightingHandleAt(200, 200);
        EXPECT_EQ(h.shown, c.shown) << c.light.x;
        if (c.shown) {
            EXPECT_EQ(std::vector<int>({ h.boxLeft, h.boxTop, h.boxWidth, h.boxHeight }),
                std::vector<int>({ c.left, c.top, c.width, c.height }))
                << c.light.x;
        }
    }
    // The sun pointing to the left draws its circle and its line; pointing far off, neither.
    LightingSettings.lightDirection = { -1, -1, 1 };
    EXPECT_TRUE(LightingHandleAt(200, 200).circle);
    EXPECT_TRUE(LightingHandleAt(200, 200).line);
    LightingSettings.lightDirection = { -2.5, 0.5, 1 };
    EXPECT_FALSE(LightingHandleAt(200, 200).circle);
    EXPECT_FALSE(LightingHandleAt(200, 200).line);
}

TEST_F(LightingPreviewTest, PressGrabsTheHandleWithinEightPixels)
{
    take(160, 160);
    for (const auto& [x, y, hit] : { std::tuple { 116, 84, true }, { 123, 84, true }, { 121, 89, true },
             { 124, 84, false }, { 122, 90, false }, { 0, 0, false } })
        EXPECT_EQ(LightingHandleHit(200, 200, x, y), hit) << x << "," << y;
    LightingSettings.lightType = 3;
    EXPECT_FALSE(LightingHandleHit(200, 200, 116, 84));
}

TEST_F(LightingPreviewTest, TransparentPartsShowSixteenPixelCells)
{
    take(300, 100, 200, 200, true);
    ASSERT_TRUE(LightingRenderPreview());
    const CDibImage& preview = *LightingSettings.preview;
    // The image lies at (20, 73) 160 x 53; the cells are anchored at the preview's corner.
    for (const auto& [x, y, want] : { std::tuple { 20, 73, 153 }, { 31, 73, 153 }, { 32, 73, 102 },
             { 20, 96, 153 }, { 40, 96, 102 }, { 179, 125, 102 }, { 100, 100, 102 },
             // Around the image: grey.
             { 19, 100, 200 }, { 180, 100, 200 }, { 100, 72, 200 }, { 100, 126, 200 }, { 0, 0, 200 } }) {
        const std::uint8_t* p = preview.GetPixelAddress(x, y);
        ASSERT_TRUE(p);
        EXPECT_EQ(std::vector<int>({ p[0], p[1], p[2] }), std::vector<int>(3, want)) << x << "," << y;
    }
}

TEST_F(LightingPreviewTest, TinyAndSliverImagesLightCleanly)
{
    // One pixel fills the box; a sliver thinner than half a preview pixel leaves it all grey.
    for (const auto& [w, h, litRows] : { std::tuple { 1, 1, 160 }, { 1000, 3, 0 }, { 3, 1000, 0 }, { 2, 2, 160 }, { 3, 400, 160 } }) {
        take(w, h);
        ASSERT_TRUE(LightingRenderPreview()) << w << "x" << h;
        int rows = 0;
        for (int y = 0; y < 200; ++y) {
            bool lit = false;
            for (int x = 0; x < 200 && !lit; ++x) {
                const std::uint8_t* p = LightingSettings.preview->GetPixelAddress(x, y);
                lit = p[0] != 200 || p[1] != 200 || p[2] != 200;
            }
            rows += lit;
        }
        EXPECT_EQ(rows, litRows) << w << "x" << h;
    }
}

} // namespace
