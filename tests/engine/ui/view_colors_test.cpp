// The editing view's colours: the picker and the one-shot pick on the shown picture (averaged
// blocks, clear pixels, off the picture), the messages to the main window, the adjustment
// commands and the engine tools they make, Lens Flare and Color Cast as one click and one undo
// step, the red-eye cursor and the text tool's click.
#include "engine/core/DibImage.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorTable.h"
#include "engine/document/PaintTools.h"
#include "engine/document/Levels.h"
#include "engine/document/Sprite.h"
#include "engine/document/TextDrawing.h"
#include "engine/document/TextLayers.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/ui/screenpixel.h"
#include "platform/keystate.h"
#include "platform/profile.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/document/recording_text_editor.h"
#include "tests/engine/pixel/brush_test_util.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

using platform::COLORREF;
using platform::RGB;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = RGB(255, 0, 0);

struct Sent {
    platform::UINT message;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
};

class MainWindowRecorder final : public platform::MessageTarget {
public:
    bool post(platform::UINT, platform::WPARAM, platform::LPARAM) override { return true; }
    platform::LRESULT send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override
    {
        sent.push_back({ message, wParam, lParam });
        return 1;
    }
    std::vector<Sent> sent;
};

std::vector<COLORREF> Pixels(const CDibImage& image)
{
    std::vector<COLORREF> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            COLORREF c = 0;
            image.GetPixelRGB(x, y, &c);
            out.push_back(c);
        }
    return out;
}

class ViewColorsTest : public layertest::CanvasFixture {
public:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        RegisterAdjustmentTools();
        InstallDocumentServices();
        previousKeys_ = platform::SetKeyStateSource([](int) { return false; });
        // The engine's start with the application reads the profile, which limits undo.
        GetEngineSettings().undoMode = 0;
        GetEngineSettings().mainWindow = &main_;
    }
    void TearDown() override
    {
        ActiveToolFree();
        SetTextLayerEditor(previousEditor_);
        platform::SetKeyStateSource(previousKeys_);
        view_.reset();
        EngineSettings& s = GetEngineSettings();
        s.mainWindow = saved_.mainWindow, s.foregroundColor = saved_.foregroundColor;
        CanvasFixture::TearDown();
        app_.reset();
    }
    // A white canvas, with foreground (1, 2, 3) and background (4, 5, 6) to tell changes by.
    CImageDoc& document(int w, int h)
    {
        EXPECT_TRUE(newCanvas(w, h, kWhite));
        EngineSettings& s = GetEngineSettings();
        s.foregroundColor = RGB(1, 2, 3), s.backgroundColor = RGB(4, 5, 6);
        return doc;
    }
    // A view larger than the canvas, drawn once.
    CImageObjectView& view(CImageDoc& shown)
    {
        view_ = std::make_unique<CImageObjectView>(shown);
        view_->resize(300, 200);
        view_->OnInitialUpdate();
        (void)view_->grab();
        return *view_;
    }
    static platform::POINT At(const CImageObjectView& v, int canvasX, int canvasY)
    {
        const QPoint p = v.CanvasToClient(canvasX, canvasY);
        return { p.x(), p.y() };
    }
    COLORREF foreground() const { return GetEngineSettings().foregroundColor; }
    COLORREF background() const { return GetEngineSettings().backgroundColor; }

    std::unique_ptr<QApplication> app_;
    std::unique_ptr<CImageObjectView> view_;
    platform::KeyStateSource previousKeys_;
    // The editor the dialogs' layer installed, given back after a test put its own in.
    TextLayerEditor* previousEditor_ = GetTextLayerEditor();
    MainWindowRecorder main_;
};

// The picker on a red dot in white, alone and averaged, with both buttons, and off the picture.
TEST_F(ViewColorsTest, PickerTakesTheShownColourAndTellsTheMainWindowOnce)
{
    document(40, 30);
    doc.GetActiveImage()->SetPixelRGB(10, 10, kRed);
    CImageObjectView& v = view(doc);
    v.OnToolCommand(43642);
    ASSERT_EQ(v.m_nTool, 3);

    struct Case {
        const char* name;
        int sample; // ("pick", "sample")
        int x, y; // canvas point
        bool left;
        COLORREF expected; // kNoColor: nothing changes
    };
    const Case cases[] = {
        { "the dot itself", 1, 10, 10, true, kRed },
        { "sample 0 is one pixel too", 0, 10, 10, true, kRed },
        { "1 red among 35 white", 2, 10, 10, true, RGB(255, 247, 247) },
        { "the block reaches 3 right and below", 2, 7, 7, true, RGB(255, 247, 247) },
        { "and 2 left and above", 2, 12, 12, true, RGB(255, 247, 247) },
        { "one further the dot is out", 2, 13, 13, true, kWhite },
        { "right button: background", 1, 10, 10, false, kRed },
        { "right button averaged", 2, 10, 10, false, RGB(255, 247, 247) },
        { "left of the picture", 1, -3, 10, true, CImageObjectView::kNoColor },
        { "right of the picture", 1, 40, 10, true, CImageObjectView::kNoColor },
        { "below the picture", 1, 10, 31, false, CImageObjectView::kNoColor },
        { "a block wholly off the picture", 2, -8, 10, true, CImageObjectView::kNoColor },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::WriteProfileInt("pick", "sample", c.sample);
        GetEngineSettings().foregroundColor = RGB(1, 2, 3);
        GetEngineSettings().backgroundColor = RGB(4, 5, 6);
        main_.sent.clear();
        const platform::POINT p = At(v, c.x, c.y);
        if (c.left)
            QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(p.x, p.y));
        else
            QTest::mousePress(&v, Qt::RightButton, {}, QPoint(p.x, p.y));
        const bool changed = c.expected != CImageObjectView::kNoColor;
        EXPECT_EQ(foreground(), c.left && changed ? c.expected : RGB(1, 2, 3));
        EXPECT_EQ(background(), !c.left && changed ? c.expected : RGB(4, 5, 6));
        ASSERT_EQ(main_.sent.size(), changed ? 1u : 0u);
        if (changed) {
            EXPECT_EQ(main_.sent[0].message, c.left ? WM_FOREGROUNDCOLORCHANGED : WM_BACKGROUNDCOLORCHANGED);
            EXPECT_EQ(main_.sent[0].wParam, c.expected);
            EXPECT_EQ(main_.sent[0].lParam, 0);
        }
        QTest::mouseRelease(&v, c.left ? Qt::LeftButton : Qt::RightButton, {}, QPoint(p.x, p.y));
    }
}

// The shown picture is every visible layer together; pixels left clear by all of them do not
// count in the average.
TEST_F(ViewColorsTest, SampleReadsTheCompositeAndSkipsClearPixels)
{
    document(40, 30);
    CDibImage* bottom = doc.GetActiveImage();
    bottom->CreateAlpha(255);
    // Left of x = 10 the picture is black and clear; from 10 on it is opaque blue.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            bottom->SetPixelRGB(x, y, x < 10 ? RGB(0, 0, 0) : RGB(0, 0, 255));
            bottom->SetAlpha(x, y, x < 10 ? 0 : 255);
        }
    // An opaque green layer above the bottom one's lower right corner; the bottom stays active.
    std::unique_ptr<CDibImage> green = NewLayerImage(40, 30, 24, true);
    green->CreateAlpha(0);
    for (int y = 20; y < 30; ++y)
        for (int x = 30; x < 40; ++x) {
            green->SetPixelRGB(x, y, RGB(0, 255, 0));
            green->SetAlpha(x, y, 255);
        }
    doc.AddLayer(CreateLayer(green.release(), "green", 100, 0, &doc), -1);
    doc.SetActiveLayer(doc.layers.layers.back());
    ASSERT_EQ(doc.GetActiveImage(), bottom);
    CImageObjectView& v = view(doc);

    platform::WriteProfileInt("pick", "sample", 2);
    // A block half over the clear part: only the blue pixels count.
    EXPECT_EQ(v.SampleCursorColor(At(v, 10, 5)), RGB(0, 0, 255));
    // Wholly over the clear part: nothing to read.
    EXPECT_EQ(v.SampleCursorColor(At(v, 4, 5)), CImageObjectView::kNoColor);
    // The green layer above shows, though it is not the active one.
    EXPECT_EQ(v.SampleCursorColor(At(v, 35, 25)), RGB(0, 255, 0));
    platform::WriteProfileInt("pick", "sample", 1);
    EXPECT_EQ(v.SampleCursorColor(At(v, 4, 5)), CImageObjectView::kNoColor);
    EXPECT_EQ(v.SampleCursorColor(At(v, 35, 25)), RGB(0, 255, 0));

    // A huge sample size is cut to the picture: every opaque pixel once.
    platform::WriteProfileInt("pick", "sample", 1 << 29);
    const COLORREF all = v.SampleCursorColor(At(v, 20, 15));
    // 800 blue pixels and the 100 green ones over blue.
    EXPECT_EQ(all, RGB(0, 255 * 100 / 900, 255 * 800 / 900));
}

// The one-shot pick takes the press from any tool and is gone after it.
TEST_F(ViewColorsTest, OneShotPickTakesOnePressFromAnyTool)
{
    document(40, 30);
    doc.GetActiveImage()->SetPixelRGB(10, 10, kRed);
    CImageObjectView& v = view(doc);
    ASSERT_EQ(v.m_nTool, 1); // the marquee
    const platform::POINT p = At(v, 10, 10);

    v.m_bPickColor = 1;
    v.OnLButtonDown(kToolEventLeftButton, p);
    EXPECT_EQ(foreground(), kRed);
    EXPECT_EQ(v.m_bPickColor, 0);
    EXPECT_EQ(v.m_bLeftButton, 0);
    EXPECT_FALSE(v.tracking()) << "no rubber band after a pick";

    v.m_bPickColor = 1;
    v.OnRButtonDown(kToolEventRightButton, p);
    EXPECT_EQ(background(), kRed);
    EXPECT_EQ(v.m_bPickColor, 0);
    ASSERT_EQ(main_.sent.size(), 2u);
    EXPECT_EQ(main_.sent[1].message, WM_BACKGROUNDCOLORCHANGED);

    // Armed over a clear pixel the pick is still used up, and changes nothing.
    v.m_bPickColor = 1;
    v.OnLButtonDown(kToolEventLeftButton, At(v, -2, -2));
    EXPECT_EQ(v.m_bPickColor, 0);
    EXPECT_EQ(foreground(), kRed);
    EXPECT_EQ(main_.sent.size(), 2u);
}

// The Select Color sheet's answer: OK stores the colour and tells the main window, Cancel
// changes nothing.
TEST_F(ViewColorsTest, ColourSheetCommandsStoreTheChoiceOnlyOnOk)
{
    class Scripted final : public CImageObjectView {
    public:
        using CImageObjectView::CImageObjectView;
        bool ChooseColorSheet(COLORREF* colour) override
        {
            shown = *colour;
            *colour = answer;
            return ok;
        }
        COLORREF shown = 0, answer = RGB(7, 8, 9);
        bool ok = true;
    };
    document(20, 20);
    Scripted v(doc);
    ASSERT_TRUE(v.OnColorCommand(res::ID_FOREGROUND_COLOR));
    EXPECT_EQ(v.shown, RGB(1, 2, 3));
    EXPECT_EQ(foreground(), RGB(7, 8, 9));
    v.answer = RGB(10, 11, 12);
    ASSERT_TRUE(v.OnColorCommand(res::ID_BACKGROUND_COLOR));
    EXPECT_EQ(v.shown, RGB(4, 5, 6));
    EXPECT_EQ(background(), RGB(10, 11, 12));
    ASSERT_EQ(main_.sent.size(), 2u);
    EXPECT_EQ(main_.sent[0].message, WM_FOREGROUNDCOLORCHANGED);
    EXPECT_EQ(main_.sent[0].wParam, RGB(7, 8, 9));
    EXPECT_EQ(main_.sent[1].message, WM_BACKGROUNDCOLORCHANGED);
    EXPECT_EQ(main_.sent[1].wParam, RGB(10, 11, 12));

    v.ok = false;
    v.answer = RGB(99, 99, 99);
    v.OnColorCommand(res::ID_FOREGROUND_COLOR);
    v.OnColorCommand(res::ID_BACKGROUND_COLOR);
    EXPECT_EQ(foreground(), RGB(7, 8, 9));
    EXPECT_EQ(background(), RGB(10, 11, 12));
    EXPECT_EQ(main_.sent.size(), 2u);
}

TEST_F(ViewColorsTest, AdjustmentCommandsMakeTheirEngineTools)
{
    document(30, 20);
    CImageObjectView& v = view(doc);
    const struct {
        unsigned command;
        int type;
    } rows[] = {
        { 43714, kToolThreshold },
        { 8757, kToolHistogram },
        { 8698, kToolLevels },
        { 8700, kToolColorBalance },
        { 8705, kToolHueSaturation },
        { 8704, kToolBrightnessContrast },
        { 8729, kToolPosterize },
        { 8696, kToolCurves },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        v.m_nTool = 1;
        bool checked = true, enabled = false;
        ASSERT_TRUE(v.OnUpdateColorCommand(row.command, &checked, &enabled));
        EXPECT_TRUE(enabled);
        EXPECT_FALSE(checked);
        ASSERT_TRUE(v.OnColorCommand(row.command));
        ASSERT_NE(ActiveTool(), nullptr);
        EXPECT_EQ(ActiveTool()->type, row.type);
        EXPECT_EQ(ActiveTool()->drawable, doc.GetActiveImage());
        EXPECT_EQ(v.m_nTool, row.type == kToolCurves ? 31 : 1);
    }
    EXPECT_FALSE(v.OnColorCommand(12345));
    bool checked = false, enabled = false;
    EXPECT_FALSE(v.OnUpdateColorCommand(12345, &checked, &enabled));

    // While the layer's mask is edited the pixel commands are off; Curves is on while a layer
    // is active; in the image-map view all are off.
    doc.activeLayer->maskEditing = 1;
    for (unsigned id : { 8698u, 8830u, 8857u }) {
        v.OnUpdateColorCommand(id, &checked, &enabled);
        EXPECT_FALSE(enabled) << id;
    }
    v.OnUpdateColorCommand(8696, &checked, &enabled);
    EXPECT_TRUE(enabled);
    doc.activeLayer->maskEditing = 0;
    doc.viewMode = kViewImageMap;
    for (unsigned id : { 8696u, 8698u, 8830u, 8857u }) {
        v.OnUpdateColorCommand(id, &checked, &enabled);
        EXPECT_FALSE(enabled) << id;
    }
    doc.viewMode = kViewEdit;

    // The grid switch flips and shows its check mark.
    ASSERT_TRUE(v.OnColorCommand(res::ID_VIEW_GRID));
    v.OnUpdateColorCommand(res::ID_VIEW_GRID, &checked, &enabled);
    EXPECT_TRUE(checked && enabled);
    v.OnColorCommand(res::ID_VIEW_GRID);
    v.OnUpdateColorCommand(res::ID_VIEW_GRID, &checked, &enabled);
    EXPECT_FALSE(checked);
}

// The image toolbar command flips the frame's switch and shows it as its check mark; without a
// frame it changes nothing.
TEST_F(ViewColorsTest, ImageToolbarSwitchIsKeptInTheFrame)
{
    document(20, 20);
    CImageObjectView& v = view(doc);
    bool checked = true, enabled = false;
    ASSERT_TRUE(v.OnColorCommand(res::ID_VIEW_IMAGE_TOOLBAR));
    ASSERT_TRUE(v.OnUpdateColorCommand(res::ID_VIEW_IMAGE_TOOLBAR, &checked, &enabled));
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(checked);

    StopEngine();
    ASSERT_TRUE(StartEngineWithWindows());
    CMainFrame* frame = EngineWindows()->EnsureMainFrame();
    ASSERT_NE(frame, nullptr);
    const int shown = frame->imageButtons;
    v.OnColorCommand(res::ID_VIEW_IMAGE_TOOLBAR);
    EXPECT_EQ(frame->imageButtons, !shown);
    v.OnUpdateColorCommand(res::ID_VIEW_IMAGE_TOOLBAR, &checked, &enabled);
    EXPECT_EQ(checked, !shown);
    v.OnColorCommand(res::ID_VIEW_IMAGE_TOOLBAR);
    EXPECT_EQ(frame->imageButtons, shown);
    StopEngineWithWindows();
}

class ViewColorsTextTest : public ViewColorsTest {
public:
    // A text layer over the white canvas, active.
    CSprite* addText(CImageDoc& doc)
    {
        TextLayerParams p;
        std::strcpy(p.font.faceName, "DejaVu Sans");
        p.font.height = -16;
        p.font.weight = 700;
        p.text = "Tx";
        p.x = 4, p.y = 4;
        p.colour = RGB(200, 30, 40);
        EXPECT_TRUE(doc.AddTextLayer(p));
        EXPECT_EQ(doc.activeLayer->kind, kLayerText);
        return doc.activeLayer;
    }
    void answer(int reply)
    {
        platform::SetMessageBoxHandler([this, reply](const std::string& t, const std::string&, unsigned) {
            messages_.push_back(t);
            return reply;
        });
    }
};

TEST_F(ViewColorsTextTest, CurvesGoesAboveATextLayerAndLevelsAsksFirst)
{
    document(60, 40);
    CSprite* text = addText(doc);
    CImageObjectView& v = view(doc);
    const std::size_t layers = doc.layers.layers.size();

    // Declined: the text layer stays and no tool is made.
    answer(platform::IDNO);
    ActiveToolFree();
    ASSERT_TRUE(v.OnColorCommand(res::ID_LEVELS));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(doc.activeLayer, text);
    EXPECT_EQ(text->kind, kLayerText);
    EXPECT_EQ(ActiveTool(), nullptr);

    // Curves asks nothing: a new empty layer above takes the curves.
    ASSERT_TRUE(v.OnColorCommand(res::ID_CURVES));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(doc.layers.layers.size(), layers + 1);
    EXPECT_NE(doc.activeLayer, text);
    EXPECT_EQ(text->kind, kLayerText);
    ASSERT_NE(ActiveTool(), nullptr);
    EXPECT_EQ(ActiveTool()->type, kToolCurves);
    EXPECT_EQ(ActiveTool()->drawable, doc.GetActiveImage());

    // Agreed: the text becomes pixels and the levels open on them.
    doc.SetActiveLayer(text);
    answer(platform::IDYES);
    // From the menu, whose routing ends the open curves first.
    ASSERT_TRUE(v.OnViewCommand(res::ID_LEVELS));
    EXPECT_NE(doc.activeLayer->kind, kLayerText);
    ASSERT_NE(ActiveTool(), nullptr);
    EXPECT_EQ(ActiveTool()->type, kToolLevels);
}

// The pencil, paintbrush and airbrush over the view, with a 3-pixel square brush.
class PaintToolsInTheViewTest : public ViewColorsTextTest {
public:
    void SetUp() override
    {
        ViewColorsTextTest::SetUp();
        RegisterPaintTools();
        brush_ = pixeltest::SquareBrush(3);
        g_brush = brush_.get();
        SetCurrentBrushSource([] { return g_brush; });
    }
    void TearDown() override
    {
        SetCurrentBrushSource(nullptr);
        g_brush = nullptr;
        ViewColorsTextTest::TearDown();
    }
    static void Press(CImageObjectView& v, platform::POINT p, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(&v, Qt::LeftButton, keys, QPoint(p.x, p.y));
    }
    static void Move(CImageObjectView& v, platform::POINT p)
    {
        QMouseEvent move(QEvent::MouseMove, QPoint(p.x, p.y), v.mapToGlobal(QPoint(p.x, p.y)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&v, &move);
    }
    static void Release(CImageObjectView& v, platform::POINT p)
    {
        QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(p.x, p.y));
    }
    static inline CGBrush* g_brush = nullptr;
    std::unique_ptr<CGBrush> brush_;
};

// Declining to turn the text layer into pixels ends the press: the moves after it paint nothing,
// neither into the text layer nor on from where the last stroke ended.
TEST_F(PaintToolsInTheViewTest, MovesAfterADeclinedTextLayerPaintNothing)
{
    document(60, 40);
    CSprite* text = addText(doc);
    CSprite* bottom = doc.layers.layers.back();
    CImageObjectView& v = view(doc);
    ASSERT_TRUE(v.OnToolCommand(43638));
    doc.SetActiveLayer(bottom);
    Press(v, At(v, 5, 30));
    Move(v, At(v, 50, 30));
    Release(v, At(v, 50, 30));
    doc.SetActiveLayer(text);
    const std::string painted = layertest::Snapshot(doc);
    answer(platform::IDNO);
    Press(v, At(v, 10, 10));
    Move(v, At(v, 30, 10));
    Move(v, At(v, 40, 12));
    Release(v, At(v, 40, 12));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(text->kind, kLayerText);
    EXPECT_EQ(layertest::Snapshot(doc), painted);
}

// Agreeing to turn the text layer into pixels paints the stroke on the pixels it became, for
// every painting tool, and the stroke's undo step is the last one, taken on those pixels.
TEST_F(PaintToolsInTheViewTest, APressOnATextLayerPaintsOnThePixelsItBecomes)
{
    const std::pair<unsigned, const char*> tools[] = {
        { 43638u, "Pencil" }, { 43640u, "Paint Brush" }, { 8769u, "Air Brush" } };
    for (const auto& [command, caption] : tools) {
        SCOPED_TRACE(caption);
        document(60, 40);
        CSprite* text = addText(doc);
        CImageObjectView& v = view(doc);
        ASSERT_TRUE(v.OnToolCommand(command));
        answer(platform::IDYES);
        Press(v, At(v, 30, 30));
        Move(v, At(v, 50, 30));
        Release(v, At(v, 50, 30));
        EXPECT_EQ(messages_.size(), 1u);
        ASSERT_EQ(doc.activeLayer, text);
        EXPECT_EQ(text->kind, kLayerImage);
        CDibImage* image = doc.GetActiveImage();
        ASSERT_NE(image, nullptr);
        COLORREF c = 0;
        image->GetPixelRGB(40 - image->offsetX, 30 - image->offsetY, &c);
        EXPECT_EQ(c, RGB(1, 2, 3));
        ASSERT_FALSE(doc.undoRecords().empty());
        EXPECT_EQ(doc.undoRecords().back()->description, caption);
        messages_.clear();
        view_.reset();
    }
}

// Ctrl+click picks the foreground colour, Alt+click the background colour, through the view's
// picking (its averaging over "pick"/"sample"), and the main window hears of it; nothing is painted.
TEST_F(PaintToolsInTheViewTest, CtrlAndAltClicksPickColoursWithThePaintingTools)
{
    document(40, 30);
    doc.GetActiveImage()->SetPixelRGB(10, 10, kRed);
    CImageObjectView& v = view(doc);
    for (const unsigned tool : { 43638u, 43640u, 8769u }) {
        SCOPED_TRACE(tool);
        ASSERT_TRUE(v.OnToolCommand(tool));
        for (const bool alt : { false, true }) {
            SCOPED_TRACE(alt);
            platform::WriteProfileInt("pick", "sample", 2);
            GetEngineSettings().foregroundColor = RGB(1, 2, 3);
            GetEngineSettings().backgroundColor = RGB(4, 5, 6);
            main_.sent.clear();
            const std::string before = layertest::Snapshot(doc);
            Press(v, At(v, 10, 10), alt ? Qt::AltModifier : Qt::ControlModifier);
            Release(v, At(v, 10, 10));
            // One red pixel among 36 white ones.
            EXPECT_EQ(foreground(), alt ? RGB(1, 2, 3) : RGB(255, 247, 247));
            EXPECT_EQ(background(), alt ? RGB(255, 247, 247) : RGB(4, 5, 6));
            ASSERT_EQ(main_.sent.size(), 1u);
            EXPECT_EQ(main_.sent[0].message, alt ? WM_BACKGROUNDCOLORCHANGED : WM_FOREGROUNDCOLORCHANGED);
            EXPECT_EQ(layertest::Snapshot(doc), before);
        }
    }
    platform::WriteProfileInt("pick", "sample", 1);
}

// A click of the text tool edits the text layer under it, starts new text elsewhere, and does
// nothing while the Text window is open.
TEST_F(ViewColorsTextTest, TextToolClickEditsTheLayerUnderItOrKeepsThePoint)
{
    document(60, 40);
    CSprite* text = addText(doc);
    CSprite* bottom = doc.layers.layers.back();
    doc.SetActiveLayer(bottom);
    CImageObjectView& v = view(doc);
    layertest::RecordingEditor editor;
    SetTextLayerEditor(&editor);
    v.m_nTool = 11;
    int hitX = -1, hitY = -1;
    for (int y = 0; y < 40 && hitX < 0; ++y)
        for (int x = 0; x < 60 && hitX < 0; ++x)
            if (text->HitTestText(x, y))
                hitX = x, hitY = y;
    ASSERT_GE(hitX, 0);

    editor.open = true;
    v.OnLButtonDown(kToolEventLeftButton, At(v, hitX, hitY));
    EXPECT_EQ(editor.edited, nullptr);
    EXPECT_EQ(doc.activeLayer, bottom);

    editor.open = false;
    v.OnLButtonDown(kToolEventLeftButton, At(v, hitX, hitY));
    EXPECT_EQ(doc.activeLayer, text);
    EXPECT_EQ(editor.edited, text);

    editor.edited = nullptr;
    v.OnLButtonDown(kToolEventLeftButton, At(v, 55, 35));
    EXPECT_EQ(editor.edited, nullptr);
    EXPECT_EQ(v.m_ptNewText.x, 55);
    EXPECT_EQ(v.m_ptNewText.y, 35);
    EXPECT_EQ(editor.startedX, 55) << "new text opens the Text window at the canvas point";
    EXPECT_EQ(editor.startedY, 35);

    // The idle check closes the Text window once another tool is current.
    v.OnIdleUpdate();
    EXPECT_EQ(editor.closed, 0);
    v.m_nTool = 1;
    v.OnIdleUpdate();
    EXPECT_EQ(editor.closed, 1);
}

// Lens Flare: the command arms the next click, which draws the flare as one "Flare" step
// wherever the click lies; the picture's bytes come back with one undo.
TEST_F(ViewColorsTest, LensFlareClickIsOneUndoStepInsideAndFarOutside)
{
    document(64, 48);
    CDibImage* image = doc.GetActiveImage();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image->SetPixelRGB(x, y, RGB(x * 3, y * 4, 60));
    doc.ClearHistory();
    CImageObjectView& v = view(doc);
    const QCursor before = v.cursor();
    const std::string original = layertest::Snapshot(doc);

    const struct {
        const char* name;
        platform::POINT client;
        bool changes;
    } clicks[] = {
        { "inside", At(v, 20, 15), true },
        { "far right below", { 32767, 32767 }, false },
        { "far left above", { -32767, -32767 }, false },
        { "far left below", { -32767, 32767 }, false },
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.name);
        ASSERT_TRUE(v.OnColorCommand(res::ID_LENS_FLARE_TOOL));
        EXPECT_EQ(v.m_bPickLensFlare, 1);
        EXPECT_TRUE(v.hasCapture());
        EXPECT_EQ(v.cursor().pixmap().toImage(), v.cursorFor(kCursorPick).pixmap().toImage());
        v.OnLButtonDown(kToolEventLeftButton, click.client);
        EXPECT_EQ(v.m_bPickLensFlare, 0);
        EXPECT_FALSE(v.hasCapture());
        EXPECT_EQ(v.cursor().shape(), before.shape());
        if (click.changes) {
            EXPECT_NE(layertest::Snapshot(doc), original);
        }
        ASSERT_EQ(doc.undoRecords().size(), 1u);
        EXPECT_EQ(doc.GetUndoText(), "Flare");
        doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(layertest::Snapshot(doc), original);
        doc.ClearHistory();
    }
    // The click after is the tool's again: the marquee's rubber band.
    v.OnLButtonDown(kToolEventLeftButton, At(v, 20, 15));
    EXPECT_TRUE(v.tracking());
    EXPECT_EQ(doc.undoRecords().size(), 0u);
}

// Color Cast: the next click's colour as shown is the grey sample of an automatic levels run,
// recorded as one "Color Cast" group.
TEST_F(ViewColorsTest, ColorCastAppliesLevelsWithTheShownColourAsOneGroup)
{
    document(50, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            doc.GetActiveImage()->SetPixelRGB(x, y, RGB(40 + x * 4, 30 + y * 5, 20 + (x + y) * 2));
    doc.ClearHistory();
    CImageObjectView& v = view(doc);
    const std::string original = layertest::Snapshot(doc);

    ASSERT_TRUE(v.OnColorCommand(res::ID_COLOR_CAST));
    EXPECT_EQ(v.m_bPickColorCast, 1);
    EXPECT_TRUE(v.hasCapture());
    COLORREF shown = 0;
    doc.GetActiveImage()->GetPixelRGB(25, 12, &shown);
    v.OnLButtonDown(kToolEventLeftButton, At(v, 25, 12));
    EXPECT_EQ(v.m_bPickColorCast, 0);
    EXPECT_FALSE(v.hasCapture());
    const std::vector<COLORREF> clicked = Pixels(*doc.GetActiveImage());
    EXPECT_NE(layertest::Snapshot(doc), original);

    EXPECT_EQ(doc.undoStepCount(), 1);
    EXPECT_EQ(doc.GetUndoText(), "Color Cast");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(layertest::Snapshot(doc), original);
    EXPECT_FALSE(doc.CanUndo());

    // The same levels run by hand on the same picture, with the colour as blue, green, red.
    const std::uint8_t sample[3] = { platform::GetBValue(shown), platform::GetGValue(shown), platform::GetRValue(shown) };
    LevelsAutoApply(nullptr, doc.GetActiveImage(), sample, nullptr);
    EXPECT_EQ(Pixels(*doc.GetActiveImage()), clicked);
}

// Color Cast armed and the click outside the view (the armed pick holds the mouse, so the
// click comes to the view): the screen's colour there is the sample, from another window too.
TEST_F(ViewColorsTest, ColorCastClickOutsideTheViewTakesTheScreensColour)
{
    document(50, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            doc.GetActiveImage()->SetPixelRGB(x, y, RGB(40 + x * 4, 30 + y * 5, 20 + (x + y) * 2));
    doc.ClearHistory();
    CImageObjectView& v = view(doc);
    v.move(0, 0);
    v.show();
    ASSERT_TRUE(testwait::Exposed(&v));
    const std::vector<COLORREF> original = Pixels(*doc.GetActiveImage());

    // Another program's window beside the view, in one colour.
    const COLORREF patchColour = RGB(200, 120, 40);
    QWidget patch;
    patch.setAutoFillBackground(true);
    QPalette palette = patch.palette();
    palette.setColor(QPalette::Window, QColor(200, 120, 40));
    patch.setPalette(palette);
    patch.setGeometry(v.geometry().right() + 50, v.geometry().top() + 20, 60, 60);
    patch.show();
    ASSERT_TRUE(testwait::Exposed(&patch));
    const QPoint global = patch.mapToGlobal(QPoint(30, 30));
    COLORREF onScreen = 0;
    if (!platform::ReadScreenPixel(global, &onScreen))
        GTEST_SKIP() << "this display server does not let a program read the screen";
    ASSERT_EQ(onScreen, patchColour);

    ASSERT_TRUE(v.OnViewCommand(res::ID_COLOR_CAST));
    ASSERT_EQ(v.m_bPickColorCast, 1);
    const QPoint client = v.mapFromGlobal(global);
    ASSERT_FALSE(v.rect().contains(client));
    QTest::mouseClick(&v, Qt::LeftButton, {}, client);
    EXPECT_EQ(v.m_bPickColorCast, 0);
    EXPECT_EQ(doc.undoStepCount(), 1);
    EXPECT_EQ(doc.GetUndoText(), "Color Cast");
    const std::vector<COLORREF> clicked = Pixels(*doc.GetActiveImage());
    EXPECT_NE(clicked, original);

    // The same levels run by hand with the window's colour as the sample.
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(Pixels(*doc.GetActiveImage()), original);
    const std::uint8_t sample[3] = { 40, 120, 200 };
    LevelsAutoApply(nullptr, doc.GetActiveImage(), sample, nullptr);
    EXPECT_EQ(Pixels(*doc.GetActiveImage()), clicked);
}

// The red-eye tool shows its cursor over pixels of the active layer that the selection lets
// it change, and the no-target cursor elsewhere.
TEST_F(ViewColorsTest, RedEyeCursorFollowsTheLayerAndTheSelection)
{
    document(40, 30);
    CImageObjectView& v = view(doc);
    v.m_nTool = 43;
    auto shows = [&v](CursorRole role) { return v.cursor().pixmap().toImage() == v.cursorFor(role).pixmap().toImage(); };

    v.OnMouseMove(0, At(v, 5, 5));
    EXPECT_TRUE(shows(kCursorRedEye));
    v.OnMouseMove(0, At(v, 45, 5));
    EXPECT_TRUE(shows(kCursorNoTarget));
    v.OnMouseMove(0, At(v, 39, 29));
    EXPECT_TRUE(shows(kCursorRedEye));

    // The layer's place counts, not the canvas: moved right, it leaves the left edge bare.
    ASSERT_NE(doc.activeLayer, nullptr);
    doc.activeLayer->SetPosition(10, 0);
    v.OnMouseMove(0, At(v, 5, 6));
    EXPECT_TRUE(shows(kCursorNoTarget));
    v.OnMouseMove(0, At(v, 45, 6));
    EXPECT_TRUE(shows(kCursorRedEye));
    doc.activeLayer->SetPosition(0, 0);

    ASSERT_NE(doc.selection, nullptr);
    doc.selection->CombineRect(kChannelAdd, 20, 10, 10, 10);
    v.OnMouseMove(0, At(v, 5, 5));
    EXPECT_TRUE(shows(kCursorNoTarget));
    v.OnMouseMove(0, At(v, 25, 15));
    EXPECT_TRUE(shows(kCursorRedEye));
}

} // namespace
} // namespace engine
