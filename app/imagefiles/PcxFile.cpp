// DCX reading over the shared PCX pieces (platform/pcx.h). Files are read whole into memory; every
// count taken from a file is checked against what the file can hold before memory is set aside for it.
#include "app/imagefiles/PcxFile.h"

#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/PageChain.h"
#include "platform/codecdib.h"
#include "platform/files.h"
#include "platform/pcx.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace app {

using namespace platform;

namespace {

constexpr std::uint32_t kDcxIdentifier = 987654321;
constexpr int kDcxMaxPages = 1023;
std::uint32_t Get32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

void SetEntry(RGBQUAD* table, int index, const std::uint8_t* rgb)
{
    table[index] = RGBQUAD { rgb[2], rgb[1], rgb[0], 0 };
}

// --- DCX pages.

// A page's layout as far as the page decoder converts it.
struct DcxLayout {
    bool trueColour = false;
    int depth = 0; // of the page's DIB: 8 or 24
    int colours = 0;
};

bool DcxLayoutOf(const PcxHeader& h, DcxLayout& layout)
{
    const int bits = h.bitsPerPixel * h.planes;
    layout.trueColour = h.bitsPerPixel >= 8 && h.planes != 1;
    if (layout.trueColour) {
        if (h.bitsPerPixel != 8 || (h.planes != 3 && h.planes != 4))
            return false;
    } else if (h.planes == 1) {
        if (h.bitsPerPixel != 1 && h.bitsPerPixel != 2 && h.bitsPerPixel != 4 && h.bitsPerPixel != 8)
            return false;
    } else if (h.bitsPerPixel != 1 || h.planes < 2 || h.planes > 8) {
        return false;
    }
    layout.depth = bits <= 8 ? 8 : 24;
    layout.colours = 16;
    if ((h.bitsPerPixel != 8 || h.planes == 1) && (h.version == 3 || h.version == 5 || bits == 1))
        layout.colours = 1 << bits;
    return true;
}

// One page at `offset`: a new image, or null for a page that cannot be read. `budget` is what the
// file's bytes may still decode to: pages are apart in a sound file, so a table that names the
// same data again and again cannot make the reader decode far more than the file could hold.
std::unique_ptr<CDibImage> ReadDcxPage(const std::string& data, std::size_t offset, PcxHeader& h, std::uint64_t& budget)
{
    DcxLayout layout;
    if (!ParsePcxHeader(data, offset, h) || h.manufacturer != 10 || !DcxLayoutOf(h, layout)
        || std::int64_t(h.width) * h.height > kMaxPicturePixels
        || std::size_t(h.bytesPerLine) < PcxBytesFor(h.width, h.bitsPerPixel))
        return nullptr;
    const std::size_t lineLength = std::size_t(h.bytesPerLine) * h.planes;
    const std::uint64_t total = std::uint64_t(lineLength) * h.height;
    if (!PcxDataCanHold(data, offset + kPcxHeaderSize, total) || total > budget)
        return nullptr;
    budget -= total;
    std::vector<std::uint8_t> pixels(total);
    PcxRuns runs(data, offset + kPcxHeaderSize, true);
    if (!runs.Fill(pixels.data(), pixels.size()))
        return nullptr;

    std::uint8_t palette[768] = {};
    std::memcpy(palette, h.palette, 48);
    const int bits = h.bitsPerPixel * h.planes;
    if (!layout.trueColour && (h.version == 5 || bits == 1)) {
        if (bits == 1 && !HasTwoHeaderColours(h.palette)) {
            // Black and white, as a plain PCX file of one bit reads.
            std::memset(palette, 0, 3);
            std::memset(palette + 3, 255, 3);
        } else if (layout.colours > 16) {
            // A marker byte, then the colours.
            std::size_t at = runs.Position() + 1;
            if (at > data.size() || data.size() - at < std::size_t(layout.colours) * 3)
                return nullptr;
            std::memcpy(palette, data.data() + at, std::size_t(layout.colours) * 3);
        }
    }

    HGLOBAL dib = CreateDib(h.width, h.height, layout.depth);
    std::vector<std::uint8_t> alpha;
    {
        GlobalLockGuard lock(dib);
        if (!lock) {
            GlobalFree(dib);
            return nullptr;
        }
        void* header = lock.data();
        if (layout.depth == 8) {
            auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
            for (int i = 0; i < layout.colours; ++i)
                SetEntry(table, i, palette + 3 * i);
        }
        if (layout.trueColour && h.planes > 3)
            alpha.resize(std::size_t(h.width) * h.height);
        for (int y = 0; y < h.height; ++y) {
            const std::uint8_t* line = pixels.data() + std::size_t(y) * lineLength;
            std::uint8_t* row = DibPixelAddress(header, 0, y);
            for (int x = 0; x < h.width; ++x) {
                if (layout.trueColour) {
                    row[3 * x] = line[2 * std::size_t(h.bytesPerLine) + x];
                    row[3 * x + 1] = line[h.bytesPerLine + x];
                    row[3 * x + 2] = line[x];
                    if (!alpha.empty())
                        alpha[std::size_t(y) * h.width + x] = static_cast<std::uint8_t>(255 - line[3 * std::size_t(h.bytesPerLine) + x]);
                } else if (h.planes == 1) {
                    const int b = h.bitsPerPixel, perByte = 8 / b;
                    const int shift = 8 - b * (x % perByte + 1);
                    row[x] = static_cast<std::uint8_t>((line[x / perByte] >> shift) & ((1 << b) - 1));
                } else {
                    row[x] = static_cast<std::uint8_t>(PcxPlanarIndex(line, h.bytesPerLine, h.planes, x));
                }
            }
        }
    }
    std::unique_ptr<CDibImage> page = PageOf(dib);
    if (!page)
        return nullptr;
    if (!alpha.empty()) {
        if (!page->CreateAlpha(255))
            return nullptr;
        std::memcpy(page->GetAlphaBuffer(), alpha.data(), alpha.size());
    }
    return page;
}

// The page table's offsets: up to 1024 entries, ended by the first 0 or the end of the data.
std::optional<std::vector<std::uint32_t>> DcxPageTable(const std::string& data)
{
    if (data.size() < 4 || Get32(reinterpret_cast<const std::uint8_t*>(data.data())) != kDcxIdentifier)
        return std::nullopt;
    std::vector<std::uint32_t> offsets;
    for (std::size_t at = 4; offsets.size() < 1024 && data.size() - at >= 4; at += 4) {
        std::uint32_t offset = Get32(reinterpret_cast<const std::uint8_t*>(data.data()) + at);
        if (offset == 0)
            break;
        offsets.push_back(offset);
    }
    return offsets;
}

} // namespace

CDibImage* ReadDcxFile(const std::string& path, ImageDocument* document, int firstPageOnly)
{
    std::optional<std::string> data = ReadFileBytes(path);
    if (!data)
        return nullptr;
    std::optional<std::vector<std::uint32_t>> offsets = DcxPageTable(*data);
    if (!offsets || offsets->empty())
        return nullptr;
    PageChain chain;
    int resolutionX = 0, resolutionY = 0;
    bool stoppedEarly = false;
    std::uint64_t budget = data->size() * kPcxMaxExpansion;
    for (std::size_t i = 0; i < offsets->size() && i < std::size_t(kDcxMaxPages); ++i) {
        if (!chain.Empty() && firstPageOnly) {
            stoppedEarly = true;
            break;
        }
        PcxHeader h;
        std::unique_ptr<CDibImage> page = ReadDcxPage(*data, (*offsets)[i], h, budget);
        if (!page)
            return nullptr;
        resolutionX = h.resolutionX;
        resolutionY = h.resolutionY;
        page->SetDocument(document);
        chain.Append(std::move(page));
    }
    // The document changes only for a file that was read.
    if (document) {
        document->m_resolutionX = resolutionX;
        document->m_resolutionY = resolutionY;
        if (!stoppedEarly)
            document->m_pageCount = chain.Count();
    }
    return chain.Release();
}

bool ReadDcxSize(const std::string& path, std::int32_t size[2])
{
    std::optional<std::string> data = ReadFileBytes(path);
    if (!data)
        return false;
    std::optional<std::vector<std::uint32_t>> offsets = DcxPageTable(*data);
    PcxHeader h;
    if (!offsets || offsets->empty() || !ParsePcxHeader(*data, offsets->front(), h) || h.manufacturer != 10)
        return false;
    size[0] = h.width;
    size[1] = h.height;
    return true;
}

} // namespace app
