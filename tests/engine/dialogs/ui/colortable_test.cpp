// The colour table window offscreen: the grid of the document's table, clicks that pick cells
// and the foreground colour, the buttons and the "More >" menu; and, with the editor's windows,
// the information bar, the double click's edit, Undo and the sorts of the optimize view's
// picture.
#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CColorTableDlg.h"
#include "engine/dialogs/ui/CInfoBar.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/profile.h"
#include "platform/ui/colorpages.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <numeric>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

class ColorTableWindow : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        app_.reset();
    }
    static void fillMaster(int count)
    {
        platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
        master = {};
        master.palVersion = 0x300;
        master.palNumEntries = static_cast<platform::WORD>(count);
        for (int i = 0; i < count; ++i)
            master.palPalEntry[i] = { static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 51, 0 };
    }
    static QPoint cellCentre(int cell) { return QPoint(10 + (cell % 16) * 16 + 8, 10 + (cell / 16) * 16 + 8); }

    std::unique_ptr<QApplication> app_;
};

TEST_F(ColorTableWindow, ClicksPickCellsAndTheForegroundColour)
{
    fillMaster(16);
    CImageDoc doc;
    CColorTableDlg window(nullptr, *doc.colorTable);
    window.show();
    auto* web = window.findChild<QPushButton*>("38000");
    auto* add = window.findChild<QPushButton*>("37999");
    auto* remove = window.findChild<QPushButton*>("37996");
    ASSERT_TRUE(web && add && remove);
    EXPECT_FALSE(web->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(CColorTableDlg::CellAt(QPoint(9, 40)), -1);
    EXPECT_EQ(CColorTableDlg::CellAt(cellCentre(17)), 17);

    QTest::mouseClick(&window, Qt::LeftButton, {}, cellCentre(3));
    EXPECT_EQ(GetEngineSettings().foregroundColor, platform::RGB(3, 252, 51));
    EXPECT_TRUE(remove->isEnabled());
    QTest::mouseClick(&window, Qt::LeftButton, Qt::ControlModifier, cellCentre(5));
    EXPECT_TRUE(doc.colorTable->marks[3]);
    EXPECT_TRUE(doc.colorTable->marks[5]);
    // A cleared cell beyond the table gives its black.
    QTest::mouseClick(&window, Qt::LeftButton, {}, cellCentre(250));
    EXPECT_EQ(GetEngineSettings().foregroundColor, 0u);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::ShiftModifier, cellCentre(240));
    int marked = 0;
    for (bool mark : doc.colorTable->marks)
        marked += mark;
    EXPECT_EQ(marked, 11);
    window.gridBitmap().save(QString(TESS_BUILD_DIR) + "/colortable_grid.png");
    window.grab().save(QString(TESS_BUILD_DIR) + "/colortable.png");

    // Delete takes the selected colours out and hands the table to the document.
    QTest::mouseClick(&window, Qt::LeftButton, {}, cellCentre(0));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(doc.colorTable->entryCount, 15u);
    EXPECT_EQ(doc.optimize->paletteType, kPaletteCustom);
    EXPECT_EQ(doc.optimize->customPalette->palNumEntries, 15);

    // Closing only hides.
    window.close();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ColorTableWindow, MoreMenuOffersTheReductionsBelowTheCount)
{
    auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* action : menu->actions())
            out << (action->isSeparator() ? "-" : action->text());
        return out;
    };
    CImageDoc doc;
    fillMaster(100);
    CColorTableDlg window(nullptr, *doc.colorTable);
    std::unique_ptr<QMenu> menu(window.BuildMoreMenu());
    EXPECT_EQ(texts(menu.get()),
        QStringList({ "&Undo", "-", "64 Colors", "32 Colors", "-", "Select All Colors", "Select All Web Safe Colors",
            "Select All Non-Web Safe Colors", "Deselect All Colors", "-", "Load Color Table...", "Save Color Table...",
            "-", "Sort by Popularity", "Sort by Hue", "Sort by Luminance" }));
    window.OnCommand(ID_COLOR_TABLE_32);
    EXPECT_EQ(doc.colorTable->entryCount, 32u);
    menu.reset(window.BuildMoreMenu());
    EXPECT_EQ(texts(menu.get()).mid(0, 3), QStringList({ "&Undo", "-", "Select All Colors" }));

    fillMaster(256);
    window.LoadPalette();
    EXPECT_FALSE(window.findChild<QPushButton*>("37999")->isEnabled());
    window.OnCommand(ID_COLOR_TABLE_SELECT_WEB);
    window.OnCommand(IDC_TABLE_DELETE);
    EXPECT_TRUE(window.findChild<QPushButton*>("37999")->isEnabled());
}

// The orders written out from their definitions, as a stable sort by key: by how many pixels
// use an entry, most first; by HSL hue from the highest angle, equal hues lightest first; by
// lightness, the mean of the largest and smallest channel, lightest first.
double hueOf(const platform::PALETTEENTRY& e)
{
    const double r = e.peRed, g = e.peGreen, b = e.peBlue;
    const double mx = std::max({ r, g, b }), mn = std::min({ r, g, b });
    if (mx == mn)
        return 0;
    double h = r == mx ? (g - b) / (mx - mn) : g == mx ? 2 + (b - r) / (mx - mn) : 4 + (r - g) / (mx - mn);
    h *= 60;
    return h < 0 ? h + 360 : h;
}
double lightnessOf(const platform::PALETTEENTRY& e)
{
    return (std::max({ e.peRed, e.peGreen, e.peBlue }) + std::min({ e.peRed, e.peGreen, e.peBlue })) / 2.0;
}
std::vector<platform::PALETTEENTRY> referenceOrder(
    std::vector<platform::PALETTEENTRY> palette, const std::vector<int>& uses, unsigned command)
{
    std::vector<std::size_t> order(palette.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](std::size_t i) {
        if (command == ID_COLOR_TABLE_SORT_POPULARITY)
            return std::pair<double, double>(-(i < uses.size() ? uses[i] : 0), 0);
        if (command == ID_COLOR_TABLE_SORT_HUE)
            return std::pair<double, double>(-hueOf(palette[i]), -lightnessOf(palette[i]));
        return std::pair<double, double>(-lightnessOf(palette[i]), 0);
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    std::vector<platform::PALETTEENTRY> out;
    for (std::size_t i : order)
        out.push_back({ palette[i].peRed, palette[i].peGreen, palette[i].peBlue, 0 });
    return out;
}

struct RecordingOptimizeWindow : OptimizeWindow {
    bool IsShown() const override { return false; }
    void RefreshControls() override {}
    void SelectPaletteTypeInList(int) override {}
    void OnPreview() override { ++previews; }
    int previews = 0;
};

class ColorTableOfADocument : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 0;
        s.newCanvasWidth = 40, s.newCanvasHeight = 30;
        doc = TheEngineApp()->NewImageDocument();
        ASSERT_NE(doc, nullptr);
        frame->resize(900, 600);
        frame->show();
        doc->optimize->bitDepth = 8;
        doc->OnOptimizeMode();
        QApplication::processEvents();
        view = ImageViewIndexOf(*doc);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        StopEngineWithWindows();
        UiFixture::TearDown();
    }
    // The optimize view shows an 8-bit picture in which colour i covers uses[i] pixels; the
    // master palette and the table hold the colours.
    void showPicture(const std::vector<platform::PALETTEENTRY>& colours, const std::vector<int>& uses)
    {
        HPALETTE palette = PaletteFromEntries(colours.data(), static_cast<unsigned>(colours.size()));
        CDibImage picture;
        const int width = std::accumulate(uses.begin(), uses.end(), 0);
        ASSERT_TRUE(picture.Create(width, 1, 8, palette));
        platform::DeletePalette(palette);
        {
            platform::GlobalLockGuard lock(picture.dib);
            std::uint8_t* row = FindDibBits(lock.data());
            for (std::size_t i = 0; i < uses.size(); ++i)
                row = std::fill_n(row, uses[i], static_cast<std::uint8_t>(i));
        }
        view->SetImage(DuplicateDib(picture.dib));
        platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
        master = {};
        master.palVersion = 0x300;
        master.palNumEntries = static_cast<platform::WORD>(colours.size());
        std::copy(colours.begin(), colours.end(), master.palPalEntry);
    }
    // The optimize view picture's whole palette.
    std::vector<platform::PALETTEENTRY> picturePalette() const
    {
        std::vector<platform::PALETTEENTRY> out(256);
        out.resize(platform::GetPaletteEntries(view->preview()->palette, 0, 256, out.data()));
        return out;
    }
    static QPoint cellCentre(int cell) { return QPoint(10 + (cell % 16) * 16 + 8, 10 + (cell / 16) * 16 + 8); }

    CMainFrame* frame = nullptr;
    CImageDoc* doc = nullptr;
    CImageViewIndex* view = nullptr;
};

TEST_F(ColorTableOfADocument, TheSortsOrderTheTableLikeThePicturesPalette)
{
    // Ties of use, of hue and of lightness, which keep the palette's order. The table starts
    // with other colours (a white in place of the last), which the picture's order replaces.
    // Hues a quarter of a degree apart and lightnesses half a step apart still have an order.
    const std::vector<platform::PALETTEENTRY> colours = { { 200, 100, 100, 0 }, { 201, 100, 100, 0 },
        { 250, 20, 41, 0 }, { 250, 20, 40, 0 }, { 100, 100, 100, 0 }, { 175, 125, 125, 0 }, { 60, 60, 180, 0 },
        { 180, 60, 60, 0 }, { 10, 200, 30, 0 }, { 20, 40, 250, 0 } };
    const std::vector<int> uses = { 3, 2, 2, 1, 5, 3, 2, 7, 3, 1 };
    for (unsigned command : { ID_COLOR_TABLE_SORT_POPULARITY, ID_COLOR_TABLE_SORT_HUE, ID_COLOR_TABLE_SORT_LUMINANCE }) {
        SCOPED_TRACE(command);
        showPicture(colours, uses);
        GetEngineSettings().masterPalette.palPalEntry[7] = { 255, 255, 255, 0 };
        CColorTableDlg window(nullptr, *doc->colorTable);
        ASSERT_EQ(doc->colorTable->entryCount, colours.size());
        const std::vector<platform::PALETTEENTRY> expected = referenceOrder(picturePalette(), uses, command);
        window.OnCommand(command);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const platform::PALETTEENTRY& got = doc->colorTable->entries[i];
            EXPECT_EQ(platform::RGB(got.peRed, got.peGreen, got.peBlue),
                platform::RGB(expected[i].peRed, expected[i].peGreen, expected[i].peBlue))
                << "entry " << i;
        }
        // The order is handed to the document.
        ASSERT_TRUE(doc->optimize->customPalette);
        EXPECT_EQ(doc->optimize->customPalette->palPalEntry[0].peGreen, expected[0].peGreen);
    }
}

TEST_F(ColorTableOfADocument, ClicksReachTheInformationBarAndEditsAndUndoReachThePreview)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::vector<platform::PALETTEENTRY> before = { { 10, 20, 30, 0 }, { 40, 50, 60, 0 }, { 70, 80, 90, 0 } };
    showPicture(before, { 1, 1, 1 });
    CColorTableDlg window(nullptr, *doc->colorTable);
    window.show();

    // Without the information bar's window a click informs nobody; with it, the bar shows the
    // colour and its index.
    ASSERT_EQ(FindInfoBar(*frame), nullptr);
    QTest::mouseClick(&window, Qt::LeftButton, {}, cellCentre(1));
    CInfoBar* info = EnsureInfoBar(*frame);
    ASSERT_NE(info, nullptr);
    QTest::mouseClick(&window, Qt::LeftButton, {}, cellCentre(2));
    EXPECT_EQ(info->FieldText(5113), "2");
    EXPECT_EQ(info->FieldText(5110), "70");
    EXPECT_EQ(info->FieldText(5112), "90");

    // A double click edits the entry through the "Select Color" sheet and asks for a new preview.
    auto owned = std::make_unique<RecordingOptimizeWindow>();
    RecordingOptimizeWindow& optimizeWindow = *owned;
    doc->optimize->window = std::move(owned); // the document owns its window
    doc->optimize->dirty = 0;
    QTimer::singleShot(0, [] {
        auto* sheet = qobject_cast<platform::CSelectColorSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        const char* const edits[3] = { "1049", "1050", "1051" };
        for (int c = 0; c < 3; ++c)
            sheet->findChild<QLineEdit*>(edits[c])->setText(QString::number(100 + c));
        sheet->accept();
    });
    QTest::mouseDClick(&window, Qt::LeftButton, {}, cellCentre(2));
    EXPECT_EQ(doc->colorTable->entries[2].peRed, 100);
    EXPECT_EQ(doc->colorTable->entries[2].peBlue, 102);
    EXPECT_EQ(doc->colorTable->currentEntry, -1);
    ASSERT_TRUE(doc->optimize->customPalette);
    EXPECT_EQ(doc->optimize->customPalette->palPalEntry[2].peGreen, 101);
    EXPECT_EQ(optimizeWindow.previews, 1);
    EXPECT_EQ(doc->optimize->dirty, 1);
    window.grab().save(QString(TESS_BUILD_DIR) + "/colortable_document.png");

    // A palette change of the picture kept as a step: Undo brings the earlier palette back into
    // the table and asks for a new preview.
    CDibImage* picture = view->preview();
    picture->document = doc;
    ASSERT_TRUE(picture->PushUndo(res::IDS_CHANGE_PALETTE, true, platform::RECT {}));
    const platform::PALETTEENTRY after[3] = { { 1, 1, 1, 0 }, { 2, 2, 2, 0 }, { 3, 3, 3, 0 } };
    HPALETTE changed = PaletteFromEntries(after, 3);
    ASSERT_TRUE(picture->SetColorTable(changed));
    platform::DeletePalette(changed);
    ASSERT_TRUE(doc->colorTable->ReloadFromImagePalette(*view->preview()));
    window.LoadPalette();
    ASSERT_EQ(doc->colorTable->entries[1].peRed, 2);
    window.OnCommand(ID_COLOR_TABLE_UNDO);
    EXPECT_EQ(doc->colorTable->entries[0].peRed, 10);
    EXPECT_EQ(doc->colorTable->entries[1].peGreen, 50);
    EXPECT_EQ(doc->colorTable->entries[2].peBlue, 90);
    EXPECT_EQ(GetEngineSettings().masterPalette.palPalEntry[1].peRed, 40);
    EXPECT_EQ(optimizeWindow.previews, 2);
    EXPECT_FALSE(doc->colorTable->modified);

}

} // namespace
} // namespace engine
