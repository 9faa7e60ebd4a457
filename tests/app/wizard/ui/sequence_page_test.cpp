// Step 5 driven as a user would: photos dragged into order with the mouse, removed, held to the
// output limits, and the order kept (or given up) on Back and Next, in the record and its file.
#include "app/image/FileTypeTable.h"
#include "app/res/resource.h"
#include "app/shell/projectsettings.h"
#include "app/wizard/projectfiles.h"
#include "app/wizard/ui/CSequencePage.h"
#include "app/wizard/ui/FixViewArtwork.h"
#include "app/wizard/ui/PhotoThumbnailList.h"

#include "../project_fixture.h"
#include "wizard_ui_support.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace fs = std::filesystem;
using namespace app;

namespace {

// One real picture gives all five photos their thumbnails; the source paths under /photos are only
// strings here, and no file is made for them.
const fs::path kPhoto = fs::path(TESS_TEST_DATA) / "framing" / "photo.jpg";

// Puts a project of five framed photos, p1 to p5, in front of a live page and drives it with
// synthetic mouse and key events. A photo is known by its digit, so an order reads as a string
// such as "23145": shown() takes it from the list's captions, inRecord() from the project, and
// comparing the two tells whether page and record agree. The project holds bare pointers to photos
// that the fixture owns.
class SequenceStep : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        TestApplication();
        BuildFileTypeTable();
        resize = data / "Trip" / "Resize"; // the project's own folder, as a reopened file must name
        fs::create_directories(resize);
        ProjectSettings& p = record();
        // The digit in the names is the photo's index in records plus one, so records[4] is p5.
        // The names need a single digit, as shown() and inRecord() read one character.
        for (int n = 1; n <= 5; ++n) {
            auto& photo = records[std::size_t(n - 1)];
            photo = std::make_unique<ProcessedPhoto>();
            photo->sourcePath = "/photos/p" + std::to_string(n) + ".jpg";
            photo->workingFile = (data / "Trip" / ("p" + std::to_string(n) + ".jpg")).string();
            photo->outputPath = (resize / ("p" + std::to_string(n) + ".jpg")).string();
            // The temporary stream is closed at the end of this statement, so the file can be
            // stretched on the next line. Its 900 KB are what the size limit is tested against:
            // two files make 1800 KB, three 2700 KB, with 2 MB (2048 KB) in between.
            std::ofstream(photo->outputPath).put('x');
            fs::resize_file(photo->outputPath, 900 * 1024);
            photo->thumbnail = MakePhotoThumbnail(kPhoto.string(), &photo->imageSize, &photo->thumbnailSize);
            // Only the pointer goes to the project; records keeps ownership and must outlive every
            // use of the list.
            p.photos.push_back(photo.get());
        }
        p.photoCount = 5;
        page = std::make_unique<CSequencePage>();
        page->resize(640, 420);
        page->show();
        page->OnInitDialog();
        activate();
    }
    void TearDown() override
    {
        // The page goes first, while the file type table and the project it was set up with still
        // exist.
        page.reset();
        FreeFileTypeTable();
        ProjectFixture::TearDown();
    }

    // Enters the step as the wizard does, which fills the list from the record's order. Tests call
    // it again after changing the record or leaving the page. The pending events are run so that
    // the list is laid out before item positions are read.
    void activate()
    {
        page->OnSetActive();
        QApplication::processEvents();
    }
    QListWidget* list() const { return page->photoList(); }
    // In viewport coordinates, the same that mouse() expects.
    QPoint centre(int row) const { return list()->visualItemRect(list()->item(row)).center(); }
    // Sends one left-button event straight to the viewport, where an item view gets its mouse
    // input. The call returns once the event is handled, so the page's state can be checked right
    // after. buttons is the state after the event: left while pressed or moving, none on release.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        QWidget* viewport = list()->viewport();
        // A move is caused by no button; the one held down shows only in buttons.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, viewport->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    // Presses on the item and moves in steps to the place.
    void startDrag(int fromRow, QPoint to)
    {
        const QPoint from = centre(fromRow);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Quarter steps: the fourth is from + (to - from), so the last move ends exactly on the
        // target.
        for (int step = 1; step <= 4; ++step)
            mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
    }
    // Drags the item to the place and lets go there; on the way the drop place (the item under
    // the cursor, -1 none) is the expected one, the cursor says whether and where the photo would
    // go, and the dragged photo's picture hangs below right of the cursor; the page may be grabbed
    // with it.
    void drag(int fromRow, QPoint to, int expectedTarget, const char* shot = nullptr)
    {
        // Taken before the press, as it briefly clears the selection, and a selected cell would
        // not match the plain picture that the drag shows.
        const QImage cell = plainCell(fromRow);
        startDrag(fromRow, to);
        EXPECT_EQ(page->dragging(), 1);
        EXPECT_EQ(page->dropTarget(), expectedTarget);
        if (expectedTarget >= 0) {
            EXPECT_TRUE(list()->item(expectedTarget)->data(kPhotoDropHighlightRole).toBool());
        }
        // Expected and then guarded, not asserted: leaving the function here would skip the
        // release below and leave the drag running for the rest of the test.
        const QCursor* cursor = QApplication::overrideCursor();
        EXPECT_TRUE(cursor);
        if (cursor) {
            // Three cases: outside the viewport the no-drop bitmap, over a photo the I-beam
            // (insert before it), over empty space in the list the move cursor (append at the
            // end).
            const bool inList = list()->viewport()->rect().contains(to);
            if (!inList) {
                EXPECT_EQ(cursor->shape(), Qt::BitmapCursor);
                EXPECT_EQ(cursor->pixmap().toImage(), LoadNoDropCursor().pixmap().toImage());
            } else {
                EXPECT_EQ(cursor->shape(), expectedTarget >= 0 ? Qt::IBeamCursor : Qt::DragMoveCursor);
            }
        }
        // A QPointer turns null when its widget is deleted, which is how the check after the
        // release sees that the picture is gone.
        QPointer<QWidget> image = page->dragImage();
        EXPECT_TRUE(image && image->isVisible());
        if (image) {
            EXPECT_EQ(image->pos(), list()->viewport()->mapToGlobal(to) + QPoint(10, 14));
            EXPECT_TRUE(image->isWindow());
            EXPECT_EQ(image->grab().toImage().convertToFormat(QImage::Format_RGB32), cell)
                << "not the dragged photo's picture";
        }
        if (shot) {
            // The drag picture is a window of its own and so missing from the page's grab; it is
            // painted in at its place, half see-through, for the saved shot.
            QPixmap picture = page->grab();
            if (image) {
                QPainter painter(&picture);
                painter.setOpacity(0.75);
                painter.drawPixmap(page->mapFromGlobal(image->pos()), image->grab());
            }
            picture.save(QString(TESS_BUILD_DIR) + "/" + shot);
        }
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        EXPECT_EQ(page->dragging(), 0);
        EXPECT_FALSE(image) << "the drag's picture outlived the drop";
        EXPECT_FALSE(QApplication::overrideCursor());
        // Every row is checked, not just the target, because the drop may have moved the
        // highlighted item to another row.
        for (int i = 0; i < list()->count(); ++i)
            EXPECT_FALSE(list()->item(i)->data(kPhotoDropHighlightRole).toBool());
    }
    // The item's cell as the list shows it when not selected.
    QImage plainCell(int row) const
    {
        // The selection is noted by row and put back after the grab, so the caller's drag still
        // carries the same photos.
        std::vector<int> selected;
        for (int i = 0; i < list()->count(); ++i)
            if (list()->item(i)->isSelected())
                selected.push_back(i);
        list()->clearSelection();
        const QImage cell = list()->viewport()->grab(list()->visualItemRect(list()->item(row))).toImage();
        for (int i : selected)
            list()->item(i)->setSelected(true);
        return cell.convertToFormat(QImage::Format_RGB32);
    }
    void select(std::initializer_list<int> rows)
    {
        list()->clearSelection();
        for (int row : rows)
            list()->item(row)->setSelected(true);
    }
    std::string shown() const
    {
        // The caption begins with "p" and the digit, so character 1 identifies the photo.
        std::string names;
        for (int i = 0; i < list()->count(); ++i)
            names += list()->item(i)->text().toStdString().substr(1, 1);
        return names;
    }
    std::string inRecord() const
    {
        std::string names;
        // "/photos/p" is nine characters long, which puts the digit at index 9.
        for (ProcessedPhoto* photo : CurrentProject()->photos)
            names += photo->sourcePath.substr(9, 1);
        return names;
    }
    std::string count() const
    {
        // The page's controls carry their resource id, written in decimal, as object name.
        return page->findChild<QLabel*>(QString::number(res::IDC_PHOTO_COUNT))->text().toStdString();
    }

    fs::path resize;
    std::array<std::unique_ptr<ProcessedPhoto>, 5> records;
    // Null after a test has destroyed the page; list() and the helpers built on it need it alive.
    std::unique_ptr<CSequencePage> page;
};

TEST_F(SequenceStep, DragAndDropPutsThePhotosInOrder)
{
    EXPECT_EQ(shown(), "12345");
    EXPECT_EQ(count(), "5 photos");

    select({0});
    // Photo 1 is dropped on photo 4: taken out it leaves 2345, and put in before 4 it gives 23145,
    // now at row 2.
    drag(0, centre(3), 3, "sequence_drag.png"); // just before the photo it was dropped on
    EXPECT_EQ(shown(), "23145");
    EXPECT_EQ(inRecord(), "23145");
    EXPECT_EQ(page->listChanged(), 1);
    const auto selectedRows = [this] {
        std::string rows;
        for (int i = 0; i < list()->count(); ++i)
            if (list()->item(i)->isSelected())
                rows += std::to_string(i);
        return rows;
    };
    EXPECT_EQ(selectedRows(), "2") << "the selection goes with the photo dragged";
    EXPECT_EQ(list()->currentRow(), 2);

    // The start order again for the multiple drop.
    CurrentProject()->photos = {records[0].get(), records[1].get(), records[2].get(), records[3].get(), records[4].get()};
    activate();
    select({1, 3});
    // Pressing on one photo of a selection takes the whole selection along: 2 and 4 leave 135, go
    // in before 5 in their old order, and end at rows 2 and 3.
    drag(1, centre(4), 4);
    EXPECT_EQ(shown(), "13245");
    EXPECT_EQ(selectedRows(), "23");

    select({0});
    const QSize view = list()->viewport()->size();
    drag(0, QPoint(view.width() - 5, view.height() - 5), -1); // empty space: to the end
    EXPECT_EQ(shown(), "32451");

    select({0});
    // Forty pixels below the viewport there is no drop place either, but unlike empty space inside
    // the list it must leave the order alone.
    drag(0, QPoint(centre(2).x(), list()->viewport()->height() + 40), -1); // outside the list
    EXPECT_EQ(shown(), "32451");
    EXPECT_EQ(inRecord(), "32451");

    list()->setCurrentRow(0);
    SaveShot(*page, "sequence_page.png");
}

TEST_F(SequenceStep, ADragBrokenOffLeavesNothingBehind)
{
    // Each end strikes in mid-drag, with the button still down and photo 4 highlighted as the drop
    // place.
    const std::pair<const char*, std::function<void()>> ends[] = {
        { "Escape", [&] {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(list(), &escape);
         } },
        { "page hidden", [&] { page->hide(); } },
        { "page destroyed", [&] { page.reset(); } },
    };
    for (const auto& [how, end] : ends) {
        SCOPED_TRACE(how);
        if (!page) {
            page = std::make_unique<CSequencePage>();
            page->OnInitDialog();
        }
        page->show();
        activate();
        select({0});
        startDrag(0, centre(3));
        QPointer<QWidget> image = page->dragImage();
        ASSERT_TRUE(image && image->isVisible());
        end();
        EXPECT_FALSE(image);
        EXPECT_FALSE(QApplication::overrideCursor());
        // Without a page there is no list left to ask; the picture and the cursor were checked
        // above.
        if (!page)
            continue;
        EXPECT_EQ(page->dragging(), 0);
        EXPECT_EQ(page->dropTarget(), -1);
        EXPECT_FALSE(list()->item(3)->data(kPhotoDropHighlightRole).toBool());
        // The late release of the button must not be taken for a drop on photo 4.
        mouse(QEvent::MouseButtonRelease, centre(3), Qt::NoButton);
        EXPECT_EQ(shown(), "12345");
        EXPECT_EQ(page->listChanged(), 0);
    }
}

TEST_F(SequenceStep, RemoveTakesPhotosOutOfTheSequence)
{
    // Removal is tried by the button, by the handler and by the Delete key: 12345 loses 2 and 4,
    // then 5, then 1, which leaves photo 3 alone.
    select({1, 3});
    page->findChild<QPushButton*>(QString::number(res::IDC_REMOVE_PHOTOS))->click();
    EXPECT_EQ(shown(), "135");
    EXPECT_EQ(inRecord(), "135");
    EXPECT_EQ(count(), "3 photos");
    select({2});
    page->OnRemove();
    EXPECT_EQ(count(), "2 photos"); // also for one photo
    select({0});
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list(), &del);
    QApplication::processEvents();
    EXPECT_EQ(count(), "1 photos");

    select({0});
    page->OnRemove();
    // An empty sequence may go on, and Next then writes empty lists rather than keeping the old
    // ones.
    ASSERT_TRUE(page->OnWizardNext());
    const ProjectSettings& p = record();
    EXPECT_EQ(p.photoCount, 0);
    EXPECT_EQ(p.workingFileList, "");
    EXPECT_EQ(p.sourcePathList, "");
    EXPECT_EQ(p.framedFileList, "");
    EXPECT_EQ(p.sequenceChanged, 1);
    EXPECT_EQ(p.reloadPhotos, 1);
}

// A photo Step 4 skipped as unreadable is in the project's lists but not in the sequence: a new
// order leaves it in the lists, while a framed photo taken out leaves them.
TEST_F(SequenceStep, APhotoSkippedOnStepFourStaysInTheProject)
{
    ProjectSettings& p = record();
    for (const auto& photo : records) {
        // Each entry of these lists ends with "|", the last one too.
        p.workingFileList += photo->workingFile + "|";
        p.sourcePathList += photo->sourcePath + "|";
    }
    const std::string skipped = (data / "Trip" / "broken.jpg").string();
    // Only the two lists get the broken photo; the project's photos do not, so the page never
    // shows it.
    p.workingFileList += skipped + "|";
    p.sourcePathList += "/photos/broken.jpg|";
    select({1});
    page->OnRemove();
    ASSERT_TRUE(page->OnWizardNext());
    // Counts the sequence only: four photos, although the source list has five entries.
    EXPECT_EQ(p.photoCount, 4);
    EXPECT_EQ(p.sourcePathList, "/photos/p1.jpg|/photos/p3.jpg|/photos/p4.jpg|/photos/p5.jpg|/photos/broken.jpg|");
    // Compares the tail of the list, one character longer than the path for the closing "|".
    EXPECT_EQ(p.workingFileList.substr(p.workingFileList.size() - skipped.size() - 1), skipped + "|");
    EXPECT_EQ(p.framedFileList.find("broken"), std::string::npos);
}

TEST_F(SequenceStep, NextStaysWhileTheOutputIsOverItsLimits)
{
    record().limitSize = 2;
    record().limitUnit = 1;
    // Three files of 900 KB make about 2.6 MB, over the limit of 2 MB; two make about 1.8 MB,
    // hence the advice to use 2.
    select({0, 1});
    page->OnRemove(); // three of 900 KB left
    EXPECT_FALSE(page->OnWizardNext());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("over the limit - 2.00MB). Please use only 2 photos"), std::string::npos) << messages[0];
    // A refused Next must not mark the sequence as changed.
    EXPECT_EQ(record().sequenceChanged, 0);

    // Both limits are now exceeded, and the last message is the one about the number.
    record().limitNumber = 2;
    EXPECT_FALSE(page->OnWizardNext());
    EXPECT_EQ(messages.back(), "You have 3 photos (over the limit - 2).");

    // Two photos satisfy both limits at once.
    select({0});
    page->OnRemove();
    EXPECT_TRUE(page->OnWizardNext());
    EXPECT_EQ(record().photoCount, 2);
}

TEST_F(SequenceStep, BackAndNextKeepOrDropTheNewOrder)
{
    select({0});
    drag(0, centre(3), 3);
    answer = platform::IDNO;
    // The drag has already reordered the record, so No has to put the former order back there, not
    // merely leave the list unsaved.
    EXPECT_TRUE(page->OnWizardBack());
    EXPECT_EQ(messages.back(), "The list of pictures has changed.  Do you want to keep the new list?");
    EXPECT_EQ(inRecord(), "12345");
    EXPECT_EQ(record().sequenceChanged, 0);
    EXPECT_EQ(record().reloadPhotos, 0);
    activate();
    EXPECT_EQ(shown(), "12345");

    drag(4, centre(0), 0); // a press on a photo not selected selects it for the drag
    answer = platform::IDYES;
    EXPECT_TRUE(page->OnWizardBack());
    EXPECT_EQ(record().sequenceChanged, 1);
    activate();
    EXPECT_EQ(shown(), "51234");

    select({1});
    // From 51234, photo 1 is put in before photo 3.
    drag(1, centre(3), 3); // 52134
    EXPECT_TRUE(page->OnWizardNext());
    activate();
    EXPECT_EQ(shown(), "52134");
    const std::string framed = record().framedFileList;
    // Next rewrites the file lists in the new order; photo 5 is records[4], and so on down 52134.
    EXPECT_EQ(framed, records[4]->outputPath + "|" + records[1]->outputPath + "|" + records[0]->outputPath + "|"
                          + records[2]->outputPath + "|" + records[3]->outputPath + "|");
    EXPECT_EQ(record().sourcePathList, "/photos/p5.jpg|/photos/p2.jpg|/photos/p1.jpg|/photos/p3.jpg|/photos/p4.jpg|");
    // Zero means that the project has changes still to be saved.
    EXPECT_EQ(record().unchanged, 0);

    ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
    ProjectSettings loaded;
    // Read into fresh settings, so that the order compared can only come from the file.
    ASSERT_EQ(LoadProjectFile(loaded, "Trip", 0), 1);
    EXPECT_EQ(loaded.framedFileList, framed);
    EXPECT_EQ(loaded.sourcePathList, record().sourcePathList);
    EXPECT_EQ(loaded.workingFileList, record().workingFileList);
}

} // namespace
