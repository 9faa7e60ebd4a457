// Colour balance, hue-saturation, posterize, threshold and curves driven as their dialogs drive
// them: previews start from the untouched layer, OK leaves one named undo step, Cancel and undo
// give the layer back byte for byte, and the dialog-less forms keep records of their own.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorAdjustments.h"
#include "engine/document/CurvesTool.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/tools.h"
#include "tests/engine/document/adjustment_fixture.h"
#include "tests/engine/pixel/pixel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine {
namespace {

using Rgb = std::array<int, 3>;

class ColorRecordsTest : public enginetest::AdjustmentFixture<37, 23> {
protected:
    void SetUp() override
    {
        AdjustmentFixture::SetUp();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                layer->SetPixel(x, y, platform::RGB((x * 7 + y * 3) % 256, y * 11, (x * y * 5 + 40) % 256));
    }
    void TearDown() override
    {
        ColorBalanceCancel(ColorBalanceDialogRecord());
        HueSaturationCancel(HueSaturationDialogRecord());
        PosterizeCancel();
        ThresholdCancel();
        CurvesCancelActive(CurvesDialogRecord());
        ThresholdDialogRecord()->update = nullptr;
        CurvesDialogRecord()->update = nullptr;
        ActiveToolFree();
        AdjustmentFixture::TearDown();
    }
    int undoCount() const { return static_cast<int>(doc.undoRecords().size()); }
    // The original bytes mapped pixel by pixel.
    template <typename F> std::vector<std::uint8_t> mapped(const std::vector<std::uint8_t>& rgbBytes, F f) const
    {
        std::vector<std::uint8_t> out(rgbBytes.size());
        for (std::size_t i = 0; i < rgbBytes.size(); i += 3) {
            const Rgb c = f(Rgb { rgbBytes[i], rgbBytes[i + 1], rgbBytes[i + 2] });
            for (int k = 0; k < 3; ++k)
                out[i + k] = static_cast<std::uint8_t>(c[k]);
        }
        return out;
    }
};

// One adjustment as its dialog drives it: open on the layer, move the controls through several
// previews to the final values, OK or Cancel, and what the final values make of a pixel.
struct AdjustmentCase {
    const char* name;
    const char* undoText;
    void (*open)(CDibImage* layer);
    void (*previews)();
    void (*ok)();
    void (*cancel)();
    Rgb (*expected)(Rgb);
};

int largest(const Rgb& c)
{
    return std::max({ c[0], c[1], c[2] });
}

const AdjustmentCase kCases[] = {
    { "colour balance", "Color Balance",
        [](CDibImage* l) {
            ColorBalanceRecord* r = ColorBalanceToolInit(nullptr, l);
            ColorBalanceSetPreserveLuminosity(true, r);
        },
        [] {
            ColorBalanceRecord* r = ColorBalanceDialogRecord();
            ColorBalanceSetRange(2, r);
            ColorBalanceSetCyanRed(40, r);
            ColorBalanceSetYellowBlue(-60, r);
            ColorBalanceSetYellowBlue(0, r);
            ColorBalanceSetPreserveLuminosity(false, r);
            ColorBalanceSetCyanRed(100, r);
        },
        [] { ColorBalanceApply(ColorBalanceDialogRecord()); }, [] { ColorBalanceCancel(ColorBalanceDialogRecord()); },
        [](Rgb c) {
            // Highlights +100 alone: i + 100 × (1.075 − 1 / (i / 16 + 1)), truncated, at most 255.
            c[0] = std::min(255, static_cast<int>(c[0] + 100 * (1.075 - 1 / (c[0] / 16.0 + 1))));
            return c;
        } },
    { "hue-saturation", "Hue/Saturation",
        [](CDibImage* l) { HueSaturationToolInit(nullptr, l); },
        [] {
            HueSaturationRecord* r = HueSaturationDialogRecord();
            HueSaturationSetRange(0, r);
            HueSaturationSetHue(90, r);
            HueSaturationSetSaturation(-40, r);
            HueSaturationSetHue(0, r);
            HueSaturationSetSaturation(-100, r);
        },
        [] { HueSaturationApply(HueSaturationDialogRecord()); },
        [] { HueSaturationCancel(HueSaturationDialogRecord()); },
        [](Rgb c) {
            // No saturation leaves the grey of the HLS lightness.
            const int l = (largest(c) + std::min({ c[0], c[1], c[2] })) / 2;
            return Rgb { l, l, l };
        } },
    { "posterize", "Posterize", [](CDibImage* l) { PosterizeToolInit(nullptr, l); },
        [] {
            PosterizeSetLevels(5);
            PosterizeSetLevels(2);
        },
        [] { PosterizeApply(); }, [] { PosterizeCancel(); },
        [](Rgb c) {
            for (int& v : c)
                v = v >= 128 ? 255 : 0;
            return c;
        } },
    { "threshold", "Threshold", [](CDibImage* l) { ThresholdToolInit(nullptr, l); },
        [] {
            ThresholdSetLow(50);
            ThresholdSetHigh(200);
            ThresholdSetRange(100, 180);
        },
        [] { ThresholdApply(); }, [] { ThresholdCancel(); },
        [](Rgb c) {
            const int v = largest(c) >= 100 && largest(c) <= 180 ? 255 : 0;
            return Rgb { v, v, v };
        } },
    { "curves", "Curve", [](CDibImage* l) { CurvesToolInit(nullptr, l); },
        [] {
            CurvesRecord* r = CurvesDialogRecord();
            // Raise the value curve at 64 to 160 (the graph starts 3 pixels in, y grows down),
            // then the red curve at 192 down to 100.
            CurvesGraphEvent(r, { kWidgetPress, 64 + 3, 255 - 120 + 3 });
            CurvesGraphMotion(r, { kWidgetDrag, 64 + 3, 255 - 160 + 3 });
            CurvesGraphEvent(r, { kWidgetRelease, 64 + 3, 255 - 160 + 3 });
            CurvesSetChannel(r, 1);
            CurvesGraphEvent(r, { kWidgetPress, 192 + 3, 255 - 100 + 3 });
            CurvesGraphEvent(r, { kWidgetRelease, 192 + 3, 255 - 100 + 3 });
        },
        [] { CurvesApply(CurvesDialogRecord()); }, [] { CurvesCancelActive(CurvesDialogRecord()); },
        [](Rgb c) {
            const auto& curve = CurvesDialogRecord()->state.curve;
            for (int k = 0; k < 3; ++k)
                c[k] = curve[0][curve[k + 1][c[k]]];
            return c;
        } },
};

TEST_F(ColorRecordsTest, PreviewsThenOkLeaveOneNamedStepAndCancelRestores)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    for (const AdjustmentCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> before = rgb();
        const int steps = undoCount();

        c.open(layer);
        EXPECT_FALSE(doc.recording);
        c.previews();
        const std::vector<std::uint8_t> previewed = rgb();
        // Every preview started from the untouched layer: the last equals the final values
        // applied once to the original.
        const std::vector<std::uint8_t> expected = mapped(before, c.expected);
        ASSERT_EQ(previewed, expected);
        ASSERT_NE(previewed, before);
        c.ok();
        EXPECT_TRUE(doc.recording);
        EXPECT_EQ(rgb(), expected);
        ASSERT_EQ(undoCount(), steps + 1);
        EXPECT_NE(doc.GetUndoText().find(c.undoText), std::string::npos) << doc.GetUndoText();
        doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(rgb(), before);

        c.open(layer);
        c.previews();
        c.cancel();
        EXPECT_EQ(rgb(), before);
        EXPECT_EQ(undoCount(), steps);
        EXPECT_TRUE(doc.recording);
    }
}

TEST_F(ColorRecordsTest, OkKeepsWhatTheControlsSayWhateverThePreviewShowed)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // Preview switched off, a value changed, preview on again without a new preview: the layer
    // still shows the older value, OK keeps the newer one.
    const std::vector<std::uint8_t> before = rgb();
    ColorBalanceRecord* r = ColorBalanceToolInit(nullptr, layer);
    ColorBalanceSetPreserveLuminosity(false, r);
    ColorBalanceSetRange(2, r);
    ColorBalanceSetCyanRed(30, r);
    ColorBalanceSetPreview(r, false);
    ColorBalanceSetCyanRed(100, r);
    ColorBalanceSetPreview(r, true);
    ColorBalanceApply(r);
    EXPECT_EQ(rgb(), mapped(before, kCases[0].expected));

    // Posterize levels 1 posterizes as 2.
    doc.UndoSteps(true, true, nullptr);
    PosterizeToolInit(nullptr, layer);
    PosterizeSetLevels(1);
    PosterizeApply();
    EXPECT_EQ(rgb(), mapped(before, kCases[2].expected));
}

TEST_F(ColorRecordsTest, DialogLessFormsKeepTheirOwnRecords)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::vector<std::uint8_t> before = rgb();
    const int steps = undoCount();
    // What the old-photo look does: preview off, shadows pushed, committed at once.
    ColorBalanceRecord* balance = ColorBalanceStart(nullptr, layer);
    EXPECT_NE(balance, ColorBalanceDialogRecord());
    EXPECT_EQ(balance->dialogLess, 1);
    ColorBalanceSetPreview(balance, false);
    ColorBalanceSetRange(0, balance);
    ColorBalanceSetCyanRed(30, balance);
    ColorBalanceSetYellowBlue(-30, balance);
    EXPECT_EQ(rgb(), before) << "nothing shows with preview off";
    ColorBalanceApply(balance);
    EXPECT_NE(rgb(), before);
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_EQ(ColorBalanceDialogRecord()->imageMap, nullptr);
    doc.UndoSteps(true, true, nullptr);

    HueSaturationRecord* hue = HueSaturationStart(nullptr, layer);
    EXPECT_NE(hue, HueSaturationDialogRecord());
    HueSaturationSetSaturation(-100, hue);
    HueSaturationApply(hue);
    EXPECT_EQ(rgb(), mapped(before, kCases[1].expected));
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_NE(doc.GetUndoText().find("Hue/Saturation"), std::string::npos);
}

TEST_F(ColorRecordsTest, ValuesThatOutliveTheDialogAndValuesThatStartAfresh)
{
    ColorBalanceRecord* balance = ColorBalanceToolInit(nullptr, layer);
    ColorBalanceSetRange(1, balance);
    ColorBalanceSetPreserveLuminosity(false, balance);
    ColorBalanceSetMagentaGreen(25, balance);
    ColorBalanceCancel(balance);
    balance = ColorBalanceToolInit(nullptr, layer);
    EXPECT_EQ(balance->range, 1);
    EXPECT_EQ(balance->preserveLuminosity, 0);
    EXPECT_EQ(balance->preview, 1);
    EXPECT_EQ(balance->magentaGreen[1], 0);
    ColorBalanceSetRange(7, balance);
    EXPECT_EQ(balance->range, 2);
    ColorBalanceCancel(balance);

    HueSaturationRecord* hue = HueSaturationToolInit(nullptr, layer);
    HueSaturationSetRange(3, hue);
    HueSaturationSetHue(45, hue);
    EXPECT_EQ(hue->hue[3], 45);
    HueSaturationSetRange(9, hue);
    EXPECT_EQ(hue->range, 3) << "a range outside the list is ignored";
    HueSaturationCancel(hue);
    hue = HueSaturationToolInit(nullptr, layer);
    EXPECT_EQ(hue->range, 3);
    EXPECT_EQ(hue->hue[3], 0);
    HueSaturationCancel(hue);

    // Threshold starts at 127..255 whatever range was dragged before, and tells its dialog what
    // to show: fields and range at the start, the range for a typed value, the fields for a
    // dragged range.
    static std::vector<int> updates;
    updates.clear();
    ThresholdDialogRecord()->update = [](ThresholdRecord*, int flags) { updates.push_back(flags); };
    ThresholdRecord* threshold = ThresholdToolInit(nullptr, layer);
    ThresholdSetRange(10, 20);
    ThresholdSetLow(12);
    ThresholdSetLow(12);
    ThresholdReset();
    ThresholdCancel();
    threshold = ThresholdToolInit(nullptr, layer);
    EXPECT_EQ(threshold->low, 127);
    EXPECT_EQ(threshold->high, 255);
    EXPECT_EQ(updates, (std::vector<int> { 7, 3, 4, 7, 7 }));
}

TEST_F(ColorRecordsTest, ThresholdCountsTheSelectedPixels)
{
    doc.selection->CombineRect(kChannelReplace, 2, 3, 10, 4);
    doc.selection->InvalidateBounds();
    ThresholdRecord* r = ThresholdToolInit(nullptr, layer);
    ASSERT_NE(r->histogram, nullptr);
    EXPECT_EQ(HistogramCount(r->histogram, 0, 255), 40);
}

TEST_F(ColorRecordsTest, HandlersWithoutAnOpenAdjustmentDoNothing)
{
    const std::vector<std::uint8_t> before = rgb();
    const int steps = undoCount();
    ColorBalanceRecord* balance = ColorBalanceDialogRecord();
    ColorBalanceSetCyanRed(50, balance);
    ColorBalanceApply(balance);
    HueSaturationSetHue(50, HueSaturationDialogRecord());
    HueSaturationApply(HueSaturationDialogRecord());
    PosterizeSetLevels(4);
    PosterizeApply();
    ThresholdSetLow(3);
    ThresholdApply();
    CurvesRecord* curves = CurvesDialogRecord();
    CurvesGraphEvent(curves, { kWidgetRelease, 10, 10 });
    CurvesApply(curves);
    ColorBalancePreview(nullptr);
    ColorBalanceSetYellowBlue(1, nullptr);
    HueSaturationSetLightness(1, nullptr);
    CurvesReset(static_cast<CurvesRecord*>(nullptr));
    EXPECT_EQ(rgb(), before);
    EXPECT_EQ(undoCount(), steps);
}

class CurvesRecordTest : public ColorRecordsTest {
protected:
    void SetUp() override
    {
        ColorRecordsTest::SetUp();
        updates.clear();
        CurvesDialogRecord()->update = [](CurvesRecord*, int flags) { updates.push_back(flags); };
        dir = pixeltest::TempDir("color_records_test");
    }
    static inline std::vector<int> updates;
    std::filesystem::path dir;
};

TEST_F(CurvesRecordTest, GraphChannelResetAndFilesAskForTheirRedraws)
{
    const std::vector<std::uint8_t> before = rgb();
    CurvesRecord* r = CurvesToolInit(nullptr, layer);
    CurvesGraphEvent(r, { kWidgetPaint, 0, 0 });
    CurvesGraphEvent(r, { kWidgetPress, 131, 131 - 60 });
    CurvesGraphMotion(r, { kWidgetPress, 20, 20 }); // only drags move points
    EXPECT_EQ(r->state.points[0][8][1], 255 - 128 + 60);
    EXPECT_EQ(rgb(), before) << "a press alone previews nothing";
    CurvesGraphEvent(r, { kWidgetRelease, 131, 131 - 60 });
    const std::vector<std::uint8_t> raised = rgb();
    EXPECT_NE(raised, before);
    CurvesSetChannel(r, 2);
    EXPECT_EQ(r->state.channel, 2);
    CurvesSetChannel(r, 5);
    EXPECT_EQ(r->state.channel, 2) << "a channel outside the list is ignored";
    EXPECT_EQ(updates, (std::vector<int> { 17, 17, 19, 27 }));

    // Saving writes the value channel's new point; reset puts only the current channel back.
    const std::string path = (dir / "raised.acv").string();
    ASSERT_TRUE(CurvesLoadSave(r, false, path));
    CurvesSetChannel(r, 0);
    updates.clear();
    CurvesReset(r);
    EXPECT_EQ(rgb(), before);
    EXPECT_EQ(updates, (std::vector<int> { 19 }));
    ASSERT_TRUE(CurvesLoadSave(r, true, path));
    EXPECT_EQ(rgb(), raised) << "a loaded file previews";
    EXPECT_EQ(updates, (std::vector<int> { 19, 255 }));

    // A file that cannot be read changes nothing and says so.
    const std::string bad = (dir / "bad.acv").string();
    std::ofstream(bad) << "[CURVE]\n0 0 1000 5 255 255\n";
    messages_.clear();
    EXPECT_FALSE(CurvesLoadSave(r, true, bad));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Error in reading file " + bad);
    EXPECT_EQ(rgb(), raised);
    EXPECT_EQ(r->state.points[0][8][1], 255 - 128 + 60);
}

TEST_F(CurvesRecordTest, ToolPicksOnTheViewAndCtrlReleaseAddsPointsEverywhere)
{
    layer->SetPixel(5, 4, platform::RGB(200, 90, 30));
    layer->SetPixel(0, 0, platform::RGB(0, 5, 0));
    const std::vector<std::uint8_t> before = rgb();
    CurvesRecord* r = CurvesToolInit(nullptr, layer);
    ToolRecord* tool = ActiveToolNew(kToolCurves);
    tool->drawable = layer;
    enginetest::ActiveLayerServices services(layer);

    // Without a press nothing is picked.
    ToolEvent at { 5, 4 };
    CurvesToolMotion(tool, &at, nullptr);
    EXPECT_EQ(r->state.picked[0], 0);

    ToolEvent elsewhere { 1, 1 };
    CurvesToolPress(tool, &elsewhere, nullptr);
    EXPECT_EQ(tool->state, kToolActive);
    CurvesToolMotion(tool, &at, nullptr);
    EXPECT_EQ(r->state.picked[0], 200);
    EXPECT_EQ(r->state.picked[1], 200);
    EXPECT_EQ(r->state.picked[2], 90);
    EXPECT_EQ(r->state.picked[3], 30);
    ToolEvent outside { kW + 3, 2 };
    CurvesToolMotion(tool, &outside, nullptr);
    EXPECT_EQ(r->state.picked[2], 90) << "outside the layer nothing is picked";

    // Ctrl-release puts a point at each channel's picked value on all five curves; the points
    // sit on the identity, so the layer shows no change yet.
    at.state = kToolEventCtrl;
    CurvesToolRelease(tool, &at, nullptr);
    for (int c = 0; c < 4; ++c) {
        const int x = r->state.picked[c];
        const int slot = (x + 8) / 16;
        EXPECT_EQ(r->state.points[c][slot][0], x) << c;
        EXPECT_EQ(r->state.points[c][slot][1], x) << c;
    }
    EXPECT_EQ(rgb(), before);
    EXPECT_EQ(updates, (std::vector<int> { 17, 17, 17, 17, 17 }));

    // Dragging the red point up shows on the layer; OK keeps it and frees the tool's layer.
    CurvesSetChannel(r, 1);
    CurvesGraphEvent(r, { kWidgetPress, 200 + 3, 255 - 200 + 3 });
    CurvesGraphMotion(r, { kWidgetDrag, 200 + 3, 255 - 240 + 3 });
    CurvesGraphEvent(r, { kWidgetRelease, 200 + 3, 255 - 240 + 3 });
    EXPECT_EQ(r->state.curve[1][200], 240);
    platform::COLORREF c = 0;
    layer->GetPixelRGB(5, 4, &c);
    EXPECT_EQ(platform::GetRValue(c), 240);
    // On a free curve a Shift-release sets the entry at the layer point's x to 255 - its y, and
    // the layer shows it at once.
    r->state.curveType[2] = kCurveFree;
    CurvesSetChannel(r, 2);
    ToolEvent shift { 5, 4 };
    shift.state = kToolEventShift;
    CurvesToolRelease(tool, &shift, nullptr);
    r->state.curveType[2] = kCurveSmooth;
    EXPECT_EQ(r->state.curve[2][5], 251);
    layer->GetPixelRGB(0, 0, &c);
    EXPECT_EQ(platform::GetGValue(c), 251);

    CurvesApply(r);
    EXPECT_EQ(tool->drawable, nullptr);
    layer->GetPixelRGB(5, 4, &c);
    EXPECT_EQ(platform::GetRValue(c), 240);

    // A press after OK opens nothing that no dialog shows: the document keeps recording.
    tool->state = kToolInactive;
    CurvesToolPress(tool, &at, nullptr);
    EXPECT_EQ(tool->state, kToolInactive);
    EXPECT_EQ(r->imageMap, nullptr);
    EXPECT_TRUE(doc.recording);

    // A view without an active image makes a press do nothing.
    services.image = nullptr;
    tool->state = kToolInactive;
    CurvesToolPress(tool, &at, nullptr);
    EXPECT_EQ(tool->state, kToolInactive);
    EXPECT_EQ(r->imageMap, nullptr);
}

} // namespace
} // namespace engine
