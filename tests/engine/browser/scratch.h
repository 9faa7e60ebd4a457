// A fresh folder for one browser test, removed with everything in it at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace browsertest {

struct Scratch {
    std::filesystem::path path;
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tess-browser-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "no scratch folder";
        path = pattern;
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    // Writes the file (its folders made as needed) and returns its path.
    std::string write(const std::string& name, const std::string& bytes = "x") const
    {
        std::filesystem::create_directories((path / name).parent_path());
        std::ofstream((path / name).string(), std::ios::binary) << bytes;
        return (path / name).string();
    }
};

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace browsertest
