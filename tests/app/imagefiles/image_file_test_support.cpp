// Helpers of the image file tests.
#include <gtest/gtest.h>

#include "image_file_test_support.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

using namespace platform;

namespace testsupport {

ScratchFolder::ScratchFolder()
{
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("tess-imagefiles-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

HGLOBAL MakeDib(int bitCount, int width, int height, const std::vector<COLORREF>& table,
    const std::function<std::uint32_t(int, int)>& pixel)
{
    HGLOBAL dib = app::CreateDib(width, height, bitCount);
    GlobalLockGuard lock(dib);
    auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
    auto* colours = reinterpret_cast<RGBQUAD*>(lock.bytes() + header->biSize);
    for (std::size_t i = 0; i < table.size() && bitCount <= 8 && i < (1u << bitCount); ++i)
        colours[i] = RGBQUAD { GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0 };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            app::SetDibPixel(x, y, pixel(x, y), header);
    return dib;
}

COLORREF DibColourAt(HGLOBAL dib, int x, int y)
{
    GlobalLockGuard lock(dib);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(lock.data());
    DWORD value = 0;
    app::GetDibPixel(x, y, value, header);
    if (header->biBitCount == 24)
        return value;
    const auto* colours = reinterpret_cast<const RGBQUAD*>(lock.bytes() + header->biSize);
    return RGB(colours[value].rgbRed, colours[value].rgbGreen, colours[value].rgbBlue);
}

bool DecodeWithTool(const std::string& command, RgbImage& image)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    std::string data;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        data.append(buffer, n);
    if (pclose(pipe) != 0)
        return false;
    std::size_t pos = 0;
    auto token = [&]() {
        while (pos < data.size()) {
            if (data[pos] == '#')
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
            else if (std::isspace(static_cast<unsigned char>(data[pos])))
                ++pos;
            else
                break;
        }
        std::size_t start = pos;
        while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos])))
            ++pos;
        return data.substr(start, pos - start);
    };
    std::string magic = token();
    if (magic != "P4" && magic != "P5" && magic != "P6")
        return false;
    image.width = std::stoi(token());
    image.height = std::stoi(token());
    int maxval = magic == "P4" ? 1 : std::stoi(token());
    ++pos; // the single white space before the raster
    if (maxval != 1 && maxval != 255)
        return false;
    image.pixels.clear();
    const auto* raster = reinterpret_cast<const std::uint8_t*>(data.data() + pos);
    std::size_t available = data.size() - pos;
    if (magic == "P4") {
        std::size_t rowBytes = (image.width + 7) / 8;
        if (available < rowBytes * image.height)
            return false;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                image.pixels.push_back((raster[y * rowBytes + x / 8] >> (7 - x % 8)) & 1 ? RGB(0, 0, 0)
                                                                                        : RGB(255, 255, 255));
        return true;
    }
    int channels = magic == "P5" ? 1 : 3;
    if (available < static_cast<std::size_t>(image.width) * image.height * channels)
        return false;
    for (int i = 0; i < image.width * image.height; ++i, raster += channels)
        image.pixels.push_back(channels == 1 ? RGB(raster[0], raster[0], raster[0]) : RGB(raster[0], raster[1], raster[2]));
    return true;
}

bool HaveTool(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& path)
{
    std::string out = "'";
    for (char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

::testing::AssertionResult SamePixels(HGLOBAL dib, const RgbImage& image)
{
    int width = app::DibHandleWidth(dib), height = app::DibHandleHeight(dib);
    if (width != image.width || height != image.height)
        return ::testing::AssertionFailure() << "size " << width << "x" << height << " against " << image.width
                                             << "x" << image.height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (DibColourAt(dib, x, y) != image.At(x, y))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << std::hex
                                                     << DibColourAt(dib, x, y) << " against " << image.At(x, y);
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
