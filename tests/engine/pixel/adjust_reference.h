// Runs the pixel tests' reference scripts, which compute with numpy (and Python's colorsys), for the
// tests.
#pragma once

#include "tests/engine/core/fixtures.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The lines of a reference script beside the pixel tests, as numbers; empty when python3 with numpy
// cannot run it. The system's own python3 is tried first: that is where the project's dependencies
// install numpy.
inline std::vector<std::vector<int>> PixelReference(const std::string& scriptName, const std::string& arguments)
{
    const std::string script =
        (std::filesystem::path(TESS_TEST_DATA).parent_path() / "engine/pixel" / scriptName).string();
    std::string text;
    for (const char* python : { "/usr/bin/python3", "python3" }) {
        text = enginetest::RunTool(std::string(python) + " '" + script + "' " + arguments + " 2>/dev/null");
        if (!text.empty())
            break;
    }
    std::vector<std::vector<int>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<int> numbers;
        for (int v; words >> v;)
            numbers.push_back(v);
        lines.push_back(numbers);
    }
    return lines;
}

inline std::vector<std::vector<int>> AdjustReference(const std::string& arguments)
{
    return PixelReference("adjust_reference.py", arguments);
}

} // namespace testsupport
