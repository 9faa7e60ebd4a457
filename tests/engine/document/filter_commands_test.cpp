// The filter frame and the filter commands: whole-image and selection runs, the blend through a
// feathered selection against numpy, failed and cancelled runs, and which filter each command
// runs with which values.
#include "engine/document/CImageDoc.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace engine {
namespace {

// Dialogs that end with OK (or Cancel) after the test's script has set their values.
class ScriptedDialogs : public ServiceWindows {
public:
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest&) override { return std::nullopt; }
    bool IsPanelVisible(PanelKind) override { return false; }
    void ShowPanel(PanelKind, bool) override {}
    void SetClipboardText(const std::string&) override {}
    bool RunOneValueDialog(CImageDoc&, COneValueFloatDlg& dialog) override
    {
        oneValue = dialog;
        if (oneValueScript)
            oneValueScript(dialog);
        return ok;
    }
    bool RunTwoValueDialog(CImageDoc&, CTwoValueDlg& dialog) override
    {
        twoValue = dialog;
        return ok;
    }
    bool RunAddNoiseDialog(CImageDoc&, CAddNoiseDlg&) override { return ok; }
    bool RunMotionBlurDialog(CImageDoc&, CMotionBlurDlg& dialog) override
    {
        dialog.angle = motionAngle;
        return ok;
    }
    bool RunEmbossDialog(CImageDoc&, CEmbossDlg& dialog) override
    {
        dialog.source = embossSource;
        dialog.map = embossMap;
        return ok;
    }

    bool ok = true;
    double motionAngle = 45.0;
    int embossSource = 0;
    const CDibImage* embossMap = nullptr;
    std::function<void(COneValueFloatDlg&)> oneValueScript;
    COneValueFloatDlg oneValue;
    CTwoValueDlg twoValue;
};

class FilterCommandTest : public layertest::CanvasFixture {
public:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        background = newCanvas(30, 20, platform::RGB(255, 255, 255));
        ASSERT_TRUE(background);
        background->SetImage(layertest::Patterned(30, 20, false));
        doc.ClearHistory();
        previous_ = SetServiceWindows(&dialogs);
    }
    void TearDown() override
    {
        SetServiceWindows(previous_);
        SetFilterCallHook({});
        CanvasFixture::TearDown();
    }
    std::vector<std::uint8_t> bytes(const CDibImage* image) const { return testsupport::BlockBytes(image->dib); }
    COLORREF pixel(const CDibImage* image, int x, int y) const
    {
        COLORREF c = 0;
        image->GetPixel(x, y, &c);
        return c;
    }
    // Watches the filter calls instead of running them.
    void record(bool result = true)
    {
        SetFilterCallHook([this, result](const FilterCall& call, CDibImage&) {
            calls.push_back(call);
            return result;
        });
    }

    CSprite* background = nullptr;
    ScriptedDialogs dialogs;
    std::vector<FilterCall> calls;
    ServiceWindows* previous_ = nullptr;
};

TEST_F(FilterCommandTest, WholeImageRunIsOneStepWithTheCommandsText)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = background->image;
    const std::vector<std::uint8_t> before = bytes(image);
    CDibImage expected(*image, true);
    ASSERT_TRUE(expected.Blur());
    doc.OnBlur();
    EXPECT_EQ(bytes(image), bytes(&expected));
    EXPECT_EQ(doc.undoStepCount(), 1);
    EXPECT_EQ(doc.GetUndoText(), "Blur");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(bytes(image), before);
}

TEST_F(FilterCommandTest, SelectionRunChangesOnlySelectedPixelsAndRecordsTheBounds)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = background->image;
    // An L of two rectangles: the box (5,4)-(18,14) holds unselected pixels too.
    doc.selection->CombineRect(kChannelAdd, 5, 4, 10, 6);
    doc.selection->CombineRect(kChannelAdd, 12, 8, 6, 6);
    CDibImage original(*image, true);
    CDibImage box;
    const RECT bounds { 5, 4, 18, 14 };
    ASSERT_TRUE(original.CopyRect(box, &bounds, false));
    ASSERT_TRUE(box.Invert());
    doc.OnInvert();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool chosen = (x >= 5 && x < 15 && y >= 4 && y < 10) || (x >= 12 && x < 18 && y >= 8 && y < 14);
            SCOPED_TRACE(testing::Message() << x << ',' << y);
            ASSERT_EQ(pixel(image, x, y), chosen ? pixel(&box, x - 5, y - 4) : pixel(&original, x, y));
        }
    EXPECT_EQ(doc.GetUndoText(), "Invert Image");
    // The step holds the bounds alone: a pixel changed outside them afterwards stays on undo,
    // every pixel inside comes back.
    image->SetPixel(0, 0, platform::RGB(1, 2, 3));
    image->SetPixel(18, 14, platform::RGB(1, 2, 3));
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(pixel(image, 0, 0), platform::RGB(1, 2, 3));
    EXPECT_EQ(pixel(image, 18, 14), platform::RGB(1, 2, 3));
    image->SetPixel(0, 0, pixel(&original, 0, 0));
    image->SetPixel(18, 14, pixel(&original, 18, 14));
    EXPECT_EQ(bytes(image), bytes(&original));

    // Blur names its selection run "Filter".
    doc.OnBlur();
    EXPECT_EQ(doc.GetUndoText(), "Filter");
}

TEST_F(FilterCommandTest, FeatheredSelectionBlendsAsNumpyDoes)
{
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "numpy is not installed";
    CDibImage* image = background->image;
    // A soft ramp over part of the canvas, on a layer moved so that its offset counts.
    image->offsetX = 2, image->offsetY = 1;
    CDibImage* mask = doc.selection->mask;
    for (int y = 3; y < 17; ++y)
        for (int x = 4; x < 26; ++x)
            mask->SetPixel(x, y, static_cast<COLORREF>(std::min(255, (x - 4) * 12 + (y - 3) * 3)));
    doc.selection->InvalidateBounds();
    const std::vector<std::uint8_t> original = bytes(image);
    doc.OnInvert();

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tess_filter_feather";
    std::filesystem::create_directories(dir);
    auto dump = [&](const char* name, const std::vector<std::uint8_t>& data) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    };
    // Rows of 30 pixels of blue, green, red, bottom row first, padded to 4 bytes: 92 bytes.
    auto pixels = [&](const std::vector<std::uint8_t>& block) {
        return std::vector<std::uint8_t>(block.end() - 92 * 20, block.end());
    };
    dump("before", pixels(original));
    dump("after", pixels(bytes(image)));
    std::vector<std::uint8_t> m(30 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const int cx = x + 2, cy = y + 1;
            m[y * 30 + x] = cx < 30 && cy < 20 ? static_cast<std::uint8_t>(pixel(mask, cx, cy) & 0xFF) : 0;
        }
    dump("mask", m);
    const std::string d = dir.string();
    const std::string script = "import numpy as n\n"
                               "def img(f): return n.fromfile('" + d + "/'+f,dtype=n.uint8).reshape(20,92)[::-1,:90]"
                               ".reshape(20,30,3).astype(float)\n"
                               "b=img('before'); a=img('after')\n"
                               "m=n.fromfile('" + d + "/mask',dtype=n.uint8).reshape(20,30,1).astype(float)/255\n"
                               "e=(255-b)*m+b*(1-m)\n"
                               "print(int(n.abs(n.rint(e)-a).max()), int((m>0).sum()))\n";
    std::ofstream(dir / "blend.py") << script;
    FILE* pipe = popen(("/usr/bin/python3 " + (dir / "blend.py").string()).c_str(), "r");
    ASSERT_TRUE(pipe);
    int worst = -1, selected = 0;
    ASSERT_EQ(std::fscanf(pipe, "%d %d", &worst, &selected), 2);
    pclose(pipe);
    EXPECT_GT(selected, 100);
    EXPECT_LE(worst, 1);
    std::filesystem::remove_all(dir);
}

TEST_F(FilterCommandTest, FailedOrCancelledRunsLeaveBytesAndHistory)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = background->image;
    const std::vector<std::uint8_t> before = bytes(image);
    // A filter that spoils the pixels it was given and then reports failure.
    SetFilterCallHook([](const FilterCall&, CDibImage& working) {
        working.FillColor(0);
        return false;
    });
    for (bool withSelection : { false, true }) {
        SCOPED_TRACE(withSelection);
        if (withSelection)
            doc.selection->CombineRect(kChannelAdd, 3, 3, 8, 8);
        messages_.clear();
        doc.OnBlur();
        EXPECT_EQ(bytes(image), before);
        EXPECT_FALSE(doc.CanUndo());
        EXPECT_FALSE(doc.CanRedo());
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], "Failed to blur");
    }
    // A filter whose result is not looked at shows nothing.
    messages_.clear();
    doc.OnFindEdges();
    EXPECT_TRUE(messages_.empty());

    SetFilterCallHook({});
    dialogs.ok = false;
    const std::function<void()> cancelled[] = {
        [&] { doc.OnAddNoise(); }, [&] { doc.OnMotionBlur(); }, [&] { doc.OnGaussianBlur(); },
        [&] { doc.OnWave(); }, [&] { doc.OnEmboss(); }, [&] { doc.OnBumpMap(); },
    };
    for (const auto& command : cancelled)
        command();
    EXPECT_EQ(bytes(image), before);
    EXPECT_FALSE(doc.CanUndo());
}

// Gaussian Blur short of working memory, at each of its buffers in turn, leaves the picture and
// the history as they were and says so; with memory to spare the same run blurs in one step.
TEST_F(FilterCommandTest, GaussianBlurShortOfMemoryLeavesPictureAndHistory)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = background->image;
    const std::vector<std::uint8_t> before = bytes(image);
    int failures = 0;
    for (int k = 0; k < 50; ++k) {
        SCOPED_TRACE(k);
        messages_.clear();
        TempBufFailAllocation(k);
        doc.OnGaussianBlur();
        TempBufFailAllocation(-1);
        if (bytes(image) != before) {
            EXPECT_EQ(doc.undoStepCount(), 1);
            EXPECT_EQ(doc.GetUndoText(), "Gaussian Blur");
            EXPECT_TRUE(messages_.empty());
            break;
        }
        ++failures;
        EXPECT_FALSE(doc.CanUndo());
        EXPECT_FALSE(doc.CanRedo());
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], "Failed to blur");
    }
    EXPECT_GT(failures, 0) << "no blur buffer was made to fail";
    EXPECT_NE(bytes(image), before);
}

TEST_F(FilterCommandTest, EachCommandRunsItsFilterWithItsValues)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    struct Row {
        const char* name;
        std::function<void()> run;
        FilterKind kind;
        double a, b, c, d;
        const char* undo;
    };
    const Row rows[] = {
        { "unsharp mask defaults", [&] { doc.OnUnsharpMask(); }, kFilterUnsharpMask, 1.0, 1.0, 0.5, 0.0, "Sharpen" },
        { "smart sharpen", [&] { doc.OnSmartSharpen(); }, kFilterUnsharpMask, 50.0, 1.0, 0.03, 3.0 / 255, "Sharpen" },
        { "wave", [&] { doc.OnWave(); }, kFilterWave, 25.0, 150.0, 0, 0, "Wave Image" },
        { "gaussian", [&] { doc.OnGaussianBlur(); }, kFilterGaussianBlur, 1.0, 1.0, 0, 0, "Gaussian Blur" },
        { "twirl", [&] { doc.OnTwirl(); }, kFilterTwirl, 60.0, 0, 0, 0, "Twirl" },
        { "median", [&] { doc.OnMedian(); }, kFilterMedian, 1.0, 0, 0, 0, "Median Filter" },
        { "motion -30.5", [&] { dialogs.motionAngle = -30.5, doc.OnMotionBlur(); }, kFilterMotionLinear, 330, 5, 0, 0,
            "Motion Blur" },
        { "motion -400", [&] { dialogs.motionAngle = -400, doc.OnMotionBlur(); }, kFilterMotionLinear, 320, 5, 0, 0,
            "Motion Blur" },
        { "motion 725.9", [&] { dialogs.motionAngle = 725.9, doc.OnMotionBlur(); }, kFilterMotionLinear, 5, 5, 0, 0,
            "Motion Blur" },
        { "emboss", [&] { doc.OnEmboss(); }, kFilterEmboss3D, 0, 30, 45, 20, "Emboss" },
        { "add noise", [&] { doc.OnAddNoise(); }, kFilterAddNoise, 1, 0, 0, 0, "Noise Filter" },
    };
    record();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        doc.ClearHistory();
        doc.OnOptimizeMode();
        const int steps = doc.undoStepCount();
        row.run();
        EXPECT_EQ(doc.viewMode, kViewEdit);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, row.kind);
        EXPECT_DOUBLE_EQ(calls[0].a, row.a);
        EXPECT_DOUBLE_EQ(calls[0].b, row.b);
        EXPECT_DOUBLE_EQ(calls[0].c, row.c);
        EXPECT_DOUBLE_EQ(calls[0].d, row.d);
        // The switch back to the edit mode, then the filter's one step.
        EXPECT_EQ(doc.undoStepCount(), steps + 2);
        EXPECT_EQ(doc.GetUndoText(), row.undo);
    }
    // What the dialogs were shown.
    doc.OnPinch();
    EXPECT_EQ(dialogs.oneValue.label, "Factor (-99.90-99.90):");
    EXPECT_FLOAT_EQ(dialogs.oneValue.value, 30.0f);
    doc.OnSharpen();
    EXPECT_EQ(dialogs.oneValue.label, "Radius (0.10 to 250.00)");
    doc.OnEmbossEdges();
    EXPECT_EQ(dialogs.twoValue.label1, "Height (1-10 pixels)");
    doc.OnWave();
    EXPECT_EQ(dialogs.twoValue.label2, "Wave amplitude:");

    calls.clear();
    doc.RunOneValueFilter(COneValueFloatDlg { "Gaussian blur" });
    doc.RunTwoValueFilter(CTwoValueDlg { "" });
    EXPECT_TRUE(calls.empty());
}

TEST_F(FilterCommandTest, AutoLevelsStretchesTheEditTargetInOneStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = background->image;
    // A dull picture: every byte between 100 and 140.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            image->SetPixel(x, y, platform::RGB(100 + x, 110 + y, 120 + (x + y) % 20));
    const std::vector<std::uint8_t> before = bytes(image);
    doc.OnOptimizeMode();
    doc.OnAutoLevels();
    EXPECT_EQ(doc.viewMode, kViewEdit);
    EXPECT_NE(bytes(image), before);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(bytes(image), before);
}

TEST_F(FilterCommandTest, BadInputEndsCleanly)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // A bump map from a picture of another size, taken through a selection too.
    std::unique_ptr<CDibImage> map(layertest::Patterned(7, 41, true, true));
    dialogs.embossSource = 2, dialogs.embossMap = map.get();
    doc.OnBumpMap();
    EXPECT_EQ(doc.GetUndoText(), "Bump Map");
    doc.selection->CombineRect(kChannelAdd, 20, 2, 30, 30);
    doc.OnBumpMap();
    EXPECT_EQ(doc.GetUndoText(), "Emboss");
    // A selection that misses a small layer moved off the canvas.
    CSprite* small = CreateLayer(layertest::Patterned(4, 3, true), "Small", 100, 0, &doc);
    small->SetPosition(-10, 15);
    doc.AddLayer(small, -1);
    doc.OnInvert();
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);

    // Without an active layer nothing runs and nothing is recorded.
    doc.ClearHistory();
    doc.SetActiveLayer(nullptr);
    record();
    doc.OnBlur();
    doc.OnUnsharpMask();
    doc.OnSmartSharpen();
    doc.OnMotionBlur();
    doc.OnBumpMap();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(doc.CanUndo());
}

} // namespace
} // namespace engine
