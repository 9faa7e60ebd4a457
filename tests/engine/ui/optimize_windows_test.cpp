// The optimized export as the editor's windows receive it: the optimize view shows what the
// preview file holds, and the Color Table window opens on the view's palette and goes with its
// document.
#include "engine/core/DibImage.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/picture_compare.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Takes a small generated picture through the optimized export and checks what the editor's
// windows show of it. Each test starts the engine with windows, paints a new document, enters the
// optimize mode, then sets a format and calls UpdateBitDepth and SaveOptimizedPreviewFile. Only
// after that are the view, the palette or the Color Table window read, because they are compared
// with the preview just made. The engine settings and these main-style arguments are shared by
// both tests.
int g_argc = 1;
// QApplication keeps references to the argument count and list, so they live at namespace scope
// and outlast each test's local application object.
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

using OptimizeWindowsTest = enginetest::EngineFixture;

TEST_F(OptimizeWindowsTest, ViewShowsThePreviewFileAndTheColourTableItsPalette)
{
    QApplication application(g_argc, g_argv);
    ASSERT_TRUE(StartEngineWithWindows());
    EngineSettings& s = GetEngineSettings();
    s.newDocumentSource = 2;
    s.newCanvasWidth = 40, s.newCanvasHeight = 30;
    CImageDoc* doc = TheEngineApp()->NewImageDocument();
    ASSERT_NE(doc, nullptr);
    CDibImage* image = doc->GetActiveImage();
    // Red and green stay within a byte (39 * 6 = 234, 29 * 8 = 232), while x * y reaches 1131 and
    // is masked, to 107. No two pixels share a colour, so a 16-colour export has to approximate.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image->SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, (x * y) & 255));
    // The mode is entered before the optimize view and doc->optimize are used below.
    doc->OnOptimizeMode();
    auto* frame = static_cast<CDockChildWnd*>(doc->frame);
    ASSERT_NE(frame, nullptr);
    CImageViewIndex* view = frame->imageViewIndex();
    ASSERT_NE(view, nullptr);
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const fs::path scratch = fs::temp_directory_path() / ("optimize_windows_" + std::to_string(::getpid()));
    fs::create_directories(scratch);

    // The JPEG the browser would get, decoded by djpeg, is what the view shows.
    OptimizeSettings& o = *doc->optimize;
    o.format = kOptimizeJpg;
    o.quality = 40;
    o.UpdateBitDepth();
    const std::string jpeg = doc->SaveOptimizedPreviewFile(true);
    ASSERT_FALSE(jpeg.empty());
    ASSERT_NE(view->preview(), nullptr);
    const std::string shown = (scratch / "shown.ppm").string(), decoded = (scratch / "decoded.ppm").string();
    // JPEG loses detail, so the view is compared with an independent decoding of the same file and
    // not with the painted pixels; both go to PPM to be compared pixel by pixel.
    ASSERT_TRUE(enginetest::WritePpm(view->preview()->dib, shown));
    testsupport::CommandOutput("djpeg -pnm " + enginetest::ShellWord(jpeg) + " > " + enginetest::ShellWord(decoded));
    EXPECT_EQ(enginetest::DifferingPixels(shown, decoded), "0");

    // A 16-colour GIF: the view's picture has that palette, which Color Table shows.
    o.format = kOptimizeGif;
    o.indexMode = 1;
    o.colorCount = 16;
    o.UpdateBitDepth();
    // The preview is made again after the settings change, so that the palette read next belongs
    // to the GIF and not to the JPEG before it.
    ASSERT_FALSE(doc->SaveOptimizedPreviewFile(true).empty());
    platform::LOGPALETTE palette {};
    ASSERT_TRUE(GetServiceWindows()->GetOptimizedPalette(*doc, palette));
    EXPECT_GT(palette.palNumEntries, 1);
    EXPECT_LE(palette.palNumEntries, 16);
    DocumentCommandTarget(*doc).OnCommand(43687);
    // QPointer turns null when its window is destroyed, which lets the check after CloseDocument
    // run without touching a dead object.
    QPointer<CColorTableDlg> table = effects::EffectDialogWindows::Instance().ColorTableWindow(*doc);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(doc->colorTable->entryCount, palette.palNumEntries);
    EXPECT_EQ(doc->colorTable->entries[1].peRed, palette.palPalEntry[1].peRed);

    ASSERT_TRUE(TheEngineApp()->CloseDocument(doc));
    EXPECT_FALSE(table) << "the window went with its document";
    fs::remove_all(scratch);
}

// Back in the Edit Mode the Color Table window hides, and the editing view's picker takes the
// colour under it, not the palette entry nearest to it.
TEST_F(OptimizeWindowsTest, BackInTheEditModeTheColourTableHidesAndThePickerTakesTheColourItself)
{
    QApplication application(g_argc, g_argv);
    ASSERT_TRUE(StartEngineWithWindows());
    EngineSettings& s = GetEngineSettings();
    s.newDocumentSource = 2;
    s.newCanvasWidth = 40, s.newCanvasHeight = 30;
    CImageDoc* doc = TheEngineApp()->NewImageDocument();
    ASSERT_NE(doc, nullptr);
    CDibImage* image = doc->GetActiveImage();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image->SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, (x * y) & 255));
    // The colour painted at (10, 7): 10 * 7 = 70 needs no masking, giving RGB(60, 56, 70).
    const platform::COLORREF picked = platform::RGB(10 * 6, 7 * 8, 70);
    auto* frame = static_cast<CDockChildWnd*>(doc->frame);
    frame->resize(300, 200);
    frame->show();
    DocumentCommandTarget commands(*doc);
    commands.OnCommand(10846);
    OptimizeSettings& o = *doc->optimize;
    o.format = kOptimizeGif;
    o.indexMode = 1;
    o.colorCount = 16;
    o.UpdateBitDepth();
    ASSERT_FALSE(doc->SaveOptimizedPreviewFile(true).empty());
    commands.OnCommand(43687);
    QPointer<CColorTableDlg> table = effects::EffectDialogWindows::Instance().ColorTableWindow(*doc);
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->isVisible());

    commands.OnCommand(10847);
    // Lets events posted by the mode change run before the mode and the window are checked.
    QApplication::processEvents();
    ASSERT_EQ(doc->viewMode, kViewEdit);
    // The window is hidden, not destroyed: the pointer is still followed here, while the document
    // is open.
    EXPECT_FALSE(table->isVisible());
    CImageObjectView* view = frame->view();
    ASSERT_NE(view, nullptr);
    (void)view->grab();
    ASSERT_TRUE(view->OnToolCommand(43642));
    // The view maps the layer pixel to its own coordinates, so the click doesn't depend on where
    // the picture sits in the window.
    const platform::POINT at = view->LayerToClient(10, 7, nullptr);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(at.x, at.y));
    EXPECT_EQ(s.foregroundColor, picked);
    ASSERT_TRUE(TheEngineApp()->CloseDocument(doc));
}

} // namespace
} // namespace engine
