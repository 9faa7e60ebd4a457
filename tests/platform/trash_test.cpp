// Moving to the trash: the items, their records, name collisions and the trash of another
// file system.
#include "platform/trash.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::MoveToTrash;
using platform::TrashStatus;

namespace {

// Moves real files and folders with MoveToTrash and checks the disk afterwards: the item under
// files, its record under info. The Trash fixture points XDG_DATA_HOME into a fresh temporary
// folder, so the home trash in these tests is base/data/Trash. writeText prepares items; readText
// and recordedPath read back contents and records. The last two tests turn to the trash at the top
// of a file system, first with a plain folder standing in for the top, then with /dev/shm.
std::string readText(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, so a missing record fails the match
    // in recordedPath.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // item is moved. The parent folder must already exist.
    std::ofstream(path) << text;
}

// The record of one trashed item: its Path value, with a well-formed deletion time.
std::string recordedPath(const fs::path& info)
{
    // Kept in a named variable because match holds iterators into it.
    const std::string text = readText(info);
    std::smatch match;
    static const std::regex form("\\[Trash Info\\]\nPath=([^\n]*)\n"
                                 "DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    // The whole text has to match, so an extra line fails too. After a mismatch the function
    // returns an empty path and the test goes on.
    EXPECT_TRUE(std::regex_match(text, match, form)) << text;
    return match.empty() ? std::string() : match[1].str();
}

class Trash : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        // Unset and empty are kept apart, so that TearDown can restore either; the environment
        // outlives the fixture.
        saved = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_DATA_HOME", (dir.path / "data").c_str(), 1);
        base = fs::canonical(dir.path);
        // Neither data nor Trash is created here, so MoveToTrash has to make them unless a test
        // does so first.
        trash = base / "data" / "Trash";
    }
    void TearDown() override
    {
        if (saved)
            setenv("XDG_DATA_HOME", saved->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    TempDir dir;
    fs::path base;
    fs::path trash;
    std::optional<std::string> saved;
};

} // namespace

TEST_F(Trash, FolderGoesWholeWithARecordOfWhereItWas)
{
    const fs::path folder = base / "My Trip 100%" / "Été";
    fs::create_directories(folder / "Resize");
    writeText(folder / "Resize" / "a.jpg", "pixels");

    // With the trailing slash std::filesystem sees an empty last component, so the item's name has
    // to come from the one before it.
    const platform::TrashResult result = MoveToTrash(folder.string() + "/");
    ASSERT_EQ(result.status, TrashStatus::Moved);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(result.trashedPath, (trash / "files" / "Été").string());
    EXPECT_EQ(readText(trash / "files" / "Été" / "Resize" / "a.jpg"), "pixels");
    // The record is percent-encoded byte by byte: a space gives %20, the percent sign %25, and É,
    // two bytes in UTF-8, %C3%89. Slashes stay, and the name under files is not encoded. base is
    // compared as it is, so the temporary path must need no encoding.
    EXPECT_EQ(recordedPath(trash / "info" / "Été.trashinfo"), base.string() + "/My%20Trip%20100%25/%C3%89t%C3%A9");
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);

    EXPECT_EQ(MoveToTrash(folder.string()).status, TrashStatus::Missing);
    EXPECT_EQ(MoveToTrash("").status, TrashStatus::Missing);
}

TEST_F(Trash, NamesThatAreTakenGetANumber)
{
    fs::create_directories(trash / "files" / "Trip.3"); // an item whose record is gone
    for (const char* from : {"a", "b", "c", "d"}) {
        fs::create_directories(base / from / "Trip");
        // The content names the source folder, which tells the four items apart once they are
        // renamed.
        writeText(base / from / "Trip" / "from", from);
        ASSERT_EQ(MoveToTrash((base / from / "Trip").string()).status, TrashStatus::Moved) << from;
    }
    // The first item keeps its name and numbering starts at 2. For c, Trip and Trip.2 are taken by
    // earlier moves and Trip.3 by the leftover folder, so it becomes Trip.4.
    const struct {
        const char* name;
        const char* from;
    } expected[] = {{"Trip", "a"}, {"Trip.2", "b"}, {"Trip.4", "c"}, {"Trip.5", "d"}};
    for (const auto& e : expected) {
        EXPECT_EQ(readText(trash / "files" / e.name / "from"), e.from) << e.name;
        EXPECT_EQ(recordedPath(trash / "info" / (std::string(e.name) + ".trashinfo")),
                  (base / e.from / "Trip").string());
    }
    // Skipping a number must not leave a record for it behind.
    EXPECT_FALSE(fs::exists(trash / "info" / "Trip.3.trashinfo"));
}

TEST_F(Trash, ALinkIsMovedNotWhatItPointsTo)
{
    fs::create_directories(base / "keep");
    writeText(base / "keep" / "a", "x");
    fs::create_directory_symlink(base / "keep", base / "link");
    ASSERT_EQ(MoveToTrash((base / "link").string()).status, TrashStatus::Moved);
    // is_symlink does not follow the link, so a moved copy of the target folder would fail here.
    EXPECT_TRUE(fs::is_symlink(trash / "files" / "link"));
    EXPECT_EQ(readText(base / "keep" / "a"), "x");
}

TEST_F(Trash, NoTrashLeavesTheItemAlone)
{
    fs::create_directories(base / "data");
    // With a plain file at this path, no files or info folder can be made below it.
    writeText(trash, "a file where the trash should be");
    fs::create_directories(base / "work");
    const platform::TrashResult result = MoveToTrash((base / "work").string());
    EXPECT_EQ(result.status, TrashStatus::NoTrash);
    EXPECT_TRUE(fs::is_directory(base / "work"));
}

TEST_F(Trash, TopDirectoryTrashPrefersAProperSharedOne)
{
    const std::string uid = std::to_string(getuid());
    const fs::path top = base / "mount";
    // TopDirTrashFolder creates folders, so each case needs an empty top to be independent of the
    // one before.
    const auto reset = [&] {
        fs::remove_all(top);
        fs::create_directories(top);
    };

    reset(); // no shared trash: the user's own, made private
    EXPECT_EQ(platform::TopDirTrashFolder(top.string()), (top / (".Trash-" + uid)).string());
    EXPECT_EQ(fs::status(top / (".Trash-" + uid)).permissions() & fs::perms::all, fs::perms::owner_all);

    reset(); // a shared trash with the sticky bit
    fs::create_directories(top / ".Trash");
    // Set separately because the mode given at creation is cut by the umask and lacks the sticky
    // bit.
    fs::permissions(top / ".Trash", fs::perms::all | fs::perms::sticky_bit);
    EXPECT_EQ(platform::TopDirTrashFolder(top.string()), (top / ".Trash" / uid).string());

    reset(); // one without the sticky bit, or a link to one, is not used
    fs::create_directories(top / ".Trash");
    EXPECT_EQ(platform::TopDirTrashFolder(top.string()), (top / (".Trash-" + uid)).string());
    reset();
    fs::create_directories(base / "elsewhere");
    fs::permissions(base / "elsewhere", fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory_symlink(base / "elsewhere", top / ".Trash");
    EXPECT_EQ(platform::TopDirTrashFolder(top.string()), (top / (".Trash-" + uid)).string());
    // Refusing the link also means creating nothing in the folder behind it.
    EXPECT_FALSE(fs::exists(base / "elsewhere" / uid));

    reset(); // the user's own name taken by a file: no trash at all
    writeText(top / (".Trash-" + uid), "");
    EXPECT_EQ(platform::TopDirTrashFolder(top.string()), "");
}

// A folder on another file system goes to the trash at the top of that file system, with its
// path recorded relative to it. Needs a second writable file system; /dev/shm usually is one.
TEST_F(Trash, AnotherFileSystemUsesItsOwnTrash)
{
    struct stat shm { }, home { };
    // The device numbers are compared only after both stat calls have succeeded; equal numbers
    // would mean the home trash is used.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(base.c_str(), &home) != 0 || shm.st_dev == home.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    std::string pattern = "/dev/shm/tess-trash-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path folder = fs::path(pattern) / "work";
    fs::create_directories(folder);
    writeText(folder / "a", "x");

    const platform::TrashResult result = MoveToTrash(folder.string());
    ASSERT_EQ(result.status, TrashStatus::Moved);
    const fs::path moved(result.trashedPath);
    const fs::path top = fs::canonical("/dev/shm");
    // The item lies at trash/files/name, so the trash is two levels up.
    const fs::path ownTrash = moved.parent_path().parent_path();
    const std::string uid = std::to_string(getuid());
    EXPECT_TRUE(ownTrash == top / (".Trash-" + uid) || ownTrash == top / ".Trash" / uid) << ownTrash;
    EXPECT_EQ(readText(moved / "a"), "x");
    // The name comes from the result, since an older "work" in this lasting trash may have forced
    // a number onto it.
    const fs::path info = ownTrash / "info" / (moved.filename().string() + ".trashinfo");
    EXPECT_EQ(recordedPath(info), fs::path(pattern).filename().string() + "/work");
    EXPECT_FALSE(fs::exists(trash)); // the home trash was not touched

    // This trash lies outside the fixture's folder, so TempDir does not clear it. The item and its
    // record go, and the trash folder itself stays.
    fs::remove_all(moved);
    fs::remove(info);
    fs::remove_all(pattern);
}
