// An open picture's file changed on disk by another program: the change preferences decide
// whether the editor reads it again or flashes its frame until the person comes back to it,
// and the editor's own save is no outside change.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/FileTypes.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/ui/CChannelBar.h"
#include "engine/dialogs/ui/CImageListBox.h"
#include "engine/dialogs/ui/GraphAdjustDialogs.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/PictureHold.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CNGenericToolBar.h"
#include "engine/ui/FrameFileRoads.h"
#include "tests/engine/ui/adjustments_in_progress.h"
#include "tests/engine/ui/command_effects.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include "tests/support/window_waits.h"
#include "platform/msgbox.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace engine {
namespace {

class FileChange : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // A folder of each test's own: ctest runs the tests of this file side by side.
        folder = fs::path(TESS_BUILD_DIR) / "file_change_test" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        picture = (folder / "picture.bmp").string();
        paint("red");
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        doc = TheEngineApp()->OpenImageFile(picture, FindImageFileType(picture));
        ASSERT_NE(doc, nullptr);
        enginetest::ShowAndFocus(frame, doc);
        // The person works in another window meanwhile.
        elsewhere = std::make_unique<QWidget>();
        elsewhere->resize(200, 100);
        elsewhere->show();
        ASSERT_TRUE(testwait::Active(elsewhere.get()));
        ASSERT_FALSE(frame->isActiveWindow());
    }
    void TearDown() override
    {
        GetEngineSettings().notifyChange = 0;
        GetEngineSettings().autoReload = 0;
        SetFileDialogProvider(nullptr);
        TheDarkRoom().Undo();
        ActiveToolFree();
        elsewhere.reset();
        StopEngineWithWindows();
        fs::remove_all(folder);
        UiFixture::TearDown();
    }
    // Another program writes the picture anew in the colour.
    void paint(const std::string& colour)
    {
        const std::string temp = picture + ".new.bmp";
        ASSERT_EQ(std::system(("/usr/bin/convert -size 8x6 xc:" + colour + " -type TrueColor BMP3:" + temp).c_str()), 0);
        fs::rename(temp, picture);
    }
    // Lets the watch and the settling pass; true once `done` holds.
    static bool waitFor(const std::function<bool()>& done, int ms = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QTest::qWait(20);
        return done();
    }
    platform::COLORREF pixel() const
    {
        platform::COLORREF colour = 0;
        doc->GetActiveImage()->GetPixelRGB(2, 2, &colour);
        return colour;
    }

    fs::path folder;
    std::string picture;
    CMainFrame* frame = nullptr;
    CImageDoc* doc = nullptr;
    std::unique_ptr<QWidget> elsewhere;
};

TEST_F(FileChange, WithChangeNotesTheFrameFlashesUntilItIsFocusedAndThePictureStays)
{
    GetEngineSettings().notifyChange = 1;
    ASSERT_EQ(pixel(), platform::RGB(255, 0, 0));
    paint("blue");
    EXPECT_TRUE(waitFor([&] { return frame->Flashing(); }));
    EXPECT_EQ(pixel(), platform::RGB(255, 0, 0));
    QTest::qWait(600);
    EXPECT_TRUE(frame->Flashing());
    EXPECT_TRUE(testwait::Active(frame));
    EXPECT_TRUE(waitFor([&] { return !frame->Flashing(); }));
}

TEST_F(FileChange, AutomaticReloadReadsAnUnmodifiedPictureAgainAndKeepsUnsavedWork)
{
    GetEngineSettings().autoReload = 1;
    paint("blue");
    EXPECT_TRUE(waitFor([&] { return pixel() == platform::RGB(0, 0, 255); }));
    EXPECT_FALSE(frame->Flashing());

    // Unsaved work is kept: the frame asks for attention instead.
    doc->GetActiveImage()->SetPixel(0, 0, platform::RGB(0, 255, 0));
    doc->SetModifiedFlag(true);
    paint("yellow");
    EXPECT_TRUE(waitFor([&] { return frame->Flashing(); }));
    EXPECT_EQ(pixel(), platform::RGB(0, 0, 255));
}

TEST_F(FileChange, NeitherPreferenceChangesNothingAndTheEditorsOwnSaveIsNoOutsideChange)
{
    paint("blue");
    QTest::qWait(700);
    EXPECT_FALSE(frame->Flashing());
    EXPECT_EQ(pixel(), platform::RGB(255, 0, 0));

    GetEngineSettings().notifyChange = 1;
    GetEngineSettings().autoReload = 1;
    doc->GetActiveImage()->SetPixel(0, 0, platform::RGB(0, 255, 0));
    doc->SetModifiedFlag(true);
    // Saved from the editor's menu, the person then back in the other window.
    enginetest::ShowAndFocus(frame, doc);
    const QList<QAction*> save = frame->ActionsOf(57603);
    ASSERT_FALSE(save.isEmpty());
    frame->UpdateCommandUI(57603);
    save.front()->trigger();
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(testwait::Active(elsewhere.get()));
    ASSERT_FALSE(frame->isActiveWindow());
    QTest::qWait(700);
    EXPECT_FALSE(frame->Flashing());
}

// Every format the open road reads is read again when another program writes the file anew with
// Auto Reload on; the editor's own layered file too, which keeps the type of the picture it was
// made from (here a PNG's), as its auto-save and a photo's layered copy do.
TEST_F(FileChange, AutomaticReloadReadsEveryFormatTheEditorOpensAgain)
{
    GetEngineSettings().autoReload = 1;
    // ImageMagick's writer for each name the open dialog offers that it writes and the editor
    // opens (".tiff" is offered but has no type of its own, so such a file does not open at all).
    const std::vector<std::pair<std::string, std::string>> formats = { { "bmp", "BMP3:" }, { "dib", "BMP3:" },
        { "rle", "BMP3:" }, { "gif", "GIF:" }, { "jpg", "JPEG:" }, { "jpeg", "JPEG:" }, { "jpe", "JPEG:" },
        { "pcx", "PCX:" }, { "tga", "TGA:" }, { "tif", "TIFF:" }, { "png", "PNG:" },
        { "psd", "PSD:" }, { "vka", "" } };
    const auto write = [&](const std::string& extension, const std::string& coder, const std::string& colour) {
        const std::string path = (folder / ("walk." + extension)).string();
        const std::string png = (folder / ("source-" + colour + ".png")).string();
        const std::string temp = (folder / ("walk.new." + extension)).string();
        if (coder.empty()) {
            // The editor's own format has no other writer: another document of the editor
            // writes it, from a PNG.
            if (!fs::exists(png) && std::system(("/usr/bin/convert -size 8x6 xc:" + colour + " " + png).c_str()) != 0)
                return false;
            CImageDoc writer;
            writer.fileType = FindImageFileType(png);
            if (!writer.OnOpenDocument(png) || !writer.OnSaveDocument(temp))
                return false;
        } else if (std::system(("/usr/bin/convert -size 8x6 xc:" + colour + " -type TrueColor " + coder + temp).c_str()) != 0) {
            return false;
        }
        fs::rename(temp, path);
        return true;
    };
    const auto blue = [](CImageDoc* d) {
        platform::COLORREF c = 0;
        d->GetActiveImage()->GetPixelRGB(2, 2, &c);
        return platform::GetBValue(c) > 200 && platform::GetRValue(c) < 60 && platform::GetGValue(c) < 60;
    };
    for (const auto& [extension, coder] : formats) {
        SCOPED_TRACE(extension);
        ASSERT_TRUE(write(extension, coder, "red"));
        const std::string path = (folder / ("walk." + extension)).string();
        CImageDoc* opened = TheEngineApp()->OpenImageFile(path, FindImageFileType(path));
        ASSERT_NE(opened, nullptr) << FindImageFileType(path) << " " << (messages_.empty() ? "" : messages_.back());
        ASSERT_FALSE(blue(opened));
        ASSERT_TRUE(testwait::Active(elsewhere.get()));
        ASSERT_TRUE(write(extension, coder, "blue"));
        EXPECT_TRUE(waitFor([&] { return blue(opened); })) << "not read again";
        TheEngineApp()->CloseDocument(opened);
    }
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_.front());
}

// Levels previews on the picture when another program writes its file anew with Auto Reload
// on: the dialog ends as its Cancel before the layers go, the picture shows the file's new
// pixels, and nothing reads the freed images afterwards.
TEST_F(FileChange, AutomaticReloadUnderAnOpenLevelsEndsItAndShowsTheNewFile)
{
    // The undo settings a person starts with: no steps kept.
    GetEngineSettings().undoMode = 1;
    GetEngineSettings().undoLevels = 0;
    GetEngineSettings().autoReload = 1;
    enginetest::ShowAndFocus(frame, doc);
    QPointer<QDialog> levels = enginetest::OpenLevelsPreviewing(frame);
    ASSERT_TRUE(levels);
    ASSERT_TRUE(testwait::Active(elsewhere.get()));

    paint("blue");
    EXPECT_TRUE(waitFor([&] { return pixel() == platform::RGB(0, 0, 255); }));
    EXPECT_TRUE(!levels || !levels->isVisible()) << "Levels stays open over the new layers";
    // What the dialog still offers, a person may press.
    if (levels && levels->isVisible())
        QTest::mouseClick(levels->findChild<QPushButton*>("2"), Qt::LeftButton);
    EXPECT_EQ(pixel(), platform::RGB(0, 0, 255));
    EXPECT_FALSE(doc->IsModified());
}

// A Darkroom move pending when the file changes: the move is the person's work, so it becomes a
// step of its own, the picture reads changed and the file's new contents do not replace it.
TEST_F(FileChange, AutomaticReloadKeepsAPendingDarkroomMoveAsWork)
{
    GetEngineSettings().undoMode = 1;
    GetEngineSettings().undoLevels = 0;
    GetEngineSettings().autoReload = 1;
    enginetest::ShowAndFocus(frame, doc);
    enginetest::RaiseDarkroomBrightness(frame);
    ASSERT_NE(TheDarkRoom().active, kDarkRoomNone);
    const platform::COLORREF moved = pixel();
    ASSERT_NE(moved, platform::RGB(255, 0, 0));
    ASSERT_TRUE(testwait::Active(elsewhere.get()));

    paint("blue");
    EXPECT_TRUE(waitFor([&] { return frame->Flashing(); }));
    EXPECT_EQ(pixel(), moved);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(TheDarkRoom().active, kDarkRoomNone);
}

// In the optimize view the watched file is the export's. Its change on disk, with automatic
// reload on, must not read the export over layers whose edits are not saved yet.
TEST_F(FileChange, AutomaticReloadInTheOptimizeViewKeepsTheImagesUnsavedEdits)
{
    // The save dialog names the export's file.
    struct SaveAnswer : CFileDialogProvider {
        std::optional<FileDialogAnswer> RunOpen(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
        std::optional<FileDialogAnswer> RunSave(QWidget*, const FileDialogRequest&) override
        {
            return FileDialogAnswer { { path }, 1 };
        }
        std::string path;
    } dialog;
    dialog.path = (folder / "export.bmp").string();
    SetFileDialogProvider(&dialog);
    GetEngineSettings().autoReload = 1;

    // Select All, then Delete: the red picture is cleared.
    enginetest::ClickPicture(frame, doc);
    enginetest::PressKey(Qt::Key_A, Qt::ControlModifier);
    enginetest::PressKey(Qt::Key_Delete);
    ASSERT_TRUE(doc->IsModified());
    const auto layerPixel = [&] {
        platform::COLORREF colour = 0;
        doc->activeLayer->GetImage()->GetPixelRGB(2, 2, &colour);
        return colour;
    };
    const platform::COLORREF edited = layerPixel();
    ASSERT_NE(edited, platform::RGB(255, 0, 0));
    ASSERT_TRUE(enginetest::ClickBarButton(frame->generalToolBar(), 10846));
    ASSERT_EQ(doc->viewMode, kViewOptimize);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "Save Optimized Image As..." }));
    ASSERT_EQ(doc->GetPathName(), dialog.path);

    // The person goes to another window, where another program writes the export anew.
    ASSERT_TRUE(testwait::Active(elsewhere.get()));
    const std::string own = picture;
    picture = dialog.path;
    paint("blue");
    picture = own;
    EXPECT_TRUE(waitFor([&] { return frame->Flashing(); }));
    EXPECT_EQ(layerPixel(), edited);
    EXPECT_TRUE(doc->ImageUnsavedOutsideEditMode());
}

// A modal dialog that holds the picture while open, opened through its command on the menu bar:
// Lighting keeps the layer's image for its preview and lights it on OK; Backlighting and Fill Flash
// preview a typed amount on the layer. Another program writes the file anew with Auto Reload on,
// and the person then presses the dialog's OK if it is still there. The dialog ends as its Cancel
// when the file comes in: the picture is the file's new one and reads unchanged, and nothing reads
// the freed layers afterwards.
class ReloadUnderAModalDialog : public FileChange, public ::testing::WithParamInterface<unsigned> {};

TEST_P(ReloadUnderAModalDialog, TheDialogEndsAsItsCancelAndNothingReadsTheFreedLayers)
{
    GetEngineSettings().autoReload = 1;
    enginetest::ShowAndFocus(frame, doc);
    std::string name;
    const std::function<void()> road = enginetest::PersonsRoad(*frame, GetParam(), &name);
    ASSERT_TRUE(road) << name;
    bool opened = false;
    testwait::WhenModal([&](QWidget& modal) {
        opened = true;
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(&modal);
        if (auto* amount = modal.findChild<QLineEdit*>(QStringLiteral("1306"))) {
            amount->selectAll();
            QTest::keyClicks(amount, "60");
        }
        paint("blue");
        EXPECT_TRUE(waitFor([&] { return pixel() == platform::RGB(0, 0, 255); })) << "the file was not read again";
        EXPECT_TRUE(!dialog || !dialog->isVisible()) << "the dialog stays open over the new layers";
        if (dialog && dialog->isVisible())
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    road();
    ASSERT_TRUE(opened) << name;
    QApplication::processEvents();
    EXPECT_EQ(pixel(), platform::RGB(0, 0, 255));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->AdjustmentHoldsRecord());
}

// A holder that must be waited for (a print between its copies) holds the picture when its file
// is written anew with Auto Reload on: the picture stays as it is, the frame flashes, the
// auto-save and a reload asked for meanwhile write and read nothing, and the file comes in once
// the hold lets go.
TEST_F(FileChange, AHoldThatMustBeWaitedForKeepsThePictureUntilItLetsGo)
{
    GetEngineSettings().autoReload = 1;
    {
        const PictureHold busy(doc);
        paint("blue");
        EXPECT_TRUE(waitFor([&] { return frame->Flashing(); }));
        EXPECT_EQ(pixel(), platform::RGB(255, 0, 0));
        EXPECT_FALSE(doc->AutoSave());
        EXPECT_FALSE(doc->ReloadDocument(picture));
        EXPECT_EQ(pixel(), platform::RGB(255, 0, 0));
    }
    EXPECT_TRUE(waitFor([&] { return pixel() == platform::RGB(0, 0, 255); })) << "the waiting change never came";
    EXPECT_FALSE(doc->IsModified());
}

// Channel Options, opened by a double click on a saved channel's row, holds that channel while
// the picture's file is written anew: the file comes in (its saved channels go with the old
// contents), the dialog ends as its Cancel, and what the person then does with it writes into no
// freed channel.
TEST_F(FileChange, ChannelOptionsEndsAsItsCancelAndWritesIntoNoFreedChannel)
{
    GetEngineSettings().autoReload = 1;
    enginetest::ShowAndFocus(frame, doc);
    const std::uint8_t black[3] {};
    doc->SetActiveChannel(NewChannel(doc->canvasWidth, doc->canvasHeight, "Sky", 255, black, doc));
    // Saved from the File menu: the picture reads unchanged, its channel kept in the window.
    const QList<QAction*> save = frame->ActionsOf(57603);
    ASSERT_FALSE(save.isEmpty());
    frame->UpdateCommandUI(57603);
    save.front()->trigger();
    ASSERT_FALSE(doc->IsModified());
    ASSERT_EQ(doc->savedChannels.size(), 1u);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Toolbox", "&Channels" }));
    auto* bar = qobject_cast<CChannelBar*>(frame->PanelWindow(kPanelChannelWindow));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitFor([&] { return bar->isVisible() && bar->RowCount() == 4; }));
    const QRect row = bar->List()->visualItemRect(bar->List()->item(3));

    bool opened = false;
    testwait::WhenModal([&](QWidget& modal) {
        opened = true;
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(&modal);
        paint("blue");
        EXPECT_TRUE(waitFor([&] { return pixel() == platform::RGB(0, 0, 255); })) << "the file was not read again";
        EXPECT_TRUE(!dialog || !dialog->isVisible()) << "Channel Options stays open over the freed channel";
        if (dialog && dialog->isVisible()) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("1306"));
            name->selectAll();
            QTest::keyClicks(name, "Changed");
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        }
    });
    QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, row.center().y()));
    QTest::mouseDClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, row.center().y()));
    ASSERT_TRUE(opened);
    QApplication::processEvents();
    EXPECT_TRUE(doc->savedChannels.empty());
    EXPECT_EQ(pixel(), platform::RGB(0, 0, 255));
    EXPECT_FALSE(doc->IsModified());
}

// Levels' Load button opens its file chooser while Levels previews; the picture's file is
// written anew meanwhile, which ends Levels as its Cancel. The chooser answered afterwards reads
// nothing of the freed layer, and the picture is the file's new one.
TEST_F(FileChange, LevelsLoadChooserAnsweredAfterAReloadReadsNoFreedLayer)
{
    GetEngineSettings().undoMode = 1;
    GetEngineSettings().undoLevels = 0;
    GetEngineSettings().autoReload = 1;
    enginetest::ShowAndFocus(frame, doc);
    QPointer<QDialog> levels = enginetest::OpenLevelsPreviewing(frame);
    ASSERT_TRUE(levels);
    bool chosen = false;
    SetAdjustmentFileChooser([&](bool load, const std::string&, const std::string&, const std::string&) {
        chosen = true;
        EXPECT_TRUE(load);
        paint("blue");
        EXPECT_TRUE(waitFor([&] { return pixel() == platform::RGB(0, 0, 255); })) << "the file was not read again";
        return std::optional<std::string>(std::string(TESS_TEST_DATA) + "/levels/adjusted.lev");
    });
    QTest::mouseClick(levels->findChild<QPushButton*>(QStringLiteral("1256")), Qt::LeftButton);
    SetAdjustmentFileChooser({});
    ASSERT_TRUE(chosen);
    QApplication::processEvents();
    EXPECT_TRUE(!levels || !levels->isVisible());
    EXPECT_EQ(pixel(), platform::RGB(0, 0, 255));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->AdjustmentHoldsRecord());
}

// The Frame dialog is modeless and goes with its picture's contents. A width out of range makes
// its OK open the range message, a loop of its own; the file is written anew while the message is
// open: the message ends as its Cancel, the window goes once it returns, and nothing of the
// picture or the window is read after; the picture is the file's new one, unframed.
TEST_F(FileChange, TheFrameDialogsRangeMessageAnsweredAfterAReloadTouchesNothingFreed)
{
    GetEngineSettings().autoReload = 1;
    enginetest::ShowAndFocus(frame, doc);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "Filte&rs", "St&ylize", "&Frame..." }));
    QPointer<QDialog> dialog = enginetest::VisibleDialog("Frame");
    ASSERT_TRUE(dialog);
    auto* width = dialog->findChild<QLineEdit*>(QStringLiteral("101"));
    width->selectAll();
    QTest::keyClicks(width, "500");
    int asked = 0;
    platform::SetMessageBoxHandler([&](const std::string&, const std::string&, unsigned flags) {
        ++asked;
        paint("blue");
        EXPECT_TRUE(waitFor([&] { return pixel() == platform::RGB(0, 0, 255); })) << "the file was not read again";
        return platform::DefaultMessageBoxAnswer(flags);
    });
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    platform::SetMessageBoxHandler({});
    // The event loop turns, as it does once the click returns to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dialog.isNull()) << "the window outlived its picture's contents";
    EXPECT_EQ(pixel(), platform::RGB(0, 0, 255));
    EXPECT_EQ(doc->GetActiveImage()->width, 8);
    EXPECT_FALSE(doc->IsModified());
}

INSTANTIATE_TEST_SUITE_P(Commands, ReloadUnderAModalDialog,
    ::testing::Values(8833u /* Lighting */, 8831u /* Backlighting */, 8832u /* Fill Flash */),
    [](const ::testing::TestParamInfo<unsigned>& info) {
        return info.param == 8833u ? "Lighting" : info.param == 8831u ? "Backlighting" : "FillFlash";
    });

} // namespace
} // namespace engine
