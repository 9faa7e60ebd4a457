// The main frame's project steps: leaving, switching type and clearing the project folder.
#include "app/shell/projectsession.h"

#include "platform/msgbox.h"
#include "profile_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using namespace app;

namespace {

// Runs the steps that leave, renew and clear the current project inside a made-up home directory,
// so that documents and trash land in the test's own folder. The fixture replaces the message box
// with a handler that records each question and returns the answer set by the test. The current
// project and the closed flag are global state, so the fixture resets the flag at the start and
// deletes the project at the end.
class ProjectSession : public FreshProfile {
protected:
    void SetUp() override
    {
        // Must run first: it sets profileDir, and the home directory is built below it.
        FreshProfile::SetUp();
        home = profileDir / "home";
        fs::create_directories(home / ".config");
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
        // The $HOME is written literally, for the reader of the file to expand. The temporary
        // stream closes at the end of the statement, so the file is complete before anything reads
        // it.
        std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
        dataRoot = home / "Documents" / "Tessaline";
        platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            questions.push_back(text);
            return answer;
        });
        ProjectClosedFlag = 0;
    }
    void TearDown() override
    {
        // The handler holds this fixture's address, so it has to go before the fixture does.
        platform::SetMessageBoxHandler({});
        DeleteCurrentProject();
        FreshProfile::TearDown();
    }

    fs::path home;
    fs::path dataRoot;
    std::vector<std::string> questions;
    int answer = platform::IDYES;
};

} // namespace

TEST_F(ProjectSession, LeavingAsksOnlyForAChangedProject)
{
    CreateCurrentProject();
    AskSaveProjectOnExit();
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(ProjectClosedFlag, 1);

    // Cleared again, so that the second check proves the flag was set by the second call. It is
    // set even when the answer is no.
    ProjectClosedFlag = 0;
    CurrentProject()->unchanged = 0;
    answer = platform::IDNO;
    AskSaveProjectOnExit();
    EXPECT_EQ(questions, std::vector<std::string>{"Do you want to save the project?"});
    EXPECT_EQ(ProjectClosedFlag, 1);
}

TEST_F(ProjectSession, NewTypeReplacesTheRecordFromTheProfile)
{
    // Writing a field directly leaves the unchanged mark at 1, so the renewal below asks nothing
    // although the value differs.
    CreateCurrentProject().resolutionX = 1;
    RenewProjectForNewType();
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(CurrentProject()->resolutionX, 800);

    // Replaces the default of 800 that the first renewal gave, which shows that a renewal reads
    // the profile afresh.
    platform::WriteProfileInt("Background", "x", 1024);
    CurrentProject()->unchanged = 0;
    RenewProjectForNewType();
    EXPECT_EQ(questions, std::vector<std::string>{"Do you want to save the current project first?"});
    EXPECT_EQ(CurrentProject()->resolutionX, 1024);
    EXPECT_EQ(CurrentProject()->unchanged, 1);
}

TEST_F(ProjectSession, ClearingMovesOnlyTheProjectsWorkingFolderToTheTrash)
{
    ProjectSettings& record = CreateCurrentProject();
    EXPECT_FALSE(ClearProjectFolder()); // no name: nothing asked, nothing done
    EXPECT_TRUE(questions.empty());

    fs::create_directories(dataRoot / "Trip" / "Resize");
    std::ofstream(dataRoot / "Trip" / "Resize" / "a.jpg") << "x";
    fs::create_directories(dataRoot / "Project");
    std::ofstream(dataRoot / "Project" / "Trip.tqj") << "x";

    record.projectName = "Trip";
    answer = platform::IDNO;
    EXPECT_FALSE(ClearProjectFolder());
    EXPECT_TRUE(fs::exists(dataRoot / "Trip" / "Resize" / "a.jpg"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Do you want to clear the project folder " + (dataRoot / "Trip").string() + "?");

    // The same record is asked about again: the refusal above must have left both folder and name
    // in place.
    answer = platform::IDYES;
    EXPECT_TRUE(ClearProjectFolder());
    EXPECT_FALSE(fs::exists(dataRoot / "Trip"));
    // The folder is moved with its contents, so the photo can still be found under the trash.
    EXPECT_TRUE(fs::exists(home / ".local" / "share" / "Trash" / "files" / "Trip" / "Resize" / "a.jpg"));
    EXPECT_TRUE(fs::exists(dataRoot / "Project" / "Trip.tqj")); // the project file stays
}

TEST_F(ProjectSession, NamesThatLeaveTheDataRootClearNothing)
{
    ProjectSettings& record = CreateCurrentProject();
    fs::create_directories(dataRoot / "Project");
    std::ofstream(dataRoot / "Project" / "Other.tqj") << "keep";
    fs::create_directories(home / "Precious");
    std::ofstream(home / "Precious" / "photo.jpg") << "keep";
    std::ofstream(home / "Documents" / "letter.txt") << "keep";
    // Lies directly in the data root by name, but its target is outside it.
    fs::create_directory_symlink(home / "Precious", dataRoot / "Linked");

    // Names that climb out, an absolute path, a link and the root's own folders. "a/../.." ends up
    // in Documents, and "/" joined to a path replaces it altogether.
    for (const char* name : {"..", ".", "../..", "../Documents", "Project", "Styles", "a/../..", "/", "Linked",
                             "Project/../.."}) {
        record.projectName = name;
        questions.clear();
        EXPECT_FALSE(ClearProjectFolder()) << name;
        EXPECT_TRUE(questions.empty()) << name;
    }
    EXPECT_TRUE(fs::exists(dataRoot / "Project" / "Other.tqj"));
    EXPECT_TRUE(fs::exists(home / "Precious" / "photo.jpg"));
    EXPECT_TRUE(fs::exists(home / "Documents" / "letter.txt"));
    // is_symlink looks at the link itself, so this shows that the link was not moved either.
    EXPECT_TRUE(fs::is_symlink(dataRoot / "Linked"));
}
