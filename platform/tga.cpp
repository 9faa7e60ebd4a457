// TGA reading and writing, shared by both programs. The file is read whole; a file that ends before its last pixel is
// refused rather than shown with made-up pixels.
#include "platform/tga.h"

#include "platform/codecdib.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace platform {

namespace {

constexpr std::size_t kHeaderSize = 18;
// A run packet of two bytes gives up to 128 one-byte pixels.
constexpr std::uint64_t kMaxExpansion = 128;

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A 5-bit component in 8 bits: floor(c * 255 / 31).
std::uint8_t Expand5(unsigned c) { return static_cast<std::uint8_t>((c & 31) * 255 / 31); }

// Blue, green, red of a 16-bit value (blue in bits 0-4, green 5-9, red 10-14).
void Expand16(std::uint16_t v, std::uint8_t* bgr)
{
    bgr[0] = Expand5(v);
    bgr[1] = Expand5(v >> 5);
    bgr[2] = Expand5(v >> 10);
}

} // namespace

const std::uint8_t* CTga::ReadPixel(int bytes)
{
    if (m_compressed) {
        if (m_runLeft > 0) {
            --m_runLeft;
            return m_runPixel;
        }
        if (--m_rawLeft < 0) {
            if (m_pos >= m_size)
                return nullptr;
            std::uint8_t header = m_data[m_pos++];
            if (header & 0x80) {
                m_runLeft = header & 0x7F;
                m_rawLeft = 0;
            } else {
                m_rawLeft = header & 0x7F;
            }
        }
    }
    if (m_size - m_pos < std::size_t(bytes))
        return nullptr;
    std::memcpy(m_runPixel, m_data + m_pos, std::size_t(bytes));
    m_pos += std::size_t(bytes);
    return m_runPixel;
}

bool CTga::ReadIndexRow(std::uint8_t* row, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = ReadPixel(1);
        if (!p)
            return false;
        row[i] = *p;
    }
    return true;
}

bool CTga::ReadRgbRow(std::uint8_t* row, int width, int bytes)
{
    for (int x = 0; x < width; ++x, row += 3) {
        const std::uint8_t* p = ReadPixel(bytes);
        if (!p)
            return false;
        std::memcpy(row, p, 3);
    }
    return true;
}

bool CTga::ReadRgb16Row(std::uint8_t* row, int width)
{
    for (int x = 0; x < width; ++x, row += 3) {
        const std::uint8_t* p = ReadPixel(2);
        if (!p)
            return false;
        Expand16(Get16(p), row);
    }
    return true;
}

HGLOBAL CTga::Read(const std::string& path, ContinueFlag continueFlag)
{
    std::optional<std::string> file = ReadFileBytes(path);
    if (!file || file->size() < kHeaderSize)
        return nullptr;
    m_data = reinterpret_cast<const std::uint8_t*>(file->data());
    m_size = file->size();
    const std::uint8_t* h = m_data;
    const int idLength = h[0], mapType = h[1];
    int imageType = h[2];
    const int mapFirst = Get16(h + 3), mapLength = Get16(h + 5), mapEntryBits = h[7];
    const int width = Get16(h + 12), height = Get16(h + 14), descriptor = h[17];
    int pixelDepth = h[16] == 15 ? 16 : h[16];

    // Only the depths the format defines: anything else would need a layout of its own.
    if (pixelDepth != 1 && pixelDepth != 4 && pixelDepth != 8 && pixelDepth != 16 && pixelDepth != 24
        && pixelDepth != 32)
        return nullptr;
    const int dibDepth = pixelDepth > 8 ? 24 : pixelDepth;
    const int bytesPerPixel = pixelDepth < 8 ? 1 : pixelDepth / 8;
    const int itemsPerRow = pixelDepth == 1 ? (width + 7) / 8 : pixelDepth == 4 ? (width + 1) / 2 : width;
    if (mapType > 1 || (descriptor & 0xC0) != 0 || width == 0 || height == 0
        || std::int64_t(width) * height > kMaxPicturePixels)
        return nullptr;
    m_compressed = 0;
    m_rawLeft = m_runLeft = 0;
    if (imageType > 8) {
        m_compressed = 1;
        imageType -= 8;
    }
    const bool typeFits = (imageType == 1 && bytesPerPixel == 1 && mapType == 1)
        || (imageType == 2 && bytesPerPixel >= 2) || (imageType == 3 && bytesPerPixel == 1);
    if (!typeFits)
        return nullptr;
    m_pos = kHeaderSize + std::size_t(idLength);

    // The colour map: at most 256 entries from entry 0, of 16 or 24 bits.
    if (mapLength == 0 ? mapType == 1 : (mapLength > 256 || mapFirst != 0 || (mapEntryBits != 16 && mapEntryBits != 24)))
        return nullptr;
    const std::size_t mapStart = m_pos;
    const int entryBytes = mapEntryBits / 8;
    m_pos += std::size_t(mapLength) * entryBytes;
    if (m_pos > m_size)
        return nullptr;
    const std::uint64_t items = std::uint64_t(itemsPerRow) * height;
    const std::uint64_t left = m_size - m_pos;
    if (m_compressed ? items > left * kMaxExpansion : items * bytesPerPixel > left)
        return nullptr;

    HGLOBAL dib = NewCodecDib(width, height, dibDepth);
    bool complete = false;
    if (GlobalLockGuard lock(dib); lock) {
        void* header = lock.data();
        auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
        const int tableSize = dibDepth <= 8 ? 1 << dibDepth : 0;
        // Entries beyond the table of a 1 or 4-bit picture have no pixel that could show them.
        for (int i = 0; i < std::min(mapLength, tableSize); ++i) {
            const std::uint8_t* e = m_data + mapStart + std::size_t(i) * entryBytes;
            std::uint8_t bgr[3];
            if (entryBytes == 2)
                Expand16(Get16(e), bgr);
            else
                std::memcpy(bgr, e, 3);
            table[i] = RGBQUAD { bgr[0], bgr[1], bgr[2], 0 };
        }
        if (imageType == 3) {
            // A grey ramp over the table's entries (i, i, i for 8 bits).
            for (int i = 0; i < tableSize; ++i) {
                auto v = static_cast<std::uint8_t>(i * 255 / (tableSize - 1));
                table[i] = RGBQUAD { v, v, v, 0 };
            }
        }
        complete = true;
        for (int y = 0; y < height && complete; ++y) {
            if (continueFlag.Stopped()) {
                complete = false;
                break;
            }
            std::uint8_t* row = CodecDibRow(header, (descriptor & 0x20) ? y : height - 1 - y);
            if (imageType != 2)
                complete = ReadIndexRow(row, itemsPerRow);
            else if (bytesPerPixel == 2)
                complete = ReadRgb16Row(row, width);
            else
                complete = ReadRgbRow(row, width, bytesPerPixel);
        }
    }
    m_data = nullptr;
    if (!complete) {
        GlobalFree(dib);
        return nullptr;
    }
    return dib;
}

int WriteTgaFile(const std::string& path, HGLOBAL dib)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsPlainCodecDib(lock.data(), GlobalSize(dib)))
        return 1;
    const void* header = lock.data();
    const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
    const int bitCount = info->biBitCount;
    const int width = info->biWidth, height = info->biHeight;
    std::string out(kHeaderSize, '\0');
    const int entries = bitCount <= 8 ? 1 << bitCount : 0;
    if (entries) {
        out[1] = 1;
        out[2] = 1;
        out[5] = static_cast<char>(entries);
        out[6] = static_cast<char>(entries >> 8);
        out[7] = 24;
    } else {
        out[2] = 2;
    }
    out[12] = static_cast<char>(width);
    out[13] = static_cast<char>(width >> 8);
    out[14] = static_cast<char>(height);
    out[15] = static_cast<char>(height >> 8);
    // Colour-mapped pixels are whole bytes to other readers, which refuse packed 1- and 4-bit
    // pixels: such a picture keeps its 2 or 16 colours and is written with an index a byte.
    out[16] = static_cast<char>(entries ? 8 : 24);
    out[17] = 0x20;
    const auto* table = reinterpret_cast<const RGBQUAD*>(static_cast<const std::uint8_t*>(header) + info->biSize);
    const int tableEntries = static_cast<int>(CodecDibColors(header));
    for (int i = 0; i < entries; ++i) {
        if (i >= tableEntries) {
            out.append(3, '\0'); // a short table's missing entries are black
            continue;
        }
        out.push_back(static_cast<char>(table[i].rgbBlue));
        out.push_back(static_cast<char>(table[i].rgbGreen));
        out.push_back(static_cast<char>(table[i].rgbRed));
    }
    const std::size_t rowBytes = (std::size_t(width) * bitCount + 7) / 8;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = CodecDibRow(header, y);
        if (bitCount >= 8) {
            out.append(reinterpret_cast<const char*>(row), rowBytes);
            continue;
        }
        const unsigned mask = (1u << bitCount) - 1;
        for (int x = 0; x < width; ++x) {
            const std::size_t bit = std::size_t(x) * bitCount;
            out.push_back(static_cast<char>((row[bit / 8] >> (8 - bitCount - bit % 8)) & mask));
        }
    }
    return WriteFileReplacing(path, out) ? 0 : 1;
}

} // namespace platform
