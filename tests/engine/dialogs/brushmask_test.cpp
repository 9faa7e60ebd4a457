// The brush and mask values: what a fresh or a damaged profile gives, the custom brush made from
// them, the preview drag's size and shape, and replacing the custom brush from a file.
#include "engine/dialogs/document/BrushMask.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/pixel/brush.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace engine {
namespace {

// Checks the brush and mask dialog's loader, drag geometry and brush-file selection by writing raw
// profile entries, calling the engine and reading the results back. Results come out through
// several routes: the returned BrushMaskValues, the state behind TheBrushMaskState(), the profile
// itself and the globals CustomBrush and CustomBrushOn. LoadBrushMask also makes a brush when
// CustomBrush is null, so the tests share process-wide state and teardown has to clear it. The
// selection test loads first, so that there is a brush in use to keep or replace.
class BrushMaskTest : public enginetest::EngineFixture {
protected:
    void TearDown() override
    {
        // CustomBrush outlives the fixture object; one left behind would break the null check that
        // opens the fresh-profile test.
        FreeCustomBrush();
        EngineFixture::TearDown();
    }
};

TEST_F(BrushMaskTest, FreshProfileGivesTheDefaultsAndAnUntitledCustomBrush)
{
    ASSERT_EQ(CustomBrush, nullptr);
    const BrushMaskValues values = LoadBrushMask();
    EXPECT_EQ(values.opacity, 100u);
    EXPECT_EQ(values.hardness, 50);
    EXPECT_EQ(values.angle, 0);
    EXPECT_EQ(values.tolerance, 0u);
    EXPECT_EQ(values.radius, 5.0f);
    EXPECT_EQ(values.aspectRatio, 1.0f);
    // The two loaders differ on a fresh profile: -1 here, but 0 from LoadQuickPaintMode, so one
    // can't stand in for the other.
    EXPECT_EQ(values.paintMode, -1);
    EXPECT_EQ(LoadQuickPaintMode(), 0);
    EXPECT_EQ(TheBrushMaskState().maskType, 0);
    EXPECT_EQ(TheBrushMaskState().maskColor, 0u);
    EXPECT_EQ(CustomBrushOn, 0);
    ASSERT_NE(CustomBrush, nullptr);
    EXPECT_EQ(CustomBrush->brush.name, "Untitled");
    EXPECT_EQ(CustomBrush->GetRadius(), 5.0f);
    // The dialog value is a percentage and the brush holds a fraction: 50 becomes 0.5.
    EXPECT_EQ(CustomBrush->GetHardness(), 0.5f);
    EXPECT_EQ(CustomBrush->GetAspectRatio(), 1.0f);
    EXPECT_EQ(CustomBrush->saved, 0);

    // A second frame keeps the brush the first one made.
    CGBrushGenerated* first = CustomBrush;
    // The stored 9 differs from the brush's 5, so a reload that resized the existing brush would
    // show up in the radius.
    platform::WriteProfileInt("brushmask", "radius", 9);
    LoadBrushMask();
    EXPECT_EQ(CustomBrush, first);
    EXPECT_EQ(CustomBrush->GetRadius(), 5.0f);
}

// Bad entries are repaired in two ways. Angle 1000 and tolerance 300 are clamped to the nearest
// limit, 180 and 255, while hardness -3 falls back to the default 50 rather than to 0.
TEST_F(BrushMaskTest, ValuesOutOfRangeAreBroughtBack)
{
    platform::WriteProfileInt("qpaint", "paint mode", 99);
    platform::WriteProfileInt("qpaint", "opacity", 500);
    platform::WriteProfileInt("brushmask", "hard", -3);
    platform::WriteProfileInt("brushmask", "angle", 1000);
    platform::WriteProfileInt("brushmask", "mask type", 7);
    platform::WriteProfileInt("brushmask", "mask tolerance", 300);
    platform::WriteProfileInt("brushmask", "mask color", -1);
    // Too large for a double. The checks below only bound the loaded radius to 0 through 32767,
    // which a NaN would fail as well.
    platform::WriteProfileString("brushmask", "radius", "1e400");
    platform::WriteProfileInt("brushmask", "aspect ratio", 0);
    platform::WriteProfileString("brushmask", "current", "nan");
    const BrushMaskValues values = LoadBrushMask();
    EXPECT_EQ(LoadQuickPaintMode(), 0);
    EXPECT_EQ(values.opacity, 100u);
    EXPECT_EQ(values.hardness, 50);
    EXPECT_EQ(values.angle, 180);
    EXPECT_EQ(TheBrushMaskState().maskType, 0);
    EXPECT_EQ(values.tolerance, 255u);
    EXPECT_EQ(TheBrushMaskState().maskTolerance, 255);
    EXPECT_EQ(TheBrushMaskState().maskColor, 0u);
    EXPECT_GE(values.radius, 0.0f);
    EXPECT_LE(values.radius, 32767.0f);
    EXPECT_EQ(values.aspectRatio, 1.0f);
    ASSERT_NE(CustomBrush, nullptr);

    // Indexes 0 to 29 pass through; anything outside becomes 0, not the nearest end, so 30 gives 0
    // and not 29.
    const std::pair<int, int> presets[] = { { -1, 0 }, { 0, 0 }, { 5, 5 }, { 29, 29 }, { 30, 0 }, { 1000, 0 } };
    for (const auto& [stored, shown] : presets)
        EXPECT_EQ(ClampPresetBrush(stored), shown) << stored;
}

// The radius is half the drag's length, kept between 0.5 and half the smaller preview side: (40,
// 10) gives sqrt(1700) / 2 = 20.6155, and (100, 0) in 64 x 40 would give 50 but is cut to 20.
TEST_F(BrushMaskTest, PreviewDragGivesRadiusAndAspectRatio)
{
    struct Case {
        int dx, dy, width, height;
        bool shift;
        float radius, aspect;
    };
    const Case cases[] = {
        { 10, 0, 64, 64, false, 5.0f, 10.0f }, // along the centre line: aspect dx
        { -10, 0, 64, 64, false, 5.0f, 1.0f }, // to the left: at least 1
        { 40, 10, 64, 64, false, 20.615528f, 4.0f },
        { 40, 10, 64, 64, true, 20.615528f, 1.0f }, // Shift keeps it round
        { 10, -2, 64, 64, false, 5.0990195f, 5.0f }, // |dx / dy| in whole numbers
        { 30, 40, 64, 64, false, 25.0f, 1.0f }, // 30 / 40 is 0: at least 1
        { 0, 0, 64, 64, false, 0.5f, 1.0f }, // back to the centre
        { 100, 0, 64, 40, false, 20.0f, 100.0f }, // at most half the smaller side
        { 31, 31, 63, 80, false, 21.920311f, 1.0f },
    };
    for (const Case& c : cases) {
        const BrushShape shape = BrushShapeFromDrag(c.dx, c.dy, c.width, c.height, c.shift);
        // The radius comes from a square root and is compared with a tolerance; the aspect is a
        // whole number and must match exactly.
        EXPECT_FLOAT_EQ(shape.radius, c.radius) << c.dx << "," << c.dy;
        EXPECT_EQ(shape.aspectRatio, c.aspect) << c.dx << "," << c.dy;
    }

    // Both values are stored as whole numbers with the fraction dropped, so 3.9 becomes 3, not 4.
    StoreBrushShape(12.5f, 3.9f);
    EXPECT_EQ(platform::GetProfileString("brushmask", "radius"), "12");
    EXPECT_EQ(platform::GetProfileString("brushmask", "aspect ratio"), "3");
}

TEST_F(BrushMaskTest, SelectReplacesTheCustomBrushOnlyWithOneThatLoads)
{
    LoadBrushMask();
    CGBrushGenerated* untitled = CustomBrush;
    const std::filesystem::path folder = std::filesystem::path(platform::ProfileFilePath()).parent_path() / "brushes";
    std::filesystem::create_directories(folder);
    const std::string good = (folder / "round.br").string();
    // The fractions are deliberate: 12.5 and 33.7 show below which results keep the fraction and
    // which drop it.
    std::unique_ptr<CGBrushGenerated> made(CGBrushGenerated::New(12.5f, 0.75f, 33.7f, 2.0f));
    ASSERT_TRUE(made->Save(good));

    BrushMaskValues values;
    // Missing, not a brush, and too old a version: the brush in use stays, nothing is stored.
    const std::string notBrush = (folder / "text.br").string();
    std::ofstream(notBrush) << "hello\n";
    const std::string old = (folder / "old.br").string();
    std::ofstream(old) << "Quill-VER\n4.0\nold\n20\n3\n0.5\n1\n0\n";
    for (const std::string& path : { (folder / "gone.br").string(), notBrush, old }) {
        EXPECT_FALSE(SelectCustomBrush(path, values)) << path;
        EXPECT_EQ(CustomBrush, untitled);
    }
    EXPECT_EQ(platform::GetProfileString("brushmask", "current"), "");
    EXPECT_EQ(platform::GetProfileString("brushmask", "radius"), "");

    ASSERT_TRUE(SelectCustomBrush(good, values));
    ASSERT_NE(CustomBrush, nullptr);
    // The addresses are sure to differ only if the new brush is allocated before the old one is
    // freed.
    EXPECT_NE(CustomBrush, untitled);
    EXPECT_EQ(CustomBrush->saved, 1);
    EXPECT_EQ(CustomBrush->brush.fileName, good);
    // The returned radius keeps its fraction while the profile gets "12"; the angle is already cut
    // to 33 in both.
    EXPECT_EQ(values.radius, 12.5f);
    EXPECT_EQ(values.angle, 33);
    EXPECT_EQ(values.aspectRatio, 2.0f);
    EXPECT_EQ(values.hardness, 75);
    EXPECT_EQ(CustomBrushOn, 1);
    const std::pair<const char*, const char*> stored[] = { { "current", "1" }, { "angle", "33" },
        { "aspect ratio", "2" }, { "radius", "12" }, { "hard", "75" } };
    for (const auto& [key, text] : stored)
        EXPECT_EQ(platform::GetProfileString("brushmask", key), text) << key;
}

} // namespace
} // namespace engine
