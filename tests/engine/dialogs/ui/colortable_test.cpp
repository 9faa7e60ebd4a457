// The colour table window offscreen: the grid of the document's table, clicks that pick cells
// and the foreground colour, the buttons and the "More >" menu.
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CColorTableDlg.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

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

} // namespace
} // namespace engine
