// The colour and swatch panels as members of the editor frame: built with it from the profile
// without a window, their ids answered in the frame's chain, the colour messages, the windows
// made on first show, and what closing a panel tells the frame.
#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CColorBar.h"
#include "engine/dialogs/ui/CSwatchBar.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FrameColorBars.h"
#include "platform/profile.h"
#include "platform/screen.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QTest>

namespace engine {
namespace {

using platform::RGB;

class FrameBars : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        StopEngine();
        platform::WriteProfileInt("qpaint", "5", static_cast<int>(RGB(1, 2, 3)));
        ASSERT_TRUE(StartEngineWithWindows());
        frame = EngineWindows()->EnsureMainFrame();
        ASSERT_NE(frame, nullptr);
        GetEngineSettings().foregroundColor = RGB(128, 128, 128);
        GetEngineSettings().backgroundColor = RGB(255, 255, 255);
    }
    void TearDown() override
    {
        StopEngineWithWindows();
        UiFixture::TearDown();
    }
    void ShowFrame()
    {
        frame->resize(900, 600);
        frame->show();
        QApplication::processEvents();
    }
    CCmdUI Update(unsigned id)
    {
        CCmdUI ui;
        EXPECT_TRUE(frame->RouteUpdate(id, ui)) << id;
        return ui;
    }

    CMainFrame* frame = nullptr;
};

TEST_F(FrameBars, TheFrameBuildsBothPanelsFromTheProfileAndMakesNoWindow)
{
    ASSERT_NE(frame->colorBars(), nullptr);
    EXPECT_EQ(frame->PanelWindow(kPanelPaint), nullptr);
    EXPECT_EQ(frame->PanelWindow(kPanelSwatches), nullptr);
    EXPECT_TRUE(frame->findChildren<QDockWidget*>().isEmpty());
    // The quick colour read at construction is the one the frame's chain applies.
    EXPECT_TRUE(frame->RouteCommand(5195));
    EXPECT_EQ(GetEngineSettings().foregroundColor, RGB(1, 2, 3));
}

TEST_F(FrameBars, ColourPanelIdsRunThroughTheFramesChain)
{
    const unsigned ids[] = { 1000, 1001, 1003, 5123, 5124, 5190, 5200, 5213 };
    for (unsigned id : ids)
        EXPECT_TRUE(Update(id).enabled) << id;
    CCmdUI outside;
    EXPECT_FALSE(frame->RouteUpdate(5214, outside));
    EXPECT_FALSE(frame->RouteUpdate(1002, outside));

    EngineSettings& settings = GetEngineSettings();
    EXPECT_TRUE(frame->RouteCommand(5124));
    EXPECT_EQ(settings.foregroundColor, RGB(255, 255, 255));
    // A first "B" only switches the edited colour (no sheet opens); black then goes there.
    EXPECT_TRUE(frame->RouteCommand(1001));
    EXPECT_TRUE(frame->RouteCommand(5123));
    EXPECT_EQ(settings.backgroundColor, RGB(0, 0, 0));
    EXPECT_EQ(settings.foregroundColor, RGB(255, 255, 255));
    EXPECT_TRUE(frame->RouteCommand(1003));
    EXPECT_EQ(settings.foregroundColor, RGB(0, 0, 0));
    EXPECT_EQ(settings.backgroundColor, RGB(255, 255, 255));

    // Shift held when the command arrives stores the edited colour (the background) in the
    // quick colour.
    ShowFrame();
    QTest::keyPress(frame, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(frame->RouteCommand(5195));
    QTest::keyRelease(frame, Qt::Key_Shift);
    EXPECT_EQ(platform::GetProfileInt("qpaint", "5", -1), static_cast<int>(RGB(255, 255, 255)));
    EXPECT_EQ(settings.backgroundColor, RGB(255, 255, 255));
}

TEST_F(FrameBars, ColourMessagesReachTheColourPanelWithOrWithoutItsWindow)
{
    EngineSettings& settings = GetEngineSettings();
    EXPECT_EQ(frame->send(1131, RGB(255, 0, 0), 0), 1);
    EXPECT_EQ(settings.foregroundColor, RGB(255, 0, 0));
    EXPECT_EQ(frame->send(1132, RGB(0, 0, 255), 0), 1);
    EXPECT_EQ(settings.backgroundColor, RGB(0, 0, 255));
    EXPECT_EQ(frame->send(1133, 7, 0), 0);

    ShowFrame();
    EXPECT_TRUE(frame->RouteCommand(8786));
    auto* bar = qobject_cast<CColorBar*>(frame->PanelWindow(kPanelPaint));
    ASSERT_NE(bar, nullptr);
    // The background shown while the foreground is edited: its channels are shown, the
    // foreground stays exactly as stored.
    settings.foregroundColor = RGB(200, 100, 50);
    EXPECT_EQ(frame->send(1132, RGB(10, 20, 30), 0), 1);
    EXPECT_EQ(settings.backgroundColor, RGB(10, 20, 30));
    EXPECT_EQ(settings.foregroundColor, RGB(200, 100, 50));
    EXPECT_EQ(bar->Label(0), "R: 10");
    EXPECT_EQ(bar->Red(), 10);
    // A colour posted from elsewhere arrives once the events run.
    EXPECT_TRUE(frame->post(1131, RGB(0, 255, 0), 0));
    QApplication::processEvents();
    EXPECT_EQ(settings.foregroundColor, RGB(0, 255, 0));
    EXPECT_EQ(bar->Green(), 255);
}

TEST_F(FrameBars, PanelsGetTheirWindowsWhenFirstShownAndClosingTellsTheFrame)
{
    ShowFrame();
    // Before the swatch panel is shown its commands are answered but have nothing to act on.
    EXPECT_FALSE(Update(ID_SWATCH_ADD).enabled);
    EXPECT_FALSE(Update(ID_SWATCH_LOAD).enabled);

    EXPECT_TRUE(frame->RouteCommand(43022));
    auto* swatches = qobject_cast<CSwatchBar*>(frame->PanelWindow(kPanelSwatches));
    ASSERT_NE(swatches, nullptr);
    EXPECT_TRUE(swatches->isVisible());
    EXPECT_EQ(swatches->parentWidget(), frame);
    EXPECT_EQ(frame->swatchesVisible, 1);
    // The halftone set fills all 256 places, so Add waits for a smaller set.
    EXPECT_EQ(swatches->entryCount, 256u);
    EXPECT_FALSE(Update(ID_SWATCH_ADD).enabled);
    EXPECT_FALSE(Update(ID_SWATCH_DELETE).enabled);
    EXPECT_TRUE(Update(ID_SWATCH_SORT_HUE).enabled);
    swatches->OnCommand(ID_SWATCH_LOAD_WEB);
    EXPECT_TRUE(Update(ID_SWATCH_ADD).enabled);
    const unsigned count = swatches->entryCount;
    GetEngineSettings().foregroundColor = RGB(9, 8, 7);
    EXPECT_TRUE(frame->RouteCommand(ID_SWATCH_ADD));
    EXPECT_EQ(swatches->entryCount, count + 1);
    EXPECT_EQ(swatches->entries[0].peRed, 9);

    EXPECT_TRUE(frame->RouteCommand(8786));
    auto* colours = qobject_cast<CColorBar*>(frame->PanelWindow(kPanelPaint));
    ASSERT_NE(colours, nullptr);
    EXPECT_TRUE(colours->isVisible());
    QApplication::processEvents();
    SaveGrab(*frame, "frame_colour_and_swatch_panels");

    // The toggle hides the same window and shows it again; no second window is made.
    EXPECT_TRUE(frame->RouteCommand(43022));
    EXPECT_FALSE(swatches->isVisible());
    EXPECT_TRUE(frame->HasPanelTab(kPanelSwatches));
    EXPECT_TRUE(frame->RouteCommand(43022));
    EXPECT_EQ(frame->PanelWindow(kPanelSwatches), swatches);
    EXPECT_EQ(frame->findChildren<CSwatchBar*>().size(), 1);

    // Closing a panel: the swatches write their key and clear the frame's flag; the colour
    // panel turns quick paint off.
    swatches->close();
    EXPECT_FALSE(swatches->isVisible());
    EXPECT_EQ(frame->swatchesVisible, 0);
    EXPECT_EQ(platform::GetProfileInt("Default", "color swatch", -1), 0);
    QuickPaintOn = 1;
    colours->close();
    EXPECT_EQ(QuickPaintOn, 0);
}

// The place kept from an earlier run: the swatch panel opens floating there while that point is
// on the screen, and docked otherwise.
TEST_F(FrameBars, TheSwatchPanelOpensWhereItWasKeptWhileThatPlaceIsOnTheScreen)
{
    platform::SetScreenSizeProvider([] { return platform::ScreenSize { 1024, 768 }; });
    const struct {
        int x, y;
        bool floats;
    } cases[] = { { 1024, 90, false }, { 120, -1, false }, { 120, 90, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x * 10000 + c.y);
        StopEngineWithWindows();
        platform::WriteProfileInt("swatch", "x", c.x);
        platform::WriteProfileInt("swatch", "y", c.y);
        ASSERT_TRUE(StartEngineWithWindows());
        frame = EngineWindows()->EnsureMainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(enginetest::OpenFocused(frame, 32, 24), nullptr);
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Window", "S&watches" }));
        auto* swatches = qobject_cast<CSwatchBar*>(frame->PanelWindow(kPanelSwatches));
        ASSERT_NE(swatches, nullptr);
        EXPECT_TRUE(swatches->isVisible());
        EXPECT_EQ(swatches->isFloating(), c.floats);
        if (c.floats)
            EXPECT_EQ(swatches->pos(), QPoint(c.x, c.y));
    }
    platform::SetScreenSizeProvider({});
}

TEST_F(FrameBars, InSideTabModeAHiddenPanelBringsItsTabForward)
{
    ShowFrame();
    frame->RouteCommand(8786);
    auto* colours = frame->PanelWindow(kPanelPaint);
    ASSERT_NE(colours, nullptr);
    colours->hide();
    EXPECT_FALSE(frame->HasPanelTab(kPanelPaint));
    colours->show();
    PanelSideTabMode = true;
    colours->hide();
    PanelSideTabMode = false;
    EXPECT_TRUE(frame->HasPanelTab(kPanelPaint));
}

} // namespace
} // namespace engine

namespace engine {
namespace {

TEST_F(FrameBars, ALinkedDocumentTakesTheSwatchesAsItsPaletteAndCanTakeTheChangeBack)
{
    EngineSettings& s = GetEngineSettings();
    s.newDocumentSource = 0;
    s.newCanvasWidth = 40, s.newCanvasHeight = 30;
    CImageDoc* doc = TheEngineApp()->NewImageDocument();
    ASSERT_NE(doc, nullptr);
    ShowFrame();
    frame->RouteCommand(43022);
    auto* swatches = qobject_cast<CSwatchBar*>(frame->PanelWindow(kPanelSwatches));
    ASSERT_NE(swatches, nullptr);

    // Without a linked document a change is only noted.
    swatches->OnCommand(ID_SWATCH_LOAD_WEB);
    EXPECT_TRUE(swatches->modified);
    EXPECT_FALSE(doc->optimize->customPalette);
    swatches->RevertDocument();

    // Linked: the master palette and the document's custom palette follow every change, and
    // the optimize view's picture is remapped to the swatches.
    s.undoMode = 0;
    doc->optimize->bitDepth = 8;
    doc->OnOptimizeMode();
    QApplication::processEvents();
    auto* child = static_cast<CDockChildWnd*>(doc->frame);
    ASSERT_NE(child->imageViewIndex(), nullptr);
    swatches->SetLinkedDocument(doc);
    swatches->OnCommand(ID_SWATCH_LOAD_HALFTONE);
    swatches->OnCommand(ID_SWATCH_LOAD_WEB);
    const platform::LOGPALETTE& master = s.masterPalette;
    ASSERT_EQ(master.palNumEntries, 216);
    EXPECT_EQ(platform::RGB(master.palPalEntry[6].peRed, master.palPalEntry[6].peGreen, master.palPalEntry[6].peBlue),
        RGB(255, 204, 255));
    ASSERT_TRUE(doc->optimize->customPalette);
    EXPECT_EQ(doc->optimize->customPalette->palNumEntries, 216);
    EXPECT_EQ(doc->optimize->paletteType, kPaletteCustom);
    if (CDibImage* picture = child->imageViewIndex()->preview(); picture && picture->palette) {
        platform::PALETTEENTRY read[256] {};
        EXPECT_EQ(platform::GetPaletteEntries(picture->palette, 0, 256, read), 216u);
        EXPECT_EQ(platform::RGB(read[0].peRed, read[0].peGreen, read[0].peBlue), RGB(255, 255, 255));
    } else {
        ADD_FAILURE() << "the optimize view shows no palette picture";
    }
    swatches->CommitToMasterPalette();
    EXPECT_EQ(master.palNumEntries, 216);

    // Taking the change back restores what the swatches changed and keeps the document's own
    // last step.
    doc->OnEditMode();
    QApplication::processEvents();
    CDibImage* layer = doc->GetActiveImage();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->PushUndo(res::IDS_CHANGE_PALETTE, true, platform::RECT {}), 0);
    const std::size_t steps = doc->undoRecords().size();
    swatches->RevertDocument();
    EXPECT_EQ(doc->undoRecords().size(), steps);
    EXPECT_FALSE(doc->optimize->customPalette);
    swatches->SetLinkedDocument(nullptr);
}

} // namespace
} // namespace engine
