// The file list on real folders: fill and filter, status texts, sorting against Python's sort,
// renaming, outside changes, drops through text/uri-list, clipboard commands, keys and clicks,
// and the column layout written at destruction.
#include "engine/browser/ui/CFileListView.h"

#include "engine/browser/BrowserCommands.h"
#include "engine/browser/ui/CBrowserJobHost.h"
#include "engine/browser/ui/ShellContextMenu.h"
#include "engine/core/BrowserSettings.h"
#include "engine/core/Services.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/profile.h"
#include "platform/spawn.h"
#include "tests/engine/browser/scratch.h"
#include "widget_test.h"

#include "tests/support/window_waits.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

namespace fs = std::filesystem;
using namespace engine;
using browsertest::OtherFileSystem;

namespace {
// Takes a path where the shared helper wants a string, so the tests can pass `folder / name` as it
// is.
std::string readAll(const fs::path& path)
{
    return browsertest::readAll(path.string());
}
} // namespace

namespace {

// Receives what the list asks of its host and keeps the paths in order of arrival. The tests
// compare whole vectors, so a call made twice fails as surely as one that never came. The second
// argument of OpenRequest is dropped, so no test here checks it.
struct HostRecorder : FileListHost {
    std::vector<std::string> requests, opens, navigations;
    void OpenRequest(const std::string& path, const std::string&) override { requests.push_back(path); }
    void OpenImageFile(const std::string& path) override { opens.push_back(path); }
    void NavigateToFolder(const std::string& path) override { navigations.push_back(path); }
};

// Keeps only the last text of each pane. The mask holds the index to 0 or 1, so an unexpected pane
// number can't write past the array; index 2, for one, would land in pane 0.
struct StatusRecorder : BrowserStatusBar {
    std::string pane[2];
    void SetPaneText(int index, const std::string& text) override { pane[index & 1] = text; }
};

// Each test gets a temporary tree of its own, holding the shown folder, the profile and the user
// data folder. The view is made by the first show(), not in SetUp, so a test can write files,
// filters or profile values before the list first reads them.
class FileListTest : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // mkdtemp writes the real name over the six X's in the buffer it is given, so the pattern
        // has to be a writable string, and it is taken as root only after the call.
        std::string pattern = (fs::temp_directory_path() / "tess-list-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root = pattern;
        fs::create_directories(root / "profile");
        fs::create_directories(root / "data");
        // Both variables are set before ReloadProfile, so the reload already looks in the
        // temporary tree and not in the profile of whoever runs the test. XDG_DATA_HOME is where
        // the Trash lies, which the delete test reads under root/data.
        setenv("TESSALINE_PROFILE_DIR", (root / "profile").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        platform::ReloadProfile();
        FillShellVerbTable(0);
        // These settings are global and several tests change them. They are put back here, at the
        // start of each test, so one test's "*.*" filter or noPreview = 1 doesn't reach the next.
        GetEngineSettings().fileFilters = LoadResCString(res::IDS_OPEN_FILE_PATTERNS);
        GetBrowserSettings().noPreview = 0;
        folder = root / "shown";
        fs::create_directories(folder);
        // Message boxes are answered at once and never block the run. The answer is read when the
        // box comes, so a test can change it between two key presses, and the collected texts let
        // tests count the boxes.
        platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return answer;
        });
    }
    void TearDown() override
    {
        // The view goes first because its destructor writes the column layout to the profile. That
        // has to happen while TESSALINE_PROFILE_DIR still names the temporary folder; after the
        // unsetenv below the layout would go to another profile.
        view.reset();
        SetMenuTracker({});
        // The drag state is global too, and a test that set a drag source or the right button
        // would otherwise change how the next test's drop is taken.
        DragState() = BrowserDragState();
        std::error_code ec;
        fs::remove_all(root, ec);
        unsetenv("TESSALINE_PROFILE_DIR");
        unsetenv("XDG_DATA_HOME");
        platform::ReloadProfile();
        WidgetTest::TearDown();
    }
    // Makes the parent folders as needed and returns the path as a string, ready for comparing or
    // dropping. The stream is a temporary that closes at the end of its statement, so the bytes
    // are in the file when this returns. Without a second argument the file holds one byte.
    std::string write(const fs::path& path, const std::string& bytes = "x")
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Makes the view on the first call and reuses it afterwards, so a second show() is the same
    // list moving to another folder, with its sort, job host and clipboard work kept. Host and
    // status bar are set before the first folder is shown, so they also get what the first fill
    // reports.
    CFileListView& show(const fs::path& shownFolder)
    {
        if (!view) {
            view = std::make_unique<CFileListView>(1);
            view->SetHost(&host);
            view->SetStatusBar(&status);
            view->resize(640, 360);
            view->show();
            // Shown as the window a person works in: the active one, so a click gives it the keys.
            EXPECT_TRUE(testwait::Active(view.get()));
        }
        view->ShowFolderInList(shownFolder.string());
        return *view;
    }
    // The file names in the order of the model's rows, which is the order on the screen. It reads
    // the view, so show() must have run.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int r = 0; r < view->Items().Count(); ++r)
            out.push_back(fs::path(view->Items().Row(r)->item.path).filename().string());
        return out;
    }
    // Returns -1 when no row has the name, which tests use to see that an item is gone. Sorting
    // and refreshing move rows, so callers ask again each time and don't keep a number.
    int rowOf(const std::string& name) const
    {
        for (int r = 0; r < view->Items().Count(); ++r)
            if (fs::path(view->Items().Row(r)->item.path).filename() == name)
                return r;
        return -1;
    }
    QPoint centreOf(int row) const { return view->visualRect(view->Items().index(row, 0)).center(); }
    // A point in the viewport 5 pixels above its lower edge. It lies off the items only while the
    // list is short, so tests that use it show just a few files in the 360 pixel high window.
    QPoint background() const { return QPoint(view->viewport()->width() / 2, view->viewport()->height() - 5); }
    void drop(const QPoint& at, const std::vector<std::string>& files, Qt::KeyboardModifiers keys = {})
    {
        QMimeData data;
        std::string list;
        for (const std::string& f : files)
            list += "file://" + f + "\r\n";
        data.setData("text/uri-list", QByteArray(list.data(), qsizetype(list.size())));
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, keys);
        view->dropEvent(&event);
        view->JobHost().WaitForBrowserJobs();
    }
    void selectOnly(const std::string& name) { view->SelectListItem(rowOf(name)); }
    // Hex SHA-256 of the file's bytes; two files that differ then show as two short strings in the
    // failure text and not as their whole contents.
    static std::string sha(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        return QCryptographicHash::hash(QByteArray(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    }

    // The view is given pointers to host and status, so it is declared after them: members go in
    // reverse order, and the view is gone before what it points to.
    fs::path root, folder;
    HostRecorder host;
    StatusRecorder status;
    std::unique_ptr<CFileListView> view;
    int answer = platform::IDYES;
};

// Of the eight entries the default filter leaves out notes.txt and photos.zip, and the dot file is
// hidden. Folders come first, and case doesn't count in the order: by plain bytes "Zeta" would
// stand before "alpha.folder".
TEST_F(FileListTest, FillShowsFoldersImagesAndLinksAndTheStatusCountsThem)
{
    write(folder / "b.jpg", std::string(3000, 'b'));
    write(folder / "A.PNG", std::string(1000, 'a'));
    write(folder / "notes.txt");
    write(folder / "photos.zip");
    write(folder / "album.desktop", "[Desktop Entry]\nType=Link\nName=A\nURL=file:///tmp\n");
    write(folder / ".hidden.jpg");
    fs::create_directories(folder / "Zeta");
    fs::create_directories(folder / "alpha.folder");
    show(folder);
    EXPECT_EQ(names(), (std::vector<std::string> { "alpha.folder", "Zeta", "A.PNG", "album.desktop", "b.jpg" }));
    EXPECT_EQ(status.pane[0], "5 object(s) ");
    std::uint64_t free = 0;
    ASSERT_TRUE(GetDriveFreeSpace(folder.string(), free));
    // The two pictures make 3000 + 1000 bytes, the link file adds its own size and the folders add
    // nothing. " (Disk free space: " is 19 characters, so the comparison stops before the free
    // space itself, which other programs can change between two readings.
    const std::string size = FormatFileSize(4000 + fs::file_size(folder / "album.desktop"));
    EXPECT_EQ(status.pane[1].substr(0, size.size() + 19), size + " (Disk free space: ");
    EXPECT_EQ(status.pane[1].back(), ')');
    EXPECT_EQ(view->SummedSize(), 4000 + fs::file_size(folder / "album.desktop"));
    save(*view, "browser_file_list.png");

    // The upper-case pattern still finds b.jpg, and the folders stay whatever the filter says.
    // FillList takes up the new filter without the folder being shown again.
    GetEngineSettings().fileFilters = "*.JPG";
    view->FillList();
    EXPECT_EQ(names(), (std::vector<std::string> { "alpha.folder", "Zeta", "b.jpg" }));
    GetEngineSettings().fileFilters = "*.*";
    view->FillList();
    EXPECT_EQ(view->Items().Count(), 7) << "everything but the hidden file";

    fs::create_directories(root / "empty");
    show(root / "empty");
    EXPECT_EQ(view->Items().Count(), 0);
    EXPECT_EQ(status.pane[0], "0 object(s) ");
    EXPECT_EQ(status.pane[1].substr(0, 26), "0 bytes (Disk free space: ");
    save(*view, "browser_file_list_empty.png");
}

// Each file is 3 GiB, so the sum is 6442450944 bytes. Kept in 32 bits it would wrap to 2147483648
// and the status would speak of 2 GB. One file alone already exceeds a signed 32-bit number.
TEST_F(FileListTest, SizesAndTheirSumsAreNotCutTo32Bits)
{
    // Sparse files: no disk space is used.
    for (const char* name : { "big1.jpg", "big2.jpg" }) {
        std::ofstream((folder / name).string()) << "x";
        fs::resize_file(folder / name, std::uintmax_t(3) << 30);
    }
    show(folder);
    EXPECT_EQ(view->SummedSize(), std::uint64_t(6) << 30);
    EXPECT_EQ(status.pane[1].substr(0, 6), "6.00GB");
    // After this command both files are selected, and the panes change their meaning: the first
    // counts the selection, the second gives its size alone, without the free space.
    view->OnCommand(57642);
    EXPECT_EQ(status.pane[0], "2 object(s) selected");
    EXPECT_EQ(status.pane[1], "6.00GB");
}

// The expected order comes from a separate Python program that reads the same folder, so each
// column and direction is checked against a second implementation and not against a list typed by
// hand.
TEST_F(FileListTest, EveryColumnSortsBothWaysAsPythonSortsTheListing)
{
    GetEngineSettings().fileFilters = "*.*";
    const char* files[] = { "b.jpg", "B2.JPG", "a.png", "c.tif", "noext", "z.Jpg", "d.", "mixed.Case.Txt", "ünï.jpg" };
    int i = 0;
    for (const char* name : files) {
        // Sizes and times are scattered by the index but the same on every run: the second file (i
        // = 1) gets 7919 % 5000 = 2919 bytes, the third 15838 % 5000 = 838. The time is set after
        // the writing, which would otherwise replace it. Files 0, 3 and 6 lose their write
        // permission to give the last column something to sort.
        const std::string path = write(folder / name, std::string(std::size_t((i * 7919) % 5000), 'x'));
        struct utimbuf times { };
        times.actime = times.modtime = 1000000000 + (i * 7777) % 50000;
        ::utime(path.c_str(), &times);
        if (i % 3 == 0)
            ::chmod(path.c_str(), 0444);
        ++i;
    }
    // Equal sizes and extensions make ties that the name has to settle without regard to case:
    // same1.jpg comes before Same2.jpg, though a capital S is the smaller byte.
    write(folder / "same1.jpg", "1234");
    write(folder / "Same2.jpg", "1234");
    for (const char* name : { "Folder.b", "folder.A", "zz" })
        fs::create_directories(folder / name);
    // The link takes its size and time from a.png, in the script as well, because os.stat follows
    // links. The two tie in every column but the name.
    fs::create_symlink(folder / "a.png", folder / "link.png");
    show(folder);

    // Sorts by a tuple: folders before files, then the column's key, then the name in lower case,
    // then the name itself. Column 0 has a constant key, so the name alone decides there.
    // Reversing turns the whole tuple, so with direction -1 the folders stand last and ties run
    // backwards too. Names stay bytes, where lower() changes only ASCII letters, and are joined
    // with '/', which no file name can contain.
    const char* script = R"(
import os, stat, sys
folder, column, reverse = os.fsencode(sys.argv[1]), int(sys.argv[2]), sys.argv[3] == '1'
rows = []
for name in os.listdir(folder):
    if name.startswith(b'.'):
        continue
    st = os.stat(os.path.join(folder, name))
    isdir = stat.S_ISDIR(st.st_mode)
    ext = name.rsplit(b'.', 1)[1].upper() if b'.' in name else b''
    key = [0, 0 if isdir else st.st_size, ext, int(st.st_mtime), b'' if st.st_mode & 0o200 else b'R'][column]
    rows.append((not isdir, key, name.lower(), name))
rows.sort(reverse=reverse)
sys.stdout.buffer.write(b'/'.join(r[3] for r in rows))
)";
    const std::string scriptPath = write(root / "sort.py", script);
    for (int column = 0; column < 5; ++column)
        for (int direction : { 1, -1 }) {
            SCOPED_TRACE(testing::Message() << "column " << column << " direction " << direction);
            // The direction is set before the sort so that the sort can use it; -1 corresponds to
            // the "1" that the script takes as its reverse argument.
            view->SetSortDirection(column, direction);
            view->SortByColumn(column);
            const std::string command = "python3 '" + scriptPath + "' '" + folder.string() + "' "
                + std::to_string(column) + (direction < 0 ? " 1" : " 0");
            // popen starts a shell, so it succeeds even on a machine without python3. That case
            // shows only in the exit status from pclose, which is why the status is checked before
            // the output is compared.
            FILE* pipe = ::popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string out;
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, got);
            ASSERT_EQ(::pclose(pipe), 0) << "python3 is needed for this test";
            std::string shown;
            for (const std::string& name : names())
                shown += (shown.empty() ? "" : "/") + name;
            EXPECT_EQ(shown, out);
        }
}

// The stored sort column orders the first fill, whatever column the last list sorted by.
TEST_F(FileListTest, TheStoredSortColumnOrdersTheFill)
{
    write(folder / "a.jpg", std::string(300, 'a'));
    write(folder / "b.jpg", std::string(100, 'b'));
    write(folder / "c.jpg", std::string(200, 'c'));
    // Both values have to be in place before show() makes the view and fills it. By size the order
    // is b (100), c (200), a (300); by name it would be a, b, c, so the two columns can't be
    // mistaken for each other.
    LastSortColumn() = 0;
    platform::WriteProfileInt("Default", "sort", 1);
    show(folder);
    EXPECT_EQ(view->SortColumn(), 1);
    EXPECT_EQ(names(), (std::vector<std::string> { "b.jpg", "c.jpg", "a.jpg" }));
}

TEST_F(FileListTest, F2RenamesAndUnsafeOrTakenNamesAreRefused)
{
    write(folder / "photo.jpg", "p");
    write(folder / "taken.jpg", "t");
    write(folder / "link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=file:///tmp\n");
    show(folder);
    // Renames one item as a user would: select it, start the editor, replace the text, press
    // Return. It returns false when no editor opened. The editor may be deleted later through the
    // event queue, and processEvents alone need not deliver such deletions, so they are sent
    // explicitly; otherwise the next call's findChild could pick up the old editor.
    const auto typeName = [&](const std::string& name, const std::string& text) {
        selectOnly(name);
        view->OnCommand(43024);
        auto* editor = view->findChild<QLineEdit*>();
        if (!editor)
            return false;
        editor->setText(QString::fromUtf8(text.c_str()));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    };
    ASSERT_TRUE(typeName("photo.jpg", "holiday.jpg"));
    EXPECT_TRUE(fs::exists(folder / "holiday.jpg"));
    EXPECT_FALSE(fs::exists(folder / "photo.jpg"));
    EXPECT_GE(rowOf("holiday.jpg"), 0);

    // No attempt may change anything, so holiday.jpg is there again for the next round. "../evil"
    // would land in root, the parent of the shown folder, and is looked for there. taken.jpg is
    // checked by its content, because a plain rename replaces an existing file without a word and
    // the name alone would still exist.
    for (const char* bad : { "../evil", "a/b", "taken.jpg", "..", "." }) {
        SCOPED_TRACE(bad);
        boxes.clear();
        ASSERT_TRUE(typeName("holiday.jpg", bad));
        EXPECT_TRUE(fs::exists(folder / "holiday.jpg"));
        EXPECT_EQ(readAll(folder / "taken.jpg"), "t");
        EXPECT_FALSE(fs::exists(root / "evil"));
        EXPECT_EQ(boxes.size(), 1u) << "the refusal says what to do";
    }
    ASSERT_TRUE(typeName("link.desktop", "album"));
    EXPECT_TRUE(fs::exists(folder / "album.desktop")) << "a shortcut keeps its extension";
}

TEST_F(FileListTest, OutsideChangesShowWithinASecondAndARefreshAppendsOnlyTheNewItem)
{
    write(folder / "a.jpg");
    write(folder / "old.jpg");
    write(folder / "m.jpg");
    show(folder);
    // Each new item goes in at the end, before the list is sorted again.
    int added = 0, notAtEnd = 0;
    // rowsInserted comes after the rows are in, so Count() already includes them and a batch at
    // the end has last == Count() - 1. Two insertions are expected, b.jpg and Made; the removal of
    // old.jpg doesn't count here.
    QObject::connect(&view->Items(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        added += last - first + 1;
        notAtEnd += last != view->Items().Count() - 1;
    });
    // The changes come from another process and nothing here calls RefreshListItems, so the list
    // has to notice them by its own watch within the 1000 ms. Three items, plus two, minus one,
    // make the four waited for.
    ASSERT_EQ(platform::RunProcess("/bin/sh", { "-c", "touch b.jpg && rm old.jpg && mkdir Made" }, folder.string()), 0);
    EXPECT_TRUE(testwait::Until([&] { return view->Items().Count() == 4 && rowOf("old.jpg") < 0; }, 1000));
    EXPECT_EQ(names(), (std::vector<std::string> { "Made", "a.jpg", "b.jpg", "m.jpg" }));
    EXPECT_EQ(notAtEnd, 0);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(status.pane[0], "4 object(s) ");
}

TEST_F(FileListTest, ARefreshOnlyTouchesWhatChanged)
{
    for (int i = 0; i < 50; ++i)
        write(folder / ("f" + std::to_string(100 + i) + ".jpg"));
    show(folder);
    view->SelectListItem(rowOf("f120.jpg"));
    // The spies are set after the first fill, so they count only what the refresh does. No events
    // run between the file changes and the call, so this one refresh meets the new file and both
    // removals together.
    QSignalSpy inserted(&view->Items(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&view->Items(), &QAbstractItemModel::modelReset);
    write(folder / "f1000.jpg");
    fs::remove(folder / "f101.jpg");
    fs::remove(folder / "f102.jpg");
    view->RefreshListItems();
    ASSERT_EQ(inserted.count(), 1);
    // The signal carries parent, first and last. Of 50 rows two are removed, leaving 0 to 47, so
    // the new item enters at 48; an insertion before the removals would say 50. Only the later
    // sort brings f1000.jpg to row 1, behind f100.jpg, since '.' is a smaller byte than '0'.
    EXPECT_EQ(inserted[0][1].toInt(), 48) << "the one new item at the end";
    EXPECT_EQ(inserted[0][2].toInt(), 48);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(view->SelectedPaths(), std::vector<std::string> { (folder / "f120.jpg").string() })
        << "the selection follows its item";
    EXPECT_EQ(names()[1], "f1000.jpg") << "sorted again";
}

TEST_F(FileListTest, DroppedFilesMoveOnTheirFileSystemAndCopyToAnother)
{
    OtherFileSystem other;
    if (!other.usable(folder))
        GTEST_SKIP() << "no second file system (/dev/shm) here";
    fs::create_directories(folder / "near");
    fs::create_directories(other.path / "far");
    // The link lies in the shown folder but leads to the other file system. Dropping on it
    // therefore shows that the choice between move and copy depends on where the link leads and
    // not on where it lies.
    fs::create_directory_symlink(other.path / "far", folder / "far");
    std::vector<std::string> files;
    // A space, an apostrophe and a semicolon would break a path that went through a shell or was
    // split at separators. Each file holds its own name as content, so a mix-up between the copies
    // would show.
    for (const char* name : { "1.jpg", "2 two.jpg", "it's;3.jpg" })
        files.push_back(write(folder / name, name));
    show(folder);
    DragState().dragSourceState = 1;
    DragState().dragSourceFolder = folder.string();
    drop(centreOf(rowOf("near")), files);
    for (const std::string& f : files) {
        EXPECT_FALSE(fs::exists(f)) << "moved";
        EXPECT_TRUE(fs::exists(folder / "near" / fs::path(f).filename()));
    }
    std::vector<std::string> moved;
    for (const std::string& f : files)
        moved.push_back((folder / "near" / fs::path(f).filename()).string());
    // The sources are now the files that the first drop moved into "near". They must still be
    // there afterwards, and the copies must have the right content.
    drop(centreOf(rowOf("far")), moved);
    for (const std::string& f : moved) {
        EXPECT_TRUE(fs::exists(f)) << "copied";
        EXPECT_EQ(readAll(other.path / "far" / fs::path(f).filename()), fs::path(f).filename().string());
    }
    // Shift moves across file systems; non-file URLs and missing files are left out.
    fs::create_directories(other.path / "far2");
    fs::create_directory_symlink(other.path / "far2", folder / "far2");
    // The link far2 was made after the list was filled, so without this refresh it would have no
    // row to drop on.
    view->RefreshListItems();
    drop(centreOf(rowOf("far2")), { moved[0], (folder / "missing.jpg").string() }, Qt::ShiftModifier);
    EXPECT_FALSE(fs::exists(moved[0]));
    EXPECT_TRUE(fs::exists(other.path / "far2" / "1.jpg"));
}

TEST_F(FileListTest, TheRightButtonMenuCopiesHereWithNewNamesOrCancels)
{
    std::vector<std::string> files;
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" })
        files.push_back(write(folder / name, std::string(100, name[0])));
    show(folder);
    DragState().rightButtonDrag = 1;
    DragState().dragSourceState = 1;
    DragState().dragSourceFolder = folder.string();
    QStringList offered;
    QString choice = "Cancel";
    // Takes the place of the popup: it notes the offered lines and returns the action whose text
    // equals `choice`. `choice` is read when the menu comes, so the same tracker serves both
    // drops. "Cancel" is a real action here, not a menu closed without a choice.
    SetMenuTracker([&](QMenu& menu, const QPoint&) -> QAction* {
        offered.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            offered << (action->isSeparator() ? "-" : action->text());
            if (action->text() == choice)
                chosen = action;
        }
        return chosen;
    });
    drop(background(), files);
    EXPECT_EQ(offered, (QStringList { "&Move Here", "&Copy Here", "-", "Cancel" }));
    EXPECT_EQ(fs::directory_iterator(folder) == fs::directory_iterator(), false);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3) << "Cancel changes nothing";

    choice = "&Copy Here";
    // The files are dropped on the very folder they lie in, so a copy can't keep its name; "a.jpg"
    // becomes "Copy of a.jpg" beside the original, with equal contents.
    drop(background(), files);
    for (const std::string& f : files) {
        const fs::path copy = folder / ("Copy of " + fs::path(f).filename().string());
        ASSERT_TRUE(fs::exists(copy));
        EXPECT_EQ(sha(copy.string()), sha(f));
    }
}

TEST_F(FileListTest, ADropOnAProgramHandsItTheDroppedFiles)
{
    // The script writes each argument on a line of its own. "$@" keeps an argument whole, so "x
    // y.jpg" split in two on its way would show as an extra line.
    const fs::path log = root / "argv.log";
    const std::string program
        = write(folder / "viewer", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log.string() + "'\n");
    ::chmod(program.c_str(), 0755);
    GetEngineSettings().fileFilters = "*.*";
    const std::string first = write(folder / "first.jpg");
    std::vector<std::string> dropped = { write(root / "other" / "x y.jpg"), write(root / "other" / "q\"uote.jpg") };
    show(folder);
    selectOnly("first.jpg");
    drop(centreOf(rowOf("viewer")), dropped);
    // The shell creates the log empty before the first printf writes to it, so its existence isn't
    // enough and a size above zero is waited for. The short wait after it leaves time for the
    // second line.
    ASSERT_TRUE(testwait::Until([&] { return fs::exists(log) && fs::file_size(log) > 0; }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(readAll(log), dropped[0] + "\n" + dropped[1] + "\n") << "not the selected item";
    // A photo named like a program and carrying the exec bit is no drop target.
    const std::string photo = write(folder / "x.exe.jpg", "\xff\xd8\xff");
    ::chmod(photo.c_str(), 0755);
    view->RefreshListItems();
    // The log is removed so that its return would prove the photo had been run. Nothing can be
    // waited for when nothing should happen, hence the fixed 100 ms. The dropped file still being
    // in its place shows that the drop wasn't taken as a move into the folder either.
    fs::remove(log);
    drop(centreOf(rowOf("x.exe.jpg")), dropped);
    QTest::qWait(100);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_TRUE(fs::exists(dropped[0]));
}

TEST_F(FileListTest, CopyThenPasteCopiesAndCutThenPasteMoves)
{
    const std::string a = write(folder / "a.jpg", "a"), b = write(folder / "b.jpg", "b");
    fs::create_directories(root / "elsewhere");
    show(folder);
    // The cut replaces the copy on the clipboard, so the paste works on b.jpg alone and a.jpg
    // stays. The list then moves to the other folder, and what was cut has to survive that.
    selectOnly("a.jpg");
    view->OnCommand(res::ID_EDIT_COPY);
    selectOnly("b.jpg");
    view->OnCommand(res::ID_EDIT_CUT);
    show(root / "elsewhere");
    CCmdUI ui;
    ASSERT_TRUE(view->OnUpdateCommand(res::ID_EDIT_PASTE, ui));
    EXPECT_TRUE(ui.enabled);
    view->OnCommand(res::ID_EDIT_PASTE);
    view->JobHost().WaitForBrowserJobs();
    EXPECT_TRUE(fs::exists(folder / "a.jpg"));
    EXPECT_FALSE(fs::exists(folder / "b.jpg")) << "cut files move";
    EXPECT_EQ(readAll(root / "elsewhere" / "b.jpg"), "b");

    show(folder);
    selectOnly("a.jpg");
    view->OnCommand(res::ID_EDIT_COPY);
    show(root / "elsewhere");
    view->OnCommand(res::ID_EDIT_PASTE);
    view->JobHost().WaitForBrowserJobs();
    EXPECT_EQ(readAll(root / "elsewhere" / "a.jpg"), "a");
    EXPECT_TRUE(fs::exists(folder / "a.jpg")) << "copied files stay";
}

// With preview on, a single click asks the host to open and a double click adds no second opening.
// With noPreview set the click only selects, and the double click or Enter opens. Enter on a
// folder goes to the host as a navigation.
TEST_F(FileListTest, ClicksAndEnterOpenAsTheNoPreviewSwitchSays)
{
    const std::string photo = write(folder / "photo.jpg");
    fs::create_directories(folder / "sub");
    show(folder);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(rowOf("photo.jpg")));
    EXPECT_EQ(host.requests, std::vector<std::string> { photo }) << "a click opens it with preview on";
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centreOf(rowOf("photo.jpg")));
    EXPECT_TRUE(host.opens.empty()) << "the double click adds nothing";

    GetBrowserSettings().noPreview = 1;
    // The double click above also contains single clicks, which may have added requests, so the
    // record is emptied before the next phase expects none.
    host.requests.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(rowOf("photo.jpg")));
    EXPECT_TRUE(host.requests.empty());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centreOf(rowOf("photo.jpg")));
    EXPECT_EQ(host.opens, std::vector<std::string> { photo });
    host.opens.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(rowOf("photo.jpg")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(host.opens, std::vector<std::string> { photo }) << "Enter opens";
    selectOnly("sub");
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(host.navigations, std::vector<std::string> { (folder / "sub").string() });
}

// The plain key moves the file to the Trash under root/data without a question. With Shift the
// question names the full path; "no" must leave the file, and "yes" must remove it without a trace
// in the Trash.
TEST_F(FileListTest, DeleteTrashesAndShiftDeleteAsksThenDeletesForGood)
{
    write(folder / "a.jpg");
    write(folder / "b.jpg");
    show(folder);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(rowOf("a.jpg")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    ASSERT_TRUE(testwait::Until([&] { return !fs::exists(folder / "a.jpg"); }, 3000));
    view->JobHost().WaitForBrowserJobs();
    EXPECT_TRUE(fs::exists(root / "data" / "Trash" / "files" / "a.jpg"));
    EXPECT_TRUE(boxes.empty());

    view->RefreshListItems();
    // Nothing is restored between the two key presses: b.jpg is still selected after the "no", so
    // the second press asks about the same item.
    selectOnly("b.jpg");
    answer = platform::IDNO;
    QTest::keyClick(view.get(), Qt::Key_Delete, Qt::ShiftModifier);
    QTest::qWait(20);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Are you sure you want to delete " + (folder / "b.jpg").string() + "?");
    EXPECT_TRUE(fs::exists(folder / "b.jpg"));
    answer = platform::IDYES;
    QTest::keyClick(view.get(), Qt::Key_Delete, Qt::ShiftModifier);
    QTest::qWait(20);
    EXPECT_FALSE(fs::exists(folder / "b.jpg"));
    EXPECT_FALSE(fs::exists(root / "data" / "Trash" / "files" / "b.jpg")) << "for good, not to the Trash";
}

// Changing permissions through a link reaches the linked file, because chmod follows links. The
// target therefore gets the mode 0755, and both its existence and that mode are checked after the
// link is deleted. is_symlink looks at the link itself, where exists would follow it.
TEST_F(FileListTest, ShiftDeleteOfALinkLeavesWhatItLeadsToAsItWas)
{
    const fs::path target = root / "kept.jpg";
    write(target);
    fs::permissions(target, fs::perms(0755));
    fs::create_symlink(target, folder / "link.jpg");
    show(folder);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(rowOf("link.jpg")));
    answer = platform::IDYES;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    QTest::qWait(20);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(fs::is_symlink(folder / "link.jpg"));
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755)) << "the linked file lost its permissions";
}

// A drop, a Paste, a Send To and a Delete that cannot handle an item each end with one message
// that names the item and why; the item stays where it was.
TEST_F(FileListTest, AFailedDropPasteSendToOrDeleteSaysWhichFilesFailedAndWhy)
{
    GetEngineSettings().fileFilters = "*.*";
    const fs::path source = root / "source";
    fs::create_directories(source);
    fs::create_directories(root / "target");
    // A pipe is no file that can be copied, whoever runs the test.
    const std::string pipe = (source / "pipe.jpg").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string gone = write(source / "gone.jpg");
    // One way to start a file job that must fail, with the path and the verb its message has to
    // contain. The runs share one view and happen in the order of the table. Delete uses a file of
    // its own, since the other three need the pipe to stay.
    struct Road {
        const char* name;
        std::function<void()> run;
        std::string failed; // the item named
        const char* verb;
    };
    const std::vector<Road> roads = {
        { "drop",
            [&] {
                show(folder);
                drop(background(), { pipe });
            },
            pipe, "copied" },
        { "Paste",
            [&] {
                show(source);
                selectOnly("pipe.jpg");
                view->OnCommand(res::ID_EDIT_COPY);
                show(folder);
                view->OnCommand(res::ID_EDIT_PASTE);
                view->JobHost().WaitForBrowserJobs();
            },
            pipe, "copied" },
        { "Send To",
            [&] {
                show(source);
                // RunSendToTarget leaves the starting of the job to the callback, so the job runs
                // in this view's job host and its failure is reported there, as for a drop or a
                // paste.
                ASSERT_TRUE(RunSendToTarget((root / "target").string(), { pipe },
                    [&](const std::vector<std::string>& sources, const std::string& target) {
                        return view->JobHost().StartSendToJob(sources, target);
                    }));
                view->JobHost().WaitForBrowserJobs();
            },
            pipe, "copied" },
        { "Delete",
            [&] {
                show(source);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(rowOf("gone.jpg")));
                // Another program takes the file away before the key.
                fs::remove(gone);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
                view->JobHost().WaitForBrowserJobs();
            },
            gone, "moved to the Trash" },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        boxes.clear();
        road.run();
        // The message may come only after the job has ended, so it is waited for. The further 20
        // ms let a second message show itself, and then the count would no longer be one. The text
        // must hold the path followed by ": ", where the reason begins.
        ASSERT_TRUE(testwait::Until([&] { return !boxes.empty(); }, 3000));
        QTest::qWait(20);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(std::string("could not be ") + road.verb), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(road.failed + ": "), std::string::npos) << boxes[0];
        EXPECT_FALSE(fs::exists(folder / "pipe.jpg"));
        EXPECT_FALSE(fs::exists(root / "target" / "pipe.jpg"));
    }
    EXPECT_TRUE(fs::exists(pipe)) << "the pipe stays where it was";
}

// Every road that starts a file job (a drop, the drop menu, Paste, the item menu's Delete and
// Send To) says so when the job cannot start, and nothing moves.
TEST_F(FileListTest, AJobThatCannotStartIsSaidOnEveryRoad)
{
    GetEngineSettings().fileFilters = "*.*";
    // The Send To folder lies in the user's documents: one folder entry in it.
    fs::create_directories(root / "config");
    fs::create_directories(root / "documents");
    write(root / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + (root / "documents").string() + "\"\n");
    // GetSendToFolderPath is called only after this variable points to the new user-dirs.dirs, so
    // the folder it names lies in the temporary documents folder and not in the user's own.
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    const fs::path album = root / "album";
    fs::create_directories(album);
    fs::create_directories(GetSendToFolderPath());
    fs::create_directory_symlink(album, fs::path(GetSendToFolderPath()) / "Album");
    const fs::path source = root / "source";
    const std::string mine = write(folder / "mine.jpg", "mine");
    const std::string theirs = write(source / "theirs.jpg", "theirs");
    show(source);
    selectOnly("theirs.jpg");
    view->OnCommand(res::ID_EDIT_COPY);
    show(folder);
    // From here on no worker thread starts in this view. It is set after the copy to the
    // clipboard, which the Paste below needs, and on the job host that all the roads share.
    view->JobHost().SetStartThread([](std::function<void()>) { return false; });

    // The item menu of mine.jpg, with the action the road picks from it.
    std::function<QAction*(QMenu&)> pick;
    SetMenuTracker([&](QMenu& menu, const QPoint&) -> QAction* { return pick ? pick(menu) : nullptr; });
    // Opens the item menu of mine.jpg and lets `choose` pick from it. The tracker reads `pick`
    // when the menu is shown, so it is set before the event and emptied after it; a menu that
    // comes at any other time gets no choice.
    const auto itemMenu = [&](std::function<QAction*(QMenu&)> choose) {
        pick = std::move(choose);
        const QPoint at = centreOf(rowOf("mine.jpg"));
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        pick = {};
    };
    struct Road {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Road> roads = {
        { "drop", [&] { drop(background(), { theirs }); } },
        { "drop menu",
            [&] {
                DragState().rightButtonDrag = 1;
                DragState().dragSourceState = 1;
                DragState().dragSourceFolder = source.string();
                pick = [](QMenu& menu) -> QAction* {
                    for (QAction* action : menu.actions())
                        if (action->text() == "&Copy Here")
                            return action;
                    return nullptr;
                };
                drop(background(), { theirs });
                pick = {};
                // The drag state is put back here because the roads run one after another on the
                // same view, and Paste and the item menu should not find a right-button drag still
                // going on.
                DragState() = BrowserDragState();
            } },
        { "Paste", [&] { view->OnCommand(res::ID_EDIT_PASTE); } },
        { "item menu Delete", [&] { itemMenu([](QMenu& menu) { return FindVerbCommand(menu, kVerbDelete); }); } },
        { "item menu Send To",
            [&] {
                itemMenu([](QMenu& menu) -> QAction* {
                    QAction* sendTo = FindVerbCommand(menu, kVerbSendTo);
                    if (!sendTo || !sendTo->menu())
                        return nullptr;
                    for (QAction* action : sendTo->menu()->actions())
                        if (action->text() == "Album")
                            return action;
                    return nullptr;
                });
            } },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        boxes.clear();
        road.run();
        QApplication::processEvents();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("could not be started"), std::string::npos) << boxes[0];
        // A refused job must not stay in the queue. If it did, the next road would wait behind it
        // or be counted as running.
        EXPECT_TRUE(view->JobHost().Jobs().Idle());
    }
    EXPECT_EQ(readAll(mine), "mine");
    EXPECT_EQ(readAll(theirs), "theirs");
    EXPECT_FALSE(fs::exists(folder / "theirs.jpg"));
    EXPECT_TRUE(fs::is_empty(album));
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(FileListTest, DestructionWritesTheColumnLayoutUnlessTold)
{
    {
        // The third argument makes this list leave the profile alone, which the empty key list
        // shows. This has to come first, because the ordinary list below fills the same section.
        CFileListView thumbnails(1, nullptr, true);
    }
    EXPECT_TRUE(platform::GetProfileKeys("Default").empty());
    show(folder);
    view.reset();
    const std::vector<std::string> keys = platform::GetProfileKeys("Default");
    const std::set<std::string> written(keys.begin(), keys.end());
    for (int n = 0; n < 8; ++n) {
        EXPECT_TRUE(written.count("tab 1 " + std::to_string(n))) << n;
        EXPECT_TRUE(written.count("array 1 " + std::to_string(n))) << n;
    }
    // The values of a list whose columns nobody touched. The fallback is 0, so a key that wasn't
    // written can't pass for 135 or 3. No "sort" key appears either, as destruction writes the
    // layout and not the sort column.
    EXPECT_EQ(platform::GetProfileInt("Default", "tab 1 0", 0), 135);
    EXPECT_EQ(platform::GetProfileInt("Default", "array 1 3", 0), 3);
    EXPECT_FALSE(written.count("sort"));
}

TEST_F(FileListTest, HostileNamesAndVanishingFoldersNeitherCrashNorHang)
{
    GetEngineSettings().fileFilters = "*.*";
    // The names hold quotes, a shell command, a line break, bytes that aren't UTF-8, and the full
    // 255 bytes Linux file systems usually allow. "loop" leads to itself, so following it fails,
    // and "self" leads back to its own folder, so a walk through it would not end.
    write(folder / "it's \"q\";rm -rf x");
    write(folder / "line\nbreak");
    write(folder / std::string("bad\xff\xfe utf8"));
    write(folder / std::string(255, 'n'));
    fs::create_symlink(folder / "loop", folder / "loop");
    fs::create_directory_symlink(folder, folder / "self");
    std::string deep = folder.string();
    // Each level adds 201 characters until the path has at least 4000. From /tmp the shown folder
    // has 27, so 20 levels give 4047, just under Linux's limit of 4096 bytes for a path.
    while (deep.size() < 4000)
        deep += "/" + std::string(200, 'd');
    fs::create_directories(deep);
    show(folder);
    // Four odd file names, the two links and the first of the deep folders make seven. The links
    // count too, even the one that can't be followed.
    EXPECT_EQ(view->Items().Count(), 7);
    // The values don't matter, only that each of the five columns can be asked for each item
    // without a crash, the broken link and the unreadable name included.
    for (int r = 0; r < view->Items().Count(); ++r)
        for (int c = 0; c < 5; ++c)
            (void)view->Items().index(r, c).data();
    save(*view, "browser_file_list_hostile.png");
    show(deep);
    EXPECT_EQ(view->Items().Count(), 0);
    // remove_all deletes the "self" link and doesn't follow it. After that both a refresh and a
    // new fill meet a folder that no longer exists, and each must end with an empty list.
    fs::remove_all(folder);
    view->RefreshListItems();
    EXPECT_EQ(view->Items().Count(), 0);
    show(folder);
    EXPECT_EQ(view->Items().Count(), 0);
}

// A main window that answers Refresh and counts it.
struct FrameStandIn : platform::MessageTarget, CCmdTarget {
    int refreshes = 0;
    bool post(platform::UINT, platform::WPARAM, platform::LPARAM) override { return true; }
    platform::LRESULT send(platform::UINT, platform::WPARAM, platform::LPARAM) override { return 0; }
    // Enables the one command it knows and returns false for the rest, so the menu shows Refresh
    // as available only while this object is the main window.
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override
    {
        if (id != 40998)
            return false;
        ui.Enable();
        return true;
    }
    void OnCommand(unsigned id) override { refreshes += id == 40998; }
};

// Each line of a menu as "text", "text [off]", "text [on]", "-", submenus indented.
void describeMenu(QMenu& menu, QStringList& lines, const QString& indent = {})
{
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines << indent + "-";
            continue;
        }
        QString line = indent + action->text();
        if (!action->isEnabled())
            line += " [off]";
        else if (action->isChecked())
            line += " [on]";
        lines << line;
        if (action->menu())
            describeMenu(*action->menu(), lines, indent + "  ");
    }
}

// Searches depth first for the exact text, '&' included. A submenu's title is compared before its
// contents, and the first match wins; without one the result is null, which the tracker passes on
// as no choice.
QAction* findAction(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inner = findAction(*action->menu(), text))
                return inner;
    }
    return nullptr;
}

// The last menu shown and where; the action of the text `choice` is chosen.
struct MenuRecord {
    QStringList shown;
    QPoint at;
    QString choice;
    // The tracker keeps a pointer to this record, so the record must live as long as menus can be
    // shown. `shown` is emptied for each menu and holds only the latest one.
    void Install()
    {
        SetMenuTracker([this](QMenu& menu, const QPoint& point) -> QAction* {
            shown.clear();
            describeMenu(menu, shown);
            at = point;
            return choice.isEmpty() ? nullptr : findAction(menu, choice);
        });
    }
};

TEST_F(FileListTest, TheMenuWhereNoItemIsOffersTheListsOwnCommands)
{
    write(folder / "b.jpg", std::string(50, 'b'));
    write(folder / "a.jpg", std::string(10, 'a'));
    show(folder);
    selectOnly("a.jpg");
    FrameStandIn frame;
    // The main window is a global pointer to a local object, so the test sets it back to null
    // before `frame` goes out of scope.
    SetEngineMainWindow(&frame);
    MenuRecord menu;
    menu.Install();
    QStringList& shown = menu.shown;
    QPoint& at = menu.at;
    QString& choice = menu.choice;
    // QTest sends the widget only the press and the release, so the context menu event is added by
    // hand, with the position in both local and screen coordinates.
    const auto rightClick = [&](const QPoint& local) {
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, local);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, local);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, view->viewport()->mapToGlobal(local));
        QApplication::sendEvent(view->viewport(), &event);
    };
    rightClick(background());
    EXPECT_EQ(shown,
        (QStringList { "Large Ico&ns", "S&mall Icons", "Lis&t", "&Details [on]", "T&humbnails", "-", "Show &Grid",
            "Full &Row Selection", "-", "Arrange &Icons", "  by &Name", "  by Si&ze", "  by &Type", "  by &Date", "  -",
            "  &Reverse", "Thumbnail &Size [off]", "  &64  x  64 [off]", "  &100 x 100 [off]", "  1&30 x 130 [off]",
            "  1&80 x 130 [off]", "-", "Select &All", "&Invert Selection", "-", "&Paste [off]", "&Refresh", "-",
            "P&roperties [off]", "-", "&Print File List", "P&rint File List Preview" }))
        << "a click where no item is leaves nothing selected";
    EXPECT_EQ(at, view->viewport()->mapToGlobal(background()));

    // The commands run in this order on one view, and each check counts on the one before. By size
    // a.jpg (10) comes before b.jpg (50), as it would by name, so the sort column is checked as
    // well; Reverse then turns the pair around.
    const std::vector<std::pair<QString, std::function<bool()>>> commands = {
        { "by Si&ze", [&] { return view->SortColumn() == 1 && names() == std::vector<std::string> { "a.jpg", "b.jpg" }; } },
        { "&Reverse", [&] { return names() == std::vector<std::string> { "b.jpg", "a.jpg" }; } },
        { "Show &Grid", [&] { return view->GridShown(); } },
        { "Lis&t", [&] { return view->ViewStyle() == kList; } },
        { "Select &All", [&] { return view->SelectedRows().size() == 2; } },
        { "&Refresh", [&] { return frame.refreshes == 1; } },
    };
    for (const auto& [text, done] : commands) {
        choice = text;
        rightClick(background());
        EXPECT_TRUE(done()) << text.toStdString();
    }
    rightClick(background());
    EXPECT_TRUE(shown.contains("Lis&t [on]") && shown.contains("Show &Grid [on]"));
    SetEngineMainWindow(nullptr);
    // No choice is left for the last menu, so it is only shown and read, and nothing is carried
    // out without a main window.
    choice.clear();
    rightClick(background());
    EXPECT_TRUE(shown.contains("&Refresh [off]")) << "nothing answers it without a main window";
}

TEST_F(FileListTest, TheMenuKeyOpensTheSelectionsMenuOrTheListsOwn)
{
    write(folder / "a.jpg");
    write(folder / "b.jpg");
    show(folder);
    // A click on the list gives it the keyboard.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(rowOf("a.jpg")));
    MenuRecord menu;
    menu.Install();
    QStringList& shown = menu.shown;
    QPoint& at = menu.at;
    const QPoint corner = view->viewport()->mapToGlobal(QPoint(5, 5));
    struct Case {
        std::vector<std::string> selected;
        Qt::Key key;
        Qt::KeyboardModifiers keys;
        bool itemMenu;
    };
    // Without a selection the list's own menu opens at the corner (5, 5) of the viewport. With
    // one, the item menu opens 10 pixels inside the first selected row. The click above made a.jpg
    // the current item, yet the second case expects the menu at b.jpg: the selection decides, not
    // the current item.
    for (const Case& c : { Case { {}, Qt::Key_F10, Qt::ShiftModifier, false }, Case { { "b.jpg" }, Qt::Key_F10, Qt::ShiftModifier, true },
             Case { { "a.jpg", "b.jpg" }, Qt::Key_Menu, {}, true } }) {
        view->clearSelection();
        for (const std::string& name : c.selected)
            view->selectionModel()->select(view->Items().index(rowOf(name), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        shown.clear();
        QTest::keyClick(QApplication::focusWidget(), c.key, c.keys);
        ASSERT_FALSE(shown.isEmpty()) << c.selected.size();
        EXPECT_EQ(shown.front(), c.itemMenu ? "&Open" : "Large Ico&ns") << c.selected.size();
        const int first = c.selected.empty() ? -1 : rowOf(c.selected.front());
        const QPoint expected = c.itemMenu
            ? view->viewport()->mapToGlobal(view->visualRect(view->Items().index(first, 0)).topLeft() + QPoint(10, 10))
            : corner;
        EXPECT_EQ(at, expected) << c.selected.size();
    }
    // Shift+F10 is the list's before any shortcut of the window.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F10, Qt::ShiftModifier);
    QApplication::sendEvent(view.get(), &override);
    EXPECT_TRUE(override.isAccepted());
}

// A folder's menu stays open while another program removes the folder and the watch drops its
// row: Explore chosen afterwards goes nowhere, whether the folder or the shown one went.
TEST_F(FileListTest, AFolderRemovedWhileItsMenuIsOpenIsNotExploredAfterwards)
{
    for (const bool shownFolderGoes : { false, true }) {
        fs::create_directories(folder / "sub");
        show(folder);
        ASSERT_GE(rowOf("sub"), 0);
        host.navigations.clear();
        bool dropped = false;
        // Removes the folder while the menu is open and lets events run until the row has gone, so
        // a row number or item kept from before the menu no longer fits. Only then is Explore
        // chosen. `dropped` shows that the row really went, without which an empty navigation list
        // would prove little.
        SetMenuTracker([&](QMenu& menu, const QPoint&) -> QAction* {
            fs::remove_all(shownFolderGoes ? folder : folder / "sub");
            dropped = testwait::Until([&] { return rowOf("sub") < 0; }, 2000);
            return findAction(menu, QString::fromStdString(ShellVerbTable[kVerbExplore]));
        });
        const QPoint at = centreOf(rowOf("sub"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        // The tracker refers to locals of this round, so it is taken out before they end.
        SetMenuTracker({});
        EXPECT_TRUE(dropped) << shownFolderGoes;
        EXPECT_TRUE(host.navigations.empty()) << shownFolderGoes;
        // In the second round the shown folder itself was removed, so it is made again here.
        fs::create_directories(folder);
    }
}

} // namespace
