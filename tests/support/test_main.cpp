// Entry point of every test executable: a private profile folder and an offscreen display for
// each test process, whichever way the tests are started.
#include <gtest/gtest.h>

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
    // Tests never touch the user's own settings: each process gets a fresh profile folder
    // unless the caller chose one.
    if (!std::getenv("TESSALINE_PROFILE_DIR")) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            g_profileFolder = pattern;
            setenv("TESSALINE_PROFILE_DIR", g_profileFolder.c_str(), 1);
            std::atexit(removeProfileFolder);
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
