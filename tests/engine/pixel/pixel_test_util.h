// Helpers of the pixel engine tests: planar test images, Netpbm PAM files and running ImageMagick.
#pragma once

#include "engine/pixel/regions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sched.h>

namespace pixeltest {

// A top-down buffer with separate colour and alpha planes, as the engine keeps them.
struct Planes {
    int width = 0;
    int height = 0;
    int bytes = 0;
    std::vector<std::uint8_t> color;
    std::vector<std::uint8_t> alpha; // empty: no alpha plane

    Planes() = default;
    Planes(int w, int h, int b, bool withAlpha)
        : width(w)
        , height(h)
        , bytes(b)
        , color(static_cast<std::size_t>(w) * h * b)
        , alpha(withAlpha ? static_cast<std::size_t>(w) * h : 0)
    {
    }
    std::uint8_t* px(int x, int y) { return color.data() + (static_cast<std::size_t>(y) * width + x) * bytes; }
    std::uint8_t& a(int x, int y) { return alpha[static_cast<std::size_t>(y) * width + x]; }
    engine::PixelRegion region()
    {
        engine::PixelRegion r;
        engine::PixelRegionInitBuffer(&r, color.data(), 0, 0, width, height, bytes, false);
        r.alpha = alpha.empty() ? nullptr : alpha.data();
        return r;
    }
};

// Whether this process may run on more than one processor, so that row slices run side by side.
inline bool SeveralProcessors()
{
    cpu_set_t all;
    return sched_getaffinity(0, sizeof all, &all) == 0 && CPU_COUNT(&all) > 1;
}

// Runs `work` with this thread held to the processor it is on, so that whatever would be split
// into slices of rows runs as one pass; the thread's processors are given back after.
template <typename Work> void OnOneProcessor(Work work)
{
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    work();
    sched_setaffinity(0, sizeof all, &all);
}

// Busy planes: hard edges and noise in every byte, alpha with clear, full and partial runs.
inline Planes BusyPlanes(int w, int h, int bytes, bool withAlpha, int seed)
{
    Planes p(w, h, bytes, withAlpha);
    std::uint32_t noise = 2463534242u + std::uint32_t(seed);
    for (std::size_t i = 0; i < p.color.size(); ++i) {
        noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
        p.color[i] = std::uint8_t(((i / 7) % 5 ? noise : i * 37) & 0xFF);
    }
    for (int y = 0; y < h && withAlpha; ++y)
        for (int x = 0; x < w; ++x) {
            const int band = (x / 40 + y / 30 + seed) % 3;
            p.a(x, y) = std::uint8_t(band == 0 ? 0 : band == 1 ? 255 : (x * 7 + y * seed) % 256);
        }
    return p;
}

// A fresh folder under the build tree for files a test writes.
// ctest runs each test as its own process, several at once: the folder carries the
// test's name so that one test never wipes another's files.
inline std::filesystem::path TempDir(const std::string& name)
{
    std::string leaf = name;
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        leaf += std::string("-") + test->test_suite_name() + "." + test->name();
    auto dir = std::filesystem::path(TESS_BUILD_DIR) / "pixel-test-files" / leaf;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes B, G, R colour (plus alpha when present) as an RGB or RGB_ALPHA PAM file.
inline void WritePam(const std::filesystem::path& path, Planes& p)
{
    const bool withAlpha = !p.alpha.empty();
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << p.width << "\nHEIGHT " << p.height << "\nDEPTH " << (withAlpha ? 4 : 3)
        << "\nMAXVAL 255\nTUPLTYPE " << (withAlpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* c = p.px(x, y);
            out.put(static_cast<char>(c[2])).put(static_cast<char>(c[1])).put(static_cast<char>(c[0]));
            if (withAlpha)
                out.put(static_cast<char>(p.a(x, y)));
        }
}

// Reads an 8-bit RGB or RGB_ALPHA PAM file into B, G, R planes; width 0 on failure.
inline Planes ReadPam(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line, key;
    int width = 0, height = 0, depth = 0, maxval = 0;
    while (std::getline(in, line) && line != "ENDHDR") {
        std::istringstream fields(line);
        fields >> key;
        if (key == "WIDTH")
            fields >> width;
        else if (key == "HEIGHT")
            fields >> height;
        else if (key == "DEPTH")
            fields >> depth;
        else if (key == "MAXVAL")
            fields >> maxval;
    }
    if (width <= 0 || height <= 0 || (depth != 3 && depth != 4) || maxval != 255)
        return {};
    Planes p(width, height, 3, depth == 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            char rgba[4] = {};
            in.read(rgba, depth);
            std::uint8_t* c = p.px(x, y);
            c[2] = static_cast<std::uint8_t>(rgba[0]);
            c[1] = static_cast<std::uint8_t>(rgba[1]);
            c[0] = static_cast<std::uint8_t>(rgba[2]);
            if (depth == 4)
                p.a(x, y) = static_cast<std::uint8_t>(rgba[3]);
        }
    return in ? p : Planes {};
}

// ImageMagick's convert found on the PATH, else an empty string.
inline std::string FindConvert()
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / "convert";
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}

// A path as one shell word.
inline std::string Quote(const std::filesystem::path& path)
{
    std::string quoted = "'";
    for (char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// A small deterministic generator for test pictures.
struct TestRandom {
    std::uint32_t state;
    int Byte()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 24);
    }
};

} // namespace pixeltest
