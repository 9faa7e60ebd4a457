// The editor's windows: the crop window's proportions over a drawn rectangle and its crop, the
// profile keys written only when their values change, the levels dialog's edits and position,
// the histogram window's updates, and what a person sees.
#include "app/document/ui/EditorDialogs.h"

#include "../../shell/ui/qt_application.h"
#include "../darkroom_support.h"
#include "app/document/CImageDoc.h"
#include "app/document/ui/CImageView.h"
#include "app/res/resource.h"
#include "platform/profile.h"
#include "platform/waitcursor.h"
#include "tests/platform/tempdir.h"

#include "tests/support/window_waits.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace app;

namespace {

// A profile of its own in a fresh folder.
struct ProfileFolder {
    TempDir dir;
    ProfileFolder()
    {
        setenv("TESSALINE_PROFILE_DIR", dir.path.c_str(), 1);
        platform::ReloadProfile();
    }
    ~ProfileFolder()
    {
        unsetenv("TESSALINE_PROFILE_DIR");
        platform::ReloadProfile();
    }
    // Every write saves the whole profile: with the file taken away, its return shows a write.
    void forgetFile() const { std::filesystem::remove(platform::ProfileFilePath()); }
    bool written() const { return std::filesystem::exists(platform::ProfileFilePath()); }
};

void grab(QWidget& widget, const std::string& name)
{
    if (const char* folder = std::getenv("TESS_SCREENSHOTS"))
        widget.grab().save(QString::fromStdString(std::string(folder) + "/" + name));
}

void paintPhoto(CDibImage& image, int width, int height)
{
    ASSERT_EQ(image.Create(width, height, 24), 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, platform::RGB(40 + x * 200 / width, 60 + y * 150 / height, 120));
}

// A 400 by 300 photo in an editor view with the crop tool started.
struct CropFixture {
    ProfileFolder profile;
    testsupport::TestApplication application;
    CImageDoc document;
    std::unique_ptr<CImageView> view;

    CropFixture()
    {
        paintPhoto(*document.GetImage(), 400, 300);
        view = std::make_unique<CImageView>(&document);
        view->setFrameShape(QFrame::NoFrame);
        view->resize(500, 400);
        view->show();
        view->OnInitialUpdate();
        QApplication::processEvents();
        view->OnCommand(res::ID_CROP_TOOL);
    }
    QPoint at(int x, int y) const
    {
        const platform::POINT p = view->ToView({ x, y });
        return QPoint(p.x, p.y);
    }
    // Drags in image coordinates from one corner to the other.
    void drag(int x1, int y1, int x2, int y2)
    {
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at(x1, y1));
        QTest::mouseMove(view->viewport(), at(x2, y2));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at(x2, y2));
    }
    CropState* crop() const { return ActiveTool() ? CropStateOf(ActiveTool()) : nullptr; }
    QRadioButton* radio(int id) const { return CCropDlg::Instance()->findChild<QRadioButton*>(QString::number(id)); }
};

} // namespace

TEST(CropWindow, EachTypeHoldsTheRectangleToItsProportion)
{
    CropFixture f;
    CCropDlg* window = CCropDlg::Instance();
    EXPECT_TRUE(window->isVisible());
    auto* cropButton = window->findChild<QPushButton*>("1");
    ASSERT_NE(cropButton, nullptr);
    EXPECT_FALSE(cropButton->isEnabled()) << "no rectangle yet";
    f.drag(40, 30, 300, 220);
    ASSERT_NE(f.crop(), nullptr);
    EXPECT_TRUE(cropButton->isEnabled());
    QApplication::processEvents();
    grab(*f.view, "image_view_crop.png");
    grab(*window, "crop_window.png");
    // A press outside the rectangle starts a new one.
    f.drag(0, 0, 400, 300);
    EXPECT_EQ(f.crop()->x2 - f.crop()->x1, 400);
    EXPECT_EQ(f.crop()->y2 - f.crop()->y1, 300);

    // The height follows the width of 400 (a rectangle wider than tall lies on its side).
    // A height that would reach below the photo stays in it, and the width gives way instead.
    struct Case {
        int radioId;
        int type;
        int width;
        int height;
    };
    const Case cases[] = {
        { 980, 0, 400, 280 },
        { 981, 1, 400, 266 },
        { 982, 2, 400, 285 },
        { 983, 4, 400, 285 },
        { 984, 5, 400, 300 },
        { 985, 3, 375, 300 },
    };
    for (const Case& c : cases) {
        ASSERT_NE(f.radio(c.radioId), nullptr);
        f.radio(c.radioId)->click();
        EXPECT_EQ(platform::GetProfileInt("crop", "type", -1), c.type) << c.radioId;
        EXPECT_EQ(f.crop()->x2 - f.crop()->x1, c.width) << c.radioId;
        EXPECT_EQ(f.crop()->y2 - f.crop()->y1, c.height) << c.radioId;
    }
    // Crop carries it out under the busy pointer: the photo becomes 375 by 300 and the tool ends.
    std::vector<bool> waits;
    const platform::WaitCursorHandler previous = platform::SetWaitCursorHandler([&](bool on) { waits.push_back(on); });
    cropButton->click();
    platform::SetWaitCursorHandler(previous);
    EXPECT_EQ(waits, (std::vector<bool> { true, false }));
    EXPECT_EQ(f.document.GetImage()->GetSize().cx, 375);
    EXPECT_EQ(f.document.GetImage()->GetSize().cy, 300);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(f.view->GetMode(), CImageView::kModeNone);
    // A new window starts on the stored type.
    EXPECT_EQ(platform::GetProfileInt("crop", "type", -1), 3);
}

// A drag of the 400 by 300 photo under each crop type; the rectangle keeps its proportion and
// never holds rows the photo does not have, so a crop never adds black ones.
TEST(CropWindow, ADraggedRectangleKeepsItsProportionInsideThePhoto)
{
    struct Case {
        int radioId;
        int fromX, fromY, toX, toY;
        platform::RECT rect;
    };
    const Case cases[] = {
        { 983, 10, 10, 110, 60, { 10, 10, 110, 60 } }, // free
        { 981, 10, 10, 110, 60, { 10, 10, 110, 76 } }, // 4 x 6 on its side
        { 981, 10, 10, 250, 290, { 10, 10, 203, 300 } }, // upright 4 x 6 would reach row 370
        { 985, 300, 100, 100, 80, { 220, 0, 300, 100 } }, // up and to the left, 8 x 10 past the top
    };
    for (const Case& c : cases) {
        CropFixture f;
        f.radio(c.radioId)->click();
        f.drag(c.fromX, c.fromY, c.toX, c.toY);
        ASSERT_NE(f.crop(), nullptr);
        const platform::RECT got { f.crop()->x1, f.crop()->y1, f.crop()->x2, f.crop()->y2 };
        EXPECT_EQ(std::vector<int>({ int(got.left), int(got.top), int(got.right), int(got.bottom) }),
            std::vector<int>({ int(c.rect.left), int(c.rect.top), int(c.rect.right), int(c.rect.bottom) }))
            << c.radioId << " " << c.toX << "," << c.toY;
        CCropDlg::Instance()->findChild<QPushButton*>("1")->click();
        EXPECT_EQ(f.document.GetImage()->GetSize().cx, c.rect.right - c.rect.left) << c.radioId;
        EXPECT_EQ(f.document.GetImage()->GetSize().cy, c.rect.bottom - c.rect.top) << c.radioId;
    }
}

TEST(CropWindow, ProfileKeysAreWrittenOnlyWhenTheirValuesChange)
{
    CropFixture f;
    CCropDlg* window = CCropDlg::Instance();
    f.radio(985)->click();
    ASSERT_EQ(platform::GetProfileInt("crop", "type", -1), 3);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool written;
    };
    const Step steps[] = {
        { "the same type again", [&] { f.radio(985)->click(); }, false },
        { "another type", [&] { f.radio(981)->click(); }, true },
        { "a move", [&] { window->move(120, 130); }, true },
        { "a move to the same place", [&] { window->move(120, 130); }, false },
        { "a move to the left edge", [&] { window->move(0, 200); }, false },
        { "a move to the top edge", [&] { window->move(200, 0); }, false },
    };
    for (const Step& step : steps) {
        f.profile.forgetFile();
        step.act();
        QApplication::processEvents();
        EXPECT_EQ(f.profile.written(), step.written) << step.what;
    }
    EXPECT_EQ(platform::GetProfileInt("Crop", "x", -1), 120);
    EXPECT_EQ(platform::GetProfileInt("Crop", "y", -1), 130);
    // Close stops the tool and hides the window.
    window->findChild<QPushButton*>("2")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(f.view->GetMode(), CImageView::kModeNone);
}

TEST(LevelsDialog, EditsReachTheStateWithinTheRangeAndSaveIsOneStep)
{
    ProfileFolder profile;
    testsupport::TestApplication application;
    // Remembered at a place no screen shows: the dialog stays where it would open anyway.
    platform::WriteProfileInt("level", "x", 50000);
    platform::WriteProfileInt("level", "y", 50000);
    CImageDoc document;
    paintPhoto(*document.GetImage(), 120, 80);
    const auto before = darkroomtest::dibBytes(*document.GetImage());
    CLevelsDlg dialog;
    dialog.Open(document.GetImage());
    QApplication::processEvents();
    EXPECT_NE(dialog.pos(), QPoint(50000, 50000));
    LevelsState* state = LevelsDialogState();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->dialog, &dialog);
    grab(dialog, "levels_dialog.png");

    auto* lowInput = dialog.findChild<QLineEdit*>("1561");
    auto* gamma = dialog.findChild<QLineEdit*>("1315");
    ASSERT_NE(lowInput, nullptr);
    ASSERT_NE(gamma, nullptr);
    darkroomtest::MessageRecorder messages;
    struct Case {
        QLineEdit* edit;
        const char* typed;
        int lowInput;
        double gamma;
        bool refused;
        const char* shown; // a refused number gives way to the value in use
    };
    const Case cases[] = {
        { lowInput, "300", 0, 1.0, true, "0" },
        { lowInput, "20", 20, 1.0, false, "20" },
        { gamma, "1.50", 20, 1.5, false, "1.50" },
        { gamma, "-", 20, 1.5, false, "-" }, // on its way to a number: the gamma stays
        { lowInput, "", 20, 1.5, true, "20" },
    };
    for (const Case& c : cases) {
        messages.texts.clear();
        c.edit->setText(c.typed);
        EXPECT_EQ(state->values.lowInput[0], c.lowInput) << c.typed;
        EXPECT_DOUBLE_EQ(state->values.gamma[0], c.gamma) << c.typed;
        EXPECT_EQ(!messages.texts.empty(), c.refused) << c.typed;
        EXPECT_EQ(c.edit->text().toStdString(), c.shown) << c.typed;
    }
    // A black point typed above the white point is held at it; once the user leaves the edit it
    // shows the value in use.
    auto* highInput = dialog.findChild<QLineEdit*>("1314");
    highInput->setText("200");
    dialog.activateWindow();
    ASSERT_TRUE(testwait::Active(&dialog));
    lowInput->setFocus();
    lowInput->selectAll();
    QTest::keyClicks(lowInput, "250");
    EXPECT_EQ(state->values.lowInput[0], 200);
    gamma->setFocus();
    EXPECT_EQ(lowInput->text(), "200");
    highInput->setText("255");
    lowInput->setText("20");
    ASSERT_EQ(state->values.lowInput[0], 20);
    EXPECT_NE(darkroomtest::dibBytes(*document.GetImage()), before) << "the preview shows the levels";
    // The white input slider dragged by a press just under its strip: the strip's x gives the
    // value and the edit follows on release.
    QWidget* strip = dialog.findChild<QWidget*>("1562");
    ASSERT_NE(strip, nullptr);
    const QPoint press = strip->geometry().bottomLeft() + QPoint(250, 10);
    const QPoint release = strip->geometry().bottomLeft() + QPoint(200, 10);
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(&dialog, release);
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, release);
    EXPECT_EQ(state->values.highInput[0], 200 * 255 / 256);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1314")->text(), QString::number(200 * 255 / 256));
    grab(dialog, "levels_dialog_changed.png");
    dialog.findChild<QPushButton*>("1")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(document.GetStepCount(), 1);
    EXPECT_EQ(document.GetUndoName(), "Level");
    document.OnUndo();
    EXPECT_EQ(darkroomtest::dibBytes(*document.GetImage()), before);
}

// Cancel gives back the picture as it came, a colour-table picture included, and leaves the step
// taken back before the dialog waiting to be redone and the document as changed as it was.
TEST(LevelsDialog, CancelLeavesThePictureTheSavePointAndTheRedoAsTheyWere)
{
    ProfileFolder profile;
    testsupport::TestApplication application;
    for (const int bits : { 24, 8 }) {
        SCOPED_TRACE(bits);
        CImageDoc document;
        CDibImage& image = *document.GetImage();
        if (bits == 8) {
            ASSERT_EQ(image.Create(120, 80, 8), 1);
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 120; ++x)
                    image.SetPixel(x, y, (x * 2 + y) % 256);
        } else {
            paintPhoto(image, 120, 80);
        }
        document.SetModifiedFlag(false);
        document.OnNegative();
        document.OnUndo();
        const auto before = darkroomtest::dibBytes(*document.GetImage());
        CLevelsDlg dialog;
        dialog.Open(document.GetImage());
        QApplication::processEvents();
        dialog.findChild<QLineEdit*>("1315")->setText("1.80");
        ASSERT_NE(darkroomtest::dibBytes(*document.GetImage()), before) << "the preview shows the levels";
        dialog.findChild<QPushButton*>("2")->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(darkroomtest::dibBytes(*document.GetImage()), before);
        EXPECT_FALSE(document.IsModified());
        EXPECT_FALSE(document.CanUndo());
        EXPECT_EQ(document.GetRedoName(), "Invert Image");
    }
}

// A channel choice stored in the profile is the channel the edits adjust, not only the one shown.
TEST(LevelsDialog, TheStoredChannelChoiceIsTheChannelAdjusted)
{
    ProfileFolder profile;
    testsupport::TestApplication application;
    platform::WriteProfileInt("levels", "channel", 2);
    CImageDoc document;
    paintPhoto(*document.GetImage(), 40, 30);
    CLevelsDlg dialog;
    dialog.Open(document.GetImage());
    QApplication::processEvents();
    LevelsState* state = LevelsDialogState();
    ASSERT_NE(state, nullptr);
    auto* combo = dialog.findChild<QComboBox*>("1390");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "Green");
    const int shown = combo->currentData().toInt();
    EXPECT_EQ(state->channel, shown);
    dialog.findChild<QLineEdit*>("1561")->setText("30");
    EXPECT_EQ(state->values.lowInput[shown], 30);
    EXPECT_EQ(state->values.lowInput[0], 0);
}

TEST(LevelsDialog, EachColourEntryAdjustsTheBytesOfItsNameAndShowsItsColour)
{
    ProfileFolder profile;
    testsupport::TestApplication application;
    CImageDoc document;
    CDibImage& image = *document.GetImage();
    ASSERT_EQ(image.Create(8, 4, 24), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image.SetPixel(x, y, platform::RGB(100, 100, 100));
    CLevelsDlg dialog;
    dialog.Open(&image);
    QApplication::processEvents();
    LevelsState* state = LevelsDialogState();
    ASSERT_NE(state, nullptr);
    auto* combo = dialog.findChild<QComboBox*>("1390");
    auto* gamma = dialog.findChild<QLineEdit*>("1315");
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(gamma, nullptr);
    struct Case {
        const char* entry;
        bool red, green, blue; // which components change and light the output ramp
    };
    const Case cases[] = {
        { "Red", true, false, false },
        { "Green", false, true, false },
        { "Blue", false, false, true },
    };
    for (const Case& c : cases) {
        LevelsReset(state);
        const int entry = combo->findText(c.entry);
        ASSERT_GE(entry, 0) << c.entry;
        combo->setCurrentIndex(entry);
        gamma->setText("2.00");
        platform::DWORD pixel = 0;
        ASSERT_TRUE(image.GetPixel(3, 2, pixel));
        EXPECT_EQ(platform::GetRValue(pixel) != 100, c.red) << c.entry;
        EXPECT_EQ(platform::GetGValue(pixel) != 100, c.green) << c.entry;
        EXPECT_EQ(platform::GetBValue(pixel) != 100, c.blue) << c.entry;
        platform::DWORD ramp = 0;
        ASSERT_TRUE(state->outputRamp->GetPixel(255, 7, ramp));
        EXPECT_EQ(platform::GetRValue(ramp) == 255, c.red) << c.entry;
        EXPECT_EQ(platform::GetGValue(ramp) == 255, c.green) << c.entry;
        EXPECT_EQ(platform::GetBValue(ramp) == 255, c.blue) << c.entry;
        grab(dialog, std::string("levels_dialog_") + c.entry + ".png");
    }
    dialog.findChild<QPushButton*>("2")->click();
}

TEST(LevelsDialog, TransparentPartsOfThePictureShowTheCheckerboard)
{
    ProfileFolder profile;
    testsupport::TestApplication application;
    CImageDoc document;
    CDibImage& image = *document.GetImage();
    ASSERT_EQ(image.Create(120, 80, 24), 1);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            image.SetPixel(x, y, platform::RGB(200, 0, 0));
    ASSERT_TRUE(image.CreateAlpha(255));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 60; ++x)
            image.SetAlphaAt(x, y, 0);
    const auto before = darkroomtest::dibBytes(image);
    CLevelsDlg dialog;
    dialog.Open(&image);
    QApplication::processEvents();
    QWidget* frame = dialog.findChild<QWidget*>("1491");
    ASSERT_NE(frame, nullptr);
    const QImage shown = frame->grab().toImage();
    grab(dialog, "levels_dialog_transparent.png");
    // Sample along the middle row: the left half is board (white and light grey), the right half
    // the red picture.
    const int y = shown.height() / 2;
    int board = 0, red = 0;
    for (int x = 0; x < shown.width(); ++x) {
        const QColor c = shown.pixelColor(x, y);
        if (c == QColor(255, 255, 255) || c == QColor(192, 192, 192))
            ++board;
        else if (c == QColor(200, 0, 0))
            ++red;
    }
    EXPECT_GT(board, shown.width() / 8) << "the transparent half shows the board";
    EXPECT_GT(red, shown.width() / 8) << "the opaque half shows the picture";
    EXPECT_EQ(darkroomtest::dibBytes(image), before) << "showing the picture leaves it as it was";
    dialog.findChild<QPushButton*>("2")->click();
}

TEST(LevelsDialog, PositionIsRememberedOnlyWhenItChanges)
{
    ProfileFolder profile;
    testsupport::TestApplication application;
    CImageDoc document;
    paintPhoto(*document.GetImage(), 60, 40);
    CLevelsDlg dialog;
    dialog.Open(document.GetImage());
    dialog.move(140, 150);
    QApplication::processEvents();
    EXPECT_EQ(platform::GetProfileInt("level", "x", -1), 140);
    EXPECT_EQ(platform::GetProfileInt("level", "y", -1), 150);
    profile.forgetFile();
    dialog.move(140, 150);
    dialog.move(0, 300);
    QApplication::processEvents();
    EXPECT_FALSE(profile.written());
    EXPECT_EQ(platform::GetProfileInt("level", "x", -1), 140);
    dialog.findChild<QPushButton*>("2")->click();
}

TEST(HistogramWindow, FollowsTheActiveViewOnlyWhileShown)
{
    testsupport::TestApplication application;
    CImageDoc document;
    paintPhoto(*document.GetImage(), 80, 60);
    CImageView view(&document);
    view.resize(200, 200);
    view.show();
    CHistogramDlg* window = CHistogramDlg::Instance();
    ASSERT_TRUE(view.OnCommand(res::ID_HISTOGRAM_TOOL));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(view.OnUpdateCommand(res::ID_HISTOGRAM_TOOL).checked);
    HistogramToolState* state = HistogramToolGetState();
    EXPECT_EQ(state->image, document.GetImage());
    QApplication::processEvents();
    grab(*window, "histogram_window.png");

    // The picture becomes black: shown, the window counts it again; hidden, it does not.
    document.GetImage()->FillColor(nullptr, platform::RGB(0, 0, 0));
    EXPECT_EQ(window->OnItemChanged(), 1);
    EXPECT_DOUBLE_EQ(HistogramGetValue(&state->histogram, 0, 0), 80 * 60);
    view.OnCommand(res::ID_HISTOGRAM_TOOL);
    EXPECT_FALSE(window->isVisible());
    document.GetImage()->FillColor(nullptr, platform::RGB(255, 255, 255));
    EXPECT_EQ(window->OnItemChanged(), 1);
    EXPECT_DOUBLE_EQ(HistogramGetValue(&state->histogram, 0, 0), 80 * 60);
}

// A command of the view's menu changes the picture: the histogram on show counts it again, as it
// does when another view takes the keyboard.
TEST(HistogramWindow, CountsThePictureAgainAfterTheViewsCommandChangesIt)
{
    testsupport::TestApplication application;
    CImageDoc document;
    ASSERT_EQ(document.GetImage()->Create(80, 60, 24), 1);
    document.GetImage()->FillColor(nullptr, platform::RGB(128, 128, 128));
    CImageView view(&document);
    view.resize(200, 200);
    view.show();
    auto choose = [&](unsigned id) {
        std::unique_ptr<QMenu> menu(view.CreateContextMenu(&view));
        QAction* action = menu->findChild<QAction*>(QString::number(id));
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
        QApplication::processEvents();
    };
    choose(res::ID_HISTOGRAM_TOOL);
    ASSERT_TRUE(CHistogramDlg::Instance()->isVisible());
    HistogramToolState* state = HistogramToolGetState();
    ASSERT_DOUBLE_EQ(HistogramGetValue(&state->histogram, 0, 128), 80 * 60);
    choose(res::ID_NEGATIVE);
    EXPECT_DOUBLE_EQ(HistogramGetValue(&state->histogram, 0, 127), 80 * 60);
    choose(res::ID_EDIT_UNDO_PHOTO);
    EXPECT_DOUBLE_EQ(HistogramGetValue(&state->histogram, 0, 128), 80 * 60);
    choose(res::ID_HISTOGRAM_TOOL);
}
