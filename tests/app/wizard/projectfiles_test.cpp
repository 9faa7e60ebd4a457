// Project file and working folder paths, forced deletion and the temporary-path list.
#include "app/shell/AppGlobals.h"
#include "app/wizard/projectfiles.h"

#include "project_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace app;

using ProjectFiles = ProjectFixture;

TEST_F(ProjectFiles, PathsOfAProject)
{
    EXPECT_EQ(GetProjectFilePath("Trip"), (data / "Project" / "Trip.tqj").string());
    EXPECT_EQ(GetProjectWorkFolder("Trip"), (data / "Trip").string());
    EXPECT_TRUE(fs::is_directory(data / "Trip"));
    for (const char* bad : {"", ".", "..", "../x", "a/b"}) {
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
    fs::create_directory_symlink(root / "keep", data / "link");
    EXPECT_TRUE(DeleteFileForced((data / "link").string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(data / "link")));
    EXPECT_TRUE(fs::exists(root / "keep" / "a"));
    EXPECT_FALSE(DeleteFileForced(""));
}

TEST_F(ProjectFiles, ForcedDeletionOpensLockedFolders)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
    fs::create_directories(root / "work" / "locked");
    std::ofstream(root / "work" / "locked" / "a") << "x";
    fs::permissions(root / "work" / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(DeleteFileForced((root / "work").string()));
    EXPECT_FALSE(fs::exists(root / "work"));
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
