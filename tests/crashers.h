// Inputs that once crashed or exhausted a reader (found by fuzzing): every file of
// tests/data/<topic>/crashers, which each reader's tests load expecting a clean failure.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// The paths, sorted; empty when the folder is missing.
inline std::vector<std::string> CrasherFiles(const std::string& topic)
{
    std::vector<std::string> files;
    const std::filesystem::path folder = std::filesystem::path(TESS_TEST_DATA) / topic / "crashers";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The bytes of a file, for readers that take bytes rather than a path.
inline std::string CrasherBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
