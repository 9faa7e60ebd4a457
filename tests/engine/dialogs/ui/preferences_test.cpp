// The Preferences sheet: pages keep their values only when shown and confirmed, the keys they
// write (one spelling of "Auto Save 5 "), filters compared without case, the default folder,
// the default comment of new documents, and shortcuts that start the main program.
#include "engine/dialogs/ui/Preferences.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/browser/ui/CBrowserBars.h"
#include "engine/browser/ui/CFileListView.h"
#include "engine/browser/ui/CFolderTreeView.h"
#include "engine/pixel/scale.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FrameMembers.h"
#include "tests/engine/ui/focused_document.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "tests/engine/ui/ui_fixture.h"

#include "tests/support/window_waits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Gives a test its own home folder and puts the process back afterwards, so pages can write a real
// profile, shortcuts and autostart entries. Tests build a page, call Show, change its child
// widgets and call OnOK, then look at the engine settings, the profile or the files under home_.
// Page widgets are found by object name, which is the control's number as text. Settings are one
// shared object for the process, so SetUp copies them and TearDown writes the copy back.
class PreferencesTest : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, so saved_ holds the settings as they stand once it has
        // finished.
        UiFixture::SetUp();
        saved_ = GetEngineSettings();
        // Each test runs in its own process, side by side with the others: one home each.
        home_ = fs::path(TESS_BUILD_DIR) / ("preferences_home_" + std::to_string(getpid()));
        // A folder of the same name can remain from an earlier run that had the same process id;
        // its profile would make "key not written" checks fail.
        fs::remove_all(home_);
        fs::create_directories(home_);
        // Remembers just the variables that are set. One that is missing here gets no entry in
        // kept_ and so is not created as an empty variable later.
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
            if (const char* value = std::getenv(name))
                kept_.emplace_back(name, value);
        // With both XDG variables gone, programs that follow the XDG rules fall back to folders
        // under HOME, such as ~/.config, and so stay inside the test's folder.
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        // HOME is removed before the loop, so it ends up unset if it was unset before the test.
        unsetenv("HOME");
        for (const auto& [name, value] : kept_)
            setenv(name.c_str(), value.c_str(), 1);
        GetEngineSettings() = saved_;
        // A test may install a hook that captures its own local counter by reference. That counter
        // is gone when the test body ends, so the hook has to be dropped here.
        SetFileFiltersChangedHook({});
        // The error_code form of remove_all does not throw on a file system error, so the base
        // TearDown below still runs.
        std::error_code ignored;
        fs::remove_all(home_, ignored);
        UiFixture::TearDown();
    }
    // Reads the whole profile as raw text, because the tests care about the exact spelling of
    // keys, which the profile getters would hide. A profile that was never written gives an empty
    // string.
    static std::string ProfileText()
    {
        std::ifstream in(platform::ProfileFilePath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A page keeps its values on OnOK only if it was shown, so tests go through here before they
    // touch a page. Running the events lets work queued by the show finish first.
    template <class Page> static void Show(Page& page)
    {
        page.show();
        QApplication::processEvents();
    }
    // Returns null when the page has no check box of that number; callers use the result directly,
    // so the number must exist on the page.
    static QCheckBox* Box(QWidget& page, int id) { return page.findChild<QCheckBox*>(QString::number(id)); }

    EngineSettings saved_;
    fs::path home_;
    // Name and value of the environment variables that were set before the test, in the order they
    // were read.
    std::vector<std::pair<std::string, std::string>> kept_;
};

TEST_F(PreferencesTest, OkKeepsOnlyTheShownPagesAndWritesOneAutoSaveKey)
{
    // RunPreferences does not return until the sheet is closed, so the answer is queued
    // beforehand. The zero timer fires inside the sheet's own event loop, finds the visible sheet
    // and accepts it.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<CPropertySheet*>(w); sheet && sheet->isVisible()) {
                EXPECT_EQ(sheet->windowTitle(), "Preferences");
                EXPECT_EQ(sheet->tabs()->count(), 4);
                sheet->accept();
            }
    });
    RunPreferences(nullptr);
    const std::string text = ProfileText();
    // The General page opens first, so it is kept; the others were never shown.
    EXPECT_NE(text.find("Auto Save 5 ="), std::string::npos) << text;
    // The two searches differ only in the space before the equals sign: the key itself ends in a
    // space. Finding the form without it would mean a second key had been written beside the
    // first.
    EXPECT_EQ(text.find("Auto Save 5="), std::string::npos) << "one spelling only";
    EXPECT_NE(text.find("Auto Save Time="), std::string::npos);
    // Three of these are section headings and the last is a key, which together stand for the
    // pages that were not opened. Finding one would mean OK had saved a page the user never saw.
    for (const char* untouched : { "[trans]", "[display]", "[comment]", "interpolation" })
        EXPECT_EQ(text.find(untouched), std::string::npos) << untouched;
}

// The auto-save interval is 1 to 100 minutes on the page, in the engine and in the profile alike:
// the page does not take 0.
TEST_F(PreferencesTest, AutoSaveIntervalIsAtLeastOneMinute)
{
    CShowOptions page;
    Show(page);
    // Number 1355 is a spin box here but a text edit on the comment page, so the type given to
    // findChild matters.
    auto* minutes = page.findChild<QSpinBox*>("1355");
    ASSERT_NE(minutes, nullptr);
    minutes->selectAll();
    // The current text is selected, so the typed 0 replaces it instead of being appended to it.
    // Tab then ends the editing, which makes the spin box settle on a value within its range
    // before OnOK reads it.
    QTest::keyClicks(minutes, "0");
    QTest::keyClick(minutes, Qt::Key_Tab);
    page.OnOK();
    EXPECT_EQ(minutes->minimum(), 1);
    EXPECT_GE(GetEngineSettings().autoSaveMinutes, 1);
    // The default of -1 would fail this check, so it also proves that the key was written.
    EXPECT_GE(platform::GetProfileInt("Options", "Auto Save Time", -1), 1);
}

TEST_F(PreferencesTest, FiltersDifferingOnlyInCaseAreNotWritten)
{
    // The editor's frame is made once the events run; its browser installs its own hook then.
    QApplication::processEvents();
    int refreshed = 0;
    // Counts how often a page reports a changed filter list; the count is compared after each
    // OnOK.
    SetFileFiltersChangedHook([&] { ++refreshed; });
    GetEngineSettings().fileFilters = "*.png;*.jpg;";
    {
        CShowOptions page;
        Show(page);
        // The same two filters in capitals, so a comparison without case finds no change: no hook
        // call, no profile key, and the setting keeps its lower case spelling.
        page.findChild<QLineEdit*>("1373")->setText("*.PNG;*.JPG;");
        page.OnOK();
    }
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(platform::GetProfileString("APP", "filters", "none"), "none");
    EXPECT_EQ(GetEngineSettings().fileFilters, "*.png;*.jpg;");
    {
        CShowOptions page;
        Show(page);
        // A new page is filled from the settings, so the capitals typed into the previous page
        // must not come back.
        EXPECT_EQ(page.findChild<QLineEdit*>("1373")->text(), "*.png;*.jpg;");
        // Dropping a filter is a real change. The hook count goes from 0 to 1 and the key appears
        // in the profile.
        page.findChild<QLineEdit*>("1373")->setText("*.png;");
        page.OnOK();
    }
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(platform::GetProfileString("APP", "filters", "none"), "*.png;");
    CShowOptions page;
    Show(page);
    // The button puts a filter list into the edit field at once, without OnOK. The first ten
    // characters, one whole filter and the start of the next, are enough to recognise it.
    page.findChild<QPushButton*>("48147")->click();
    EXPECT_EQ(page.findChild<QLineEdit*>("1373")->text().left(10), "*.vka;*.bm");
}

TEST_F(PreferencesTest, DefaultFolderIsThePicturesFolderAndWrittenOnlyWhenUsed)
{
    fs::create_directories(home_ / ".config");
    // Names the pictures folder the way an XDG desktop does. "Bilder" differs from the usual
    // English name, so the page can show it only by reading this file, and $HOME has to be
    // expanded to the test's folder.
    std::ofstream(home_ / ".config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    GetEngineSettings().startInFolder = 0;
    {
        CShowOptions page;
        Show(page);
        EXPECT_EQ(page.findChild<QLineEdit*>("1306")->text().toStdString(), (home_ / "Bilder").string());
        page.OnOK();
    }
    // The folder was displayed but the option was off, so OnOK leaves the key out and the getter
    // returns its default.
    EXPECT_EQ(platform::GetProfileString("Options", "Default Dir", "none"), "none");
    CShowOptions page;
    Show(page);
    // Ticking the box is the one difference from the first page; the same folder is now written
    // and startInFolder becomes 1.
    Box(page, 1341)->setChecked(true);
    page.OnOK();
    EXPECT_EQ(platform::GetProfileString("Options", "Default Dir", "none"), (home_ / "Bilder").string());
    EXPECT_EQ(GetEngineSettings().startInFolder, 1);
}

TEST_F(PreferencesTest, ShortcutsAndStartUpStartTheMainProgram)
{
    {
        CShowOptions page;
        Show(page);
        // The home folder is new, so no shortcut exists and the box has to start cleared.
        EXPECT_FALSE(Box(page, 1257)->isChecked());
        Box(page, 1257)->setChecked(true);
        Box(page, 1256)->setChecked(true);
        page.OnOK();
    }
    // The loop below reads the files these two calls report on, so the test stops here if either
    // is missing.
    ASSERT_TRUE(HasDesktopShortcut());
    ASSERT_TRUE(IsInStartup());
    for (const fs::path entry : { home_ / "Desktop/Image Quillory.desktop", home_ / ".config/autostart/Image Quillory.desktop" }) {
        std::ifstream in(entry);
        std::stringstream text;
        text << in.rdbuf();
        // The program's path must stand in quotes, which keeps a path with spaces together as one
        // command.
        EXPECT_NE(text.str().find("Exec=\"" + platform::ProgramFilePath() + "\""), std::string::npos) << text.str();
    }
    // Clearing the boxes removes them; with none there, clearing does nothing.
    for (int round = 0; round < 2; ++round) {
        CShowOptions page;
        Show(page);
        // Round 0 finds the shortcut made above and shows a ticked box. Round 1 finds it already
        // removed, so the box is clear and OnOK has nothing to delete.
        EXPECT_EQ(Box(page, 1257)->isChecked(), round == 0);
        Box(page, 1257)->setChecked(false);
        Box(page, 1256)->setChecked(false);
        page.OnOK();
        EXPECT_FALSE(HasDesktopShortcut());
        EXPECT_FALSE(IsInStartup());
    }
    // The removal of entries that were already absent must not have raised a message.
    EXPECT_TRUE(messages_.empty());
}

TEST_F(PreferencesTest, ImageEditorPageWritesItsKeysAndAMissingInterpolationIsZero)
{
    // The stored value 2 must be shown as "Nearest Neighbor"; starting from a value other than 0
    // also makes the later drop to 0 visible.
    GetEngineSettings().interpolation = 2;
    CImageOptionPage page;
    Show(page);
    EXPECT_EQ(page.findChild<QComboBox*>("1388")->currentText(), "Nearest Neighbor");
    // An index of -1 leaves the list with no selection. The page has to save that as 0, not as -1.
    page.findChild<QComboBox*>("1388")->setCurrentIndex(-1);
    page.findChild<QComboBox*>("1389")->setCurrentIndex(1);
    // The colour is set on the page's member, not through a widget. It must arrive unchanged, as
    // 0x102030, in both the settings and the profile.
    page.gridColour1 = 0x102030;
    page.OnOK();
    EXPECT_EQ(GetEngineSettings().interpolation, 0);
    EXPECT_EQ(platform::GetProfileInt("Default", "interpolation", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("display", "type", -1), 1);
    EXPECT_EQ(GetEngineSettings().transparencyColor1, 0x102030u);
    EXPECT_EQ(platform::GetProfileInt("trans", "color1", -1), 0x102030);
    EXPECT_EQ(platform::GetProfileInt("Default", "undo", -1), -1) << "the undo mode is not written";
}

TEST_F(PreferencesTest, TheInterpolationChoiceIsTheOneTheScalingUsesFromTheStartOn)
{
    struct Entry {
        const char* text;
        int kind;
    };
    for (const Entry& e : { Entry { "Bilinear", kInterpolationLinear }, Entry { "Bicubic", kInterpolationCubic },
             Entry { "Nearest Neighbor", kInterpolationNone } }) {
        SCOPED_TRACE(e.text);
        // Clears what the previous choice left behind, so the checks pass only if OnOK, and later
        // StartEngine, set the value themselves.
        ScaleInterpolation = -1;
        CImageOptionPage page;
        Show(page);
        auto* list = page.findChild<QComboBox*>("1388");
        // findText gives -1 for a text that is not in the list, which would select nothing, so the
        // names must match the list's entries exactly.
        list->setCurrentIndex(list->findText(e.text));
        page.OnOK();
        EXPECT_EQ(ScaleInterpolation, e.kind);
        // The next start of the engine reads the choice back.
        ScaleInterpolation = -1;
        // Stopping and starting again within the process stands in for closing the program. The
        // choice has to come back from what OnOK saved, since the variable was reset just above.
        StopEngine();
        ASSERT_TRUE(StartEngine());
        EXPECT_EQ(ScaleInterpolation, e.kind);
    }
}

TEST_F(PreferencesTest, ANewFilterListShowsInTheOpenFileListAtOnce)
{
    const fs::path folder = home_ / "pictures";
    fs::create_directories(folder);
    std::ofstream(folder / "a.png") << "x";
    // A file outside the first filter list; it exists so that widening the list has something to
    // reveal.
    std::ofstream(folder / "b.txt") << "x";
    CMainFrame* frame = enginetest::StartEditorFrame();
    ASSERT_NE(frame, nullptr);
    // Set before the browser opens, so its first listing is made with the narrow filter.
    GetEngineSettings().fileFilters = "*.png;";
    // browserFolder is an array of fixed size; snprintf cuts a path that is too long and still
    // ends it with a null character.
    std::snprintf(GetEngineSettings().browserFolder, sizeof GetEngineSettings().browserFolder, "%s", folder.c_str());
    frame->resize(900, 600);
    frame->show();
    ASSERT_TRUE(testwait::Exposed(frame));
    ASSERT_TRUE(frame->RouteCommand(43385)); // the browser
    CPeltoListView* list = frame->findChild<CPeltoListView*>();
    CPeltoTreeView* tree = frame->findChild<CPeltoTreeView*>();
    ASSERT_TRUE(list && tree && tree->tree() && list->fileList());
    ASSERT_NE(tree->tree()->SelectPathByDrive(folder.string(), true), nullptr);
    ASSERT_TRUE(frame->RouteCommand(res::ID_VIEW_DETAILS));
    QApplication::processEvents();
    // The folder holds two files and one matches "*.png;". This starting count makes the later 2
    // meaningful.
    ASSERT_EQ(list->fileList()->Items().Count(), 1);
    {
        CShowOptions page;
        Show(page);
        page.findChild<QLineEdit*>("1373")->setText("*.png;*.txt;");
        page.OnOK();
    }
    QApplication::processEvents();
    // No command goes to the browser between OnOK and this check, so the second file can appear
    // only through the page's own notice of the change.
    EXPECT_EQ(list->fileList()->Items().Count(), 2);
    StopEngineWithWindows();
}

TEST_F(PreferencesTest, TheDefaultCommentReachesTheNextNewDocument)
{
    {
        CShowCommentDlg page;
        // The text a page shows when no comment has been saved yet.
        EXPECT_EQ(page.findChild<QPlainTextEdit*>("1355")->toPlainText(), "Created with Image Quillory");
        page.findChild<QPlainTextEdit*>("1355")->setPlainText("Taken at the lake");
        page.OnOK();
    }
    EngineSettings& s = GetEngineSettings();
    // Fixes the new document's source and its 4 by 4 size, so NewImageDocument does not depend on
    // values left in the settings.
    s.newDocumentSource = 0;
    s.newCanvasWidth = 4, s.newCanvasHeight = 4;
    CImageDoc* document = TheEngineApp()->NewImageDocument();
    ASSERT_NE(document, nullptr);
    int size = 0;
    const std::uint8_t* comment = document->FindDataBlock("comment", &size);
    ASSERT_NE(comment, nullptr);
    // The block is read as a C string, so the stored comment has to include its ending null
    // character.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(comment)), "Taken at the lake");
    // An empty comment is kept as an empty string.
    CShowCommentDlg page;
    page.findChild<QPlainTextEdit*>("1355")->setPlainText("");
    page.OnOK();
    // The default "none" tells the two cases apart: a missing key would give "none", while a key
    // that was written empty gives "".
    EXPECT_EQ(platform::GetProfileString("comment", "string", "none"), "");
}

// The auto-save settings reach the pictures already open: the Preferences sheet's OK starts,
// re-times and stops the timer of every open picture, and a timer that fires after the switch
// went off saves nothing.
TEST_F(PreferencesTest, AutoSaveSettingsReachThePicturesAlreadyOpen)
{
    // Switched off before the pictures are opened, so their timers start idle and a later running
    // timer is due to the sheet.
    GetEngineSettings().autoSave = 0;
    CMainFrame* frame = enginetest::StartEditorFrame();
    ASSERT_NE(frame, nullptr);
    CImageDoc* first = enginetest::OpenFocused(frame, 6, 4);
    CImageDoc* second = enginetest::OpenFocused(frame, 5, 3);
    ASSERT_TRUE(first && second);
    CImageObjectView* views[] = { static_cast<CDockChildWnd*>(first->frame)->view(),
        static_cast<CDockChildWnd*>(second->frame)->view() };
    ASSERT_TRUE(views[0] && views[1]);
    for (CImageObjectView* view : views)
        EXPECT_FALSE(view->autoSaveTimer().isActive());

    // Auto Save ticked or cleared and the minutes typed on the General page, then OK.
    const auto choose = [frame](bool on, int minutes) {
        bool answered = false;
        QObject waiting;
        enginetest::AnswerWhenModal(&waiting, [&answered, on, minutes](QDialog& sheet) {
            auto* box = sheet.findChild<QCheckBox*>("1603");
            auto* spin = sheet.findChild<QSpinBox*>("1355");
            auto* ok = sheet.findChild<QPushButton*>("1");
            // A missing widget closes the sheet instead of leaving it open and blocking the test;
            // answered stays false, so the check after the menu choice reports it.
            if (!box || !spin || !ok)
                return sheet.reject();
            testwait::Active(&sheet);
            // A click toggles the box, so it is sent only when the state differs from the wanted
            // one. The point near the left edge lands on the box itself, whatever the width of its
            // label.
            if (box->isChecked() != on)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(6, spin->height() / 2));
            // Ctrl+A selects the old number so that the typed one replaces it. The keys go to the
            // widget that has the focus, as they would from a real keyboard.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QString::number(minutes));
            answered = true;
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "P&references", "P&references..." }));
        EXPECT_TRUE(answered) << "the Preferences sheet did not come";
    };
    choose(true, 7);
    for (CImageObjectView* view : views) {
        EXPECT_TRUE(view->autoSaveTimer().isActive());
        // Minutes become milliseconds: 7 * 60 * 1000 is 420000.
        EXPECT_EQ(view->autoSaveTimer().interval(), 7 * 60 * 1000);
    }
    // The timers are already running, so this pass shows that a new interval reaches a running
    // timer: 180000 ms in place of 420000.
    choose(true, 3);
    for (CImageObjectView* view : views)
        EXPECT_EQ(view->autoSaveTimer().interval(), 3 * 60 * 1000);
    // The timer fires: the picture is saved aside and the timer runs on.
    views[0]->OnTimer(CImageObjectView::kAutoSaveTimer);
    EXPECT_TRUE(fs::exists(first->AutoSavePath()));
    EXPECT_TRUE(views[0]->autoSaveTimer().isActive());
    // Removes the file that the timer just saved, so it does not outlive the test.
    fs::remove(first->AutoSavePath());
    choose(false, 3);
    for (CImageObjectView* view : views)
        EXPECT_FALSE(view->autoSaveTimer().isActive());
    // A timer already due when the switch went off saves nothing.
    views[1]->OnTimer(CImageObjectView::kAutoSaveTimer);
    EXPECT_FALSE(fs::exists(second->AutoSavePath()));
    EXPECT_FALSE(views[1]->autoSaveTimer().isActive());
    StopEngineWithWindows();
}

} // namespace
