// The Browse Folder and Get Folder Name dialogs on real folders: the start folder and the field
// following the tree, typed paths, creating folders, and what OK refuses.
#include "engine/browser/ui/CBrowseFolderDlg.h"

#include "engine/core/Utilities.h"
#include "engine/ui/CGetNameDlg.h"
#include "engine/ui/FolderPicker.h"
#include "widget_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Drives the two dialogs against a scratch folder tree that SetUp makes anew for each test and
// TearDown deletes. A test fills the dialog's public fields, calls OnInitDialog and shows it
// without a modal loop, then types and clicks as a user would and reads back the field, the tree
// selection and the buttons. Refusals are checked through boxes, which holds the texts of the
// message boxes raised. Only the PickFolder test runs a modal dialog, steered by timers queued
// beforehand.
class BrowseFolderTest : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "tess-browse-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so pattern holds the real folder name
        // afterwards.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        // Paths are compared as strings below, so a temporary folder reached through a symbolic
        // link is resolved first.
        root = fs::canonical(pattern);
        fs::create_directories(root / "a/b/c");
        std::ofstream(root / "a/file.txt") << "x";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, so the base class's TearDown
        // still runs when something can't be deleted.
        fs::remove_all(root, ignored);
        WidgetTest::TearDown();
    }
    // The fields are set before OnInitDialog, and show() returns at once where exec() would block
    // the test.
    void open(CBrowseFolderDlg& dialog, const fs::path& start, bool create)
    {
        dialog.startFolder = start.string();
        dialog.showCreateButton = create;
        dialog.OnInitDialog();
        dialog.show();
    }
    // The controls are found by object name, which is the control's number as text; findChild
    // gives null if the type or the name doesn't match.
    static QLineEdit* field(CBrowseFolderDlg& d) { return d.findChild<QLineEdit*>("1025"); }
    static QToolButton* createButton(CBrowseFolderDlg& d) { return d.findChild<QToolButton*>("1002"); }
    static QPushButton* ok(CBrowseFolderDlg& d) { return d.findChild<QPushButton*>("1"); }
    // Types the text into the field as the user would, replacing what is there.
    static void type(CBrowseFolderDlg& d, const std::string& text)
    {
        field(d)->setFocus();
        field(d)->selectAll();
        // Each character is its own key event and the first one replaces the selection, so the
        // dialog sees every prefix: typing root/a/b passes through root/a on the way.
        QTest::keyClicks(field(d), QString::fromStdString(text));
    }
    static std::string selectedPath(CBrowseFolderDlg& d)
    {
        FolderNode* node = d.SelectedNode();
        // "(none)" can't equal an absolute path, so a missing selection fails the comparison
        // instead of dereferencing null.
        return node ? node->path : "(none)";
    }

    fs::path root;
};

TEST_F(BrowseFolderTest, TheStartFolderIsSelectedAndTheFieldFollowsTheTree)
{
    CBrowseFolderDlg dialog;
    open(dialog, root / "a/b/c", false);
    EXPECT_EQ(selectedPath(dialog), (root / "a/b/c").string());
    EXPECT_EQ(field(dialog)->text().toStdString(), (root / "a/b/c").string());
    EXPECT_TRUE(ok(dialog)->isEnabled());
    EXPECT_FALSE(createButton(dialog)->isVisible());
    save(dialog, "browse-folder.png");
    // My Computer is no folder of the file system.
    FolderNode* computer = nullptr;
    // The node is recognised by its flag, among the root's direct children only.
    for (auto& child : dialog.Folders().Root()->children)
        if (child->flags & kTreeMyComputer)
            computer = child.get();
    ASSERT_NE(computer, nullptr);
    dialog.Tree()->setCurrentIndex(dialog.Folders().IndexOf(computer));
    EXPECT_EQ(field(dialog)->text(), "Virtual folder");
    EXPECT_FALSE(ok(dialog)->isEnabled());
    // Without a start folder, My Computer is selected.
    CBrowseFolderDlg plain;
    open(plain, {}, false);
    ASSERT_NE(plain.SelectedNode(), nullptr);
    EXPECT_TRUE(plain.SelectedNode()->flags & kTreeMyComputer);
}

TEST_F(BrowseFolderTest, TypingSelectsTheDeepestFolderAndCreateMakesEveryLevel)
{
    CBrowseFolderDlg dialog;
    open(dialog, root, true);
    ASSERT_TRUE(createButton(dialog)->isVisible());
    EXPECT_FALSE(createButton(dialog)->isEnabled());
    type(dialog, (root / "a/b").string());
    EXPECT_EQ(selectedPath(dialog), (root / "a/b").string());
    EXPECT_FALSE(createButton(dialog)->isEnabled()) << "the folder exists";
    // Two levels are missing here, "new one" and "deeper", so the selection stops at a/b and a
    // single click has to make both.
    const fs::path fresh = root / "a/b/new one/deeper";
    type(dialog, fresh.string());
    EXPECT_EQ(selectedPath(dialog), (root / "a/b").string()) << "the deepest folder that exists";
    EXPECT_EQ(field(dialog)->text().toStdString(), fresh.string()) << "what is typed stays";
    ASSERT_TRUE(createButton(dialog)->isEnabled());
    QTest::mouseClick(createButton(dialog), Qt::LeftButton);
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_EQ(selectedPath(dialog), fresh.string());
    EXPECT_TRUE(boxes.empty());
    // A file where the folder would go is said so.
    type(dialog, (root / "a/file.txt").string());
    EXPECT_FALSE(createButton(dialog)->isEnabled());
    // The button is disabled and would swallow a click, so the handler is called directly to reach
    // its message.
    dialog.OnCreateFolder();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back(), "Error creating folder. The specified '" + (root / "a/file.txt").string()
            + "' already exists as a file.");
}

TEST_F(BrowseFolderTest, OkRefusesWhatCannotBeTheFolderAndStaysOpen)
{
    // All rows share one root, so the row that refuses missing stands before the one that accepts
    // it with create on, where OK may make that folder.
    const std::string missing = (root / "nothing").string(), file = (root / "a/file.txt").string();
    struct Case {
        bool create;
        std::string typed;
        bool accepted;
        std::string message;
    } cases[] = {
        { false, (root / "a").string(), true, "" },
        { false, "/", true, "" },
        { false, missing, false, "This file or folder " + missing + " does not exist." },
        { false, file, false, "This file or folder " + file + " does not exist." },
        { true, missing, true, "" },
        { true, file, false, "Error creating folder. The specified '" + file + "' already exists as a file." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + (c.create ? " with create" : ""));
        boxes.clear();
        CBrowseFolderDlg dialog;
        open(dialog, root, c.create);
        type(dialog, c.typed);
        QTest::mouseClick(ok(dialog), Qt::LeftButton);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        // result() doesn't read Accepted on an open dialog either, so visibility is what shows
        // that a refusal left it open.
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        // A refused path must not leak into resultPath.
        EXPECT_EQ(dialog.resultPath, c.accepted ? c.typed : "");
        EXPECT_EQ(boxes.empty() ? "" : boxes.front(), c.message);
    }
}

TEST_F(BrowseFolderTest, PickFolderRunsTheDialogAndGivesTheChoice)
{
    // PickFolder blocks until its dialog closes, so the steps are queued first and run inside the
    // dialog's own event loop.
    QTimer::singleShot(0, [this] {
        auto* dialog = qobject_cast<CBrowseFolderDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Select Folder");
        EXPECT_EQ(selectedPath(*dialog), (root / "a/b").string());
        type(*dialog, (root / "a/b/c").string());
        dialog->accept();
    });
    EXPECT_EQ(PickFolder(nullptr, "Select Folder", (root / "a/b").string(), false), (root / "a/b/c").string());
    // Closing without accepting counts as cancelling, and the caller gets an empty string rather
    // than the start folder.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(PickFolder(nullptr, "Select Folder", root.string(), false), "");
}

TEST_F(BrowseFolderTest, GetNameRefusesAnEmptyName)
{
    CGetNameDlg dialog;
    dialog.caption = "Get Layer Name";
    dialog.label = "Layer:";
    dialog.name = "Background";
    dialog.OnInitDialog();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Get Layer Name");
    EXPECT_EQ(dialog.findChild<QLabel*>("1334")->text(), "Layer:");
    auto* edit = dialog.findChild<QLineEdit*>("1306");
    EXPECT_EQ(edit->text(), "Background");
    edit->clear();
    // With the field empty, accept() raises the box and returns with the dialog still open, so the
    // same dialog can be corrected and accepted below.
    dialog.accept();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back(), "Please enter a name");
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClicks(edit, "Sky");
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    // The accepted text comes back in the same member that supplied the initial one.
    EXPECT_EQ(dialog.name, "Sky");
}

} // namespace
