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

// A fresh folder under the build tree for files a test writes.
inline std::filesystem::path TempDir(const std::string& name)
{
    auto dir = std::filesystem::path(TESS_BUILD_DIR) / "pixel-test-files" / name;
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
