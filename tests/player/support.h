// Shared pieces of the player's tests: a private temporary folder, running tools, writing scripts.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace player_test {

namespace fs = std::filesystem;

inline std::string Fixture(const std::string& name)
{
    return std::string(TESS_TEST_DATA) + "/player/" + name;
}

inline std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct CommandResult {
    int exitCode = -1;
    std::string output;
};

// Runs a shell command line and collects its standard output.
inline CommandResult RunCommand(const std::string& commandLine)
{
    CommandResult result;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Writes the script's section "Settings" with Python's configparser, an independent writer
// (which also stores the key names in lower case).
inline void WriteScript(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string command = "python3 -c " + Quote("import configparser, sys\n"
                                                 "c = configparser.ConfigParser(interpolation=None)\n"
                                                 "c['Settings'] = dict(a.split('=', 1) for a in sys.argv[2:])\n"
                                                 "with open(sys.argv[1], 'w') as f:\n"
                                                 "    c.write(f)\n")
        + " " + Quote(path);
    for (const auto& [key, value] : entries)
        command += " " + Quote(key + "=" + value);
    ASSERT_EQ(RunCommand(command).exitCode, 0) << command;
}

// A fresh folder of its own for each test, removed afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tess-player-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

} // namespace player_test
