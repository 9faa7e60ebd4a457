// The four final pages running the output writer on small framed photos: the folders they
// leave, what each offers when the run ends, a stop in the middle, and mail through the
// desktop's mail command.
#include "app/base/AppGlobals.h"
#include "app/image/FileTypeTable.h"
#include "app/res/resource.h"
#include "app/shell/MailSender.h"
#include "app/shell/messages.h"
#include "app/shell/ui/Bars.h"
#include "app/shell/ui/Beep.h"
#include "app/shell/ui/CMainFrame.h"
#include "app/shell/projectsession.h"
#include "app/wizard/OutputWriter.h"
#include "app/wizard/ProcessedPhoto.h"
#include "app/wizard/ui/CBrowsePage.h"
#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/CSlidePage.h"
#include "app/wizard/ui/InstallWizard.h"

#include "../project_fixture.h"
#include "final_page_support.h"
#include "wizard_ui_support.h"

#include "tests/support/window_waits.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace app;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The main window as the pages reach it: what it was sent, and mail handed to the desktop's
// mail command as the main frame does.
class MainWindowRecorder : public platform::MessageTarget {
public:
    bool post(platform::UINT message, platform::WPARAM, platform::LPARAM) override
    {
        posted.push_back(message);
        return true;
    }
    platform::LRESULT send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM) override
    {
        if (message != UM_SEND_MAIL)
            return 0;
        const auto& files = *reinterpret_cast<const std::vector<std::string>*>(wParam);
        mailed.push_back(files);
        return SendFilesAsMail(files) ? 1 : 0;
    }
    std::vector<platform::UINT> posted;
    std::vector<std::vector<std::string>> mailed;
};

// A command first on PATH while it lives: it records its arguments, one a line.
class CommandStub {
public:
    CommandStub(const fs::path& folder, const std::string& name, int exitStatus)
        : record_(folder / (name + ".args")), oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        fs::create_directories(folder);
        std::ofstream(folder / name) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                                     << record_.string() << "'\nexit " << exitStatus << "\n";
        fs::permissions(folder / name, fs::perms::owner_all);
        setenv("PATH", (folder.string() + ":" + oldPath_).c_str(), 1);
    }
    ~CommandStub() { setenv("PATH", oldPath_.c_str(), 1); }
    std::vector<std::string> arguments() const
    {
        std::ifstream in(record_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    fs::path record_;
    std::string oldPath_;
};

class FinalRun : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        TestApplication();
        BuildFileTypeTable();
        ProjectClosedFlag = 0;
        g_mainWindow = &mainWindow;
        const fs::path resize = root / "work" / "Resize";
        fs::create_directories(resize);
        const char* sources[] = {"Beach.JPG", "Dune.jpg", "Sea.jpg"};
        const QColor colours[] = {Qt::yellow, Qt::darkYellow, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            auto photo = std::make_unique<ProcessedPhoto>();
            photo->sourcePath = (root / "camera" / sources[i]).string();
            photo->outputPath = (resize / ("framed" + std::to_string(i + 1) + ".jpg")).string();
            QImage framed(48, 32, QImage::Format_RGB32);
            framed.fill(colours[i]);
            EXPECT_TRUE(framed.save(QString::fromStdString(photo->outputPath), "JPG"));
            photos.push_back(std::move(photo));
        }
        useProjectPhotos();
        record().projectName = "Trip";
        record().workFolder = (root / "work").string();
        record().toShortcut = 0;
        outputFolder = root / "out put"; // a blank in the path on purpose
        record().outputFolder = outputFolder.string();
    }
    void TearDown() override
    {
        g_mainWindow = nullptr;
        ProjectClosedFlag = 0;
        ProjectFixture::TearDown();
    }
    void useProjectPhotos()
    {
        record().photos.clear();
        for (const auto& photo : photos)
            record().photos.push_back(photo.get());
        record().photoCount = int(photos.size());
    }
    // More photos, all of the first's picture, up to the count: enough that a test can act in the
    // middle of a run.
    void addPhotosUpTo(int count)
    {
        for (int i = int(photos.size()); i < count; ++i) {
            auto photo = std::make_unique<ProcessedPhoto>();
            photo->sourcePath = (root / "camera" / ("more" + std::to_string(i) + ".jpg")).string();
            photo->outputPath = photos[0]->outputPath;
            photos.push_back(std::move(photo));
        }
        useProjectPhotos();
    }
    std::unique_ptr<CMySheet> open(int type) { return OpenAtFinalPage(type, page); }
    // The program's main frame, its sheet at the final page of the stored project type. The
    // frame starts a fresh project, which the photos, the name and the folder then join.
    std::unique_ptr<CMainFrame> openInFrame()
    {
        InstallWizard();
        page = nullptr;
        auto frame = std::make_unique<CMainFrame>();
        if (!frame->LoadFrame())
            return frame;
        frame->show();
        if (!testwait::Until([&] { return frame->wizard() != nullptr; }))
            return frame;
        useProjectPhotos();
        record().projectName = "Trip";
        record().outputFolder = outputFolder.string();
        CMySheet* sheet = frame->wizard();
        sheet->setStartId(kSequencePageId);
        sheet->restart();
        sheet->next();
        page = qobject_cast<COutputPage*>(sheet->currentPage());
        return frame;
    }
    // Finish, then the run to its end (the completion handled, whatever it asked).
    void finishAndWait(CMySheet& sheet)
    {
        sheet.button(QWizard::FinishButton)->click();
        EXPECT_EQ(page->runState, COutputPage::kRunning);
        EXPECT_FALSE(sheet.button(QWizard::FinishButton)->isEnabled());
        EXPECT_FALSE(sheet.button(QWizard::BackButton)->isEnabled());
        ASSERT_TRUE(testwait::Until([this] { return page->runState == COutputPage::kIdle; }, 20000));
    }
    std::string photoBytes(int i) const { return readFile(photos[std::size_t(i)]->outputPath); }

    MainWindowRecorder mainWindow;
    std::vector<std::unique_ptr<ProcessedPhoto>> photos;
    fs::path outputFolder;
    COutputPage* page = nullptr;
};

} // namespace

TEST_F(FinalRun, ExportWritesTheRenamedPhotosThenOffersAnotherProject)
{
    record().toRename = 1;
    record().renameMask = "%f (%n)";
    answer = platform::IDYES;
    auto sheet = open(19872);
    sheet->button(QWizard::FinishButton)->click();
    // The export cannot be cancelled away while it writes; Cancel stays disabled until the end.
    EXPECT_FALSE(sheet->button(QWizard::CancelButton)->isEnabled());
    ASSERT_TRUE(testwait::Until([this] { return page->runState == COutputPage::kIdle; }, 20000));
    EXPECT_TRUE(sheet->button(QWizard::CancelButton)->isEnabled());

    EXPECT_EQ(namesIn(outputFolder), (std::set<std::string>{"Beach (1).JPG", "Dune (2).jpg", "Sea (3).jpg"}));
    EXPECT_EQ(readFile(outputFolder / "Dune (2).jpg"), photoBytes(1));
    EXPECT_EQ(messages, std::vector<std::string>{"Export completed: the photos are in " + outputFolder.string() +
                                                 ".  Do you want to do another project?"});
    EXPECT_EQ(page->progressBar()->value(), 3);
    // Another project: the project is saved and the wizard starts again.
    EXPECT_TRUE(fs::exists(projectFile("Trip")));
    EXPECT_EQ(mainWindow.posted, std::vector<platform::UINT>{UM_RESTART_WIZARD});
    EXPECT_EQ(ProjectClosedFlag, 0);
    // The folder is remembered first in the list.
    EXPECT_EQ(platform::GetProfileString("Settings", "To0", ""), outputFolder.string());

    // No: saved, and the program closes without asking again.
    answer = platform::IDNO;
    mainWindow.posted.clear();
    page->OnSetActive(); // the page shown again, as after going through the wizard once more
    finishAndWait(*sheet);
    EXPECT_EQ(ProjectClosedFlag, 1);
    EXPECT_TRUE(mainWindow.posted.empty());
    EXPECT_TRUE(testwait::Until([&] { return !sheet->isVisible(); }));
}

// Files of others in the output folder: No leaves every file as it was, Yes replaces them, and
// the project's own files of an earlier run are replaced without a word, until someone changes
// one of them.
TEST_F(FinalRun, FilesOfOthersAreReplacedOnlyWhenTheUserSaysSo)
{
    const struct {
        int type;
        std::vector<std::string> theirs; // in the way of this project's files
    } cases[] = {
        {19872, {"Dune.jpg", "Sea.jpg"}},
        {19873, {"Dune.jpg", kSlideshowScriptName}},
        {19874, {"Beach.JPG", kPhotoListName, kViewerFileName}},
    };
    auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(outputFolder))
            files[entry.path().filename().string()] = readFile(entry.path());
        return files;
    };
    taskAnswer = 101; // the slideshow and the photo browser: another project, the page stays
    record().toBanner = 1; // a text banner needs no image
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        fs::remove_all(outputFolder);
        fs::remove(root / "work" / ".written files");
        fs::create_directories(outputFolder);
        for (const std::string& name : c.theirs)
            std::ofstream(outputFolder / name) << "another project's " << name;
        std::ofstream(outputFolder / "notes.txt") << "nothing to do with it";
        const auto before = contents();
        const std::string question = std::to_string(c.theirs.size()) + " files in " + outputFolder.string() +
                                     " will be replaced. Replace them?";
        auto sheet = open(c.type);

        answer = platform::IDNO;
        messages.clear();
        sheet->button(QWizard::FinishButton)->click();
        EXPECT_EQ(messages, std::vector<std::string>{question});
        EXPECT_EQ(page->runState, COutputPage::kIdle);
        EXPECT_TRUE(sheet->button(QWizard::FinishButton)->isEnabled());
        QTest::qWait(50); // a writer started anyway would be at work by now
        EXPECT_EQ(contents(), before);

        answer = platform::IDYES;
        messages.clear();
        finishAndWait(*sheet);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], question);
        EXPECT_EQ(readFile(outputFolder / "Dune.jpg"), photoBytes(1));
        EXPECT_EQ(readFile(outputFolder / "notes.txt"), "nothing to do with it");

        // The same project again: its own files go without a question.
        messages.clear();
        page->OnSetActive();
        finishAndWait(*sheet);
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages[0], question);
        EXPECT_EQ(messages[0].find("will be replaced"), std::string::npos);

        // One of them changed by someone else is theirs again.
        std::ofstream(outputFolder / "Sea.jpg") << "retouched";
        messages.clear();
        answer = platform::IDNO;
        page->OnSetActive();
        sheet->button(QWizard::FinishButton)->click();
        EXPECT_EQ(messages, std::vector<std::string>{"1 file in " + outputFolder.string() +
                                                     " will be replaced. Replace it?"});
        EXPECT_EQ(readFile(outputFolder / "Sea.jpg"), "retouched");
        EXPECT_EQ(page->runState, COutputPage::kIdle);
    }
}

TEST_F(FinalRun, SendMailsTheFilesAsOftenAsAskedAndSaysWhenItCannot)
{
    CommandStub mail(root / "bin", "xdg-email", 0);
    // The name would run a command if a shell ever read it.
    photos[1]->sourcePath = (root / "camera" / "a'; touch x.jpg").string();
    const fs::path here = fs::current_path();
    auto sheet = open(19871);
    std::vector<int> answers = {100, 101}; // send again, then another project
    std::vector<std::string> asked;
    platform::SetTaskDialogHandler([&](const platform::TaskDialogRequest& request) {
        asked.push_back(request.instruction);
        EXPECT_EQ(request.title, "Tessaline");
        EXPECT_EQ(request.content, "Please click one of the options or click Cancel to exit.");
        EXPECT_EQ(request.links.at(0).text, "&Send another E-mail");
        EXPECT_EQ(request.links.at(1).text, "&Start another project");
        EXPECT_EQ(request.defaultButton, 100);
        const int next = answers.front();
        answers.erase(answers.begin());
        return next;
    });
    finishAndWait(*sheet);

    // Without renaming the framed files themselves go, twice, each as its own attachment.
    const std::vector<std::string> framed = {photos[0]->outputPath, photos[1]->outputPath, photos[2]->outputPath};
    ASSERT_EQ(mainWindow.mailed.size(), 2u);
    EXPECT_EQ(mainWindow.mailed[0], framed);
    EXPECT_EQ(mainWindow.mailed[1], framed);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Tessaline has finished sending E-mail. What do you want to do next?");
    std::vector<std::string> expected;
    for (int run = 0; run < 2; ++run)
        for (const std::string& file : framed) {
            expected.push_back("--attach");
            expected.push_back(file);
        }
    std::vector<std::string> arguments = mail.arguments();
    arguments.erase(std::remove(arguments.begin(), arguments.end(), "--utf8"), arguments.end());
    EXPECT_EQ(arguments, expected);
    EXPECT_EQ(mainWindow.posted, std::vector<platform::UINT>{UM_RESTART_WIZARD});

    // Renamed, the files are copies in a temporary folder; one with a hostile name arrives whole.
    record().toRename = 1;
    record().renameMask = "%f";
    page->OnSetActive();
    mainWindow.mailed.clear();
    answers = {102};
    finishAndWait(*sheet);
    ASSERT_EQ(mainWindow.mailed.size(), 1u);
    ASSERT_EQ(mainWindow.mailed[0].size(), 3u);
    const fs::path hostile = mainWindow.mailed[0][1];
    EXPECT_EQ(hostile.filename(), "a'; touch x.jpg");
    EXPECT_EQ(readFile(hostile), photoBytes(1));
    EXPECT_FALSE(fs::exists(here / "x.jpg"));
    EXPECT_EQ(ProjectClosedFlag, 1); // Cancel on the choice closes the program, the project saved
    EXPECT_TRUE(fs::exists(projectFile("Trip")));
}

TEST_F(FinalRun, MailThatCannotGoIsReportedAndThePageStays)
{
    // With nothing to attach no mail is tried: the page says so before any run.
    const struct {
        const char* what;
        int exitStatus;
    } cases[] = {{"the mail command fails", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CommandStub mail(root / ("bin-" + std::to_string(c.exitStatus)), "xdg-email", c.exitStatus);
        messages.clear();
        auto sheet = open(19871);
        finishAndWait(*sheet);
        EXPECT_EQ(messages, std::vector<std::string>{"Failed to send email"});
        EXPECT_TRUE(sheet->button(QWizard::FinishButton)->isEnabled());
        EXPECT_TRUE(sheet->button(QWizard::BackButton)->isEnabled());
        EXPECT_EQ(ProjectClosedFlag, 0);
    }
}

TEST_F(FinalRun, SlideshowAndPhotoBrowserFoldersAndPlayingThem)
{
    // The banner image goes with an image banner.
    QImage logo(16, 16, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const fs::path logoFile = root / "camera" / "logo.png";
    fs::create_directories(logoFile.parent_path());
    ASSERT_TRUE(logo.save(QString::fromStdString(logoFile.string())));
    const struct {
        int type;
        const char* program;
        std::set<std::string> files;
        const char* instruction;
    } cases[] = {
        {19873, kPlayerFileName, {"Beach.JPG", "Dune.jpg", "Sea.jpg", kPlayerFileName, kSlideshowScriptName},
         "Tessaline has finished creating the slide show. What do you want to do next?"},
        {19874, kViewerFileName,
         {"Beach.JPG", "Dune.jpg", "Sea.jpg", kViewerFileName, kViewerSettingsName, kPhotoListName, "logo.png"},
         "Tessaline has finished creating the photo show. What do you want to do next?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        fs::remove_all(outputFolder);
        ProjectClosedFlag = 0;
        record().toBanner = 0;
        record().bannerImage = logoFile.string();
        auto sheet = open(c.type);
        const fs::path played = root / ("played-" + std::to_string(c.type));
        std::string instruction;
        platform::SetTaskDialogHandler([&](const platform::TaskDialogRequest& request) {
            instruction = request.instruction;
            EXPECT_EQ(request.links.at(0).text, "&Play it now");
            // What was written is checked before it plays; the program is then a stand-in
            // that notes where it runs and with what.
            EXPECT_EQ(namesIn(outputFolder), c.files);
            std::ofstream(outputFolder / c.program, std::ios::trunc)
                << "#!/bin/sh\n{ pwd; echo \"$#\"; } > '" << played.string() << ".part'\nmv '" << played.string()
                << ".part' '" << played.string() << "'\n";
            return 100;
        });
        finishAndWait(*sheet);
        EXPECT_EQ(instruction, c.instruction);
        ASSERT_TRUE(testwait::Until([&] { return fs::exists(played); }, 10000));
        EXPECT_EQ(readFile(played), fs::canonical(outputFolder).string() + "\n0\n");
        EXPECT_EQ(ProjectClosedFlag, 1); // played, saved and closed
        EXPECT_TRUE(fs::exists(projectFile("Trip")));
    }
}

// "Rename files" with the text the page proposes, the project's own name, left as it is: every
// output names the photos after the project, numbered, so two projects never write the same names.
TEST_F(FinalRun, TheProposedRenameTextNamesThePhotosAfterTheProject)
{
    CommandStub mail(root / "bin", "xdg-email", 0);
    platform::SetTaskDialogHandler([](const platform::TaskDialogRequest&) { return 102; });
    answer = platform::IDNO;
    const std::set<std::string> expected = { "Trip - 1.JPG", "Trip - 2.jpg", "Trip - 3.jpg" };
    for (const int type : { 19871, 19872, 19873, 19874 }) {
        SCOPED_TRACE(type);
        fs::remove_all(outputFolder);
        mainWindow.mailed.clear();
        ProjectClosedFlag = 0;
        record().toRename = 1;
        record().renameMask.clear();
        auto sheet = open(type);
        EXPECT_EQ(page->findChild<QLineEdit*>(QString::number(res::IDC_RENAME_MASK))->text(), "Trip");
        EXPECT_TRUE(page->findChild<QCheckBox*>(QString::number(res::IDC_RENAME_FILES))->isChecked());
        finishAndWait(*sheet);
        std::set<std::string> names;
        if (type == 19871) {
            ASSERT_EQ(mainWindow.mailed.size(), 1u);
            for (const std::string& file : mainWindow.mailed[0])
                names.insert(fs::path(file).filename().string());
        } else {
            for (const std::string& name : namesIn(outputFolder))
                if (name.rfind("Trip", 0) == 0 && name.find(".sh") == std::string::npos)
                    names.insert(name);
        }
        EXPECT_EQ(names, expected);
    }
}

// A rename text that climbs out of the folder names files inside it that the folder shows: no
// name starts with a dot, which would hide it.
TEST_F(FinalRun, ARenameTextWithLeadingDotsNamesFilesTheFolderShows)
{
    answer = platform::IDNO;
    auto sheet = open(19872);
    page->findChild<QCheckBox*>(QString::number(res::IDC_RENAME_FILES))->click();
    auto* mask = page->findChild<QLineEdit*>(QString::number(res::IDC_RENAME_MASK));
    mask->selectAll();
    QTest::keyClicks(mask, "../esc");
    finishAndWait(*sheet);
    EXPECT_EQ(namesIn(outputFolder), (std::set<std::string> { "_esc - 1.JPG", "_esc - 2.jpg", "_esc - 3.jpg" }));
}

TEST_F(FinalRun, StopInTheMiddleKeepsWhatWasWrittenAndReturnsToTheStart)
{
    addPhotosUpTo(12); // enough that the stop lands among them
    auto sheet = open(19873);
    QProgressBar* progress = page->progressBar();
    QAbstractButton* preview = page->findChild<QAbstractButton*>(QString::number(res::IDC_PREVIEW));
    bool previewDuringRun = true;
    // Cancel after the first photo: the writer asks before the next one and is told to stop.
    QObject::connect(progress, &QProgressBar::valueChanged, sheet.get(), [&](int value) {
        if (value == 1 && page->runState == COutputPage::kRunning) {
            previewDuringRun = preview->isEnabled();
            sheet->button(QWizard::CancelButton)->click();
            EXPECT_EQ(page->runState, COutputPage::kStopRequested);
            EXPECT_TRUE(sheet->isVisible()); // a stop request, not a way out
        }
    });
    finishAndWait(*sheet);
    EXPECT_FALSE(previewDuringRun);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(progress->value(), 0);
    EXPECT_TRUE(sheet->button(QWizard::FinishButton)->isEnabled());
    EXPECT_TRUE(sheet->button(QWizard::BackButton)->isEnabled());
    EXPECT_TRUE(preview->isEnabled());
    EXPECT_EQ(ProjectClosedFlag, 0);
    // The player and its script, and the one photo copied before the stop, whole.
    EXPECT_EQ(namesIn(outputFolder),
              (std::set<std::string>{kPlayerFileName, kSlideshowScriptName, "Beach.JPG"}));
    EXPECT_EQ(readFile(outputFolder / "Beach.JPG"), photoBytes(0));
    SaveShot(*sheet, "final-slideshow-stopped.png");
}

TEST_F(FinalRun, InTheProgramTheSendPageMailsThroughTheMainFrameAndClosesIt)
{
    CommandStub mail(root / "bin", "xdg-email", 0);
    auto frame = openInFrame();
    ASSERT_NE(page, nullptr);
    CMySheet* sheet = frame->wizard();
    ASSERT_EQ(sheet->projectType(), 19871);
    taskAnswer = platform::IDCANCEL; // after the mail: leave the program
    sheet->button(QWizard::FinishButton)->click();
    ASSERT_TRUE(testwait::Until([&] { return !frame->isVisible(); }, 20000));
    std::vector<std::string> expected = {"--utf8"};
    for (const auto& photo : photos) {
        expected.push_back("--attach");
        expected.push_back(photo->outputPath);
    }
    EXPECT_EQ(mail.arguments(), expected);
    EXPECT_EQ(messages, std::vector<std::string>{"Tessaline has finished sending E-mail. What do you want to do next?"});
    EXPECT_TRUE(fs::exists(projectFile("Trip")));
    EXPECT_EQ(frame->wizard(), nullptr); // the program closed without asking again
}

TEST_F(FinalRun, InTheProgramMailedCopiesOutliveTheProgram)
{
    CommandStub mail(root / "bin", "xdg-email", 0);
    auto frame = openInFrame();
    ASSERT_NE(page, nullptr);
    // Renamed: copies under new names, which the mail program may read much later.
    page->findChild<QCheckBox*>(QString::number(res::IDC_RENAME_FILES))->click();
    auto* mask = page->findChild<QLineEdit*>(QString::number(res::IDC_RENAME_MASK));
    mask->selectAll();
    QTest::keyClicks(mask, "%p %n");
    taskAnswer = platform::IDCANCEL;
    frame->wizard()->button(QWizard::FinishButton)->click();
    ASSERT_TRUE(testwait::Until([&] { return !frame->isVisible(); }, 20000));
    frame.reset();
    std::vector<std::string> attached;
    for (const std::string& argument : mail.arguments())
        if (argument != "--utf8" && argument != "--attach")
            attached.push_back(argument);
    ASSERT_EQ(attached.size(), photos.size());
    for (std::size_t i = 0; i < attached.size(); ++i) {
        EXPECT_EQ(fs::path(attached[i]).stem(), "Trip " + std::to_string(i + 1));
        EXPECT_EQ(readFile(attached[i]), photoBytes(int(i))) << attached[i];
    }
}

TEST_F(FinalRun, InTheProgramNothingReplacesTheProjectWhileTheOutputIsWritten)
{
    platform::WriteProfileInt("Program", "start", 19872);
    int beeps = 0;
    auto previousBeep = SetBeepHandler([&] { ++beeps; });
    addPhotosUpTo(12);
    auto frame = openInFrame();
    ASSERT_NE(page, nullptr);
    ProjectSettings* project = CurrentProject();
    CMySheet* sheet = frame->wizard();
    ASSERT_EQ(sheet->projectType(), 19872);

    QToolButton* photoShow = frame->outlookBar()->findChild<QToolButton*>("19874");
    QToolButton* caption = frame->captionBar()->findChild<QToolButton*>("captionButton");
    const struct {
        const char* what;
        std::function<void()> attempt;
    } attempts[] = {
        {"outlook bar button", [&] { QTest::mouseClick(photoShow, Qt::LeftButton); }},
        {"project menu item", [&] { frame->action(19874)->trigger(); }},
        {"caption bar button", [&] { QTest::mouseClick(caption, Qt::LeftButton); }},
        {"project type command", [&] { frame->OnProjectType(19874); }},
        {"clear project folder command", [&] { frame->OnClearProjectFolder(); }},
        {"wizard restart", [&] { frame->OnRestartWizard(); }},
    };
    bool tried = false;
    QObject::connect(page->progressBar(), &QProgressBar::valueChanged, frame.get(), [&](int value) {
        if (value != 1 || tried)
            return;
        tried = true;
        EXPECT_TRUE(frame->RunUnderWay());
        for (unsigned id : {19871u, 19872u, 19873u, 19874u, unsigned(res::ID_CLEAR_PROJECT_FOLDER)})
            EXPECT_FALSE(frame->action(id)->isEnabled()) << id;
        EXPECT_FALSE(photoShow->isEnabled());
        EXPECT_FALSE(caption->isEnabled());
        SaveShot(*frame, "mainframe-while-writing.png");
        for (const auto& a : attempts) {
            SCOPED_TRACE(a.what);
            a.attempt();
            EXPECT_EQ(CurrentProject(), project);
            EXPECT_EQ(sheet->projectType(), 19872);
            EXPECT_EQ(sheet->currentPage(), page);
        }
        EXPECT_EQ(beeps, 2); // the two commands called past their disabled buttons
    });
    answer = platform::IDYES; // another project when the export is done
    sheet->button(QWizard::FinishButton)->click();
    ASSERT_TRUE(testwait::Until([this] { return page->runState == COutputPage::kIdle; }, 20000));
    EXPECT_TRUE(tried);
    // Whole: every photo written, and nothing asked but the question at the end.
    EXPECT_EQ(namesIn(outputFolder).size(), 12u);
    for (const auto& photo : photos) {
        const fs::path written = outputFolder / fs::path(photo->sourcePath).filename();
        EXPECT_EQ(readFile(written), readFile(photo->outputPath)) << written;
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Export completed: the photos are in " + outputFolder.string() +
                                                 ".  Do you want to do another project?"});
    EXPECT_EQ(CurrentProject(), project);

    // Done: the restart the page asked for happens (back to the page the sheet started on) and
    // the bar switches again.
    ASSERT_TRUE(testwait::Until([&] { return sheet->currentId() == sheet->startId(); }));
    EXPECT_FALSE(frame->RunUnderWay());
    EXPECT_TRUE(frame->action(19874)->isEnabled());
    EXPECT_TRUE(caption->isEnabled());
    QTest::mouseClick(photoShow, Qt::LeftButton);
    EXPECT_EQ(sheet->projectType(), 19874);
    SetBeepHandler(previousBeep);
}

// Closing the window while the export is written asks first: No lets it go on, Yes stops it after
// the file at hand and closes, with every file written whole and nothing more asked.
TEST_F(FinalRun, ClosingTheWindowDuringARunAsksWhetherToStopIt)
{
    platform::WriteProfileInt("Program", "start", 19872);
    addPhotosUpTo(12);
    auto frame = openInFrame();
    ASSERT_NE(page, nullptr);
    const std::string question = "Tessaline is still at work on this project. Do you want to stop it and close?";
    bool stillShown = true;
    QObject::connect(page->progressBar(), &QProgressBar::valueChanged, frame.get(), [&](int value) {
        if (value != 1 && value != 3)
            return;
        answer = value == 1 ? platform::IDNO : platform::IDYES;
        frame->close();
        stillShown = stillShown && frame->isVisible(); // the run ends first, either way
    });
    frame->wizard()->button(QWizard::FinishButton)->click();
    ASSERT_TRUE(testwait::Until([&] { return !frame->isVisible(); }, 20000));
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), question), 2);
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind("Export completed", 0) == 0; }),
              0);
    // The three photos before the stop, whole.
    EXPECT_EQ(namesIn(outputFolder), (std::set<std::string>{"Beach.JPG", "Dune.jpg", "Sea.jpg"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readFile(outputFolder / fs::path(photos[std::size_t(i)]->sourcePath).filename()), photoBytes(i)) << i;
}

// A folder that cannot be made is reported with the system's reason, and the page stays.
TEST_F(FinalRun, AFolderThatCannotBeMadeIsReportedWithTheReason)
{
    std::ofstream(root / "a file") << "not a folder";
    outputFolder = root / "a file" / "out";
    record().outputFolder = outputFolder.string();
    auto sheet = open(19872);
    finishAndWait(*sheet);
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to create folder " + outputFolder.string() + ": Not a directory"});
    EXPECT_TRUE(sheet->button(QWizard::FinishButton)->isEnabled());
    EXPECT_EQ(page->progressBar()->value(), page->progressBar()->minimum()); // a failed run is no full bar
}

// A folder given relative to nothing is refused before anything is written anywhere, and a bar
// left full by an earlier run is empty when the page is entered again.
TEST_F(FinalRun, AFolderThatIsNoFullPathIsRefused)
{
    const fs::path workingDirectory = fs::current_path();
    fs::current_path(root);
    auto sheet = open(19872);
    auto* folder = page->findChild<QComboBox*>(QString::number(res::IDC_OUTPUT_FOLDER));
    folder->lineEdit()->selectAll();
    QTest::keyClicks(folder->lineEdit(), "relout/sub");
    QTest::mouseClick(sheet->button(QWizard::FinishButton), Qt::LeftButton);
    EXPECT_EQ(messages, std::vector<std::string>{"\"relout/sub\" is not a full folder path. Enter the whole path of "
                                                 "the folder, beginning with \"/\", or choose it with Browse."});
    EXPECT_EQ(page->runState, COutputPage::kIdle);
    EXPECT_FALSE(fs::exists(root / "relout"));
    fs::current_path(workingDirectory);

    messages.clear();
    answer = platform::IDYES;
    folder->lineEdit()->selectAll();
    QTest::keyClicks(folder->lineEdit(), QString::fromStdString(outputFolder.string()));
    finishAndWait(*sheet);
    EXPECT_EQ(page->progressBar()->value(), 3);
    page->OnSetActive(); // the page shown again, as after going through the wizard once more
    EXPECT_EQ(page->progressBar()->value(), page->progressBar()->minimum());
}

// Every photo taken out on Step 5: each final page says there is nothing to write, on Finish and
// on Preview, and neither writes, saves, mails nor plays anything.
TEST_F(FinalRun, WithNoPhotosLeftNothingIsWrittenAndTheUserIsTold)
{
    CommandStub mail(root / "bin", "xdg-email", 0);
    record().toBanner = 1; // a text banner needs no image
    taskAnswer = 101;
    answer = platform::IDYES;
    const struct {
        int type;
        bool preview;
        const char* message;
    } cases[] = {
        {19871, false, "There are no photos to send. Add photos in Step 2 (Add Photos) first."},
        {19872, false, "There are no photos to export. Add photos in Step 2 (Add Photos) first."},
        {19873, true, "There are no photos to show in the slide show. Add photos in Step 2 (Add Photos) first."},
        {19874, true, "There are no photos to show in the photo browser. Add photos in Step 2 (Add Photos) first."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        useProjectPhotos();
        auto sheet = std::make_unique<CMySheet>(0xE000, nullptr, 0);
        sheet->AddPagesForType(c.type);
        sheet->setStartId(kSequencePageId);
        sheet->resize(720, 560);
        sheet->show();
        auto* list = sheet->currentPage()->findChild<QListWidget*>(QString::number(res::IDC_PHOTO_LIST));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(testwait::Until([&] { return list->count() == 3; }));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QTest::mouseClick(sheet->currentPage()->findChild<QPushButton*>(QString::number(res::IDC_REMOVE_PHOTOS)),
                          Qt::LeftButton);
        ASSERT_EQ(list->count(), 0);
        QTest::mouseClick(sheet->button(QWizard::NextButton), Qt::LeftButton);
        page = qobject_cast<COutputPage*>(sheet->currentPage());
        ASSERT_NE(page, nullptr);

        messages.clear();
        mainWindow.posted.clear();
        QTest::mouseClick(sheet->button(QWizard::FinishButton), Qt::LeftButton);
        QTest::qWait(50); // a run started anyway would be at work by now
        ASSERT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_EQ(page->runState, COutputPage::kIdle);
        EXPECT_TRUE(sheet->button(QWizard::FinishButton)->isEnabled());
        if (c.preview) {
            messages.clear();
            QTest::mouseClick(page->findChild<QPushButton*>(QString::number(res::IDC_PREVIEW)), Qt::LeftButton);
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
            EXPECT_EQ(page->runState, COutputPage::kIdle);
        }
        EXPECT_FALSE(fs::exists(outputFolder));
        EXPECT_FALSE(fs::exists(projectFile("Trip")));
        EXPECT_TRUE(mainWindow.posted.empty());
        EXPECT_TRUE(mainWindow.mailed.empty());
        EXPECT_TRUE(mail.arguments().empty());
        EXPECT_EQ(ProjectClosedFlag, 0);
    }
}
