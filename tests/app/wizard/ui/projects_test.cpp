// Several projects one after another in the program's own window, as a user makes them: what each
// project's steps list, write and store is its own and nothing of the project before.
#include "app/shell/ui/StaticControls.h"
#include "app/base/AppGlobals.h"
#include "app/document/CImageDoc.h"
#include "app/image/FileTypeTable.h"
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/shell/projectsettings.h"
#include "app/shell/ui/CHistoryCombo.h"
#include "app/shell/ui/FileDropList.h"
#include "app/shell/ui/Bars.h"
#include "app/shell/ui/CMainFrame.h"
#include "app/wizard/CreateFixRun.h"
#include "app/wizard/projectfiles.h"
#include "app/wizard/ui/CFromPage.h"
#include "app/wizard/ui/COutputPage.h"
#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/CResizePage.h"
#include "app/wizard/ui/CSequencePage.h"
#include "app/wizard/ui/CStylePage.h"
#include "app/wizard/ui/CToPage.h"
#include "app/wizard/ui/CWelcomePage.h"
#include "app/wizard/ui/CWelcomePage1.h"
#include "app/wizard/ui/InstallWizard.h"
#include "platform/files.h"

#include "../project_fixture.h"
#include "wizard_ui_support.h"

#include "tests/support/window_waits.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace app;

namespace {

using Names = std::vector<std::string>;

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

Names labelsOf(const QListWidget* list)
{
    Names out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->text().toStdString());
    return out;
}

Names fileNamesOf(const std::string& photoList)
{
    Names out;
    for (const std::string& path : SplitPhotoList(photoList))
        out.push_back(fs::path(path).filename().string());
    return out;
}

class ProjectsInTheProgram : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // Every new project frames small pictures quickly and makes no shortcut.
        platform::WriteProfileInt("Background", "x", 160);
        platform::WriteProfileInt("Background", "y", 120);
        platform::WriteProfileInt("Layout", "type", 1);
        platform::WriteProfileInt("To", "shortcut", 0);
        platform::WriteProfileInt("Program", "start", 19874);
        TestApplication();
        BuildFileTypeTable();
        ProjectClosedFlag = 0;
        answer = platform::IDYES;
        platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return answer;
        });
        platform::SetTaskDialogHandler([this](const platform::TaskDialogRequest& request) {
            messages.push_back(request.instruction);
            return taskAnswer;
        });
        InstallWizard();
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->LoadFrame());
        frame->resize(1100, 800);
        frame->show();
        ASSERT_TRUE(testwait::Until([&] { return frame->wizard() != nullptr; }));
        sheet = frame->wizard();
    }
    void TearDown() override
    {
        CFromPage::SetOpenFilesChooser(nullptr);
        ProjectClosedFlag = 1; // the frame closes without asking
        frame.reset();
        ProjectClosedFlag = 0;
        FreeFileTypeTable();
        ProjectFixture::TearDown();
    }

    // Tiny photos of one colour each, named as given, in a folder of the camera.
    std::vector<std::string> photos(const std::string& folder, const Names& names)
    {
        std::vector<std::string> paths;
        int hue = 0;
        for (const std::string& name : names) {
            const fs::path path = root / "camera" / folder / name;
            fs::create_directories(path.parent_path());
            QImage picture(24, 18, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv((hue += 47) % 360, 200, 220));
            EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "JPG"));
            paths.push_back(path.string());
        }
        return paths;
    }
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        ASSERT_TRUE(testwait::Until([&] { return !sheet->RunUnderWay(); }, 20000));
        QApplication::processEvents();
    }
    void next()
    {
        sheet->button(QWizard::NextButton)->click();
        settle();
    }
    void back()
    {
        sheet->button(QWizard::BackButton)->click();
        settle();
    }
    // From the welcome page: the project named, new or reopened, and Next.
    void startProject(const std::string& name, bool reopen)
    {
        ASSERT_EQ(sheet->currentId(), kWelcomePageId);
        CWelcomePage* welcome = sheet->welcomePage();
        welcome->findChild<QRadioButton*>(QString::number(reopen ? res::IDC_UPDATE_PROJECT : res::IDC_NEW_PROJECT))
            ->setChecked(true);
        welcome->findChild<CHistoryCombo*>(QString::number(res::IDC_PROJECT_NAME))
            ->setEditText(QString::fromStdString(name));
        next();
        ASSERT_EQ(sheet->currentId(), kOutputRequirementsPageId);
        ASSERT_EQ(record().projectName, name);
        record().outputFolder = (root / ("out-" + name)).string();
    }
    void addPhotos(const std::vector<std::string>& files)
    {
        CFromPage::SetOpenFilesChooser([files](const std::string&, int&, std::vector<std::string>& out) {
            out = files;
            return true;
        });
        sheet->addPhotosPage()->findChild<QPushButton*>(QString::number(res::IDC_ADD_PHOTOS))->click();
    }
    // Next from Add Photos through Style to Create and Fix, whose run ends.
    void toCreateAndFix()
    {
        ASSERT_EQ(sheet->currentId(), kAddPhotosPageId);
        next();
        next();
        ASSERT_EQ(sheet->currentId(), kCreateAndFixPageId);
    }
    // Finish on the final page, the run to its end, and the answer to what next.
    void finish()
    {
        ASSERT_EQ(sheet->currentId(), kFinalPageId);
        auto* page = qobject_cast<COutputPage*>(sheet->currentPage());
        ASSERT_NE(page, nullptr);
        sheet->button(QWizard::FinishButton)->click();
        ASSERT_TRUE(testwait::Until([&] { return page->runState == COutputPage::kIdle; }, 20000));
        ASSERT_TRUE(testwait::Until([&] { return sheet->currentId() == kWelcomePageId; }));
    }
    Names addPhotosList() const { return labelsOf(sheet->addPhotosPage()->photoList()); }
    Names createAndFixList() const { return labelsOf(sheet->createAndFixPage()->resultList()); }
    Names sequenceList() const { return labelsOf(sheet->sequencePage()->photoList()); }
    fs::path resizeFolderOf(const std::string& project) const
    {
        return fs::path(GetProjectWorkFolder(project)) / "Resize";
    }
    // Each framed file of the project with its contents and when it was written.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> framedFiles(const std::string& project) const
    {
        std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
        for (const std::string& name : namesIn(resizeFolderOf(project))) {
            const fs::path path = resizeFolderOf(project) / name;
            files[name] = {platform::ReadFileBytes(path.string()).value_or(""), fs::last_write_time(path)};
        }
        return files;
    }

    std::unique_ptr<CMainFrame> frame;
    CMySheet* sheet = nullptr;
    int taskAnswer = 101; // "Start another project"
};

} // namespace

// A photo show run to its end and reopened, an export made next, then a one-photo project
// left with Back before the export is opened again.
TEST_F(ProjectsInTheProgram, EachProjectListsWritesAndStoresOnlyItsOwnPhotos)
{
    const Names show = {"a1.jpg", "a2.jpg", "a3.jpg"};
    startProject("Show", false);
    next();
    addPhotos(photos("show", show));
    toCreateAndFix();
    EXPECT_EQ(createAndFixList(), show);
    next();
    EXPECT_EQ(sequenceList(), show);
    next();
    finish(); // "Start another project"
    EXPECT_EQ(namesIn(root / "out-Show").count("a2.jpg"), 1u);

    startProject("Show", true);
    next();
    EXPECT_EQ(addPhotosList(), show);
    toCreateAndFix();
    EXPECT_EQ(createAndFixList(), show);
    const auto showFramed = framedFiles("Show");
    ASSERT_EQ(showFramed.size(), 3u);
    frame->OnRestartWizard(); // what "Start another project" asks of the main window
    frame->OnProjectType(19872);
    ASSERT_EQ(sheet->projectType(), 19872);

    // One photo shares its name with one of the show, from another folder.
    const Names exported = {"b1.jpg", "b2.jpg", "a1.jpg", "b3.jpg"};
    startProject("Export", false);
    // Nothing of the show is left in the steps, nor in the record.
    EXPECT_TRUE(createAndFixList().empty());
    EXPECT_TRUE(sequenceList().empty());
    EXPECT_TRUE(record().photos.empty());
    EXPECT_FALSE(sheet->addPhotosPage()->queueRunning());
    next();
    addPhotos(photos("export", exported));
    EXPECT_EQ(addPhotosList(), exported);
    toCreateAndFix();
    EXPECT_EQ(createAndFixList(), exported);
    SaveShot(*frame, "projects-second-createfix.png");
    // Recreate of every listed photo writes none of the show's framed files.
    sheet->createAndFixPage()->resultList()->selectAll();
    sheet->createAndFixPage()->findChild<QPushButton*>(QString::number(res::IDC_RECREATE))->click();
    settle();
    EXPECT_EQ(framedFiles("Show"), showFramed);
    next();
    EXPECT_EQ(sequenceList(), exported);
    next();
    finish(); // "Export completed.  Do you want to do another project?" Yes
    EXPECT_EQ(namesIn(root / "out-Export"), std::set<std::string>(exported.begin(), exported.end()));
    // What the program reads back after a restart.
    ProjectSettings stored;
    ASSERT_TRUE(LoadProjectFile(stored, "Export", 0));
    EXPECT_EQ(fileNamesOf(stored.sourcePathList), exported);
    EXPECT_EQ(fileNamesOf(stored.workingFileList), exported);
    EXPECT_EQ(fileNamesOf(stored.framedFileList), exported);
    for (const std::string& framed : SplitPhotoList(stored.framedFileList))
        EXPECT_EQ(fs::path(framed).parent_path(), resizeFolderOf("Export"));
    ProjectSettings storedShow;
    ASSERT_TRUE(LoadProjectFile(storedShow, "Show", 0));
    EXPECT_EQ(fileNamesOf(storedShow.sourcePathList), show);
    EXPECT_EQ(fileNamesOf(storedShow.framedFileList), show);

    startProject("Single", false);
    next();
    addPhotos(photos("single", {"c1.jpg"}));
    toCreateAndFix();
    EXPECT_EQ(createAndFixList(), Names{"c1.jpg"});
    for (int step = kCreateAndFixPageId; step > kWelcomePageId; --step)
        back();
    startProject("Export", true);
    next();
    EXPECT_EQ(addPhotosList(), exported);
    toCreateAndFix();
    EXPECT_EQ(createAndFixList(), exported);
    next();
    EXPECT_EQ(sequenceList(), exported);
}

// After a one-photo project left with Back: ten photos aborted in the middle of their run, one
// of them framed and then taken out, one that cannot be read skipped, and Back and Next.
TEST_F(ProjectsInTheProgram, AbortThenBackAndNextListsEachPhotoOnce)
{
    // Skip All for the photo there that cannot be read holds for that project only.
    taskAnswer = 101;
    startProject("One", false);
    next();
    std::vector<std::string> one = photos("one", {"solo.jpg", "bad.jpg"});
    std::ofstream(one[1], std::ios::trunc) << "not a picture";
    addPhotos(one);
    toCreateAndFix();
    EXPECT_EQ(createAndFixList(), Names{"solo.jpg"});
    taskAnswer = 100; // "Skip it"
    for (int step = kCreateAndFixPageId; step > kWelcomePageId; --step)
        back();

    Names names = {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg", "p7.jpg", "p8.jpg", "p9.jpg",
                   "p10.jpg"};
    startProject("Ten", false);
    messages.clear();
    next();
    const std::vector<std::string> files = photos("ten", names);
    std::ofstream(files[4], std::ios::trunc) << "not a picture";
    addPhotos(files);
    CResizePage* step = sheet->createAndFixPage();
    auto* progress = step->findChild<QProgressBar*>(QString::number(res::IDC_CREATE_PROGRESS));
    bool aborted = false;
    QObject::connect(progress, &QProgressBar::valueChanged, step, [&](int value) {
        if (value == 3 && !aborted) {
            aborted = true;
            step->findChild<QPushButton*>(QString::number(res::IDC_CREATE_ABORT))->click();
        }
    });
    toCreateAndFix();
    ASSERT_TRUE(aborted);
    EXPECT_EQ(step->statusLine()->GetWindowText(), "Abort");
    // The workers may have framed photos ahead of the abort: those are listed after the first
    // three, in the project's order, and the photo that cannot be read never is.
    const Names stopped = createAndFixList();
    ASSERT_GE(stopped.size(), 3u);
    EXPECT_EQ(Names(stopped.begin(), stopped.begin() + 3), Names(names.begin(), names.begin() + 3));
    Names ahead(names.begin() + 3, names.end());
    ahead.erase(ahead.begin() + 1); // p5 cannot be read
    auto place = ahead.begin();
    for (auto listed = stopped.begin() + 3; listed != stopped.end(); ++listed) {
        place = std::find(place, ahead.end(), *listed);
        ASSERT_NE(place, ahead.end()) << *listed << " is listed out of its place";
    }

    back();
    back();
    EXPECT_EQ(addPhotosList(), names);
    CFromPage* add = sheet->addPhotosPage();
    add->photoList()->clearSelection();
    add->photoList()->item(1)->setSelected(true);
    add->findChild<QPushButton*>(QString::number(res::IDC_REMOVE_PHOTOS))->click();
    names.erase(names.begin() + 1);
    EXPECT_EQ(addPhotosList(), names);
    toCreateAndFix();
    EXPECT_EQ(step->statusLine()->GetWindowText(), "Done (1 skipped)");
    EXPECT_EQ(messages, Names{files[4] + " can not be processed.  Do you want to skip, retry, or cancel the process?"});
    Names made = names;
    made.erase(made.begin() + 3); // p5 cannot be read
    EXPECT_EQ(createAndFixList(), made);

    back();
    back();
    EXPECT_EQ(addPhotosList(), names);
    toCreateAndFix();
    EXPECT_EQ(createAndFixList(), made);
    next();
    ASSERT_EQ(sheet->currentId(), kSequencePageId);
    EXPECT_EQ(sequenceList(), made);
}

// A project chosen on the welcome page opens as the type it was made for, whatever the side bar
// showed: the header, the side bar's choice and the final step follow it.
TEST_F(ProjectsInTheProgram, AProjectOpensAsItsOwnType)
{
    frame->OnProjectType(19872);
    ASSERT_EQ(sheet->projectType(), 19872);
    startProject("Trip", false);
    frame->OnProjectType(19874);
    ASSERT_EQ(sheet->projectType(), 19874);
    ASSERT_EQ(sheet->currentId(), kWelcomePageId);
    EXPECT_EQ(frame->captionBar()->buttonText(), "Create Photo Show");

    startProject("Trip", true);
    EXPECT_EQ(sheet->projectType(), 19872);
    EXPECT_EQ(frame->captionBar()->buttonText(), "Export Photos");
    EXPECT_NE(qobject_cast<CToPage*>(sheet->finalPage()), nullptr);
    EXPECT_EQ(platform::GetProfileInt("Program", "start", 0), 19872);

    // A new project is of the type the side bar shows.
    for (int step = sheet->currentId(); step > kWelcomePageId; --step)
        back();
    frame->OnProjectType(19873);
    startProject("Show", false);
    EXPECT_EQ(sheet->projectType(), 19873);
    ProjectSettings stored;
    ASSERT_TRUE(LoadProjectFile(stored, "Show", 0));
    EXPECT_EQ(stored.projectType, 19873);
}

// "Do you want to do another project?" Yes after an export, then Enter on the welcome page and on
// whatever it asks: the finished project is reopened, never started anew over itself.
TEST_F(ProjectsInTheProgram, AfterAnExportTheWelcomePageReopensTheFinishedProject)
{
    frame->OnProjectType(19872);
    ASSERT_EQ(sheet->projectType(), 19872);
    startProject("Done", false);
    next();
    addPhotos(photos("done", {"d1.jpg", "d2.jpg"}));
    toCreateAndFix();
    next();
    next();
    finish();
    auto* welcome = sheet->welcomePage();
    EXPECT_TRUE(welcome->findChild<QRadioButton*>(QString::number(res::IDC_UPDATE_PROJECT))->isChecked());
    EXPECT_EQ(welcome->findChild<CHistoryCombo*>(QString::number(res::IDC_PROJECT_NAME))->currentText(), "Done");

    platform::SetTaskDialogHandler([this](const platform::TaskDialogRequest& request) {
        messages.push_back(request.instruction);
        return request.defaultButton;
    });
    next();
    ASSERT_EQ(sheet->currentId(), kOutputRequirementsPageId);
    EXPECT_EQ(record().projectName, "Done");
    EXPECT_EQ(fileNamesOf(record().sourcePathList), (Names{"d1.jpg", "d2.jpg"}));
    EXPECT_EQ(namesIn(resizeFolderOf("Done")), (std::set<std::string>{"d1.jpg", "d2.jpg"}));
    EXPECT_FALSE(fs::exists(trash / "files" / "Done"));
}

namespace {

// A project changed on one of the steps, the program closed and started again, and the project
// reopened: what the user changed is what the project holds.
class ClosingTheProgram : public ProjectsInTheProgram {
protected:
    // Closes the main window as its close button does, answering the save question with `answer`.
    void closeProgram(int answer)
    {
        messages.clear();
        platform::SetMessageBoxHandler([this, answer](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return answer;
        });
        frame->close();
        ASSERT_TRUE(testwait::Until([&] { return frame->wizard() == nullptr; }));
        platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return platform::IDYES;
        });
    }
    // The program started again, on its welcome page.
    void restartProgram()
    {
        frame.reset();
        ProjectClosedFlag = 0;
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->LoadFrame());
        frame->resize(1100, 800);
        frame->show();
        ASSERT_TRUE(testwait::Until([&] { return frame->wizard() != nullptr; }));
        sheet = frame->wizard();
    }
    // The program started again, and the project reopened from the welcome page.
    void restartAndReopen(const std::string& name)
    {
        restartProgram();
        startProject(name, true);
    }
    // Step 4's View and Edit, the fix, and back to the thumbnails, where the fixed photo is written.
    void fixOnStepFour(unsigned fix)
    {
        for (unsigned id : { res::IDC_VIEW_AND_EDIT, fix, res::IDC_VIEW_AND_EDIT })
            sheet->createAndFixPage()->findChild<QPushButton*>(QString::number(id))->click();
    }
    bool askedToSave() const
    {
        return std::count(messages.begin(), messages.end(), "Do you want to save the project?") == 1;
    }
    template <class T> T* control(QWidget* page, unsigned id) const
    {
        return page->findChild<T*>(QString::number(id));
    }
};

// Where the photo lies on its framed picture (a mat of one light colour): its width and height.
QSize photoOnMat(const fs::path& framed)
{
    const QImage picture(QString::fromStdString(framed.string()));
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    return box.size();
}

} // namespace

TEST_F(ClosingTheProgram, EveryChangeIsOfferedForSavingAndComesBackWithTheProject)
{
    startProject("Trip", false);
    next();
    const std::vector<std::string> files = photos("trip", {"t1.jpg", "t2.jpg", "t3.jpg"});
    addPhotos({files[0], files[1]});

    // Photos added on Step 2.
    closeProgram(platform::IDYES);
    EXPECT_TRUE(askedToSave());
    restartAndReopen("Trip");
    next();
    EXPECT_EQ(addPhotosList(), (Names{"t1.jpg", "t2.jpg"}));

    // A frame width typed on Step 1.
    back();
    ASSERT_EQ(sheet->currentId(), kOutputRequirementsPageId);
    auto* width = control<QLineEdit>(sheet->outputRequirementsPage(), res::IDC_FRAME_WIDTH);
    EXPECT_EQ(width->text(), "160");
    width->selectAll();
    QTest::keyClicks(width, "140");
    closeProgram(platform::IDYES);
    EXPECT_TRUE(askedToSave());
    restartAndReopen("Trip");
    EXPECT_EQ(record().resolutionX, 140);
    EXPECT_EQ(control<QLineEdit>(sheet->outputRequirementsPage(), res::IDC_FRAME_WIDTH)->text(), "140");

    // The third photo dragged first on Step 5.
    next();
    addPhotos({files[2]});
    toCreateAndFix();
    next();
    ASSERT_EQ(sheet->currentId(), kSequencePageId);
    QListWidget* list = sheet->sequencePage()->photoList();
    const auto mouse = [list](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    };
    const QPoint from = list->visualItemRect(list->item(2)).center();
    const QPoint to = list->visualItemRect(list->item(0)).center();
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    ASSERT_EQ(sequenceList(), (Names{"t3.jpg", "t1.jpg", "t2.jpg"}));
    closeProgram(platform::IDYES);
    EXPECT_TRUE(askedToSave());
    restartAndReopen("Trip");
    next();
    toCreateAndFix();
    next();
    EXPECT_EQ(sequenceList(), (Names{"t3.jpg", "t1.jpg", "t2.jpg"}));
    const fs::path framed = resizeFolderOf("Trip") / "t1.jpg";
    const QSize before = photoOnMat(framed);
    ASSERT_GT(before.width(), before.height());
    closeProgram(platform::IDYES);

    // A photo turned on Step 2 in a later run of the program, after Step 4 framed it as it was.
    restartAndReopen("Trip");
    next();
    CFromPage* add = sheet->addPhotosPage();
    ASSERT_EQ(add->photoList()->count(), 3);
    add->photoList()->clearSelection();
    add->photoList()->findItems("t1.jpg", Qt::MatchExactly).front()->setSelected(true);
    control<QPushButton>(add, res::IDC_ROTATE_RIGHT)->click();
    closeProgram(platform::IDYES);
    EXPECT_TRUE(askedToSave());
    restartAndReopen("Trip");
    next();
    toCreateAndFix();
    EXPECT_EQ(createAndFixList(), (Names{"t3.jpg", "t1.jpg", "t2.jpg"}));
    EXPECT_EQ(photoOnMat(framed), before.transposed());
    closeProgram(platform::IDYES);

    // Nothing changed: no question, and the project file stays as it was.
    restartAndReopen("Trip");
    const std::string stored = platform::ReadFileBytes(projectFile("Trip")).value_or("");
    closeProgram(platform::IDYES);
    EXPECT_FALSE(askedToSave());
    EXPECT_EQ(platform::ReadFileBytes(projectFile("Trip")).value_or(""), stored);
}

// A saved project whose photo was fixed on Step 4 is framed again after a change on Step 1 (the
// user agreeing to lose the fix), and the program is closed answering No to saving: the refused
// run's frames do not outlive it, and the saved frame comes back with its fix. The reopened
// project has its saved size and takes that frame up as it is.
TEST_F(ClosingTheProgram, NoToSavingGivesBackTheSavedFramesAndTheirFixes)
{
    startProject("Trip", false);
    next();
    addPhotos(photos("trip", { "t1.jpg" }));
    toCreateAndFix();
    const fs::path framed = resizeFolderOf("Trip") / "t1.jpg";
    const QSize saved = QImage(QString::fromStdString(framed.string())).size();
    ASSERT_EQ(saved.width(), 160);
    CResizePage* step = sheet->createAndFixPage();
    const auto click = [&step](unsigned id) { step->findChild<QPushButton*>(QString::number(id))->click(); };
    click(res::IDC_VIEW_AND_EDIT);
    click(res::IDC_FIX_NEGATIVE);
    click(res::IDC_VIEW_AND_EDIT); // back to the thumbnails: the fixed photo is written
    const std::string fixed = platform::ReadFileBytes(framed.string()).value_or("");
    ASSERT_FALSE(fixed.empty());
    ASSERT_EQ(record().fixedFiles, std::set<std::string> { framed.string() });
    closeProgram(platform::IDYES);

    restartAndReopen("Trip");
    auto* width = control<QLineEdit>(sheet->outputRequirementsPage(), res::IDC_FRAME_WIDTH);
    width->selectAll();
    QTest::keyClicks(width, "320");
    next();
    toCreateAndFix();
    ASSERT_EQ(QImage(QString::fromStdString(framed.string())).width(), 320) << "the run framed it at the new size";
    ASSERT_TRUE(record().fixedFiles.empty()) << "the user agreed to lose the fix";
    closeProgram(platform::IDNO);
    EXPECT_TRUE(askedToSave());

    restartAndReopen("Trip");
    EXPECT_EQ(control<QLineEdit>(sheet->outputRequirementsPage(), res::IDC_FRAME_WIDTH)->text(), "160");
    EXPECT_EQ(platform::ReadFileBytes(framed.string()).value_or(""), fixed);
    EXPECT_EQ(record().fixedFiles, std::set<std::string> { framed.string() });
    next();
    toCreateAndFix();
    EXPECT_EQ(createAndFixList(), (Names { "t1.jpg" }));
    EXPECT_EQ(platform::ReadFileBytes(framed.string()).value_or(""), fixed);
    EXPECT_EQ(record().fixedFiles, std::set<std::string> { framed.string() });
    // Nothing stays kept once the frames are as saved.
    EXPECT_FALSE(fs::exists(resizeFolderOf("Trip").string() + " as saved"));
}

// A saved project reopened in a later run of the program: what Step 4 then writes over its framed
// files (a second fix of a photo fixed before, Recreate) is a change offered for saving, and
// once saved it is what the project reopens with.
TEST_F(ClosingTheProgram, FramesWrittenAfterAReopenAreOfferedForSavingAndKept)
{
    startProject("Trip", false);
    next();
    addPhotos(photos("trip", { "t1.jpg" }));
    toCreateAndFix();
    const fs::path framed = resizeFolderOf("Trip") / "t1.jpg";
    // The framed file's contents, told apart by their hash (a picture's bytes make a long message).
    const auto contents
        = [&framed] { return std::hash<std::string> {}(platform::ReadFileBytes(framed.string()).value_or("")); };
    const auto click
        = [this](unsigned id) { sheet->createAndFixPage()->findChild<QPushButton*>(QString::number(id))->click(); };
    const auto fix = [&click](unsigned id) {
        click(res::IDC_VIEW_AND_EDIT);
        click(id);
        click(res::IDC_VIEW_AND_EDIT); // back to the thumbnails: the fixed photo is written
    };
    fix(res::IDC_FIX_NEGATIVE);
    closeProgram(platform::IDYES);
    const std::size_t firstFix = contents();
    ASSERT_TRUE(fs::file_size(framed) > 0);

    const struct {
        const char* road;
        std::function<void()> write;
    } roads[] = {
        { "a second fix", [&] { fix(res::IDC_FIX_BLACK_AND_WHITE); } },
        { "Recreate",
            [&] {
                QListWidget* list = sheet->createAndFixPage()->resultList();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
                ASSERT_TRUE(list->item(0)->isSelected());
                click(res::IDC_RECREATE);
                settle();
            } },
    };
    std::size_t before = firstFix;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        restartAndReopen("Trip");
        next();
        toCreateAndFix();
        ASSERT_EQ(contents(), before);
        road.write();
        const std::size_t written = contents();
        ASSERT_NE(written, before);
        closeProgram(platform::IDYES);
        EXPECT_TRUE(askedToSave());

        restartAndReopen("Trip");
        EXPECT_EQ(contents(), written) << "the reopened project has the frame as it was saved";
        closeProgram(platform::IDYES);
        before = written;
    }
}

// A project framed with CROP PHOTO FOR BEST FIT and a photo fixed on Step 4. On Step 3 the picture
// frame layout, its Picture panel set (Center, offsets 10 and 10), and the first layout again:
// Next asks nothing and frames nothing again, neither then nor after the project was saved and
// opened again. The fixed photo keeps its fix.
TEST_F(ClosingTheProgram, AStyleTakenAwayAndBackKeepsTheFix)
{
    platform::WriteProfileInt("Layout", "type", 0);
    startProject("Send", false);
    next();
    addPhotos(photos("send", { "s1.jpg" }));
    toCreateAndFix();
    const fs::path framed = resizeFolderOf("Send") / "s1.jpg";
    fixOnStepFour(res::IDC_FIX_NEGATIVE);
    const std::string fixed = platform::ReadFileBytes(framed.string()).value_or("");
    ASSERT_FALSE(fixed.empty());
    ASSERT_EQ(record().fixedFiles, std::set<std::string> { framed.string() });

    back();
    ASSERT_EQ(sheet->currentId(), kStylePageId);
    CStylePage* style = sheet->stylePage();
    control<QAbstractButton>(style, res::IDC_LAYOUT_FRAME)->click();
    control<QAbstractButton>(style, res::IDC_PANEL_PICTURE)->click();
    control<QAbstractButton>(style, res::IDC_PICTURE_CENTER)->click();
    for (unsigned offset : { res::IDC_PICTURE_OFFSET_X, res::IDC_PICTURE_OFFSET_Y }) {
        auto* edit = control<QLineEdit>(style, offset);
        edit->selectAll();
        QTest::keyClicks(edit, "10");
    }
    control<QAbstractButton>(style, res::IDC_PANEL_LAYOUT)->click();
    control<QAbstractButton>(style, res::IDC_LAYOUT_CROP)->click();
    messages.clear();
    next();
    EXPECT_EQ(sheet->currentId(), kCreateAndFixPageId);
    EXPECT_EQ(messages, Names {});
    EXPECT_EQ(platform::ReadFileBytes(framed.string()).value_or(""), fixed);
    closeProgram(platform::IDYES);

    restartAndReopen("Send");
    next();
    next();
    ASSERT_EQ(sheet->currentId(), kStylePageId);
    messages.clear();
    next();
    EXPECT_EQ(sheet->currentId(), kCreateAndFixPageId);
    EXPECT_EQ(messages, Names {});
    EXPECT_EQ(platform::ReadFileBytes(framed.string()).value_or(""), fixed);
    EXPECT_EQ(record().fixedFiles, std::set<std::string> { framed.string() });
}

// Photos that Step 4 skipped keep their places among the others when the project is opened again.
TEST_F(ClosingTheProgram, AProjectReopensWithItsPhotosInTheirOrder)
{
    startProject("Order", false);
    next();
    const Names names = { "p21.jpg", "p22.jpg", "p23.jpg", "p24.jpg" };
    const std::vector<std::string> files = photos("order", names);
    for (int unreadable : { 1, 2 })
        std::ofstream(files[unreadable], std::ios::trunc) << "not a picture";
    addPhotos(files);
    taskAnswer = 101; // Skip All
    toCreateAndFix();
    ASSERT_EQ(createAndFixList(), (Names { "p21.jpg", "p24.jpg" }));
    next();
    ASSERT_EQ(sheet->currentId(), kSequencePageId);
    closeProgram(platform::IDYES);

    restartAndReopen("Order");
    next();
    EXPECT_EQ(addPhotosList(), names);
}

// Reopened, Step 3: another layout, and No to framing the fixed photo again, which brings the
// old style back; then Step 4, where the unreadable photo is skipped. Nothing changed: closing
// asks nothing, and the project file stays as it was.
TEST_F(ClosingTheProgram, AStyleChangeTakenBackLeavesNothingToSave)
{
    startProject("Kept", false);
    next();
    const std::vector<std::string> files = photos("kept", { "k1.jpg", "k2.jpg" });
    std::ofstream(files[1], std::ios::trunc) << "not a picture";
    addPhotos(files);
    taskAnswer = 101; // Skip All
    toCreateAndFix();
    fixOnStepFour(res::IDC_FIX_NEGATIVE);
    ASSERT_EQ(record().fixedFiles.size(), 1u);
    closeProgram(platform::IDYES);

    restartAndReopen("Kept");
    const std::string stored = platform::ReadFileBytes(projectFile("Kept")).value_or("");
    next();
    next();
    ASSERT_EQ(sheet->currentId(), kStylePageId);
    CStylePage* style = sheet->stylePage();
    control<QAbstractButton>(style, res::IDC_LAYOUT_CROP)->click();
    platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return text.find("fixes made to them there are lost") != std::string::npos ? platform::IDNO : platform::IDYES;
    });
    messages.clear();
    next();
    ASSERT_EQ(sheet->currentId(), kStylePageId);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("fixes made to them there are lost"), std::string::npos);
    EXPECT_TRUE(control<QAbstractButton>(style, res::IDC_LAYOUT_FIT)->isChecked());
    next();
    ASSERT_EQ(sheet->currentId(), kCreateAndFixPageId);
    closeProgram(platform::IDYES);
    EXPECT_FALSE(askedToSave());
    EXPECT_EQ(platform::ReadFileBytes(projectFile("Kept")).value_or(""), stored);
}

// The final page's settings, typed and not yet used by a run, are kept when the program closes.
TEST_F(ClosingTheProgram, TheFinalPagesSettingsAreKept)
{
    startProject("Show", false);
    next();
    addPhotos(photos("show", {"s1.jpg"}));
    toCreateAndFix();
    next();
    next();
    ASSERT_EQ(sheet->currentId(), kFinalPageId);
    auto* title = control<QLineEdit>(sheet->finalPage(), res::IDC_BANNER_TITLE);
    title->selectAll();
    QTest::keyClicks(title, "Summer");
    closeProgram(platform::IDYES);
    EXPECT_TRUE(askedToSave());
    restartAndReopen("Show");
    EXPECT_EQ(record().title, "Summer");
}

// "Save Project" stores what the step on show holds and has not given the project yet.
TEST_F(ClosingTheProgram, SaveProjectKeepsWhatTheStepShows)
{
    startProject("Saved", false);
    auto* width = control<QLineEdit>(sheet->outputRequirementsPage(), res::IDC_FRAME_WIDTH);
    width->selectAll();
    QTest::keyClicks(width, "150");
    frame->action(res::ID_SAVE_PROJECT)->trigger();
    ProjectSettings stored;
    ASSERT_EQ(LoadProjectFile(stored, "Saved", 0), 1);
    EXPECT_EQ(stored.resolutionX, 150);

    next();
    addPhotos(photos("saved", {"v1.jpg", "v2.jpg"}));
    frame->action(res::ID_SAVE_PROJECT)->trigger();
    ASSERT_EQ(LoadProjectFile(stored, "Saved", 0), 1);
    EXPECT_EQ(fileNamesOf(stored.sourcePathList), (Names{"v1.jpg", "v2.jpg"}));
    // The thumbnails go on being made.
    EXPECT_TRUE(sheet->addPhotosPage()->queueRunning());
}

namespace {

// The middle of a framed picture, where the photo lies.
QRgb middleOf(const fs::path& framed)
{
    const QImage picture(QString::fromStdString(framed.string()));
    return picture.isNull() ? 0 : picture.pixel(picture.width() / 2, picture.height() / 2);
}

// Whether one colour is the other's negative, as a JPEG written again keeps it.
bool isNegativeOf(QRgb fixed, QRgb original)
{
    const auto near = [](int a, int b) { return std::abs(a - b) <= 16; };
    return near(qRed(fixed), 255 - qRed(original)) && near(qGreen(fixed), 255 - qGreen(original))
        && near(qBlue(fixed), 255 - qBlue(original));
}

} // namespace

// Step 4's View and Edit, Negative, and another project type clicked in the side bar while the
// photo is on view, Yes to saving first; then the program closed: the reopened project holds the fix.
TEST_F(ClosingTheProgram, AFixOnViewIsKeptWhenAnotherProjectTypeIsChosen)
{
    startProject("Trip", false);
    next();
    addPhotos(photos("trip", {"t1.jpg"}));
    toCreateAndFix();
    const fs::path framed = resizeFolderOf("Trip") / "t1.jpg";
    const QRgb before = middleOf(framed);
    CResizePage* step = sheet->createAndFixPage();
    control<QAbstractButton>(step, res::IDC_VIEW_AND_EDIT)->click();
    control<QAbstractButton>(step, res::IDC_FIX_NEGATIVE)->click();
    messages.clear();
    frame->outlookBar()->findChild<QWidget*>("Projects")->findChild<QToolButton*>("19872")->click();
    ASSERT_EQ(sheet->projectType(), 19872);
    EXPECT_EQ(messages, Names{"Do you want to save the current project first?"});
    EXPECT_EQ(step->currentDocument(), nullptr) << "the page holds no photo of the project it left";
    closeProgram(platform::IDYES);

    restartAndReopen("Trip");
    EXPECT_TRUE(isNegativeOf(middleOf(framed), before));
    EXPECT_EQ(record().fixedFiles, std::set<std::string>{framed.string()});
}

// A fix on view whose framed file cannot be written (a folder took its name): another project
// type is refused after the user is told, and the photo stays on view with its fix.
TEST_F(ClosingTheProgram, AFixThatCannotBeWrittenStaysOnView)
{
    startProject("Trip", false);
    next();
    addPhotos(photos("trip", {"t1.jpg"}));
    toCreateAndFix();
    const fs::path framed = resizeFolderOf("Trip") / "t1.jpg";
    CResizePage* step = sheet->createAndFixPage();
    control<QAbstractButton>(step, res::IDC_VIEW_AND_EDIT)->click();
    control<QAbstractButton>(step, res::IDC_FIX_NEGATIVE)->click();
    fs::remove(framed);
    fs::create_directories(framed / "in the way");
    messages.clear();
    frame->outlookBar()->findChild<QWidget*>("Projects")->findChild<QToolButton*>("19872")->click();
    EXPECT_NE(sheet->projectType(), 19872);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Failed to save picture", 0), 0u) << messages[0];
    EXPECT_EQ(step->runState(), 2);
    ASSERT_NE(step->currentDocument(), nullptr);
    EXPECT_TRUE(step->currentDocument()->IsModified());
}

// Every road of the main window and of the welcome page that saves, leaves, clears or closes the
// project, taken with a fixed photo on view in Step 4. Whatever the road saved holds the fix; a
// project it brings in is untouched; and the project reopened after the program closed holds the
// fix, unless the person chose to clear its folder.
TEST_F(ClosingTheProgram, EveryRoadOutOfTheViewerKeepsTheFix)
{
    struct Road {
        std::string name;
        std::function<void()> take;
        bool clearFolder = false; // Yes to clearing the project folder
        bool closes = false;      // the program closes on it
    };
    std::vector<Road> roads;
    const auto projectTypeButton = [this](const QString& id) {
        return frame->outlookBar()->findChild<QWidget*>("Projects")->findChild<QToolButton*>(id);
    };
    // Every command of the Project menu; the Help menu's do not act on the project.
    QMenu* projectMenu = nullptr;
    for (QAction* menu : frame->menuBar()->actions())
        if (menu->menu() && menu->text() == "&Project")
            projectMenu = menu->menu();
    ASSERT_NE(projectMenu, nullptr);
    for (QAction* command : projectMenu->actions()) {
        if (command->isSeparator())
            continue;
        const unsigned id = command->objectName().toUInt();
        const auto take = [this, id] { frame->action(id)->trigger(); };
        roads.push_back({"Project > " + command->text().toStdString(), take, false, id == res::ID_APP_EXIT});
        if (id == res::ID_CLEAR_PROJECT_FOLDER)
            roads.push_back({"Project > " + command->text().toStdString() + ", Yes", take, true});
    }
    // The side bar's project types and the caption bar's button.
    for (QToolButton* button : frame->outlookBar()->findChild<QWidget*>("Projects")->findChildren<QToolButton*>()) {
        const QString id = button->objectName();
        roads.push_back({"side bar " + button->text().toStdString(), [projectTypeButton, id] {
                             projectTypeButton(id)->click();
                         }});
    }
    for (QToolButton* button : frame->captionBar()->findChildren<QToolButton*>()) {
        const QString id = button->objectName();
        roads.push_back({"caption bar " + button->text().toStdString(),
                         [this, id] { frame->captionBar()->findChild<QToolButton*>(id)->click(); }});
    }
    roads.push_back({"the window's close button", [this] { frame->close(); }, false, true});
    // The welcome page's Next and buttons on the other project, reached through another type.
    std::vector<std::pair<std::string, QString>> welcomeButtons = {{"Next", {}}};
    for (QPushButton* button : sheet->welcomePage()->findChildren<QPushButton*>())
        welcomeButtons.push_back({button->text().toStdString(), button->objectName()});
    for (const auto& [text, id] : welcomeButtons)
        roads.push_back({"another type, then the welcome page's " + text, [this, projectTypeButton, id] {
                             const int other = sheet->projectType() == 19871 ? 19872 : 19871;
                             projectTypeButton(QString::number(other))->click();
                             settle();
                             ASSERT_EQ(sheet->currentId(), kWelcomePageId);
                             CWelcomePage* welcome = sheet->welcomePage();
                             control<QRadioButton>(welcome, res::IDC_UPDATE_PROJECT)->setChecked(true);
                             auto* combo = control<CHistoryCombo>(welcome, res::IDC_PROJECT_NAME);
                             combo->setCurrentIndex(combo->findText("Other"));
                             if (id.isEmpty())
                                 sheet->button(QWizard::NextButton)->click();
                             else
                                 welcome->findChild<QPushButton*>(id)->click();
                         }});
    std::cout << roads.size() << " roads out of the viewer walked\n";

    for (std::size_t n = 0; n < roads.size(); ++n) {
        const Road& road = roads[n];
        SCOPED_TRACE(road.name);
        if (n > 0)
            restartProgram();
        platform::SetMessageBoxHandler([this, clear = road.clearFolder](const std::string& text, const std::string&,
                                                                         unsigned) {
            messages.push_back(text);
            const bool clearing = text.rfind("Do you want to clear the project folder", 0) == 0;
            return clearing && !clear ? platform::IDNO : platform::IDYES;
        });
        const std::string name = "Trip" + std::to_string(n);
        startProject("Other", fs::exists(projectFile("Other")));
        back();
        startProject(name, false);
        next();
        addPhotos(photos(name, {"w.jpg"}));
        toCreateAndFix();
        frame->action(res::ID_SAVE_PROJECT)->trigger(); // what follows is the fix alone
        const fs::file_time_type saved = fs::last_write_time(projectFile(name));
        const std::string other = platform::ReadFileBytes(projectFile("Other")).value_or("");
        ASSERT_FALSE(other.empty());
        const fs::path framed = resizeFolderOf(name) / "w.jpg";
        const QRgb before = middleOf(framed);
        CResizePage* step = sheet->createAndFixPage();
        control<QAbstractButton>(step, res::IDC_VIEW_AND_EDIT)->click();
        control<QAbstractButton>(step, res::IDC_FIX_NEGATIVE)->click();
        ASSERT_EQ(step->runState(), 2);
        messages.clear();

        road.take();
        if (road.closes)
            ASSERT_TRUE(testwait::Until([&] { return frame->wizard() == nullptr; }));
        else
            settle();
        std::vector<std::string> said = messages;
        if (fs::last_write_time(projectFile(name)) != saved) {
            ProjectSettings stored;
            ASSERT_EQ(LoadProjectFile(stored, name, 0), 1);
            EXPECT_EQ(stored.fixedFiles, std::set<std::string>{framed.string()}) << "the save holds the fix";
        }
        if (frame->wizard()) {
            if (record().projectName != name) {
                EXPECT_NE(record().unchanged, 0) << record().projectName << " is marked changed";
                EXPECT_TRUE(record().fixedFiles.empty()) << record().projectName << " lists a fixed file";
            }
            if (sheet->currentId() != kCreateAndFixPageId)
                EXPECT_EQ(step->currentDocument(), nullptr) << "the page left holds a photo";
            closeProgram(platform::IDYES);
            said.insert(said.end(), messages.begin(), messages.end());
        }
        for (const std::string& message : said)
            EXPECT_EQ(message.rfind("Failed to save picture", 0), std::string::npos) << message;
        if (fs::exists(projectFile("Other")))
            EXPECT_EQ(platform::ReadFileBytes(projectFile("Other")).value_or(""), other) << "Other was written";
        if (road.clearFolder) {
            EXPECT_FALSE(fs::exists(framed));
            continue;
        }
        restartAndReopen(name);
        EXPECT_TRUE(isNegativeOf(middleOf(framed), before));
        EXPECT_EQ(record().fixedFiles, std::set<std::string>{framed.string()});
        closeProgram(platform::IDYES);
    }
}

// A photo turned on Step 2 after Step 4 framed it is framed again when Step 4 comes back, once
// the user agreed to lose what was fixed on its framed picture.
// A photo turned on Step 2 after the Layout and Style step showed it is shown turned there too:
// the sample is read again when its file changed, not only when another photo comes first.
TEST_F(ProjectsInTheProgram, TheStyleSampleShowsAPhotoTurnedOnStepTwo)
{
    startProject("Sample", false);
    next();
    addPhotos(photos("sample", { "s1.jpg" }));
    next();
    ASSERT_EQ(sheet->currentId(), kStylePageId);
    const CStylePage* style = sheet->stylePage();
    const auto sampleSize = [style] {
        const CImageDoc* sample = style->sample().document();
        return sample ? sample->GetImage()->GetSize() : platform::SIZE {};
    };
    ASSERT_GT(sampleSize().cx, sampleSize().cy);

    back();
    ASSERT_EQ(sheet->currentId(), kAddPhotosPageId);
    QListWidget* list = sheet->addPhotosPage()->photoList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(list->item(0)->isSelected());
    sheet->addPhotosPage()->findChild<QPushButton*>(QString::number(res::IDC_ROTATE_RIGHT))->click();
    next();
    ASSERT_EQ(sheet->currentId(), kStylePageId);
    EXPECT_GT(sampleSize().cy, sampleSize().cx) << "the sample shows the photo as it is turned now";
}

TEST_F(ProjectsInTheProgram, ATurnedPhotoIsFramedAgain)
{
    startProject("Turn", false);
    next();
    addPhotos(photos("turn", {"u1.jpg", "u2.jpg"}));
    toCreateAndFix();
    const fs::path framed = resizeFolderOf("Turn") / "u2.jpg";
    const QSize before = photoOnMat(framed);
    ASSERT_GT(before.width(), before.height());
    const auto other = framedFiles("Turn").at("u1.jpg");
    back();
    back();
    CFromPage* add = sheet->addPhotosPage();
    add->photoList()->clearSelection();
    add->photoList()->item(1)->setSelected(true);
    // The fixes Step 4 may hold in the framed photo go with it: the user is asked first.
    const std::string asked = "The selected photos are framed again in Step 4, and fixes made to them there are "
                              "lost. Do you want to continue?";
    const auto framedBytes = fs::file_size(framed);
    messages.clear();
    answer = platform::IDNO;
    add->findChild<QPushButton*>(QString::number(res::IDC_ROTATE_LEFT))->click();
    EXPECT_EQ(messages, std::vector<std::string>{asked});
    ASSERT_TRUE(fs::exists(framed));
    EXPECT_EQ(fs::file_size(framed), framedBytes);
    answer = platform::IDYES;
    add->findChild<QPushButton*>(QString::number(res::IDC_ROTATE_LEFT))->click();
    EXPECT_FALSE(fs::exists(framed));
    toCreateAndFix();
    EXPECT_EQ(createAndFixList(), (Names{"u1.jpg", "u2.jpg"}));
    EXPECT_EQ(photoOnMat(framed), before.transposed());
    EXPECT_EQ(framedFiles("Turn").at("u1.jpg"), other); // the other photo's frame is taken up as it was
}
