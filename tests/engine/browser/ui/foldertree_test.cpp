// The folder tree on real folders with its file list: lazy folders, outside changes, renaming,
// keyboard movement, the start folder, drops and deleting.
#include "engine/browser/ui/CFolderTreeView.h"

#include "engine/browser/ui/CBrowserJobHost.h"
#include "engine/core/BrowserSettings.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/profile.h"
#include "platform/spawn.h"
#include "platform/waitcursor.h"
#include "widget_test.h"

#include "tests/support/window_waits.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSplitter>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Every test runs on its own temporary folder, with the home, XDG and profile variables pointed
// into it. A test first lays out real folders, then calls open() to build the tree and list and
// fill them, and from then on drives the tree and compares it with the disk. The splitter in panes
// owns both widgets, so tree and list dangle after panes.reset() until they are created again.
class FolderTreeTest : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "tess-tree-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, hence the writable string. A failure ends
        // SetUp here, before any variable is changed.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        // Symbolic links in the temporary path are resolved once, because the tests compare folder
        // paths as plain strings.
        root = fs::canonical(pattern);
        home = root / "home";
        for (const char* folder : { "home/Desktop", "profile", "config", "data" })
            fs::create_directories(root / folder);
        // getenv returns null for a missing variable, which a std::string cannot be built from, so
        // an unset HOME is kept as an empty string.
        saved = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("TESSALINE_PROFILE_DIR", (root / "profile").c_str(), 1);
        // The reload has to follow the setenv calls, so that it runs with the variables already
        // pointing into the temporary folder.
        platform::ReloadProfile();
        FillShellVerbTable(0);
        GetEngineSettings().fileFilters = "*.*";
        GetEngineSettings().browserFolder[0] = '\0';
        GetEngineSettings().startInFolder = 1;
        GetEngineSettings().startPartial = 0;
        // This flag outlives a single tree. While it is set, the next refresh goes to the start
        // folder; later refreshes show the Desktop. A test that opens a second tree must set it
        // again.
        TreeFirstFill() = true;
        // The handler reads answer when a box is raised, not when it is installed, so a test can
        // change the reply between two commands.
        platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return answer;
        });
    }
    void TearDown() override
    {
        // The widgets go first, while the folders and variables they were working with still
        // exist.
        panes.reset();
        // The drag state is global. Without this, a list drag set up by one test would turn the
        // next test's copying drop into a move.
        DragState() = BrowserDragState();
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not keep the lines below from restoring the environment.
        fs::remove_all(root, ec);
        setenv("HOME", saved.c_str(), 1);
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TESSALINE_PROFILE_DIR" })
            unsetenv(name);
        platform::ReloadProfile();
        WidgetTest::TearDown();
    }
    // Missing parent folders are created too, so one call can set up a whole branch. The stream is
    // a temporary that closes at the end of its statement, so the file is complete on return.
    void write(const fs::path& path, const std::string& bytes = "x")
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The tree and the list side by side; the tree filled as the browser opens.
    void open()
    {
        panes = std::make_unique<QSplitter>();
        tree = new CFolderTreeView(panes.get());
        list = new CFileListView(1, panes.get(), true);
        // The list is attached before RefreshTree, since the first fill already selects the start
        // folder and the tests expect the list to show it.
        tree->SetFileList(list);
        tree->openRequest = [this](const std::string& path, const std::string&) { requests.push_back(path); };
        panes->resize(800, 420);
        panes->show();
        tree->RefreshTree();
    }
    // Returns the children the tree holds now, in tree order. The result is empty both for a path
    // without a node and for a node without children, so an empty result does not tell the two
    // apart.
    std::vector<std::string> childTexts(const fs::path& folder)
    {
        FolderNode* node = tree->Folders().FindPath(folder.string());
        std::vector<std::string> texts;
        if (node)
            for (auto& child : node->children)
                texts.push_back(child->text);
        return texts;
    }
    QPoint pointOf(const fs::path& folder)
    {
        const QModelIndex index = tree->Folders().IndexOf(tree->Folders().FindPath(folder.string()));
        // Scrolling comes first because visualRect depends on the scroll position. The point is in
        // viewport coordinates, and it stays right only until the tree scrolls or changes its
        // rows.
        tree->scrollTo(index);
        return tree->visualRect(index).center();
    }
    void drop(const QPoint& at, const std::vector<std::string>& files)
    {
        QMimeData data;
        std::string uris;
        for (const std::string& f : files)
            uris += "file://" + f + "\r\n";
        data.setData("text/uri-list", QByteArray(uris.data(), qsizetype(uris.size())));
        // All three actions are offered and no modifier key is held, which leaves the choice
        // between copying and moving to the tree.
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        tree->dropEvent(&event);
        // The copying or moving is done as a job, so the disk can be checked only after this wait.
        tree->JobHost().WaitForBrowserJobs();
    }

    fs::path root, home;
    std::string saved;
    std::unique_ptr<QSplitter> panes;
    CFolderTreeView* tree = nullptr;
    CFileListView* list = nullptr;
    std::vector<std::string> requests, boxes;
    int answer = platform::IDYES;
};

TEST_F(FolderTreeTest, TheDesktopHoldsHomeAndMyComputerAndFoldersFillAsTheyOpen)
{
    write(home / "Pictures" / "a.jpg");
    // "zoo" is made before "Album", and a file and a hidden folder lie beside them, so the
    // expected list shows both the sorting and what is left out.
    fs::create_directories(home / "Pictures" / "zoo");
    fs::create_directories(home / "Pictures" / "Album");
    fs::create_directories(home / "Pictures" / ".hidden");
    open();
    FolderNode* desktop = tree->Folders().Root();
    EXPECT_EQ(desktop->text, "Desktop");
    std::vector<std::string> top;
    for (auto& child : desktop->children)
        top.push_back(child->text);
    EXPECT_EQ(top, (std::vector<std::string> { "home", "Desktop", "My Computer" }));
    // "Default Dir" is the Pictures folder, here the home folder's own (no user-dirs file).
    ASSERT_NE(tree->CurrentFolder(), nullptr);
    EXPECT_EQ(list->CurrentFolder(), home.string()) << "Pictures falls back to home without user-dirs";
    tree->SelectPathByDrive((home / "Pictures").string());
    EXPECT_EQ(list->CurrentFolder(), (home / "Pictures").string());
    // The command acts on the folder selected above, and its children are expected in the tree as
    // soon as the call returns.
    tree->OnCommand(43526);
    EXPECT_EQ(childTexts(home / "Pictures"), (std::vector<std::string> { "Album", "zoo" })) << "folders only, by name";
    save(*panes, "browser_folder_tree.png");
}

TEST_F(FolderTreeTest, AFolderOpeningInTheTreeIsListedUnderTheWaitCursor)
{
    fs::create_directories(home / "Pictures" / "Album");
    open();
    int begun = 0, ended = 0;
    // Installed after open(), so the reads of the first fill are not counted. The conditional
    // picks which counter to raise: true counts a start, false an end.
    const platform::WaitCursorHandler previous
        = platform::SetWaitCursorHandler([&](bool waiting) { ++(waiting ? begun : ended); });
    tree->SelectPathByDrive((home / "Pictures").string());
    tree->OnCommand(43526);
    // The handler refers to local counters, so it must be replaced before the test returns.
    platform::SetWaitCursorHandler(previous);
    EXPECT_EQ(childTexts(home / "Pictures"), (std::vector<std::string> { "Album" }));
    EXPECT_GT(begun, 0);
    EXPECT_EQ(begun, ended);
}

TEST_F(FolderTreeTest, OutsideChangesShowUnderAnExpandedFolderAndInTheListWithinASecond)
{
    fs::create_directories(home / "work" / "old");
    open();
    tree->SelectPathByDrive((home / "work").string());
    tree->OnCommand(43526);
    ASSERT_EQ(childTexts(home / "work"), std::vector<std::string> { "old" });
    // A separate process makes the changes, so the tree can learn of them only from the file
    // system. The steps are chained with &&, so exit code 0 means all three were done. What
    // remains is one folder and one file: one child in the tree, two items in the list.
    ASSERT_EQ(platform::RunProcess("/bin/sh", { "-c", "mkdir new && rmdir old && touch made.jpg" }, (home / "work").string()), 0);
    EXPECT_TRUE(testwait::Until([&] { return childTexts(home / "work") == std::vector<std::string> { "new" }; }, 1000));
    EXPECT_TRUE(testwait::Until([&] { return list->Items().Count() == 2; }, 1000)) << "the list sees the file and folder";
}

TEST_F(FolderTreeTest, AFolderRenamedInTheTreeIsReadAgainAndTheListFollows)
{
    write(home / "trip" / "inside.jpg");
    fs::create_directories(home / "taken");
    open();
    tree->SelectPathByDrive((home / "trip").string());
    ASSERT_EQ(list->CurrentFolder(), (home / "trip").string());
    // Renames the current folder the way a user does: start the editor, type, press Return. It
    // returns false when no editor appeared.
    const auto typeName = [&](const std::string& text) {
        tree->OnCommand(43024);
        auto* editor = tree->findChild<QLineEdit*>();
        if (!editor)
            return false;
        editor->setText(QString::fromStdString(text));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        // An editor closed with deleteLater remains a child of the tree until its deferred delete
        // is handled. Left pending, it could be the one findChild returns on the next call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    };
    // The first name would lead out of the home folder to root/evil, the second contains a
    // separator, and the third belongs to an existing folder. Each must raise one box and leave
    // the folder alone, which gives the three boxes counted below.
    for (const char* bad : { "../evil", "a/b", "taken" }) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(typeName(bad));
        EXPECT_TRUE(fs::exists(home / "trip" / "inside.jpg"));
    }
    EXPECT_FALSE(fs::exists(root / "evil"));
    EXPECT_EQ(boxes.size(), 3u);
    ASSERT_TRUE(typeName("holiday"));
    EXPECT_TRUE(fs::exists(home / "holiday" / "inside.jpg"));
    EXPECT_EQ(list->CurrentFolder(), (home / "holiday").string());
    EXPECT_EQ(list->Items().Count(), 1);
    EXPECT_NE(tree->Folders().FindPath((home / "holiday").string()), nullptr);
}

TEST_F(FolderTreeTest, HoldingDownRefillsTheListOnlyAfterAHalfSecondPause)
{
    for (const char* name : { "a", "b", "c", "d", "e" })
        fs::create_directories(home / "walk" / name);
    open();
    tree->SelectPathByDrive((home / "walk" / "a").string());
    tree->setFocus();
    const std::string start = list->CurrentFolder();
    // Three presses move the selection from a to d in about 300 ms. The check after the loop comes
    // roughly 100 ms after the last press, well inside the half second, so the list must still
    // show a.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(tree, Qt::Key_Down);
        QTest::qWait(100);
    }
    EXPECT_EQ(list->CurrentFolder(), start) << "not while the key repeats";
    EXPECT_TRUE(testwait::Until([&] { return list->CurrentFolder() == (home / "walk" / "d").string(); }, 1000));
}

TEST_F(FolderTreeTest, TheStartFolderComesFromTheStartPathTheDefaultDirOrTheDefaultNamespacePath)
{
    write(home / "shots" / "one.jpg");
    fs::create_directories(home / "fav" / "inner");
    const std::string file = (home / "shots" / "one.jpg").string();
    // With a file as the start path, the list shows the folder containing it, and the path itself
    // must survive the fill.
    std::strcpy(GetEngineSettings().browserFolder, file.c_str());
    open();
    EXPECT_EQ(list->CurrentFolder(), (home / "shots").string());
    EXPECT_STREQ(GetEngineSettings().browserFolder, file.c_str()) << "a file stays in the buffer";

    panes.reset();
    TreeFirstFill() = true;
    std::strcpy(GetEngineSettings().browserFolder, (home / "fav").c_str());
    open();
    EXPECT_EQ(list->CurrentFolder(), (home / "fav").string());
    EXPECT_STREQ(GetEngineSettings().browserFolder, "") << "a folder is taken out";

    panes.reset();
    TreeFirstFill() = true;
    // The previous round emptied the start path, so it no longer takes precedence and the profile
    // entry decides.
    platform::WriteProfileString("Options", "Default Dir", (home / "fav" / "inner").string());
    open();
    EXPECT_EQ(list->CurrentFolder(), (home / "fav" / "inner").string());

    panes.reset();
    TreeFirstFill() = true;
    GetEngineSettings().startInFolder = 0;
    // The path is made of the names shown in the tree, beginning at the Desktop, not of file
    // system folders. "Default Dir" still names fav/inner, so ending in shots shows that it is not
    // consulted when startInFolder is 0.
    platform::WriteProfileString("Default", "dir", "Desktop/home/shots");
    open();
    EXPECT_EQ(list->CurrentFolder(), (home / "shots").string());

    // Later refreshes show the Desktop.
    tree->RefreshTree();
    EXPECT_EQ(tree->CurrentFolder(), tree->Folders().Root());
    // Move up One Level at the root only beeps.
    const int before = beeps;
    tree->OnCommand(41778);
    EXPECT_EQ(beeps, before + 1);
    EXPECT_EQ(tree->CurrentFolder(), tree->Folders().Root());
}

TEST_F(FolderTreeTest, StartPartialReadsOnlyTheFoldersOnThePath)
{
    fs::path deep = home;
    for (const char* level : { "l1", "l2", "l3", "l4" }) {
        // home, l1, l2 and l3 each get twelve folders off the path, and the x inside gives each of
        // them something to expand. With the next level that makes 13 children per folder.
        for (int i = 0; i < 12; ++i)
            fs::create_directories(deep / ("side" + std::to_string(i)) / "x");
        deep /= level;
    }
    // The loop creates only the side folders of each level, so the last one, l4, still has to be
    // made.
    fs::create_directories(deep);
    GetEngineSettings().startInFolder = 0;
    platform::WriteProfileString("Default", "dir", "Desktop/home/l1/l2/l3/l4");
    // Each call builds a new tree, so foldersRead covers that one start and the two modes can be
    // compared.
    const auto reads = [&](bool partial) {
        panes.reset();
        TreeFirstFill() = true;
        GetEngineSettings().startPartial = partial;
        open();
        EXPECT_EQ(list->CurrentFolder(), deep.string());
        return tree->Folders().foldersRead;
    };
    const int full = reads(false);
    const int partial = reads(true);
    // Each folder on the path is read, and each child taken is asked whether it has any.
    EXPECT_LE(partial, 2 * 5 + 4) << "full walk read " << full;
    std::printf("folders read: %d with Start Partial, %d without\n", partial, full);
    EXPECT_GE(full, 4 * 12);
    // Opening a folder of the walk later reads all of it.
    tree->OnCommand(43526);
    FolderNode* l2 = tree->Folders().FindPath((home / "l1" / "l2").string());
    ASSERT_NE(l2, nullptr);
    tree->setCurrentIndex(tree->Folders().IndexOf(l2));
    // The model is asked directly, so the result does not depend on the view expanding the item.
    // The partial walk needed only l3 from this folder; now the twelve side folders must join it,
    // giving 13.
    tree->Folders().fetchMore(tree->Folders().IndexOf(l2));
    EXPECT_EQ(l2->children.size(), 13u);
}

TEST_F(FolderTreeTest, TheStartWalkStopsBeforeADriveWithoutItsMedium)
{
    fs::create_directories(home / "card" / "DCIM");
    GetEngineSettings().startInFolder = 0;
    platform::WriteProfileString("Default", "dir", "Desktop/home/card/DCIM");
    // Built by hand instead of with open(), because both drive callbacks must be in place before
    // the first RefreshTree.
    panes = std::make_unique<QSplitter>();
    tree = new CFolderTreeView(panes.get());
    list = new CFileListView(1, panes.get(), true);
    tree->SetFileList(list);
    std::vector<std::string> asked;
    tree->isDriveReady = [&](const std::string& path) { return path != (home / "card").string(); };
    // This check stands for the one that may ask the user, so each call is recorded. The start
    // walk has to manage with isDriveReady alone, and asked must stay empty.
    tree->checkDriveReady = [&](const std::string& path) {
        asked.push_back(path);
        return path != (home / "card").string();
    };
    panes->show();
    tree->RefreshTree();
    // The walk ends at the folder holding the drive, and nobody is asked for the medium.
    EXPECT_EQ(list->CurrentFolder(), home.string());
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(childTexts(home / "card").empty());
}

TEST_F(FolderTreeTest, DropsOnFoldersCopyFromElsewhereAndMoveAListDragOnItsFileSystem)
{
    fs::create_directories(home / "inbox");
    write(home / "src" / "a.jpg", "a");
    write(home / "src" / "b.jpg", "b");
    open();
    tree->SelectPathByDrive((home / "inbox").string());
    // From another program or the tree: copied.
    drop(pointOf(home / "inbox"), { (home / "src" / "a.jpg").string() });
    EXPECT_TRUE(fs::exists(home / "inbox" / "a.jpg"));
    EXPECT_TRUE(fs::exists(home / "src" / "a.jpg"));
    // A list drag on the same file system: moved.
    DragState().dragSourceState = 1;
    // The source lies in the same temporary folder as the target, so both are on one file system,
    // the condition for a move.
    DragState().dragSourceFolder = (home / "src").string();
    drop(pointOf(home / "inbox"), { (home / "src" / "b.jpg").string() });
    EXPECT_TRUE(fs::exists(home / "inbox" / "b.jpg"));
    EXPECT_FALSE(fs::exists(home / "src" / "b.jpg"));
    // Beside the items nothing is dropped.
    tree->collapseAll();
    QApplication::processEvents();
    const QPoint beside(tree->viewport()->width() - 2, tree->viewport()->height() - 2);
    ASSERT_FALSE(tree->indexAt(beside).isValid());
    // The first drop left this copy in the inbox. With it gone, its absence at the end proves that
    // the last drop copied nothing.
    fs::remove(home / "inbox" / "a.jpg");
    drop(beside, { (home / "src" / "a.jpg").string() });
    EXPECT_TRUE(fs::exists(home / "src" / "a.jpg"));
    EXPECT_FALSE(fs::exists(home / "inbox" / "a.jpg"));
}

TEST_F(FolderTreeTest, ShiftDeleteAsksWithTheFolderPathThenDeletesForGood)
{
    write(home / "gone" / "x.jpg");
    write(home / "trashme" / "y.jpg");
    open();
    tree->SelectPathByDrive((home / "gone").string());
    answer = platform::IDNO;
    tree->OnCommand(41349);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Are you sure you want to remove the folder " + (home / "gone").string() + " and all its contents?");
    EXPECT_TRUE(fs::exists(home / "gone" / "x.jpg"));
    answer = platform::IDYES;
    tree->OnCommand(41349);
    // There is no wait for jobs here, so the folder must be gone by the time the command returns.
    // The next check makes sure it was not just moved to the trash.
    EXPECT_FALSE(fs::exists(home / "gone"));
    EXPECT_FALSE(fs::exists(root / "data" / "Trash" / "files" / "gone"));

    tree->SelectPathByDrive((home / "trashme").string());
    tree->OnCommand(41080);
    tree->JobHost().WaitForBrowserJobs();
    EXPECT_FALSE(fs::exists(home / "trashme"));
    EXPECT_TRUE(fs::exists(root / "data" / "Trash" / "files" / "trashme" / "y.jpg"));
    // The Desktop itself is not deleted: a beep.
    tree->setCurrentIndex(tree->Folders().IndexOf(tree->Folders().Root()));
    const int before = beeps;
    CCmdUI ui;
    tree->OnUpdateCommand(41080, ui);
    EXPECT_FALSE(ui.enabled);
    // The command is sent although it is shown as disabled, so the handler itself must refuse the
    // Desktop.
    tree->OnCommand(41080);
    EXPECT_EQ(beeps, before + 1);
}

TEST_F(FolderTreeTest, LoopsAndVanishingFoldersNeitherCrashNorHang)
{
    fs::create_directories(home / "loops" / "real");
    // "back" points to its own grandparent, so loops/real/back/real/back would go on forever if
    // links were followed without a limit. "self" points to itself and never resolves.
    fs::create_directory_symlink(home / "loops", home / "loops" / "real" / "back");
    fs::create_symlink(home / "loops" / "self", home / "loops" / "self");
    open();
    tree->SelectPathByDrive((home / "loops").string());
    tree->OnCommand(43529); // expand all, through the loop
    EXPECT_NE(tree->Folders().FindPath((home / "loops" / "real" / "back").string()), nullptr);
    // remove_all deletes symbolic links themselves and does not follow them, so the loop is no
    // obstacle here.
    fs::remove_all(home / "loops");
    EXPECT_TRUE(testwait::Until([&] { return list->CurrentFolder().empty() || list->Items().Count() == 0; }, 1000));
    // The folder no longer exists and the tree may still hold nodes for it. Nothing is checked
    // afterwards; the two calls only have to return.
    tree->SelectPathByDrive((home / "loops" / "real").string());
    tree->OnCommand(43526);
}

TEST_F(FolderTreeTest, ARemovableDriveIsReadAgainOnOpeningAndRefusedWhileItsMediumIsOut)
{
    fs::create_directories(home / "card" / "DCIM");
    fs::create_directories(home / "disk" / "docs");
    open();
    // The card stands in for a mounted medium; the disk is an ordinary folder.
    tree->Folders().isRemovableDrive = [&](const FolderNode&, const std::string& path) { return path == (home / "card").string(); };
    bool mediumIn = true;
    std::vector<std::string> asked;
    tree->checkDriveReady = [&](const std::string& path) {
        asked.push_back(path);
        return mediumIn;
    };
    // The callbacks were set after the tree had been filled, so it is filled again with them in
    // place.
    tree->RefreshTree();
    tree->SelectPathByDrive((home / "disk").string());
    tree->SelectPathByDrive((home / "card").string());
    // Opens and closes the folder, adds a subfolder while it is closed, then opens it again. Only
    // a folder that is read anew on opening can show the addition. The number in the name comes
    // from the checks so far, so it changes between calls once further checks were made.
    const auto reopen = [&](const fs::path& folder) {
        const QModelIndex index = tree->Folders().IndexOf(tree->Folders().FindPath(folder.string()));
        tree->expand(index);
        tree->collapse(index);
        fs::create_directories(folder / ("new" + std::to_string(asked.size())));
        tree->expand(index);
    };
    // Removable or not: only the removable drive sees a folder made while it was closed.
    reopen(home / "disk");
    EXPECT_EQ(childTexts(home / "disk"), std::vector<std::string> { "docs" });
    reopen(home / "card");
    // DCIM and the folder just added make two, while the ordinary folder above still shows only
    // what it held when first read.
    EXPECT_EQ(childTexts(home / "card").size(), 2u);
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), (home / "card").string());

    // Medium out: opening reads nothing, and selecting it is refused.
    mediumIn = false;
    reopen(home / "card");
    EXPECT_TRUE(childTexts(home / "card").empty());
    tree->SelectPathByDrive((home / "disk").string());
    ASSERT_EQ(list->CurrentFolder(), (home / "disk").string());
    FolderNode* card = tree->Folders().FindPath((home / "card").string());
    // Selecting goes through the view, as a click or key would. The selection must end up on the
    // disk folder again, not stay on the refused drive.
    tree->setCurrentIndex(tree->Folders().IndexOf(card));
    EXPECT_EQ(tree->Folders().Node(tree->currentIndex()), tree->Folders().FindPath((home / "disk").string()));
    EXPECT_EQ(list->CurrentFolder(), (home / "disk").string()) << "the list stays where it was";
    EXPECT_FALSE(tree->isExpanded(tree->Folders().IndexOf(card)));
    EXPECT_TRUE(tree->Folders().hasChildren(tree->Folders().IndexOf(card))) << "the drive keeps its expand button";

    // A click on the selected drive shows it again while the medium is in, and closes it when not.
    mediumIn = true;
    tree->SelectPathByDrive((home / "card").string());
    ASSERT_EQ(list->CurrentFolder(), (home / "card").string());
    write(home / "card" / "shot.jpg");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pointOf(home / "card"));
    // The expected number is counted from the disk, because reopen has added folders beside DCIM
    // and the new file. There is no waiting, so the click itself must have caused the read.
    EXPECT_EQ(list->Items().Count(), std::distance(fs::directory_iterator(home / "card"), fs::directory_iterator()))
        << "read again at once";
    mediumIn = false;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pointOf(home / "card"));
    EXPECT_TRUE(list->CurrentFolder().empty());
    EXPECT_FALSE(tree->isExpanded(tree->Folders().IndexOf(tree->Folders().FindPath((home / "card").string()))));
}

TEST_F(FolderTreeTest, AFolderSharedByTheUsersFileSharingCarriesTheShareMark)
{
    fs::create_directories(home / "pub");
    fs::create_directories(home / "private");
    // A share description in the form Samba uses for user shares; its path line ties it to the
    // folder. It lies in the test's own folder, so shares on the machine play no part.
    write(root / "shares" / "pub", "#VERSION 2\npath=" + (home / "pub").string() + "\nsharename=pub\n");
    open();
    tree->Folders().userSharesFolder = (root / "shares").string();
    tree->RefreshTree();
    tree->SelectPathByDrive((home / "private").string());
    // Renders the icon to pixels, because two icons can be compared reliably only as images of
    // equal size.
    const auto image = [&](const fs::path& folder) {
        const QModelIndex index = tree->Folders().IndexOf(tree->Folders().FindPath(folder.string()));
        return tree->Folders().data(index, Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    };
    // Without this check, a missing icon for the private folder would also count as different from
    // the shared one, and the comparison would pass for the wrong reason.
    ASSERT_FALSE(image(home / "private").isNull());
    EXPECT_NE(image(home / "pub"), image(home / "private"));
    tree->resize(300, 300);
    tree->scrollTo(tree->Folders().IndexOf(tree->Folders().FindPath((home / "pub").string())), QAbstractItemView::PositionAtCenter);
    save(*tree, "browser_folder_tree_shared.png");
}

} // namespace
