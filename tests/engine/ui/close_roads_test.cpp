// Every road that closes a window holding a document: a modified document is asked about
// first; Yes saves it (and the file reads back as edited), No drops it, Cancel keeps every
// document and window as they were; after Yes or No the document is gone from every list.
#include "engine/core/DibImage.h"
#include "engine/dialogs/ui/CImageTrayBar.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CNGenericToolBar.h"
#include "engine/ui/CTrayIcon.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FrameFileRoads.h"
#include "platform/msgbox.h"
#include "tests/engine/ui/close_roads.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QSystemTrayIcon>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <vector>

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

class CloseRoads : public enginetest::UiFixture {
public:
    void SetUp() override
    {
        UiFixture::SetUp();
        root_ = fs::temp_directory_path() / ("tess-close-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        SetFileDialogProvider(&dialog_);
        trayBefore_ = CTrayIcon::trayAvailable();
        CTrayIcon::trayAvailable() = [] { return true; };
    }
    void TearDown() override
    {
        CTrayIcon::trayAvailable() = trayBefore_;
        StopEngineWithWindows();
        SetFileDialogProvider(nullptr);
        fs::remove_all(root_);
        UiFixture::TearDown();
    }

    // A copy of a 24-bit picture opened through File > Open, clicked and cleared with its keys,
    // as a person edits it.
    CImageDoc* OpenAndEdit(const std::string& name)
    {
        const fs::path path = root_ / name;
        fs::copy_file(fs::path(TESS_TEST_DATA) / "imagefiles/bmp24.bmp", path, fs::copy_options::overwrite_existing);
        dialog_.next = path.string();
        EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "&Open...\tCtrl+O" }));
        CImageDoc* doc = TheEngineApp()->FindOpenDocument(path.string());
        if (!doc)
            return nullptr;
        auto* child = static_cast<CDockChildWnd*>(doc->frame);
        // The window's title bar names the file.
        EXPECT_EQ(child->windowTitle().toStdString(), doc->GetTitle());
        EXPECT_TRUE(child->windowTitle().endsWith(QString::fromStdString(name))) << child->windowTitle().toStdString();
        // The offscreen platform gives the activation back to no window when a menu closes;
        // the window manager would, as the click lands.
        EXPECT_TRUE(testwait::Active(frame));
        QTest::mouseClick(child->activeView(), Qt::LeftButton, {}, QPoint(5, 5));
        // Select All, then Delete: the picture is cleared.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        EXPECT_TRUE(doc->IsModified());
        return doc;
    }
    // The rows of the tray that show the document.
    int TrayRows(const CImageDoc* doc) const
    {
        auto* tray = dynamic_cast<CImageTrayBar*>(frame->PanelWindow(kPanelTray));
        int rows = 0;
        for (int row = 0; tray && row < tray->list()->count(); ++row)
            rows += tray->ItemOfRow(row) && tray->ItemOfRow(row)->document == doc ? 1 : 0;
        return rows;
    }

    CMainFrame* frame = nullptr;
    fs::path root_;
    enginetest::OpenAnswer dialog_;
    std::function<bool()> trayBefore_;
};

TEST_F(CloseRoads, EveryRoadAsksSavesOnYesDropsOnNoAndKeepsAllOnCancel)
{
    const struct {
        const char* name;
        int answer;
    } answers[] = { { "Yes", platform::IDYES }, { "No", platform::IDNO }, { "Cancel", platform::IDCANCEL } };

    for (const enginetest::CloseRoad& road : enginetest::EveryCloseRoad())
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(road.name) + ", " + answer.name);
            frame = enginetest::StartEditorFrame();
            ASSERT_NE(frame, nullptr);
            frame->resize(1100, 700);
            frame->show();
            ASSERT_TRUE(testwait::Active(frame));
            CImageDoc* first = OpenAndEdit("first.bmp");
            // The tray before the window whose close button is clicked: a window opened before
            // the panel reaches under it, its close button out of sight.
            ASSERT_NE(enginetest::ShowTray(frame), nullptr);
            CImageDoc* second = OpenAndEdit("second.bmp");
            ASSERT_TRUE(first && second);
            ASSERT_EQ(&frame->ActiveDocumentFrame()->document(), second);
            const std::string original = bytesOf(fs::path(TESS_TEST_DATA) / "imagefiles/bmp24.bmp");
            const QImage picture(QString::fromStdString((fs::path(TESS_TEST_DATA) / "imagefiles/bmp24.bmp").string()));
            EXPECT_TRUE(testwait::Until([&] { return TrayRows(first) + TrayRows(second) == 2; }));
            // What a save must write: the edited pixels, which differ from the file's.
            const QPoint samples[] = { QPoint(0, 0), QPoint(picture.width() / 2, picture.height() / 2),
                QPoint(picture.width() - 1, picture.height() - 1) };
            std::vector<platform::COLORREF> edited;
            for (QPoint p : samples) {
                platform::COLORREF colour = 0;
                ASSERT_TRUE(second->GetActiveImage()->GetPixelRGB(p.x(), p.y(), &colour));
                edited.push_back(colour);
            }
            ASSERT_NE(edited[1],
                platform::RGB(qRed(picture.pixel(samples[1])), qGreen(picture.pixel(samples[1])),
                    qBlue(picture.pixel(samples[1]))));
            QPointer<CDockChildWnd> firstFrame = static_cast<CDockChildWnd*>(first->frame);
            QPointer<CDockChildWnd> secondFrame = static_cast<CDockChildWnd*>(second->frame);

            int questions = 0;
            platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
                ++questions;
                EXPECT_EQ(text, "The file is modified.  Do you want to save it first?");
                return answer.answer;
            });
            road.close(frame);
            // A window closed from its own title bar goes once the event loop turns.
            QApplication::processEvents();
            platform::SetMessageBoxHandler(
                [](const std::string&, const std::string&, unsigned) { return platform::IDOK; });

            const bool cancelled = answer.answer == platform::IDCANCEL;
            // Cancel ends the questions; otherwise each closing document is asked about once.
            EXPECT_EQ(questions, cancelled || !road.closesAll ? 1 : 2);
            const int closed = cancelled ? 0 : road.closesAll ? 2 : 1;
            EXPECT_EQ(DocumentFrameCount, 2 - closed);
            EXPECT_EQ(TheEngineApp()->docTemplate()->documents().size(), 2u - closed);
            EXPECT_EQ(frame->mdiClient()->subWindowList().size(), 2 - closed);
            EXPECT_EQ(frame->isVisible(), !(road.closesAll && !cancelled && !road.keepsTheWindow))
                << "the main window closes with its documents";
            const std::string names[] = { "first.bmp", "second.bmp" };
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(names[i]);
                const bool goes = !cancelled && (road.closesAll || i == 1);
                const fs::path path = root_ / names[i];
                CImageDoc* open = TheEngineApp()->FindOpenDocument(path.string());
                EXPECT_EQ(open == nullptr, goes);
                EXPECT_EQ((i == 0 ? firstFrame : secondFrame).isNull(), goes);
                if (!goes) {
                    ASSERT_NE(open, nullptr);
                    EXPECT_TRUE(open->IsModified());
                    EXPECT_TRUE((i == 0 ? firstFrame : secondFrame)->isVisible());
                    EXPECT_TRUE(testwait::Until([&] { return TrayRows(open) == 1; }));
                }
                if (goes && answer.answer == platform::IDYES) {
                    // Saved: the file reads back as edited.
                    const QImage saved(QString::fromStdString(path.string()));
                    ASSERT_EQ(saved.size(), picture.size());
                    for (std::size_t k = 0; k < std::size(samples); ++k) {
                        const QRgb after = saved.pixel(samples[k]);
                        EXPECT_EQ(platform::RGB(qRed(after), qGreen(after), qBlue(after)), edited[k]);
                    }
                } else {
                    EXPECT_EQ(bytesOf(path), original) << "the file is as it was";
                }
            }
            if (auto* tray = dynamic_cast<CImageTrayBar*>(frame->PanelWindow(kPanelTray))) {
                EXPECT_TRUE(testwait::Until([&] { return tray->list()->count() == 2 - closed; }))
                    << "the tray lists only open documents";
            }
            StopEngineWithWindows();
        }
}

// Edits made before the optimize view was shown are the image's: closing in that view asks
// about them, and Yes writes the edited picture to its own file, not the export.
TEST_F(CloseRoads, ClosingInTheOptimizeViewAsksAboutTheImageAndYesSavesIt)
{
    frame = enginetest::StartEditorFrame();
    ASSERT_NE(frame, nullptr);
    frame->resize(1100, 700);
    frame->show();
    ASSERT_TRUE(testwait::Active(frame));
    CImageDoc* doc = OpenAndEdit("picture.bmp");
    ASSERT_NE(doc, nullptr);
    platform::COLORREF edited = 0;
    ASSERT_TRUE(doc->GetActiveImage()->GetPixelRGB(1, 1, &edited));
    const QList<QAction*> optimize = frame->ActionsOf(10846);
    ASSERT_FALSE(optimize.isEmpty());
    frame->UpdateCommandUI(10846);
    optimize.front()->trigger();
    QApplication::processEvents();
    ASSERT_EQ(doc->viewMode, kViewOptimize);

    int questions = 0;
    platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        questions += text == "The file is modified.  Do you want to save it first?";
        return platform::IDYES;
    });
    EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "&Close" }));
    QApplication::processEvents();
    platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return platform::IDOK; });
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(TheEngineApp()->FindOpenDocument((root_ / "picture.bmp").string()), nullptr);
    const QImage saved(QString::fromStdString((root_ / "picture.bmp").string()));
    ASSERT_FALSE(saved.isNull());
    const QRgb after = saved.pixel(1, 1);
    EXPECT_EQ(platform::RGB(qRed(after), qGreen(after), qBlue(after)), edited);
}

// Save All with a document shown in the optimize view: the edits made before the view was
// entered are the image's, and its own file gets them (not the export, nor nothing).
TEST_F(CloseRoads, SaveAllInTheOptimizeViewWritesTheEditedImageToItsOwnFile)
{
    frame = enginetest::StartEditorFrame();
    ASSERT_NE(frame, nullptr);
    frame->resize(1100, 700);
    frame->show();
    ASSERT_TRUE(testwait::Active(frame));
    const fs::path path = root_ / "picture.bmp";
    CImageDoc* doc = OpenAndEdit(path.filename().string());
    ASSERT_NE(doc, nullptr);
    platform::COLORREF edited = 0;
    ASSERT_TRUE(doc->GetActiveImage()->GetPixelRGB(1, 1, &edited));
    const std::string original = bytesOf(path);
    ASSERT_TRUE(enginetest::ClickBarButton(frame->generalToolBar(), 10846));
    ASSERT_EQ(doc->viewMode, kViewOptimize);
    ASSERT_FALSE(doc->IsModified());

    EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "Save A&ll" }));
    QApplication::processEvents();
    ASSERT_TRUE(bytesOf(path) != original) << "the image's own file was not written";
    const QImage saved(QString::fromStdString(path.string()));
    ASSERT_FALSE(saved.isNull());
    const QRgb after = saved.pixel(1, 1);
    EXPECT_EQ(platform::RGB(qRed(after), qGreen(after), qBlue(after)), edited);
    EXPECT_FALSE(doc->IsModified() || doc->ImageUnsavedOutsideEditMode());
    EXPECT_EQ(doc->GetPathName(), path.string());
}

// The desktop ends the session: the application's commitDataRequest reaches the editor, which
// asks about each modified picture as Exit does when the session manager lets it ask. Yes saves,
// No leaves the file, Cancel ends the questions and calls the logout off; without leave to ask
// nothing is asked. Nothing closes: the logout may still be called off by another program.
TEST_F(CloseRoads, TheSessionsEndAsksAsExitDoesAndCancelCallsTheLogoutOff)
{
    const struct {
        const char* name;
        bool mayAsk;
        int answer;
    } cases[] = { { "Yes", true, platform::IDYES }, { "No", true, platform::IDNO },
        { "Cancel", true, platform::IDCANCEL }, { "no leave to ask", false, platform::IDYES } };
    const std::string original = bytesOf(fs::path(TESS_TEST_DATA) / "imagefiles/bmp24.bmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        enginetest::ShowFrame(frame);
        CImageDoc* first = OpenAndEdit("first.bmp");
        CImageDoc* second = OpenAndEdit("second.bmp");
        ASSERT_TRUE(first && second);
        // The handler hears the application's own signal (Qt makes no session manager by hand).
        EXPECT_TRUE(QObject::disconnect(qApp, &QGuiApplication::commitDataRequest, EngineWindows(),
            &QtEngineWindowHost::OnCommitDataRequest));

        int questions = 0, cancels = 0, releases = 0, asked = 0;
        platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
            ++questions;
            EXPECT_EQ(text, "The file is modified.  Do you want to save it first?");
            return c.answer;
        });
        AnswerSessionEnd({ [&] { ++asked; return c.mayAsk; }, [&] { ++releases; }, [&] { ++cancels; } });
        platform::SetMessageBoxHandler(
            [](const std::string&, const std::string&, unsigned) { return platform::IDOK; });

        const bool cancelled = c.answer == platform::IDCANCEL;
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(questions, !c.mayAsk ? 0 : cancelled ? 1 : 2);
        EXPECT_EQ(cancels, cancelled ? 1 : 0);
        EXPECT_EQ(releases, c.mayAsk ? 1 : 0);
        EXPECT_EQ(TheEngineApp()->docTemplate()->documents().size(), 2u);
        for (const char* name : { "first.bmp", "second.bmp" }) {
            SCOPED_TRACE(name);
            const fs::path path = root_ / name;
            CImageDoc* open = TheEngineApp()->FindOpenDocument(path.string());
            ASSERT_NE(open, nullptr);
            const bool saved = c.mayAsk && c.answer == platform::IDYES;
            EXPECT_EQ(bytesOf(path) != original, saved);
            EXPECT_EQ(open->IsModified(), !saved);
        }
        StopEngineWithWindows();
    }
}

} // namespace
} // namespace engine
