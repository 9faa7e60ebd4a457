// Step 2 driven as a user would: photos added by the dialog and by dropping, their thumbnails,
// turns compared with ImageMagick and jpegtran, revert, bad files, the commit that stops the
// thumbnail queue, and the lists that reach the project file.
#include "app/image/FileTypeTable.h"
#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/shell/projectsettings.h"
#include "app/shell/ui/FileDropList.h"
#include "app/shell/ui/StaticControls.h"
#include "app/wizard/FormatFileSize.h"
#include "app/wizard/projectfiles.h"
#include "app/wizard/ui/CFromPage.h"
#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/PhotoThumbnailList.h"
#include "platform/waitcursor.h"

#include "../../../support/command_output.h"
#include "../project_fixture.h"
#include "wizard_ui_support.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace app;

namespace {

// The trailing slash lets photo() append a bare fixture name.
const std::string kData = std::string(TESS_TEST_DATA) + "/thumbnail/";

// Reads the file in binary, so the bytes come back unaltered. A file that cannot be opened gives
// an empty string, the same as an empty file, so a comparison proves something just when one side
// is known to hold data.
std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shell's "command -v" prints where it finds the tool and prints nothing for an unknown one,
// so any output means it is there. The name goes into the command line unquoted and has to be a
// plain word.
bool haveTool(const char* name)
{
    return !testsupport::CommandOutput(std::string("command -v ") + name + " 2>/dev/null").empty();
}

// Single quotes keep spaces and other shell characters literal. The path must not hold a single
// quote itself, since that would end the quoting early.
std::string shellQuoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// Drives one CFromPage through its own buttons, found by object name, and through real drag
// events. Source photos lie under photos and the project's working copies under work, so a test
// can tell what happened to each of them.
class AddPhotosStep : public ProjectFixture {
protected:
    void SetUp() override
    {
        // The base comes first because root, data and the current project are used right below.
        // TestApplication() has to precede open(), as Qt allows no widget without an application
        // object.
        ProjectFixture::SetUp();
        TestApplication();
        photos = root / "photos";
        work = data / "Trip"; // the project's own folder: a reopened file may lead nowhere else
        fs::create_directories(photos);
        fs::create_directories(work);
        CurrentProject()->workFolder = work.string();
        BuildFileTypeTable(); // as the program does at start-up
    }
    void TearDown() override
    {
        // The page goes first, while the project and the file type table it works with are still
        // there.
        page.reset();
        // The chooser is static and the one set by addByDialog() captures this fixture, so it must
        // not outlive the test.
        CFromPage::SetOpenFilesChooser(nullptr);
        FreeFileTypeTable();
        ProjectFixture::TearDown();
    }
    // Brings the step up as the wizard would: shown, initialised, then made active. A test that
    // opens the step a second time resets page first, because assigning over a live page would
    // destroy the old one only after the new one was built.
    void open()
    {
        page = std::make_unique<CFromPage>();
        page->resize(760, 560);
        page->show();
        page->OnInitDialog();
        page->OnSetActive();
        QApplication::processEvents();
    }
    // A copy of a fixture under a new name in a folder of the photos.
    std::string photo(const std::string& fixture, const std::string& name, const std::string& folder = {})
    {
        // With an empty folder the path is simply photos/name. The new name need not match the
        // contents: first.png copied as img.jpg is a PNG behind a JPEG extension, which some tests
        // rely on.
        fs::path target = photos / folder / name;
        fs::create_directories(target.parent_path());
        fs::copy_file(kData + fixture, target, fs::copy_options::overwrite_existing);
        return target.string();
    }
    // Puts a canned answer in place of the file dialog and clicks Add. The folder the page
    // proposes is kept in startFolder, and filterIndex is handed back as the file filter the user
    // picked.
    void addByDialog(const std::vector<std::string>& files, int filterIndex = 6)
    {
        // The files and the index are captured by value because the chooser stays installed after
        // this function has returned.
        CFromPage::SetOpenFilesChooser([=, this](const std::string& folder, int& index, std::vector<std::string>& out) {
            startFolder = folder;
            index = filterIndex;
            out = files;
            return true;
        });
        page->findChild<QPushButton*>("1031")->click();
    }
    // Builds the list of links a file manager would offer, one to a line, and sends it as an enter
    // followed by a drop. The events go to the viewport, the widget that receives drags in a Qt
    // item view.
    void drop(const std::vector<std::string>& files)
    {
        QByteArray uris;
        // Percent-encoding leaves the slashes alone and turns other special bytes into codes. A
        // newline inside a name becomes %0A and so cannot be taken for the end of its line.
        for (const std::string& file : files)
            uris += "file://" + QByteArray::fromStdString(file).toPercentEncoding("/") + "\r\n";
        QMimeData data;
        data.setData("text/uri-list", uris);
        QWidget* viewport = page->photoList()->viewport();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
    }
    // Paints the list (which queues the jobs of the items painted) until every job answered.
    bool waitForThumbnails(int seconds = 60)
    {
        // Gives up after the given number of seconds and returns false, so a queue that hangs
        // fails the test instead of blocking it.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < seconds * 1000) {
            // Both steps are needed in each round: the repaint queues jobs for items that have
            // come into view, and the event loop then gets up to 20 ms to deliver finished ones.
            page->photoList()->viewport()->repaint();
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            // Only the items in view are drawn, and so only they get their jobs.
            bool done = page->pendingThumbnails() == 0;
            // No pending job is not proof enough, since nothing is pending before the first paint
            // either. Each item that meets the viewport must also have been queued; items outside
            // it are passed over, as they would keep the wait from ever ending.
            const QRect view = page->photoList()->viewport()->rect();
            for (int i = 0; done && i < page->photoList()->count(); ++i)
                if (view.intersects(page->photoList()->visualItemRect(item(i))))
                    done = RecordOfItem(item(i))->thumbnailQueued == 1;
            if (done)
                return true;
        }
        return false;
    }
    // Gives null for a row outside the list. The helpers below use the item unchecked, so a test
    // first makes sure the row exists.
    QListWidgetItem* item(int i) const { return page->photoList()->item(i); }
    // A role that was never set converts to a null image, so this is false until a thumbnail has
    // been stored.
    bool hasThumbnail(int i) const { return !item(i)->data(kPhotoThumbnailRole).value<QImage>().isNull(); }
    bool unreadable(int i) const { return item(i)->data(kPhotoUnreadableRole).toBool(); }
    std::vector<std::string> labels() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < page->photoList()->count(); ++i)
            out.push_back(item(i)->text().toStdString());
        return out;
    }
    // Clears first, so that afterwards exactly the given rows are selected and nothing is left
    // from an earlier step of the test.
    void select(std::initializer_list<int> rows)
    {
        page->photoList()->clearSelection();
        for (int row : rows)
            item(row)->setSelected(true);
    }
    // The id is the button's object name; an unknown one would give a null button.
    void click(const char* id) { page->findChild<QPushButton*>(id)->click(); }
    std::string count() const { return page->countText()->text().toStdString(); }

    fs::path photos, work;
    // The folder the page last proposed to the chooser.
    std::string startFolder;
    std::unique_ptr<CFromPage> page;
};

} // namespace

// Mixes the two ways of adding and checks that the list keeps the order of arrival, that each
// photo gets a working copy in the project folder, and that removing photos leaves those copies
// alone.
TEST_F(AddPhotosStep, DialogAndDropAddInOrderAndEveryPhotoGetsItsThumbnail)
{
    open();
    auto* slider = page->findChild<CCustomDrawSliderCtrl*>("1040");
    // With no photo there is nothing to size: the slider is off and the count is blank until the
    // first one is added.
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(count(), "");
    const std::string a = photo("photo640.jpg", "a.jpg"), b = photo("first.png", "b.png");
    addByDialog({a});
    EXPECT_EQ(count(), "1 photo");
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(slider->GetBaseColor(), platform::RGB(82, 142, 181));
    EXPECT_EQ(startFolder, GetMyPicturesFolder()); // nothing remembered yet
    // Adding through the dialog stores the folder of the chosen photo and the filter index in the
    // profile.
    EXPECT_EQ(platform::GetProfileString("open", "folder"), photos.string());
    EXPECT_EQ(platform::GetProfileInt("open", "index", 0), 6);
    addByDialog({b});
    const std::string c = photo("photo640.jpg", "c.jpg"), d = photo("first.png", "d.png");
    drop({c, photos.string(), d}); // the folder is passed over
    EXPECT_EQ(labels(), (std::vector<std::string> {"a.jpg", "b.png", "c.jpg", "d.png"}));
    EXPECT_EQ(count(), "4 photos");
    ASSERT_TRUE(waitForThumbnails());
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(hasThumbnail(i)) << i;
        PhotoRecordPtr record = RecordOfItem(item(i));
        // The working copy keeps the photo's own name, as no other photo of that name is in the
        // list.
        EXPECT_EQ(record->workingFile, (work / item(i)->text().toStdString()).string());
        EXPECT_TRUE(fs::exists(record->workingFile));
    }
    EXPECT_EQ(RecordOfItem(item(0))->imageSize.cx, 640);
    EXPECT_EQ(RecordOfItem(item(0))->thumbnailSize.cx, 181);

    select({1, 2, 3});
    QTest::keyClick(page->photoList(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(labels(), std::vector<std::string> {"a.jpg"});
    EXPECT_EQ(count(), "1 photos"); // after a Remove the plural stays
    EXPECT_TRUE(fs::exists(work / "c.jpg")); // working copies stay on disk
}

// Turning, mirroring and reverting read and write whole photos on the window's thread: the
// busy pointer shows while they work and is gone after.
TEST_F(AddPhotosStep, TurnsAndRevertRunUnderTheBusyPointer)
{
    open();
    addByDialog({photo("first.png", "p.png"), photo("photo640.jpg", "j.jpg")});
    select({0, 1});
    int begun = 0, ended = 0;
    // The handler counts in this test's local variables, so the previous one must be put back
    // before they go out of scope. No assertion in between returns early, so that line is reached.
    const auto previous = platform::SetWaitCursorHandler([&](bool waiting) { (waiting ? begun : ended)++; });
    for (const char* button : {"1034", "1036", "1033", "1035"}) { // Rotate (C), Rotate (CC), Flip, Revert
        SCOPED_TRACE(button);
        // The counters start again for each button, so a busy pointer left on by one action cannot
        // be made up for by the next.
        begun = ended = 0;
        click(button);
        // One action may show the pointer more than once, for two photos for instance. What
        // matters is that every begin has its end.
        EXPECT_GE(begun, 1);
        EXPECT_EQ(begun, ended);
    }
    platform::SetWaitCursorHandler(previous);
}

// A photo counts as the same one by its full path, not by its file name. The working copies share
// one folder, so the second img.jpg has to get a name of its own.
TEST_F(AddPhotosStep, SameNameFromTwoFoldersStaysTwoAndTheSamePhotoTwiceIsAddedOnce)
{
    open();
    const std::string first = photo("photo640.jpg", "img.jpg", "one");
    const std::string second = photo("first.png", "img.jpg", "two"); // a PNG under a JPEG name
    // The third entry repeats the first and is refused, which leaves two items and one message.
    addByDialog({first, second, first});
    ASSERT_EQ(page->photoList()->count(), 2);
    EXPECT_EQ(messages, std::vector<std::string> {first + "\n\nThis photo is already in the list."});
    PhotoRecordPtr r0 = RecordOfItem(item(0)), r1 = RecordOfItem(item(1));
    EXPECT_EQ(r0->workingFile, (work / "img.jpg").string());
    EXPECT_EQ(r1->workingFile, (work / "img (2).jpg").string());
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
    EXPECT_TRUE(fileBytes(r1->workingFile) == fileBytes(second));
    EXPECT_TRUE(fileBytes(r0->workingFile) == fileBytes(first));
    // Dropped again among a new one: told once, when the drop is over.
    messages.clear();
    // The message is held back until the event loop runs, so the drop itself ends without one.
    // Both repeats then share one message, listed in the order they were dropped.
    drop({second, photo("photo640.jpg", "new.jpg"), first});
    EXPECT_TRUE(messages.empty());
    QApplication::processEvents();
    EXPECT_EQ(labels(), (std::vector<std::string> {"img.jpg", "img.jpg", "new.jpg"}));
    EXPECT_EQ(count(), "3 photos");
    EXPECT_EQ(messages, std::vector<std::string> {second + "\n" + first + "\n\nThese photos are already in the list."});

    // Rebuilt from the committed lists, each keeps its own copy; a missing copy is made again.
    // A project stored with a photo twice lists it once.
    ASSERT_EQ(page->CommitPhotoList(), 1);
    // With the copy deleted, the reopened step has to make "img (2).jpg" again from the source
    // path stored for it.
    fs::remove(r1->workingFile);
    page.reset();
    // The two lists run in parallel, each entry ended by '|', so both get the extra entry. They
    // now hold four entries for three photos, and the step must come up with three.
    CurrentProject()->workingFileList += (work / "img.jpg").string() + "|";
    CurrentProject()->sourcePathList += first + "|";
    CurrentProject()->reloadPhotos = 1;
    open();
    QApplication::processEvents();
    ASSERT_EQ(page->photoList()->count(), 3);
    EXPECT_EQ(RecordOfItem(item(1))->workingFile, (work / "img (2).jpg").string());
    EXPECT_TRUE(fileBytes(work / "img (2).jpg") == fileBytes(second));
    // Committing writes the list as it is shown, so the repeated entry is gone from the project as
    // well.
    ASSERT_EQ(page->CommitPhotoList(), 1);
    EXPECT_EQ(CurrentProject()->photoCount, 3);
}

// Pixels are compared rather than files, because two programs may encode the same picture in
// different bytes. The source files serve as the starting point for the tools and for Revert.
TEST_F(AddPhotosStep, TurnsMatchImageMagickAndJpegtranAndRevertRestoresTheSource)
{
    if (!haveTool("convert") || !haveTool("jpegtran") || !haveTool("djpeg"))
        GTEST_SKIP() << "ImageMagick's convert or libjpeg-turbo's tools are not installed";
    open();
    const std::string png = photo("first.png", "p.png"), jpeg = photo("photo640.jpg", "j.jpg");
    addByDialog({png, jpeg});
    ASSERT_TRUE(waitForThumbnails());
    const fs::path workingPng = RecordOfItem(item(0))->workingFile, workingJpeg = RecordOfItem(item(1))->workingFile;
    // Taken before the turn, so the check further down can tell that the rewritten file got its
    // old time back.
    const auto pngTime = fs::last_write_time(workingPng);
    const std::string sourcePngBytes = fileBytes(png), sourceJpegBytes = fileBytes(jpeg);

    select({0, 1});
    click("1034"); // Rotate (C)
    // The turned copy decodes to what the tools make of the source.
    auto pixels = [](const fs::path& file) {
        // Writes bare 8-bit samples. A failed convert yields empty output, and two empty results
        // would compare equal, so the tool's own result is checked for being non-empty first.
        return testsupport::CommandOutput("convert " + shellQuoted(file) + " -depth 8 rgb:- 2>/dev/null");
    };
    const fs::path theirsPng = root / "theirs.png", theirsJpeg = root / "theirs.jpg";
    testsupport::CommandOutput("convert " + shellQuoted(png) + " -rotate 90 " + shellQuoted(theirsPng));
    testsupport::CommandOutput("jpegtran -rotate 90 -copy none -outfile " + shellQuoted(theirsJpeg) + " " + shellQuoted(jpeg));
    EXPECT_FALSE(pixels(theirsPng).empty());
    EXPECT_TRUE(pixels(workingPng) == pixels(theirsPng));
    // Both JPEGs pass through the same decoder, so equal output means that the page's turn matches
    // jpegtran's lossless one sample for sample.
    auto djpeg = [](const fs::path& file) { return testsupport::CommandOutput("djpeg -ppm " + shellQuoted(file) + " 2>/dev/null"); };
    EXPECT_FALSE(djpeg(theirsJpeg).empty());
    EXPECT_TRUE(djpeg(workingJpeg) == djpeg(theirsJpeg));
    EXPECT_EQ(fs::last_write_time(workingPng), pngTime); // the file keeps its time
    EXPECT_TRUE(fileBytes(png) == sourcePngBytes); // sources are never touched
    EXPECT_TRUE(fileBytes(jpeg) == sourceJpegBytes);
    // The thumbnails are made again, now upright for the turned photos.
    ASSERT_TRUE(waitForThumbnails());
    // The turned photo is 480 wide, the former height, and the long side of the thumbnail, 181, is
    // now its height.
    EXPECT_EQ(RecordOfItem(item(1))->imageSize.cx, 480);
    EXPECT_EQ(item(1)->data(kPhotoThumbnailRole).value<QImage>().height(), 181);

    click("1035"); // Revert
    // Revert brings back the source byte for byte, not merely the same picture encoded again.
    EXPECT_TRUE(fileBytes(workingPng) == sourcePngBytes);
    EXPECT_TRUE(fileBytes(workingJpeg) == sourceJpegBytes);
    ASSERT_TRUE(waitForThumbnails());
    EXPECT_EQ(RecordOfItem(item(1))->imageSize.cx, 640);

    // Mirror, and turning left undoes turning right.
    select({0});
    click("1033");
    click("1033");
    click("1036");
    click("1034");
    // Two mirrorings cancel each other, and so do a turn to the left and one to the right. Only
    // pixels are compared, since the file has been written anew each time.
    EXPECT_TRUE(pixels(workingPng) == pixels(png));
}

// TIFF photos in codings the writer cannot use for the turned picture (JPEG in the 1-row strips
// of a photo turned wide, Group 4 fax coding of a bilevel one) are turned all the same; a photo that
// cannot be turned is told, not passed over in silence.
TEST_F(AddPhotosStep, TiffPhotosInAnyCodingTurnAndAFailureIsTold)
{
    if (!haveTool("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    open();
    const fs::path jpeg = photos / "jpeg.tif", fax = photos / "fax.tif";
    testsupport::CommandOutput("convert -size 20x1400 gradient:red-blue -compress JPEG " + shellQuoted(jpeg));
    testsupport::CommandOutput("convert -size 60x30 pattern:checkerboard -monochrome -compress Group4 " + shellQuoted(fax));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // photo is added.
    std::ofstream(photos / "text.png") << "not a picture at all";
    addByDialog({jpeg.string(), fax.string(), (photos / "text.png").string()});
    ASSERT_TRUE(waitForThumbnails());
    auto shape = [](const fs::path& file) {
        return testsupport::CommandOutput("convert " + shellQuoted(file) + " -format '%w %h' info: 2>/dev/null");
    };
    // Makes sure convert really produced the TIFF; otherwise the sizes checked after the turn
    // would tell nothing about the page.
    ASSERT_EQ(shape(RecordOfItem(item(0))->workingFile), "20 1400");
    messages.clear();
    select({0, 1});
    click("1034"); // Rotate (C)
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(shape(RecordOfItem(item(0))->workingFile), "1400 20");
    EXPECT_EQ(shape(RecordOfItem(item(1))->workingFile), "30 60");
    // The fax photo turned is the checkerboard ImageMagick turns.
    const fs::path theirs = root / "theirs.png";
    testsupport::CommandOutput("convert " + shellQuoted(fax) + " -rotate 90 " + shellQuoted(theirs));
    // One grey sample per pixel is enough for a black and white picture, and it leaves aside how
    // each file stores its two colours.
    auto pixels = [](const fs::path& file) {
        return testsupport::CommandOutput("convert " + shellQuoted(file) + " -depth 8 gray:- 2>/dev/null");
    };
    EXPECT_FALSE(pixels(theirs).empty());
    EXPECT_TRUE(pixels(RecordOfItem(item(1))->workingFile) == pixels(theirs));

    select({2});
    click("1033"); // Flip <>
    // The message names the source photo, the path the user knows, and not the working copy that
    // the mirroring works on.
    EXPECT_EQ(messages, std::vector<std::string> { (photos / "text.png").string() + "\n\nFailed to mirror the image" });
}

TEST_F(AddPhotosStep, CommitReachesTheProjectAndItsFile)
{
    open();
    const std::string a = photo("photo640.jpg", "a.jpg"), b = photo("first.png", "b.png");
    ProjectSettings& project = *CurrentProject();
    // Leftovers of another photo set. The commit has to replace the source list and, because the
    // photos differ, empty the framed list too.
    project.framedFileList = "old|";
    project.sourcePathList = "/elsewhere/x.jpg|";
    messages.clear();
    EXPECT_FALSE(page->OnWizardNext()); // an empty list stays
    EXPECT_EQ(messages, std::vector<std::string> {"Click 'Add' button to select photos"});
    addByDialog({a, b});
    // Position 9 is expected in the profile once Next has been accepted.
    page->thumbnails()->OnHScroll(kEndTrack, 9);
    // Next must stop a queue that is running, so the test first confirms that it is.
    EXPECT_TRUE(page->queueRunning());
    ASSERT_TRUE(page->OnWizardNext());
    EXPECT_FALSE(page->queueRunning());
    // Each path is followed by '|', the last one included.
    EXPECT_EQ(project.sourcePathList, a + "|" + b + "|");
    EXPECT_EQ(project.workingFileList, (work / "a.jpg").string() + "|" + (work / "b.png").string() + "|");
    EXPECT_EQ(project.photoCount, 2);
    EXPECT_EQ(project.framedFileList, ""); // another photo set: the later steps start afresh
    // Cleared by the commit because the photos changed; saving the project sets it to 1 again,
    // which the second pass through the step relies on.
    EXPECT_EQ(project.unchanged, 0);
    EXPECT_EQ(platform::GetProfileInt("Settings", "slider", -1), 9);

    ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
    ProjectSettings reopened;
    ASSERT_EQ(LoadProjectFile(reopened, "Trip", 0), 1);
    EXPECT_EQ(reopened.sourcePathList, project.sourcePathList);

    // Through the step again with the photos as they are: nothing to save.
    ASSERT_EQ(project.unchanged, 1);
    // Entering and leaving with the same photos must not mark the project as changed, or the user
    // would have something to save without having done anything.
    page->OnSetActive();
    ASSERT_TRUE(page->OnWizardNext());
    EXPECT_EQ(project.unchanged, 1);
    EXPECT_EQ(reopened.workingFileList, project.workingFileList);
}

TEST_F(AddPhotosStep, CellSizesAndFileSizeTexts)
{
    // Two independent checks share the table. The cell grows by 8 for each slider position from
    // 60, so position 6 gives 60 + 48 = 108 and position 15 gives 180.
    struct Case {
        int sizeIndex;
        int cell;
        std::uint64_t bytes;
        char separator;
        // The unit changes at powers of 1000 while the value is divided by powers of 1024: 999
        // stays in bytes, 1000 / 1024 shows as 0,98KB, and 1000000 / 1048576 as 0,95MB. The last
        // case, 5 times 4 GB, needs more than 32 bits.
        const char* text;
    } cases[] = {
        {0, 60, 0, ',', "0 bytes"},
        {6, 108, 999, ',', "999 bytes"},
        {7, 116, 1000, ',', "0,98KB"},
        {15, 180, 1536, ',', "1,50KB"},
        {1, 68, 1536, '.', "1.50KB"},
        {2, 76, 1000000, ',', "0,95MB"},
        {3, 84, 1000000000, ',', "0,93GB"},
        {4, 92, std::uint64_t(5) << 32, ',', "20,00GB"},
    };
    open();
    for (const Case& c : cases) {
        page->thumbnails()->OnHScroll(kEndTrack, c.sizeIndex);
        EXPECT_EQ(page->thumbnails()->thumbnailBox, c.cell) << c.sizeIndex;
        EXPECT_EQ(ThumbnailCellSize(c.sizeIndex), c.cell);
        EXPECT_EQ(page->photoList()->iconSize(), QSize(c.cell, c.cell));
        EXPECT_EQ(FormatFileSize(c.bytes, c.separator), c.text) << c.bytes;
    }
}

TEST_F(AddPhotosStep, DraggingTheSliderKeepsTheFirstVisiblePhotoInView)
{
    open();
    std::vector<std::string> many;
    for (int i = 0; i < 60; ++i)
        many.push_back(photo("first.png", "s" + std::to_string(i) + ".png"));
    addByDialog(many);
    PhotoThumbnailList& list = *page->thumbnails();
    list.OnHScroll(kEndTrack, 0); // small cells: many rows
    // Scrolls well down the list, so that the first visible photo is not simply the first one,
    // which would stay in view by itself.
    page->photoList()->scrollToItem(item(40), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const int anchor = list.FirstVisibleItem();
    ASSERT_GT(anchor, 0);
    for (int position : {3, 8, 12, 15}) {
        // While the drag lasts, the photo that was first at its start remains the anchor, even
        // though each new cell size changes how many fit in a row. Choosing it afresh at each
        // position could let the view drift.
        list.OnHScroll(kThumbTrack, position);
        EXPECT_EQ(list.anchorItem, anchor);
        EXPECT_EQ(list.thumbnailBox, ThumbnailCellSize(position));
        const QRect shown = page->photoList()->visualItemRect(item(anchor));
        EXPECT_TRUE(page->photoList()->viewport()->rect().contains(shown)) << position;
    }
    // Letting go at the position already reached ends the tracking and drops the anchor, shown by
    // -1, and keeps the size.
    list.OnHScroll(kEndTrack, 15); // the end of a drag changes nothing more
    EXPECT_EQ(list.tracking, 0);
    EXPECT_EQ(list.anchorItem, -1);
    EXPECT_EQ(list.thumbnailSizeIndex, 15);
}

TEST_F(AddPhotosStep, ThumbnailsDrawUnscaledWhenTheyFitAndFittedWhenNot)
{
    // A picture that fits the cell less 8 stays unscaled, as 160 x 120 does in 180 - 8 = 172. The
    // offset formula beside the first case holds for all three: 47 wide in a cell of 60 gives (60
    // - 47 - 4) / 2 + 2 = 6, with the half dropped, and 35 high gives 12.
    struct Case {
        QSize thumbnail;
        int cell;
        QRect picture;
    } cases[] = {
        {{160, 120}, 180, {10, 30, 160, 120}}, // (180 - 160 - 4) / 2 + 2
        {{182, 136}, 60, {6, 12, 47, 35}},    // fitted into 48 x 48, proportions kept
        {{52, 52}, 60, {4, 4, 52, 52}},       // exactly the cell less 8: unscaled
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhotoThumbnailDelegate::PictureRect(QRect(0, 0, c.cell, c.cell), c.thumbnail), c.picture)
            << c.thumbnail.width() << " in " << c.cell;
}

// Leaves the step while jobs are unfinished, after some of their photos were removed, then shows
// it again to see that the queue can start over.
TEST_F(AddPhotosStep, CommittingWhileThumbnailsAreMadeStopsTheQueueAndKeepsEveryRecord)
{
    open();
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(photo("photo640.jpg", "p" + std::to_string(i) + ".jpg"));
    addByDialog(many);
    QApplication::processEvents();
    page->photoList()->viewport()->repaint(); // queues the jobs of the items in view
    // Without unfinished jobs the rest of the test would pass without trying anything.
    ASSERT_GT(page->pendingThumbnails(), 0);
    // Removing items whose jobs still run frees nothing the jobs write.
    select({0, 1, 2});
    click("1032");
    ASSERT_EQ(page->CommitPhotoList(), 1);
    EXPECT_FALSE(page->queueRunning());
    // The commit leaves no job behind, not even one for a removed photo. Of the 40 photos, 3 were
    // removed, so 37 reach the project.
    EXPECT_EQ(page->pendingThumbnails(), 0);
    EXPECT_EQ(CurrentProject()->photoCount, 37);
    // Shown again, the queue runs anew and every photo gets its thumbnail.
    page->OnSetActive();
    // Covers just the photos in view; the last one gets its job after the list has been scrolled
    // to it.
    ASSERT_TRUE(waitForThumbnails());
    EXPECT_TRUE(hasThumbnail(0));
    // Scrolled to the end, the rest get theirs.
    page->photoList()->scrollToBottom();
    ASSERT_TRUE(waitForThumbnails());
    EXPECT_TRUE(hasThumbnail(page->photoList()->count() - 1));
}

TEST_F(AddPhotosStep, BadFilesAreShownUnreadableOrRefusedAndTheListStaysConsistent)
{
    open();
    // Opening the stream is enough to create a file of zero bytes.
    std::ofstream(photos / "empty.jpg");
    std::ofstream(photos / "text.png") << "not a picture at all";
    const std::string truncated = photo("truncated.jpg", "truncated.jpg");
    // Quotes, a line break and a byte that is not valid UTF-8: the name has to pass through the
    // drop and into the working folder unchanged.
    const std::string odd = photo("first.png", "it's \"odd\"\nname \xff.png");
    // '|' separates the entries of the project's photo lists, so a path holding it would be read
    // back as two.
    std::ofstream(photos / "pipe|name.jpg") << "x";
    messages.clear();
    drop({(photos / "empty.jpg").string(), (photos / "text.png").string(), truncated, odd,
          (photos / "pipe|name.jpg").string(), (photos / "missing.jpg").string()});
    // Of six files dropped, four are listed. The one with '|' brings the single message, and the
    // missing one is passed over without any.
    ASSERT_EQ(page->photoList()->count(), 4);
    ASSERT_EQ(messages.size(), 1u); // the '|' name is refused with a message
    EXPECT_NE(messages[0].find("pipe|name.jpg"), std::string::npos);
    ASSERT_TRUE(waitForThumbnails());
    // The empty file, the text and the truncated JPEG are marked unreadable but stay in the list,
    // and the commit below counts them too.
    EXPECT_TRUE(unreadable(0));
    EXPECT_TRUE(unreadable(1));
    EXPECT_TRUE(unreadable(2));
    EXPECT_TRUE(hasThumbnail(3));
    EXPECT_EQ(RecordOfItem(item(3))->workingFile, (work / "it's \"odd\"\nname \xff.png").string());
    SaveShot(*page, "addphotos-bad-input.png");
    ASSERT_EQ(page->CommitPhotoList(), 1);
    EXPECT_EQ(CurrentProject()->photoCount, 4);
}

TEST_F(AddPhotosStep, TwelvePhotosAsAPersonSeesThem)
{
    open();
    std::vector<std::string> files;
    const bool convert = haveTool("convert");
    // Pictures built into ImageMagick, one for each of the first six photos, to give the
    // screenshot some variety.
    const char* looks[] = {"rose:", "logo:", "granite:", "netscape:", "wizard:", "plasma:fractal"};
    for (int i = 0; i < 12; ++i) {
        // Every third photo is a PNG: holiday_3.png, holiday_6.png and so on.
        const std::string name = "holiday_" + std::to_string(i + 1) + (i % 3 == 2 ? ".png" : ".jpg");
        const fs::path target = photos / name;
        if (convert && i < 6)
            testsupport::CommandOutput("convert -size 320x240 " + std::string(looks[i]) + " -resize 320x240 "
                                       + shellQuoted(target));
        // Fills in a fixture wherever convert was not used or made no file, so there are twelve
        // photos on any machine.
        if (!fs::exists(target))
            photo(i % 3 == 2 ? "first.png" : "photo640.jpg", name);
        files.push_back(target.string());
    }
    addByDialog(files);
    page->thumbnails()->OnHScroll(kEndTrack, 6);
    ASSERT_TRUE(waitForThumbnails());
    select({1});
    QApplication::processEvents();
    SaveShot(*page, "addphotos-12.png");
    EXPECT_EQ(count(), "12 photos");
}

TEST_F(AddPhotosStep, TheSheetCommitsOnBackAndNext)
{
    // The sheet builds its own pages, so the fixture's open() and page are not used here.
    auto sheet = std::make_unique<CMySheet>(0xE000, nullptr, 0);
    sheet->AddPagesForType(19871);
    sheet->resize(760, 560);
    sheet->show();
    sheet->setCurrentId(kAddPhotosPageId);
    QApplication::processEvents();
    ASSERT_EQ(sheet->currentId(), kAddPhotosPageId);
    CFromPage* step = sheet->addPhotosPage();
    EXPECT_EQ(step->title(), "Step 2 of 6 - Add Photos");
    EXPECT_EQ(step->subTitle(), "Add photos you want to resize and stylize");
    EXPECT_TRUE(step->queueRunning());
    step->AddPhoto(photo("photo640.jpg", "a.jpg"));
    // Going back commits the list just as going on does: the photo is in the project and the queue
    // has stopped.
    sheet->button(QWizard::BackButton)->click();
    QApplication::processEvents();
    EXPECT_FALSE(step->queueRunning());
    EXPECT_EQ(CurrentProject()->photoCount, 1);
}

// A photo taken out of the list and added again takes up its own working copy, as it came; a
// copy left by another photo of that name is never taken for it.
TEST_F(AddPhotosStep, APhotoAddedAgainTakesUpItsOwnCopy)
{
    open();
    const std::string first = photo("photo640.jpg", "img.jpg", "one");
    const std::string other = photo("first.png", "img.jpg", "two");
    addByDialog({first});
    select({0});
    page->findChild<QPushButton*>("1032")->click();
    ASSERT_EQ(page->photoList()->count(), 0);
    // Removing the photo left img.jpg in the working folder. It still holds this photo's bytes, so
    // it is taken up again and no "img (2).jpg" is made.
    addByDialog({first});
    ASSERT_EQ(page->photoList()->count(), 1);
    EXPECT_EQ(RecordOfItem(item(0))->workingFile, (work / "img.jpg").string());

    select({0});
    page->findChild<QPushButton*>("1032")->click();
    // Same name, other contents: the img.jpg on disk belongs to the first photo, so this one gets
    // a numbered copy and the old file keeps its bytes.
    addByDialog({other});
    EXPECT_EQ(RecordOfItem(item(0))->workingFile, (work / "img (2).jpg").string());
    EXPECT_TRUE(fileBytes(work / "img (2).jpg") == fileBytes(other));
    EXPECT_TRUE(fileBytes(work / "img.jpg") == fileBytes(first));
}
