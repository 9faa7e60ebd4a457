// The master palette's "Color Table" dialog offscreen: the web-safe table, Web, Add at the
// 256-entry limit, palette files good and bad, OK and Cancel; and Show Master Palette and Save
// Master Palette through the editor frame, read back by ImageMagick.
#include "engine/core/EngineSettings.h"
#include "engine/core/MasterPalette.h"
#include "engine/dialogs/ui/CMasterPaletteDlg.h"
#include "engine/ui/ApplicationCommands.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/ui/colorpages.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/command_output.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

namespace engine {
namespace {

using platform::RGB;

// The modal dialog that opens next is handed to the step.
void whenOpen(std::function<void(CMasterPaletteDlg&)> step)
{
    // The zero timer fires once an event loop runs, which is the modal dialog's own. So whenOpen
    // must come before the call that opens the dialog, and the step has to close it, or that call
    // does not return.
    QTimer::singleShot(0, [step] {
        auto* dialog = dynamic_cast<CMasterPaletteDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        step(*dialog);
    });
}

class MasterPaletteDialog : public enginetest::UiFixture {
protected:
    // Sets the table that a CMasterPaletteDlg made afterwards starts from, so call it before
    // constructing the dialog. The copy does not check its length; the list has to fit
    // palPalEntry.
    static void fillMaster(std::vector<platform::PALETTEENTRY> colours)
    {
        platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
        master = {};
        master.palVersion = 0x300;
        master.palNumEntries = static_cast<platform::WORD>(colours.size());
        std::copy(colours.begin(), colours.end(), master.palPalEntry);
    }
    // Cells are 16 pixels wide at a pitch of 17, sixteen to a row, starting at (10, 10). Cell 40
    // is column 8 of row 2, so its centre is (154, 52).
    static QPoint cellCentre(int cell) { return QPoint(10 + (cell % 16) * 17 + 8, 10 + (cell / 16) * 17 + 8); }
    static platform::COLORREF entry(const CMasterPaletteDlg& dialog, int i)
    {
        const platform::PALETTEENTRY& e = dialog.entries[static_cast<unsigned>(i)];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    // Controls are found by their number as object name. The result is not checked, so an id that
    // is not a QLineEdit of this dialog crashes the test.
    static QString field(const QWidget& dialog, int id)
    {
        return dialog.findChild<QLineEdit*>(QString::number(id))->text();
    }
    static bool enabled(const QWidget& dialog, int id)
    {
        return dialog.findChild<QPushButton*>(QString::number(id))->isEnabled();
    }
};

TEST_F(MasterPaletteDialog, TheWebSafeTableAndWebAndAddAtTheLimit)
{
    fillMaster({});
    CMasterPaletteDlg dialog;
    dialog.show();
    // The field reads "current:count"; with no current entry the part before the colon stays
    // empty.
    EXPECT_EQ(field(dialog, 1054), ":0");
    EXPECT_TRUE(enabled(dialog, 37999));
    EXPECT_FALSE(enabled(dialog, 38000));
    EXPECT_FALSE(enabled(dialog, 37996));
    std::unique_ptr<QMenu> menu(dialog.BuildMoreMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts,
        QStringList({ "Select All Colors", "Select All Web Safe Colors", "Select All Non-Web Safe Colors",
            "Deselect All Colors", "-", "Load Web Safe Color Table", "Load Color Table...", "Save Color Table...", "-",
            "Sort by Hue", "Sort by Luminance" }));

    dialog.OnCommand(ID_MASTER_LOAD_WEB);
    // 216 is six levels for each of three channels, in steps of 51 from white down to black. Blue
    // changes fastest, then green, then red, so entry 6 is the first with green one step down, at
    // 204.
    ASSERT_EQ(dialog.entryCount, 216u);
    EXPECT_EQ(entry(dialog, 0), RGB(255, 255, 255));
    EXPECT_EQ(entry(dialog, 215), RGB(0, 0, 0));
    EXPECT_EQ(entry(dialog, 6), RGB(255, 204, 255));
    EXPECT_TRUE(dialog.modified);

    // A click shows the entry's values.
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, cellCentre(6));
    EXPECT_EQ(field(dialog, 1054), "6:216");
    EXPECT_EQ(field(dialog, 1050), "204");
    EXPECT_TRUE(enabled(dialog, 38000));
    // The first cell covers x = 10 to 25, so x = 26 falls on the one-pixel gap before the second.
    EXPECT_EQ(CMasterPaletteDlg::CellAt(QPoint(10 + 16, 12)), -1) << "the gap between two cells";

    // Web on a web-safe entry and one that is not: the first goes, the second snaps; two that
    // snap to the same colour both stay.
    dialog.entries[1] = { 60, 100, 240, 0 };
    dialog.entries[2] = { 50, 100, 250, 0 };
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, cellCentre(0));
    QTest::mouseClick(&dialog, Qt::LeftButton, Qt::ControlModifier, cellCentre(1));
    QTest::mouseClick(&dialog, Qt::LeftButton, Qt::ControlModifier, cellCentre(2));
    QTest::mouseClick(dialog.findChild<QPushButton*>("38000"), Qt::LeftButton);
    // Only the white entry 0 is removed, so the two snapped colours move up to places 0 and 1, and
    // the old entry 3, (255, 255, 102), follows at 2.
    ASSERT_EQ(dialog.entryCount, 215u);
    EXPECT_EQ(entry(dialog, 0), RGB(51, 102, 255));
    EXPECT_EQ(entry(dialog, 1), RGB(51, 102, 255));
    EXPECT_EQ(entry(dialog, 2), RGB(255, 255, 102));
    // Web leaves nothing selected, so Delete (37996) is disabled again.
    EXPECT_FALSE(enabled(dialog, 37996));

    // Add fills the table to 256 and is then refused; a deletion offers it again.
    GetEngineSettings().foregroundColor = RGB(9, 8, 7);
    // The loop relies on the button going disabled at the limit: from 215 entries that takes 41
    // clicks. Each new colour goes in at the front, hence the check of entry 0.
    while (enabled(dialog, 37999))
        QTest::mouseClick(dialog.findChild<QPushButton*>("37999"), Qt::LeftButton);
    EXPECT_EQ(dialog.entryCount, 256u);
    EXPECT_EQ(entry(dialog, 0), RGB(9, 8, 7));
    // Sent directly, the command passes by the disabled button, so the handler itself has to
    // refuse the 257th entry.
    dialog.OnCommand(37999);
    EXPECT_EQ(dialog.entryCount, 256u);
    dialog.grab().save(QString(TESS_BUILD_DIR) + "/master_palette.png");
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, cellCentre(3));
    // Shift marks the whole run from the clicked cell, both ends included: 40 - 3 + 1 = 38.
    // Deleting them leaves 256 - 38 = 218.
    QTest::mouseClick(&dialog, Qt::LeftButton, Qt::ShiftModifier, cellCentre(40));
    int marked = 0;
    for (bool mark : dialog.marks)
        marked += mark;
    EXPECT_EQ(marked, 38);
    dialog.OnCommand(37996);
    EXPECT_EQ(dialog.entryCount, 218u);
    EXPECT_TRUE(enabled(dialog, 37999));

    // After a click, Select All and Delete (still offered) empty the table.
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, cellCentre(3));
    dialog.OnCommand(ID_MASTER_SELECT_ALL);
    // Select All drops the current entry that the click had set, so the number before the colon
    // disappears while the marks keep Delete enabled.
    EXPECT_EQ(field(dialog, 1054), ":218");
    ASSERT_TRUE(enabled(dialog, 37996));
    dialog.OnCommand(37996);
    EXPECT_EQ(dialog.entryCount, 0u);
}

TEST_F(MasterPaletteDialog, OkWritesTheBlockCancelKeepsItAndADoubleClickEdits)
{
    fillMaster({ { 10, 20, 30, 0 }, { 40, 50, 60, 0 } });
    whenOpen([](CMasterPaletteDlg& dialog) {
        dialog.OnCommand(ID_MASTER_LOAD_WEB);
        dialog.reject();
    });
    EXPECT_FALSE(RunMasterPaletteDialog(nullptr));
    // The dialog works on its own copy of the entries: the 216 web colours it loaded are gone
    // after Cancel, and the two originals remain.
    EXPECT_EQ(GetEngineSettings().masterPalette.palNumEntries, 2);

    // The double click's sheet answers with a colour for entry 1; OK keeps it.
    whenOpen([](CMasterPaletteDlg& dialog) {
        // A second timer, nested in the first, because the colour sheet runs its own modal loop.
        // It has to be queued before the double click, which returns only after the sheet has
        // closed.
        QTimer::singleShot(0, [] {
            auto* sheet = qobject_cast<platform::CSelectColorSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            const char* const edits[3] = { "1049", "1050", "1051" };
            // Red, green and blue are typed as 7, 14 and 21, three different values, so that
            // swapped channels would show up in the final check.
            for (int c = 0; c < 3; ++c)
                sheet->findChild<QLineEdit*>(edits[c])->setText(QString::number(7 * (c + 1)));
            sheet->accept();
        });
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, cellCentre(1));
        QTest::mouseDClick(&dialog, Qt::LeftButton, {}, cellCentre(1));
        // After the sheet closes no entry is current any more.
        EXPECT_EQ(dialog.currentEntry, -1);
        dialog.accept();
    });
    EXPECT_TRUE(RunMasterPaletteDialog(nullptr));
    const platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
    ASSERT_EQ(master.palNumEntries, 2);
    EXPECT_EQ(RGB(master.palPalEntry[1].peRed, master.palPalEntry[1].peGreen, master.palPalEntry[1].peBlue),
        RGB(7, 14, 21));
    EXPECT_EQ(master.palPalEntry[0].peRed, 10);
}

TEST_F(MasterPaletteDialog, PaletteFilesGoodAndHostile)
{
    // A colour tables folder with blank-filled names, a folder named like a palette, an empty
    // file, a file too long to be a palette and one with a broken last entry.
    const std::filesystem::path folder = std::filesystem::path(TESS_BUILD_DIR) / "master_palette_files" / "Color Tables";
    // Clears what an interrupted earlier run may have left, so that missing.pal is really missing
    // and the folder x.pal can be created.
    std::filesystem::remove_all(folder.parent_path());
    std::filesystem::create_directories(folder / "x.pal");
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    };
    // Ten mebibytes of byte 17 with a first byte of 5. Only the first 256 x 3 = 768 bytes become
    // entries, and the first one reads (5, 17, 17).
    std::string big(10 * 1024 * 1024, '\x11');
    big[0] = '\x05';
    struct Case {
        std::string path;
        bool loads;
        unsigned count;
        platform::COLORREF first;
    };
    // A file is plain red, green, blue triples with no header, so its count is the size divided by
    // three, at most 256. Seven bytes give two entries and the odd byte is dropped. An empty file
    // is a valid table of no colours, not an error.
    const Case cases[] = {
        { write("   .pal", std::string("\x01\x02\x03\x04\x05\x06", 6)), true, 2, RGB(1, 2, 3) },
        { write(" a b .PAL", std::string("\x09\x08\x07", 3)), true, 1, RGB(9, 8, 7) },
        { write("empty.pal", ""), true, 0, 0 },
        { write("big.pal", big), true, 256, RGB(5, 17, 17) },
        { write("seven.pal", std::string("\x01\x02\x03\x04\x05\x06\x07", 7)), true, 2, RGB(1, 2, 3) },
        // A read error leaves the colours the person sees, so a later OK cannot write an
        // empty table over them.
        { (folder / "x.pal").string(), false, 3, RGB(200, 0, 0) },
        { (folder / "missing.pal").string(), false, 3, RGB(200, 0, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Every case starts from the same three colours, so a failed load can be told by the count
        // of 3 and the red first entry still being there.
        fillMaster({ { 200, 0, 0, 0 }, { 0, 200, 0, 0 }, { 0, 0, 200, 0 } });
        CMasterPaletteDlg dialog;
        messages_.clear();
        EXPECT_EQ(dialog.LoadColorTable(c.path), c.loads);
        // A failed load reports a message and a good one is silent; the fixture's messages_ is
        // emptied just before for this reason.
        EXPECT_EQ(messages_.empty(), c.loads);
        EXPECT_EQ(dialog.entryCount, c.count);
        if (c.loads) {
            EXPECT_EQ(field(dialog, 1054), QString(":%1").arg(c.count));
        }
        // The empty file leaves no entry 0 to compare, so its first colour in the table is not
        // used.
        if (dialog.entryCount) {
            EXPECT_EQ(entry(dialog, 0), c.first);
        }
    }

    // A saved table loads back in its order; an empty one is an empty file.
    fillMaster({ { 1, 2, 3, 0 }, { 250, 251, 252, 0 } });
    CMasterPaletteDlg dialog;
    const std::string saved = (folder / "saved.pal").string();
    ASSERT_TRUE(dialog.SaveColorTable(saved));
    CMasterPaletteDlg loader;
    ASSERT_TRUE(loader.LoadColorTable(saved));
    EXPECT_EQ(loader.entryCount, 2u);
    EXPECT_EQ(entry(loader, 1), RGB(250, 251, 252));
    // Saving does not create missing folders: opening the file fails, and the caller gets false as
    // well as a message.
    EXPECT_FALSE(dialog.SaveColorTable((folder / "no such folder" / "t.pal").string()));
    EXPECT_EQ(messages_.back(), "Unable to open file for writing");
    std::filesystem::remove_all(folder.parent_path());
}

class MasterPaletteCommands : public enginetest::UiFixture {
protected:
    // The base fixture comes first, since the editor frame is started on top of it. A failed
    // ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        UiFixture::SetUp();
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
    }
    // The file chooser and the master palette outlive a single test, so both are put back here.
    // The windows are stopped before the base fixture is taken down, the reverse of SetUp.
    void TearDown() override
    {
        ApplicationCommands::chooseMasterPaletteFile = previousChooser_;
        ClearMasterPalette();
        StopEngineWithWindows();
        UiFixture::TearDown();
    }

    CMainFrame* frame = nullptr;

private:
    // Read when the fixture is constructed, before a test body can replace the chooser, so it
    // holds the value to restore.
    std::optional<std::string> (*previousChooser_)(QWidget*) = ApplicationCommands::chooseMasterPaletteFile;
};

TEST_F(MasterPaletteCommands, ShowGrowsTheListWithTheDialogAndSaveWritesWhatImageMagickReads)
{
    ClearMasterPalette();
    CCmdUI ui;
    ASSERT_TRUE(frame->RouteUpdate(43809, ui));
    EXPECT_FALSE(ui.enabled) << "no master palette yet";
    // Two colours as blue, green, red bytes: (1, 2, 3) and (4, 5, 6).
    const std::uint8_t bgr[] = { 3, 2, 1, 6, 5, 4 };
    SetMasterPaletteColors(bgr, 2);
    frame->RouteUpdate(43809, ui);
    EXPECT_TRUE(ui.enabled);

    // The dialog opens on the two colours; Cancel keeps them.
    unsigned shown = 0;
    // Capturing shown by reference is fine because RouteCommand returns only after the dialog has
    // closed, while the variable is still alive.
    whenOpen([&shown](CMasterPaletteDlg& dialog) {
        shown = dialog.entryCount;
        dialog.OnCommand(ID_MASTER_LOAD_WEB);
        dialog.reject();
    });
    frame->RouteCommand(43809);
    EXPECT_EQ(shown, 2u);
    EXPECT_EQ(GetMasterPalette().colorCount, 2);

    // OK with more colours than the list held: the list grows to them, up to 256.
    whenOpen([](CMasterPaletteDlg& dialog) {
        dialog.OnCommand(ID_MASTER_LOAD_WEB);
        GetEngineSettings().foregroundColor = RGB(1, 2, 3);
        // The web table gives 216 entries and 40 additions fill it to 256. As each goes in at the
        // front, web colour n ends up at 40 + n.
        while (dialog.entryCount < 256)
            dialog.OnCommand(37999);
        dialog.accept();
    });
    frame->RouteCommand(43809);
    const MasterPalette& master = GetMasterPalette();
    ASSERT_EQ(master.colorCount, 256);
    ASSERT_EQ(master.colors.size(), 768u);
    // Kept as blue, green, red: entry 40 + 6 is the web-safe (255, 204, 255).
    EXPECT_EQ(master.colors[46 * 3], 255);
    EXPECT_EQ(master.colors[46 * 3 + 1], 204);
    EXPECT_EQ(master.colors[46 * 3 + 2], 255);

    const std::string path = std::string(TESS_BUILD_DIR) + "/master palette 'saved'.pal";
    // Static because the chooser is a plain function pointer: the lambda assigned to it may not
    // capture, and a static can be used without capturing.
    static std::string chosen;
    chosen = path;
    ApplicationCommands::chooseMasterPaletteFile = [](QWidget*) { return std::optional(chosen); };
    frame->RouteCommand(43808);
    // 256 colours at three bytes each, with nothing before or after them.
    ASSERT_EQ(std::filesystem::file_size(path), 768u);
    // Reads the file as one row of 256 raw RGB pixels, so each colour is listed as "index,0:
    // (r,g,b)". The double quotes keep the path's spaces and apostrophes together in the shell.
    // Without convert, the error text is discarded and the empty output leads to the skip.
    const std::string text = testsupport::CommandOutput(
        "convert -size 256x1 -depth 8 \"rgb:" + path + "\" txt:- 2>/dev/null");
    if (text.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    // The list in memory is blue first but the file is red first, so the added colour has to read
    // (1,2,3), not (3,2,1). Pixel 255 is web colour 215, black.
    EXPECT_NE(text.find("0,0: (1,2,3)"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("46,0: (255,204,255)"), std::string::npos);
    EXPECT_NE(text.find("255,0: (0,0,0)"), std::string::npos);
    std::filesystem::remove(path);
}

} // namespace
} // namespace engine
