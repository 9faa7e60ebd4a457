// The blend tool on a document layer: a drag lays the gradient over the layer (or the selection
// rectangle) as one undo step that restores every byte, Ctrl snaps the line, a drag that ends
// where it began and a press over a text layer.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/BlendTool.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/blend.h"
#include "engine/pixel/channel.h"
#include "platform/profile.h"
#include "tests/engine/document/canvas_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace engine {
namespace {

class BlendToolTest : public layertest::CanvasFixture {
protected:
    static constexpr int kW = 64, kH = 24;

    void SetUp() override
    {
        CanvasFixture::SetUp();
        savedForeground_ = GetEngineSettings().foregroundColor;
        // Black is the start colour the tests count on: a red of 0 marks the start of the line and
        // 255 its end.
        GetEngineSettings().foregroundColor = platform::RGB(0, 0, 0);
        CSprite* layer = newCanvas(kW, kH, platform::RGB(255, 255, 255));
        ASSERT_TRUE(layer);
        image = layer->GetImage();
        // Red is three times the column, at most 189, so a pixel the fill left alone can be told
        // by its value: column 30 still reads 90.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                image->SetPixel(x, y, platform::RGB(x * 3, y * 9, (x * y) % 251));
        // The tool is registered before it is asked for by its number, and only then set up on the
        // layer.
        RegisterBlendTool();
        tool = ActiveToolNew(kToolBlend);
        ActiveToolInit(kToolBlend, nullptr, image);
    }
    void TearDown() override
    {
        ActiveToolFree();
        GetEngineSettings().foregroundColor = savedForeground_;
        CanvasFixture::TearDown();
    }
    // Calls the tool's handlers directly in the order a mouse would. The press carries no
    // modifier; state reaches only the motion and the release, which share the end point.
    void drag(int x1, int y1, int x2, int y2, std::uint32_t state = 0)
    {
        ToolEvent event;
        event.x = x1, event.y = y1;
        tool->buttonPress(tool, &event, nullptr);
        EXPECT_EQ(tool->state, kToolActive);
        event.x = x2, event.y = y2, event.state = state;
        tool->motion(tool, &event, nullptr);
        tool->buttonRelease(tool, &event, nullptr);
        EXPECT_EQ(tool->state, kToolInactive);
    }
    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> out;
        // Each row is copied from its own address for kW * 3 bytes, so row padding and row order
        // in memory do not matter. This needs a layer of 24 bits a pixel.
        for (int y = 0; y < kH; ++y)
            out.insert(out.end(), image->GetPixelAddress(0, y), image->GetPixelAddress(0, y) + kW * 3);
        return out;
    }
    int red(int x, int y) const
    {
        platform::COLORREF c = 0;
        image->GetPixelRGB(x, y, &c);
        return platform::GetRValue(c);
    }

    platform::COLORREF savedForeground_ = 0;
    CDibImage* image = nullptr;
    ToolRecord* tool = nullptr;
};

TEST_F(BlendToolTest, ADragLaysTheGradientAsOneUndoStepThatRestoresEveryByte)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::vector<std::uint8_t> before = bytes();
    const std::size_t steps = doc.undoRecords().size();
    drag(10, 5, 50, 5);
    EXPECT_EQ(doc.undoRecords().size(), steps + 1);
    EXPECT_EQ(doc.GetUndoText(), "Gradient");
    // The share of the end colour is (x - 10) / 40, held between 0 and 1. Column 5 lies before the
    // start and gives 0, column 30 is half way and gives 127.5 cut to 127, and column 60 is past
    // the end. The row plays no part, as the line is level.
    EXPECT_EQ(red(5, 20), 0);
    EXPECT_EQ(red(30, 0), 127);
    EXPECT_EQ(red(60, 10), 255);

    doc.UndoSteps(true, false, nullptr);
    // The pointer is fetched again because the undo may have given the layer another image.
    image = doc.layers.layers.front()->GetImage();
    EXPECT_EQ(bytes(), before);

    // Opacity 50 % from the profile goes half way.
    platform::WriteProfileInt("blend", "opacity", 50);
    // Set up again so that the tool takes the opacity just written.
    ActiveToolInit(kToolBlend, nullptr, image);
    // A line one pixel long makes everything from column 1 on the end colour, so column 40 mixes
    // its old 120 evenly with 255: 187.5, which the tolerance lets round either way.
    drag(0, 0, 1, 0);
    EXPECT_NEAR(red(40, 3), (40 * 3 + 255) / 2.0, 1.0);
}

TEST_F(BlendToolTest, ASelectionBoundsTheFillAndAZeroLengthDragDrawsNothing)
{
    const std::vector<std::uint8_t> before = bytes();
    const std::size_t steps = doc.undoRecords().size();
    drag(20, 10, 20, 10);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(doc.undoRecords().size(), steps);

    // The rectangle is given as corner, width and height: columns 8 to 27 and rows 4 to 13. The
    // drag runs along row 0, outside it, yet still sets the gradient inside.
    doc.selection->CombineRect(kChannelReplace, 8, 4, 20, 10);
    drag(8, 0, 27, 0);
    EXPECT_EQ(red(8, 6), 0);
    EXPECT_EQ(red(27, 13), 255);
    EXPECT_EQ(red(30, 6), 30 * 3);
    EXPECT_EQ(red(12, 2), 12 * 3);
}

TEST_F(BlendToolTest, CtrlSnapsTheLineToFifteenDegreeSteps)
{
    struct Case {
        double degrees, snapped;
    };
    for (const Case& c :
        { Case { 5, 0 }, Case { 10, 15 }, Case { 40, 45 }, Case { -40, -45 }, Case { 80, 75 }, Case { 85, 90 } }) {
        // Angles are measured from straight down, hence sine for x and cosine for y. 40 degrees
        // gives the whole-pixel offset (64, 77), about 39.7 degrees, which snaps to 45.
        const double a = c.degrees * std::numbers::pi / 180.0;
        const int dx = static_cast<int>(std::lround(100 * std::sin(a)));
        const int dy = static_cast<int>(std::lround(100 * std::cos(a)));
        ToolEvent event;
        event.x = 2, event.y = 2;
        tool->buttonPress(tool, &event, nullptr);
        event.x = 2 + dx, event.y = 2 + dy, event.state = kToolEventCtrl;
        tool->motion(tool, &event, nullptr);
        const auto* record = static_cast<BlendToolRecord*>(tool->privateRecord);
        const double got = std::atan2(record->endX - 2, record->endY - 2) * 180.0 / std::numbers::pi;
        EXPECT_NEAR(got, c.snapped, 1.0) << c.degrees;
        // Halted instead of released, so no gradient is laid between cases; the state is then
        // reset by hand for the next press.
        tool->control(tool, kToolHalt, nullptr);
        tool->state = kToolInactive;
    }
}

TEST_F(BlendToolTest, ForegroundToTransparentOnAClearLayerRampsItsAlpha)
{
    BlendOptions& options = BlendOptionsNew();
    options.blendMode = kBlendForegroundToTransparent;
    GetEngineSettings().foregroundColor = platform::RGB(200, 40, 10);
    ASSERT_TRUE(image->CreateAlpha(0));
    drag(0, 0, 63, 0);
    // The options are shared with the tool and outlast the drag, so the mode is put back before
    // the checks.
    options.blendMode = kBlendForegroundToBackground;
    for (int x = 0; x < kW; ++x) {
        // Alpha falls from 255 at column 0 to 0 at column 63, cut to a whole number: column 10
        // gives 214.5, so 214.
        EXPECT_EQ(image->GetAlpha(x, 7), static_cast<int>(255.0 * (1.0 - x / 63.0))) << x;
        // The last column is fully transparent, so its colour is not checked.
        if (x < 63)
            EXPECT_EQ(red(x, 7), 200) << x;
    }
}

TEST_F(BlendToolTest, APressOverATextLayerPaintsIntoANewLayerAboveIt)
{
    CSprite* text = CreateLayer(nullptr, "Words", 100, 0, &doc);
    text->kind = kLayerText;
    text->text = "Words";
    doc.AddLayer(text, -1);
    const std::vector<std::uint8_t> before = bytes();
    drag(0, 0, 63, 0);
    // The canvas layer, the text layer and the one the press added, which is at the front.
    ASSERT_EQ(doc.layers.layers.size(), 3u);
    CSprite* added = doc.layers.layers.front();
    EXPECT_EQ(doc.activeLayer, added);
    EXPECT_EQ(text->kind, kLayerText);
    ASSERT_TRUE(added->image);
    EXPECT_EQ(added->image->GetAlpha(30, 5), 255);
    platform::COLORREF c = 0;
    added->image->GetPixelRGB(63, 5, &c);
    EXPECT_EQ(platform::GetRValue(c), 255);
    // bytes() reads the canvas layer the tool was set up on, which the drag must leave alone.
    EXPECT_EQ(bytes(), before);
}

} // namespace
} // namespace engine
