// TIFF reading and writing. Reading walks the image strip by strip (or tile by tile); for
// separate planes the same strip of every plane is read, so all layouts share one conversion.
// Writing goes to memory and then replaces the target whole.
#include "platform/tiff.h"

#include "platform/codecdib.h"
#include "platform/files.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

// How much decoded data a strip's bytes can hold at most, by compression. Each is the best case
// of its coding on complete data (libtiff's decoders): a file whose strips cannot hold its
// picture even so is lying about its size or misses data that a decoder would make up.
// No compression: a byte a byte.
// PackBits: a two-byte run gives 128 bytes.
constexpr std::uint64_t kPackBitsExpansion = 64;
// LZW: codes take at least 9 bits and the k-th code after a clear gives at most k bytes; the
// decoder's table ends a run of codes after 4862, so n codes give at most n(n+1)/2 bytes from
// 9n/8, a ratio under 4 * 4863 / 9.
constexpr std::uint64_t kLzwExpansion = 2162;
// Deflate: a 258-byte match takes at least two bits.
constexpr std::uint64_t kDeflateExpansion = 1032;
// JPEG (Huffman coded): every 8 x 8 block of samples takes at least one bit, its DC code (two in
// sequential files, one in the first scan of progressive ones); samples of up to 16 bits.
constexpr std::uint64_t kJpegExpansion = 64 * 2 * 8;
// One-dimensional fax codes: the longest run a code gives for its bits is 1664 white pixels in 6.
constexpr std::uint64_t kFax1dExpansion = 278;
// Two-dimensional fax codes: a row takes at least one bit, whatever its width (the rows are
// decoded once before the picture is made, and the picture is held to the readers' pixel limit).
constexpr std::uint64_t kFax2dRowsPerByte = 8;
// Fax codes one bilevel sample a pixel, and libtiff's decoder sets aside 16 bytes for each pixel
// of a row's width before it reads a bit: rows are held to 65535 pixels, the widest a packed DIB
// here takes and many times the width of any fax page.
constexpr std::uint32_t kMaxFaxWidth = 0xFFFF;
// Codings without such a ratio (those whose adaptive models spend almost nothing on a pixel:
// LZMA, Zstandard, WebP, JBIG, LERC and the rarer ones) may give a picture at most this many
// times larger than the whole file, so that a short hostile file cannot claim memory it never
// fills.
constexpr std::uint64_t kMaxExpansion = 1u << 15;
constexpr std::size_t kMaxDescription = 240;

// libtiff's reports for one open file: errors are counted on that file's own record, warnings
// are dropped but for damaged fax rows; neither reaches libtiff's process-wide handlers.
int CountError(TIFF*, void* userData, const char*, const char*, va_list)
{
    ++*static_cast<int*>(userData);
    return 1;
}

// The fax decoders report a row that does not come out at the image's width, or data that ends
// inside a row, as a warning and patch the row up: that is damaged data like any other error.
int CountFaxDamage(TIFF*, void* userData, const char* module, const char*, va_list)
{
    if (module && (std::strncmp(module, "Fax3Decode", 10) == 0 || std::strncmp(module, "Fax4Decode", 10) == 0))
        ++*static_cast<int*>(userData);
    return 1;
}

struct OptionsHolder {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    ~OptionsHolder() { TIFFOpenOptionsFree(options); }
};

// Options that route the file's reports to `errors`.
void RouteReports(TIFFOpenOptions* options, int* errors)
{
    TIFFOpenOptionsSetErrorHandlerExtR(options, CountError, errors);
    TIFFOpenOptionsSetWarningHandlerExtR(options, CountFaxDamage, errors);
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Sample i of a row of b-bit samples (16-bit samples as their high byte).
unsigned Sample(const std::uint8_t* row, std::size_t i, int bits)
{
    if (bits == 8)
        return row[i];
    if (bits == 16) {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        return v >> 8;
    }
    // Samples of 3, 5, 6 or 7 bits may straddle two bytes.
    unsigned v = 0;
    for (std::size_t bit = i * std::size_t(bits), end = bit + std::size_t(bits); bit < end; ++bit)
        v = (v << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
    return v;
}

std::uint8_t Clamp255(unsigned v) { return static_cast<std::uint8_t>(std::min(v, 255u)); }

// A sample as a byte: samples of fewer bits scaled to the full range.
std::uint8_t FullRange(unsigned v, int bits)
{
    return bits >= 8 ? static_cast<std::uint8_t>(v) : static_cast<std::uint8_t>(v * 255 / ((1u << bits) - 1));
}

// One pixel's samples to the layer's bytes. Samples of 8 and 16 bits are full-range bytes;
// narrower grey, colour and alpha samples are scaled to the full range first, so that a 4-bit
// picture is as bright and as opaque as its 8-bit twin. A palette index stays an index.
void ConvertPixel(const TiffLayout& l, const unsigned* s, std::uint8_t* out)
{
    if (l.photometric == PHOTOMETRIC_SEPARATED) {
        // CMYK as libtiff's RGBA interface turns 8-bit ink into light: each ink under what the
        // black leaves; opaque.
        const unsigned k = 255 - s[3];
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<std::uint8_t>(k * (255 - s[c]) / 255);
        out[3] = 255;
        return;
    }
    const unsigned m = l.bits < 8 ? (1u << l.bits) - 1 : 255; // the largest sample as read
    const unsigned a = l.alpha ? FullRange(s[l.colorSamples], l.bits) : 255;
    for (int c = 0; c < l.colorSamples; ++c) {
        unsigned v = s[c];
        switch (l.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_RGB:
            v = FullRange(l.photometric == PHOTOMETRIC_MINISWHITE ? m - v : v, l.bits);
            // Associated alpha: the colour is taken back out of its premultiplied form.
            if (l.alpha)
                v = a == 0 ? 0 : Clamp255(v * 255 / a);
            break;
        default:
            break;
        }
        out[c] = static_cast<std::uint8_t>(v);
    }
    if (l.alpha)
        out[l.colorSamples] = static_cast<std::uint8_t>(a);
}

// Contiguous 8-bit samples that are the layer's bytes already, which go over unchanged.
bool SamplesAreLayerBytes(const TiffLayout& l, bool extras)
{
    return !l.separate && l.bits == 8 && !l.alpha && l.samples == l.layerBytes && !extras
        && (l.photometric == PHOTOMETRIC_RGB || l.photometric == PHOTOMETRIC_MINISBLACK
            || l.photometric == PHOTOMETRIC_PALETTE);
}

// Converts `rows` rows of a block (a strip or a tile) at (x0, y0) of `cols` columns into the sink.
// `planes` holds one buffer (contiguous) or one per sample (separate), each with `stride` bytes a row.
void StoreBlock(const TiffLayout& l, int extras, const std::vector<std::vector<std::uint8_t>>& planes,
    std::size_t stride, int x0, int y0, int cols, int rows, TiffPixelSink& sink)
{
    std::vector<std::uint8_t> out(std::size_t(cols) * l.layerBytes);
    std::vector<std::uint8_t> extra(extras ? std::size_t(cols) : 0);
    std::vector<unsigned> s(std::size_t(l.samples));
    const bool asStored = SamplesAreLayerBytes(l, extras > 0);
    const int firstExtra = l.layerBytes;
    auto sampleAt = [&](int r, int x, int k) {
        if (l.separate)
            return Sample(planes[std::size_t(k)].data() + std::size_t(r) * stride, std::size_t(x), l.bits);
        return Sample(planes[0].data() + std::size_t(r) * stride, std::size_t(x) * l.samples + k, l.bits);
    };
    for (int r = 0; r < rows; ++r) {
        if (asStored) {
            sink.StoreRow(x0, y0 + r, cols, planes[0].data() + std::size_t(r) * stride);
            continue;
        }
        for (int x = 0; x < cols; ++x) {
            for (int k = 0; k < l.samples && k <= l.colorSamples; ++k)
                s[std::size_t(k)] = sampleAt(r, x, k);
            ConvertPixel(l, s.data(), out.data() + std::size_t(x) * l.layerBytes);
        }
        sink.StoreRow(x0, y0 + r, cols, out.data());
        for (int e = 0; e < extras; ++e) {
            for (int x = 0; x < cols; ++x)
                extra[std::size_t(x)] = FullRange(sampleAt(r, x, firstExtra + e), l.bits);
            sink.StoreExtra(e, x0, y0 + r, cols, extra.data());
        }
    }
}

// The strips (or tiles) of the image into the sink; false when one cannot be read whole.
bool LoadBlocks(TIFF* tif, const TiffLayout& l, TiffPixelSink& sink)
{
    const int extras = sink.WantsExtraChannels() ? l.extraChannels : 0;
    // Planes past the samples the sink takes are not needed.
    // The conversion also reads the sample after the colour ones, so its plane must be there too.
    const int planeCount = l.separate ? std::min(l.samples, std::max(l.layerBytes + extras, l.colorSamples + 1)) : 1;
    const int sampleBitsPerPixel = l.separate ? l.bits : l.bits * l.samples;
    std::vector<std::vector<std::uint8_t>> planes;
    planes.resize(std::size_t(planeCount));
    if (TIFFIsTiled(tif)) {
        std::uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileSize = TIFFTileSize(tif);
        if (tw == 0 || th == 0 || tileSize <= 0)
            return false;
        const std::size_t stride = (std::size_t(tw) * sampleBitsPerPixel + 7) / 8;
        if (stride * th > std::size_t(tileSize))
            return false;
        for (auto& p : planes)
            p.resize(std::size_t(tileSize));
        for (std::uint32_t y = 0; y < std::uint32_t(l.height); y += th)
            for (std::uint32_t x = 0; x < std::uint32_t(l.width); x += tw) {
                if (sink.Stopped())
                    return false;
                for (int k = 0; k < planeCount; ++k) {
                    const ttile_t tile = TIFFComputeTile(tif, x, y, 0, static_cast<std::uint16_t>(k));
                    if (TIFFReadEncodedTile(tif, tile, planes[std::size_t(k)].data(), tileSize) < tileSize)
                        return false;
                }
                const int cols = static_cast<int>(std::min<std::uint32_t>(tw, std::uint32_t(l.width) - x));
                const int rows = static_cast<int>(std::min<std::uint32_t>(th, std::uint32_t(l.height) - y));
                StoreBlock(l, extras, planes, stride, static_cast<int>(x), static_cast<int>(y), cols, rows, sink);
            }
        return true;
    }
    std::uint32_t rowsPerStrip = 0;
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) || rowsPerStrip == 0)
        return false;
    rowsPerStrip = std::min<std::uint32_t>(rowsPerStrip, std::uint32_t(l.height));
    const std::size_t stride = (std::size_t(l.width) * sampleBitsPerPixel + 7) / 8;
    const tmsize_t stripSize = TIFFStripSize(tif);
    if (stripSize <= 0 || stride * rowsPerStrip > std::size_t(stripSize))
        return false;
    // Strips of one row that need no conversion are decoded straight into the picture's rows.
    if (rowsPerStrip == 1 && std::size_t(stripSize) == stride && SamplesAreLayerBytes(l, extras > 0)
        && sink.DirectRow(0)) {
        for (int y = 0; y < l.height; ++y) {
            std::uint8_t* row = sink.DirectRow(y);
            if (!row || sink.Stopped())
                return false;
            const tstrip_t strip = TIFFComputeStrip(tif, std::uint32_t(y), 0);
            if (TIFFReadEncodedStrip(tif, strip, row, stripSize) != stripSize)
                return false;
        }
        return true;
    }
    for (auto& p : planes)
        p.resize(std::size_t(stripSize));
    for (std::uint32_t y = 0; y < std::uint32_t(l.height); y += rowsPerStrip) {
        const int rows = static_cast<int>(std::min<std::uint32_t>(rowsPerStrip, std::uint32_t(l.height) - y));
        if (sink.Stopped())
            return false;
        for (int k = 0; k < planeCount; ++k) {
            const tstrip_t strip = TIFFComputeStrip(tif, y, static_cast<std::uint16_t>(k));
            const tmsize_t got = TIFFReadEncodedStrip(tif, strip, planes[std::size_t(k)].data(), stripSize);
            if (got < 0 || std::size_t(got) < stride * std::size_t(rows))
                return false;
        }
        StoreBlock(l, extras, planes, stride, 0, static_cast<int>(y), l.width, rows, sink);
    }
    return true;
}

// Whether the strips (or tiles) the file lists can hold the image they claim to, known before a
// pixel is allocated: each one's bytes (those inside the file) times the most its compression
// expands, against what it decodes to. Unbounded where the compression has no such ratio (then
// the file's size bounds the picture); FaxRows where only the rows are bounded.
enum class StripCheck { Hold, Short, Unbounded, FaxRows };

StripCheck StripsHoldImage(TIFF* tif, std::uint64_t fileSize)
{
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    std::uint64_t expansion = 0;
    bool rowsBound = false;
    std::uint32_t width = 0;
    std::uint16_t samples = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool fax = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW
        || compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
    if (fax && (width > kMaxFaxWidth || samples != 1))
        return StripCheck::Short;
    switch (compression) {
    case COMPRESSION_NONE:
        expansion = 1;
        break;
    case COMPRESSION_PACKBITS:
        expansion = kPackBitsExpansion;
        break;
    case COMPRESSION_LZW:
        expansion = kLzwExpansion;
        break;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        expansion = kDeflateExpansion;
        break;
    case COMPRESSION_JPEG:
        expansion = kJpegExpansion;
        break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
        expansion = kFax1dExpansion;
        break;
    case COMPRESSION_CCITTFAX3: {
        std::uint32_t options = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_GROUP3OPTIONS, &options);
        if (options & GROUP3OPT_2DENCODING)
            rowsBound = true;
        else
            expansion = kFax1dExpansion;
        break;
    }
    case COMPRESSION_CCITTFAX4:
        rowsBound = true;
        break;
    default:
        return StripCheck::Unbounded;
    }
    const bool tiled = TIFFIsTiled(tif);
    std::uint32_t height = 0, rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (!tiled && (!TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) || rowsPerStrip == 0))
        return StripCheck::Short;
    const std::uint64_t rowBytes = tiled ? TIFFTileRowSize64(tif) : TIFFScanlineSize64(tif);
    const std::uint64_t tileSize = tiled ? TIFFTileSize64(tif) : 0;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const std::uint32_t stripsPerPlane
        = tiled ? 1 : static_cast<std::uint32_t>((std::uint64_t(height) + rowsPerStrip - 1) / rowsPerStrip);
    if (count == 0 || rowBytes == 0 || stripsPerPlane == 0)
        return StripCheck::Short;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t needed = tileSize;
        if (!tiled) {
            const std::uint64_t first = std::uint64_t(i % stripsPerPlane) * rowsPerStrip;
            const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(rowsPerStrip, height - first));
            needed = TIFFVStripSize64(tif, rows);
        }
        const std::uint64_t offset = TIFFGetStrileOffset(tif, i);
        const std::uint64_t bytes = offset < fileSize ? std::min(TIFFGetStrileByteCount(tif, i), fileSize - offset) : 0;
        const std::uint64_t neededRows = needed / rowBytes + (needed % rowBytes != 0 ? 1 : 0);
        const bool holds = rowsBound ? bytes * kFax2dRowsPerByte >= neededRows : bytes * expansion >= needed;
        if (needed == 0 || !holds)
            return StripCheck::Short;
    }
    return rowsBound ? StripCheck::FaxRows : StripCheck::Hold;
}

// Two-dimensional fax codes a row in as little as one bit whatever its width, so the bytes cannot
// vouch for a claimed width: the rows are decoded once, into one row's memory, before the picture
// is allocated, and a row that does not come out at the claimed width fails the file.
bool FaxRowsDecode(TIFF* tif, std::uint32_t height, const int& errors)
{
    if (TIFFIsTiled(tif))
        return true;
    const tmsize_t rowBytes = TIFFScanlineSize(tif);
    if (rowBytes <= 0)
        return false;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    for (std::uint32_t y = 0; y < height; ++y)
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0 || errors)
            return false;
    return true;
}

// Any other kind through libtiff's own RGBA decoding, in the file's stored row order as the other
// kinds come (asked for in the file's own orientation, libtiff turns nothing); a strip or tile
// that fails ends the read.
bool TiffLoadRgba(TIFF* tif, const TiffLayout& l, TiffPixelSink& sink)
{
    std::vector<std::uint32_t> raster(std::size_t(l.width) * l.height);
    const int stored = l.orientation >= ORIENTATION_TOPLEFT && l.orientation <= ORIENTATION_LEFTBOT
        ? l.orientation
        : ORIENTATION_TOPLEFT;
    if (!TIFFReadRGBAImageOriented(tif, std::uint32_t(l.width), std::uint32_t(l.height), raster.data(), stored, 1))
        return false;
    std::vector<std::uint8_t> row(std::size_t(l.width) * 4);
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
            const std::uint32_t p = raster[std::size_t(y) * l.width + x];
            row[4 * std::size_t(x)] = static_cast<std::uint8_t>(TIFFGetR(p));
            row[4 * std::size_t(x) + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
            row[4 * std::size_t(x) + 2] = static_cast<std::uint8_t>(TIFFGetB(p));
            row[4 * std::size_t(x) + 3] = static_cast<std::uint8_t>(TIFFGetA(p));
        }
        sink.StoreRow(0, y, l.width, row.data());
    }
    return true;
}

// --- Writing through memory.

struct MemoryTiff {
    std::string bytes;
    toff_t position = 0;
};

tmsize_t MemRead(thandle_t h, void* buffer, tmsize_t size)
{
    auto* m = static_cast<MemoryTiff*>(h);
    if (m->position >= m->bytes.size())
        return 0;
    const auto n = std::min<toff_t>(toff_t(size), m->bytes.size() - m->position);
    std::memcpy(buffer, m->bytes.data() + m->position, std::size_t(n));
    m->position += n;
    return tmsize_t(n);
}

tmsize_t MemWrite(thandle_t h, void* buffer, tmsize_t size)
{
    auto* m = static_cast<MemoryTiff*>(h);
    const auto* bytes = static_cast<const char*>(buffer);
    // Strips arrive one after another at the end: appended without clearing room first.
    const std::size_t inside = m->position >= m->bytes.size()
        ? 0
        : std::min<std::size_t>(std::size_t(size), m->bytes.size() - m->position);
    if (m->position > m->bytes.size())
        m->bytes.resize(std::size_t(m->position));
    std::memcpy(m->bytes.data() + m->position, bytes, inside);
    m->bytes.append(bytes + inside, std::size_t(size) - inside);
    m->position += toff_t(size);
    return size;
}

toff_t MemSeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<MemoryTiff*>(h);
    const toff_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->bytes.size() : 0;
    m->position = base + offset;
    return m->position;
}

int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryTiff*>(h)->bytes.size(); }
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) { }

// The caller's compression where libtiff can write it for this picture, else LZW: a photo read
// from fax coding (bilevel only), old-style JPEG (read only) or JPEG in strips shorter than a
// row of its 8 x 8 blocks must still be written after a rotation.
std::uint16_t WritableCompression(std::uint16_t wanted, bool palette, std::uint32_t rowsPerStrip, int height)
{
    switch (wanted) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_PACKBITS:
        return wanted;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD:
        return TIFFIsCODECConfigured(wanted) ? wanted : COMPRESSION_LZW;
    case COMPRESSION_JPEG:
        // Each strip but the last must hold whole rows of blocks; palette indices are no samples
        // JPEG may blur.
        return !palette && TIFFIsCODECConfigured(wanted)
                && (rowsPerStrip >= std::uint32_t(height) || rowsPerStrip % 8 == 0)
            ? wanted
            : COMPRESSION_LZW;
    default:
        return COMPRESSION_LZW;
    }
}

} // namespace

struct TiffFileReader::State {
    int errors = 0; // libtiff errors on this file; the handle points here
    TiffHandle tif;
    TiffLayout layout;
    // 16-bit CMYK, which libtiff's RGBA interface refuses: its samples are read here (the high
    // byte of each) and turned into red, green, blue and alpha as that interface does for 8 bits.
    bool cmyk16 = false;
};

TiffFileReader::TiffFileReader() : state_(std::make_unique<State>()) { }
TiffFileReader::~TiffFileReader() = default;

const TiffLayout& TiffFileReader::Layout() const { return state_->layout; }

void TiffFileReader::Close() { state_->tif.reset(); }

bool TiffFileReader::Open(const std::string& path)
{
    State& st = *state_;
    st.tif.reset();
    st.errors = 0;
    st.layout = TiffLayout {};
    st.cmyk16 = false;
    std::error_code error;
    const auto fileSize = std::filesystem::file_size(path, error);
    if (error)
        return false;
    OptionsHolder options;
    if (!options.options)
        return false;
    RouteReports(options.options, &st.errors);
    st.tif.reset(TIFFOpenExt(path.c_str(), "r", options.options));
    if (!st.tif || st.errors)
        return false;
    TIFF* tif = st.tif.get();
    TiffLayout& l = st.layout;
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    std::uint16_t extraCount = 0, orientation = ORIENTATION_TOPLEFT, inkSet = INKSET_CMYK;
    std::uint16_t* extraTypes = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || samples == 0)
        return false;
    const StripCheck strips = StripsHoldImage(tif, fileSize);
    // Every sample of every pixel may be decoded (extra samples into planes of their own).
    if (strips == StripCheck::Short
        || (strips == StripCheck::Unbounded
            && std::uint64_t(width) * height * std::max<std::uint64_t>(samples, 4)
                > std::max<std::uint64_t>(fileSize, 1) * kMaxExpansion)
        || (strips == StripCheck::FaxRows
            && (std::uint64_t(width) * height > std::uint64_t(kMaxPicturePixels)
                || !FaxRowsDecode(tif, height, st.errors))))
        return false;
    int extra = extraCount;
    bool alpha = false;
    if (extra > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA) {
        alpha = true;
        --extra;
    }
    if (photometric == PHOTOMETRIC_RGB ? samples > 3 + extra : samples > 1 + extra) {
        alpha = true;
        extra = samples - (photometric == PHOTOMETRIC_RGB ? 4 : 2);
    }
    l.width = static_cast<int>(width);
    l.height = static_cast<int>(height);
    l.bits = bits;
    l.samples = samples;
    l.photometric = photometric;
    l.orientation = orientation;
    l.separate = planar == PLANARCONFIG_SEPARATE;
    l.rgbaPath = (bits > 8 && bits != 16) || photometric > PHOTOMETRIC_PALETTE || bits == 0;
    st.cmyk16 = photometric == PHOTOMETRIC_SEPARATED && bits == 16 && inkSet == INKSET_CMYK && samples >= 4;
    l.alpha = l.rgbaPath || alpha;
    l.colorSamples = l.rgbaPath || photometric == PHOTOMETRIC_RGB ? 3 : 1;
    l.layerBytes = l.colorSamples + (l.alpha ? 1 : 0);
    l.extraChannels = l.rgbaPath ? 0 : std::clamp(extra, 0, std::max(0, samples - l.layerBytes));
    // The direct path reads the colour (and alpha) samples the kind needs.
    if ((!l.rgbaPath || st.cmyk16) && samples < l.layerBytes)
        return false;
    // A palette of 16-bit samples has more colours than a picture's colour table holds.
    if (photometric == PHOTOMETRIC_PALETTE && bits > 8)
        return false;
    return true;
}

TiffFileFields TiffFileReader::Fields() const
{
    TiffFileFields f;
    TIFF* tif = state_->tif.get();
    if (!tif)
        return f;
    std::uint32_t profileSize = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile && profileSize)
        f.iccProfile.assign(static_cast<const std::uint8_t*>(profile), static_cast<const std::uint8_t*>(profile) + profileSize);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &f.compression);
    const char* description = nullptr;
    if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description) && description) {
        f.hasDescription = true;
        f.description.assign(description, strnlen(description, kMaxDescription));
    }
    float x = 0, y = 0;
    // Out-of-range values would not fit a document's fields.
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) && x >= 0
        && x < 1e9f && y >= 0 && y < 1e9f) {
        f.hasResolution = true;
        f.resolutionX = x;
        f.resolutionY = y;
    }
    return f;
}

bool TiffFileReader::Colormap(std::vector<std::uint8_t>& triples) const
{
    TIFF* tif = state_->tif.get();
    const TiffLayout& l = state_->layout;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!tif || l.bits > 8 || !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        return false;
    const int colours = 1 << l.bits;
    triples.resize(std::size_t(colours) * 3);
    for (int i = 0; i < colours; ++i) {
        triples[3 * std::size_t(i)] = static_cast<std::uint8_t>(red[i] >> 8);
        triples[3 * std::size_t(i) + 1] = static_cast<std::uint8_t>(green[i] >> 8);
        triples[3 * std::size_t(i) + 2] = static_cast<std::uint8_t>(blue[i] >> 8);
    }
    return true;
}

bool TiffFileReader::ReadPixels(TiffPixelSink& sink)
{
    State& st = *state_;
    if (!st.tif || st.errors)
        return false;
    const bool filled = st.layout.rgbaPath && !st.cmyk16 ? TiffLoadRgba(st.tif.get(), st.layout, sink)
                                                         : LoadBlocks(st.tif.get(), st.layout, sink);
    return filled && st.errors == 0;
}

int WriteTiffPicture(const std::string& path, HGLOBAL dib, const std::uint8_t* alpha, const TiffWriteOptions& options)
{
    if (!dib)
        return 0;
    GlobalLockGuard lock(dib);
    if (!lock || !IsPlainCodecDib(lock.data(), GlobalSize(dib)))
        return 0;
    const void* header = lock.data();
    const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
    const int bitCount = info->biBitCount;
    const int width = info->biWidth, height = info->biHeight;
    // Palette pictures of any depth are written one index a byte.
    const bool palette = bitCount <= 8;
    const bool withAlpha = !palette && alpha;
    const int samples = palette ? 1 : withAlpha ? 4 : 3;
    const std::size_t scanline = std::size_t(width) * samples;
    const auto rowsPerStrip = std::uint32_t(std::max<std::size_t>(8192 / scanline, 1));
    const std::uint16_t compression = WritableCompression(options.compression, palette, rowsPerStrip, height);

    MemoryTiff memory;
    // Room for the rows as they are, which compressed rows seldom pass.
    memory.bytes.reserve(std::size_t(width) * height * samples + 65536);
    int errors = 0;
    OptionsHolder openOptions;
    if (!openOptions.options)
        return 0;
    RouteReports(openOptions.options, &errors);
    TiffHandle tif(TIFFClientOpenExt(path.c_str(), "w", &memory, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap,
        MemUnmap, openOptions.options));
    if (!tif)
        return 0;
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (!TIFFSetField(t, TIFFTAG_COMPRESSION, compression))
        return 0;
    // Both deflate codes: libtiff's tools write the newer one.
    if (!palette
        && (compression == COMPRESSION_LZW || compression == COMPRESSION_DEFLATE
            || compression == COMPRESSION_ADOBE_DEFLATE))
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (withAlpha) {
        std::uint16_t type = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &type);
    }
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_DOCUMENTNAME, options.documentName.c_str());
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (options.resolution) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, options.resolutionX);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, options.resolutionY);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (options.description)
        TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, options.description);
    if (options.iccProfile && !options.iccProfile->empty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, std::uint32_t(options.iccProfile->size()), options.iccProfile->data());
    if (palette) {
        std::vector<std::uint16_t> red(256), green(256), blue(256);
        const auto* table = reinterpret_cast<const RGBQUAD*>(static_cast<const std::uint8_t*>(header) + info->biSize);
        for (unsigned i = 0; i < CodecDibColors(header); ++i) {
            red[i] = static_cast<std::uint16_t>(table[i].rgbRed * 257);
            green[i] = static_cast<std::uint16_t>(table[i].rgbGreen * 257);
            blue[i] = static_cast<std::uint16_t>(table[i].rgbBlue * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    std::vector<std::uint8_t> row(scanline);
    // Rows read a strip at a time from the caller's source, when it gives them.
    const bool fromSource = options.rows && (bitCount == 8 || bitCount == 24);
    const std::size_t sourceRow = std::size_t(width) * std::size_t(bitCount / 8);
    std::vector<std::uint8_t> strip(fromSource ? sourceRow * std::min<std::size_t>(rowsPerStrip, std::size_t(height)) : 0);
    int stripFirst = 0, stripCount = 0;
    for (int y = 0; y < height; ++y) {
        if (fromSource && y >= stripFirst + stripCount) {
            stripFirst = y;
            stripCount = std::min(int(rowsPerStrip), height - y);
            options.rows(stripFirst, stripCount, strip.data());
        }
        const std::uint8_t* pixels = fromSource ? strip.data() + std::size_t(y - stripFirst) * sourceRow : CodecDibRow(header, y);
        if (withAlpha) {
            // Associated alpha: each colour is stored multiplied by its alpha.
            const std::uint8_t* a = alpha + std::size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c)
                    row[4 * std::size_t(x) + c] = static_cast<std::uint8_t>(pixels[3 * x + c] * a[x] / 255);
                row[4 * std::size_t(x) + 3] = a[x];
            }
        } else if (palette && bitCount < 8) {
            const int perByte = 8 / bitCount;
            const unsigned mask = (1u << bitCount) - 1;
            for (int x = 0; x < width; ++x)
                row[std::size_t(x)] = static_cast<std::uint8_t>(
                    (pixels[x / perByte] >> ((perByte - 1 - x % perByte) * bitCount)) & mask);
        } else {
            std::memcpy(row.data(), pixels, scanline);
        }
        if (TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0) < 0)
            return 0;
    }
    if (!TIFFFlush(t) || errors)
        return 0;
    tif.reset();
    return WriteFileReplacing(path, memory.bytes) ? 1 : 0;
}

} // namespace platform
