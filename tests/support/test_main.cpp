// Entry point of every test executable: a private profile folder, data folder (with the trash)
// and an offscreen display for each test process, whichever way the tests are started.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

// Leaks inside system libraries (fontconfig, Qt's platform plugins) are theirs, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libfreetype.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libQt6DBus.so\n"
           "leak:libQt6XcbQpa.so\n"
           "leak:libqoffscreen.so\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n";
}

namespace {

std::string g_profileFolder;

void removeProfileFolder()
{
    std::error_code ignored;
    if (!g_profileFolder.empty())
        std::filesystem::remove_all(g_profileFolder, ignored);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Tests never touch the user's own settings nor the user's trash: each process gets a fresh
    // folder for both, unless the caller chose a profile folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("no private test folder");
        return 1;
    }
    g_profileFolder = pattern;
    std::atexit(removeProfileFolder);
    setenv("TESSALINE_PROFILE_DIR", g_profileFolder.c_str(), 0);
    setenv("XDG_DATA_HOME", (g_profileFolder + "/data").c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
