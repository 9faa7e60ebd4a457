// Colour adjustments previewed through an image map: previews, OK as one undo step, Cancel and
// undo restoring the layer byte for byte, and the change blended by a feathered selection.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ImageMap.h"
#include "engine/document/PtrList.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/lut.h"
#include "engine/res/resource.h"
#include "tests/engine/document/adjustment_fixture.h"
#include "tests/engine/pixel/pixel_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

namespace engine {
namespace {

class AdjustmentTest : public enginetest::AdjustmentFixture<41, 29> {
protected:
    void SetUp() override
    {
        AdjustmentFixture::SetUp();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                layer->SetPixel(x, y, platform::RGB(x * 6, y * 8, (x * y) % 256));
    }
    void TearDown() override
    {
        BrightnessContrastCancel(BrightnessContrastDialogRecord());
        AdjustmentFixture::TearDown();
    }
    std::vector<std::uint8_t> bytes() const { return rgb(); }
    int undoCount() const { return static_cast<int>(doc.undoRecords().size()); }
};

TEST_F(AdjustmentTest, PreviewsThenOkLeaveOneUndoStepThatRestoresTheLayer)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::vector<std::uint8_t> before = bytes();
    const int steps = undoCount();
    BrightnessContrastRecord* r = BrightnessContrastToolInit(nullptr, layer);
    EXPECT_FALSE(doc.recording) << "steps are held back while the adjustment is open";
    BrightnessContrastSetBrightness(20, r);
    BrightnessContrastSetBrightness(40, r);
    BrightnessContrastSetContrast(30, r);
    const std::vector<std::uint8_t> previewed = bytes();
    EXPECT_NE(previewed, before);
    BrightnessContrastApply(r);
    EXPECT_TRUE(doc.recording);
    EXPECT_EQ(bytes(), previewed) << "OK gives what the last preview showed";
    ASSERT_EQ(undoCount(), steps + 1);
    EXPECT_EQ(doc.GetUndoText().find("Brightness/Contrast") != std::string::npos, true) << doc.GetUndoText();

    // The previews started from the layer as it was each time: one application of the final
    // values to the original gives the same picture.
    std::unique_ptr<LookupTable, void (*)(LookupTable*)> lut(LookupTableNew(), LookupTableFree);
    ASSERT_TRUE(BrightnessContrastLutSetup(lut.get(), 40 / 255.0, 30 / 127.0, 3));
    for (std::size_t i = 0; i < before.size(); ++i) {
        const int table = 2 - static_cast<int>(i % 3); // red is stored third
        ASSERT_EQ(previewed[i], lut->tables[table][before[i]]) << i;
    }

    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(bytes(), before);
}

TEST_F(AdjustmentTest, CancelAndPreviewOffAndUnchangedValues)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::vector<std::uint8_t> before = bytes();
    const int steps = undoCount();
    BrightnessContrastRecord* r = BrightnessContrastToolInit(nullptr, layer);
    for (int v : { 10, -50, 90 })
        BrightnessContrastSetBrightness(v, r);
    BrightnessContrastCancel(r);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(undoCount(), steps);
    EXPECT_TRUE(doc.recording);

    // Preview off: nothing changes until OK, which still applies once.
    r = BrightnessContrastToolInit(nullptr, layer);
    BrightnessContrastSetPreview(r, false);
    BrightnessContrastSetContrast(-60, r);
    EXPECT_EQ(bytes(), before);
    BrightnessContrastApply(r);
    EXPECT_NE(bytes(), before);
    EXPECT_EQ(undoCount(), steps + 1);

    // A value equal to the stored one previews nothing (the layer is restored by nobody).
    r = BrightnessContrastToolInit(nullptr, layer);
    BrightnessContrastSetPreview(r, true);
    const std::vector<std::uint8_t> now = bytes();
    BrightnessContrastSetBrightness(0, r);
    EXPECT_EQ(r->imageMap->applied, 0);
    EXPECT_EQ(bytes(), now);
    BrightnessContrastCancel(r);
}

TEST_F(AdjustmentTest, FeatheredSelectionBlendsOldAndNewByTheMask)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // A soft-edged disc: full inside, graded over four pixels, nothing outside.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double d = std::hypot(x - 18.0, y - 13.0);
            const int m = d <= 6 ? 255 : d >= 10 ? 0 : static_cast<int>((10 - d) / 4 * 255);
            doc.selection->mask->SetPixel(x, y, static_cast<std::uint8_t>(m));
        }
    doc.selection->InvalidateBounds();
    const std::vector<std::uint8_t> before = bytes();
    BrightnessContrastRecord* r = BrightnessContrastToolInit(nullptr, layer);
    BrightnessContrastSetBrightness(100, r);
    BrightnessContrastSetBrightness(70, r);
    BrightnessContrastApply(r);
    const std::vector<std::uint8_t> after = bytes();

    std::unique_ptr<LookupTable, void (*)(LookupTable*)> lut(LookupTableNew(), LookupTableFree);
    ASSERT_TRUE(BrightnessContrastLutSetup(lut.get(), 70 / 255.0, 0, 3));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int m = *doc.selection->mask->GetPixelAddress(x, y);
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 3 + c;
                if (m == 0) {
                    ASSERT_EQ(after[i], before[i]) << x << "," << y;
                    continue;
                }
                const double full = lut->tables[2 - c][before[i]];
                const double expected = before[i] + (full - before[i]) * m / 255.0;
                ASSERT_LE(std::abs(after[i] - expected), 1.0) << x << "," << y << " mask " << m;
            }
        }
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(bytes(), before);
}

TEST_F(AdjustmentTest, FeatheredSelectionMatchesANumpyBlend)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
    const std::vector<std::uint8_t> before = bytes();
    // The adjustment on the whole layer gives the new picture.
    BrightnessContrastRecord* r = BrightnessContrastToolInit(nullptr, layer);
    BrightnessContrastSetBrightness(70, r);
    BrightnessContrastSetContrast(25, r);
    BrightnessContrastApply(r);
    const std::vector<std::uint8_t> full = bytes();
    doc.UndoSteps(true, true, nullptr);
    ASSERT_EQ(bytes(), before);

    // A selection whose edge ramps from nothing to full over most of the layer, with a hole.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int m = std::clamp((x - 6) * 12, 0, 255) * std::clamp((y - 3) * 20, 0, 255) / 255;
            mask[static_cast<std::size_t>(y) * kW + x] = static_cast<std::uint8_t>(x == 30 && y == 20 ? 0 : m);
            doc.selection->mask->SetPixel(x, y, mask[static_cast<std::size_t>(y) * kW + x]);
        }
    doc.selection->InvalidateBounds();
    r = BrightnessContrastToolInit(nullptr, layer);
    BrightnessContrastSetBrightness(30, r);
    BrightnessContrastSetBrightness(70, r);
    BrightnessContrastSetContrast(25, r);
    BrightnessContrastApply(r);
    const std::vector<std::uint8_t> after = bytes();

    const std::filesystem::path dir = pixeltest::TempDir("adjustment_test");
    const auto write = [&](const char* name, const std::vector<std::uint8_t>& data) {
        std::ofstream(dir / name, std::ios::binary).write(
            reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    };
    write("old.raw", before);
    write("new.raw", full);
    write("after.raw", after);
    write("mask.raw", mask);
    // numpy: old + (new - old) * mask / 255; the largest difference from it, how many pixels
    // outside the selection changed, and how many lie on the graded edge.
    const std::string script = "import numpy as n\n"
                               "def f(k,c): return n.fromfile('" + dir.string() + "/'+k+'.raw',dtype=n.uint8)"
                               ".reshape(" + std::to_string(kH) + "," + std::to_string(kW) + ",c).astype(float)\n"
                               "o,w,a,m=f('old',3),f('new',3),f('after',3),f('mask',1)\n"
                               "e=o+(w-o)*m/255\n"
                               "print(n.abs(a-e).max(), int(((m[...,0]==0)&(a!=o).any(axis=2)).sum()),"
                               " int(((m>0)&(m<255)).sum()))\n";
    std::ofstream(dir / "blend.py") << script;
    FILE* pipe = popen(("/usr/bin/python3 " + (dir / "blend.py").string()).c_str(), "r");
    ASSERT_TRUE(pipe);
    double worst = 99;
    int changedOutside = -1, graded = 0;
    ASSERT_EQ(std::fscanf(pipe, "%lf %d %d", &worst, &changedOutside, &graded), 3);
    pclose(pipe);
    EXPECT_GT(graded, 100) << "the selection is feathered";
    EXPECT_LE(worst, 1.0);
    EXPECT_EQ(changedOutside, 0);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(bytes(), before);
}

// While an adjustment holds the picture, a change with no step of its own and the layers being
// replaced are as much a fault of the road that let them through as a step: the debugging build
// stops on each. Once the adjustment ends, each is allowed again.
TEST_F(AdjustmentTest, AChangeWithNoStepOrReplacedLayersUnderTheAdjustmentStopTheDebuggingBuild)
{
    BrightnessContrastRecord* r = BrightnessContrastToolInit(nullptr, layer);
    BrightnessContrastSetBrightness(40, r);
#ifndef NDEBUG
    EXPECT_DEATH(doc.RaiseChangeCount(), "change made with no step while an adjustment holds the record");
    EXPECT_DEATH(doc.SetModifiedFlag(true), "document marked changed while an adjustment holds the record");
    EXPECT_DEATH(doc.RemoveAllLayers(), "layers deleted while an adjustment holds the record");
#endif
    doc.SetModifiedFlag(false);
    BrightnessContrastCancel(r);
    doc.RaiseChangeCount();
    doc.SetModifiedFlag(true);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(AdjustmentTest, LayerDeletedOrShrunkWhileTheAdjustmentIsOpen)
{
    // Deleted: OK records nothing, yet undo recording is on again and the map is gone. The editor
    // ends the adjustment before anything deletes a layer, and a step made while an adjustment that
    // nothing can end (this bare record, no tool's) holds the record stops the debugging build; the
    // layer goes here as the document's teardown takes it, without a step.
    CSprite* sprite = CreateLayer(NewLayerImage(kW, kH, 24, false).release(), "Doomed", 100, 0, &doc);
    doc.AddLayer(sprite, -1);
    const int steps = undoCount();
    CDibImage* doomed = sprite->GetImage();
    BrightnessContrastRecord* r = BrightnessContrastToolInit(nullptr, doomed);
    BrightnessContrastSetBrightness(40, r);
#ifndef NDEBUG
    EXPECT_DEATH(doc.DeleteLayer(sprite), "made while an adjustment holds the record and nothing ends it");
#endif
    ASSERT_TRUE(doc.layers.Remove(sprite));
    PtrListRemove(doc.activationList, sprite);
    if (doc.activeLayer == sprite)
        doc.activeLayer = nullptr;
    doc.removedLayers.push_back(sprite);
    ASSERT_FALSE(doc.OwnsImage(doomed));
    BrightnessContrastApply(r);
    EXPECT_TRUE(doc.recording);
    EXPECT_EQ(r->imageMap, nullptr);
    EXPECT_EQ(undoCount(), steps);

    // Shrunk: Cancel puts back only what still lies inside the layer.
    const std::vector<std::uint8_t> before = bytes();
    r = BrightnessContrastToolInit(nullptr, layer);
    BrightnessContrastSetBrightness(40, r);
    ASSERT_EQ(layer->Create(9, 5, layer->bitsPerPixel), 1);
    BrightnessContrastCancel(r);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
            platform::COLORREF c = 0;
            layer->GetPixelRGB(x, y, &c);
            const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 3;
            ASSERT_EQ(platform::GetRValue(c), before[i]) << x << "," << y;
            ASSERT_EQ(platform::GetBValue(c), before[i + 2]) << x << "," << y;
        }
}

TEST_F(AdjustmentTest, ImageMapEdges)
{
    const std::vector<std::uint8_t> before = bytes();
    // A second start while one is open puts the layer back before taking it again.
    BrightnessContrastRecord* r = BrightnessContrastToolInit(nullptr, layer);
    BrightnessContrastSetBrightness(80, r);
    r = BrightnessContrastToolInit(nullptr, layer);
    EXPECT_EQ(bytes(), before);
    BrightnessContrastCancel(r);

    // A selection grown between applications: the larger area is backed up and restored.
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            doc.selection->mask->SetPixel(x, y, 255);
    doc.selection->InvalidateBounds();
    r = BrightnessContrastToolInit(nullptr, layer);
    BrightnessContrastSetBrightness(80, r);
    for (int y = 2; y < 20; ++y)
        for (int x = 2; x < 30; ++x)
            doc.selection->mask->SetPixel(x, y, 255);
    doc.selection->InvalidateBounds();
    BrightnessContrastSetBrightness(60, r);
    BrightnessContrastCancel(r);
    EXPECT_EQ(bytes(), before);

    // Get-colour: blue, green, red, alpha 255 without an alpha buffer; null outside.
    ImageMap* map = ImageMapCreate(nullptr, layer, res::IDS_UNDO_LEVEL);
    std::unique_ptr<std::uint8_t[]> c(ImageMapGetColor(map, 3, 2));
    ASSERT_TRUE(c);
    EXPECT_EQ(c[0], (3 * 2) % 256);
    EXPECT_EQ(c[1], 16);
    EXPECT_EQ(c[2], 18);
    EXPECT_EQ(c[3], 255);
    EXPECT_EQ(ImageMapGetColor(map, kW, 0), nullptr);
    ImageMapAbort(map);
    EXPECT_TRUE(doc.recording);
    ImageMapApply(nullptr, ImageMapLookupTableFunc, nullptr); // a null map does nothing
    ImageMapAbort(nullptr);
}

} // namespace
} // namespace engine
