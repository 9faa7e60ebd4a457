// The swatch panel offscreen: the stored swatch set at start, clicks, the buttons, the menu's
// sets and palette files (read back by Python), and files that are no palette at all.
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CSwatchBar.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/ui/FrameFileRoads.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

class SwatchBar : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        // The engine starts from the event loop once there is an application; let it, so the
        // colours set below are those of the running engine.
        QApplication::processEvents();
        folder_ = fs::temp_directory_path() / ("tess-swatch-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        fs::remove_all(folder_);
        EngineFixture::TearDown();
        app_.reset();
    }
    std::unique_ptr<CSwatchBar> openBar()
    {
        auto bar = std::make_unique<CSwatchBar>();
        bar->OnInitDialogBar();
        bar->show();
        return bar;
    }
    static QPoint cellCentre(int cell)
    {
        return CSwatchBar::CellRect(cell).translated(1, 1).center();
    }
    static int marked(const CSwatchBar& bar)
    {
        int n = 0;
        for (bool m : bar.marks)
            n += m;
        return n;
    }
    static platform::COLORREF colourOf(const CSwatchBar& bar, int i)
    {
        const auto& e = bar.entries[i];
        return platform::RGB(e.peRed, e.peGreen, e.peBlue);
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    std::unique_ptr<QApplication> app_;
    fs::path folder_;
};

TEST_F(SwatchBar, StartsWithTheStoredSetAndFallsBackOnceWhenItsFileIsGone)
{
    {
        auto bar = openBar();
        EXPECT_EQ(bar->entryCount, 256u); // the halftone set of a fresh profile
        EXPECT_EQ(platform::GetProfileString("Default", "swatch type", "unset"), "unset");
        bar->Grid()->grab().save(QString(TESS_BUILD_DIR) + "/swatchbar-halftone.png");
    }
    platform::WriteProfileInt("Default", "swatch type", 2);
    platform::WriteProfileString("Default", "swatch file", path("gone.pal"));
    auto bar = openBar();
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(platform::GetProfileInt("Default", "swatch type", -1), 0);
    EXPECT_EQ(bar->entryCount, 256u);
}

TEST_F(SwatchBar, ClicksPickColoursAndMarkRanges)
{
    auto bar = openBar();
    bar->OnCommand(ID_SWATCH_LOAD_WEB);
    EXPECT_EQ(bar->entryCount, 216u);
    EXPECT_EQ(colourOf(*bar, 0), platform::RGB(255, 255, 255));
    EXPECT_EQ(colourOf(*bar, 215), platform::RGB(0, 0, 0));
    EXPECT_EQ(colourOf(*bar, 6), platform::RGB(255, 204, 255));
    EXPECT_EQ(platform::GetProfileInt("Default", "swatch type", -1), 1);
    EXPECT_FALSE(bar->IsCommandEnabled(ID_SWATCH_DELETE));
    EXPECT_FALSE(bar->IsCommandEnabled(ID_SWATCH_WEB));

    QWidget* grid = bar->Grid();
    QTest::mouseClick(grid, Qt::LeftButton, {}, cellCentre(3));
    EXPECT_EQ(GetEngineSettings().foregroundColor, colourOf(*bar, 3));
    EXPECT_TRUE(bar->IsCommandEnabled(ID_SWATCH_DELETE));
    QTest::mouseClick(grid, Qt::LeftButton, Qt::ShiftModifier, cellCentre(40));
    EXPECT_EQ(marked(*bar), 38);
    EXPECT_EQ(bar->currentEntry, 40);
    bar->Grid()->grab().save(QString(TESS_BUILD_DIR) + "/swatchbar-websafe-marked.png");
    EXPECT_EQ(bar->GridPicture().pixelColor(CSwatchBar::CellRect(20).topLeft() + QPoint(1, 1)), QColor(Qt::white));

    // A right click gives the background colour and tells the information bar which swatch.
    std::vector<std::pair<platform::COLORREF, int>> told;
    QObject::connect(bar.get(), &CSwatchBar::showColorInfo,
        [&](platform::COLORREF c, int i) { told.emplace_back(c, i); });
    QTest::mouseClick(grid, Qt::RightButton, {}, cellCentre(7));
    EXPECT_EQ(GetEngineSettings().backgroundColor, colourOf(*bar, 7));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].second, 7);

    // Cells without a swatch, and the four after the 256th, do nothing.
    const auto foreground = GetEngineSettings().foregroundColor;
    for (int cell : { 216, 250, 257 }) {
        QTest::mouseClick(grid, Qt::LeftButton, {}, cellCentre(cell));
        QTest::mouseClick(grid, Qt::RightButton, {}, cellCentre(cell));
    }
    EXPECT_EQ(GetEngineSettings().foregroundColor, foreground);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(bar->currentEntry, 40);
}

TEST_F(SwatchBar, ButtonsAddDeleteAndSnapTheSelection)
{
    auto bar = openBar();
    bar->OnCommand(ID_SWATCH_LOAD_WEB);
    GetEngineSettings().foregroundColor = platform::RGB(10, 200, 99);
    bar->OnCommand(ID_SWATCH_ADD);
    EXPECT_EQ(bar->entryCount, 217u);
    EXPECT_EQ(colourOf(*bar, 0), platform::RGB(10, 200, 99));
    EXPECT_EQ(colourOf(*bar, 1), platform::RGB(255, 255, 255));
    EXPECT_TRUE(bar->modified);

    // "Web" with the new colour and two web-safe ones selected: the first is snapped, the
    // others, web safe already, leave the set.
    QWidget* grid = bar->Grid();
    QTest::mouseClick(grid, Qt::LeftButton, {}, cellCentre(0));
    QTest::mouseClick(grid, Qt::LeftButton, Qt::ShiftModifier, cellCentre(2));
    auto* webButton = bar->findChild<QAbstractButton*>("38000");
    ASSERT_NE(webButton, nullptr);
    QTest::mouseClick(webButton, Qt::LeftButton);
    EXPECT_EQ(bar->entryCount, 215u);
    EXPECT_EQ(colourOf(*bar, 0), platform::RGB(0, 204, 102));
    EXPECT_EQ(colourOf(*bar, 1), platform::RGB(255, 255, 153));
    EXPECT_EQ(colourOf(*bar, 2), platform::RGB(255, 255, 102));
    EXPECT_EQ(marked(*bar), 0);

    QTest::mouseClick(grid, Qt::LeftButton, {}, cellCentre(1));
    QTest::mouseClick(grid, Qt::LeftButton, Qt::ControlModifier, cellCentre(3));
    bar->OnCommand(ID_SWATCH_DELETE);
    EXPECT_EQ(bar->entryCount, 213u);
    EXPECT_EQ(colourOf(*bar, 1), platform::RGB(255, 255, 102));
    EXPECT_EQ(bar->currentEntry, -1);

    bar->OnCommand(ID_SWATCH_LOAD_HALFTONE);
    EXPECT_EQ(bar->entryCount, 256u);
    EXPECT_FALSE(bar->IsCommandEnabled(ID_SWATCH_ADD));
    EXPECT_EQ(platform::GetProfileInt("Default", "swatch type", -1), 0);
    bar->OnCommand(ID_SWATCH_SELECT_WEB);
    const int web = marked(*bar);
    bar->OnCommand(ID_SWATCH_SELECT_NON_WEB);
    EXPECT_EQ(web + marked(*bar), 256);
    bar->OnCommand(ID_SWATCH_DESELECT);
    EXPECT_EQ(marked(*bar), 0);
}

TEST_F(SwatchBar, PaletteFilesSaveAndLoadBackAndRefuseWhatIsNoPalette)
{
    auto bar = openBar();
    bar->OnCommand(ID_SWATCH_LOAD_WEB);
    GetEngineSettings().foregroundColor = platform::RGB(1, 2, 3);
    bar->OnCommand(ID_SWATCH_ADD);
    const std::string saved = path("set.pal");
    ASSERT_TRUE(bar->SaveSwatches(saved));
    EXPECT_EQ(fs::file_size(saved), 217u * 3);
    EXPECT_EQ(platform::GetProfileString("Default", "swatch file"), saved);

    // Python reads the file as plain red, green, blue triples.
    const std::string command = "python3 -c \"import sys; d=open(sys.argv[1],'rb').read(); "
                                "print(len(d)//3, *d[0:3], *d[-3:])\" " + saved + " 2>/dev/null";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        int count = 0, r0 = 0, g0 = 0, b0 = 0, rl = 0, gl = 0, bl = 0;
        if (std::fscanf(pipe, "%d %d %d %d %d %d %d", &count, &r0, &g0, &b0, &rl, &gl, &bl) == 7) {
            EXPECT_EQ(count, 217);
            EXPECT_EQ(platform::RGB(r0, g0, b0), platform::RGB(1, 2, 3));
            EXPECT_EQ(platform::RGB(rl, gl, bl), platform::RGB(0, 0, 0));
        }
        ::pclose(pipe);
    }

    bar->OnCommand(ID_SWATCH_LOAD_HALFTONE);
    ASSERT_TRUE(bar->LoadSwatches(saved));
    EXPECT_EQ(bar->entryCount, 217u);
    EXPECT_EQ(colourOf(*bar, 0), platform::RGB(1, 2, 3));
    EXPECT_EQ(colourOf(*bar, 216), platform::RGB(0, 0, 0));
    EXPECT_EQ(platform::GetProfileInt("Default", "swatch type", -1), 2);
    EXPECT_EQ(platform::GetProfileString("Default", "swatch file"), saved);

    // Short, empty and oversized files: whole entries only, at most 256, never more read.
    const struct {
        const char* name;
        std::size_t bytes;
        unsigned count;
    } files[] = { { "seven.pal", 7, 2 }, { "empty.pal", 0, 0 }, { "one.pal", 1, 0 }, { "huge.pal", 10 << 20, 256 } };
    for (const auto& f : files) {
        {
            std::ofstream out(path(f.name), std::ios::binary);
            const std::string bytes(f.bytes, '\x33');
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        EXPECT_TRUE(bar->LoadSwatches(path(f.name))) << f.name;
        EXPECT_EQ(bar->entryCount, f.count) << f.name;
    }
    messages_.clear();
    EXPECT_FALSE(bar->LoadSwatches(path("missing.pal")));
    EXPECT_EQ(messages_, (std::vector<std::string> { "Unable to open file for reading" }));
    EXPECT_EQ(bar->entryCount, 256u);
}

// Answers the palette file choosers with one path each.
class PaletteFileAnswers : public CFileDialogProvider {
public:
    std::optional<FileDialogAnswer> RunOpen(QWidget*, const FileDialogRequest&) override
    {
        return FileDialogAnswer { { open }, 1 };
    }
    std::optional<FileDialogAnswer> RunSave(QWidget*, const FileDialogRequest&) override
    {
        return FileDialogAnswer { { save }, 1 };
    }
    std::string open, save;
};

// After every choice of the ">" menu, with a swatch clicked before it, the Add, Delete and Web
// buttons are enabled exactly when their commands would act: a set loaded from a file has no
// current swatch, so Delete cannot take the old mark's place in the new set.
TEST_F(SwatchBar, AfterEveryMenuChoiceTheButtonsShowWhatTheirCommandsWouldDo)
{
    auto bar = openBar();
    PaletteFileAnswers files;
    files.save = path("saved.pal");
    files.open = path("three.pal");
    {
        std::ofstream out(files.open, std::ios::binary);
        out.write("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9);
    }
    // The provider found is put back, so that later tests get the editor's own dialogs.
    CFileDialogProvider* found = &GetFileDialogProvider();
    SetFileDialogProvider(&files);
    const std::shared_ptr<void> restore(nullptr, [found](void*) { SetFileDialogProvider(found); });
    QWidget* more = bar->findChild<QWidget*>(QString::number(ID_SWATCH_MORE));
    ASSERT_NE(more, nullptr);
    // The menu's items, read from the menu itself.
    QStringList items;
    QTimer::singleShot(0, [&items] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    items << action->text();
            menu->close();
        }
    });
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_GE(items.size(), 10);
    for (const QString& item : items) {
        SCOPED_TRACE(item.toStdString());
        bar->OnCommand(ID_SWATCH_LOAD_WEB);
        QTest::mouseClick(bar->Grid(), Qt::LeftButton, {}, cellCentre(2));
        ASSERT_EQ(bar->currentEntry, 2);
        QTimer::singleShot(0, [item] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                for (QAction* action : menu->actions())
                    if (action->text() == item)
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        });
        QTest::mouseClick(more, Qt::LeftButton);
        for (unsigned id : { ID_SWATCH_ADD, ID_SWATCH_DELETE, ID_SWATCH_WEB }) {
            auto* button = bar->findChild<QAbstractButton*>(QString::number(id));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->isEnabled(), bar->IsCommandEnabled(id)) << id;
        }
    }
}

// Reverting takes back only what the swatches did to the linked document: its optimize palette
// returns, and a step the user made before stays in its history.
TEST_F(SwatchBar, RevertTakesBackOnlyTheSwatchesOwnChange)
{
    CImageDoc doc;
    GetEngineSettings().newDocumentSource = 2;
    GetEngineSettings().newCanvasWidth = 8, GetEngineSettings().newCanvasHeight = 8;
    ASSERT_TRUE(doc.OnNewDocument());
    GetEngineSettings().undoMode = 0;
    doc.AddUndoRecord("Unrelated", nullptr, 0, 0, 0, 1, nullptr, nullptr);
    const std::size_t steps = doc.undoRecords().size();
    doc.optimize->paletteType = kPaletteFromFile;
    auto bar = openBar();
    bar->SetLinkedDocument(&doc);
    bar->OnCommand(ID_SWATCH_ADD);

    bar->RevertDocument();
    EXPECT_EQ(doc.undoRecords().size(), steps);
    EXPECT_EQ(doc.optimize->customPalette, nullptr);
    EXPECT_EQ(doc.optimize->paletteType, kPaletteFromFile);
    bar->SetLinkedDocument(nullptr);
    doc.DeleteContents();
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// The swatch grid drawn again for a smaller set is the grid a new bar draws for it: no cell of
// the set before stays.
TEST_F(SwatchBar, ADrawnAgainGridEqualsOneDrawnFresh)
{
    {
        std::ofstream out(path("two.pal"), std::ios::binary);
        out.write("\x10\x20\x30\xF0\xE0\xD0", 6);
    }
    auto used = openBar();
    used->OnCommand(ID_SWATCH_LOAD_HALFTONE);
    used->Grid()->grab();
    ASSERT_TRUE(used->LoadSwatches(path("two.pal")));
    const QImage again = used->Grid()->grab().toImage();
    auto fresh = openBar();
    ASSERT_TRUE(fresh->LoadSwatches(path("two.pal")));
    const QImage first = fresh->Grid()->grab().toImage();
    EXPECT_EQ(again, first);
}

} // namespace
} // namespace engine
