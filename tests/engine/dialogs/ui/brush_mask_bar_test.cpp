// The brush and mask bar and the Brushes dialog offscreen: what the engine's start makes, the
// bar's controls and the keys they write, the preview drag, and choosing and deleting brushes.
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CBrushMaskBar.h"
#include "engine/dialogs/ui/CBrushesDlg.h"
#include "engine/browser/ui/CSelectors.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/pixel/brush.h"
#include "platform/profile.h"
#include "platform/ui/percentagectrl.h"
#include "tests/engine/dialogs/ui/app_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Drives the bar and the dialog with mouse clicks and direct handler calls, then compares the
// controls, the global brush state and the strings kept in the profile. The fixture gives each
// test a fresh home folder for its brush files and puts a prepared answer in place of the popup
// menu. A test sets that answer before it opens the menu. It also queues the steps for a modal
// dialog beforehand, because the call that opens the dialog returns only after it has closed.
unsigned g_menuAnswer = 0;
std::vector<std::pair<unsigned, bool>> g_menuSeen;
// Takes the place of the popup: it copies each action's id and enabled state into g_menuSeen while
// the menu still exists, then returns g_menuAnswer as the choice. Both globals outlive a test, so
// a test sets the answer itself before it opens the menu. A separator would be recorded too, with
// id 0.
unsigned answerMenu(QMenu& menu, QPoint)
{
    g_menuSeen.clear();
    for (QAction* action : menu.actions())
        g_menuSeen.emplace_back(action->data().toUInt(), action->isEnabled());
    return g_menuAnswer;
}

class BrushMaskBarTest : public enginetest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The brushes folder lies under the user's documents: a home of the test's own.
        home_ = fs::path(platform::ProfileFilePath()).parent_path() / "home";
        // Brushes left by an earlier test would turn up in the lists. Removing a path that does
        // not exist is no error.
        fs::remove_all(home_);
        fs::create_directories(home_);
        // getenv gives null for an unset variable, and a std::string cannot be built from null.
        // The text is copied because setenv may invalidate the pointer.
        keptHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home_.c_str(), 1);
        // A value inherited from the desktop would take precedence over HOME/.config, where
        // user-dirs.dirs can point the documents folder elsewhere.
        setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
        previousChooser_ = CBrushMaskBar::SetMenuChooser(answerMenu);
    }
    void TearDown() override
    {
        CBrushMaskBar::SetMenuChooser(previousChooser_);
        AppFixture::TearDown();
        // HOME comes back only after the base has finished, so the base's own tear-down still runs
        // with the test's home.
        setenv("HOME", keptHome_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    // The stored values are read while the bar is set up, so a test that needs certain ones writes
    // them to the profile before calling this. The caller owns the bar.
    std::unique_ptr<CBrushMaskBar> openBar()
    {
        auto bar = std::make_unique<CBrushMaskBar>();
        bar->OnInitDialogBar();
        bar->show();
        return bar;
    }
    fs::path brushes() const { return GetBrushesFolder(); }
    // Hardness is a fraction here, while the bar shows percent: 0.25 appears as 25. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    void saveBrush(const std::string& name, float radius, float hardness, float angle, float aspect)
    {
        std::unique_ptr<CGBrushGenerated> brush(CGBrushGenerated::New(radius, hardness, angle, aspect));
        ASSERT_TRUE(brush->Save((brushes() / name).string()));
    }
    // The bar's first stop dragged to the value.
    static void drag(CBrushMaskBar& bar, platform::CPercentageCtrl* percentage, unsigned value, int stop = 0)
    {
        // Writes the raw value into item 0, keeping its label and colour, and then calls the
        // handler by hand. Any limit on the value is therefore the handler's work. The stop number
        // only tells the handler which stop moved; item 0 is set whatever it is.
        percentage->SetItem(value, percentage->item(0).label, 0, percentage->item(0).colour);
        bar.OnPercentageChanged(percentage, stop);
    }
    // Names come in row order, so comparing the result also checks the sorting.
    static std::vector<std::string> listed(const CBrushesDlg& dialog)
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.list()->count(); ++i)
            names.push_back(dialog.list()->item(i)->text().toStdString());
        return names;
    }
    // Runs the step once the dialog that is about to open is running.
    static void whenModal(std::function<void(QDialog&)> step)
    {
        // A zero timer fires in the next event loop to run, which is the one the dialog starts, so
        // this must be called before the dialog opens. If no modal dialog is active by then, the
        // step is silently skipped. The lambda copies the step because the parameter is gone when
        // the timer fires.
        QTimer::singleShot(0, [step] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                step(*dialog);
        });
    }

    fs::path home_;
    std::string keptHome_;
    CBrushMaskBar::MenuChooser previousChooser_ = nullptr;
};

TEST_F(BrushMaskBarTest, EngineStartMakesOnlyTheValuesAndTheCustomBrush)
{
    // The application's start made the editor frame, and with it the bar's values.
    ASSERT_NE(CustomBrush, nullptr);
    EXPECT_EQ(CustomBrush->brush.name, "Untitled");
    EXPECT_EQ(CustomBrush->GetRadius(), 5.0f);
    EXPECT_EQ(CustomBrush->GetHardness(), 0.5f);
    // Its window is made by nothing; no control exists.
    for (QWidget* widget : QApplication::allWidgets())
        EXPECT_EQ(qobject_cast<CBrushMaskBar*>(widget) && widget->isVisible(), false);
    // The engine's end deletes the brush.
    StopEngine();
    // The pointer is cleared as well, so code that tests it for null does not meet a deleted
    // brush.
    EXPECT_EQ(CustomBrush, nullptr);
}

TEST_F(BrushMaskBarTest, ControlsShowTheValuesAndWriteTheirKeys)
{
    platform::WriteProfileInt("brush", "30325", 30);
    platform::WriteProfileInt("qpaint", "paint mode", 4);
    platform::WriteProfileInt("qpaint", "opacity", 40);
    auto bar = openBar();
    ASSERT_NE(bar->presetPicker(), nullptr);
    // The 30 stored above does not become the current index.
    EXPECT_EQ(CurrentBrushIndex, 0);
    auto* mode = qobject_cast<QComboBox*>(bar->control(IDC_BMB_PAINT_MODE));
    ASSERT_EQ(mode->count(), 16);
    EXPECT_EQ(mode->currentText(), "Divide (Dodge)");
    EXPECT_EQ(mode->itemText(15), "Value");
    EXPECT_EQ(bar->opacityLabel(), "Opacity: 40");
    EXPECT_EQ(bar->Bar(IDC_BMB_OPACITY_BAR)->GetItemValue(0), 40u);
    // Item 1 holds what is left of the bar after the value: 40 leaves 60 of 100, and one step up
    // leaves 59.
    EXPECT_EQ(bar->Bar(IDC_BMB_OPACITY_BAR)->GetItemValue(1), 60u);
    EXPECT_EQ(bar->Bar(IDC_BMB_HARDNESS_BAR)->GetItemValue(0), 50u);
    EXPECT_EQ(bar->Bar(IDC_BMB_ANGLE_BAR)->GetItemValue(1), 180u);
    EXPECT_EQ(bar->toleranceLabel(), "Tolerance: 0");

    // The opacity's arrows step the hidden edit, which the bar follows.
    auto* spin = bar->control(IDC_BMB_OPACITY_SPIN);
    // The first tool button of the spin control is the one that steps up, from 40 to 41.
    QTest::mouseClick(spin->findChildren<QToolButton*>().at(0), Qt::LeftButton);
    EXPECT_EQ(bar->opacityLabel(), "Opacity: 41");
    EXPECT_EQ(platform::GetProfileString("qpaint", "opacity"), "41");
    EXPECT_EQ(bar->Bar(IDC_BMB_OPACITY_BAR)->GetItemValue(1), 59u);

    mode->setCurrentIndex(7);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it.
    emit mode->activated(7);
    EXPECT_EQ(platform::GetProfileString("qpaint", "paint mode"), "7");

    // The tolerance bar dragged past its end stops there.
    platform::CPercentageCtrl* tolerance = bar->Bar(IDC_BMB_TOLERANCE_BAR);
    // A change reported for stop 1 is ignored: no key is written, although item 0 already holds
    // 300.
    drag(*bar, tolerance, 300, 1);
    EXPECT_EQ(platform::GetProfileString("brushmask", "mask tolerance"), "");
    drag(*bar, tolerance, 300);
    // The handler cuts 300 back to 255 and gives item 1 the remaining 0.
    EXPECT_EQ(tolerance->GetItemValue(0), 255u);
    EXPECT_EQ(tolerance->GetItemValue(1), 0u);
    EXPECT_EQ(bar->toleranceLabel(), "Tolerance: 255");
    EXPECT_EQ(platform::GetProfileString("brushmask", "mask tolerance"), "255");

    // Hardness and angle edit the custom brush, make it current and are kept for the next start.
    platform::CPercentageCtrl* angle = bar->Bar(IDC_BMB_ANGLE_BAR);
    drag(*bar, angle, 45);
    EXPECT_EQ(CustomBrush->GetAngle(), 45.0f);
    EXPECT_EQ(platform::GetProfileString("brushmask", "angle"), "45");
    EXPECT_EQ(platform::GetProfileString("brushmask", "current"), "1");
    EXPECT_EQ(CustomBrushOn, 1);
    platform::CPercentageCtrl* hardness = bar->Bar(IDC_BMB_HARDNESS_BAR);
    drag(*bar, hardness, 80);
    // The bar's 80 percent becomes the fraction 0.8 in the brush, while the profile keeps the
    // percent number.
    EXPECT_FLOAT_EQ(CustomBrush->GetHardness(), 0.8f);
    EXPECT_EQ(platform::GetProfileString("brushmask", "hard"), "80");
    // A preset pick hands the paint tools back to the preset brushes.
    qobject_cast<CBrushSelector*>(bar->presetPicker())->OnCellPicked(3, 3);
    EXPECT_EQ(CustomBrushOn, 0);
    EXPECT_EQ(GetCurrentBrush(), GetBuiltInBrush(3));
    EXPECT_EQ(platform::GetProfileString("brushmask", "current"), "0");

    const std::pair<unsigned, const char*> checks[] = { { IDC_BMB_MASK_ANTIALIAS, "mask antialias" },
        { IDC_BMB_SIZE, "size" }, { IDC_BMB_PRESSURE_OPACITY, "pressure opacity" }, { IDC_BMB_PRESSURE, "pressure" } };
    for (const auto& [id, key] : checks) {
        // Each option starts off, so one click writes 1. The point lies near the left edge because
        // the centre of a wide check box can fall beyond its label, where a click does not count.
        QTest::mouseClick(bar->control(id), Qt::LeftButton, {}, QPoint(6, 8));
        EXPECT_EQ(platform::GetProfileString("brushmask", key), "1") << key;
    }
    EXPECT_EQ(TheBrushMaskState().maskAntialias, 1);

    // The entry for type 0 comes last, so its click has a change to make, from 2 back to 0.
    const std::pair<unsigned, int> masks[] = { { IDC_BMB_PROTECT_MASK, 1 }, { IDC_BMB_PAINT_ON_MASK, 2 },
        { IDC_BMB_NO_MASK, 0 } };
    for (const auto& [id, type] : masks) {
        QTest::mouseClick(bar->control(id), Qt::LeftButton);
        EXPECT_EQ(TheBrushMaskState().maskType, type);
        // The default of -1 tells a missing key from a stored type 0.
        EXPECT_EQ(platform::GetProfileInt("brushmask", "mask type", -1), type);
        for (unsigned other : { IDC_BMB_NO_MASK, IDC_BMB_PROTECT_MASK, IDC_BMB_PAINT_ON_MASK })
            EXPECT_EQ(qobject_cast<QToolButton*>(bar->control(other))->isChecked(), other == id);
    }
    // The click takes over the foreground colour of that moment, so it is set first.
    GetEngineSettings().foregroundColor = platform::RGB(10, 20, 30);
    QTest::mouseClick(bar->control(IDC_BMB_MASK_COLOR), Qt::LeftButton);
    EXPECT_EQ(platform::GetProfileInt("brushmask", "mask color", 0), int(platform::RGB(10, 20, 30)));

    bar->resize(bar->sizeHint());
    bar->grab().save(QString(TESS_BUILD_DIR) + "/brush_mask_bar.png");
}

TEST_F(BrushMaskBarTest, PreviewDragShapesTheBrush)
{
    auto bar = openBar();
    QWidget* preview = bar->control(IDC_BMB_PREVIEW);
    ASSERT_EQ(preview->size(), QSize(64, 64));
    const QPoint centre(32, 32);

    // A press outside the preview starts nothing.
    bar->PreviewPress(QPoint(70, 10));
    EXPECT_FALSE(bar->dragging());

    // A release at the press point changes nothing but makes the custom brush current.
    QTest::mousePress(preview, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(bar->dragging());
    QTest::mouseRelease(preview, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_FALSE(bar->dragging());
    // The point (40, 40) is off the centre and would have reshaped the brush if it counted as a
    // drag. Radius 5 and the missing key show that it did not.
    EXPECT_EQ(CustomBrush->GetRadius(), 5.0f);
    EXPECT_EQ(platform::GetProfileString("brushmask", "current"), "1");
    EXPECT_EQ(platform::GetProfileString("brushmask", "radius"), "");

    bar->PreviewPress(centre);
    bar->PreviewMove(centre + QPoint(25, 0), false);
    // The radius is half the distance: 25 pixels give 12.5. The vertical offset of 0 causes no
    // division by zero; the ratio comes out as 25, as for 25 to 1.
    EXPECT_EQ(CustomBrush->GetRadius(), 12.5f);
    EXPECT_EQ(CustomBrush->GetAspectRatio(), 25.0f);
    // With the flag set the ratio stays 1, even though the offsets 20 and 10 differ.
    bar->PreviewMove(centre + QPoint(20, 10), true);
    EXPECT_EQ(CustomBrush->GetAspectRatio(), 1.0f);
    // The release applies its own point and flag: the last move left the ratio at 1, yet 25 is
    // stored. The profile keeps whole numbers, so radius 12.5 is written as 12.
    bar->PreviewRelease(centre + QPoint(25, 0), false);
    EXPECT_EQ(platform::GetProfileString("brushmask", "radius"), "12");
    EXPECT_EQ(platform::GetProfileString("brushmask", "aspect ratio"), "25");

    // Back to the centre: the smallest brush.
    bar->PreviewPress(centre + QPoint(5, 5));
    bar->PreviewRelease(centre, true);
    // The radius stops at 0.5 instead of reaching 0, but its whole-number form in the profile is
    // 0.
    EXPECT_EQ(CustomBrush->GetRadius(), 0.5f);
    EXPECT_EQ(platform::GetProfileString("brushmask", "radius"), "0");
    EXPECT_EQ(platform::GetProfileString("brushmask", "aspect ratio"), "1");
}

TEST_F(BrushMaskBarTest, BrushesDialogListsValidBrushesByName)
{
    // Saved in reverse order, so the sorted list cannot come from the order of creation.
    saveBrush("b.br", 8, 0.5f, 0, 1);
    saveBrush("a.br", 4, 1.0f, 30, 3);
    // From here on, each entry must be left out for a different reason: a text file with another
    // header, a folder, an empty file, a link to nothing, and a good brush with the wrong
    // extension. None of them may raise a message.
    std::ofstream(brushes() / "c.br") << "Quill-VER\n4.0\nold\n20\n3\n0.5\n1\n0\n";
    fs::create_directory(brushes() / "x.br");
    std::ofstream(brushes() / "empty.br").close();
    fs::create_symlink(brushes() / "nowhere", brushes() / "broken.br");
    saveBrush("not-a-brush.txt", 4, 1.0f, 0, 1);

    CBrushesDlg dialog(nullptr, 64, 64);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(listed(dialog), (std::vector<std::string> { "a.br", "b.br" }));
    EXPECT_TRUE(messages_.empty());

    // Select with nothing chosen asks and stays open.
    dialog.show();
    dialog.list()->clearSelection();
    // Qt keeps the current item apart from the selection, so both are cleared to have nothing
    // chosen.
    dialog.list()->setCurrentItem(nullptr);
    // Buttons are found by their command number, kept as the object name: "1" selects and "3"
    // deletes.
    QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_EQ(messages_, (std::vector<std::string> { "Please select a brush or press cancel to exit." }));
    EXPECT_TRUE(dialog.isVisible());
    dialog.list()->setCurrentRow(1);
    dialog.grab().save(QString(TESS_BUILD_DIR) + "/brushes_dialog.png");

    // Delete: the file goes to the trash and the item leaves the list at once.
    QTest::mouseClick(dialog.findChild<QPushButton*>("3"), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(brushes() / "b.br"));
    // XDG_DATA_HOME must already be set when this runs, since a path cannot be built from null;
    // this fixture does not set it.
    EXPECT_TRUE(fs::exists(fs::path(std::getenv("XDG_DATA_HOME")) / "Trash/files/b.br"));
    EXPECT_EQ(listed(dialog), (std::vector<std::string> { "a.br" }));

    dialog.list()->setCurrentRow(0);
    QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenName(), "a.br");
}

TEST_F(BrushMaskBarTest, EmptyFolderTellsTheUserAndCloses)
{
    CBrushesDlg dialog(nullptr, 64, 64);
    // No step is queued to answer a dialog, so DoModal has to return by itself.
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_EQ(messages_, (std::vector<std::string> { "There is no customized brush." }));
}

TEST_F(BrushMaskBarTest, SelectLoadsBeforeItReplacesTheCustomBrush)
{
    saveBrush("round.br", 12.5f, 0.25f, 60, 2);
    saveBrush("spare.br", 3, 1.0f, 0, 1);
    auto bar = openBar();
    // Kept only to compare addresses; it must not be dereferenced once another brush has taken its
    // place.
    CGBrushGenerated* untitled = CustomBrush;

    // Before a brush came from a file only Save As can save it.
    g_menuAnswer = 0;
    bar->OnBrushMenu();
    EXPECT_EQ(g_menuSeen, (std::vector<std::pair<unsigned, bool>> { { ID_BRUSH_SELECT, true },
                              { ID_BRUSH_SAVE, false }, { ID_BRUSH_SAVE_AS, true } }));

    // The chosen file went away after the list was made: the brush in use stays, the user hears why.
    g_menuAnswer = ID_BRUSH_SELECT;
    whenModal([this](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QString::number(IDC_BRUSHES_LIST));
        list->setCurrentRow(0);
        // The list was filled before this step runs, so the file disappears between listing and
        // loading.
        fs::remove(brushes() / "round.br");
        QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    bar->OnBrushMenu();
    EXPECT_EQ(CustomBrush, untitled);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Unable to open file " + (brushes() / "round.br").string());
    // A failed load writes nothing to the profile either.
    EXPECT_EQ(platform::GetProfileString("brushmask", "radius"), "");

    saveBrush("round.br", 12.5f, 0.25f, 60, 2);
    whenModal([](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QString::number(IDC_BRUSHES_LIST));
        list->setCurrentRow(0);
        QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    bar->OnBrushMenu();
    // Comparing addresses is reliable because the new brush is loaded while the old one still
    // exists, so it cannot reuse the old address.
    ASSERT_NE(CustomBrush, untitled);
    EXPECT_EQ(CustomBrush->GetRadius(), 12.5f);
    // The file's fraction 0.25 reaches the bar as 25 percent.
    EXPECT_EQ(bar->values().hardness, 25);
    EXPECT_EQ(bar->values().angle, 60);
    EXPECT_EQ(bar->Bar(IDC_BMB_HARDNESS_BAR)->GetItemValue(0), 25u);
    EXPECT_EQ(bar->Bar(IDC_BMB_ANGLE_BAR)->GetItemValue(0), 60u);
    EXPECT_EQ(platform::GetProfileString("brushmask", "radius"), "12");
    EXPECT_EQ(platform::GetProfileString("brushmask", "angle"), "60");
    EXPECT_EQ(platform::GetProfileString("brushmask", "current"), "1");

    // Now Save writes back to that file.
    EXPECT_TRUE(bar->CommandEnabled(ID_BRUSH_SAVE));
    // Set on the brush directly, past the bar and the profile, so the 7 read back below shows that
    // Save writes the brush in use.
    CustomBrush->SetRadius(7.0f);
    g_menuAnswer = ID_BRUSH_SAVE;
    bar->OnBrushMenu();
    std::unique_ptr<CGBrushGenerated> reread(LoadGeneratedBrush((brushes() / "round.br").string()));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetRadius(), 7.0f);
}

} // namespace
} // namespace engine
