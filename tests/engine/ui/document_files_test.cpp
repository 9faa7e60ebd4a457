// The editor's File menu on real files: Send Mail through a stub mail command, the recent-file
// list, Save in the optimize view, and a plain Save that keeps the source file's interlacing.
#include "engine/core/FileTypes.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FrameFileRoads.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/mail_stub.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/command_output.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace engine {
namespace {

std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Answers the modal dialogs that open while it lives: a file dialog with the path given (or
// Cancel without one), any other dialog with OK. It notes the titles it answered.
class ModalAnswerer {
public:
    // With filterByName the file dialog's type is the one whose pattern the name's extension fits.
    explicit ModalAnswerer(std::string saveTo = {}, bool filterByName = false)
        : saveTo_(std::move(saveTo))
        , filterByName_(filterByName)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            titles.push_back(dialog->windowTitle().toStdString());
            if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                ++fileDialogs;
                if (saveTo_.empty()) {
                    files->reject();
                    return;
                }
                const QString pattern = "*" + QString::fromStdString(fs::path(saveTo_).extension().string());
                for (const QString& filter : files->nameFilters())
                    if (filterByName_ && filter.contains(pattern))
                        files->selectNameFilter(filter);
                files->selectFile(QString::fromStdString(saveTo_));
            }
            dialog->accept();
        });
        timer_.start();
    }
    std::vector<std::string> titles;
    int fileDialogs = 0;

private:
    std::string saveTo_;
    bool filterByName_;
    QTimer timer_;
};

class DocumentFiles : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        root_ = fs::temp_directory_path() / ("tess-docfiles-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            messages_.push_back(text);
            return answer_;
        });
    }
    void TearDown() override
    {
        StopEngineWithWindows();
        SetOpenRequest({}, {});
        fs::remove_all(root_);
        UiFixture::TearDown();
    }

    // A copy of a fixture under the test's own folder.
    std::string Copy(const std::string& fixture, const std::string& name)
    {
        const fs::path to = root_ / name;
        fs::copy_file(fs::path(TESS_TEST_DATA) / fixture, to, fs::copy_options::overwrite_existing);
        return to.string();
    }
    // Opened as the browser's file list opens a file (the open request and command 42752),
    // then shown with its view focused.
    CImageDoc* Open(const std::string& path)
    {
        SetOpenRequest(path, path);
        frame->RouteCommand(res::ID_OPEN_REQUESTED_FILE);
        CImageDoc* doc = TheEngineApp()->FindOpenDocument(path);
        if (doc)
            enginetest::ShowAndFocus(frame, doc);
        return doc;
    }
    QMenu* FileMenu()
    {
        for (QAction* top : frame->menuBar()->actions())
            if (top->text() == "&File")
                return top->menu();
        return nullptr;
    }
    // Pops the File menu open as a click on the menu bar does and returns the visible item of
    // the command, null when there is none.
    QAction* ShowItem(unsigned id)
    {
        frame->OnIdle(); // the menus of the active window are in force
        QMenu* menu = FileMenu();
        if (!menu)
            return nullptr;
        menu->popup(frame->mapToGlobal(QPoint(4, 4)));
        EXPECT_TRUE(testwait::Exposed(menu));
        for (QAction* item : menu->actions())
            if (item->data().toUInt() == id && item->isVisible())
                return item;
        return nullptr;
    }
    // Clicks the command's item in the File menu; false when it is missing or disabled.
    bool Click(unsigned id)
    {
        QAction* item = ShowItem(id);
        QMenu* menu = FileMenu();
        if (!item || !item->isEnabled()) {
            menu->close();
            return false;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QApplication::processEvents();
        return true;
    }

    CMainFrame* frame = nullptr;
    fs::path root_;
    int answer_ = platform::IDOK;
};

TEST_F(DocumentFiles, SendMailAttachesTheDocumentsFileAfterAskingAboutUnsavedChanges)
{
    struct Case {
        const char* name;
        bool modified;
        int answer;
        bool sent;
        bool saved;
    };
    const Case cases[] = {
        { "unchanged: sent at once", false, platform::IDOK, true, false },
        { "changed, kept unsaved", true, platform::IDNO, true, false },
        { "changed, saved first", true, platform::IDYES, true, true },
        { "changed, cancelled", true, platform::IDCANCEL, false, false },
    };
    const std::string question = "The file is modified.  Do you want to save it first?";
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Copy("imagefiles/png_phys.png", "mail " + std::to_string(++number) + ".png");
        const std::string before = bytesOf(path);
        CImageDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        if (c.modified)
            ASSERT_TRUE(frame->RouteCommand(32807)); // Invert
        ASSERT_EQ(doc->IsModified(), c.modified);
        enginetest::MailStub mail(root_ / ("bin " + std::to_string(number)), 0);
        messages_.clear();
        answer_ = c.answer;
        ASSERT_TRUE(Click(43821));
        const std::vector<std::string> asked
            = c.modified ? std::vector<std::string> { question } : std::vector<std::string> {};
        const std::vector<std::string> sent
            = c.sent ? std::vector<std::string> { "--utf8", "--attach", path } : std::vector<std::string> {};
        EXPECT_EQ(messages_, asked);
        EXPECT_EQ(mail.arguments(), sent);
        EXPECT_EQ(bytesOf(path) != before, c.saved);
        EXPECT_EQ(beeps_, 0);
        TheEngineApp()->docManager()->CloseAllDocuments();
    }
}

TEST_F(DocumentFiles, SendMailOfANewImageSavesItFirstOrSendsNothing)
{
    enginetest::MailStub mail(root_ / "bin", 0);
    CImageDoc* doc = enginetest::OpenFocused(frame, 20, 10);
    ASSERT_NE(doc, nullptr);
    {
        ModalAnswerer cancel;
        ASSERT_TRUE(Click(43821));
        EXPECT_EQ(cancel.fileDialogs, 1);
    }
    EXPECT_TRUE(mail.arguments().empty());
    const std::string chosen = (root_ / "new.png").string();
    enginetest::ShowAndFocus(frame, doc);
    ModalAnswerer save(chosen);
    ASSERT_TRUE(Click(43821));
    ASSERT_TRUE(fs::exists(chosen)) << testing::PrintToString(save.titles) << testing::PrintToString(messages_);
    EXPECT_EQ(testsupport::CommandOutput("identify -format '%m %w %h' '" + chosen + "'"), "PNG 20 10");
    EXPECT_EQ(mail.arguments(), (std::vector<std::string> { "--utf8", "--attach", chosen }));
}

TEST_F(DocumentFiles, RecentFilesAreListedNewestFirstKeptInTheProfileAndDroppedWhenGone)
{
    // An empty list shows its place in the File menu, disabled.
    frame->resize(600, 400);
    frame->show();
    ASSERT_TRUE(testwait::Exposed(frame));
    QAction* placeholder = ShowItem(kRecentFileFirst);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->text(), "Recent &Files");
    EXPECT_FALSE(placeholder->isEnabled());
    FileMenu()->close();

    const std::string a = Copy("imagefiles/png_phys.png", "a.png");
    const std::string b = Copy("imagefiles/jpeg_dpi.jpg", "b & c.jpg");
    ASSERT_NE(Open(a), nullptr);
    ASSERT_NE(Open(b), nullptr);
    EXPECT_EQ(platform::GetProfileString("Recent File List", "File1", ""), b);
    EXPECT_EQ(platform::GetProfileString("Recent File List", "File2", ""), a);
    TheEngineApp()->docManager()->CloseAllDocuments();
    QApplication::processEvents();

    // A new start reads the list back; the menu without documents shows it.
    StopEngineWithWindows();
    frame = enginetest::StartEditorFrame();
    ASSERT_NE(frame, nullptr);
    frame->resize(600, 400);
    frame->show();
    ASSERT_TRUE(testwait::Exposed(frame));
    QAction* first = ShowItem(kRecentFileFirst);
    QAction* second = ShowItem(kRecentFileFirst + 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text().toStdString(), "&1 " + root_.string() + "/b && c.jpg");
    EXPECT_EQ(second->text().toStdString(), "&2 " + a);
    EXPECT_EQ(ShowItem(kRecentFileFirst + 2), nullptr) << "entries without a file stay hidden";
    FileMenu()->close();

    ASSERT_TRUE(Click(kRecentFileFirst + 1));
    CImageDoc* opened = TheEngineApp()->FindOpenDocument(a);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->fileType, 209);
    EXPECT_EQ(platform::GetProfileString("Recent File List", "File1", ""), a);

    // A file gone since: the open says so and the entry leaves the list.
    fs::remove(b);
    messages_.clear();
    ASSERT_TRUE(Click(kRecentFileFirst + 1));
    EXPECT_EQ(messages_, (std::vector<std::string> { "This file or folder " + b + " does not exist." }));
    EXPECT_EQ(platform::GetProfileString("Recent File List", "File1", ""), a);
    EXPECT_EQ(platform::GetProfileString("Recent File List", "File2", "(none)"), "(none)");
    EXPECT_EQ(ShowItem(kRecentFileFirst + 1), nullptr);
    FileMenu()->close();
}

TEST_F(DocumentFiles, SaveInTheOptimizeViewWritesTheOptimizedExport)
{
    CImageDoc* doc = Open(Copy("imagefiles/png_phys.png", "photo.png"));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(frame->RouteCommand(10846)); // the optimize view
    ASSERT_EQ(doc->viewMode, kViewOptimize);
    enginetest::ShowAndFocus(frame, doc);
    doc->optimize->format = kOptimizeJpg;
    const std::string exported = (root_ / "photo web.jpg").string();
    QAction* save = ShowItem(57603);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), "Save Optimized Image");
    FileMenu()->close();
    {
        // No export yet: Save asks where to put it.
        ModalAnswerer answer(exported);
        ASSERT_TRUE(Click(57603));
        EXPECT_EQ(answer.fileDialogs, 1);
    }
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_EQ(testsupport::CommandOutput("identify -format '%m' '" + exported + "'"), "JPEG");
    EXPECT_EQ(platform::GetProfileString("Recent File List", "File1", ""), exported);
    // Once there is one, Save writes it again in place.
    fs::remove(exported);
    enginetest::ShowAndFocus(frame, doc);
    ModalAnswerer again;
    ASSERT_TRUE(Click(57603));
    EXPECT_EQ(again.fileDialogs, 0);
    EXPECT_TRUE(fs::exists(exported));
    EXPECT_EQ(beeps_, 0);
}

// A Save that writes at once (one opaque layer, in the file's own format) and cannot write says
// so, and the picture stays modified.
TEST_F(DocumentFiles, ASaveThatCannotWriteSaysSoAndThePictureStaysModified)
{
    fs::create_directories(root_ / "gone");
    const std::string path = Copy("imagefiles/jpeg_dpi.jpg", "gone/photo.jpg");
    CImageDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(frame->RouteCommand(32807)); // Invert, so that there is something to save
    fs::remove_all(root_ / "gone");
    messages_.clear();
    {
        ModalAnswerer answer;
        ASSERT_TRUE(Click(57603));
        EXPECT_TRUE(answer.titles.empty());
    }
    EXPECT_EQ(messages_, std::vector<std::string> { "Failed to save document." });
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DocumentFiles, ASaveKeepsTheSourceFilesInterlacingAndTheExportStartsFromItsFormat)
{
    struct Case {
        const char* fixture;
        const char* interlace; // as ImageMagick reads the file
        int optimizeFormat;
    };
    const Case cases[] = {
        { "gif/interlaced.gif", "GIF", kOptimizeGif },
        { "gif/interlaced_transparent.gif", "GIF", kOptimizeGif },
        { "gif/gradient16.gif", "None", kOptimizeGif },
        { "imagefiles/png_interlaced.png", "PNG", kOptimizePng },
        { "imagefiles/png_phys.png", "None", kOptimizePng },
        { "imagefiles/jpeg_progressive.jpg", "JPEG", kOptimizeJpg },
        { "imagefiles/jpeg_dpi.jpg", "None", kOptimizeJpg },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = Copy(c.fixture, fs::path(c.fixture).filename().string());
        ASSERT_EQ(testsupport::CommandOutput("identify -format '%[interlace]' '" + path + "'"), c.interlace);
        CImageDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->optimize->format, c.optimizeFormat);
        ASSERT_TRUE(frame->RouteCommand(32807)); // Invert, so that there is something to save
        {
            ModalAnswerer answer; // a GIF's colours are picked in the Save Image dialog
            ASSERT_TRUE(Click(57603));
        }
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(testsupport::CommandOutput("identify -format '%[interlace]' '" + path + "'"), c.interlace);
        TheEngineApp()->docManager()->CloseAllDocuments();
    }
}

// A picture read from a compressed bitmap is saved again however it goes out: a bitmap file keeps
// the compression where its depth can have it, every other format is written from plain rows.
TEST_F(DocumentFiles, APictureReadFromACompressedBitmapIsSavedInItsOwnAndInOtherFormats)
{
    struct Case {
        const char* fixture;
        const char* saveAs; // Save As to this name first; empty: only the plain Save
        int compression; // of the bitmap the plain Save writes; -1: no bitmap
    };
    const Case cases[] = {
        { "imagefiles/bmp8rle.bmp", "", 1 }, // RLE8 kept
        { "imagefiles/bmp16.bmp", "", 0 }, // read at 24 bits: bit fields cannot stay
        { "imagefiles/bmp8rle.bmp", "picture.gif", -1 },
        { "imagefiles/bmp4rle.bmp", "picture.png", -1 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.saveAs);
        std::string path = Copy(c.fixture, std::to_string(++n) + ".bmp");
        CImageDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        messages_.clear();
        if (*c.saveAs) {
            path = (root_ / (std::to_string(n) + c.saveAs)).string();
            ModalAnswerer answer(path, true); // the file, the Save Image and the options dialogs
            ASSERT_TRUE(Click(57604));
            EXPECT_EQ(messages_, std::vector<std::string> {});
            EXPECT_FALSE(doc->IsModified());
            // The offscreen windows give no activation back when a modal dialog closes.
            enginetest::ShowAndFocus(frame, doc);
        }
        ASSERT_TRUE(frame->RouteCommand(32807)); // Invert, so that there is something to save
        {
            ModalAnswerer answer;
            ASSERT_TRUE(Click(57603));
        }
        EXPECT_EQ(messages_, std::vector<std::string> {});
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(testsupport::CommandOutput("identify -format %wx%h '" + path + "'"), "13x7");
        if (c.compression >= 0) {
            const std::string bytes = bytesOf(path);
            ASSERT_GE(bytes.size(), 34u);
            EXPECT_EQ(static_cast<unsigned char>(bytes[30]), c.compression);
        }
        TheEngineApp()->docManager()->CloseAllDocuments();
    }
}

// A picture made by File > New has only a proposed name: a plain Save asks where it goes and
// writes nothing into the working folder under that name.
TEST_F(DocumentFiles, ThePlainSaveOfANewPictureAsksWhereItGoes)
{
    struct WorkingFolder {
        fs::path was = fs::current_path();
        ~WorkingFolder() { fs::current_path(was); }
    } working;
    fs::current_path(root_);
    CImageDoc* doc = enginetest::OpenFocused(frame, 40, 30);
    ASSERT_NE(doc, nullptr);
    const fs::path proposed = fs::path(doc->GetPathName()).filename();
    EXPECT_EQ(proposed.string().rfind("Untitled-", 0), 0u) << proposed;
    const fs::path chosen = root_ / "kept" / "picture.vka";
    fs::create_directories(chosen.parent_path());
    ModalAnswerer answer(chosen.string());
    ASSERT_TRUE(Click(57603));
    EXPECT_EQ(answer.fileDialogs, 1);
    EXPECT_FALSE(fs::exists(root_ / proposed)) << "written under its proposed name unasked";
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_EQ(doc->GetPathName(), chosen.string());
    EXPECT_FALSE(doc->IsModified());
}


// Save As JPEG asks for the quality; the file holds the quality chosen whether the picture is one
// opaque layer, a transparent one or two layers (both of which are flattened first), as an
// independent reader finds it.
TEST_F(DocumentFiles, SaveAsJpegHoldsTheChosenQualityWhateverThePictureIsMadeOf)
{
    struct Case {
        const char* name;
        bool transparent;
        bool twoLayers;
    };
    for (const Case& c : { Case { "opaque", false, false }, Case { "transparent", true, false },
             Case { "layers", false, true } }) {
        SCOPED_TRACE(c.name);
        CImageDoc* doc = enginetest::OpenFocused(frame, 40, 30, c.transparent);
        ASSERT_NE(doc, nullptr);
        if (c.twoLayers) {
            enginetest::PressKey(Qt::Key_A, Qt::ControlModifier);
            enginetest::PressKey(Qt::Key_C, Qt::ControlModifier);
            enginetest::PressKey(Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(doc->layers.layers.size(), 2u);
        }
        const fs::path chosen = root_ / (std::string(c.name) + ".jpg");
        // The file dialog gets the name, the JPEG options a quality of 40 typed in, any other
        // dialog (the Save Image preview) its OK.
        QTimer answer;
        answer.setInterval(10);
        bool qualityTyped = false;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                for (const QString& filter : files->nameFilters())
                    if (filter.contains("*.jpg"))
                        files->selectNameFilter(filter);
                files->selectFile(QString::fromStdString(chosen.string()));
                static_cast<QDialog*>(files)->accept();
                return;
            }
            if (auto* quality = dialog->findChild<QLineEdit*>("1433")) {
                QTest::mouseClick(quality, Qt::LeftButton, {}, QPoint(4, quality->height() / 2));
                QTest::keyClick(quality, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(quality, "40");
                qualityTyped = true;
                if (auto* ok = dialog->findChild<QAbstractButton*>("1"))
                    QTest::mouseClick(ok, Qt::LeftButton);
                return;
            }
            dialog->accept();
        });
        answer.start();
        ASSERT_TRUE(Click(57604));
        answer.stop();
        EXPECT_TRUE(qualityTyped) << "no JPEG options were asked for";
        ASSERT_TRUE(fs::exists(chosen));
        EXPECT_EQ(testsupport::CommandOutput("identify -format %Q '" + chosen.string() + "'"), "40");
    }
}

} // namespace
} // namespace engine
