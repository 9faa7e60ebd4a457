// Project file and working folder paths, forced deletion and the temporary-path list.
#include "app/base/AppGlobals.h"
#include "app/wizard/projectfiles.h"

#include "project_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace app;

using ProjectFiles = ProjectFixture;

TEST_F(ProjectFiles, PathsOfAProject)
{
    EXPECT_EQ(GetProjectFilePath("Trip"), (data / "Project" / "Trip.tqj").string());
    EXPECT_EQ(GetProjectWorkFolder("Trip"), (data / "Trip").string());
    EXPECT_TRUE(fs::is_directory(data / "Trip"));
    // Blanks at either end and a dot at the end are dropped by some systems and by the list of
    // recent projects, so the project could not be found again.
    for (const char* bad : {"", ".", "..", "../x", "a/b", " ", "   ", "Trip ", " Trip", "Trip.", "Trip\t"}) {
        EXPECT_EQ(GetProjectWorkFolder(bad), "") << bad;
        EXPECT_EQ(GetProjectFilePath(bad), "") << bad;
    }
    // The data root's own folders are no working folders: clearing one would delete them.
    for (const char* own : {"Project", "Styles", "Patterns", "Levels Files"}) {
        EXPECT_EQ(GetProjectWorkFolder(own), "") << own;
        EXPECT_EQ(GetProjectFilePath(own), "") << own;
    }
    EXPECT_FALSE(fs::exists(root / "x"));
}

TEST_F(ProjectFiles, ForcedDeletionRemovesALinkNotItsTarget)
{
    fs::create_directories(root / "keep");
    std::ofstream(root / "keep" / "a") << "x";
    fs::create_directories(data);
    for (bool allowUndo : {false, true}) {
        fs::create_directory_symlink(root / "keep", data / "link");
        EXPECT_TRUE(DeleteFileForced((data / "link").string(), allowUndo));
        EXPECT_FALSE(fs::exists(fs::symlink_status(data / "link")));
        EXPECT_TRUE(fs::exists(root / "keep" / "a"));
    }
    EXPECT_TRUE(fs::is_symlink(trash / "files" / "link"));
    EXPECT_FALSE(DeleteFileForced("", true));
}

// A folder that is closed to its owner does not stop the deletion, nor the emptying of the
// trash afterwards: the trashed tree is open to its owner again.
TEST_F(ProjectFiles, ForcedDeletionOpensLockedFolders)
{
    for (bool allowUndo : {false, true}) {
        fs::create_directories(root / "work" / "locked");
        std::ofstream(root / "work" / "locked" / "a") << "x";
        fs::permissions(root / "work" / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        fs::permissions(root / "work", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_TRUE(DeleteFileForced((root / "work").string(), allowUndo)) << allowUndo;
        EXPECT_FALSE(fs::exists(root / "work")) << allowUndo;
    }
    EXPECT_EQ(trashedFrom("work"), recorded(root / "work"));
    for (const fs::path& folder : {trash / "files" / "work", trash / "files" / "work" / "locked"})
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::owner_all, fs::perms::owner_all) << folder;
    EXPECT_TRUE(fs::exists(trash / "files" / "work" / "locked" / "a"));
    EXPECT_TRUE(messages.empty());
}

// Where no trash can take the folder, the user decides whether it is deleted for good; a move
// that fails leaves it where it is, with a message.
TEST_F(ProjectFiles, WithoutATrashTheUserIsAskedFirst)
{
    fs::create_directories(trash.parent_path());
    std::ofstream(trash) << "a file where the trash should be";
    fs::create_directories(root / "work");
    std::ofstream(root / "work" / "a") << "x";
    const std::string question =
        "\"" + (root / "work").string() + "\" cannot be moved to the trash.  Do you want to delete it permanently?";
    answer = platform::IDNO;
    EXPECT_FALSE(DeleteFileForced((root / "work").string(), true));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], question);
    EXPECT_TRUE(fs::exists(root / "work" / "a"));
    answer = platform::IDYES;
    EXPECT_TRUE(DeleteFileForced((root / "work").string(), true));
    EXPECT_FALSE(fs::exists(root / "work"));
    EXPECT_EQ(messages.size(), 2u);

    // Moving the folder that holds the trash into it cannot be done.
    fs::remove(trash);
    messages.clear();
    EXPECT_FALSE(DeleteFileForced((root / ".local").string(), true));
    ASSERT_EQ(messages.size(), 1u);
    const std::string failure = "Cannot move \"" + (root / ".local").string() + "\" to the trash: ";
    EXPECT_EQ(messages[0].rfind(failure, 0), 0u) << messages[0];
    EXPECT_TRUE(fs::is_directory(root / ".local" / "share"));
}

TEST_F(ProjectFiles, TemporaryPathsAreDeletedAndForgotten)
{
    fs::create_directories(root / "tmp1" / "sub");
    std::ofstream(root / "tmp1" / "sub" / "f") << "x";
    std::ofstream(root / "tmp2") << "x";
    g_tempPathList = {(root / "tmp1").string(), "", (root / "tmp2").string(), (root / "gone").string()};
    DeleteTempFiles();
    EXPECT_TRUE(g_tempPathList.empty());
    EXPECT_FALSE(fs::exists(root / "tmp1"));
    EXPECT_FALSE(fs::exists(root / "tmp2"));
    EXPECT_TRUE(fs::exists(root / ".config"));
}
