// Helpers of the image file tests: scratch folders, DIB construction and independent decoders.
#pragma once

#include "app/image/CDibImage.h"
#include "app/image/PackedDib.h"
#include "image_test_support.h"
#include "platform/gdi.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A file of the test data folder, by its path below it ("gif/interlaced.gif").
inline std::string DataFile(const std::string& name) { return std::string(TESS_TEST_DATA) + "/" + name; }

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A packed DIB of 1, 4, 8 or 24 bits; for paletted depths the table entries are given as
// COLORREF and pixel(x, y) returns an index, for 24 bits pixel(x, y) returns a COLORREF.
platform::HGLOBAL MakeDib(int bitCount, int width, int height, const std::vector<platform::COLORREF>& table,
    const std::function<std::uint32_t(int, int)>& pixel);

// Colour of pixel (x, y) (y from the top) of a 1, 4, 8 or 24-bit DIB, through its colour table.
platform::COLORREF DibColourAt(platform::HGLOBAL dib, int x, int y);

// An RGB picture decoded by an outside program.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<platform::COLORREF> pixels; // row after row from the top
    platform::COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Runs `command`, which must write a PNM picture to standard output, and reads the picture.
// False when the command fails.
bool DecodeWithTool(const std::string& command, RgbImage& image);
// A netpbm file as an RGB picture.
RgbImage ReadRgbPnm(const std::string& path);

// True when the program is on the path.
bool HaveTool(const std::string& program);

// Quotes a path for the shell.
std::string Quoted(const std::string& path);

// The bytes as the shared helpers' strings.
inline std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
inline std::vector<std::uint8_t> AsBytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// Owns the page chain a multi-page reader returned.
struct Chain {
    app::CDibImage* first = nullptr;
    ~Chain() { app::FreeDibImageChain(first); }
    int Count() const
    {
        int n = 0;
        for (app::CDibImage* p = first; p; p = p->GetNextPage())
            ++n;
        return n;
    }
};

// Every pixel of the DIB equals the decoded picture's pixel.
::testing::AssertionResult SamePixels(platform::HGLOBAL dib, const RgbImage& image);

} // namespace testsupport
