// Start-up, the main window with its bars, styles, project types and the two-pass close.
#include "app/base/AppGlobals.h"
#include "app/image/FileTypeTable.h"
#include "app/image/paths.h"
#include "app/res/resource.h"
#include "app/shell/messages.h"
#include "app/shell/projectsession.h"
#include "app/shell/ui/Bars.h"
#include "app/shell/ui/CAboutDlg.h"
#include "app/shell/ui/CMainFrame.h"
#include "app/shell/ui/CTessalineApp.h"
#include "app/shell/ui/CTessalineView.h"
#include "app/shell/ui/StaticControls.h"
#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/CWelcomePage.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

#include "../profile_fixture.h"

#include "tests/support/window_waits.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTest>

#include "tests/support/dead_buttons.h"
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace app;

namespace {

int g_argc = 1;
char g_argv0[] = "test_app_shell_ui";
char* g_argv[] = {g_argv0, nullptr};

class MainWindow : public FreshProfile {
protected:
    void SetUp() override
    {
        FreshProfile::SetUp();
        home = profileDir / "home";
        fs::create_directories(home / ".config");
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1); // the trash lies in it
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
        ProjectClosedFlag = 0;
        application = std::make_unique<CTessalineApp>(g_argc, g_argv);
    }
    void TearDown() override
    {
        if (frame())
            ProjectClosedFlag = 1; // let the window go without the wizard's round trip
        application->ExitInstance(0);
        application.reset();
        FreshProfile::TearDown();
    }

    // Starts the program and lets the first messages (the wizard's creation) arrive.
    void start()
    {
        ASSERT_TRUE(application->InitInstance());
        platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            questions.push_back(text);
            return answer;
        });
        ASSERT_TRUE(testwait::Until([this] { return frame()->wizard() != nullptr; }));
    }

    // Closes the started program and makes a new one over the same profile, not yet started.
    void closeAndMakeAnew()
    {
        ProjectClosedFlag = 1;
        frame()->close();
        application->ExitInstance(0);
        application.reset();
        DeleteCurrentProject();
        ProjectClosedFlag = 0;
        application = std::make_unique<CTessalineApp>(g_argc, g_argv);
    }

    CMainFrame* frame() const { return application->mainFrame(); }
    QString caption() const { return frame()->captionBar()->buttonText(); }
    QImage grab(const char* name) const
    {
        QImage image = frame()->grab().toImage();
        image.save(QString(TESS_BUILD_DIR) + "/" + name);
        return image;
    }

    fs::path home;
    std::unique_ptr<CTessalineApp> application;
    std::vector<std::string> questions;
    int answer = platform::IDYES;
};

// A desktop command put first on PATH for the stub's lifetime: it records its arguments and
// exits with the status given. Without a name, PATH holds no command at all.
class CommandStub {
public:
    CommandStub(const fs::path& folder, const std::string& name = {}, int exitStatus = 0, const char* delay = "0")
        : record_(folder / "arguments"), oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        fs::create_directories(folder);
        if (!name.empty()) {
            std::ofstream(folder / name) << "#!/bin/sh\nsleep " << delay << "\nprintf '%s\\0' \"$@\" > '"
                                         << record_.string() << ".part'\nmv '" << record_.string() << ".part' '"
                                         << record_.string() << "'\nexit " << exitStatus << "\n";
            fs::permissions(folder / name, fs::perms::owner_all);
        }
        setenv("PATH", (name.empty() ? folder.string() : folder.string() + ":" + oldPath_).c_str(), 1);
    }
    ~CommandStub() { setenv("PATH", oldPath_.c_str(), 1); }

    bool ran() const { return fs::exists(record_); }
    // The arguments of the last run; waits a while for a command that was not waited for.
    std::vector<std::string> arguments() const
    {
        for (int i = 0; i < 500 && !ran(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record_);
        std::vector<std::string> out;
        for (std::string argument; std::getline(in, argument, '\0');)
            out.push_back(argument);
        return out;
    }

private:
    fs::path record_;
    std::string oldPath_;
};

} // namespace

TEST_F(MainWindow, StartsWithMenuBarProjectButtonsAndCaption)
{
    start();
    CMainFrame* f = frame();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "Tessaline");

    auto* menuBar = f->findChild<QMenuBar*>("59398");
    ASSERT_NE(menuBar, nullptr);
    QStringList menus;
    for (QAction* menu : menuBar->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&Project", "&Help"}));
    QStringList projectItems;
    for (QAction* item : menuBar->actions().front()->menu()->actions())
        projectItems << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(projectItems, (QStringList{"Send Photos", "Export Photos", "Create Slideshow", "Create Photo Browser", "-",
                                         "Save Project", "Clear Project Folder", "-", "E&xit"}));

    ASSERT_NE(f->findChild<CMyOutlookBar*>("19870"), nullptr);
    const std::pair<const char*, const char*> buttons[] = {
        {"19871", "Send Photos"}, {"19872", "Export Photos"}, {"19873", "Create Slideshow"}, {"19874", "Create Photo Show"}};
    for (auto [id, text] : buttons) {
        auto* button = f->outlookBar()->findChild<QToolButton*>(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), text);
        EXPECT_TRUE(button->isVisible());
    }
    ASSERT_NE(f->findChild<CCaptionBar*>("19879"), nullptr);
    EXPECT_EQ(caption(), "Send Photos");

    // The wizard lives in the view, at the view's size, with the stored (default) type.
    EXPECT_EQ(f->wizard()->parentWidget(), f->view());
    EXPECT_EQ(f->wizard()->size(), f->view()->size());
    EXPECT_EQ(f->wizard()->projectType(), 19871);
    EXPECT_EQ(f->wizard()->embedded(), 1);
    ASSERT_NE(CurrentProject(), nullptr);
    EXPECT_EQ(CurrentProject()->resolutionX, 800);

    // An empty profile starts in the black style and remembers it, and the type.
    EXPECT_EQ(platform::GetProfileInt("Program", "ApplicationLook", 0), 216);
    EXPECT_EQ(platform::GetProfileInt("Program", "start", 0), 19871);
    EXPECT_TRUE(f->action(216)->isChecked());
    EXPECT_TRUE(f->action(19871)->isChecked());

    // The process-wide services start-up made, and that shut-down releases.
    ASSERT_NE(GetAppGlobalBlock(), nullptr);
    EXPECT_NE(FindFileTypeCode("/a/photo.JPG"), 0);

    QImage shot = grab("mainframe.png");
    ASSERT_FALSE(shot.isNull());
    // Menu bar, outlook bar and caption bar stand where they should.
    EXPECT_LT(menuBar->geometry().bottom(), f->captionBar()->mapTo(f, QPoint(0, 0)).y() + 1);
    EXPECT_LT(f->outlookDock()->geometry().right(), f->captionBar()->mapTo(f, QPoint(0, 0)).x());
    // The outlook bar does not offer itself on a pane menu.
    EXPECT_EQ(f->createPopupMenu(), nullptr);

    ProjectClosedFlag = 1;
    f->close();
    application->ExitInstance(0);
    EXPECT_EQ(GetAppGlobalBlock(), nullptr);
    EXPECT_TRUE(FileTypeTableRecords().empty());
}

TEST_F(MainWindow, StoredStartChoosesTheProjectType)
{
    const struct {
        int stored;
        const char* caption;
    } cases[] = {{19873, "Create Slideshow"}, {19874, "Create Photo Show"}, {19872, "Export Photos"}, {5, "Send Photos"}};
    for (const auto& c : cases) {
        platform::WriteProfileInt("Program", "start", c.stored);
        start();
        // A stored value that is no project type stands for sending photos.
        EXPECT_EQ(frame()->wizard()->projectType(), c.stored == 5 ? 19871 : c.stored);
        EXPECT_EQ(caption(), c.caption) << c.stored;
        closeAndMakeAnew();
    }
}

TEST_F(MainWindow, StylesDifferAndChoosingOneStoresIt)
{
    platform::WriteProfileInt("Program", "ApplicationLook", 217);
    start();
    EXPECT_EQ(g_applicationLook, 217);
    EXPECT_TRUE(frame()->action(217)->isChecked());

    std::set<QRgb> captionColours;
    for (unsigned id : {215u, 216u, 217u, 218u}) {
        frame()->action(id)->trigger();
        EXPECT_EQ(platform::GetProfileInt("Program", "ApplicationLook", 0), static_cast<int>(id));
        EXPECT_EQ(g_applicationLook, static_cast<int>(id));
        for (unsigned other : {215u, 216u, 217u, 218u})
            EXPECT_EQ(frame()->action(other)->isChecked(), other == id);
        QApplication::processEvents();
        QImage shot = grab(("mainframe-style-" + std::to_string(id) + ".png").c_str());
        QPoint inCaption = frame()->captionBar()->mapTo(frame(), QPoint(frame()->captionBar()->width() / 2, 3));
        captionColours.insert(shot.pixel(inCaption));
    }
    EXPECT_EQ(captionColours.size(), 4u);
}

TEST_F(MainWindow, UnknownStoredStyleMarksNone)
{
    platform::WriteProfileInt("Program", "ApplicationLook", 300);
    start();
    for (unsigned id : {215u, 216u, 217u, 218u})
        EXPECT_FALSE(frame()->action(id)->isChecked());
}

TEST_F(MainWindow, PickingAProjectTypeSwitchesAndAsksOnlyWhenChanged)
{
    start();
    CMainFrame* f = frame();
    QTest::mouseClick(f->outlookBar()->findChild<QToolButton*>("19872"), Qt::LeftButton);
    EXPECT_EQ(f->wizard()->projectType(), 19872);
    EXPECT_EQ(caption(), "Export Photos");
    EXPECT_EQ(platform::GetProfileInt("Program", "start", 0), 19872);
    EXPECT_TRUE(f->action(19872)->isChecked());
    EXPECT_TRUE(questions.empty());

    // The active type again: nothing changes, nothing is asked.
    ProjectSettings* record = CurrentProject();
    record->unchanged = 0;
    f->action(19872)->trigger();
    EXPECT_EQ(CurrentProject(), record);
    EXPECT_TRUE(questions.empty());

    // The question is asked under the header of the project it is about.
    QString captionWhileAsked;
    platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        questions.push_back(text);
        captionWhileAsked = caption();
        return platform::IDNO;
    });
    f->action(19874)->trigger();
    EXPECT_EQ(questions, std::vector<std::string>{"Do you want to save the current project first?"});
    EXPECT_EQ(captionWhileAsked.toStdString(), "Export Photos");
    EXPECT_EQ(f->wizard()->projectType(), 19874);
    EXPECT_EQ(caption(), "Create Photo Show");
    EXPECT_EQ(CurrentProject()->unchanged, 1);

    // The caption bar's button sends its own command again, which changes nothing.
    questions.clear();
    QTest::mouseClick(f->captionBar()->findChild<QToolButton*>("captionButton"), Qt::LeftButton);
    EXPECT_EQ(f->wizard()->projectType(), 19874);
    EXPECT_TRUE(questions.empty());
}

TEST_F(MainWindow, ClosingFirstCancelsTheWizardThenCloses)
{
    start();
    CurrentProject()->unchanged = 0;
    answer = platform::IDNO;
    EXPECT_FALSE(frame()->close()); // first pass: the wizard is cancelled
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(ProjectClosedFlag, 0);

    ASSERT_TRUE(testwait::Until([this] { return !frame()->isVisible(); })); // asked, then closed again
    EXPECT_EQ(questions, std::vector<std::string>{"Do you want to save the project?"});
    EXPECT_EQ(ProjectClosedFlag, 1);
    EXPECT_EQ(CurrentProject(), nullptr);
    EXPECT_EQ(frame()->wizard(), nullptr);
}

TEST_F(MainWindow, ClearProjectFolderCommand)
{
    start();
    fs::path work = home / "Documents" / "Tessaline" / "Trip";
    fs::create_directories(work / "Resize");
    frame()->action(res::ID_CLEAR_PROJECT_FOLDER)->trigger(); // no project name: nothing
    EXPECT_TRUE(questions.empty());
    CurrentProject()->projectName = "Trip";
    frame()->action(res::ID_CLEAR_PROJECT_FOLDER)->trigger();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(fs::exists(home / "Documents"));
}

TEST_F(MainWindow, NarrowViewLeavesTheWizardAtItsSize)
{
    start();
    CMainFrame* f = frame();
    f->resize(1000, 700);
    ASSERT_TRUE(testwait::Until([f] { return f->wizard()->size() == f->view()->size(); }));
    QSize wide = f->wizard()->size();
    f->outlookDock()->setMinimumWidth(500);
    f->resize(700, 700);
    ASSERT_TRUE(testwait::Until([f] { return f->view()->width() < 300; }));
    EXPECT_EQ(f->wizard()->size(), wide);
}

TEST_F(MainWindow, QuestionsOfPlainCodeAppearAsMessageBoxes)
{
    ASSERT_TRUE(application->InitInstance()); // installs the window system's message boxes
    QString shownText;
    bool yesIsDefault = false;
    QTimer::singleShot(20, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(platform::MessageBox("Do you want to save the project?", {}, platform::MB_YESNO | platform::MB_ICONQUESTION),
              platform::IDNO);
    EXPECT_EQ(shownText, "Do you want to save the project?");
    EXPECT_TRUE(yesIsDefault);

    // A worker thread's question is shown by the window thread; the worker waits for the answer.
    bool shownOnWindowThread = false;
    testwait::WhenModal([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr);
        shownOnWindowThread = box->thread() == QThread::currentThread();
        box->button(QMessageBox::Ok)->click();
    });
    std::atomic<int> workerAnswer {0};
    std::thread worker([&] { workerAnswer = platform::MessageBox("Failed to create folder /x", {}, platform::MB_OK); });
    EXPECT_TRUE(testwait::Until([&] { return workerAnswer != 0; }));
    worker.join();
    EXPECT_EQ(workerAnswer, platform::IDOK);
    EXPECT_TRUE(shownOnWindowThread);
}

// A message asked for while none of the program's windows is active (photos dropped from the
// file manager on Step 2) opens centred on the main window, not in the middle of the screen.
TEST_F(MainWindow, AMessageWithNoWindowActiveOpensOverTheMainWindow)
{
    ASSERT_TRUE(application->InitInstance()); // installs the window system's message boxes
    CMainFrame* f = frame();
    f->setGeometry(30, 40, 700, 500);
    QApplication::processEvents();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QWidget* owner = nullptr;
    QPoint centre;
    QTimer::singleShot(20, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        owner = box->parentWidget();
        centre = box->frameGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    platform::MessageBox(
        "/photos/Beach.jpg\n\nThis photo is already in the list.", {}, platform::MB_OK | platform::MB_ICONINFORMATION);
    EXPECT_EQ(owner, f);
    EXPECT_LE((centre - f->frameGeometry().center()).manhattanLength(), 4);
}

TEST_F(MainWindow, ALongWordInAMessageWrapsInsideTheBox)
{
    ASSERT_TRUE(application->InitInstance()); // installs the window system's message boxes
    const std::string name(240, 'n');
    const struct {
        std::string text;
        bool taskDialog;
    } cases[] = {
        {"\"" + name + "\" cannot be used as a project name.", false},
        {"This project \"" + name + "\" already exists.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taskDialog);
        bool checked = false;
        QTimer::singleShot(20, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->grab().save(QString(TESS_BUILD_DIR) + (c.taskDialog ? "/longname-task.png" : "/longname-box.png"));
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            // Every line of the text, as the label lays it out, lies inside the label and the
            // label inside the box and the screen.
            const QRect needed = label->fontMetrics().boundingRect(label->contentsRect(),
                int(label->alignment()) | Qt::TextWordWrap, label->text());
            EXPECT_LE(needed.width(), label->contentsRect().width());
            EXPECT_TRUE(box->rect().contains(QRect(label->mapTo(box, QPoint()), label->size())));
            EXPECT_LE(box->width(), box->screen()->availableGeometry().width());
            // What it says is still the whole message.
            EXPECT_EQ(label->text().remove(QChar(0x200B)).toStdString(), c.text);
            checked = true;
            box->reject();
        });
        if (c.taskDialog) {
            platform::TaskDialogRequest request;
            request.instruction = c.text;
            request.links = {{100, "&Delete the contents of the project"}, {101, "&Open the project"}};
            platform::TaskDialog(request);
        } else {
            platform::MessageBox(c.text);
        }
        EXPECT_TRUE(checked);
    }
}

TEST_F(MainWindow, MessagesAndBarToggles)
{
    start();
    CMainFrame* f = frame();
    CMySheet* wizard = f->wizard();
    ASSERT_EQ(g_mainWindow, &f->messageTarget());
    EXPECT_EQ(g_mainWindow->send(UM_RESTART_WIZARD, 0, 0), 1);
    EXPECT_EQ(g_mainWindow->send(UM_DEFERRED_CREATE, reinterpret_cast<platform::WPARAM>(f->view()), 0), 1);
    EXPECT_EQ(f->wizard(), wizard); // made once
    EXPECT_TRUE(g_mainWindow->post(UM_RESTART_WIZARD, 0, 0));
    QApplication::processEvents();

    EXPECT_TRUE(f->action(res::ID_VIEW_OUTLOOKBAR)->isChecked());
    f->action(res::ID_VIEW_OUTLOOKBAR)->trigger();
    EXPECT_FALSE(f->outlookDock()->isVisible());
    EXPECT_FALSE(f->action(res::ID_VIEW_OUTLOOKBAR)->isChecked());
    f->action(res::ID_VIEW_CAPTION_BAR)->trigger();
    EXPECT_FALSE(f->captionBar()->isVisible());
    f->action(res::ID_VIEW_CAPTION_BAR)->trigger();
    EXPECT_TRUE(f->captionBar()->isVisible());
}

TEST_F(MainWindow, SendMailHandsEachFileOverAsItsOwnAttachment)
{
    start();
    fs::path photos = profileDir / "My Photos";
    fs::create_directories(photos);
    // The second name would run a command if any shell read it as part of a command line.
    std::vector<std::string> files{(photos / "Beach (1).JPG").string(), (photos / "a'; touch x.jpg").string()};
    for (const std::string& file : files)
        std::ofstream(file) << "photo";
    fs::path here = fs::current_path();
    ASSERT_FALSE(fs::exists(here / "x.jpg"));

    CommandStub mail(profileDir / "bin", "xdg-email", 0, "0.3");
    bool frameTookInput = true;
    bool painted = false;
    QTimer::singleShot(100, [&] {
        frameTookInput = frame()->isEnabled();
        painted = !frame()->grab().isNull();
    });
    EXPECT_EQ(g_mainWindow->send(UM_SEND_MAIL, reinterpret_cast<platform::WPARAM>(&files), 0), 1);
    // While the mail program has the message the frame still runs but takes no input.
    EXPECT_FALSE(frameTookInput);
    EXPECT_TRUE(painted);
    EXPECT_TRUE(frame()->isEnabled());
    EXPECT_EQ(mail.arguments(), (std::vector<std::string>{"--utf8", "--attach", files[0], "--attach", files[1]}));
    EXPECT_FALSE(fs::exists(here / "x.jpg"));
    EXPECT_EQ(std::distance(fs::directory_iterator(photos), fs::directory_iterator()), 2); // nothing made beside them
}

TEST_F(MainWindow, SendMailFailsWithoutFilesOrMailCommand)
{
    start();
    std::vector<std::string> one{(profileDir / "a.jpg").string()};
    std::ofstream(one.front()) << "photo";
    const std::vector<std::string> none;
    const struct {
        const char* what;
        const char* command; // empty: no mail command on PATH
        int exitStatus;
        const std::vector<std::string>* files;
        bool runs;
    } cases[] = {
        {"mail command reports a failure", "xdg-email", 4, &one, true},
        {"no mail command", "", 0, &one, false},
        {"nothing to attach", "xdg-email", 0, &none, false},
    };
    for (const auto& c : cases) {
        fs::path bin = profileDir / ("bin-" + std::to_string(&c - cases));
        CommandStub mail(bin, c.command, c.exitStatus);
        EXPECT_EQ(g_mainWindow->send(UM_SEND_MAIL, reinterpret_cast<platform::WPARAM>(c.files), 0), 0) << c.what;
        EXPECT_EQ(mail.ran(), c.runs) << c.what;
        EXPECT_TRUE(frame()->isEnabled()) << c.what;
    }
}

TEST_F(MainWindow, HelpMenuOpensTheMakersPagesInTheBrowser)
{
    start();
    QMenu* helpMenu = frame()->findChild<QMenuBar*>("59398")->actions().back()->menu();
    QStringList helpItems;
    for (QAction* item : helpMenu->actions())
        helpItems << (item->isSeparator() ? "-" : item->text());
    helpMenu->popup(frame()->mapToGlobal(QPoint(40, 20)));
    helpMenu->grab().save(QString(TESS_BUILD_DIR) + "/mainframe-help-menu.png");
    helpMenu->hide();
    EXPECT_EQ(helpItems, (QStringList{"&Help", "-", "S&upport Page", "Check &Update...", "&Go to Tessaline Home Page", "-",
                                      "&About Tessaline..."}));

    const struct {
        unsigned command;
        const char* address;
    } pages[] = {
        {res::ID_SUPPORT_PAGE, "https://www.korvelline.com/support.html"},
        {res::ID_CHECK_UPDATE,
         "https://www.korvelline.com/update/index.htm?app=tessaline&type=000000001&ver=2.1&build=0020291213&lang=eng"},
        {res::ID_HOME_PAGE, "https://www.korvelline.com/tessaline"},
    };
    for (const auto& page : pages) {
        // Offered whether or not a network or a browser is there.
        ASSERT_TRUE(frame()->action(page.command)->isEnabled()) << page.command;
        CommandStub opener(profileDir / ("bin-" + std::to_string(page.command)), "xdg-open");
        frame()->action(page.command)->trigger();
        EXPECT_EQ(opener.arguments(), std::vector<std::string>{page.address}) << page.command;
    }
    // Without a desktop opener nothing happens and nothing is asked.
    CommandStub nothing(profileDir / "bin-none");
    frame()->action(res::ID_HOME_PAGE)->trigger();
    EXPECT_TRUE(questions.empty());
}

TEST_F(MainWindow, AboutBoxShowsVersionBuildAndHomePageLink)
{
    start();
    ASSERT_TRUE(frame()->action(res::ID_APP_ABOUT)->isEnabled());
    CommandStub opener(profileDir / "bin", "xdg-open");
    QString title, version, link;
    QWidget* owner = nullptr;
    QTimer::singleShot(50, [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->objectName(), "100");
        title = about->windowTitle();
        owner = about->parentWidget();
        version = about->findChild<QLabel*>("25006")->text();
        auto* homeLink = about->findChild<CStaticLink*>("1261");
        ASSERT_NE(homeLink, nullptr);
        link = homeLink->text();
        about->grab().save(QString(TESS_BUILD_DIR) + "/about.png");
        QTest::mouseClick(homeLink, Qt::LeftButton);
        about->findChild<QPushButton*>("1")->click();
    });
    frame()->action(res::ID_APP_ABOUT)->trigger();
    EXPECT_EQ(title, "About Tessaline");
    EXPECT_EQ(owner, frame());
    EXPECT_EQ(version, "Tessaline Version 2.1 (Build 0020291213)");
    EXPECT_EQ(link, "https://www.korvelline.com/tessaline");
    EXPECT_EQ(opener.arguments(), std::vector<std::string>{"https://www.korvelline.com/tessaline"});
}

// Every page of every project type, every panel of the style step, and the main window itself:
// no push or tool button on them is connected to nothing.
TEST_F(MainWindow, NoButtonOfAnyStepOrOfTheWindowIsConnectedToNothing)
{
    start();
    CMainFrame* f = frame();
    answer = platform::IDNO;
    std::vector<std::string> dead;
    int pages = 0;
    for (int type : {19871, 19872, 19873, 19874}) {
        f->action(type)->trigger();
        auto* sheet = qobject_cast<CMySheet*>(f->hostedWizard());
        ASSERT_NE(sheet, nullptr);
        for (int id : sheet->pageIds()) {
            sheet->setStartId(id);
            sheet->restart();
            QTest::qWait(20);
            QWidget* page = sheet->currentPage();
            page->setWindowTitle(QString("%1 step %2").arg(type).arg(id));
            const auto look = [&] {
                for (const std::string& each : testsupport::DeadButtons(*page))
                    dead.push_back(each);
                ++pages;
            };
            look();
            if (id == kStylePageId) {
                sheet->currentPage()->findChild<QAbstractButton*>("1006")->click();
                for (const char* panel : {"1079", "1060", "993", "994", "1057", "1080"}) {
                    sheet->currentPage()->findChild<QAbstractButton*>(panel)->click();
                    QTest::qWait(20);
                    look();
                }
            }
        }
    }
    for (const std::string& each : testsupport::DeadButtons(*f))
        dead.push_back(each);
    EXPECT_GE(pages, 30);
    EXPECT_TRUE(dead.empty()) << ::testing::PrintToString(dead);
}

// Every page of every project type, as the program shows it in its default window beside the
// Shortcuts pane, in the usual font and in the larger one many desktops use: each control the
// page shows lies whole inside the window, also on the pages after a wide one.
TEST_F(MainWindow, EveryStepOfEveryProjectTypeFitsTheDefaultWindow)
{
    // Long texts a user may well have: folders deep in the tree, a long project name.
    const std::string deepFolder = "/home/someone/Pictures/" + std::string(120, 'f') + "/Holiday in the mountains 2026";
    platform::WriteProfileString("Settings", "To0", deepFolder);
    platform::WriteProfileString("To", "to", deepFolder);
    // A long project name used once comes back at every start, in the name box and its list.
    const std::string longName = "A family holiday in the mountains with the grandparents, " + std::string(93, 'g');
    platform::WriteProfileString("Settings", "Project0", longName);
    platform::WriteProfileString("Settings", "Project", longName);
    const QFont usual = QApplication::font();
    for (int points : {usual.pointSize(), 11}) {
        // The usual font as the platform gives it, untouched: a font set by hand can be matched
        // to other glyphs than the desktop's own.
        if (points != usual.pointSize()) {
            QFont font = usual;
            font.setPointSize(points);
            QApplication::setFont(font);
        }
        start();
        CMainFrame* f = frame();
        EXPECT_EQ(f->size(), QSize(900, 640));
        answer = platform::IDNO;
        for (int type : {19871, 19872, 19873, 19874}) {
            f->action(type)->trigger();
            auto* sheet = qobject_cast<CMySheet*>(f->hostedWizard());
            ASSERT_NE(sheet, nullptr);
            ASSERT_EQ(sheet->projectType(), type);
            for (int id : sheet->pageIds()) {
                const std::string name = std::to_string(points) + "pt-" + std::to_string(type) + "-step" + std::to_string(id);
                SCOPED_TRACE(name);
                sheet->setStartId(id);
                sheet->restart();
                QTest::qWait(20); // the sheet takes the page's size one event later
                ASSERT_EQ(sheet->currentId(), id);
                // What a person sees of the sheet: its buttons and every control of the page.
                const auto checkShown = [&](const std::string& shot) {
                    EXPECT_LE(sheet->width(), f->view()->width()) << shot;
                    EXPECT_LE(sheet->height(), f->view()->height()) << shot;
                    std::vector<QWidget*> shown;
                    for (QWidget* w : sheet->findChildren<QWidget*>())
                        if (w->isVisible() && (qobject_cast<QAbstractButton*>(w) || w->findChildren<QWidget*>().isEmpty()))
                            shown.push_back(w);
                    ASSERT_FALSE(shown.empty());
                    for (QWidget* w : shown) {
                        // Parts of a scrolled list are the list's business.
                        bool scrolled = false;
                        for (QWidget* up = w->parentWidget(); up && up != sheet; up = up->parentWidget())
                            scrolled = scrolled || up->objectName() == "qt_scrollarea_viewport";
                        if (scrolled)
                            continue;
                        const QRect at(w->mapTo(f, QPoint()), w->size());
                        EXPECT_TRUE(f->rect().contains(at)) << shot << ": " << w->metaObject()->className() << " \""
                                                            << w->objectName().toStdString() << "\" at " << at.x()
                                                            << "," << at.y() << " " << at.width() << "x" << at.height();
                    }
                    grab(("mainframe-" + shot + ".png").c_str());
                };
                checkShown(name);
                if (id == kStylePageId) {
                    // Each panel of the style step, with the layout that offers them all.
                    sheet->currentPage()->findChild<QAbstractButton*>("1006")->click();
                    for (const char* panel : {"1079", "1060", "993", "994", "1057", "1080"}) {
                        sheet->currentPage()->findChild<QAbstractButton*>(panel)->click();
                        QTest::qWait(20);
                        checkShown(name + "-panel" + panel);
                    }
                }
            }
        }
        closeAndMakeAnew();
    }
    QApplication::setFont(usual);
}

TEST_F(MainWindow, SizeAndPlaceOfTheWindowAreRemembered)
{
    start();
    const QRect chosen(60, 40, 1040, 720);
    frame()->setGeometry(chosen);
    QCoreApplication::processEvents();
    closeAndMakeAnew();
    start();
    EXPECT_EQ(frame()->geometry(), chosen);

    // A stored value that is no window's geometry leaves the window at its default size.
    closeAndMakeAnew();
    platform::WriteProfileBinary("Workspace", "MainWindowGeometry", {1, 2, 3});
    start();
    EXPECT_EQ(frame()->size(), QSize(900, 640));
}

TEST_F(MainWindow, DeletedProjectsGoToTheTrashOneClickOneProject)
{
    const fs::path projects = home / "Documents" / "Tessaline" / "Project";
    fs::create_directories(projects);
    for (const char* name : {"Trip", "Home"}) {
        std::ofstream(projects / (std::string(name) + ".tqj")) << "old " << name;
        fs::create_directories(home / "Documents" / "Tessaline" / name / "Resize");
    }
    platform::WriteProfileString("Settings", "Project0", "Trip");
    platform::WriteProfileString("Settings", "Project1", "Home");
    platform::WriteProfileString("Settings", "Project", "Trip");
    start();
    CWelcomePage* welcome = frame()->wizard()->welcomePage();
    auto* combo = welcome->findChild<QComboBox*>("1019");
    auto* deleteButton = welcome->findChild<QPushButton*>("25011");
    ASSERT_EQ(combo->currentText(), "Trip");

    QTest::mouseClick(deleteButton, Qt::LeftButton);
    const fs::path trash = home / ".local" / "share" / "Trash" / "files";
    EXPECT_FALSE(fs::exists(projects / "Trip.tqj"));
    std::ifstream trashed(trash / "Trip.tqj"); // the project can be put back
    std::string text;
    std::getline(trashed, text);
    EXPECT_EQ(text, "old Trip");
    EXPECT_TRUE(fs::exists(trash / "Trip" / "Resize"));
    EXPECT_EQ(combo->currentText(), ""); // not the next project, ready for a second click
    grab("mainframe-welcome-deleted.png");

    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_TRUE(fs::exists(projects / "Home.tqj"));
    EXPECT_TRUE(questions.empty());

    // A new project under an existing name: deleting its contents puts the old file in the trash.
    platform::SetTaskDialogHandler([](const platform::TaskDialogRequest&) { return 100; });
    QTest::keyClicks(combo->lineEdit(), "Home");
    welcome->findChild<QRadioButton*>("984")->click(); // "Start a new project"

    QTest::mouseClick(frame()->wizard()->button(QWizard::NextButton), Qt::LeftButton);
    EXPECT_NE(frame()->wizard()->currentId(), kWelcomePageId) << ::testing::PrintToString(questions);
    std::ifstream oldHome(trash / "Home.tqj");
    std::getline(oldHome, text);
    EXPECT_EQ(text, "old Home");
    EXPECT_TRUE(fs::exists(projects / "Home.tqj"));
    EXPECT_TRUE(fs::exists(trash / "Home" / "Resize"));
}

TEST_F(MainWindow, MailFoldersOfEarlierRunsGoAtStartOnceADayOld)
{
    const fs::path mailFolders = home / ".cache" / "Tessaline" / "Mail";
    for (const char* name : {"tqold123", "tqnew456", "notours"}) {
        fs::create_directories(mailFolders / name);
        std::ofstream(mailFolders / name / "Trip 1.jpg") << "photo";
    }
    const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(mailFolders / "tqold123", twoDaysAgo);
    fs::last_write_time(mailFolders / "notours", twoDaysAgo);
    start();
    EXPECT_FALSE(fs::exists(mailFolders / "tqold123"));
    EXPECT_TRUE(fs::exists(mailFolders / "tqnew456" / "Trip 1.jpg")); // its mail may not be sent yet
    EXPECT_TRUE(fs::exists(mailFolders / "notours"));
}

TEST_F(MainWindow, EscapeAndClosingDoNotAnswerTheSaveQuestion)
{
    ASSERT_TRUE(application->InitInstance()); // the window system's own message boxes
    ASSERT_TRUE(testwait::Until([this] { return frame()->wizard() != nullptr; }));
    CurrentProject()->projectName = "Trip";
    CurrentProject()->unchanged = 0;
    bool asked = false, stayedAfterEscape = false, stayedAfterClose = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || asked)
            return;
        asked = box->text() == "Do you want to save the project?";
        QTest::keyClick(box, Qt::Key_Escape);
        stayedAfterEscape = box->isVisible();
        box->close();
        stayedAfterClose = box->isVisible();
        box->button(QMessageBox::Yes)->click();
    });
    watcher.start(20);
    frame()->close();
    ASSERT_TRUE(testwait::Until([this] { return !frame()->isVisible(); }));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(stayedAfterEscape);
    EXPECT_TRUE(stayedAfterClose);
    EXPECT_TRUE(fs::exists(home / "Documents" / "Tessaline" / "Project" / "Trip.tqj")); // Yes saved it
}

TEST_F(MainWindow, ATooLongProjectNameIsRefusedWithTheLongestAllowed)
{
    start();
    CMySheet* sheet = frame()->wizard();
    auto* combo = sheet->welcomePage()->findChild<QComboBox*>("1019");
    const struct {
        int length;
        bool accepted;
    } cases[] = {{240, false}, {201, false}, {200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        questions.clear();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QString(c.length, 'n'));
        QTest::mouseClick(sheet->button(QWizard::NextButton), Qt::LeftButton);
        EXPECT_EQ(sheet->currentId() != kWelcomePageId, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(questions.empty());
            EXPECT_TRUE(fs::exists(home / "Documents" / "Tessaline" / "Project" / (std::string(200, 'n') + ".tqj")));
        } else {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_NE(questions[0].find("A project name may be at most 200 characters long"), std::string::npos)
                << questions[0];
        }
    }
}

// Help from every road, F1, the Help menu and a wizard page's Help button, says so when no help
// file is installed, and opens the file when there is one.
TEST_F(MainWindow, HelpSaysWhenNoHelpFileIsInstalled)
{
    start();
    frame()->activateWindow();
    ASSERT_TRUE(testwait::Active(frame()));
    const std::string helpFile = JoinPath(GetModuleFolder(), "tessaline.chm");
    ASSERT_FALSE(fs::exists(helpFile));
    CMySheet* sheet = frame()->wizard();
    QMenu* helpMenu = frame()->findChild<QMenuBar*>("59398")->actions().back()->menu();
    const struct {
        const char* road;
        std::function<void()> ask;
    } roads[] = {
        {"F1", [&] { QTest::keyClick(sheet->currentPage(), Qt::Key_F1); }},
        {"Help menu", [&] { helpMenu->actions().front()->trigger(); }},
        {"page's Help button", [&] { QTest::mouseClick(sheet->button(QWizard::HelpButton), Qt::LeftButton); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        questions.clear();
        road.ask();
        EXPECT_EQ(questions, std::vector<std::string>{"Help is not installed: the help file " + helpFile
                                                      + " was not found. Put tessaline.chm in " + GetModuleFolder()
                                                      + " to read the help."});
    }

    std::ofstream(helpFile) << "help";
    {
        // No opener to hand the file to: the user learns what is missing.
        CommandStub noOpener(profileDir / "bin-none");
        questions.clear();
        QTest::keyClick(sheet->currentPage(), Qt::Key_F1);
        EXPECT_EQ(questions, std::vector<std::string>{"The help file " + helpFile
                                                      + " could not be opened: the desktop's opener (xdg-open) could "
                                                        "not be started. Install xdg-utils and a viewer of .chm files, "
                                                        "then choose Help again."});
    }
    CommandStub opener(profileDir / "bin-help", "xdg-open");
    questions.clear();
    QTest::mouseClick(sheet->button(QWizard::HelpButton), Qt::LeftButton);
    EXPECT_EQ(opener.arguments(), std::vector<std::string>{helpFile});
    EXPECT_TRUE(questions.empty());
    fs::remove(helpFile);
}

// The outlook bar's page animation follows the framework's setting, on unless switched off.
TEST_F(MainWindow, OutlookAnimationSettingSwitchesThePageAnimation)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        if (!on) {
            closeAndMakeAnew();
            platform::WriteProfileInt("Workspace", "OutlookAnimation", 0);
        }
        start();
        CMyOutlookBar* bar = frame()->outlookBar();
        EXPECT_EQ(bar->IsAnimationEnabled(), on);
        bar->addItem(new QWidget, "Second");
        bar->setCurrentIndex(1);
        EXPECT_EQ(bar->findChild<QPropertyAnimation*>("pageAnimation") != nullptr, on);
    }
}

// The engine's busy pointer is in force in the main program's window: plain code that marks its
// long work shows the wait cursor there.
TEST_F(MainWindow, TheBusyPointerOfLongWorkShowsInTheMainWindow)
{
    start();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        const platform::WaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
