// The Convert and Optimize window: made by the document's command and then only shown and
// hidden, its arrangement for each format, "Auto" colours, Close dropping uncommitted changes,
// the custom palette's start, palette files, scripts and the JPEG preview of any depth.
#include "engine/core/Dib.h"
#include "engine/core/SaveImage.h"
#include "engine/core/SizeText.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CColorTableDlg.h"
#include "engine/dialogs/ui/CConvertOptimizeDlg.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/Sprite.h"
#include "platform/profile.h"
#include "tests/engine/dialogs/ui/effect_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace engine {
namespace {

class ConvertOptimize : public effecttest::EffectDialogFixture {
protected:
    // A canvas, whose settings the tests then change: a new canvas starts them afresh.
    void SetUp() override
    {
        EffectDialogFixture::SetUp();
        patternedCanvas(60, 40);
    }
    void TearDown() override
    {
        // The window goes with the settings; it must go while there is an application.
        doc.optimize->window.reset();
        EffectDialogFixture::TearDown();
    }
    // The canvas, then the command; the window once it is up with its facts read.
    CConvertOptimizeDlg* open(CDibImage* picture = nullptr)
    {
        if (picture)
            doc.activeLayer->SetImage(picture);
        runCommand();
        QApplication::processEvents();
        return window();
    }
    void runCommand() { FindDocumentCommand(43800)->handler(doc); }
    CConvertOptimizeDlg* window() const { return dynamic_cast<CConvertOptimizeDlg*>(doc.optimize->window.get()); }
    template <typename T> T* at(int id) { return control<T>(*window(), id); }
    void click(int id) { QTest::mouseClick(at<QPushButton>(id), Qt::LeftButton); }
    void choose(int list, int item) { at<QComboBox>(list)->setCurrentIndex(item); }
    OptimizeSettings& settings() { return *doc.optimize; }
};

// A picture of n distinct colours.
CDibImage* colours(int n)
{
    auto* image = new CDibImage;
    image->Create(n, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < n; ++x)
            image->SetPixel(x, y, platform::RGB(x * 5, 10, 200));
    return image;
}

TEST_F(ConvertOptimize, TheCommandMakesOneWindowThatClosingOnlyHides)
{
    CConvertOptimizeDlg* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(doc.viewMode, kViewOptimize);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Convert and Optimize");
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    // While it is visible the command changes nothing in it.
    choose(1304, kOptimizeGif);
    runCommand();
    EXPECT_EQ(settings().format, kOptimizeGif);
    click(2);
    EXPECT_FALSE(dialog->isVisible());
    runCommand();
    EXPECT_EQ(window(), dialog) << "the same window again";
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ConvertOptimize, EachFormatShowsItsOptionsAndSetsWhatItCannotKeep)
{
    // A picture with alpha, so that "Transparency" can be checked.
    patternedCanvas(60, 40, true);
    settings().transparency = 1;
    CConvertOptimizeDlg* dialog = open();
    ASSERT_TRUE(dialog);
    const int full = dialog->FullHeight();
    // The bottom of the "Optimized" group in the full window, taken from the first row's.
    int fullGroupBottom = 0;
    // -1: kept from the row before.
    struct Row {
        int format;
        bool jpeg, png;
        const char* title;
        bool indexShown;
        int indexMode, transparency;
        bool isShort;
    };
    // The order switches between short and full windows and in and out of index mode.
    const Row rows[] = {
        { kOptimizeJpg, true, false, "", false, 0, 0, false },
        { kOptimizeBmp, false, false, "", true, 0, 0, true },
        { kOptimizeGif, false, true, "GIF", false, 1, -1, false },
        { kOptimizePcx, false, false, "", true, 1, 0, true },
        { kOptimizePng, false, true, "PNG", true, 1, -1, false },
        { kOptimizeTga, false, false, "", true, 1, 0, true },
        { kOptimizeTiff, false, true, "TIF", true, 1, -1, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        if (row.transparency == -1) {
            // A format that keeps transparency: the user checks it.
            choose(1304, row.format);
            QTest::mouseClick(at<QCheckBox>(1425), Qt::LeftButton);
            EXPECT_EQ(settings().transparency, 1);
        } else
            choose(1304, row.format);
        EXPECT_EQ(settings().format, row.format);
        EXPECT_EQ(at<QGroupBox>(1445)->isVisible(), row.jpeg);
        EXPECT_EQ(at<QGroupBox>(1446)->isVisible(), row.png);
        if (row.png) {
            EXPECT_EQ(at<QGroupBox>(1446)->title(), row.title);
        }
        EXPECT_EQ(at<QCheckBox>(1568)->isVisible(), row.indexShown);
        EXPECT_EQ(settings().indexMode, row.indexMode);
        if (row.transparency != -1) {
            EXPECT_EQ(settings().transparency, row.transparency);
        }
        EXPECT_EQ(at<QCheckBox>(1447)->isEnabled(), row.format != kOptimizeJpg);
        EXPECT_EQ(at<QCheckBox>(1437)->isEnabled(), row.format != kOptimizeTiff);
        // Palette controls go with index mode.
        EXPECT_EQ(at<QComboBox>(1378)->isEnabled(), row.indexMode == 1);
        const int groupTop = at<QGroupBox>(1445)->y();
        EXPECT_EQ(dialog->height(), row.isShort ? groupTop + 10 : full);
        const int groupBottom = at<QGroupBox>(1454)->geometry().bottom() + 1;
        if (!fullGroupBottom)
            fullGroupBottom = groupBottom;
        EXPECT_EQ(groupBottom, row.isShort ? groupTop + 5 : fullGroupBottom);
        EXPECT_GT(fullGroupBottom, groupTop + 5);
        EXPECT_EQ(settings().dirty, 1);
        if (row.format == kOptimizeTiff)
            dialog->grab().save(QString(TESS_BUILD_DIR) + "/convert_optimize_tiff.png");
        if (row.format == kOptimizeBmp)
            dialog->grab().save(QString(TESS_BUILD_DIR) + "/convert_optimize_bmp.png");
    }
    // The document's own kind selects no file type and has no options either.
    settings().format = kOptimizeOwnKind;
    dialog->RefreshForShow();
    EXPECT_EQ(at<QComboBox>(1304)->currentIndex(), -1);
    EXPECT_FALSE(at<QGroupBox>(1445)->isVisible());
    EXPECT_FALSE(at<QGroupBox>(1446)->isVisible());
    EXPECT_LT(dialog->height(), full);
}

TEST_F(ConvertOptimize, AutoTakesTheColoursTheImageUses)
{
    patternedCanvas(40, 4);
    CConvertOptimizeDlg* dialog = open(colours(40));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(settings().colorCountChoice, 0);
    EXPECT_EQ(at<QLabel>(1451)->text(), "40");
    EXPECT_EQ(at<QLabel>(1450)->text(), "24-bits");
    EXPECT_EQ(settings().colorCount, 40);
    choose(1304, kOptimizePng);
    QTest::mouseClick(at<QCheckBox>(1568), Qt::LeftButton);
    EXPECT_EQ(settings().indexMode, 1);
    EXPECT_EQ(settings().bitDepth, 8);
    // Another count, then "Auto" again.
    choose(1379, 2);
    EXPECT_EQ(settings().colorCount, 4);
    EXPECT_EQ(settings().bitDepth, 4);
    choose(1379, 0);
    EXPECT_EQ(settings().colorCount, 40);
    EXPECT_EQ(settings().bitDepth, 8);
}

TEST_F(ConvertOptimize, CloseDropsWhatOptimizeDidNotCommit)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    settings().format = kOptimizeJpg;
    settings().quality = 60;
    CConvertOptimizeDlg* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(at<QLineEdit>(1433)->text(), "60");
    // Committed: quality 80.
    at<QLineEdit>(1433)->selectAll();
    QTest::keyClicks(at<QLineEdit>(1433), "80");
    EXPECT_EQ(settings().quality, 80);
    click(1);
    EXPECT_EQ(platform::GetProfileInt(kOptimizeSection, "lossy", 0), 80);
    EXPECT_EQ(settings().dirty, 0);
    EXPECT_EQ(doc.GetUndoText(), "Optimize");
    // Not committed: PNG with quality 30.
    at<QLineEdit>(1433)->selectAll();
    QTest::keyClicks(at<QLineEdit>(1433), "30");
    choose(1304, kOptimizePng);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(settings().format, kOptimizeJpg);
    EXPECT_EQ(settings().quality, 80);
    EXPECT_EQ(settings().dirty, 0);
    runCommand();
    EXPECT_EQ(at<QComboBox>(1304)->currentIndex(), kOptimizeJpg);
    EXPECT_EQ(at<QLineEdit>(1433)->text(), "80");
    EXPECT_TRUE(at<QGroupBox>(1445)->isVisible());
}

TEST_F(ConvertOptimize, UndoOfOptimizeGivesBackTheSettingsAsTheyWereBeforeTheChange)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    settings().format = kOptimizeJpg;
    settings().quality = 60;
    CConvertOptimizeDlg* dialog = open();
    ASSERT_TRUE(dialog);
    const auto undo = [&] { FindDocumentCommand(57643)->handler(doc); };
    const auto redo = [&] { FindDocumentCommand(57644)->handler(doc); };
    const auto type = [&](const char* quality) {
        at<QLineEdit>(1433)->selectAll();
        QTest::keyClicks(at<QLineEdit>(1433), quality);
    };
    type("80");
    click(1);
    ASSERT_EQ(doc.GetUndoText(), "Optimize");
    undo();
    EXPECT_EQ(settings().quality, 60);
    // The window shows the settings the undo gave back, and its next Optimize keeps them.
    EXPECT_EQ(at<QLineEdit>(1433)->text(), "60");
    click(1);
    EXPECT_EQ(settings().quality, 60);
    redo();
    EXPECT_EQ(settings().quality, 80);
    EXPECT_EQ(at<QLineEdit>(1433)->text(), "80");

    // A change, then a script loaded over it: the load commits the change as a step of the
    // settings before it, and "Optimize" commits the script as a step of the change.
    const std::filesystem::path script = std::filesystem::path(TESS_BUILD_DIR) / "convert_optimize_undo.opt";
    OptimizeSettings written;
    written.format = kOptimizeBmp;
    written.quality = 42;
    ASSERT_TRUE(written.WriteScript(script.string()));
    type("33");
    QTimer::singleShot(0, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            files->selectFile(QString::fromStdString(script.string()));
            QMetaObject::invokeMethod(files, "accept");
        }
    });
    click(1256);
    ASSERT_EQ(settings().quality, 42);
    click(1);
    ASSERT_EQ(at<QComboBox>(1304)->currentIndex(), kOptimizeBmp);
    ASSERT_FALSE(at<QGroupBox>(1445)->isVisible());
    undo();
    EXPECT_EQ(settings().format, kOptimizeJpg);
    EXPECT_EQ(settings().quality, 33);
    // Shown as the JPEG settings they are again, quality group and all.
    EXPECT_EQ(at<QComboBox>(1304)->currentIndex(), kOptimizeJpg);
    EXPECT_TRUE(at<QGroupBox>(1445)->isVisible());
    EXPECT_EQ(at<QLineEdit>(1433)->text(), "33");
    undo();
    EXPECT_EQ(settings().quality, 80);
    EXPECT_EQ(at<QLineEdit>(1433)->text(), "80");
    // Saving the settings as a script reads the window: what it writes is what the undo left.
    const std::filesystem::path saved = std::filesystem::path(TESS_BUILD_DIR) / "convert_optimize_after_undo.opt";
    QTimer::singleShot(0, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            files->selectFile(QString::fromStdString(saved.string()));
            QMetaObject::invokeMethod(files, "accept");
        }
    });
    click(1442);
    OptimizeSettings read;
    ASSERT_TRUE(read.ReadScript(saved.string()));
    EXPECT_EQ(read.format, kOptimizeJpg);
    EXPECT_EQ(read.quality, 80);
    std::filesystem::remove(saved);
    std::filesystem::remove(script);
}

TEST_F(ConvertOptimize, AQualityOutsideTheRangeIsRefusedWithTheRange)
{
    settings().format = kOptimizeJpg;
    open();
    at<QLineEdit>(1433)->selectAll();
    QTest::keyClicks(at<QLineEdit>(1433), "300");
    click(1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("100"), std::string::npos) << messages_[0];
    EXPECT_NE(settings().quality, 300);
    EXPECT_EQ(platform::GetProfileInt(kOptimizeSection, "lossy", -1), 75) << "nothing committed";
}

TEST_F(ConvertOptimize, TheCustomPaletteStartsAsThePaletteChosenBefore)
{
    settings().format = kOptimizeGif;
    settings().colorCountChoice = 8;
    open();
    ASSERT_FALSE(settings().customPalette);
    choose(1378, kPaletteUniform);
    choose(1378, kPaletteCustom);
    ASSERT_TRUE(settings().customPalette);
    const platform::LOGPALETTE& custom = *settings().customPalette;
    ASSERT_EQ(custom.palNumEntries, 216);
    int wrong = 0;
    for (int i = 0; i < 216; ++i) {
        const platform::PALETTEENTRY& e = custom.palPalEntry[i];
        wrong += e.peRed % 51 != 0 || e.peGreen % 51 != 0 || e.peBlue % 51 != 0;
    }
    EXPECT_EQ(wrong, 0) << "every entry web safe";
    // Once made, it stays what the user made of it.
    choose(1378, kPaletteHalftone);
    choose(1378, kPaletteCustom);
    EXPECT_EQ(settings().customPalette->palNumEntries, 216);
    EXPECT_EQ(settings().paletteType, kPaletteCustom);
}

TEST_F(ConvertOptimize, JpegPreviewsAPictureOfAnyDepth)
{
    settings().format = kOptimizeJpg;
    CConvertOptimizeDlg* dialog = open();
    ASSERT_TRUE(dialog);
    // The encoder takes 24-bit rows only: an indexed, a 32-bit and a transparent picture.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        auto picture = std::make_unique<CDibImage>();
        if (kind == 0) {
            std::unique_ptr<CDibImage> full(colours(40));
            ASSERT_TRUE(picture->Attach(ConvertDibDepth(full->dib, platform::BI_RGB, 8, 0, kPaletteOptimized, 0, nullptr)));
            ASSERT_EQ(GetDibBitCount(picture->dib), 8u);
        } else {
            picture->Create(30, 20, kind == 1 ? 32 : 24);
            if (kind == 2)
                picture->CreateAlpha(100);
        }
        doc.optimizeImage = std::move(picture);
        doc.optimizedFileSize = 12345;
        click(1);
        EXPECT_GT(doc.optimizedFileSize, 0u);
        EXPECT_NE(doc.optimizedFileSize, 12345u);
        EXPECT_EQ(at<QGroupBox>(1454)->title().toStdString(),
            LoadResCStringWith(42907, FormatSizeKB(doc.optimizedFileSize)));
    }
}

TEST_F(ConvertOptimize, PaletteFilesAreListedByNameAndOpenedByTheirOwnName)
{
    namespace fs = std::filesystem;
    const fs::path home = fs::path(TESS_BUILD_DIR) / "convert_optimize_home";
    fs::remove_all(home);
    fs::create_directories(home / ".config");
    const char* oldHome = std::getenv("HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedHome = oldHome ? oldHome : "", savedConfig = oldConfig ? oldConfig : "";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    const fs::path tables = GetColorTablesFolder();
    ASSERT_EQ(tables.parent_path().parent_path(), home);
    std::ofstream(tables / "Warm.PAL") << "JASC-PAL\n0100\n2\n255 0 0\n0 0 255\n";
    std::ofstream(tables / "   .pal");
    std::ofstream(tables / "notes.txt") << "x";
    fs::create_directories(tables / "x.pal");
    CConvertOptimizeDlg* dialog = open();
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
    oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(dialog);
    auto* list = at<QComboBox>(1378);
    QStringList names;
    for (int i = kPaletteFromFile; i < list->count(); ++i)
        names << list->itemText(i);
    names.sort();
    EXPECT_EQ(names, QStringList({ "   ", "Warm" }));
    choose(1304, kOptimizeGif);
    choose(1378, list->findText("Warm"));
    EXPECT_EQ(settings().paletteFile, (tables / "Warm.PAL").string());
    fs::remove_all(home);
}

TEST_F(ConvertOptimize, ALoadedScriptRearrangesTheWindow)
{
    namespace fs = std::filesystem;
    const fs::path script = fs::path(TESS_BUILD_DIR) / "convert_optimize.opt";
    OptimizeSettings written;
    written.format = kOptimizeBmp;
    written.quality = 42;
    written.namingMask = "../../%f%n";
    ASSERT_TRUE(written.WriteScript(script.string()));
    settings().format = kOptimizeJpg;
    CConvertOptimizeDlg* dialog = open();
    ASSERT_TRUE(dialog);
    QTimer::singleShot(0, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            files->selectFile(QString::fromStdString(script.string()));
            QMetaObject::invokeMethod(files, "accept");
        }
    });
    click(1256);
    EXPECT_EQ(settings().format, kOptimizeBmp);
    EXPECT_EQ(settings().quality, 42);
    EXPECT_EQ(at<QLineEdit>(1001)->text(), "../../%f%n");
    EXPECT_EQ(at<QComboBox>(1304)->currentIndex(), kOptimizeBmp);
    EXPECT_FALSE(at<QGroupBox>(1445)->isVisible());
    EXPECT_LT(dialog->height(), dialog->FullHeight());
    EXPECT_EQ(settings().dirty, 1);
    // The script's mask reaches elsewhere: the name proposed for the export stays in the
    // export folder.
    const fs::path folder = fs::path(TESS_BUILD_DIR) / "convert_optimize_export";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "Untitled.bmp") << "taken";
    platform::WriteProfileString("save", "optimized folder", folder.string());
    QString proposed;
    QTimer::singleShot(0, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            proposed = files->selectedFiles().value(0);
            files->reject();
        }
    });
    click(1455);
    EXPECT_EQ(proposed.toStdString(), (folder / "Untitled (2).bmp").string());
    fs::remove(script);
    fs::remove_all(folder);
}

TEST_F(ConvertOptimize, TheMatteMenuAndTheHollowSwatch)
{
    CConvertOptimizeDlg* dialog = open();
    ASSERT_TRUE(dialog);
    GetEngineSettings().foregroundColor = platform::RGB(1, 2, 3);
    GetEngineSettings().backgroundColor = platform::RGB(4, 5, 6);
    const std::pair<int, std::int32_t> choices[] = {
        { 1, platform::RGB(1, 2, 3) },
        { 2, platform::RGB(4, 5, 6) },
        { 4, platform::RGB(0, 0, 7) }, // the patterned picture's pixel (0, 0)
        { 3, -1 },
    };
    for (const auto& [choice, colour] : choices) {
        settings().dirty = 0;
        dialog->OnMatteMenuChoice(choice);
        EXPECT_EQ(settings().matteColor, colour) << choice;
        EXPECT_EQ(settings().dirty, 1);
    }
    // None draws the swatch hollow: nothing of the last colour is left in it.
    const QImage swatch = at<QPushButton>(1403)->grab().toImage();
    EXPECT_NE(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(4, 5, 6));
    dialog->OnMatteMenuChoice(2);
    const QImage filled = at<QPushButton>(1403)->grab().toImage();
    EXPECT_EQ(filled.pixelColor(filled.width() / 2, filled.height() / 2), QColor(4, 5, 6));
    dialog->grab().save(QString(TESS_BUILD_DIR) + "/convert_optimize.png");
}

// Answers the next file dialog with the path, or refuses it with an empty path; counts the
// dialogs that came up.
void answerNextFileDialog(const std::string& path, int* seen = nullptr)
{
    QTimer::singleShot(0, [path, seen] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!files)
            return;
        if (seen)
            ++*seen;
        if (path.empty()) {
            files->reject();
            return;
        }
        files->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(files, "accept");
    });
}

TEST_F(ConvertOptimize, ALoadedScriptExportsTheColourCountItsListShows)
{
    patternedCanvas(40, 4);
    settings().colorCountChoice = 8;
    CConvertOptimizeDlg* dialog = open(colours(40));
    ASSERT_TRUE(dialog);
    ASSERT_EQ(settings().colorCount, 256);
    const std::filesystem::path script = std::filesystem::path(TESS_BUILD_DIR) / "convert_optimize_count.opt";
    // Choice in the script, then the count the export's palette takes and the depth.
    const struct {
        int choice, count, depth;
    } cases[] = { { 1, 2, 1 }, { 2, 4, 4 }, { 0, 40, 8 }, { 5, 32, 8 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        OptimizeSettings written;
        written.format = kOptimizePng;
        written.indexMode = 1;
        written.colorCountChoice = c.choice;
        ASSERT_TRUE(written.WriteScript(script.string()));
        answerNextFileDialog(script.string());
        click(1256);
        EXPECT_EQ(at<QComboBox>(1379)->currentIndex(), c.choice);
        EXPECT_EQ(settings().colorCount, c.count);
        EXPECT_EQ(settings().bitDepth, c.depth);
    }
    std::filesystem::remove(script);
}

TEST_F(ConvertOptimize, CloseAfterAnUndoKeepsWhatTheUndoGaveBack)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    settings().format = kOptimizeJpg;
    settings().quality = 60;
    ASSERT_TRUE(open());
    const auto type = [&](const char* quality) {
        at<QLineEdit>(1433)->selectAll();
        QTest::keyClicks(at<QLineEdit>(1433), quality);
    };
    type("80");
    click(1);
    // A change not committed, then the undo of the committed one, then Close.
    type("70");
    FindDocumentCommand(57643)->handler(doc);
    ASSERT_EQ(settings().quality, 60);
    click(2);
    EXPECT_EQ(settings().quality, 60);
    runCommand();
    EXPECT_EQ(at<QLineEdit>(1433)->text(), "60");
}

// Close gives back this picture's own settings from before the change it drops, never the
// profile's: an undo since the last "Optimize" and another picture's "Optimize" both leave the
// one shared profile section holding other values.
TEST_F(ConvertOptimize, CloseGivesBackThisPicturesSettingsFromBeforeTheChange)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    settings().format = kOptimizeJpg;
    settings().quality = 60;
    CConvertOptimizeDlg* dialog = open();
    ASSERT_TRUE(dialog);
    const auto type = [](QLineEdit* edit, const char* quality) {
        edit->selectAll();
        QTest::keyClicks(edit, quality);
    };

    // Optimize, Undo, another change, Close: the values the undo gave back stay.
    type(at<QLineEdit>(1433), "80");
    click(1);
    FindDocumentCommand(57643)->handler(doc);
    ASSERT_EQ(settings().quality, 60);
    type(at<QLineEdit>(1433), "70");
    const int steps = doc.undoStepCount();
    click(2);
    EXPECT_EQ(settings().quality, 60);
    EXPECT_EQ(settings().format, kOptimizeJpg);
    EXPECT_EQ(settings().dirty, 0);
    EXPECT_EQ(doc.undoStepCount(), steps) << "Close makes no step";
    runCommand();
    EXPECT_EQ(at<QLineEdit>(1433)->text(), "60");

    // Another picture's window commits PNG with its own quality to the shared section.
    CImageDoc other;
    ASSERT_TRUE(other.OnNewDocument());
    other.optimize->format = kOptimizeJpg;
    other.optimize->quality = 45;
    FindDocumentCommand(43800)->handler(other);
    QApplication::processEvents();
    auto* otherWindow = dynamic_cast<CConvertOptimizeDlg*>(other.optimize->window.get());
    ASSERT_TRUE(otherWindow);
    control<QComboBox>(*otherWindow, 1304)->setCurrentIndex(kOptimizePng);
    QTest::mouseClick(control<QPushButton>(*otherWindow, 1), Qt::LeftButton);
    ASSERT_EQ(platform::GetProfileInt(kOptimizeSection, "format", -1), kOptimizePng);
    QTest::mouseClick(control<QPushButton>(*otherWindow, 2), Qt::LeftButton);

    // This picture's change dropped by Close gives back its own JPEG settings.
    type(at<QLineEdit>(1433), "30");
    const int stepsBeforeClose = doc.undoStepCount();
    click(2);
    EXPECT_EQ(settings().format, kOptimizeJpg);
    EXPECT_EQ(settings().quality, 60);
    EXPECT_EQ(doc.undoStepCount(), stepsBeforeClose);
    runCommand();
    EXPECT_EQ(at<QComboBox>(1304)->currentIndex(), kOptimizeJpg);
    EXPECT_EQ(at<QLineEdit>(1433)->text(), "60");
    EXPECT_TRUE(at<QGroupBox>(1445)->isVisible());
    other.optimize->window.reset();
}

TEST_F(ConvertOptimize, SaveAfterARefusedQualitySavesNothing)
{
    settings().format = kOptimizeJpg;
    ASSERT_TRUE(open());
    for (int button : { 1456, 1455 }) {
        SCOPED_TRACE(button);
        messages_.clear();
        at<QLineEdit>(1433)->selectAll();
        QTest::keyClicks(at<QLineEdit>(1433), "300");
        int dialogs = 0;
        answerNextFileDialog({}, &dialogs);
        click(button);
        QApplication::processEvents();
        EXPECT_EQ(messages_.size(), 1u) << "the range, and nothing more";
        EXPECT_EQ(dialogs, 0) << "no file is asked for";
    }
}

TEST_F(ConvertOptimize, AnUndoShowsThePaletteItGaveBackInTheColourTable)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    patternedCanvas(40, 4);
    settings().format = kOptimizePng;
    settings().indexMode = 1;
    settings().paletteType = kPaletteOptimized;
    settings().colorCountChoice = 8;
    ASSERT_TRUE(open(colours(40)));
    click(1000);
    CColorTableDlg* table = effects::EffectDialogWindows::Instance().ColorTableWindow(doc);
    ASSERT_TRUE(table && table->isVisible());
    ASSERT_EQ(doc.colorTable->entryCount, 40u);
    // A colour deleted in the table and another change, committed together.
    QTest::mouseClick(table, Qt::LeftButton, {}, QPoint(10 + 8, 10 + 8));
    QTest::mouseClick(table->findChild<QPushButton*>(QString::number(37996)), Qt::LeftButton);
    ASSERT_EQ(doc.colorTable->entryCount, 39u);
    QTest::mouseClick(at<QCheckBox>(1447), Qt::LeftButton);
    click(1);
    FindDocumentCommand(57643)->handler(doc);
    ASSERT_EQ(settings().paletteType, kPaletteOptimized);
    // The table shows the palette the settings now make, so that its next change starts there.
    EXPECT_EQ(doc.colorTable->entryCount, 40u);
    GetEngineSettings().foregroundColor = platform::RGB(1, 2, 3);
    QTest::mouseClick(table->findChild<QPushButton*>(QString::number(37999)), Qt::LeftButton);
    ASSERT_TRUE(settings().customPalette);
    EXPECT_EQ(settings().customPalette->palNumEntries, 41);
}

// Every change the colour table hands to the document, not only a recoloured entry, is a change
// of the export settings: "Optimize" commits it as one step, and Undo gives back the palette
// the settings had before it, with the table showing it.
TEST_F(ConvertOptimize, EveryChangeOfTheColourTableIsCommittedAsAStepThatUndoGivesBack)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    settings().format = kOptimizePng;
    settings().indexMode = 1;
    settings().paletteType = kPaletteOptimized;
    settings().colorCountChoice = 8;
    ASSERT_TRUE(open(colours(40)));
    click(1000);
    CColorTableDlg* table = effects::EffectDialogWindows::Instance().ColorTableWindow(doc);
    ASSERT_TRUE(table && table->isVisible());
    ASSERT_EQ(doc.colorTable->entryCount, 40u);
    const auto button = [table](int id) {
        QTest::mouseClick(table->findChild<QPushButton*>(QString::number(id)), Qt::LeftButton);
    };
    const auto cell = [table](int k) {
        QTest::mouseClick(table, Qt::LeftButton, {}, QPoint(10 + (k % 16) * 16 + 8, 10 + (k / 16) * 16 + 8));
    };
    // An item of "More >" chosen as a person chooses it, once the menu runs.
    const auto more = [table, &button](const QString& item) {
        QTimer::singleShot(0, [item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (QAction* action : menu ? menu->actions() : QList<QAction*>())
                if (action->text() == item)
                    return QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            if (menu)
                menu->close();
        });
        button(37995);
    };
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        { "Delete", [&] { cell(0), button(37996); } },
        { "Add", [&] { GetEngineSettings().foregroundColor = platform::RGB(1, 2, 3), button(37999); } },
        { "Web", [&] { cell(1), button(38000); } },
        { "32 Colors", [&] { more("32 Colors"); } },
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        const int steps = doc.undoStepCount();
        c.make();
        ASSERT_EQ(settings().paletteType, kPaletteCustom) << "the change reached the document";
        click(1);
        EXPECT_EQ(doc.undoStepCount(), steps + 1);
        EXPECT_EQ(doc.GetUndoText(), "Optimize");
        FindDocumentCommand(57643)->handler(doc);
        EXPECT_EQ(settings().paletteType, kPaletteOptimized);
        EXPECT_FALSE(settings().customPalette);
        EXPECT_EQ(doc.colorTable->entryCount, 40u);
    }
}

} // namespace
} // namespace engine
