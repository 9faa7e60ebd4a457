// Starting a separate process with an argument vector and a working folder.
#include "platform/spawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Starts real programs through platform::StartProcess and platform::RunProcess and judges them by
// what they leave behind: a file written by the child, or the status handed back. StartProcess
// reports just whether the start worked, so its first test polls for the child's output with
// waitForFile. That gives up after about five seconds (500 tries, 10 ms apart) and returns a
// marker text that matches no expected content.
std::string waitForFile(const fs::path& path)
{
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "<no file>";
}
} // namespace

TEST(StartProcess, ArgumentsReachTheProgramUntouchedInItsFolder)
{
    // The process id keeps test programs running side by side out of each other's folders.
    fs::path folder = fs::temp_directory_path() / ("tess-spawn-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The second argument would run a command if any shell read it as a command line.
    ASSERT_TRUE(platform::StartProcess(
        "sh", {"-c", "printf '%s|%s' \"$(pwd)\" \"$0\" > out.txt.part && mv out.txt.part out.txt", "a; touch pwned"},
        folder.string()));
    // The script renames a finished out.txt.part, so out.txt is never seen half written. $0 is the
    // argument that follows the script text.
    EXPECT_EQ(waitForFile(folder / "out.txt"), fs::canonical(folder).string() + "|a; touch pwned");
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    fs::remove_all(folder);
}

TEST(StartProcess, MissingProgramOrFolderFails)
{
    EXPECT_FALSE(platform::StartProcess("tess-no-such-program-xyz", {}));
    EXPECT_FALSE(platform::StartProcess("", {}));
    EXPECT_FALSE(platform::StartProcess("true", {}, "/no/such/folder/xyz"));
}

TEST(RunProcess, WaitsAndReturnsTheExitStatus)
{
    // The sleep before exit 4 proves the wait: status 4 does not exist until the child ends. A
    // signal and a failed start both give -1.
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {"sh", {"-c", "exit 0"}, 0},
        {"sh", {"-c", "sleep 0.2; exit 4"}, 4},
        {"sh", {"-c", "kill -9 $$"}, -1}, // ended by a signal
        {"tess-no-such-program-xyz", {}, -1},
        {"", {}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::RunProcess(c.program, c.arguments), c.status) << c.program << " " << testing::PrintToString(c.arguments);
}
