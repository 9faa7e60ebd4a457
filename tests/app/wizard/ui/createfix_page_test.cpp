// Step 4 driven as a user would: a run with an unreadable photo skipped, cancelled and resumed,
// Skip All kept for the project, Abort in the middle of a run, and the lists Next hands to the project.
#include "app/image/CDibImage.h"
#include "app/image/FileTypeTable.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "app/imagefiles/ui/QtPictureReader.h"
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/shell/projectsettings.h"
#include "app/shell/ui/CMainFrame.h"
#include "app/shell/ui/StaticControls.h"
#include "app/wizard/CreateFixRun.h"
#include "app/wizard/FramePipeline.h"
#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/COutputPage.h"
#include "app/wizard/ui/CResizePage.h"
#include "app/wizard/ui/CFromPage.h"
#include "app/wizard/ui/CStylePage.h"
#include "app/wizard/ui/CWelcomePage1.h"
#include "app/wizard/ui/InstallWizard.h"
#include "app/wizard/ui/PhotoThumbnailList.h"
#include "engine/document/Process.h"

#include "../../../support/command_output.h"
#include "../framed_raster.h"
#include "resize_step_fixture.h"

#include "tests/support/window_waits.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace app;

namespace {

const fs::path kPhoto = fs::path(TESS_TEST_DATA) / "framing" / "photo.jpg";

// Counts the mats (one for each framing) and lets a test act as the user in the middle of a run.
struct CountingEngine {
    static inline int mats = 0;
    static inline std::function<void(int mat)> onMat;
    static platform::HGLOBAL entry(platform::HGLOBAL record)
    {
        int op = 0;
        {
            platform::GlobalLockGuard lock(record);
            op = static_cast<const platform::ProcessParams*>(lock.data())->Op;
        }
        if (op == platform::kProcessMatCanvas && onMat)
            onMat(++mats);
        return ::Process(record);
    }
};

class CreateAndFixStep : public ResizeStepFixture {
protected:
    void SetUp() override
    {
        ResizeStepFixture::SetUp();
        useFramingSettings();
        CountingEngine::mats = 0;
        CountingEngine::onMat = nullptr;
        previousEntry = SetProcessEntry(&CountingEngine::entry);
        previousTask = platform::SetTaskDialogHandler([this](const platform::TaskDialogRequest& request) {
            messages.push_back(request.instruction);
            if (answers.empty())
                return platform::IDCANCEL;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        page = std::make_unique<CResizePage>();
        page->resize(760, 560);
        page->show();
        page->OnInitDialog();
    }
    void TearDown() override
    {
        CountingEngine::onMat = nullptr;
        page.reset();
        platform::SetTaskDialogHandler(previousTask);
        SetProcessEntry(previousEntry);
        ResizeStepFixture::TearDown();
    }

    // Small frames, quick to make, into the Resize folder.
    void useFramingSettings()
    {
        ProjectSettings& p = record();
        p.workFolder = work.string();
        p.resizeFolder = resize.string();
        p.resolutionX = 160;
        p.resolutionY = 120;
        p.layoutType = 1;
        p.backgroundColor = 0xE0F0FF;
        p.jpegOnly = 1;
    }
    // photo1.jpg .. photoN.jpg in the project's lists; the broken ones are no pictures.
    void makeProject(int count, std::initializer_list<int> broken)
    {
        ProjectSettings& p = record();
        for (int n = 1; n <= count; ++n) {
            const fs::path path = work / ("photo" + std::to_string(n) + ".jpg");
            if (std::find(broken.begin(), broken.end(), n) != broken.end())
                std::ofstream(path) << "not a picture";
            else
                fs::copy_file(kPhoto, path, fs::copy_options::overwrite_existing);
            p.workingFileList += path.string() + "|";
            p.sourcePathList += "/photos/photo" + std::to_string(n) + ".jpg|";
        }
        p.photoCount = count;
    }
    // The program's main frame with its sheet. The frame starts a fresh project; the settings and
    // the photos join it.
    std::unique_ptr<CMainFrame> openFrameWithPhotos(int count)
    {
        InstallWizard();
        auto frame = std::make_unique<CMainFrame>();
        if (!frame->LoadFrame())
            return frame;
        frame->show();
        if (testwait::Until([&] { return frame->wizard() != nullptr; })) {
            useFramingSettings();
            makeProject(count, {});
        }
        return frame;
    }
    void mend(int n) { fs::copy_file(kPhoto, work / ("photo" + std::to_string(n) + ".jpg"), fs::copy_options::overwrite_existing); }

    QPushButton* button(unsigned id) const { return page->findChild<QPushButton*>(QString::number(id)); }
    std::string status() const { return page->statusLine()->GetWindowText().toStdString(); }
    std::vector<std::string> listed() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < page->resultList()->count(); ++i)
            names.push_back(page->resultList()->item(i)->text().toStdString());
        return names;
    }
    std::vector<std::string> names(std::initializer_list<int> numbers) const
    {
        std::vector<std::string> out;
        for (int n : numbers)
            out.push_back("photo" + std::to_string(n) + ".jpg");
        return out;
    }
    // Every file of the Resize folder is a whole picture; no half-written one is left.
    void expectOnlyWholeFiles() const
    {
        for (const auto& entry : fs::directory_iterator(resize))
            EXPECT_EQ(testsupport::CommandOutput("identify -format '%m %w %h' '" + entry.path().string() + "' 2>/dev/null"),
                "JPEG 160 120")
                << entry.path();
    }

    std::deque<int> answers;
    std::unique_ptr<CResizePage> page;
    ProcessEntry previousEntry = nullptr;
    platform::TaskDialogHandler previousTask;
};

} // namespace

TEST_F(CreateAndFixStep, SkippingAnUnreadablePhoto)
{
    makeProject(10, {4});
    answers = {100}; // Skip it
    ASSERT_EQ(page->OnStartCreate(), 1);
    EXPECT_EQ(listed(), names({1, 2, 3, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(status(), "Done (1 skipped)");
    EXPECT_EQ(messages, std::vector<std::string> {
        "/photos/photo4.jpg can not be processed.  Do you want to skip, retry, or cancel the process?"});
    EXPECT_EQ(record().photoCount, 9);
    EXPECT_EQ(page->doneCount(), 9);
    EXPECT_FALSE(button(res::IDC_CREATE_ABORT)->isEnabled());
    EXPECT_TRUE(button(res::IDC_RECREATE)->isEnabled());
    EXPECT_TRUE(button(res::IDC_VIEW_AND_EDIT)->isEnabled());
    SaveShot(*page, "createfix_done.png");

    ASSERT_TRUE(page->OnWizardNext());
    EXPECT_EQ(record().photoCount, 9);
    EXPECT_EQ(record().photos.size(), 9u);
    EXPECT_EQ(record().framedFileList.find((resize / "photo4.jpg").string()), std::string::npos);
    EXPECT_EQ(record().framedFileList.rfind((resize / "photo10.jpg").string() + "|"),
        record().framedFileList.size() - (resize / "photo10.jpg").string().size() - 1);
    // The skipped photo stays in the project, in its place, to show on Add Photos.
    const std::vector<std::string> working = SplitPhotoList(record().workingFileList);
    const std::vector<std::string> sources = SplitPhotoList(record().sourcePathList);
    ASSERT_EQ(working.size(), 10u);
    ASSERT_EQ(sources.size(), 10u);
    EXPECT_EQ(working[3], (work / "photo4.jpg").string());
    EXPECT_EQ(sources[3], "/photos/photo4.jpg");
    EXPECT_EQ(sources.front(), "/photos/photo1.jpg");
    EXPECT_EQ(sources.back(), "/photos/photo10.jpg");
    expectOnlyWholeFiles();
}

// A Windows metafile and an icon saved under a JPEG name are framed like any photo: the icon
// is read by its bytes, the metafile by the reader both programs share.
TEST_F(CreateAndFixStep, FramesAWindowsMetafileAndAnIconNamedJpeg)
{
    InstallQtPictureReader();
    ProjectSettings& p = record();
    for (const auto& [fixture, name] :
        { std::pair { "rect.wmf", "drawing.wmf" }, std::pair { "icon-named.jpg", "icon.jpg" } }) {
        const fs::path path = work / name;
        fs::copy_file(fs::path(TESS_TEST_DATA) / "metafile" / fixture, path, fs::copy_options::overwrite_existing);
        p.workingFileList += path.string() + "|";
        p.sourcePathList += std::string("/photos/") + name + "|";
    }
    p.photoCount = 2;
    const int started = page->OnStartCreate();
    SetForeignPictureReader(nullptr);
    SetMetafilePictureReader(nullptr);
    ASSERT_EQ(started, 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(status(), "Done");
    EXPECT_EQ(page->doneCount(), 2);
    EXPECT_EQ(listed().size(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(resize), fs::directory_iterator {}), 2);
    expectOnlyWholeFiles();
}

// Skip at photo 4, then Cancel at photo 6: the bar empties and Next names the photos still to
// frame. The photo is mended and Create pressed: the run goes on with photo 6 and frames none of
// the listed photos again.
TEST_F(CreateAndFixStep, CancelAndResumeFramesNoPhotoTwice)
{
    makeProject(10, {4, 6});
    answers = {100, platform::IDCANCEL};
    ASSERT_EQ(page->OnStartCreate(), 1);
    // Photos framed ahead of the cancelled one, while the question was up, are listed too.
    const std::vector<std::string> stopped = listed();
    ASSERT_GE(stopped.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(stopped.begin(), stopped.begin() + 4), names({1, 2, 3, 5}));
    EXPECT_EQ(std::size_t(std::distance(fs::directory_iterator(resize), fs::directory_iterator())), stopped.size());
    EXPECT_EQ(status(), "Abort");
    const QProgressBar* bar = page->findChild<QProgressBar*>(QString::number(res::IDC_CREATE_PROGRESS));
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_EQ(button(res::IDC_CREATE_ABORT)->text(), "Create");
    EXPECT_TRUE(button(res::IDC_CREATE_ABORT)->isEnabled());
    EXPECT_EQ(record().photoCount, 9); // the skipped photo only
    SaveShot(*page, "createfix-stopped.png");
    EXPECT_FALSE(page->OnWizardNext());
    std::string notFramed;
    for (int n = 6; n <= 10; ++n)
        if (std::find(stopped.begin(), stopped.end(), names({n})[0]) == stopped.end())
            notFramed += (notFramed.empty() ? "" : ", ") + names({n})[0];
    EXPECT_EQ(messages.back(), (notFramed == "photo6.jpg" ? "This photo is not framed yet: " : "These photos are not framed yet: ") +
                               notFramed + (notFramed == "photo6.jpg" ? ". Click Create to frame it." : ". Click Create to frame them."));
    expectOnlyWholeFiles();

    std::map<std::string, fs::file_time_type> written;
    for (const auto& entry : fs::directory_iterator(resize))
        written[entry.path().filename().string()] = fs::last_write_time(entry.path());
    mend(6);
    button(res::IDC_CREATE_ABORT)->click();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), names({1, 2, 3, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(status(), "Done");
    for (const auto& [name, time] : written)
        EXPECT_EQ(fs::last_write_time(resize / name), time) << name << " was written again";
    EXPECT_TRUE(page->OnWizardNext());
    EXPECT_EQ(record().photoCount, 9);
}

// A photo that cannot be read, cancelled at its question while the photos after it are framed
// and saved: those are listed in their places, Next names only the photos without a framed file,
// and Create then frames the one left between them, writing none of the others again.
TEST_F(CreateAndFixStep, PhotosFramedAheadOfACancelAreListedInTheirPlaces)
{
    makeProject(8, {3});
    const auto framedCount = [this] {
        return std::distance(fs::directory_iterator(resize), fs::directory_iterator());
    };
    platform::SetTaskDialogHandler([&](const platform::TaskDialogRequest& request) {
        messages.push_back(request.instruction);
        // The person reads the question while the workers go on with photos 4 and 5.
        for (int wait = 0; wait < 18000 && framedCount() < 4; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return platform::IDCANCEL;
    });
    ASSERT_EQ(page->OnStartCreate(), 1);
    ASSERT_GE(framedCount(), 4);
    const std::vector<std::string> stopped = listed();
    ASSERT_GE(stopped.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(stopped.begin(), stopped.begin() + 4), names({1, 2, 4, 5}));
    EXPECT_EQ(std::size_t(framedCount()), stopped.size());
    EXPECT_EQ(page->doneCount(), int(stopped.size()));
    EXPECT_FALSE(page->OnWizardNext());
    const std::string said = messages.back();
    EXPECT_NE(said.find("photo3.jpg"), std::string::npos) << said;
    for (const std::string& name : stopped)
        EXPECT_EQ(said.find(name), std::string::npos) << said;

    std::map<std::string, fs::file_time_type> written;
    for (const auto& entry : fs::directory_iterator(resize))
        written[entry.path().filename().string()] = fs::last_write_time(entry.path());
    mend(3);
    button(res::IDC_CREATE_ABORT)->click();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), names({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(status(), "Done");
    for (const auto& [name, time] : written)
        EXPECT_EQ(fs::last_write_time(resize / name), time) << name << " was written again";
    EXPECT_TRUE(page->OnWizardNext());
}

// Skip All holds for the project: entered again, the step passes over the failures without a
// question; a project opened next asks again.
TEST_F(CreateAndFixStep, SkipAllIsRememberedForTheProject)
{
    makeProject(4, {2, 3});
    answers = {101}; // Skip All
    ASSERT_EQ(page->OnStartCreate(), 1);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(status(), "Done (2 skipped)");
    // The order changed on the Sequence page: the step is entered again and frames all anew.
    record().sequenceChanged = 1;
    page->OnSetActive();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), names({1, 4}));
    EXPECT_EQ(status(), "Done (2 skipped)");
    EXPECT_EQ(messages.size(), 1u);

    page->OnProjectOpened();
    EXPECT_TRUE(listed().empty());
    ASSERT_EQ(page->OnStartCreate(), 1);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(status(), "Abort"); // the question cancelled
}

// Cancel at the last photo of twelve: nothing is left at work, and Next says which photo has no
// framed file; more than five are named in part.
TEST_F(CreateAndFixStep, AfterAStopNextNamesThePhotosNotFramed)
{
    makeProject(12, {12});
    answers = {platform::IDCANCEL};
    ASSERT_EQ(page->OnStartCreate(), 1);
    const QProgressBar* bar = page->findChild<QProgressBar*>(QString::number(res::IDC_CREATE_PROGRESS));
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_FALSE(page->OnWizardNext());
    EXPECT_EQ(messages.back(), "This photo is not framed yet: photo12.jpg. Click Create to frame it.");

    page->OnProjectOpened();
    fs::remove_all(resize); // nothing framed before to take up
    fs::create_directories(resize);
    record().workingFileList.clear();
    record().sourcePathList.clear();
    // None after the cancelled photo can be framed ahead of it: all of them are named.
    makeProject(9, {2, 3, 4, 5, 6, 7, 8, 9});
    answers = {platform::IDCANCEL};
    ASSERT_EQ(page->OnStartCreate(), 1);
    EXPECT_FALSE(page->OnWizardNext());
    EXPECT_EQ(messages.back(), "These photos are not framed yet: photo2.jpg, photo3.jpg, photo4.jpg, photo5.jpg, "
                               "photo6.jpg and 3 more. Click Create to frame them.");
}

TEST_F(CreateAndFixStep, AbortInTheMiddleOfARun)
{
    makeProject(10, {});
    int refusedRun = -1;
    bool leftPage = true;
    // The third photo stays at the engine until the user, on the window, has tried another run,
    // tried to leave and clicked Abort.
    std::atomic<bool> atThird { false }, acted { false };
    CountingEngine::onMat = [&](int mat) {
        if (mat != 3)
            return;
        atThird = true;
        acted.wait(false);
    };
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!atThird || acted)
            return;
        refusedRun = page->OnStartCreate();
        leftPage = page->OnWizardBack();
        button(res::IDC_CREATE_ABORT)->click();
        acted = true;
        acted.notify_all();
    });
    user.start(5);
    ASSERT_EQ(page->OnStartCreate(), 1);
    EXPECT_EQ(refusedRun, 0);
    EXPECT_FALSE(leftPage);
    EXPECT_EQ(messages, std::vector<std::string> {"Abort the operation first."});
    EXPECT_EQ(status(), "Abort");
    EXPECT_LT(page->doneCount(), 10);
    EXPECT_GE(page->doneCount(), 1);
    EXPECT_EQ(button(res::IDC_CREATE_ABORT)->text(), "Create");
    EXPECT_EQ(page->runState(), 0);
    expectOnlyWholeFiles();
    EXPECT_TRUE(page->OnWizardBack());
}

// A run resumed after a Cancel: the bar starts empty and counts this run's finished photos, and
// the status line names the photo in hand instead of the end of the last run.
TEST_F(CreateAndFixStep, ProgressCountsFinishedPhotosAndTheStatusNamesThePhotoInHand)
{
    makeProject(6, {4});
    answers = {platform::IDCANCEL};
    ASSERT_EQ(page->OnStartCreate(), 1);
    EXPECT_EQ(status(), "Abort");
    // Photos 5 and 6 may have been framed ahead before the Cancel: they are listed already.
    const int left = 6 - page->doneCount();
    mend(4);
    std::vector<std::pair<int, std::string>> atMats; // the bar and the status line at each mat
    CountingEngine::onMat = [&](int) {
        atMats.emplace_back(page->findChild<QProgressBar*>(QString::number(res::IDC_CREATE_PROGRESS))->value(), status());
        if (atMats.size() == 1)
            SaveShot(*page, "createfix-photo-in-hand.png");
    };
    ASSERT_EQ(page->OnStartCreate(), 1);
    // Photo 4 is framed now (the others are framed now or taken up): nothing of this run is
    // finished while it is at the engine.
    ASSERT_FALSE(atMats.empty());
    EXPECT_EQ(atMats[0].first, 0);
    EXPECT_EQ(atMats[0].second.rfind("photo4.jpg: ", 0), 0u) << atMats[0].second;
    const QProgressBar* bar = page->findChild<QProgressBar*>(QString::number(res::IDC_CREATE_PROGRESS));
    EXPECT_EQ(bar->maximum(), left);
    EXPECT_EQ(bar->value(), left);
    EXPECT_EQ(status(), "Done");
}

// Closing the window while the photos are framed asks first: No lets the run go on, Yes stops it
// after the photo at hand and closes, leaving only whole framed files.
TEST_F(CreateAndFixStep, ClosingTheWindowDuringARunAsksWhetherToStopIt)
{
    auto frame = openFrameWithPhotos(8);
    ASSERT_NE(frame->wizard(), nullptr);
    const std::string question = "Tessaline is still at work on this project. Do you want to stop it and close?";
    bool stillShown = true;
    CountingEngine::onMat = [&](int mat) {
        if (mat != 2 && mat != 4)
            return;
        answer = mat == 2 ? platform::IDNO : platform::IDYES;
        frame->close();
        stillShown = stillShown && frame->isVisible(); // the photo at hand is finished first
    };
    CMySheet* sheet = frame->wizard();
    // How the run ended, seen before the closing frame takes the step away.
    std::string ended;
    QObject::connect(sheet, &HostedWizard::runStateChanged, frame.get(), [&] {
        if (CResizePage* step = sheet->createAndFixPage(); step->runState() == 0 && ended.empty())
            ended = step->statusLine()->GetWindowText().toStdString() + " " + std::to_string(step->doneCount());
    });
    sheet->setStartId(kCreateAndFixPageId);
    sheet->restart();
    ASSERT_TRUE(testwait::Until([&] { return !frame->isVisible(); }, 20000));
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), question), 2);
    EXPECT_EQ(ended.rfind("Abort ", 0), 0u) << ended; // stopped, not done
    EXPECT_NE(ended, "Abort 8");
    expectOnlyWholeFiles();
    ProjectClosedFlag = 0;
}

TEST_F(CreateAndFixStep, InTheProgramTheProjectStaysWhileThePhotosAreFramed)
{
    auto frame = openFrameWithPhotos(6);
    ASSERT_NE(frame->wizard(), nullptr);
    ProjectSettings* project = CurrentProject();
    CMySheet* sheet = frame->wizard();
    const int type = sheet->projectType();
    const unsigned other = type == 19872 ? 19873 : 19872;
    bool tried = false;
    CountingEngine::onMat = [&](int mat) {
        if (mat != 2)
            return;
        tried = true;
        EXPECT_TRUE(frame->RunUnderWay());
        EXPECT_FALSE(frame->action(other)->isEnabled());
        frame->OnProjectType(other);
        frame->OnClearProjectFolder();
        EXPECT_EQ(CurrentProject(), project);
        EXPECT_EQ(sheet->projectType(), type);
    };
    // The step starts its run as it is shown.
    sheet->setStartId(kCreateAndFixPageId);
    sheet->restart();
    CResizePage* step = sheet->createAndFixPage();
    ASSERT_TRUE(testwait::Until([&] { return step->doneCount() == 6 && step->runState() == 0; }, 20000));
    EXPECT_TRUE(tried);
    EXPECT_EQ(CurrentProject(), project);
    expectOnlyWholeFiles();
    EXPECT_FALSE(frame->RunUnderWay());
    EXPECT_TRUE(frame->action(other)->isEnabled());
}

TEST_F(CreateAndFixStep, EnterInANumberBoxTakesTheValueAndStaysOnTheStep)
{
    makeProject(2, {});
    CMySheet sheet(0xE000, nullptr, 0);
    sheet.AddPagesForType(19871);
    sheet.resize(760, 600);
    sheet.setStartId(kCreateAndFixPageId);
    sheet.show();
    sheet.restart();
    CResizePage* step = sheet.createAndFixPage();
    ASSERT_TRUE(testwait::Until([&] { return step->doneCount() == 2 && step->runState() == 0; }, 20000));
    step->findChild<QPushButton*>(QString::number(res::IDC_VIEW_AND_EDIT))->click();
    ASSERT_EQ(step->runState(), 2);

    const struct {
        unsigned spin;
        int adjustment;
        Qt::Key key;
    } cases[] = {
        {res::IDC_BRIGHTNESS_SPIN, kAdjustBrightness, Qt::Key_Return},
        {res::IDC_CONTRAST_SPIN, kAdjustContrast, Qt::Key_Enter},
        {res::IDC_TEMPERATURE_SPIN, kAdjustTemperature, Qt::Key_Return},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spin);
        auto* spin = step->findChild<QSpinBox*>(QString::number(c.spin));
        ASSERT_NE(spin, nullptr);
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, "30");
        QTest::keyClick(spin, c.key);
        EXPECT_EQ(sheet.currentId(), kCreateAndFixPageId);
        EXPECT_EQ(spin->value(), 30);
        EXPECT_EQ(step->adjustmentValue(c.adjustment), 30);
    }
}

// A run, Back to the style, another layout, Next: every framed file is made again with the new
// layout. Back and Next with the style as it was leave the framed files alone.
TEST_F(CreateAndFixStep, AChangedStyleFramesThePhotosAgain)
{
    auto frame = openFrameWithPhotos(3);
    ASSERT_NE(frame->wizard(), nullptr);
    CMySheet* sheet = frame->wizard();
    sheet->setStartId(kStylePageId);
    sheet->restart();
    CResizePage* step = sheet->createAndFixPage();
    auto runTo = [&](const char* what) {
        sheet->next();
        ASSERT_EQ(sheet->currentId(), kCreateAndFixPageId) << what;
        QCoreApplication::sendPostedEvents(); // the step's run
        ASSERT_TRUE(testwait::Until([&] { return step->runState() == 0 && step->statusLine()->GetWindowText() == "Done"; }, 20000))
            << what;
        ASSERT_EQ(step->doneCount(), 3) << what;
    };
    struct Stamp {
        ino_t inode;
        fs::file_time_type time;
        bool operator==(const Stamp&) const = default;
    };
    auto stamps = [&] {
        std::vector<Stamp> out;
        for (int n = 1; n <= 3; ++n) {
            const fs::path framed = resize / ("photo" + std::to_string(n) + ".jpg");
            struct stat info {};
            stat(framed.c_str(), &info);
            out.push_back({ info.st_ino, fs::last_write_time(framed) });
        }
        return out;
    };
    // Fitted without cropping, the 3:2 photo leaves the mat's colour above it; cropped, it fills the frame.
    auto topIsMat = [&](int n) {
        CDibImage framed;
        EXPECT_EQ(framed.LoadFile((resize / ("photo" + std::to_string(n) + ".jpg")).string(), 203, 1), 1);
        platform::DWORD value = 0;
        framed.GetPixel(80, 2, value);
        return std::abs(int(platform::GetRValue(value)) - 0xFF) < 8 && std::abs(int(platform::GetGValue(value)) - 0xF0) < 8
            && std::abs(int(platform::GetBValue(value)) - 0xE0) < 8;
    };

    runTo("first run");
    const std::vector<Stamp> fitted = stamps();
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(topIsMat(n)) << n;

    sheet->back();
    ASSERT_EQ(sheet->currentId(), kStylePageId);
    runTo("the style as it was");
    EXPECT_EQ(stamps(), fitted);

    sheet->back();
    sheet->stylePage()->findChild<QAbstractButton*>(QString::number(res::IDC_LAYOUT_CROP))->click();
    ASSERT_EQ(record().layoutType, kLayoutCropToFit);
    runTo("another layout");
    const std::vector<Stamp> cropped = stamps();
    for (int n = 1; n <= 3; ++n) {
        EXPECT_NE(cropped[n - 1].inode, fitted[n - 1].inode) << n;
        EXPECT_FALSE(topIsMat(n)) << n;
    }
    ASSERT_EQ(step->resultList()->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(step->resultList()->item(i)->text().toStdString(), names({1, 2, 3})[std::size_t(i)]);
    expectOnlyWholeFiles();
}

namespace {

// How light the top left pixel of a packed DIB is, 0 to 255.
int cornerLightness(platform::HGLOBAL dib)
{
    if (!dib)
        return -1;
    platform::GlobalLockGuard lock(dib);
    const std::uint8_t* pixel = DibPixelAddress(lock.data(), 0, 0);
    return (pixel[0] + pixel[1] + pixel[2]) / 3;
}

int fileCornerLightness(const std::string& path)
{
    CDibImage image;
    return image.LoadFile(path, FindFileTypeCode(path), 1) == 1 ? cornerLightness(image.GetHandle()) : -1;
}

} // namespace

// Recreate frames the chosen photos again on the run's engine thread: the window answers while a
// photo is at the engine, the progress and the status line follow, and each photo's thumbnail
// shows its new framed file. Abort stops after the photos in hand; every photo still shows what
// its framed file holds, framed anew or not.
TEST_F(CreateAndFixStep, RecreateFramesOffTheWindowsThreadWithProgressAndAbort)
{
    makeProject(6, {});
    ASSERT_EQ(page->OnStartCreate(), 1);
    ASSERT_EQ(page->doneCount(), 6);
    QListWidget* list = page->resultList();
    auto files = [&] {
        std::vector<std::string> paths;
        for (int i = 0; i < list->count(); ++i)
            paths.push_back(RecordOfItem(list->item(i))->outputPath);
        return paths;
    };
    for (const std::string& path : files())
        ASSERT_GT(fileCornerLightness(path), 200) << path; // the light mat
    record().backgroundColor = 0x302010; // a dark mat from now on

    const Qt::HANDLE windowThread = QThread::currentThreadId();
    std::atomic<int> ticks { 0 };
    std::atomic<bool> engineOffWindow { true }, answeredDuringCall { false };
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    const QProgressBar* bar = page->findChild<QProgressBar*>(QString::number(res::IDC_CREATE_PROGRESS));
    std::vector<std::pair<int, std::string>> seen; // the bar and the status line, seen from the window
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (page->runState() != 1 || status().empty())
            return;
        seen.emplace_back(bar->value(), status());
        if (seen.size() == 1)
            SaveShot(*page, "recreate-photo-in-hand.png");
    });
    CountingEngine::onMat = [&](int) {
        engineOffWindow = engineOffWindow && QThread::currentThreadId() != windowThread;
        // The window's timer keeps ticking while the photo is at the engine.
        // (The bound only keeps a window that never answers from hanging the test.)
        const int before = ticks;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ticks < before + 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (ticks >= before + 3)
            answeredDuringCall = true;
    };
    list->selectAll();
    button(res::IDC_RECREATE)->click();
    EXPECT_TRUE(engineOffWindow);
    EXPECT_TRUE(answeredDuringCall);
    EXPECT_EQ(page->runState(), 0);
    EXPECT_EQ(bar->maximum(), 6);
    EXPECT_EQ(bar->value(), 6);
    EXPECT_EQ(status(), "");
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.front().second.find(".jpg: "), std::string::npos) << seen.front().second;
    EXPECT_FALSE(button(res::IDC_CREATE_ABORT)->isEnabled());
    EXPECT_TRUE(button(res::IDC_RECREATE)->isEnabled());
    EXPECT_TRUE(button(res::IDC_VIEW_AND_EDIT)->isEnabled());
    for (int i = 0; i < list->count(); ++i) {
        const PhotoRecordPtr photo = RecordOfItem(list->item(i));
        EXPECT_LT(fileCornerLightness(photo->outputPath), 80) << photo->outputPath;
        EXPECT_LT(cornerLightness(photo->thumbnail), 80) << photo->outputPath;
    }
    expectOnlyWholeFiles();

    // Light again, and Abort clicked on the window while the third photo is at the engine.
    record().backgroundColor = 0xE0F0FF;
    // The third photo stays at the engine until the window has clicked Abort, so the run is
    // stopped in the middle however busy the machine is.
    std::atomic<int> mats { 0 };
    std::atomic<bool> abortClicked { false };
    CountingEngine::onMat = [&](int) {
        if (++mats == 3)
            abortClicked.wait(false);
    };
    QString stopText;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (mats >= 3 && page->runState() == 1 && button(res::IDC_CREATE_ABORT)->isEnabled() && stopText.isEmpty()) {
            stopText = button(res::IDC_CREATE_ABORT)->text();
            button(res::IDC_CREATE_ABORT)->click();
            abortClicked = true;
            abortClicked.notify_all();
        }
    });
    button(res::IDC_RECREATE)->click();
    EXPECT_EQ(page->runState(), 0);
    EXPECT_LT(bar->value(), 6);
    int framedAnew = 0;
    for (int i = 0; i < list->count(); ++i) {
        const PhotoRecordPtr photo = RecordOfItem(list->item(i));
        const bool light = fileCornerLightness(photo->outputPath) > 200;
        framedAnew += light ? 1 : 0;
        ASSERT_NE(photo->thumbnail, nullptr) << photo->outputPath;
        EXPECT_EQ(cornerLightness(photo->thumbnail) > 200, light) << photo->outputPath;
    }
    EXPECT_GE(framedAnew, 1);
    EXPECT_LT(framedAnew, 6);
    EXPECT_EQ(framedAnew, bar->value());
    // The button that stopped the run said so, and the status line tells how far it came.
    EXPECT_EQ(stopText, "Abort");
    EXPECT_EQ(status(), "Abort (" + std::to_string(framedAnew) + " of 6 photos done)");
    EXPECT_EQ(button(res::IDC_CREATE_ABORT)->text(), "Create");
    expectOnlyWholeFiles();
}

// Recreate without a selection asks for one. A photo whose working copy is gone cannot be
// framed again: it is told, keeps its framed file, and the bar counts only the photos framed.
TEST_F(CreateAndFixStep, RecreateAsksForPhotosAndTellsOneItCannotFrame)
{
    makeProject(3, {});
    ASSERT_EQ(page->OnStartCreate(), 1);
    QListWidget* list = page->resultList();
    const QProgressBar* bar = page->findChild<QProgressBar*>(QString::number(res::IDC_CREATE_PROGRESS));
    list->clearSelection();
    messages.clear();
    button(res::IDC_RECREATE)->click();
    EXPECT_EQ(messages, std::vector<std::string> {"Please select photos first."});

    const PhotoRecordPtr lost = RecordOfItem(list->item(1));
    const auto framedBefore = fs::last_write_time(lost->outputPath);
    fs::remove(lost->workingFile);
    record().backgroundColor = 0x302010; // a dark mat from now on
    messages.clear();
    list->selectAll();
    button(res::IDC_RECREATE)->click();
    EXPECT_EQ(messages, std::vector<std::string> {"Failed to resize " + lost->workingFile});
    EXPECT_EQ(page->runState(), 0);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(lost->thumbnail, nullptr);
    EXPECT_EQ(fs::last_write_time(lost->outputPath), framedBefore);
    EXPECT_GT(fileCornerLightness(lost->outputPath), 200);
    for (int i : {0, 2})
        EXPECT_LT(fileCornerLightness(RecordOfItem(list->item(i))->outputPath), 80) << i;
    EXPECT_EQ(list->count(), 3);
}

// A photo skipped here is not exported, and the end of the export says so.
TEST_F(CreateAndFixStep, InTheProgramTheExportNamesThePhotosSkippedHere)
{
    platform::WriteProfileInt("Program", "start", 19872);
    auto frame = openFrameWithPhotos(3);
    ASSERT_NE(frame->wizard(), nullptr);
    std::ofstream(work / "photo2.jpg") << "not a picture";
    CMySheet* sheet = frame->wizard();
    ASSERT_EQ(sheet->projectType(), 19872);
    answers = {100}; // Skip it
    sheet->setStartId(kCreateAndFixPageId);
    sheet->restart();
    CResizePage* step = sheet->createAndFixPage();
    ASSERT_TRUE(testwait::Until([&] { return step->doneCount() == 2 && step->runState() == 0; }, 20000));
    sheet->button(QWizard::NextButton)->click();
    sheet->button(QWizard::NextButton)->click();
    ASSERT_EQ(sheet->currentId(), kFinalPageId);
    auto* exportPage = qobject_cast<COutputPage*>(sheet->currentPage());
    ASSERT_NE(exportPage, nullptr);
    const fs::path folder = root / "exported";
    record().outputFolder = folder.string();
    exportPage->OnSetActive();

    answer = platform::IDYES; // another project when the export is done
    messages.clear();
    sheet->button(QWizard::FinishButton)->click();
    ASSERT_TRUE(testwait::Until([&] { return exportPage->runState == COutputPage::kIdle; }, 20000));
    EXPECT_EQ(messages, std::vector<std::string> { "Export completed: the photos are in " + folder.string()
                                                   + ". 1 photo skipped on Step 4 is not among them.  Do you "
                                                     "want to do another project?" });
    EXPECT_TRUE(fs::exists(folder / "photo1.jpg"));
    EXPECT_FALSE(fs::exists(folder / "photo2.jpg"));
}

// Photos of a disc on a transparent ground, framed as a person frames them: Step 1 with "Output
// JPEG only" cleared and a frame twice their size, the photos added, the cropping layout, Create.
// GIFs whose tables hold 2, 16 and 200 colours, and PNGs with hard edges whose ground hides lime,
// one keeping a key colour, one alpha. Each framed file keeps the photo's format, its ground stays
// transparent, its disc opaque and as large, and every pixel it shows, its edge too, has a colour
// the photo has there.
TEST_F(CreateAndFixStep, TransparentPhotosFramedInTheirOwnFormatKeepTheirGroundAndTheirEdge)
{
    const std::vector<std::string> names { "disc2.gif", "disc16.gif", "disc200.gif", "disc-palette.png",
        "disc-alpha.png" };
    std::vector<std::string> chosen;
    fs::create_directories(root / "camera");
    for (const std::string& name : names) {
        fs::copy_file(fs::path(TESS_TEST_DATA) / "framing" / name, root / "camera" / name);
        chosen.push_back((root / "camera" / name).string());
    }
    CMySheet sheet(0xE000, nullptr, 0);
    sheet.AddPagesForType(19871);
    sheet.resize(760, 600);
    sheet.show();
    sheet.next();
    ASSERT_EQ(sheet.currentId(), kOutputRequirementsPageId);
    CWelcomePage1* output = sheet.outputRequirementsPage();
    auto* jpegOnly = output->findChild<QCheckBox*>(QString::number(res::IDC_JPEG_ONLY));
    ASSERT_TRUE(jpegOnly->isChecked());
    jpegOnly->click();
    for (const auto& [id, text] : { std::pair { "1014", "240" }, std::pair { "1015", "180" } }) {
        auto* edit = output->findChild<QLineEdit*>(id);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    sheet.next();
    ASSERT_EQ(sheet.currentId(), kAddPhotosPageId);
    CFromPage::SetOpenFilesChooser([&](const std::string&, int&, std::vector<std::string>& files) {
        files = chosen;
        return true;
    });
    sheet.addPhotosPage()->findChild<QPushButton*>("1031")->click();
    CFromPage::SetOpenFilesChooser(nullptr);
    sheet.next();
    ASSERT_EQ(sheet.currentId(), kStylePageId);
    sheet.stylePage()->findChild<QAbstractButton*>(QString::number(res::IDC_LAYOUT_CROP))->click();
    sheet.next();
    ASSERT_EQ(sheet.currentId(), kCreateAndFixPageId);
    CResizePage* step = sheet.createAndFixPage();
    ASSERT_TRUE(testwait::Until([&] { return step->runState() == 0 && step->statusLine()->GetWindowText() == "Done"; }, 30000));
    ASSERT_EQ(step->doneCount(), int(names.size()));
    EXPECT_TRUE(messages.empty());

    const fs::path framedFolder = record().resizeFolder;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path framed = framedFolder / name;
        ASSERT_TRUE(fs::exists(framed));
        EXPECT_EQ(testsupport::CommandOutput("identify -format '%m' '" + framed.string() + "'"),
            name.ends_with(".gif") ? "GIF" : "PNG");
        // A copy to look at.
        testsupport::CommandOutput("convert '" + framed.string() + "' '" + std::string(TESS_BUILD_DIR) + "/framed-"
            + name + ".png'");
        const testsupport::RgbaRaster photo = testsupport::RgbaOf(root / "camera" / name);
        const testsupport::RgbaRaster frame = testsupport::RgbaOf(framed);
        ASSERT_EQ(frame.width, 240);
        ASSERT_EQ(frame.height, 180);
        // Drawn by ImageMagick around the centre of pixel (60, 45), 40 pixels wide.
        // Gradients scaled and brought back to 16 or 256 colours may move by a step of their bands.
        const int tolerance = name == "disc16.gif" || name == "disc200.gif" ? 48 : 24;
        const testsupport::FramedDisc seen = testsupport::CompareFramedDisc(photo, frame, 60.5, 45.5, 40, tolerance);
        EXPECT_EQ(seen.lost, 0) << "of " << seen.ground << " pixels of the transparent ground, not transparent";
        EXPECT_EQ(seen.hidden, 0) << "of " << seen.disc << " pixels of the disc, not opaque";
        EXPECT_EQ(seen.strange, 0) << "pixels shown in a colour the photo has not there";
        EXPECT_NEAR(seen.cover, seen.photoCover, 0.005) << "the part the disc covers";
    }
}
