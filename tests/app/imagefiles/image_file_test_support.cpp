// Helpers of the image file tests.
#include <gtest/gtest.h>

#include "image_file_test_support.h"

#include <cstdlib>
#include <random>

using namespace platform;

namespace testsupport {

// The random number keeps folders apart that exist at the same time, such as a test's own and the
// one DecodeWithTool makes.
ScratchFolder::ScratchFolder()
{
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("tess-imagefiles-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // The overload with an error code does not report failure by throwing, which must not happen
    // in a destructor.
    std::filesystem::remove_all(path_, ignored);
}

// The caller owns the returned handle and frees it with GlobalFree. The lock taken here ends on
// return.
HGLOBAL MakeDib(int bitCount, int width, int height, const std::vector<COLORREF>& table,
    const std::function<std::uint32_t(int, int)>& pixel)
{
    HGLOBAL dib = app::CreateDib(width, height, bitCount);
    GlobalLockGuard lock(dib);
    auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
    auto* colours = reinterpret_cast<RGBQUAD*>(lock.bytes() + header->biSize);
    // Only paletted depths have a colour table, and entries beyond 2^bitCount are ignored so that
    // they cannot run into the pixels. RGBQUAD stores blue first, hence the reversed order.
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
    // At 24 bits the pixel value is already the colour; at the lower depths it is an index into
    // the table behind the header.
    if (header->biBitCount == 24)
        return value;
    const auto* colours = reinterpret_cast<const RGBQUAD*>(lock.bytes() + header->biSize);
    return RGB(colours[value].rgbRed, colours[value].rgbGreen, colours[value].rgbBlue);
}

RgbImage ReadRgbPnm(const std::string& path)
{
    Pnm pnm = ReadPnm(path);
    std::vector<std::uint8_t> rgb = PnmRgb(pnm);
    RgbImage image;
    image.width = pnm.width;
    image.height = pnm.height;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        image.pixels.push_back(RGB(rgb[i], rgb[i + 1], rgb[i + 2]));
    return image;
}

bool DecodeWithTool(const std::string& command, RgbImage& image)
{
    ScratchFolder scratch;
    std::string output = scratch.File("decoded.pnm");
    // The command goes to the shell as it stands, so paths in it must have passed through Quoted.
    if (std::system((command + " > " + Quoted(output) + " 2>/dev/null").c_str()) != 0)
        return false;
    image = ReadRgbPnm(output);
    // A tool can succeed and still write a short picture, so the pixel count must match the size.
    // SamePixels relies on that when it calls At.
    return image.width > 0 && image.pixels.size() == static_cast<std::size_t>(image.width) * image.height;
}

bool HaveTool(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& path)
{
    std::string out = "'";
    // A single quote cannot appear inside single quotes, so the string is closed, an escaped quote
    // added, and the string reopened: a'b becomes 'a'\''b'.
    for (char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

::testing::AssertionResult SamePixels(HGLOBAL dib, const RgbImage& image)
{
    int width = app::DibHandleWidth(dib), height = app::DibHandleHeight(dib);
    // The sizes are compared first because At does not check its coordinates.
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
