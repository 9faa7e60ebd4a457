// Shared pieces of the player's tests: a private temporary folder, running tools, writing scripts.
#pragma once

#include "tests/support/coprocess.h"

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

// A request line for the script writer: a JSON string of any text.
inline std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Writes the script's section "Settings" with Python's configparser, an independent writer
// (which also stores the key names in lower case). One Python serves the whole test process.
inline void WriteScript(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    static testsupport::Coprocess writer({"python3", "-c",
                                          "import configparser, json, sys\n"
                                          "sys.stdin.reconfigure(encoding='utf-8', errors='surrogateescape')\n"
                                          "for line in sys.stdin:\n"
                                          "    path, entries = json.loads(line)\n"
                                          "    c = configparser.ConfigParser(interpolation=None)\n"
                                          "    c['Settings'] = dict(entries)\n"
                                          "    with open(path, 'w', encoding='utf-8', errors='surrogateescape') as f:\n"
                                          "        c.write(f)\n"
                                          "    print('--end--', flush=True)\n"});
    std::string request = "[" + JsonString(path) + ", [";
    for (const auto& [key, value] : entries)
        request += (request.back() == '[' ? "[" : ", [") + JsonString(key) + ", " + JsonString(value) + "]";
    request += "]]";
    ASSERT_TRUE(writer.Ask(request).has_value()) << request;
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
