// The browser's own context menus: names in the user's language, Send To and Open With filled
// from the folders that hold them, and file lists on the clipboard.
#include "engine/browser/ui/ShellContextMenu.h"

#include "engine/core/BrowserSettings.h"
#include "widget_test.h"

#include <QMimeData>
#include <QMimeDatabase>
#include <QMenu>

#include <map>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Each test gets its own temporary folder and starts with the verb table filled for number 0. The
// table is not part of a menu: AddShellVerbs reads whatever the last FillShellVerbTable call left,
// so a test that changes it affects the menus built later.
class ContextMenuTest : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // mkdtemp writes the final name over the six X characters, so the pattern has to be a
        // writable string and is read again afterwards.
        std::string pattern = (fs::temp_directory_path() / "tess-menu-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root = pattern;
        FillShellVerbTable(0);
    }
    void TearDown() override
    {
        // With an error code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
        WidgetTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& text = "x")
    {
        // An output stream creates a file but not its folders, so a name such as
        // "SendTo/notes.txt" needs its parent made first.
        fs::create_directories((root / name).parent_path());
        std::ofstream((root / name).string(), std::ios::binary) << text;
        return (root / name).string();
    }
    fs::path root;
};

TEST_F(ContextMenuTest, EmptySendToIsGreyedAndFilledOneIsNot)
{
    QMenu menu;
    AddShellVerbs(menu, false);
    fs::create_directories(root / "SendTo");
    // The result counts the entries. Zero leaves Send To in the menu with its submenu, but greyed.
    EXPECT_EQ(PrepareSendToMenu(menu, (root / "SendTo").string()), 0);
    QAction* sendTo = FindVerbCommand(menu, kVerbSendTo);
    ASSERT_TRUE(sendTo && sendTo->menu());
    EXPECT_FALSE(sendTo->isEnabled());
    EXPECT_FALSE(FindVerbCommand(menu, kVerbPaste)->isEnabled());
    menu.show();
    save(menu, "browser_context_menu.png");

    write("SendTo/b & c.txt");
    fs::create_directories(root / "SendTo" / "Albums" / "Old");
    fs::create_directories(root / "Target");
    fs::create_directory_symlink(root / "Target", root / "SendTo" / "a target");
    // The same menu is filled a second time, now with a file, a folder and a link to a folder:
    // three entries, which enable the item again.
    EXPECT_EQ(PrepareSendToMenu(menu, (root / "SendTo").string()), 3);
    EXPECT_TRUE(sendTo->isEnabled());
    QStringList texts;
    for (QAction* a : sendTo->menu()->actions())
        texts << a->text();
    // The order ignores case: by byte value "Albums" would come before "a target". The ampersand
    // is doubled because Qt takes a single one as the mark of a shortcut letter.
    EXPECT_EQ(texts, (QStringList { "a target", "Albums", "b && c.txt" }));
    EXPECT_TRUE(sendTo->menu()->actions()[1]->menu());
    std::string folder;
    // Running a folder's entry hands the folder back through the last argument, with the link
    // resolved to Target rather than left as "a target".
    EXPECT_TRUE(RunMenuCommand(sendTo->menu()->actions()[0], { "/x.jpg" }, &folder));
    EXPECT_EQ(folder, fs::canonical(root / "Target").string());
}

TEST_F(ContextMenuTest, NamesComeFromTheVerbTable)
{
    FillShellVerbTable(7);
    QMenu menu;
    AddShellVerbs(menu, true);
    QAction* copy = FindVerbCommand(menu, kVerbCopy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), "&Kopieren");
    EXPECT_EQ(copy->data().toInt(), int(kVerbCopy));
    EXPECT_EQ(FindVerbCommand(menu, kVerbOpen), menu.defaultAction());
    // Paste follows the flag given to AddShellVerbs: true enables it here, false greys it in the
    // Send To test.
    EXPECT_TRUE(FindVerbCommand(menu, kVerbPaste)->isEnabled());
    // A verb that the menu does not hold gives null, so a result must be tested before it is used.
    EXPECT_EQ(FindVerbCommand(menu, kVerbExplore), nullptr);
    FillShellVerbTable(0);
}

TEST_F(ContextMenuTest, OpenWithListsTheTypesApplications)
{
    // The MIME database is read once from the system's data folders, before they are replaced.
    ASSERT_EQ(QMimeDatabase().mimeTypeForFile("x.jpg").name(), "image/jpeg");
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. After that
    // oldHome only tells whether the variable was set.
    const std::string keep = oldHome ? oldHome : "";
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    // This folder does not exist, so applications installed on the machine cannot add to the
    // expected count of one.
    setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
    write("data/applications/viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Picture & Co\nExec=true %f\nMimeType=image/jpeg;\n");
    // The name holds characters that a shell would interpret, while its ending still makes it a
    // JPEG. The command in the entry is "true", which succeeds without opening a window.
    const std::string photo = write("a\";touch X;$(id).jpg");
    QMenu menu;
    AddShellVerbs(menu, false);
    EXPECT_EQ(PrepareOpenWithMenu(menu, { photo }), 1);
    QMenu* sub = FindVerbCommand(menu, kVerbOpenWith)->menu();
    ASSERT_EQ(sub->actions().size(), 2);
    EXPECT_EQ(sub->actions()[0]->text(), "Picture && Co");
    EXPECT_TRUE(sub->actions()[1]->isSeparator());
    EXPECT_TRUE(RunMenuCommand(sub->actions()[0], { photo }));
    // No application here claims text files, so the count is zero. The submenu pointer from the
    // first call is used again, so the second call has to keep that object.
    EXPECT_EQ(PrepareOpenWithMenu(menu, { write("notes.txt") }), 0);
    EXPECT_TRUE(sub->actions().size() == 2) << "the old applications are not added again";
    oldHome ? setenv("XDG_DATA_HOME", keep.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
}

TEST_F(ContextMenuTest, ClipboardListsKeepOddNamesAndSayCut)
{
    // A line break would split a plain list of lines, and the byte 0xFF cannot occur in valid
    // UTF-8. The name must come back byte for byte.
    const std::string odd = write("line\nbreak \"q\" $(id) \xff.jpg");
    const std::string missing = (root / "gone.jpg").string();
    std::unique_ptr<QMimeData> data(MakeFileListMimeData({ odd, missing }, true));
    bool cut = false;
    // Two paths went in, but the one without a file is dropped on reading.
    EXPECT_EQ(FileListFromMimeData(data.get(), &cut), std::vector<std::string> { odd });
    EXPECT_TRUE(cut);
    std::unique_ptr<QMimeData> copied(MakeFileListMimeData({ odd }, false));
    // The flag is still true from the first list, so false afterwards shows that the call writes
    // it in both cases.
    FileListFromMimeData(copied.get(), &cut);
    EXPECT_FALSE(cut);
    SetClipboardFiles({ odd }, false);
    EXPECT_TRUE(ClipboardHasFiles());
    SetClipboardFiles({ missing }, false);
    EXPECT_FALSE(ClipboardHasFiles());
}

} // namespace

TEST_F(ContextMenuTest, SendToEntriesShowTheirIconsBesideTheirNames)
{
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((root / "red.png").string())));
    write("SendTo/viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %F\nIcon=" + (root / "red.png").string() + "\n");
    write("SendTo/lost.desktop", "[Desktop Entry]\nType=Application\nName=Lost\nExec=true %F\nIcon=/no/such/icon.png\n");
    write("SendTo/notes.txt");
    fs::create_directories(root / "SendTo" / "Albums" / "Old");
    QMenu menu;
    AddShellVerbs(menu, false);
    ASSERT_EQ(PrepareSendToMenu(menu, (root / "SendTo").string()), 4);
    QMenu* sendTo = FindVerbCommand(menu, kVerbSendTo)->menu();
    std::map<QString, QIcon> icons;
    for (QAction* action : sendTo->actions())
        icons[action->text()] = action->icon();
    // The map is keyed by text, so a size of four also shows that no two entries share a name.
    ASSERT_EQ(icons.size(), 4u);
    EXPECT_EQ(icons["Viewer"].pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red)) << "the entry's own icon";
    for (const char* name : { "Lost", "notes.txt", "Albums" })
        EXPECT_FALSE(icons[name].isNull()) << name << ": the file's or folder's icon";
    menu.show();
    // Unlike exec, popup returns at once, so the test can go on and save the open submenu.
    sendTo->popup(menu.geometry().topRight());
    save(*sendTo, "browser_send_to_menu.png");
}
