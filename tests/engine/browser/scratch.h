// A fresh folder for one browser test, removed with everything in it at the end.
#pragma once

#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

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
    // The profile is kept in this folder from here on.
    void keepProfileHere() const
    {
        std::filesystem::create_directories(path / "profile");
        setenv("TESSALINE_PROFILE_DIR", (path / "profile").c_str(), 1);
        platform::ReloadProfile();
    }
    // Writes the file (its folders made as needed) and returns its path.
    std::string write(const std::string& name, const std::string& bytes = "x") const
    {
        std::filesystem::create_directories((path / name).parent_path());
        std::ofstream((path / name).string(), std::ios::binary) << bytes;
        return (path / name).string();
    }
};

// A folder on a second file system for drops across file systems: /dev/shm, when that is one
// (usable() says whether it is another than the one the local path lies on).
struct OtherFileSystem {
    std::filesystem::path path;
    OtherFileSystem()
    {
        std::string pattern = "/dev/shm/tess-browser-XXXXXX";
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~OtherFileSystem()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    OtherFileSystem(const OtherFileSystem&) = delete;
    OtherFileSystem& operator=(const OtherFileSystem&) = delete;
    bool usable(const std::filesystem::path& local) const
    {
        struct stat a { }, b { };
        return !path.empty() && ::stat(path.c_str(), &a) == 0 && ::stat(local.c_str(), &b) == 0 && a.st_dev != b.st_dev;
    }
};

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace browsertest
