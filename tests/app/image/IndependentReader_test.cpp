// DIBs made by the picture object, given a BMP file header, read back by ImageMagick.
#include "app/image/CDibImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace app;

namespace {

// Tries the PATH directories from left to right and returns the first path that exists, so "/a:/b"
// gives /a/name before /b/name. An empty result means the tool was not found, which the test turns
// into a skip.
std::string findTool(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (!dirs.empty() && std::filesystem::exists(candidate))
            return candidate;
        // On the last directory `end` is npos. The substr above has then already taken the rest of
        // the string, and adding one to npos would wrap round to 0 and start over.
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

void writeBmp(const CDibImage& image, const std::filesystem::path& path)
{
    platform::GlobalLockGuard lock(image.GetHandle());
    const std::size_t size = platform::GlobalSize(image.GetHandle());
    // The distance from header to pixels covers the colour table too. In the file 14 more bytes
    // come first, so a 40-byte header without a table puts the pixels at byte 54.
    const auto bitsOffset = std::size_t(FindDibBits(lock.data()) - lock.bytes());
    platform::BITMAPFILEHEADER header { platform::kBitmapFileType, DWORD(14 + size), 0, 0, DWORD(14 + bitsOffset) };
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(lock.data()), std::streamsize(size));
}

// The picture decoded by the independent tool as binary PPM: width x height RGB triples, top row first.
std::vector<std::uint8_t> decodeWithImageMagick(
    const std::string& convert, const std::filesystem::path& bmp, int& width, int& height)
{
    std::string command = "'" + convert + "' '" + bmp.string() + "' -depth 8 ppm:-";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    pclose(pipe);
    // %n is not counted in sscanf's result, so three conversions mean success. `consumed` then
    // holds the length of the text header.
    int maxValue = 0, consumed = 0;
    if (std::sscanf(reinterpret_cast<const char*>(out.data()), "P6 %d %d %d%n", &width, &height, &maxValue, &consumed)
            != 3
        || maxValue != 255)
        return {};
    // One whitespace byte separates the maximum value from the pixels. For "P6", "13 7" and "255"
    // on lines of their own, `consumed` is 11 and 12 bytes go.
    out.erase(out.begin(), out.begin() + consumed + 1);
    return out;
}

} // namespace

TEST(IndependentReader, ImageMagickSeesTheSamePixels)
{
    const std::string convert = findTool("convert");
    if (convert.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const int width = 13, height = 7; // odd width: every depth pads its rows
    // At 13 pixels the rows use 2, 7, 13 and 39 bytes and are stored in 4, 8, 16 and 40.
    for (int depth : { 1, 4, 8, 24 }) {
        SCOPED_TRACE(depth);
        CDibImage image;
        ASSERT_EQ(image.Create(width, height, std::uint16_t(depth)), 1);
        std::uint8_t* bits = image.LockBits();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                DWORD value = depth == 24 ? platform::RGB(x * 19, y * 37, (x * y * 7) & 0xFF)
                                          : DWORD((x * 3 + y * 5) % (1 << depth));
                image.SetPixel(x, y, value, bits);
            }
        image.UnlockBits();

        const auto path = std::filesystem::path(TESS_BUILD_DIR) / ("independent_" + std::to_string(depth) + ".bmp");
        writeBmp(image, path);
        int readWidth = 0, readHeight = 0;
        std::vector<std::uint8_t> rgb = decodeWithImageMagick(convert, path, readWidth, readHeight);
        // Removed before the first assertion on the result, because a failing ASSERT leaves the
        // test at once and the file would stay behind.
        std::filesystem::remove(path);
        ASSERT_EQ(readWidth, width);
        ASSERT_EQ(readHeight, height);
        // Guards the pointer arithmetic below, which reads up to the last triple.
        ASSERT_GE(rgb.size(), std::size_t(width * height * 3));

        PALETTEENTRY table[256] = {};
        platform::GetPaletteEntries(image.GetPalette(), 0, 256, table);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                DWORD value = 0;
                ASSERT_EQ(image.GetPixel(x, y, value), 1);
                // The tool takes its colours from the table inside the DIB, the expectation takes
                // them from the palette object. Equality therefore also shows that the two agree.
                COLORREF expected = depth == 24
                    ? value
                    : platform::RGB(table[value].peRed, table[value].peGreen, table[value].peBlue);
                const std::uint8_t* p = rgb.data() + (std::size_t(y) * width + x) * 3;
                ASSERT_EQ(platform::RGB(p[0], p[1], p[2]), expected) << "pixel " << x << "," << y;
            }
    }
}
