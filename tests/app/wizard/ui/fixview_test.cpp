// Step 4's viewing mode driven as a user would: the adjustment labels, dragging and typing,
// picks on a scrolled photo, saving only what changed, the batch fixes, and grabs of the view.
#include "app/document/CImageDoc.h"
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/shell/projectsettings.h"
#include "app/shell/ui/CBitmapCtrl.h"
#include "app/shell/ui/PercentageCtrl.h"
#include "app/shell/ui/StaticControls.h"
#include "app/wizard/FormatFileSize.h"
#include "app/wizard/ui/CResizePage.h"
#include "app/wizard/ui/PhotoThumbnailList.h"

#include "platform/waitcursor.h"
#include "resize_step_fixture.h"

#include "tests/support/window_waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <vector>

namespace fs = std::filesystem;
using namespace app;

namespace {

const QRgb kCast = qRgb(200, 150, 100);
const QRgb kRedEye = qRgb(220, 30, 40);
const QRgb kDark = qRgb(50, 50, 50);
const QPoint kCastPoint(650, 150);
const QPoint kEyePoint(650, 400);
const QPoint kCornerEye(6, 6);

// A photo larger than the preview: a soft gradient, a patch of one colour, and two red eyes on
// dark ground, one of them at the top left corner.
QImage largePhoto()
{
    QImage image(900, 700, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(60 + x * 100 / 900, 80 + y * 80 / 700, 100));
    auto disc = [&image](QPoint centre, int square) {
        for (int y = centre.y() - square; y <= centre.y() + square; ++y)
            for (int x = centre.x() - square; x <= centre.x() + square; ++x) {
                if (x < 0 || y < 0)
                    continue;
                const int dx = x - centre.x(), dy = y - centre.y();
                image.setPixel(x, y, dx * dx + dy * dy <= 25 ? kRedEye : kDark);
            }
    };
    for (int y = 100; y < 200; ++y)
        for (int x = 600; x < 700; ++x)
            image.setPixel(x, y, kCast);
    disc(kEyePoint, 30);
    disc(kCornerEye, 14);
    return image;
}

// A dull small photo that automatic levels and contrast visibly change.
QImage smallPhoto(int shade)
{
    QImage image(240, 180, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(90 + shade + x / 12, 100 + y / 12, 110));
    return image;
}

struct FileStamp {
    ino_t inode = 0;
    fs::file_time_type time;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const fs::path& path)
{
    struct stat info { };
    stat(path.c_str(), &info);
    return { info.st_ino, fs::last_write_time(path) };
}

std::vector<std::uint8_t> pixelsOf(CDibImage& image)
{
    std::uint8_t* bits = image.LockBits();
    std::vector<std::uint8_t> copy(bits, bits + std::size_t(image.GetBytesPerLine()) * image.GetSize().cy);
    image.UnlockBits();
    return copy;
}

QRgb pixelOf(const CDibImage& image, QPoint at)
{
    platform::DWORD value = 0;
    image.GetPixel(at.x(), at.y(), value);
    return qRgb(platform::GetRValue(value), platform::GetGValue(value), platform::GetBValue(value));
}

class FixView : public ResizeStepFixture {
protected:
    void SetUp() override
    {
        ResizeStepFixture::SetUp();
        ProjectSettings& p = record();
        p.jpegOnly = 0;
        const QImage photos[] = { largePhoto(), smallPhoto(0), smallPhoto(20) };
        for (int n = 1; n <= 3; ++n) {
            const std::string name = "photo" + std::to_string(n) + ".png";
            ASSERT_TRUE(photos[n - 1].save(QString::fromStdString((resize / name).string())));
            fs::copy_file(resize / name, work / name);
            p.workingFileList += (work / name).string() + "|";
            p.sourcePathList += "/photos/" + name + "|";
        }
        p.photoCount = 3;
        // Old times, so that any rewrite of a framed file shows.
        for (int n = 1; n <= 3; ++n)
            fs::last_write_time(framed(n), fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        page = std::make_unique<CResizePage>();
        page->resize(900, 640);
        page->show();
        page->OnInitDialog();
        ASSERT_EQ(page->OnStartCreate(), 1);
        ASSERT_EQ(page->resultList()->count(), 3);
    }
    void TearDown() override
    {
        page.reset();
        ResizeStepFixture::TearDown();
    }

    fs::path framed(int n) const { return resize / ("photo" + std::to_string(n) + ".png"); }
    template <typename T = QPushButton> T* control(unsigned id) const
    {
        return page->findChild<T*>(QString::number(id));
    }
    void click(unsigned id) const { control(id)->click(); }
    void view()
    {
        click(res::IDC_VIEW_AND_EDIT);
        ASSERT_EQ(page->runState(), 2);
        ASSERT_NE(page->currentImage(), nullptr);
    }
    void type(unsigned spinId, const char* text) const
    {
        auto* spin = control<QSpinBox>(spinId);
        spin->selectAll();
        QTest::keyClicks(spin, text);
    }
    // Drags the bar's divider to the first segment's value, as the bar reports a drag.
    void drag(unsigned barId, unsigned first) const
    {
        auto* bar = control<CPercentageCtrl>(barId);
        const unsigned total = bar->GetItemValue(0) + bar->GetItemValue(1);
        bar->SetItem(first, {}, 0, 0);
        bar->SetItem(total - first, {}, 1, 0);
        emit bar->percentageChanged(0);
    }
    QString label(unsigned id) const { return control<QLabel>(id)->text(); }
    // Scrolls the preview so that the picture point shows, and clicks it.
    void clickPicture(QPoint at) const
    {
        CBitmapCtrl* preview = page->preview();
        preview->HorizontalBar()->setValue(std::min(at.x() - 100, preview->HorizontalBar()->maximum()));
        preview->VerticalBar()->setValue(std::min(at.y() - 100, preview->VerticalBar()->maximum()));
        QTest::mouseClick(preview, Qt::LeftButton, {}, at - preview->Offset());
    }

    std::unique_ptr<CResizePage> page;
};

} // namespace

TEST_F(FixView, AdjustmentLabelsFollowTheirValues)
{
    view();
    struct Case {
        unsigned spin, label, bar;
        const char* typed;
        const char* text;
        unsigned firstSegment;
    };
    const Case cases[] = {
        { res::IDC_TEMPERATURE_SPIN, res::IDC_TEMPERATURE_LABEL, res::IDC_TEMPERATURE_BAR, "45", "6500K", 45 },
        { res::IDC_TEMPERATURE_SPIN, res::IDC_TEMPERATURE_LABEL, res::IDC_TEMPERATURE_BAR, "0", "2000K", 0 },
        { res::IDC_TEMPERATURE_SPIN, res::IDC_TEMPERATURE_LABEL, res::IDC_TEMPERATURE_BAR, "100", "12000K", 100 },
        { res::IDC_GREEN_SPIN, res::IDC_GREEN_LABEL, res::IDC_GREEN_BAR, "40", "1.00", 40 },
        { res::IDC_GREEN_SPIN, res::IDC_GREEN_LABEL, res::IDC_GREEN_BAR, "115", "2.50", 115 },
        { res::IDC_BRIGHTNESS_SPIN, res::IDC_BRIGHTNESS_LABEL, res::IDC_BRIGHTNESS_BAR, "-30", "-30", 97 },
        { res::IDC_CONTRAST_SPIN, res::IDC_CONTRAST_LABEL, res::IDC_CONTRAST_BAR, "12", "12", 139 },
        { res::IDC_BACKLIGHT_SPIN, res::IDC_BACKLIGHT_LABEL, res::IDC_BACKLIGHT_BAR, "100", "Darker: 100", 100 },
        { res::IDC_FILL_FLASH_SPIN, res::IDC_FILL_FLASH_LABEL, res::IDC_FILL_FLASH_BAR, "7", "Lighter: 7", 7 },
    };
    for (const Case& c : cases) {
        type(c.spin, c.typed);
        EXPECT_EQ(label(c.label).toStdString(), c.text) << c.typed;
        EXPECT_EQ(control<CPercentageCtrl>(c.bar)->GetItemValue(0), c.firstSegment) << c.typed;
    }
    // Each new kind committed the one before as one step; the fill flash is still pending.
    EXPECT_EQ(page->pendingAdjustment(), kFillFlash);
    EXPECT_EQ(page->currentDocument()->GetStepCount(), 3);

    // Undo drops the pending one; the committed kinds were reset when they were committed, and
    // Undo stays on for their steps.
    click(res::IDC_FIX_UNDO);
    EXPECT_EQ(page->pendingAdjustment(), kNoAdjustment);
    EXPECT_TRUE(control(res::IDC_FIX_UNDO)->isEnabled());
    const std::pair<unsigned, const char*> rest[] = { { res::IDC_TEMPERATURE_LABEL, "6500K" },
        { res::IDC_GREEN_LABEL, "1.00" }, { res::IDC_BRIGHTNESS_LABEL, "0" }, { res::IDC_CONTRAST_LABEL, "0" },
        { res::IDC_BACKLIGHT_LABEL, "Backlighting" }, { res::IDC_FILL_FLASH_LABEL, "Fill Flash" } };
    for (const auto& [id, text] : rest)
        EXPECT_EQ(label(id).toStdString(), text);
    EXPECT_EQ(control<CPercentageCtrl>(res::IDC_CONTRAST_BAR)->GetItemValue(0), 127u);
    EXPECT_EQ(control<CPercentageCtrl>(res::IDC_CONTRAST_BAR)->GetItemValue(1), 127u);
}

TEST_F(FixView, DraggedAndTypedAdjustmentsLookTheSameAndUndoRestores)
{
    view();
    CDibImage& image = *page->currentImage();
    const std::vector<std::uint8_t> original = pixelsOf(image);

    type(res::IDC_FILL_FLASH_SPIN, "60");
    const std::vector<std::uint8_t> typed = pixelsOf(image);
    EXPECT_NE(typed, original);
    click(res::IDC_FIX_UNDO);
    EXPECT_EQ(pixelsOf(image), original);

    drag(res::IDC_FILL_FLASH_BAR, 60);
    EXPECT_EQ(pixelsOf(image), typed);
    EXPECT_EQ(control<QSpinBox>(res::IDC_FILL_FLASH_SPIN)->value(), 60);
    EXPECT_EQ(label(res::IDC_FILL_FLASH_LABEL), "Lighter: 60");

    // Contrast is dragged as the bar's first segment less 127; Undo of it restores the photo.
    click(res::IDC_FIX_UNDO);
    drag(res::IDC_CONTRAST_BAR, 127 + 40);
    EXPECT_EQ(page->adjustmentValue(kAdjustContrast), 40);
    EXPECT_NE(pixelsOf(image), original);
    click(res::IDC_FIX_UNDO);
    EXPECT_EQ(pixelsOf(image), original);
    EXPECT_EQ(page->currentDocument()->GetStepCount(), 0);
}

// Every fix is a step of the photo's document: the Undo button comes on, Undo (button or key)
// gives the photo back as it was, and the Redo key makes the fix again.
TEST_F(FixView, FixesAreTakenBackAndRepeated)
{
    view();
    page->activateWindow();
    ASSERT_TRUE(testwait::Active(page.get()));
    page->preview()->setFocus();
    CDibImage& image = *page->currentImage();
    QAbstractButton* undo = control(res::IDC_FIX_UNDO);
    EXPECT_FALSE(undo->isEnabled());
    const std::vector<std::uint8_t> original = pixelsOf(image);
    auto key = [this](const QKeySequence& sequence) { QTest::keySequence(page->preview(), sequence); };
    const std::pair<const char*, std::function<void()>> fixes[] = {
        { "red eye",
            [this] {
                click(res::IDC_FIX_RED_EYE);
                clickPicture(kEyePoint);
            } },
        { "auto level", [this] { click(res::IDC_FIX_AUTO_LEVEL); } },
        { "negative", [this] { click(res::IDC_FIX_NEGATIVE); } },
        { "brightness",
            [this] {
                type(res::IDC_BRIGHTNESS_SPIN, "60");
                page->CommitAdjustment();
                page->preview()->setFocus();
            } },
    };
    for (const auto& [name, apply] : fixes) {
        const std::vector<std::uint8_t> before = pixelsOf(image);
        apply();
        const std::vector<std::uint8_t> fixed = pixelsOf(image);
        ASSERT_NE(fixed, before) << name;
        EXPECT_TRUE(undo->isEnabled()) << name;

        key(QKeySequence::Undo);
        EXPECT_EQ(pixelsOf(image), before) << name;
        key(QKeySequence::Redo);
        EXPECT_EQ(pixelsOf(image), fixed) << name;
        click(res::IDC_FIX_UNDO);
        EXPECT_EQ(pixelsOf(image), before) << name;
        key(QKeySequence::Redo);
        EXPECT_EQ(pixelsOf(image), fixed) << name;
    }
    // All four taken back, the button goes off with the last of them.
    for (int n = 0; n < 4; ++n)
        click(res::IDC_FIX_UNDO);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(pixelsOf(image), original);
    SaveShot(*page, "fixview_all_undone.png");
}

// Paging with the view's Prev and Next: the status line tells of the photo on view, and Back to
// Thumbnail selects the photo last shown, not the one the view was opened on.
TEST_F(FixView, TheStatusLineAndTheSelectionFollowThePhotoOnView)
{
    QListWidget* list = page->resultList();
    const auto statusOf = [this](int n) {
        const QImage image(QString::fromStdString(framed(n).string()));
        return QString::asprintf("Dimensions: %d x %d  Size: %s", image.width(), image.height(),
            FormatFileSize(fs::file_size(framed(n))).c_str());
    };
    const auto status = [this] { return page->statusLine()->GetWindowText(); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_EQ(status(), statusOf(1));
    view();
    EXPECT_EQ(status(), statusOf(1));
    const std::pair<unsigned, int> steps[] = { { res::IDC_RECREATE, 2 }, { res::IDC_RECREATE, 3 },
        { res::IDC_CREATE_ABORT, 2 } };
    for (const auto& [button, shown] : steps) {
        QTest::mouseClick(control(button), Qt::LeftButton);
        ASSERT_EQ(page->currentItem(), shown - 1);
        EXPECT_EQ(status(), statusOf(shown)) << shown;
    }
    QTest::mouseClick(control(res::IDC_VIEW_AND_EDIT), Qt::LeftButton); // Back to Thumbnail
    ASSERT_EQ(page->runState(), 0);
    EXPECT_EQ(list->currentRow(), 1);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front(), list->item(1));
    EXPECT_EQ(status(), statusOf(2));
}

// Undo clicked with the mouse, the pointer left on the button that then goes off: the Redo key
// works at once, and Undo and Redo work wherever the page has the keyboard, a number box too.
TEST_F(FixView, UndoAndRedoKeysWorkWhereverThePageHasTheKeyboard)
{
    view();
    page->activateWindow();
    ASSERT_TRUE(testwait::Active(page.get()));
    CDibImage& image = *page->currentImage();
    const std::vector<std::uint8_t> original = pixelsOf(image);
    const auto keyOnFocus = [this](const QKeySequence& sequence) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keySequence(focused ? focused : page->window(), sequence);
    };
    QTest::mouseClick(control(res::IDC_FIX_NEGATIVE), Qt::LeftButton);
    const std::vector<std::uint8_t> fixed = pixelsOf(image);
    ASSERT_NE(fixed, original);
    QAbstractButton* undo = control(res::IDC_FIX_UNDO);
    QTest::mouseClick(undo, Qt::LeftButton);
    ASSERT_EQ(pixelsOf(image), original);
    ASSERT_FALSE(undo->isEnabled());
    keyOnFocus(QKeySequence::Redo);
    EXPECT_EQ(pixelsOf(image), fixed) << "the first Redo key after the click";

    const std::pair<const char*, std::function<void()>> places[] = {
        { "the photo", [this] { QTest::mouseClick(page->preview()->viewport(), Qt::LeftButton, {}, QPoint(5, 5)); } },
        { "a fix button", [this] { QTest::mouseClick(control(res::IDC_FIX_AUTO_LEVEL), Qt::LeftButton); } },
        { "a number box",
            [this] {
                auto* spin = control<QSpinBox>(res::IDC_BRIGHTNESS_SPIN);
                QTest::mouseClick(spin->findChild<QLineEdit*>(), Qt::LeftButton);
            } },
    };
    for (const auto& [place, reach] : places) {
        SCOPED_TRACE(place);
        reach();
        const std::vector<std::uint8_t> before = pixelsOf(image);
        ASSERT_TRUE(page->currentDocument()->CanUndo());
        keyOnFocus(QKeySequence::Undo);
        const std::vector<std::uint8_t> undone = pixelsOf(image);
        EXPECT_NE(undone, before);
        keyOnFocus(QKeySequence::Redo);
        EXPECT_EQ(pixelsOf(image), before);
    }
}

TEST_F(FixView, AnUnchangedPhotoIsNotWrittenAgain)
{
    std::map<int, FileStamp> before;
    for (int n = 1; n <= 3; ++n)
        before[n] = stampOf(framed(n));
    view();
    // A fix taken back leaves the photo as it was: Smart Sharpen, then Undo.
    click(res::IDC_FIX_AUTO_SHARPEN);
    click(res::IDC_FIX_UNDO);
    click(res::IDC_RECREATE); // Next
    drag(res::IDC_BRIGHTNESS_BAR, 200);
    click(res::IDC_FIX_UNDO);
    click(res::IDC_RECREATE);
    click(res::IDC_RECREATE); // at the last photo: stays
    EXPECT_EQ(page->currentItem(), 2);
    click(res::IDC_CREATE_ABORT); // Prev
    click(res::IDC_VIEW_AND_EDIT);
    EXPECT_EQ(page->runState(), 0);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(stampOf(framed(n)), before[n]) << n;
    EXPECT_TRUE(CurrentProject()->fixedFiles.empty());
}

TEST_F(FixView, AChangedPhotoIsSavedOnceWhenLeft)
{
    const QImage original(QString::fromStdString(framed(1).string()));
    const FileStamp before = stampOf(framed(1));
    const QImage oldThumbnail = page->resultList()->item(0)->data(kPhotoThumbnailRole).value<QImage>();
    view();
    click(res::IDC_FIX_NEGATIVE);
    EXPECT_EQ(stampOf(framed(1)), before); // not yet: the photo is still on view

    click(res::IDC_RECREATE); // Next saves it
    const FileStamp saved = stampOf(framed(1));
    EXPECT_NE(saved.inode, before.inode); // a new file renamed into place
    const QImage written(QString::fromStdString(framed(1).string()));
    ASSERT_EQ(written.size(), original.size());
    for (QPoint at : { QPoint(0, 0), kCastPoint, kEyePoint, QPoint(899, 699) })
        EXPECT_EQ(written.pixel(at),
            qRgb(255 - qRed(original.pixel(at)), 255 - qGreen(original.pixel(at)), 255 - qBlue(original.pixel(at))));
    const QImage newThumbnail = page->resultList()->item(0)->data(kPhotoThumbnailRole).value<QImage>();
    EXPECT_NE(newThumbnail, oldThumbnail);

    click(res::IDC_CREATE_ABORT); // back to it, nothing changed
    click(res::IDC_RECREATE);
    click(res::IDC_VIEW_AND_EDIT);
    EXPECT_EQ(stampOf(framed(1)), saved);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(resize))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "photo1.png", "photo2.png", "photo3.png" }));
}

// Next at the last photo writes the fix and stays; Undo then makes the photo differ from its file
// again, so leaving it writes what is on view, and its thumbnail and the project's list of fixed
// photos follow.
TEST_F(FixView, AFixTakenBackAfterNextSavedItLeavesTheFileToo)
{
    const auto written
        = [this] { return QImage(QString::fromStdString(framed(3).string())).convertToFormat(QImage::Format_RGB32); };
    const auto thumbnail = [this] { return page->resultList()->item(2)->data(kPhotoThumbnailRole).value<QImage>(); };
    const QImage original = written();
    const QImage oldThumbnail = thumbnail();
    view();
    click(res::IDC_RECREATE);
    click(res::IDC_RECREATE);
    ASSERT_EQ(page->currentItem(), 2);
    click(res::IDC_FIX_NEGATIVE);
    click(res::IDC_RECREATE); // Next at the last photo: written, and still on view
    ASSERT_EQ(page->currentItem(), 2);
    ASSERT_NE(written(), original);
    ASSERT_NE(thumbnail(), oldThumbnail);
    ASSERT_EQ(CurrentProject()->fixedFiles, std::set<std::string> { framed(3).string() });

    click(res::IDC_FIX_UNDO);
    click(res::IDC_VIEW_AND_EDIT); // back to the thumbnails
    ASSERT_EQ(page->runState(), 0);
    EXPECT_EQ(written(), original);
    EXPECT_EQ(thumbnail(), oldThumbnail);
    EXPECT_TRUE(CurrentProject()->fixedFiles.empty());
}

// The clicks land on a scrolled preview: what they act on is the picture's pixel under them.
TEST_F(FixView, PicksReadThePicture)
{
    view();
    CDibImage& image = *page->currentImage();
    const QRgb background = pixelOf(image, QPoint(100, 600));

    click(res::IDC_FIX_COLOR_CAST);
    EXPECT_EQ(page->clickMode(), kClickColorCast);
    clickPicture(kCastPoint + QPoint(3, 5));
    EXPECT_EQ(page->clickMode(), kClickNone);
    const QRgb grey = pixelOf(image, kCastPoint);
    EXPECT_LE(std::abs(qRed(grey) - qGreen(grey)), 2);
    EXPECT_LE(std::abs(qBlue(grey) - qGreen(grey)), 2);
    EXPECT_EQ(page->currentDocument()->GetUndoName(), "Color Cast");
    EXPECT_NE(pixelOf(image, QPoint(100, 600)), background);

    for (QPoint eye : { kEyePoint, kCornerEye }) {
        const QRgb dark = pixelOf(image, eye + QPoint(12, 0));
        const QRgb red = pixelOf(image, eye);
        click(res::IDC_FIX_RED_EYE);
        clickPicture(eye);
        const QRgb mended = pixelOf(image, eye);
        EXPECT_EQ(qRed(mended), (qGreen(red) + qBlue(red)) / 2) << eye.x();
        EXPECT_EQ(qGreen(mended), qGreen(red));
        EXPECT_EQ(pixelOf(image, eye + QPoint(12, 0)), dark);
    }
    SaveShot(*page, "fixview_picks.png");

    // A click beside the preview ends the pick and changes nothing.
    const std::vector<std::uint8_t> before = pixelsOf(image);
    const int steps = page->currentDocument()->GetStepCount();
    click(res::IDC_FIX_RED_EYE);
    QTest::mouseClick(control(res::IDC_VIEW_REVERT), Qt::LeftButton);
    EXPECT_EQ(page->clickMode(), kClickNone);
    // The click went to the pick, not to Revert, which would have dropped the fixes.
    ASSERT_EQ(page->currentDocument()->GetStepCount(), steps);
    EXPECT_EQ(pixelsOf(*page->currentImage()), before);
}

// The colour-cast pick takes the next left click anywhere: on a control beside the photo it reads
// the colour shown there, and the photo's levels make that colour grey. The control itself does
// not get the click.
TEST_F(FixView, AColourCastPickReadsTheColourUnderAClickBesideThePhoto)
{
    view();
    CDibImage& image = *page->currentImage();
    auto* bar = control<CPercentageCtrl>(res::IDC_TEMPERATURE_BAR);
    const unsigned segment = bar->GetItemValue(0);
    const QPoint onGreen(bar->width() / 5, bar->height() / 2);
    const QRgb shown = bar->grab(QRect(onGreen, QSize(1, 1))).toImage().pixel(0, 0);
    ASSERT_GT(qGreen(shown) - qRed(shown), 50) << "the bar's green part is under the click";
    const QRgb cast = pixelOf(image, kCastPoint);

    click(res::IDC_FIX_COLOR_CAST);
    QTest::mouseClick(bar, Qt::LeftButton, {}, onGreen);
    EXPECT_EQ(page->clickMode(), kClickNone);
    EXPECT_EQ(bar->GetItemValue(0), segment);
    ASSERT_EQ(page->currentDocument()->GetUndoName(), "Color Cast");

    // Levels by a colour raise each channel to the power that takes the colour's value in it
    // to the colour's luminance.
    const int lum = int(0.30 * qRed(shown) + 0.59 * qGreen(shown) + 0.11 * qBlue(shown) + 0.001);
    auto removed = [lum](int value, int picked) {
        return int(255 * std::pow(value / 255.0, std::log(lum / 255.0) / std::log(picked / 255.0)) + 0.5);
    };
    const QRgb fixed = pixelOf(image, kCastPoint);
    EXPECT_NEAR(qRed(fixed), removed(qRed(cast), qRed(shown)), 2);
    EXPECT_NEAR(qGreen(fixed), removed(qGreen(cast), qGreen(shown)), 2);
    EXPECT_NEAR(qBlue(fixed), removed(qBlue(cast), qBlue(shown)), 2);
}

// What comes to nothing on the photo: a pick of a grey, a slider move taken back, a red-eye click
// beside the photo. Each leaves the photo, its save point and the step waiting to be redone as
// they were.
TEST_F(FixView, WhatComesToNothingKeepsTheStepToRedo)
{
    view();
    page->activateWindow();
    ASSERT_TRUE(testwait::Active(page.get()));
    page->preview()->setFocus();
    CDibImage& image = *page->currentImage();
    CImageDoc& document = *page->currentDocument();
    click(res::IDC_FIX_NEGATIVE);
    const std::vector<std::uint8_t> negative = pixelsOf(image);
    click(res::IDC_FIX_UNDO);
    const std::vector<std::uint8_t> before = pixelsOf(image);
    ASSERT_NE(before, negative);
    ASSERT_EQ(document.GetRedoName(), "Invert Image");
    const bool modified = document.IsModified();
    const std::size_t redoSteps = document.RedoList().size();

    const std::pair<const char*, std::function<void()>> roads[] = {
        { "colour cast of a grey",
            [this] {
                click(res::IDC_FIX_COLOR_CAST);
                clickPicture(kEyePoint + QPoint(12, 0));
            } },
        { "slider move taken back",
            [this] {
                type(res::IDC_BRIGHTNESS_SPIN, "40");
                click(res::IDC_FIX_UNDO);
            } },
        { "red-eye click beside the photo",
            [this] {
                click(res::IDC_FIX_RED_EYE);
                QTest::mouseClick(control(res::IDC_VIEW_REVERT), Qt::LeftButton);
            } },
    };
    for (const auto& [name, road] : roads) {
        road();
        EXPECT_EQ(page->clickMode(), kClickNone) << name;
        EXPECT_EQ(pixelsOf(image), before) << name;
        EXPECT_EQ(document.IsModified(), modified) << name;
        EXPECT_EQ(document.RedoList().size(), redoSteps) << name;
        EXPECT_EQ(document.GetRedoName(), "Invert Image") << name;
    }
    page->preview()->setFocus();
    QTest::keySequence(page->preview(), QKeySequence::Redo);
    EXPECT_EQ(pixelsOf(image), negative);
}

// The temperature names the light the photo was taken in, and the correction works against
// it: a grey photo turns cool for a warm light, warm for a cold one, and stays as it was at
// daylight. The channel the light leaves alone keeps its grey.
TEST_F(FixView, WhiteBalanceWorksAgainstTheLight)
{
    view();
    CDibImage& image = *page->currentImage();
    std::uint8_t* bits = image.LockBits();
    std::fill_n(bits, std::size_t(image.GetBytesPerLine()) * image.GetSize().cy, std::uint8_t(128));
    image.UnlockBits();
    const std::vector<std::uint8_t> grey = pixelsOf(image);
    struct Case {
        const char* typed;
        int warmth; // -1 cooler (blue over green over red), 1 warmer, 0 unchanged
    };
    for (const Case& c : { Case { "0", -1 }, Case { "100", 1 }, Case { "45", 0 } }) {
        type(res::IDC_TEMPERATURE_SPIN, c.typed);
        if (c.warmth == 0) {
            EXPECT_EQ(pixelsOf(image), grey);
            continue;
        }
        const QRgb p = pixelOf(image, QPoint(450, 350));
        const int kept = c.warmth < 0 ? qRed(p) : qBlue(p);
        const int raised = c.warmth < 0 ? qBlue(p) : qRed(p);
        EXPECT_EQ(kept, 128) << c.typed;
        EXPECT_GT(qGreen(p), kept) << c.typed;
        EXPECT_GT(raised, qGreen(p) + 10) << c.typed;
        if (c.warmth < 0)
            SaveShot(*page, "fixview_white_balance_2000K.png");
    }
}

TEST_F(FixView, BatchFixesChangeOnlyTheSelectedPhotos)
{
    std::vector<std::string> messages;
    const auto previous = platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return platform::IDOK;
    });
    page->resultList()->clearSelection();
    click(res::IDC_BATCH_AUTO_LEVEL);
    EXPECT_EQ(messages, std::vector<std::string> { "Please select photos first." });

    std::map<int, FileStamp> before;
    for (int n = 1; n <= 3; ++n)
        before[n] = stampOf(framed(n));
    const QImage dull(QString::fromStdString(framed(3).string()));
    page->resultList()->item(1)->setSelected(true);
    page->resultList()->item(2)->setSelected(true);
    click(res::IDC_BATCH_AUTO_CONTRAST);
    EXPECT_EQ(stampOf(framed(1)), before[1]);
    EXPECT_NE(stampOf(framed(2)), before[2]);
    EXPECT_NE(stampOf(framed(3)), before[3]);
    EXPECT_NE(QImage(QString::fromStdString(framed(3).string())), dull);
    // The project knows which framed files carry fixes: a style change that frames them again asks.
    EXPECT_EQ(CurrentProject()->fixedFiles, (std::set<std::string> { framed(2).string(), framed(3).string() }));
    platform::SetMessageBoxHandler(previous);
}

// A fix reworks whole pictures on the window's thread, one photo on view or every selected one:
// the busy pointer shows while it works and is gone after.
TEST_F(FixView, FixesRunUnderTheBusyPointer)
{
    int begun = 0, ended = 0;
    const auto previous = platform::SetWaitCursorHandler([&](bool waiting) { (waiting ? begun : ended)++; });
    const auto fix = [&](const char* what, unsigned button) {
        SCOPED_TRACE(what);
        begun = ended = 0;
        click(button);
        EXPECT_GE(begun, 1);
        EXPECT_EQ(begun, ended);
    };
    page->resultList()->item(0)->setSelected(true);
    fix("batch", res::IDC_BATCH_AUTO_SHARPEN);
    CurrentProject()->fixedFiles.clear();
    view();
    fix("photo on view", res::IDC_FIX_NEGATIVE);
    platform::SetWaitCursorHandler(previous);
    // Back to the thumbnails, the fix is written and the photo counts as fixed.
    click(res::IDC_VIEW_AND_EDIT);
    EXPECT_EQ(CurrentProject()->fixedFiles.size(), 1u);
}

TEST_F(FixView, GrabsBeforeAndAfterAFix)
{
    page->resultList()->item(1)->setSelected(true);
    page->resultList()->setCurrentRow(1);
    EXPECT_EQ(page->statusLine()->GetWindowText().left(24), "Dimensions: 240 x 180  S");
    SaveShot(*page, "fixview_thumbnails.png");
    view();
    EXPECT_EQ(page->currentItem(), 1);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(control(res::IDC_FIX_RED_EYE), &enter);
    EXPECT_EQ(label(res::IDC_FIX_HINT), "Red Eye Correction");
    SaveShot(*page, "fixview_before.png");
    click(res::IDC_FIX_AUTO_LEVEL);
    type(res::IDC_BACKLIGHT_SPIN, "80");
    SaveShot(*page, "fixview_after.png");
    // Old Photo commits the pending backlighting first, then adds its own one step.
    click(res::IDC_FIX_OLD_PHOTO);
    EXPECT_EQ(page->pendingAdjustment(), kNoAdjustment);
    EXPECT_EQ(page->currentDocument()->GetStepCount(), 3);
    EXPECT_EQ(page->currentDocument()->GetUndoName(), "Old Photo");
    SaveShot(*page, "fixview_old_photo.png");
    click(res::IDC_VIEW_AND_EDIT);
}

// A colour cast picked while a Brightness move is pending is in the photo that Next saves, over the
// brightened picture; Undo takes the cast and the move back one at a time.
TEST_F(FixView, APickAfterAPendingMoveIsKeptAndSaved)
{
    view();
    type(res::IDC_BRIGHTNESS_SPIN, "40");
    ASSERT_EQ(page->pendingAdjustment(), kBrightnessContrast);
    click(res::IDC_FIX_COLOR_CAST);
    clickPicture(kCastPoint);
    const QRgb grey = pixelOf(*page->currentImage(), kCastPoint);
    ASSERT_LE(std::abs(qRed(grey) - qGreen(grey)), 2);
    ASSERT_LE(std::abs(qBlue(grey) - qGreen(grey)), 2);
    EXPECT_EQ(page->currentDocument()->GetStepCount(), 2) << "the move, then the cast";
    const std::vector<std::uint8_t> fixed = pixelsOf(*page->currentImage());

    click(res::IDC_RECREATE); // Next saves the photo
    const QImage written(QString::fromStdString(framed(1).string()));
    const QRgb saved = written.pixel(kCastPoint);
    EXPECT_LE(std::abs(qRed(saved) - qGreen(saved)), 2);
    EXPECT_LE(std::abs(qBlue(saved) - qGreen(saved)), 2);
    click(res::IDC_CREATE_ABORT); // Prev: the saved photo again
    EXPECT_EQ(pixelsOf(*page->currentImage()), fixed);
}

// For every slider: moved, then each fix button and pick the view offers, then moved again and
// committed. The fix stays, its own Undo takes it back, and Undo of the first move gives the
// photo as it was.
TEST_F(FixView, WhateverIsDoneWhileASliderMoveIsPendingStaysAndUndoesOnItsOwn)
{
    view();
    click(res::IDC_RECREATE); // a small photo: the walk runs every fix many times
    const struct Slider {
        const char* name;
        unsigned spin;
        int kind;
        const char* first;
        const char* second;
    } sliders[] = {
        { "temperature", res::IDC_TEMPERATURE_SPIN, kWhiteBalance, "70", "20" },
        { "green", res::IDC_GREEN_SPIN, kWhiteBalance, "80", "10" },
        { "brightness", res::IDC_BRIGHTNESS_SPIN, kBrightnessContrast, "40", "-30" },
        { "contrast", res::IDC_CONTRAST_SPIN, kBrightnessContrast, "40", "-20" },
        { "backlighting", res::IDC_BACKLIGHT_SPIN, kBacklighting, "60", "30" },
        { "fill flash", res::IDC_FILL_FLASH_SPIN, kFillFlash, "60", "30" },
    };
    const QPoint somewhere(120, 90);
    std::vector<std::pair<std::string, std::function<void()>>> actions;
    for (unsigned id :
        { res::IDC_FIX_AUTO_LEVEL, res::IDC_FIX_AUTO_CONTRAST, res::IDC_FIX_AUTO_SMOOTH, res::IDC_FIX_AUTO_SHARPEN,
            res::IDC_FIX_BLUR, res::IDC_FIX_NEGATIVE, res::IDC_FIX_BLACK_AND_WHITE, res::IDC_FIX_OLD_PHOTO })
        actions.push_back({ "button " + std::to_string(id), [this, id] { click(id); } });
    actions.push_back({ "colour-cast pick", [&] {
                           click(res::IDC_FIX_COLOR_CAST);
                           clickPicture(somewhere);
                       } });
    actions.push_back({ "red-eye pick", [&] {
                           click(res::IDC_FIX_RED_EYE);
                           clickPicture(somewhere);
                       } });
    // The pending move made permanent as a person does: a slider of another kind moved (which
    // commits it) and that one thrown away with Undo.
    const auto commitByAnotherKind = [this](const Slider& slider) {
        type(slider.kind == kBrightnessContrast ? res::IDC_FILL_FLASH_SPIN : res::IDC_BRIGHTNESS_SPIN, "20");
        click(res::IDC_FIX_UNDO);
    };
    const auto steps = [this] { return page->currentDocument()->GetStepCount(); };
    const auto pixels = [this] { return pixelsOf(*page->currentImage()); };
    std::vector<std::string> faults;
    int walked = 0;
    for (const Slider& slider : sliders) {
        click(res::IDC_VIEW_REVERT);
        const std::vector<std::uint8_t> original = pixels();
        type(slider.spin, slider.first);
        commitByAnotherKind(slider);
        const std::vector<std::uint8_t> movedAlone = pixels();
        ASSERT_NE(movedAlone, original) << slider.name;
        for (const auto& [name, act] : actions) {
            const std::string where = name + " after " + slider.name;
            click(res::IDC_VIEW_REVERT);
            ASSERT_EQ(steps(), 0);
            ASSERT_EQ(pixels(), original);
            type(slider.spin, slider.first);
            act();
            const std::vector<std::uint8_t> done = pixels();
            const int count = steps();
            type(slider.spin, slider.second);
            commitByAnotherKind(slider);
            ++walked;
            // A move that changes nothing (the fix may have left it nothing to change) is no step.
            const bool moved = pixels() != done;
            if (steps() != count + (moved ? 1 : 0)) {
                faults.push_back(where + ": the second move is not one step of its own");
                continue;
            }
            if (moved)
                click(res::IDC_FIX_UNDO);
            if (pixels() != done) {
                faults.push_back(where + ": the second move's undo does not give back what the fix did");
                continue;
            }
            for (int guard = 0; guard < 8 && steps() > 1; ++guard)
                click(res::IDC_FIX_UNDO);
            if (pixels() != movedAlone)
                faults.push_back(where + ": the fix's undo does not give back the moved photo");
            click(res::IDC_FIX_UNDO);
            if (pixels() != original)
                faults.push_back(where + ": undo of the first move does not give back the photo");
        }
    }
    EXPECT_EQ(walked, 6 * 10);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

namespace {

// One photo framed as a palette picture, as a GIF (always 8 bits) reopens for its fixes.
class PaletteFixView : public ResizeStepFixture {
protected:
    void SetUp() override
    {
        ResizeStepFixture::SetUp();
        // Every message is answered OK and kept.
        previousHandler = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return platform::IDOK;
        });
        ProjectSettings& p = record();
        p.jpegOnly = 0;
        ASSERT_TRUE(photo().save(QString::fromStdString(framed().string())));
        fs::copy_file(framed(), work / "photo1.bmp");
        p.workingFileList = (work / "photo1.bmp").string() + "|";
        p.sourcePathList = "/photos/photo1.bmp|";
        p.photoCount = 1;
        page = std::make_unique<CResizePage>();
        page->resize(900, 640);
        page->show();
        page->OnInitDialog();
        ASSERT_EQ(page->OnStartCreate(), 1);
        ASSERT_EQ(page->resultList()->count(), 1);
    }
    void TearDown() override
    {
        page.reset();
        platform::SetMessageBoxHandler(previousHandler);
        ResizeStepFixture::TearDown();
    }
    // Blocks of four colours.
    virtual QImage photo() const
    {
        QImage photo(240, 180, QImage::Format_Indexed8);
        photo.setColorTable({ qRgb(200, 40, 40), qRgb(40, 160, 60), qRgb(30, 60, 200), qRgb(230, 220, 90) });
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, uint((x / 20 + y / 15) % 4));
        return photo;
    }
    fs::path framed() const { return resize / "photo1.bmp"; }
    void click(unsigned id) const { page->findChild<QPushButton*>(QString::number(id))->click(); }

    std::unique_ptr<CResizePage> page;
    std::vector<std::string> messages;
    platform::MessageBoxHandler previousHandler;
};

QRgb colourAt(const CDibImage& image, int x, int y)
{
    platform::DWORD value = 0;
    image.GetPixel(x, y, value);
    if (image.GetDepth() <= 8) {
        platform::PALETTEENTRY entry {};
        platform::GetPaletteEntries(image.GetPalette(), value, 1, &entry);
        return qRgb(entry.peRed, entry.peGreen, entry.peBlue);
    }
    return qRgb(platform::GetRValue(value), platform::GetGValue(value), platform::GetBValue(value));
}

} // namespace

TEST_F(PaletteFixView, FixesChangeAPalettePhotoAndUndoGivesItBack)
{
    click(res::IDC_VIEW_AND_EDIT);
    ASSERT_NE(page->currentImage(), nullptr);
    CDibImage& image = *page->currentImage();
    const int depth = image.GetDepth();
    ASSERT_LE(depth, 8);
    const std::vector<std::uint8_t> original = pixelsOf(image);
    std::vector<QRgb> colours;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 240; ++x)
            colours.push_back(colourAt(image, x, y));
    auto inverse = [](QRgb c) { return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)); };
    auto grey = [](QRgb c) {
        const int g = int(0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c));
        return qRgb(g, g, g);
    };
    struct Fix {
        const char* name;
        unsigned button;
        std::function<QRgb(QRgb)> expected; // of every pixel; none where neighbours count
    } fixes[] = {
        { "negative", res::IDC_FIX_NEGATIVE, inverse },
        { "black and white", res::IDC_FIX_BLACK_AND_WHITE, grey },
        { "blur", res::IDC_FIX_BLUR, nullptr },
        { "sharpen", res::IDC_FIX_AUTO_SHARPEN, nullptr },
    };
    for (const Fix& fix : fixes) {
        click(fix.button);
        int changed = 0, wrong = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 240; ++x) {
                const QRgb was = colours[std::size_t(y * 240 + x)], now = colourAt(image, x, y);
                changed += now != was;
                wrong += fix.expected && now != fix.expected(was);
            }
        EXPECT_GT(changed, 0) << fix.name;
        EXPECT_EQ(wrong, 0) << fix.name;
        click(res::IDC_FIX_UNDO);
        EXPECT_EQ(image.GetDepth(), depth) << fix.name;
        EXPECT_EQ(pixelsOf(image), original) << fix.name;
    }
    EXPECT_EQ(messages, std::vector<std::string> {});

    // Saved as it came: a palette picture again, of the negated colours.
    click(res::IDC_FIX_NEGATIVE);
    click(res::IDC_RECREATE);
    const QImage written(QString::fromStdString(framed().string()));
    EXPECT_GT(written.colorCount(), 0);
    for (QPoint at : { QPoint(0, 0), QPoint(25, 5), QPoint(45, 20), QPoint(239, 179) }) {
        const QRgb want = inverse(colours[std::size_t(at.y() * 240 + at.x())]), got = written.pixel(at);
        EXPECT_LE(std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want))
                + std::abs(qBlue(got) - qBlue(want)),
            24)
            << at.x() << "," << at.y();
    }
}

namespace {

const QPoint kPaletteEye(180, 120);
const QPoint kPaletteGround(60, 60);

// A warm, soft photo of one colour table (48 close shades, a dark patch and a red eye in it): every
// fix of the step has something to change in it.
class ColourTableFixView : public PaletteFixView {
protected:
    QImage photo() const override
    {
        QImage photo(240, 180, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < 48; ++i)
            table.push_back(qRgb(150 + i, 110 + i / 2, 80 + i / 3));
        table.push_back(qRgb(40, 40, 40));
        table.push_back(kRedEye);
        photo.setColorTable(table);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x) {
                const int dx = x - kPaletteEye.x(), dy = y - kPaletteEye.y();
                uint index = uint((x * 7 + y * 13 + (x * y) % 5) % 48);
                if (std::abs(dx) <= 12 && std::abs(dy) <= 12)
                    index = dx * dx + dy * dy <= 25 ? 49 : 48;
                photo.setPixel(x, y, index);
            }
        return photo;
    }
    template <typename T = QPushButton> T* control(unsigned id) const
    {
        return page->findChild<T*>(QString::number(id));
    }
    void type(unsigned spinId, const char* text) const
    {
        auto* spin = control<QSpinBox>(spinId);
        spin->selectAll();
        QTest::keyClicks(spin, text);
    }
    // The photo is smaller than the preview, which centres it.
    void clickPicture(QPoint at) const
    {
        QTest::mouseClick(page->preview(), Qt::LeftButton, {}, at - page->preview()->Offset());
    }
    std::vector<QRgb> colours(const CDibImage& image) const
    {
        std::vector<QRgb> out;
        for (int y = 0; y < image.GetSize().cy; ++y)
            for (int x = 0; x < image.GetSize().cx; ++x)
                out.push_back(colourAt(image, x, y));
        return out;
    }
};

} // namespace

// Every fix the view offers, on a photo whose framed file keeps a colour table: the photo
// changes, and one Undo gives the colour-table photo back. A slider move given up with Undo
// before it was made permanent gives it back as well.
TEST_F(ColourTableFixView, EveryFixChangesTheColourTablePhotoAndOneUndoGivesItBack)
{
    click(res::IDC_VIEW_AND_EDIT);
    ASSERT_NE(page->currentImage(), nullptr);
    CImageDoc& document = *page->currentDocument();
    CDibImage& image = *page->currentImage();
    const int depth = image.GetDepth();
    ASSERT_EQ(depth, 8);
    const std::vector<std::uint8_t> original = pixelsOf(image);
    const std::vector<QRgb> originalColours = colours(image);

    struct Fix {
        const char* name;
        std::function<void()> act;
        bool slider;
    };
    const auto button = [this](unsigned id) { return [this, id] { click(id); }; };
    const auto slider = [this](unsigned spin, const char* value) { return [this, spin, value] { type(spin, value); }; };
    const Fix fixes[] = {
        { "auto level", button(res::IDC_FIX_AUTO_LEVEL), false },
        { "auto contrast", button(res::IDC_FIX_AUTO_CONTRAST), false },
        { "auto smooth", button(res::IDC_FIX_AUTO_SMOOTH), false },
        { "auto sharpen", button(res::IDC_FIX_AUTO_SHARPEN), false },
        { "blur", button(res::IDC_FIX_BLUR), false },
        { "negative", button(res::IDC_FIX_NEGATIVE), false },
        { "black and white", button(res::IDC_FIX_BLACK_AND_WHITE), false },
        { "old photo", button(res::IDC_FIX_OLD_PHOTO), false },
        { "colour cast",
            [this] {
                click(res::IDC_FIX_COLOR_CAST);
                clickPicture(kPaletteGround);
            },
            false },
        { "red eye",
            [this] {
                click(res::IDC_FIX_RED_EYE);
                clickPicture(kPaletteEye);
            },
            false },
        { "temperature", slider(res::IDC_TEMPERATURE_SPIN, "70"), true },
        { "green", slider(res::IDC_GREEN_SPIN, "80"), true },
        { "brightness", slider(res::IDC_BRIGHTNESS_SPIN, "40"), true },
        { "contrast", slider(res::IDC_CONTRAST_SPIN, "40"), true },
        { "backlighting", slider(res::IDC_BACKLIGHT_SPIN, "60"), true },
        { "fill flash", slider(res::IDC_FILL_FLASH_SPIN, "60"), true },
    };
    const auto backAsItCame = [&](const char* when) {
        EXPECT_EQ(image.GetDepth(), depth) << when;
        EXPECT_EQ(pixelsOf(image), original) << when;
        EXPECT_EQ(colours(image), originalColours) << when;
        EXPECT_EQ(document.GetStepCount(), 0) << when;
    };
    for (const Fix& fix : fixes) {
        SCOPED_TRACE(fix.name);
        if (fix.slider) {
            fix.act();
            EXPECT_NE(colours(image), originalColours);
            click(res::IDC_FIX_UNDO); // the move given up
            backAsItCame("after the move was given up");
        }
        fix.act();
        click(res::IDC_RECREATE); // Next at the only photo: the move made permanent, the photo written
        const std::vector<QRgb> fixed = colours(image);
        const auto changed = std::inner_product(fixed.begin(), fixed.end(), originalColours.begin(), std::size_t(0),
            std::plus<>(), [](QRgb a, QRgb b) { return std::size_t(a != b); });
        EXPECT_GT(changed, 0u);
        EXPECT_EQ(document.GetStepCount(), 1);
        click(res::IDC_FIX_UNDO);
        backAsItCame("after one Undo");
    }
    EXPECT_EQ(messages, std::vector<std::string> {});
}

// A fix that finds nothing to change leaves no step and no change to write: a red-eye click
// beside the eye, and a batch fix over a photo it leaves as it is.
TEST_F(ColourTableFixView, AFixThatChangesNothingLeavesNoStepAndNoFixedPhoto)
{
    click(res::IDC_VIEW_AND_EDIT);
    ASSERT_NE(page->currentImage(), nullptr);
    const std::vector<std::uint8_t> original = pixelsOf(*page->currentImage());
    click(res::IDC_FIX_RED_EYE);
    clickPicture(kPaletteEye + QPoint(9, 0)); // on the dark ground beside the eye
    EXPECT_EQ(page->currentDocument()->GetStepCount(), 0);
    EXPECT_FALSE(page->currentDocument()->IsModified());
    EXPECT_EQ(page->currentImage()->GetDepth(), 8);
    EXPECT_EQ(pixelsOf(*page->currentImage()), original);
    click(res::IDC_VIEW_AND_EDIT);
    ASSERT_EQ(page->runState(), 0);

    // One flat colour: smoothing gives every pixel its own colour back.
    QImage flat(240, 180, QImage::Format_Indexed8);
    flat.setColorTable({ qRgb(120, 90, 60), qRgb(0, 0, 0) });
    flat.fill(0);
    ASSERT_TRUE(flat.save(QString::fromStdString(framed().string())));
    const auto stamp = fs::last_write_time(framed());
    page->resultList()->item(0)->setSelected(true);
    click(res::IDC_BATCH_AUTO_SMOOTH);
    EXPECT_EQ(fs::last_write_time(framed()), stamp);
    EXPECT_TRUE(CurrentProject()->fixedFiles.empty());
}

// The batch fixes change the colour-table photo as the view's buttons do.
TEST_F(ColourTableFixView, BatchFixesChangeTheColourTablePhoto)
{
    const QImage original = QImage(QString::fromStdString(framed().string())).convertToFormat(QImage::Format_RGB32);
    const fs::path kept = work / "kept.bmp";
    fs::copy_file(framed(), kept);
    page->resultList()->item(0)->setSelected(true);
    for (unsigned batch : { res::IDC_BATCH_AUTO_LEVEL, res::IDC_BATCH_AUTO_CONTRAST, res::IDC_BATCH_AUTO_SMOOTH,
             res::IDC_BATCH_AUTO_SHARPEN }) {
        SCOPED_TRACE(batch);
        fs::copy_file(kept, framed(), fs::copy_options::overwrite_existing);
        CurrentProject()->fixedFiles.clear();
        click(batch);
        const QImage written = QImage(QString::fromStdString(framed().string())).convertToFormat(QImage::Format_RGB32);
        EXPECT_NE(written, original);
        EXPECT_EQ(CurrentProject()->fixedFiles, std::set<std::string> { framed().string() });
    }
}
