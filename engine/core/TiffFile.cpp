// The engine's TIFF entry points over the shared codec. A file's one image is a single full-size
// layer, so flattening it is the layer itself: an opaque layer covers its background whole, a
// layer with alpha lies on a clear canvas, and an indexed layer with alpha keeps the pixels of
// alpha 128 or more over the background colour's nearest entry.
#include "engine/core/TiffFile.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/JpegFile.h"
#include "engine/core/PixelRegions.h"
#include "engine/core/Services.h"
#include "platform/codecdib.h"
#include "platform/tiff.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

namespace {

// Reads a TIFF into an engine image or a bare packed DIB, and writes a DIB back out as a TIFF.
// Both reading routes open a platform reader and meet in DecodeFirstImage, which lets the codec
// push rows into a DibSink, closes the reader, then wraps the block, adds alpha and turns the
// result. The document route also moves profile, description, compression and resolution into the
// document's services, from where the writer takes them again. The DIB is locked while its pixels
// move and unlocked before it is freed or handed on.
constexpr int kPhotometricPalette = 3;
constexpr int kPhotometricRgb = 2;

// Decoded rows straight into a packed DIB (red and blue trade places on the way) and an alpha
// plane; extra samples into planes of their own.
class DibSink : public platform::TiffPixelSink {
public:
    // The layout is kept by reference, so it must outlive the row calls. A null alpha pointer
    // makes StoreRow skip alpha samples, and without wantExtras the plane list stays empty, so
    // StoreExtra refuses every channel.
    DibSink(void* header, const platform::TiffLayout& layout, std::uint8_t* alpha, bool wantExtras)
        : header_(header), layout_(layout), alpha_(alpha), wantExtras_(wantExtras)
    {
        extras.resize(wantExtras ? std::size_t(layout.extraChannels) : 0);
        for (auto& plane : extras)
            plane.assign(std::size_t(layout.width) * std::size_t(layout.height), 0);
    }
    void StoreRow(int x, int y, int count, const std::uint8_t* in) override
    {
        // A row or a start outside the picture is dropped whole; the DIB has no room for it.
        if (y < 0 || y >= layout_.height || x < 0 || x >= layout_.width)
            return;
        // Cuts off what runs past the right edge, as the padding of an edge tile does: in a
        // picture 100 wide, 64 pixels from x = 64 leave min(64, 36) = 36.
        count = std::min(count, layout_.width - x);
        std::uint8_t* row = platform::CodecDibRow(header_, y);
        std::uint8_t* alpha = alpha_ ? alpha_ + std::size_t(y) * std::size_t(layout_.width) + x : nullptr;
        // The source is interleaved: colour first, alpha straight after it. Stepping by the full
        // pixel size keeps the loop right with and without alpha.
        const int step = layout_.layerBytes;
        if (layout_.colorSamples == 3) {
            std::uint8_t* out = row + 3 * std::size_t(x);
            for (int i = 0; i < count; ++i, in += step, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                if (alpha)
                    alpha[i] = in[3];
            }
            return;
        }
        // Grey or palette index: one byte goes into the row as it is, and alpha, if any, is the
        // second sample.
        std::uint8_t* out = row + x;
        for (int i = 0; i < count; ++i, in += step) {
            out[i] = in[0];
            if (alpha)
                alpha[i] = in[1];
        }
    }
    bool WantsExtraChannels() const override { return wantExtras_; }
    // The function may be empty, and calling an empty std::function throws, hence the test first.
    bool Stopped() const override { return stopped && stopped(); }
    void StoreExtra(int channel, int x, int y, int count, const std::uint8_t* values) override
    {
        if (channel < 0 || std::size_t(channel) >= extras.size() || y < 0 || y >= layout_.height || x < 0
            || x >= layout_.width)
            return;
        // Cut at the right edge as in StoreRow. The planes have no row padding, so sample (x, y)
        // lies at y * width + x.
        count = std::min(count, layout_.width - x);
        std::memcpy(extras[std::size_t(channel)].data() + std::size_t(y) * std::size_t(layout_.width) + x, values,
            std::size_t(count));
    }

    // Public because DecodeFirstImage turns these planes and moves them out once the read is done.
    std::vector<std::vector<std::uint8_t>> extras;
    std::function<bool()> stopped;

private:
    // Borrowed from the caller's lock on the DIB; it may be used no longer than that lock is held.
    void* header_;
    const platform::TiffLayout& layout_;
    std::uint8_t* alpha_;
    bool wantExtras_;
};

// Finds the palette entry with the smallest squared RGB distance. For white against a map of black
// and white the distances are 195075 and 0, so the result is 1. A tie keeps the lower index, and
// an empty map gives 0.
int NearestEntry(const std::vector<std::uint8_t>& map, COLORREF colour)
{
    const int r = platform::GetRValue(colour), g = platform::GetGValue(colour), b = platform::GetBValue(colour);
    int best = 0;
    // -1 marks that nothing has been measured yet; real distances are 0 or more.
    long bestDistance = -1;
    for (std::size_t i = 0; i + 2 < map.size(); i += 3) {
        const long dr = map[i] - r, dg = map[i + 1] - g, db = map[i + 2] - b;
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = int(i / 3);
        }
    }
    return best;
}

// Runs before the pixels are decoded, so the document keeps these fields even when the decode then
// fails. Without services nothing is stored.
void KeepDocumentFields(const platform::TiffFileReader& reader, CImageDoc* document, DocumentServices* services)
{
    const platform::TiffFileFields f = reader.Fields();
    platform::NamedBlockStore* blocks = services ? services->DataBlocks(document) : nullptr;
    if (blocks && !f.iccProfile.empty())
        blocks->AddBlock(NewNamedDataBlock("tif_icc_profile", 0, std::uint32_t(f.iccProfile.size()),
            f.iccProfile.data(), kBlockBytes));
    if (services)
        services->SetTiffCompression(document, f.compression);
    // The stored size counts the closing zero, so the block can be read as a C string;
    // WriteTiffFile stops at that zero again.
    if (blocks && f.hasDescription)
        blocks->AddBlock(NewNamedDataBlock("comment", 1, std::uint32_t(f.description.size() + 1),
            f.description.c_str(), kBlockBytes));
    // Fractions are cut, not rounded: 72.9 is kept as 72.
    if (services && f.hasResolution)
        services->SetResolution(document, static_cast<int>(f.resolutionX), static_cast<int>(f.resolutionY));
}

// Turns rows or columns of the image, its alpha and the extra planes as the orientation tag says.
void Orient(CDibImage& image, int orientation, std::vector<std::vector<std::uint8_t>>& extras, int width, int height)
{
    // Value 2 mirrors left to right, 4 flips top to bottom, and 3 is a half turn, which is both
    // together.
    const bool mirror = orientation == 2 || orientation == 3;
    const bool flip = orientation == 3 || orientation == 4;
    if (mirror)
        image.FlipHorizontal();
    if (flip)
        image.FlipVertical();
    for (auto& plane : extras) {
        for (int y = 0; mirror && y < height; ++y)
            std::reverse(plane.begin() + std::ptrdiff_t(y) * width, plane.begin() + std::ptrdiff_t(y + 1) * width);
        // Swaps row y with row height - 1 - y over the upper half. With 5 rows that is 0 with 4
        // and 1 with 3, and row 2 stays; running over all rows would undo the flip.
        for (int y = 0; flip && y < height / 2; ++y)
            std::swap_ranges(plane.begin() + std::ptrdiff_t(y) * width, plane.begin() + std::ptrdiff_t(y + 1) * width,
                plane.begin() + std::ptrdiff_t(height - 1 - y) * width);
    }
}

// The opened file's first image, turned as its orientation says, with its samples past colour
// and alpha in `extras` when asked for; null when any pixel cannot be read.
std::unique_ptr<CDibImage> DecodeFirstImage(platform::TiffFileReader& reader, bool wantExtras,
    std::vector<std::vector<std::uint8_t>>& extras, const std::function<bool()>& stopped = {})
{
    const platform::TiffLayout& l = reader.Layout();
    // A file that goes through the codec's RGBA route counts as colour whatever its photometric
    // value, so a colour map is asked for only when the indices themselves are read.
    const bool indexed = !l.rgbaPath && l.photometric == kPhotometricPalette;
    const bool colour = l.rgbaPath || l.photometric == kPhotometricRgb;
    std::vector<std::uint8_t> map;
    if (indexed && !reader.Colormap(map))
        return nullptr;

    HGLOBAL dib = platform::NewCodecDib(l.width, l.height, colour ? 24 : 8, false);
    if (!dib)
        return nullptr;
    std::vector<std::uint8_t> alpha;
    bool read = false;
    // A plain pointer for use after the locked block below; it stays valid because the owning
    // pointer is declared out here too.
    DibSink* sinkSeen = nullptr;
    std::unique_ptr<DibSink> sink;
    {
        platform::GlobalLockGuard lock(dib);
        if (lock) {
            // The colour table starts right behind the info header. A 24-bit DIB has none there,
            // so the loop must not run for colour images.
            auto* table = reinterpret_cast<platform::RGBQUAD*>(lock.bytes() + sizeof(platform::BITMAPINFOHEADER));
            for (int i = 0; !colour && i < 256; ++i) {
                if (indexed) {
                    // A short map fills just the entries it has: 48 bytes reach entry 15 (15 * 3 +
                    // 2 = 47) and no further.
                    if (std::size_t(i) * 3 + 2 < map.size())
                        table[i] = { map[3 * std::size_t(i) + 2], map[3 * std::size_t(i) + 1], map[3 * std::size_t(i)], 0 };
                } else {
                    const auto v = static_cast<std::uint8_t>(i);
                    table[i] = { v, v, v, 0 };
                }
            }
            try {
                // Alpha starts opaque, so a pixel the codec never stores stays visible. If this or
                // the sink's planes cannot be allocated, the sink is null, nothing is read, and
                // the DIB is freed below.
                if (l.alpha)
                    alpha.assign(std::size_t(l.width) * std::size_t(l.height), 255);
                sink = std::make_unique<DibSink>(
                    lock.data(), l, l.alpha ? alpha.data() : nullptr, wantExtras && l.extraChannels > 0);
            } catch (const std::bad_alloc&) {
                sink.reset();
            }
            if (sink) {
                sink->stopped = stopped;
                read = reader.ReadPixels(*sink);
                sinkSeen = sink.get();
            }
            // An indexed layer with alpha flattens onto the background colour without alpha.
            if (read && indexed && l.alpha) {
                const auto background
                    = static_cast<std::uint8_t>(NearestEntry(map, GetEngineSettings().backgroundColor));
                for (int y = 0; y < l.height; ++y) {
                    std::uint8_t* row = platform::CodecDibRow(lock.data(), y);
                    const std::uint8_t* a = alpha.data() + std::size_t(y) * std::size_t(l.width);
                    // The threshold is half: alpha 127 becomes the background index, alpha 128
                    // keeps its own.
                    for (int x = 0; x < l.width; ++x)
                        if (a[x] < 128)
                            row[x] = background;
                }
            }
        }
    }
    reader.Close();
    // The lock guard has gone out of scope by now, so the block can be freed here or handed to the
    // image below.
    if (!read || !sinkSeen) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    auto image = std::make_unique<CDibImage>();
    // Attach owns the block from here on, even when it refuses it.
    if (!image->Attach(dib))
        return nullptr;
    // Indexed alpha has already been flattened above, so only grey and colour images get a buffer.
    // The copy takes width * height bytes, which relies on the image's alpha having no row
    // padding.
    if (l.alpha && !indexed) {
        if (!image->CreateAlpha(255))
            return nullptr;
        std::memcpy(image->alpha, alpha.data(), alpha.size());
    }
    // Comes after the alpha is in place, so that colour, alpha and extra planes are turned
    // together and still match pixel for pixel.
    Orient(*image, l.orientation, sinkSeen->extras, l.width, l.height);
    extras = std::move(sinkSeen->extras);
    return image;
}

} // namespace

CDibImage* ReadTiffFile(const std::string& path, CImageDoc* document)
{
    if (!document)
        return nullptr;
    platform::TiffFileReader reader;
    if (!reader.Open(path))
        return nullptr;
    DocumentServices* services = GetDocumentServices();
    KeepDocumentFields(reader, document, services);
    std::vector<std::vector<std::uint8_t>> extras;
    // Extra planes are asked for only when services exist, which is why the loop below can use the
    // pointer without a test.
    std::unique_ptr<CDibImage> image = DecodeFirstImage(reader, services != nullptr, extras);
    if (!image)
        return nullptr;
    const platform::TiffLayout& l = reader.Layout();
    for (const auto& plane : extras)
        services->AddTiffChannel(document, l.width, l.height, plane.data());
    // The caller owns the image from here.
    return image.release();
}

namespace {

// A stop asked for while the file is read ends it at the next strip or tile.
HGLOBAL readTiffSimple(const std::string& path, const std::function<bool()>& stopped)
{
    if (stopped())
        return nullptr;
    platform::TiffFileReader reader;
    if (!reader.Open(path))
        return nullptr;
    const platform::TiffLayout& l = reader.Layout();
    // Leaves photometric values 0 to 3 read directly; the rest is turned away before any pixel is
    // decoded.
    if (l.rgbaPath || l.photometric > kPhotometricPalette)
        return nullptr;
    std::vector<std::vector<std::uint8_t>> extras;
    std::unique_ptr<CDibImage> image = DecodeFirstImage(reader, false, extras, stopped);
    // Asked once more, because a stop may arrive after the last strip or tile and the caller
    // expects null then too.
    if (!image || stopped())
        return nullptr;
    // The block leaves the image, which is destroyed with its alpha on return; the caller must
    // free the block.
    return image->Detach();
}

} // namespace

HGLOBAL ReadTiffSimple(const std::string& path, const int* stop)
{
    // A null pointer means the read cannot be stopped. The flag is a run flag: 0 asks for the
    // stop.
    return readTiffSimple(path, [stop] { return stop && *stop == 0; });
}

HGLOBAL ReadTiffSimple(const std::string& path, const std::atomic<std::int32_t>& stop)
{
    return readTiffSimple(path, [&stop] { return stop.load() == 0; });
}

int WriteTiffFile(const std::string& path, platform::HGLOBAL image, const std::uint8_t* alpha, CImageDoc* document)
{
    platform::TiffWriteOptions options;
    options.documentName = path;
    DocumentServices* services = GetDocumentServices();
    // Declared out here because the options hold just a pointer to its characters, which must last
    // until the picture is written.
    std::string description;
    if (document && services) {
        options.compression = static_cast<std::uint16_t>(services->TiffCompression(document));
        int x = 0, y = 0;
        services->GetResolution(document, x, y);
        // Both values must be at least 1; a document without a usable resolution gets no
        // resolution fields.
        if (x > 0.00001 && y > 0.00001) {
            options.resolution = true;
            options.resolutionX = float(x);
            options.resolutionY = float(y);
        }
        if (platform::NamedBlockStore* blocks = services->DataBlocks(document)) {
            if (const NamedDataBlock* comment = blocks->FindBlock("comment"); comment && !comment->Bytes().empty()) {
                const auto& bytes = comment->Bytes();
                // Takes the text up to the first zero, or all of it when the block has none.
                description.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
                options.description = description.c_str();
            }
            if (const NamedDataBlock* profile = blocks->FindBlock("tif_icc_profile"); profile && !profile->Bytes().empty())
                options.iccProfile = &profile->Bytes();
        }
    }
    // The rows are read out of the picture through a pixel region, a strip at a time: a view of
    // the DIB from its top row, whose rows lie upwards in memory.
    platform::GlobalLockGuard lock(image);
    PixelRegion region;
    // Any other block leaves options.rows unset; the row reader below relies on a plain 8 or
    // 24-bit layout.
    if (lock && platform::IsPlainCodecDib(lock.data(), platform::GlobalSize(image))) {
        const auto* header = static_cast<const platform::BITMAPINFOHEADER*>(lock.data());
        const int bitCount = header->biBitCount;
        if (bitCount == 8 || bitCount == 24) {
            const int width = header->biWidth;
            const int height = header->biHeight;
            const int bytes = bitCount / 8;
            // The distance is measured, not computed, so row padding is included: 5 pixels of 24
            // bits take 15 bytes in a 16-byte row, giving 16 and a stride of -16. With one row
            // there is no second to measure against.
            const std::ptrdiff_t line = height > 1 ? platform::CodecDibRow(header, 0) - platform::CodecDibRow(header, 1) : 0;
            PixelRegionInitBuffer(&region, const_cast<std::uint8_t*>(platform::CodecDibRow(header, 0)), 0, 0, width,
                height, bytes, false);
            region.stride = static_cast<std::int32_t>(-line);
            // Captures the region by reference, so the region and the lock above must both live
            // until WriteTiffPicture returns.
            options.rows = [&region, width](int first, int count, std::uint8_t* out) {
                PixelRegionGetRect(&region, 0, first, width, count, out);
            };
        }
    }
    return platform::WriteTiffPicture(path, image, alpha, options);
}

} // namespace engine
