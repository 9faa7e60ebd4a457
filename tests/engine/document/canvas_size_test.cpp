// Canvas size changes: where each anchor puts the old content, what the new area is filled
// with, how guides, text and floating layers follow, and that one undo takes it all back.
#include "engine/document/CImageDoc.h"
#include "engine/pixel/scale.h"
#include "engine/res/resource.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/document/canvas_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

constexpr COLORREF kFill = platform::RGB(250, 40, 90);

class CanvasSizeTest : public layertest::CanvasFixture {
public:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        fresh();
    }
    // A 30 x 20 canvas whose opaque background shows its own coordinates at every pixel.
    void fresh()
    {
        background = newCanvas(30, 20, platform::RGB(255, 255, 255));
        ASSERT_TRUE(background);
        background->SetImage(layertest::Patterned(30, 20, false));
    }
    // Every pixel of the image: the old pattern moved by (dx, dy), the fill elsewhere.
    static void expectMoved(const CDibImage& image, int dx, int dy, int oldW, int oldH, COLORREF fill)
    {
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const int ox = x - dx, oy = y - dy;
                const bool old = ox >= 0 && ox < oldW && oy >= 0 && oy < oldH;
                COLORREF got = 0;
                image.GetPixel(x, y, &got);
                ASSERT_EQ(got, old ? platform::RGB(ox, oy, 7) : fill) << x << "," << y;
            }
    }
    int liveGuides() const
    {
        return static_cast<int>(std::count_if(
            doc.guides.begin(), doc.guides.end(), [](const CImageDoc::Guide* g) { return g->position >= 0; }));
    }
    CSprite* background = nullptr;
};

TEST_F(CanvasSizeTest, EachAnchorPlacesTheOldCanvasAndFillsTheRest)
{
    struct Case {
        int anchor, width, height, dx, dy;
    };
    const Case cases[] = {
        { kAnchorUpperLeft, 36, 26, 0, 0 },
        { kAnchorMiddleLeft, 36, 26, 0, 3 },
        { kAnchorBottomLeft, 36, 26, 0, 6 },
        { kAnchorMiddleTop, 36, 26, 3, 0 },
        { kAnchorCenter, 36, 26, 3, 3 },
        { kAnchorMiddleBottom, 36, 26, 3, 6 },
        { kAnchorUpperRight, 36, 26, 6, 0 },
        { kAnchorMiddleRight, 36, 26, 6, 3 },
        { kAnchorBottomRight, 36, 26, 6, 6 },
        { kAnchorBottomRight, 50, 30, 20, 10 },
        { 9, 36, 26, 0, 0 }, // out of range: upper left
        { -2, 36, 26, 0, 0 },
        { kAnchorCenter, 33, 23, 1, 1 }, // halves truncate toward zero both ways
        { kAnchorCenter, 27, 17, -1, -1 },
        { kAnchorCenter, 28, 18, -1, -1 }, // one pixel off every edge
        { kAnchorBottomRight, 25, 22, -5, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor << " to " << c.width << "x" << c.height);
        fresh();
        const POINT offset = CanvasAnchorOffset(c.anchor, c.width, c.height, 30, 20);
        EXPECT_EQ(offset.x, c.dx);
        EXPECT_EQ(offset.y, c.dy);
        doc.ResizeCanvas(c.width, c.height, 30, 20, c.anchor, kFill);
        EXPECT_EQ(doc.canvasWidth, c.width);
        EXPECT_EQ(doc.canvasHeight, c.height);
        const CDibImage* image = background->GetImage();
        ASSERT_EQ(image->width, c.width);
        ASSERT_EQ(image->height, c.height);
        expectMoved(*image, c.dx, c.dy, 30, 20, kFill);
    }
}

TEST_F(CanvasSizeTest, OneUndoRestoresLayersChannelsSelectionAndGuides)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CSprite* clear = CreateLayer(layertest::Patterned(30, 20, true, true), "Clear", 100, 0, &doc);
    doc.AddLayer(clear, -1);
    CChannel* saved = NewChannel(30, 20, "Saved", 50, nullptr, &doc);
    saved->CombineRect(kChannelAdd, 25, 15, 5, 5);
    doc.savedChannels.push_back(saved);
    doc.selection->CombineRect(kChannelAdd, 0, 0, 4, 4);
    doc.AddVerticalGuide()->position = 12;
    doc.AddHorizontalGuide()->position = 19;
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);

    doc.ResizeCanvas(34, 16, 30, 20, kAnchorCenter, kFill);
    const std::string after = layertest::Snapshot(doc);
    // A layer with alpha gains transparent area; channels and selection move with the content.
    EXPECT_EQ(clear->GetImage()->GetAlpha(0, 0), 0);
    EXPECT_EQ(clear->GetImage()->GetAlpha(2, 0), 100 + 0 * 10 + 2);
    EXPECT_EQ(doc.selection->Value(2, 0), 255);
    EXPECT_EQ(doc.selection->Value(1, 0), 0);
    EXPECT_EQ(saved->Value(28, 13), 255);
    EXPECT_EQ(saved->Value(27, 13), 255);
    EXPECT_EQ(saved->Value(26, 13), 0);
    // The horizontal guide at 19 moves to 17, past the new height of 16.
    ASSERT_EQ(liveGuides(), 1);
    EXPECT_EQ(doc.guides.back()->position, 14);
    EXPECT_EQ(doc.GetUndoText(), "Canvas Size");

    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before) << "undo";
    doc.Redo();
    EXPECT_TRUE(layertest::Snapshot(doc) == after) << "redo";
    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before) << "second undo";

    // The present size changes nothing and records nothing; nor does an empty canvas.
    doc.ClearHistory();
    doc.ResizeCanvas(30, 20, 30, 20, kAnchorCenter, kFill);
    doc.SetCanvasSize(0, 20, 0, 0, res::IDS_UNDO_CANVAS_SIZE, kFill);
    EXPECT_TRUE(doc.undoRecords().empty());
    EXPECT_TRUE(layertest::Snapshot(doc) == before);
}

TEST_F(CanvasSizeTest, GuidesMoveOrLeaveWithTheCanvas)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc::Guide* cut = doc.AddVerticalGuide();
    cut->position = 10;
    CImageDoc::Guide* edge = doc.AddVerticalGuide();
    edge->position = 30;
    CImageDoc::Guide* moved = doc.AddHorizontalGuide();
    moved->position = 10;
    doc.SetCanvasSize(30, 40, -15, 5, res::IDS_UNDO_CANVAS_SIZE, kFill);
    EXPECT_EQ(cut->position, -1); // gone, kept only for undo
    EXPECT_EQ(liveGuides(), 2);
    EXPECT_EQ(edge->position, 15);
    EXPECT_EQ(moved->position, 15);
}

TEST_F(CanvasSizeTest, TextAndFloatingLayersMoveInsteadOfBeingRefitted)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CSprite* text = CreateLayer(nullptr, "Text", 100, 0, &doc);
    text->kind = kLayerText;
    text->textImage = layertest::Patterned(6, 4, true);
    text->SetPosition(2, 3);
    doc.AddLayer(text, -1);
    doc.SetActiveLayer(background);
    doc.selection->CombineRect(kChannelAdd, 5, 6, 4, 3);
    CSprite* floating = doc.FloatSelection(background->image, 0, 0);
    ASSERT_TRUE(floating);

    doc.ResizeCanvas(40, 24, 30, 20, kAnchorBottomRight, kFill);
    EXPECT_EQ(text->GetPosition().x, 12);
    EXPECT_EQ(text->GetPosition().y, 7);
    EXPECT_EQ(text->GetImage()->width, 6);
    ASSERT_EQ(doc.floatingLayer, floating);
    EXPECT_EQ(floating->GetPosition().x, 15);
    EXPECT_EQ(floating->GetPosition().y, 10);
    EXPECT_EQ(floating->base, background->image);
    // Put down, the floating pixels land where they came from on the grown canvas.
    doc.OnAnchor();
    expectMoved(*background->GetImage(), 10, 4, 30, 20, kFill);
}

TEST_F(CanvasSizeTest, CropCanvasKeepsTheSelectedBox)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    EXPECT_TRUE(doc.OnUpdateCropCanvas());
    doc.OnCropCanvas(); // nothing selected: nothing to crop to
    EXPECT_EQ(doc.canvasWidth, 30);
    doc.selection->CombineRect(kChannelAdd, 4, 3, 5, 4);
    doc.OnCropCanvas();
    EXPECT_EQ(doc.canvasWidth, 5);
    EXPECT_EQ(doc.canvasHeight, 4);
    expectMoved(*background->GetImage(), -4, -3, 30, 20, 0);
    EXPECT_EQ(doc.GetUndoText(), "Crop");
    doc.viewMode = 4;
    EXPECT_FALSE(doc.OnUpdateCropCanvas());
}

TEST_F(CanvasSizeTest, CanvasSizeCommandFillsWithWhiteOrTheBackgroundColour)
{
    GetEngineSettings().backgroundColor = kFill;
    doc.OnCanvasSize(32, 20, 1, kAnchorUpperLeft);
    expectMoved(*background->GetImage(), 0, 0, 30, 20, kFill);
    fresh();
    doc.OnCanvasSize(32, 20, 0, kAnchorUpperLeft);
    expectMoved(*background->GetImage(), 0, 0, 30, 20, platform::RGB(255, 255, 255));
}

TEST_F(CanvasSizeTest, ResizeCanvasScalesEverythingAndUndoesAtOnce)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc::Guide* vertical = doc.AddVerticalGuide();
    vertical->position = 10;
    CImageDoc::Guide* horizontal = doc.AddHorizontalGuide();
    horizontal->position = 15;
    doc.selection->CombineRect(kChannelAdd, 10, 10, 10, 10);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);

    doc.OnResizeCanvas(60, 10, 300, 1);
    EXPECT_EQ(ScaleInterpolation, kInterpolationLinear);
    EXPECT_EQ(doc.canvasWidth, 60);
    EXPECT_EQ(doc.canvasHeight, 10);
    EXPECT_EQ(doc.resolutionX, 300);
    EXPECT_EQ(doc.resolutionY, 300);
    EXPECT_EQ(background->GetImage()->width, 60);
    EXPECT_EQ(background->GetImage()->height, 10);
    EXPECT_EQ(vertical->position, 20);
    EXPECT_EQ(horizontal->position, 7);
    EXPECT_EQ(doc.selection->Width(), 60);
    EXPECT_EQ(doc.selection->Value(30, 7), 255);
    EXPECT_EQ(doc.selection->Value(30, 2), 0);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);

    // A text layer would lose itself: the command does nothing.
    CSprite* text = CreateLayer(nullptr, "Text", 100, 0, &doc);
    text->kind = kLayerText;
    text->textImage = layertest::Patterned(6, 4, true);
    doc.AddLayer(text, -1);
    doc.OnResizeCanvas(60, 10, 300, 0);
    EXPECT_EQ(doc.canvasWidth, 30);
}

TEST_F(CanvasSizeTest, TrimCutsUniformBordersOrSaysThereIsNothing)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = background->GetImage();
    image->FillColor(platform::RGB(255, 255, 255));
    for (int y = 4; y < 10; ++y)
        for (int x = 5; x < 15; ++x)
            image->SetPixel(x, y, platform::RGB(x, y, 7));
    doc.selection->CombineRect(kChannelAdd, 6, 5, 2, 2);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);

    doc.OnTrim(kTrimTop | kTrimBottom | kTrimLeft | kTrimRight, 0, 0);
    EXPECT_EQ(doc.canvasWidth, 10);
    EXPECT_EQ(doc.canvasHeight, 6);
    expectMoved(*background->GetImage(), -5, -4, 15, 10, 0);
    EXPECT_EQ(doc.selection->Value(1, 1), 255);
    EXPECT_EQ(doc.selection->Value(0, 0), 0);
    EXPECT_EQ(doc.GetUndoText(), "Trim");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);

    // Only the left side may go; then nothing at all is left to trim.
    doc.OnTrim(kTrimLeft, 0, 0);
    EXPECT_EQ(doc.canvasWidth, 25);
    EXPECT_EQ(doc.canvasHeight, 20);
    doc.OnTrim(kTrimLeft, 0, 0);
    EXPECT_EQ(doc.canvasWidth, 25);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Failed or nothing to be trimmed from the image");
    EXPECT_EQ(doc.GetUndoText(), "Trim"); // the first trim's, the failed one left nothing

    // Several layers are flattened first, only when the user agrees.
    doc.AddLayer(CreateLayer(layertest::Patterned(25, 20, true), "Top", 100, 0, &doc), -1);
    for (const int answer : { platform::IDNO, platform::IDYES }) {
        int asked = 0;
        const auto previous = platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
            asked += text == "This operation can only apply to flatten image.  Do you want to flatten image now?";
            return answer;
        });
        doc.OnTrim(kTrimLeft, 0, 0);
        platform::SetMessageBoxHandler(previous);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(doc.layers.layers.size(), answer == platform::IDYES ? 1u : 2u);
    }

    // When the flatten makes nothing (every layer hidden) the trim leaves the picture alone.
    CDibImage* spot = layertest::Patterned(25, 20, false);
    spot->FillColor(platform::RGB(255, 255, 255));
    spot->SetPixel(12, 10, platform::RGB(1, 2, 3));
    doc.AddLayer(CreateLayer(spot, "Top", 100, 0, &doc), -1);
    for (CSprite* layer : doc.layers.layers)
        SetImageVisible(*layer->GetImage(), false);
    const auto previous = platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return platform::IDYES; });
    doc.OnTrim(kTrimLeft | kTrimRight | kTrimTop | kTrimBottom, 0, 0);
    platform::SetMessageBoxHandler(previous);
    EXPECT_EQ(doc.layers.layers.size(), 2u);
    EXPECT_EQ(doc.canvasWidth, 25);
    EXPECT_EQ(doc.activeLayer->GetImage()->width, 25);
}

} // namespace
} // namespace engine
