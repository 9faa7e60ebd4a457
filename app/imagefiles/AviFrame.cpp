// RIFF/AVI walker for the first video frame.
#include "app/imagefiles/AviFrame.h"

#include "app/image/PackedDib.h"
#include "app/imagefiles/JpegFile.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace app {

namespace {

using platform::BITMAPINFOHEADER;

// Frames larger than this are no thumbnail material.
constexpr std::uint32_t kMaxFrameBytes = 256u << 20;
constexpr int kMaxFrameSide = 16384;
constexpr int kMaxListDepth = 4;

constexpr std::uint32_t fourcc(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8
        | std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Reads `n` bytes at `offset`; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, void* into, std::size_t n)>;

struct VideoStream {
    int index = -1; // position among all streams
    std::uint32_t handler = 0;
    std::vector<std::uint8_t> format; // the 'strf' bytes: BITMAPINFOHEADER and colour table
};

class AviWalker {
public:
    AviWalker(ReadAt read, std::uint64_t size)
        : m_read(std::move(read))
        , m_size(size)
    {
    }

    platform::HGLOBAL FirstFrame()
    {
        std::uint8_t head[12];
        if (!m_read(0, head, 12) || le32(head) != fourcc("RIFF") || le32(head + 8) != fourcc("AVI "))
            return nullptr;
        const std::uint64_t end = std::min<std::uint64_t>(m_size, 8 + std::uint64_t(le32(head + 4)));
        if (!walk(12, end, 0, false) || !m_frameSize)
            return nullptr;
        return decode();
    }

private:
    // Walks the chunks of [begin, end); stops early once the first frame is found.
    bool walk(std::uint64_t begin, std::uint64_t end, int depth, bool inMovie)
    {
        if (depth > kMaxListDepth)
            return false;
        std::uint64_t at = begin;
        while (at + 8 <= end && !m_frameSize) {
            std::uint8_t chunk[12];
            if (!m_read(at, chunk, 8))
                return false;
            const std::uint32_t id = le32(chunk);
            const std::uint64_t size = le32(chunk + 4);
            const std::uint64_t body = at + 8;
            if (size > end - body)
                return false; // a chunk that claims more than its list holds
            if (id == fourcc("LIST") && size >= 4) {
                if (!m_read(body, chunk + 8, 4))
                    return false;
                const std::uint32_t type = le32(chunk + 8);
                if (type == fourcc("strl")) {
                    ++m_streamCount;
                    m_inVideoList = false;
                }
                if (!walk(body + 4, body + size, depth + 1, inMovie || type == fourcc("movi")))
                    return false;
            } else if (id == fourcc("strh") && size >= 8) {
                if (!m_read(body, chunk, 8))
                    return false;
                if (le32(chunk) == fourcc("vids") && m_video.index < 0) {
                    m_video.index = m_streamCount - 1;
                    m_video.handler = le32(chunk + 4);
                    m_inVideoList = true;
                }
            } else if (id == fourcc("strf") && m_inVideoList && m_video.format.empty()) {
                if (size < sizeof(BITMAPINFOHEADER) || size > 4096)
                    return false;
                m_video.format.resize(size);
                if (!m_read(body, m_video.format.data(), size))
                    return false;
            } else if (inMovie && m_video.index >= 0 && isFrameOf(id, m_video.index) && size > 0) {
                m_frameOffset = body;
                m_frameSize = size;
            }
            at = body + size + (size & 1); // chunks are padded to even sizes
        }
        return true;
    }

    // "NNdb" (uncompressed) or "NNdc" (compressed) of stream NN.
    static bool isFrameOf(std::uint32_t id, int stream)
    {
        const char c0 = char(id & 0xFF), c1 = char((id >> 8) & 0xFF);
        const char t0 = char((id >> 16) & 0xFF), t1 = char((id >> 24) & 0xFF);
        if (c0 < '0' || c0 > '9' || c1 < '0' || c1 > '9' || t0 != 'd' || (t1 != 'b' && t1 != 'c'))
            return false;
        return (c0 - '0') * 10 + (c1 - '0') == stream;
    }

    platform::HGLOBAL decode()
    {
        if (m_video.format.empty() || m_frameSize > kMaxFrameBytes)
            return nullptr;
        BITMAPINFOHEADER header;
        std::memcpy(&header, m_video.format.data(), sizeof header);
        // Room for a header in front of the frame, so that a frame already laid out as DIB bits
        // becomes a packed DIB where it lies.
        std::vector<std::uint8_t> packed(sizeof header + m_frameSize);
        const std::uint8_t* frame = packed.data() + sizeof header;
        if (!m_read(m_frameOffset, packed.data() + sizeof header, m_frameSize))
            return nullptr;
        const std::uint32_t compression = header.biCompression;
        if (compression == fourcc("MJPG") || compression == fourcc("mjpg") || m_video.handler == fourcc("MJPG")
            || m_video.handler == fourcc("mjpg"))
            return DecodeJpegMemory(frame, m_frameSize);
        if (compression != platform::BI_RGB)
            return nullptr;
        return uncompressed(header, packed);
    }

    platform::HGLOBAL uncompressed(const BITMAPINFOHEADER& header, std::vector<std::uint8_t>& packed)
    {
        const std::uint8_t* frame = packed.data() + sizeof header;
        const std::size_t frameSize = packed.size() - sizeof header;
        const int width = header.biWidth;
        const std::int64_t storedHeight = header.biHeight;
        const int height = storedHeight < 0 ? int(std::min<std::int64_t>(-storedHeight, kMaxFrameSide + 1))
                                            : int(std::min<std::int64_t>(storedHeight, kMaxFrameSide + 1));
        const int bits = header.biBitCount;
        if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide
            || (bits != 8 && bits != 24 && bits != 32))
            return nullptr;
        const std::int64_t rowBytes = platform::DibRowBytes(width, bits);
        if (std::int64_t(frameSize) < rowBytes * height)
            return nullptr;
        if (bits == 24 && storedHeight > 0) {
            // Bottom-up 24-bit rows with no colour table are already the bits of a packed DIB.
            BITMAPINFOHEADER own {};
            own.biSize = sizeof own;
            own.biWidth = width;
            own.biHeight = height;
            own.biPlanes = 1;
            own.biBitCount = 24;
            own.biCompression = platform::BI_RGB;
            own.biSizeImage = std::uint32_t(rowBytes * height);
            std::memcpy(packed.data(), &own, sizeof own);
            return CopyFrameDib(packed.data(), packed.size());
        }
        const int outBits = bits == 8 ? 8 : 24;
        platform::HGLOBAL dib = CreateDib(width, height, outBits);
        if (!dib)
            return nullptr;
        auto* out = static_cast<std::uint8_t*>(platform::GlobalLock(dib));
        if (bits == 8) {
            // The colour table follows the header in the stream format; missing entries stay black.
            const std::size_t tableAt
                = header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > m_video.format.size()
                ? sizeof(BITMAPINFOHEADER)
                : header.biSize;
            const std::size_t available = (m_video.format.size() - tableAt) / 4;
            const std::size_t colours = std::min<std::size_t>(available, 256);
            std::memcpy(out + sizeof(BITMAPINFOHEADER), m_video.format.data() + tableAt, colours * 4);
        }
        std::uint8_t* bitsOut = DibBitsAddress(out);
        const std::int64_t outRow = platform::DibRowBytes(width, outBits);
        for (int y = 0; y < height; ++y) {
            // Stored rows run bottom-up unless the height was negative.
            const int sourceRow = header.biHeight < 0 ? height - 1 - y : y;
            const std::uint8_t* s = frame + rowBytes * sourceRow;
            std::uint8_t* d = bitsOut + outRow * y;
            if (bits == 32)
                for (int x = 0; x < width; ++x)
                    std::memcpy(d + 3 * x, s + 4 * x, 3);
            else
                std::memcpy(d, s, std::size_t(platform::DibRowBytes(width, bits)));
        }
        platform::GlobalUnlock(dib);
        return dib;
    }

    ReadAt m_read;
    std::uint64_t m_size;
    int m_streamCount = 0;
    bool m_inVideoList = false;
    VideoStream m_video;
    std::uint64_t m_frameOffset = 0;
    std::uint64_t m_frameSize = 0;
};

} // namespace

platform::HGLOBAL ReadAviFirstFrame(const std::uint8_t* data, std::size_t size)
{
    AviWalker walker(
        [data, size](std::uint64_t offset, void* into, std::size_t n) {
            if (offset > size || n > size - offset)
                return false;
            std::memcpy(into, data + offset, n);
            return true;
        },
        size);
    return walker.FirstFrame();
}

platform::HGLOBAL LoadAviFirstFrame(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    platform::HGLOBAL result = nullptr;
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t size = ftello(file);
        if (size > 0) {
            AviWalker walker(
                [file, size](std::uint64_t offset, void* into, std::size_t n) {
                    if (offset > std::uint64_t(size) || n > std::uint64_t(size) - offset)
                        return false;
                    return fseeko(file, off_t(offset), SEEK_SET) == 0 && std::fread(into, 1, n, file) == n;
                },
                std::uint64_t(size));
            result = walker.FirstFrame();
        }
    }
    std::fclose(file);
    return result;
}

platform::HGLOBAL CopyFrameDib(const void* packedDib, std::size_t available)
{
    if (!packedDib || available < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, packedDib, sizeof header);
    if (header.biSizeImage == 0 || header.biSizeImage > available - sizeof header)
        return nullptr;
    platform::HGLOBAL block
        = platform::GlobalAlloc(platform::GMEM_FIXED | platform::GMEM_ZEROINIT, sizeof header + header.biSizeImage);
    if (!block)
        return nullptr;
    auto* out = static_cast<std::uint8_t*>(platform::GlobalLock(block));
    std::memcpy(out, packedDib, sizeof header + header.biSizeImage);
    platform::GlobalUnlock(block);
    return block;
}

} // namespace app
