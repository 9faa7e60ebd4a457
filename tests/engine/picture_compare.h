// Comparing a packed DIB with an outside tool's decode of a file: the DIB written as a PPM and
// ImageMagick's count of the pixels that differ.
#pragma once

#include "engine/core/Dib.h"
#include "engine/core/SaveImage.h"
#include "tests/support/command_output.h"

#include <fstream>
#include <string>

namespace enginetest {

// The text as one shell word.
inline std::string ShellWord(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A packed DIB of any depth as a binary PPM, top row first; false when it cannot be read.
inline bool WritePpm(platform::HGLOBAL dib, const std::string& path)
{
    platform::HGLOBAL wide = engine::ConvertDibDepth(dib, 0, 24, 0, engine::kPaletteOptimized, 0, nullptr);
    if (!wide)
        return false;
    {
        platform::GlobalLockGuard lock(wide);
        const auto* h = static_cast<const platform::BITMAPINFOHEADER*>(lock.data());
        const std::uint8_t* bits = engine::FindDibBits(h);
        const std::size_t stride = engine::DibStride(h);
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << h->biWidth << " " << h->biHeight << "\n255\n";
        for (int y = h->biHeight - 1; y >= 0; --y)
            for (int x = 0; x < h->biWidth; ++x) {
                const std::uint8_t* p = bits + stride * y + 3 * x;
                const char rgb[3] = { char(p[2]), char(p[1]), char(p[0]) };
                out.write(rgb, 3);
            }
    }
    platform::GlobalFree(wide);
    return true;
}

// compare's count of differing pixels ("-metric AE") between two picture files, as it prints it.
inline std::string DifferingPixels(const std::string& first, const std::string& second)
{
    std::string out = testsupport::CommandOutput(
        "compare -metric AE " + ShellWord(first) + " " + ShellWord(second) + " null: 2>&1");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace enginetest
