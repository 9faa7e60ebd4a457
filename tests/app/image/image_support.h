// Test helpers: pictures made from functions, their pixels as RGB, PPM/PAM files and ImageMagick runs.
#pragma once

#include "app/image/CDibImage.h"
#include "app/image/ProgressCtrl.h"
#include "tests/platform/tempdir.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace imagetest {

using app::CDibImage;
using platform::COLORREF;
using platform::DWORD;

// A progress control that keeps what it was told.
struct RecordingProgress : app::CProgressCtrl {
    int lower = -1, upper = -1, position = 0, calls = 0;
    void SetRange(int l, int u) override
    {
        lower = l;
        upper = u;
    }
    void SetPos(int p) override
    {
        position = p;
        ++calls;
    }
};

// Runs fn() once for each instruction set the vector code was built for and this processor
// has, with the vector code restricted to it.
template <typename Fn> void ForEachVectorTarget(Fn fn)
{
    for (std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        fn();
    }
    hwy::SetSupportedTargetsForTest(0);
}

// Deterministic pseudo-random bytes (no dependence on the library's generator).
struct Lcg {
    std::uint32_t state;
    explicit Lcg(std::uint32_t seed)
        : state(seed)
    {
    }
    std::uint8_t next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    }
};

// A picture of the given depth whose pixel (x, y) is value(x, y) (COLORREF or index).
inline void Fill(CDibImage& image, int width, int height, int bitCount, const std::function<DWORD(int, int)>& value)
{
    ASSERT_EQ(image.Create(width, height, static_cast<std::uint16_t>(bitCount)), 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(image.SetPixel(x, y, value(x, y)), 1);
}

inline void FillRandom24(CDibImage& image, int width, int height, std::uint32_t seed)
{
    Lcg rng(seed);
    Fill(image, width, height, 24, [&](int, int) {
        std::uint8_t r = rng.next(), g = rng.next(), b = rng.next();
        return platform::RGB(r, g, b);
    });
}

// Colour of a table entry of the picture's DIB.
inline COLORREF TableColor(const CDibImage& image, DWORD index)
{
    platform::GlobalLockGuard lock(image.GetHandle());
    const auto* table = lock.bytes() + sizeof(platform::BITMAPINFOHEADER);
    return platform::RGB(table[4 * index + 2], table[4 * index + 1], table[4 * index]);
}

// The picture as RGB bytes from the top row (palette pictures through their colour table).
inline std::vector<std::uint8_t> Rgb(const CDibImage& image)
{
    std::vector<std::uint8_t> out;
    auto size = image.GetSize();
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
            DWORD v = 0;
            image.GetPixel(x, y, v);
            COLORREF c = image.GetDepth() == 24 ? v : TableColor(image, v);
            out.push_back(platform::GetRValue(c));
            out.push_back(platform::GetGValue(c));
            out.push_back(platform::GetBValue(c));
        }
    return out;
}

inline std::vector<std::uint8_t> Alpha(const CDibImage& image)
{
    std::vector<std::uint8_t> out;
    auto size = image.GetSize();
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            out.push_back(image.GetAlpha(x, y));
    return out;
}

inline void WritePpm(const CDibImage& image, const std::string& path)
{
    std::ofstream f(path, std::ios::binary);
    auto size = image.GetSize();
    f << "P6\n" << size.cx << " " << size.cy << "\n255\n";
    auto rgb = Rgb(image);
    f.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

// RGBA portable arbitrary map: the picture with its alpha plane.
inline void WritePam(const CDibImage& image, const std::string& path)
{
    std::ofstream f(path, std::ios::binary);
    auto size = image.GetSize();
    f << "P7\nWIDTH " << size.cx << "\nHEIGHT " << size.cy << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    auto rgb = Rgb(image);
    auto alpha = Alpha(image);
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        f.write(reinterpret_cast<const char*>(&rgb[3 * i]), 3);
        f.put(static_cast<char>(alpha[i]));
    }
}

// The alpha plane as a grey map.
inline void WriteAlphaPgm(const CDibImage& image, const std::string& path)
{
    std::ofstream f(path, std::ios::binary);
    auto size = image.GetSize();
    f << "P5\n" << size.cx << " " << size.cy << "\n255\n";
    auto alpha = Alpha(image);
    f.write(reinterpret_cast<const char*>(alpha.data()), std::streamsize(alpha.size()));
}

struct Pnm {
    int width = 0, height = 0;
    std::vector<std::uint8_t> samples; // RGB for P6, grey for P5
};

inline Pnm ReadPnm(const std::string& path)
{
    Pnm p;
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    f >> magic >> p.width >> p.height >> maxval;
    f.get();
    EXPECT_TRUE(magic == "P6" || magic == "P5") << magic;
    EXPECT_EQ(maxval, 255);
    p.samples.resize(std::size_t(p.width) * p.height * (magic == "P6" ? 3 : 1));
    f.read(reinterpret_cast<char*>(p.samples.data()), std::streamsize(p.samples.size()));
    return p;
}

inline bool HaveImageMagick()
{
    return std::system("convert -version >/dev/null 2>&1") == 0;
}

// Runs ImageMagick's convert with the arguments inside the folder; true on success.
inline bool Convert(const TempDir& dir, const std::string& arguments)
{
    std::string command = "cd '" + dir.path.string() + "' && convert " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace imagetest
