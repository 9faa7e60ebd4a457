// The intelligent scissors driven through synthetic events: a chain of seeds around a dark square
// closes into its mask, a click inside combines it with the selection by the keys in one undo
// group, Shift places seeds exactly, and tiny, grey and border cases run without faults.
#include "engine/document/ScissorsTool.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paths.h"
#include "tests/engine/document/tool_view_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace engine {
namespace {

constexpr int kW = 80, kH = 60;
// The dark square: columns 25 to 54, rows 15 to 44.
constexpr int kLeft = 25, kTop = 15, kRight = 55, kBottom = 45;

// A dark square whose edges fade over four pixels each side, on a light ground, all with noise
// of +-3 (the derivatives saturate on steps of 32 or more, so the ramp stays below that).
CDibImage* SquareOnNoise()
{
    auto* image = new CDibImage;
    image->Create(kW, kH, 24);
    unsigned seed = 12345;
    const int ramp[4] = { 8, 20, 28, 32 }; // by whole pixels from the edge
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) % 7) - 3;
            // Signed distance of the pixel centre to the square's edge, plus a half: positive outside.
            const double d = std::max({ kLeft - 0.5 - x, x - (kRight - 0.5), kTop - 0.5 - y, y - (kBottom - 0.5) });
            const int step = ramp[std::min(3, static_cast<int>(std::fabs(d)))];
            const auto b = static_cast<std::uint8_t>(160 + (d > 0 ? step : -step) + noise);
            image->SetPixel(x, y, platform::RGB(b, b, b));
        }
    return image;
}

class ScissorsToolTest : public layertest::ToolViewFixture {
protected:
    void SetUp() override
    {
        ToolViewFixture::SetUp();
        background = newCanvas(kW, kH, platform::RGB(255, 255, 255));
        ASSERT_TRUE(background);
        background->SetImage(SquareOnNoise());
        modes.document = &doc;
        SetPathServices(&modes);
        RegisterScissorsTool();
        tool = ActiveToolNew(kToolIntelligentScissors);
    }
    void TearDown() override
    {
        ToolViewFixture::TearDown();
        SetPathServices(nullptr);
    }

    // A pointer move to the point, a press and a release there.
    void seed(int x, int y, std::uint32_t state = 0)
    {
        send(tool->motion, x, y, state);
        send(tool->buttonPress, x, y, state);
        send(tool->buttonRelease, x, y, state);
    }
    ScissorsTool& record() { return *ScissorsToolOf(tool); }
    // Seeds at the square's corners, then a release two pixels from the first seed.
    void closeAroundSquare()
    {
        seed(kLeft - 1, kTop - 1);
        const int fx = record().ix, fy = record().iy;
        seed(kRight, kTop - 1);
        seed(kRight, kBottom);
        seed(kLeft - 1, kBottom);
        seed(fx + 2, fy - 1, kToolEventShift);
    }

    // The view's document and selection mode, as the view's path services keep them.
    struct ModeServices : PathServices {
        CImageDoc* ViewDocument(CImageObjectView*) override { return document; }
        int SelectionMode(CImageObjectView*) override { return mode; }
        void SetSelectionMode(CImageObjectView*, int m) override { mode = m, storedModes.push_back(m); }
        CImageDoc* document = nullptr;
        int mode = kChannelReplace;
        std::vector<int> storedModes;
    } modes;
    int& mode = modes.mode;
    std::vector<int>& storedModes = modes.storedModes;
};

bool InSquare(int x, int y)
{
    return x >= kLeft && x < kRight && y >= kTop && y < kBottom;
}

// Pixels that differ from the square lie within one pixel of its edge.
int FarDifferences(CChannel* mask)
{
    int far = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool nearEdge = x >= kLeft - 1 && x <= kRight && y >= kTop - 1 && y <= kBottom
                && !(x >= kLeft + 1 && x < kRight - 1 && y >= kTop + 1 && y < kBottom - 1);
            if ((mask->Value(x, y) >= 128) != InSquare(x, y) && !nearEdge)
                ++far;
        }
    return far;
}

TEST_F(ScissorsToolTest, SeedsAroundTheSquareCloseIntoItsMaskAndAClickSelectsItAsOneUndoGroup)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    doc.selection->CombineRect(kChannelAdd, 2, 2, 8, 8);
    const std::string before = layertest::Snapshot(doc);
    closeAroundSquare();
    ASSERT_TRUE(LassoSelectIsClosed(tool));
    ASSERT_TRUE(record().mask);
    EXPECT_EQ(record().curves.size(), 4u);
    EXPECT_EQ(record().mask->Width(), kW);
    EXPECT_EQ(FarDifferences(record().mask), 0);
    EXPECT_EQ(ScissorsOperation(tool, 40, 30, 0), kChannelReplace);
    EXPECT_EQ(ScissorsOperation(tool, 70, 5, 0), -1);

    // A click outside the mask does nothing; inside it replaces the selection.
    send(tool->buttonPress, 70, 5);
    EXPECT_EQ(doc.selection->Value(40, 30), 0);
    send(tool->buttonPress, 40, 30);
    EXPECT_EQ(FarDifferences(doc.selection), 0);
    EXPECT_EQ(doc.selection->Value(4, 4), 0);
    EXPECT_EQ(record().state, 0);
    EXPECT_EQ(doc.GetUndoText(), "Intelligent Lasso Select");
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(layertest::Snapshot(doc), before);
    EXPECT_EQ(linesShowing(), 0);
}

TEST_F(ScissorsToolTest, KeysChooseHowTheMaskMeetsTheSelection)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    struct Case {
        std::uint32_t keys;
        int rectOnly, both, squareOnly, storedMode;
    };
    const Case cases[] = {
        { 0, 0, 255, 255, -1 },
        { kToolEventShift, 255, 255, 255, kChannelAdd },
        { kToolEventCtrl, 255, 0, 0, kChannelSubtract },
        { kToolEventShift | kToolEventCtrl, 0, 255, 0, kChannelIntersect },
    };
    for (const Case& c : cases) {
        mode = kChannelReplace;
        storedModes.clear();
        doc.selection->Clear(false);
        doc.selection->CombineRect(kChannelAdd, 15, 5, 25, 25); // up to (39, 29)
        closeAroundSquare();
        ASSERT_TRUE(LassoSelectIsClosed(tool));
        EXPECT_EQ(ScissorsOperation(tool, 40, 30, c.keys), c.storedMode < 0 ? kChannelReplace : c.storedMode);
        const std::string before = layertest::Snapshot(doc);
        send(tool->buttonPress, 40, 30, c.keys);
        EXPECT_EQ(doc.selection->Value(18, 8), c.rectOnly) << c.keys;
        EXPECT_EQ(doc.selection->Value(35, 25), c.both) << c.keys;
        EXPECT_EQ(doc.selection->Value(45, 35), c.squareOnly) << c.keys;
        EXPECT_EQ(storedModes, c.storedMode < 0 ? std::vector<int> {} : std::vector<int> { c.storedMode });
        EXPECT_EQ(doc.GetUndoText(), "Intelligent Lasso Select");
        doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(layertest::Snapshot(doc), before) << c.keys;
    }
}

TEST_F(ScissorsToolTest, ShiftPlacesSeedsExactlyAndAClickOnTheLastSeedAddsNoCurve)
{
    seed(31, 21);
    EXPECT_FALSE(record().ix == 31 && record().iy == 21) << "a seed without Shift snaps to the square's edge";
    ActiveToolControl(kToolHalt, nullptr);
    seed(31, 21, kToolEventShift);
    EXPECT_EQ(record().ix, 31);
    EXPECT_EQ(record().iy, 21);
    seed(46, 22, kToolEventShift);
    ASSERT_EQ(record().curves.size(), 1u);
    EXPECT_EQ(record().ix, 46);
    EXPECT_EQ(record().iy, 22);
    seed(46, 22, kToolEventShift);
    EXPECT_EQ(record().curves.size(), 1u);
    EXPECT_FALSE(LassoSelectIsClosed(tool));
    // Closing from the view adds the curve back to the first seed.
    EXPECT_EQ(LassoSelectClose(tool), 1);
    EXPECT_EQ(record().curves.size(), 2u);
    EXPECT_TRUE(LassoSelectIsClosed(tool));

    // A horizontal pair on a flat image is joined by a straight curve.
    ActiveToolControl(kToolHalt, nullptr);
    background->SetImage(layertest::Patterned(kW, kH, false));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            background->GetImage()->SetPixel(x, y, platform::RGB(90, 90, 90));
    seed(10, 20, kToolEventShift);
    seed(35, 20, kToolEventShift);
    ASSERT_EQ(record().curves.size(), 1u);
    const auto& points = record().curves.front()->points;
    ASSERT_EQ(points.size(), 26u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].x, 35 - static_cast<int>(i));
        EXPECT_EQ(points[i].y, 20);
    }
}

TEST_F(ScissorsToolTest, TinyGreyAndSmallLayersAndSeedsOnTheBorderRunSafely)
{
    auto chain = [&](int w, int h, std::uint32_t keys) {
        const int points[][2] = { { 0, 0 }, { w - 1, 0 }, { w + 40, h + 40 }, { -9, h - 1 }, { 0, 0 } };
        for (const auto& p : points)
            seed(p[0], p[1], keys);
        for (const ScissorsCurve* curve : record().curves)
            for (const ScissorsPoint& p : curve->points)
                EXPECT_TRUE(p.x >= 0 && p.x < w && p.y >= 0 && p.y < h);
        send(tool->buttonPress, w / 2, h / 2);
        ActiveToolControl(kToolHalt, nullptr);
    };
    chain(kW, kH, 0);
    chain(kW, kH, kToolEventShift);

    auto* grey = new CDibImage;
    ASSERT_TRUE(grey->Create(kW, kH, 8));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            *grey->GetPixelAddress(x, y) = static_cast<std::uint8_t>(InSquare(x, y) ? 30 : 200);
    background->SetImage(grey);
    chain(kW, kH, 0);

    // A layer smaller than the canvas: the mask still covers the whole canvas.
    background->SetImage(layertest::Patterned(30, 20, false));
    seed(2, 2, kToolEventShift);
    seed(25, 3, kToolEventShift);
    seed(20, 18, kToolEventShift);
    seed(3, 3, kToolEventShift);
    ASSERT_TRUE(record().mask);
    EXPECT_EQ(record().mask->Width(), kW);
    EXPECT_EQ(record().mask->Height(), kH);
    ActiveToolControl(kToolHalt, nullptr);

    for (auto [w, h] : { std::pair { 1, 1 }, { 2, 1 }, { 1, 2 } }) {
        newCanvas(w, h, platform::RGB(10, 200, 30));
        chain(w, h, 0);
        chain(w, h, kToolEventShift);
    }
}

} // namespace
} // namespace engine
