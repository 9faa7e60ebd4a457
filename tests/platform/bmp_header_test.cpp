// The BMP file header made from a packed DIB's own header, and a file made with it read back by
// an independent decoder (ImageMagick).
#include "platform/bmp.h"

#include "../support/command_output.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

using namespace platform;

namespace {

// A header of the given size with the information fields set and the rest zero.
std::vector<std::uint8_t> infoHeader(DWORD size, LONG width, LONG height, WORD bitCount, DWORD compression = BI_RGB,
    DWORD sizeImage = 0, DWORD colorsUsed = 0)
{
    std::vector<std::uint8_t> bytes(size);
    BITMAPINFOHEADER h {};
    h.biSize = size;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = compression;
    h.biSizeImage = sizeImage;
    h.biClrUsed = colorsUsed;
    std::memcpy(bytes.data(), &h, std::min<std::size_t>(size, sizeof h));
    return bytes;
}

std::vector<std::uint8_t> coreHeader(WORD width, WORD height, WORD bitCount)
{
    BITMAPCOREHEADER h { sizeof(BITMAPCOREHEADER), width, height, 1, bitCount };
    std::vector<std::uint8_t> bytes(sizeof h);
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

std::vector<std::uint8_t> withProfile(std::vector<std::uint8_t> header, DWORD offset, DWORD size)
{
    std::memcpy(header.data() + 112, &offset, 4);
    std::memcpy(header.data() + 116, &size, 4);
    return header;
}

bool haveImageMagick()
{
    return !testsupport::CommandOutput("command -v convert 2>/dev/null").empty();
}

} // namespace

TEST(BmpFileHeader, SizesComeFromTheDibHeader)
{
    const struct {
        const char* what;
        std::vector<std::uint8_t> header;
        DWORD bitsOffset, imageSize;
    } cases[] = {
        {"4-bit 10 x 3, full table", infoHeader(40, 10, 3, 4), 104, 128},
        {"8-bit, two colours used", infoHeader(40, 5, 2, 8, BI_RGB, 0, 2), 48, 48 + 8 * 2},
        {"24-bit top-down", infoHeader(40, 3, -2, 24), 40, 40 + 12 * 2},
        {"32-bit with masks behind the header", infoHeader(40, 2, 2, 32, BI_BITFIELDS), 52, 52 + 16},
        {"108-byte header keeps its masks inside", infoHeader(108, 2, 2, 32, BI_BITFIELDS), 108, 108 + 16},
        {"run-length with its stated size", infoHeader(40, 8, 8, 8, BI_RLE8, 300), 1064, 1364},
        {"run-length without a stated size", infoHeader(40, 8, 8, 8, BI_RLE8), 1064, 0},
        {"core header, 3-byte table", coreHeader(5, 2, 8), 12 + 768, 12 + 768 + 8 * 2},
        {"core header, 24-bit", coreHeader(3, 1, 24), 12, 12 + 12},
        {"124-byte header, profile behind the rows", withProfile(infoHeader(124, 2, 2, 24), 148, 20), 124, 148 + 20},
        {"124-byte header, profile before the rows", withProfile(infoHeader(124, 2, 2, 24), 124, 20), 144, 124 + 20 + 16},
        {"unknown header size", infoHeader(56, 2, 2, 32, BI_BITFIELDS), 0, 0},
        {"colour count past any file", infoHeader(40, 2, 2, 8, BI_RGB, 0, 0x40000000), 0, 0},
        {"rows past any file", infoHeader(40, 0x7FFFFFFF, 0x7FFFFFFF, 32), 40, 0},
        {"negative width", infoHeader(40, -4, 2, 24), 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BmpBitsOffset(c.header.data()), c.bitsOffset);
        EXPECT_EQ(BmpImageSize(c.header.data()), c.imageSize);
        BITMAPFILEHEADER file { 1, 2, 3, 4, 5 };
        const int made = MakeBmpFileHeader(c.header.data(), &file);
        EXPECT_EQ(made, c.bitsOffset != 0 && c.imageSize != 0 ? 1 : 0);
        // The fields are read through unary + as packed fields cannot bind to references.
        if (made) {
            EXPECT_EQ(+file.bfType, 0x4D42);
            EXPECT_EQ(+file.bfSize, c.imageSize + 14);
            EXPECT_EQ(+file.bfReserved1, 0);
            EXPECT_EQ(+file.bfReserved2, 0);
            EXPECT_EQ(+file.bfOffBits, c.bitsOffset + 14);
        } else {
            EXPECT_EQ(+file.bfType, 1) << "a refused header leaves the output alone";
        }
    }
}

TEST(BmpFileHeader, HeaderAndPackedDibMakeAFileImageMagickReads)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempDir dir;
    // A 4-bit 3 x 2 picture with a 16-entry table and a 24-bit 3 x 2 one, rows bottom-up. The
    // expected top row comes first in ImageMagick's output.
    const struct {
        const char* name;
        std::vector<std::uint8_t> dib;
        std::vector<std::uint8_t> rgbTopDown;
    } pictures[] = {
        {"four.bmp",
            [] {
                std::vector<std::uint8_t> dib = infoHeader(40, 3, 2, 4);
                std::vector<std::uint8_t> table(16 * 4, 0);
                // Entries 1, 2, 3 red, green, blue (stored blue, green, red, reserved).
                const std::uint8_t colours[3][4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
                for (int i = 0; i < 3; ++i)
                    std::memcpy(&table[4 * (i + 1)], colours[i], 4);
                dib.insert(dib.end(), table.begin(), table.end());
                const std::uint8_t rows[] = {0x12, 0x30, 0, 0, 0x32, 0x10, 0, 0}; // bottom row 1 2 3, top 3 2 1
                dib.insert(dib.end(), std::begin(rows), std::end(rows));
                return dib;
            }(),
            {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}},
        {"twentyfour.bmp",
            [] {
                std::vector<std::uint8_t> dib = infoHeader(40, 3, 2, 24);
                const std::uint8_t rows[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0, // bottom
                    1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
                dib.insert(dib.end(), std::begin(rows), std::end(rows));
                return dib;
            }(),
            {3, 2, 1, 6, 5, 4, 9, 8, 7, 30, 20, 10, 60, 50, 40, 90, 80, 70}},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        BITMAPFILEHEADER file {};
        ASSERT_EQ(MakeBmpFileHeader(p.dib.data(), &file), 1);
        ASSERT_EQ(+file.bfSize, p.dib.size() + sizeof file);
        const std::string path = dir.file(p.name);
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(&file), sizeof file);
            out.write(reinterpret_cast<const char*>(p.dib.data()), std::streamsize(p.dib.size()));
        }
        EXPECT_EQ(testsupport::CommandOutput("identify -format '%w %h' '" + path + "' 2>&1"), "3 2");
        const std::string rgb = testsupport::CommandOutput("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
        EXPECT_EQ(std::vector<std::uint8_t>(rgb.begin(), rgb.end()), p.rgbTopDown);
    }
}
