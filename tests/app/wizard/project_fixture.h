// A private home (documents folder, data root, trash) and profile for each test, a current project
// record, and a message-box recorder that answers as the test says.
#pragma once

#include "app/shell/projectsession.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        root = fs::temp_directory_path() / ("tess-wizard-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / ".config");
        setenv("HOME", root.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("XDG_DATA_HOME", (root / ".local" / "share").c_str(), 1); // the trash lies in it
        setenv("XDG_CACHE_HOME", (root / ".cache").c_str(), 1);              // mails' attachments
        trash = fs::canonical(root) / ".local" / "share" / "Trash";
        std::ofstream(root / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
        data = root / "Documents" / "Tessaline";
        projects = data / "Project";
        setenv("TESSALINE_PROFILE_DIR", (root / "profile").c_str(), 1);
        platform::SetRegistryKey("Korvelline");
        platform::SetProfileName("Tessaline");
        platform::ReloadProfile();
        previousBox = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return answer;
        });
        previousTask = platform::SetTaskDialogHandler([this](const platform::TaskDialogRequest& request) {
            messages.push_back(request.instruction);
            return taskAnswer;
        });
        app::CreateCurrentProject();
    }
    void TearDown() override
    {
        app::DeleteCurrentProject();
        platform::SetMessageBoxHandler(previousBox);
        platform::SetTaskDialogHandler(previousTask);
        std::error_code error;
        std::filesystem::remove_all(root, error);
        platform::ReloadProfile();
    }

    app::ProjectSettings& record() { return *app::CurrentProject(); }
    std::string projectFile(const std::string& name) const { return (projects / (name + ".tqj")).string(); }
    // Where the trash's record of an item says it came from; empty without a record.
    std::string trashedFrom(const std::string& trashName) const
    {
        std::ifstream info(trash / "info" / (trashName + ".trashinfo"));
        std::string line;
        while (std::getline(info, line))
            if (line.rfind("Path=", 0) == 0)
                return line.substr(5);
        return {};
    }
    // The same path as the trash records it (the test folders need no escapes).
    std::string recorded(const std::filesystem::path& path) const
    {
        return (std::filesystem::canonical(path.parent_path()) / path.filename()).string();
    }

    std::filesystem::path root;
    std::filesystem::path data;
    std::filesystem::path projects;
    std::filesystem::path trash;
    std::vector<std::string> messages;
    int answer = platform::IDYES;
    int taskAnswer = platform::IDCANCEL;
    platform::MessageBoxHandler previousBox;
    platform::TaskDialogHandler previousTask;
};
