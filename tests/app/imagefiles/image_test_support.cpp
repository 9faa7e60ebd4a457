// Shared by the image file tests.
#include "image_test_support.h"

#include "app/image/PackedDib.h"
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace testsupport {

// Brings a reference picture and a decoded DIB to the same form, top-down RGB bytes, so that tests
// can compare them sample by sample. ReadPnm parses a netpbm file with NextToken and PnmRgb scales
// its samples to 8 bits, while DibToRgb unpacks a locked DIB through ExpandRle or the mask
// helpers. MaxDifference then reduces the two lists to one number to hold against a tolerance. Bad
// references are reported through gtest where they are read. A Handle owns its DIB and frees it
// here, so the raw handle must not outlive it.
Handle::~Handle()
{
    app::FreeGlobalHandle(h);
}

std::string Fixture(const std::string& name)
{
    return std::string(TESS_TEST_DATA) + "/imagefiles/" + name;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so callers that
// compare two reads should check a size as well.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream closes on return, so a reader called next sees the whole file. Existing content is
// replaced.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// Takes the single whitespace byte after the token and no more. Binary samples begin right after
// that byte, so reading ahead would shift the picture. An empty result means the stream has ended.
std::string NextToken(std::istream& in)
{
    std::string token;
    char c;
    while (in.get(c)) {
        if (c == '#') {
            std::string rest;
            std::getline(in, rest);
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!token.empty())
                break;
            continue;
        }
        token += c;
    }
    return token;
}

} // namespace

Pnm ReadPnm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Pnm pnm;
    std::string magic = NextToken(in);
    if (magic == "P7") {
        // An empty key stops the loop at the end of a file that has no ENDHDR.
        for (std::string key = NextToken(in); !key.empty() && key != "ENDHDR"; key = NextToken(in)) {
            if (key == "WIDTH")
                pnm.width = std::stoi(NextToken(in));
            else if (key == "HEIGHT")
                pnm.height = std::stoi(NextToken(in));
            else if (key == "DEPTH")
                pnm.depth = std::stoi(NextToken(in));
            else if (key == "MAXVAL")
                pnm.maxval = std::stoi(NextToken(in));
            else
                NextToken(in);
        }
    } else if (magic == "P6" || magic == "P5") {
        pnm.width = std::stoi(NextToken(in));
        pnm.height = std::stoi(NextToken(in));
        pnm.maxval = std::stoi(NextToken(in));
        pnm.depth = magic == "P6" ? 3 : 1;
    } else if (magic == "P4") {
        // Bitmaps become grey samples: a set bit is black.
        pnm.width = std::stoi(NextToken(in));
        pnm.height = std::stoi(NextToken(in));
        pnm.maxval = 255;
        pnm.depth = 1;
        // Rows are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes, and pixel 9
        // is bit 6 of the second.
        std::size_t rowBytes = (std::size_t(pnm.width) + 7) / 8;
        std::vector<char> row(rowBytes);
        for (int y = 0; y < pnm.height && in.read(row.data(), std::streamsize(rowBytes)); ++y)
            for (int x = 0; x < pnm.width; ++x)
                pnm.samples.push_back((row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255);
        // The row loop stops at the first incomplete row, so a short file shows up as too few
        // samples.
        EXPECT_EQ(pnm.samples.size(), std::size_t(pnm.width) * pnm.height) << path << " is short";
        return pnm;
    } else {
        ADD_FAILURE() << path << ": not a P4, P5, P6 or P7 file";
        return pnm;
    }
    std::size_t count = std::size_t(pnm.width) * pnm.height * pnm.depth;
    pnm.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        int high = in.get();
        // 16-bit samples are stored high byte first. The high byte is read in its own statement,
        // which fixes the order of the two reads.
        pnm.samples[i] = pnm.maxval > 255 ? std::uint16_t((high << 8) | in.get()) : std::uint16_t(high);
    }
    // Reading exactly the last byte leaves the stream good, and one missing byte does not.
    EXPECT_TRUE(in.good()) << path << " is short";
    return pnm;
}

// A maxval of 65535 turns 32768 into (8355840 + 32767) / 65535 = 128, and a maxval of 255 returns
// the sample unchanged. The maxval must not be zero.
std::uint8_t PnmSample8(const Pnm& pnm, std::size_t index)
{
    unsigned v = pnm.samples[index];
    if (pnm.maxval > 255) // rounded to the nearest 8-bit level
        return std::uint8_t((v * 255 + unsigned(pnm.maxval) / 2) / unsigned(pnm.maxval));
    return std::uint8_t(v * 255 / unsigned(pnm.maxval));
}

std::vector<std::uint8_t> PnmRgb(const Pnm& pnm)
{
    std::vector<std::uint8_t> rgb;
    for (std::size_t p = 0; p < std::size_t(pnm.width) * pnm.height; ++p) {
        for (int c = 0; c < 3; ++c) {
            // Grey references repeat their one sample in all three channels. With four samples per
            // pixel the fourth is passed over: green of pixel 2 is sample 2 * 4 + 1 = 9.
            int channel = pnm.depth >= 3 ? c : 0;
            rgb.push_back(PnmSample8(pnm, p * pnm.depth + channel));
        }
    }
    return rgb;
}

int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    // 256 is more than two bytes can differ, so a size mismatch fails every tolerance up to 255.
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

namespace {

// Expands RLE4 or RLE8 data into one index per pixel, rows bottom-up.
std::vector<std::uint8_t> ExpandRle(const std::uint8_t* data, std::size_t size, int width, int height, bool four)
{
    // Zero filling gives index 0 to pixels that a delta, an early line end or short data skips.
    std::vector<std::uint8_t> indices(std::size_t(width) * height, 0);
    int x = 0, y = 0;
    std::size_t i = 0;
    auto put = [&](int value) {
        // Pixels outside the picture are dropped, but x still advances, so an overlong run cannot
        // spill into the next row.
        if (x < width && y < height)
            indices[std::size_t(y) * width + x] = std::uint8_t(value);
        ++x;
    };
    while (i + 1 < size && y < height) {
        int count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            // An RLE4 run alternates the two nibbles, high one first: count 3 with value 0x12
            // gives 1, 2, 1.
            for (int k = 0; k < count; ++k)
                put(four ? (k % 2 ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= size)
                break;
            // A delta moves right and towards later rows, which lie higher in the picture because
            // rows run bottom-up.
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else {
            int bytes = four ? (value + 1) / 2 : value;
            for (int k = 0; k < value && i + (four ? k / 2 : k) < size; ++k)
                put(four ? (k % 2 ? data[i + k / 2] & 15 : data[i + k / 2] >> 4) : data[i + k]);
            // Literal runs are padded to an even byte count: five RLE4 pixels fill 3 bytes and
            // take 4.
            i += bytes + (bytes & 1);
        }
    }
    return indices;
}

int MaskShift(std::uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a field of any width to 0..255 with rounding: under mask 0x7C00 the shift is 10 and the
// maximum 31, so a field of 16 becomes (4080 + 15) / 31 = 132. An empty mask gives 0 and avoids
// dividing by zero.
std::uint8_t MaskValue(std::uint32_t pixel, std::uint32_t mask)
{
    if (!mask)
        return 0;
    int shift = MaskShift(mask);
    std::uint32_t max = mask >> shift;
    return std::uint8_t((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

} // namespace

std::vector<std::uint8_t> DibToRgb(platform::HGLOBAL dib, int* widthOut, int* heightOut)
{
    using namespace platform;
    GlobalLockGuard lock(dib);
    std::vector<std::uint8_t> rgb;
    if (!lock)
        return rgb;
    BITMAPINFOHEADER h;
    std::memcpy(&h, lock.data(), sizeof h);
    // A 12-byte header lays out its fields differently, so the values below would be misread.
    if (h.biSize == 12) {
        ADD_FAILURE() << "core header in a DIB from the reader";
        return rgb;
    }
    int width = h.biWidth, height = h.biHeight, bits = h.biBitCount;
    if (widthOut)
        *widthOut = width;
    if (heightOut)
        *heightOut = height;
    const std::uint8_t* p = lock.bytes() + h.biSize;
    std::uint32_t masks[3] = { 0, 0, 0 };
    if (h.biCompression == BI_BITFIELDS) {
        // A 40-byte header is followed by the three masks, which then push the colour table back
        // by 12 bytes. Longer headers hold the masks inside themselves at offset 40.
        std::memcpy(masks, h.biSize == 40 ? p : lock.bytes() + 40, 12);
        if (h.biSize == 40)
            p += 12;
    } else if (bits == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bits == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    // A stated colour count counts at any depth, since the pixels start after that table. Zero
    // means a full table up to 8 bits, so 4 bits give 16 entries of 4 bytes.
    int colours = h.biClrUsed ? int(h.biClrUsed) : (bits <= 8 ? 1 << bits : 0);
    const auto* table = reinterpret_cast<const RGBQUAD*>(p);
    const std::uint8_t* pixels = p + colours * 4;
    std::size_t rowBytes = std::size_t(DibRowBytes(width, bits));
    std::vector<std::uint8_t> indices;
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4)
        indices = ExpandRle(pixels, h.biSizeImage, width, height, h.biCompression == BI_RLE4);
    for (int top = 0; top < height; ++top) {
        // DIB rows are stored bottom-up, so the last stored row comes out first.
        int y = height - 1 - top;
        const std::uint8_t* row = pixels + rowBytes * y;
        for (int x = 0; x < width; ++x) {
            std::uint8_t r, g, b;
            if (!indices.empty() || bits <= 8) {
                int index = !indices.empty() ? indices[std::size_t(y) * width + x]
                    : bits == 8              ? row[x]
                    : bits == 4              ? (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4)
                                             : (row[x / 8] >> (7 - x % 8)) & 1;
                r = table[index].rgbRed, g = table[index].rgbGreen, b = table[index].rgbBlue;
            } else if (bits == 24) {
                b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
            } else {
                std::uint32_t v = 0;
                // Copying only the pixel's own bytes leaves the upper half of v zero at 16 bits
                // and needs no alignment.
                std::memcpy(&v, row + x * (bits / 8), bits / 8);
                r = MaskValue(v, masks[0]), g = MaskValue(v, masks[1]), b = MaskValue(v, masks[2]);
            }
            rgb.insert(rgb.end(), { r, g, b });
        }
    }
    return rgb;
}

} // namespace testsupport
