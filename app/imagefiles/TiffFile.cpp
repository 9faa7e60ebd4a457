// TIFF reading and writing. Reading walks the image strip by strip (or tile by tile); for
// separate planes the same strip of every plane is read, so all layouts share one conversion.
// Writing goes to memory and then replaces the target whole.
#include "app/imagefiles/TiffFile.h"

#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "app/image/NamedDataBlock.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/LayeredImage.h"
#include "app/imagefiles/PixelRegion.h"
#include "app/imagefiles/SaveDispatcher.h"
#include "platform/files.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace app {

using namespace platform;

namespace {

// A decoded picture may be at most this many times larger than its file: beyond what deflate,
// LZW or fax coding of a 1-bit page reach, and small enough that a short hostile file cannot
// claim memory it never fills.
constexpr std::uint64_t kMaxExpansion = 1u << 15;
constexpr std::size_t kMaxDescription = 240;

void QuietWarning(const char*, const char*, va_list) { }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// How the file's samples become the layer's bytes.
struct Layout {
    int width = 0, height = 0;
    int bits = 0, samples = 0, photometric = 0;
    bool separate = false, alpha = false;
    int colorSamples = 0; // 3 for RGB, else 1
    int layerBytes = 0; // colour bytes and alpha
};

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

// One pixel's samples to the layer's bytes. Samples of 8 and 16 bits are full-range bytes;
// fewer bits are scaled for grey kinds and kept for RGB and palette ones.
void ConvertPixel(const Layout& l, const unsigned* s, std::uint8_t* out)
{
    const bool narrow = l.bits < 8;
    const unsigned m = narrow ? (1u << l.bits) - 1 : 255;
    const unsigned a = l.alpha ? s[l.colorSamples] : 255;
    for (int c = 0; c < l.colorSamples; ++c) {
        unsigned v = s[c];
        switch (l.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK: {
            if (l.photometric == PHOTOMETRIC_MINISWHITE)
                v = m - v;
            if (!l.alpha)
                v = v * 255 / m;
            else
                v = a == 0 ? 0 : Clamp255(v * 65025 / (m * a));
            break;
        }
        case PHOTOMETRIC_RGB:
            // Associated alpha: the colour is taken back out of its premultiplied form.
            if (l.alpha && !narrow)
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
bool SamplesAreLayerBytes(const Layout& l)
{
    return !l.separate && l.bits == 8 && !l.alpha && l.samples == l.layerBytes
        && (l.photometric == PHOTOMETRIC_RGB || l.photometric == PHOTOMETRIC_MINISBLACK
            || l.photometric == PHOTOMETRIC_PALETTE);
}

// Converts `rows` rows of a block (a strip or a tile) at (x0, y0) of `cols` columns into the layer.
// `planes` holds one buffer (contiguous) or one per sample (separate), each with `stride` bytes a row.
void StoreBlock(const Layout& l, const std::vector<std::vector<std::uint8_t>>& planes, std::size_t stride, int x0,
    int y0, int cols, int rows, PixelRegion* region)
{
    std::vector<std::uint8_t> out(std::size_t(cols) * l.layerBytes);
    std::vector<unsigned> s(std::size_t(l.samples));
    const bool asStored = SamplesAreLayerBytes(l);
    for (int r = 0; r < rows; ++r) {
        if (asStored) {
            PixelRegionSetRect(region, x0, y0 + r, cols, 1, planes[0].data() + std::size_t(r) * stride);
            continue;
        }
        for (int x = 0; x < cols; ++x) {
            for (int k = 0; k < l.samples && k <= l.colorSamples; ++k) {
                if (l.separate)
                    s[std::size_t(k)] = Sample(planes[std::size_t(k)].data() + std::size_t(r) * stride, std::size_t(x), l.bits);
                else
                    s[std::size_t(k)] = Sample(planes[0].data() + std::size_t(r) * stride, std::size_t(x) * l.samples + k, l.bits);
            }
            ConvertPixel(l, s.data(), out.data() + std::size_t(x) * l.layerBytes);
        }
        PixelRegionSetRect(region, x0, y0 + r, cols, 1, out.data());
    }
}

// The strips (or tiles) of the image into the layer; false when one cannot be read whole.
bool TiffLoadBlocks(TIFF* tif, const Layout& l, PixelRegion* region)
{
    // Planes past the colour and alpha samples are not needed.
    const int planeCount = l.separate ? std::min(l.samples, l.layerBytes) : 1;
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
                for (int k = 0; k < planeCount; ++k) {
                    const ttile_t tile = TIFFComputeTile(tif, x, y, 0, static_cast<std::uint16_t>(k));
                    if (TIFFReadEncodedTile(tif, tile, planes[std::size_t(k)].data(), tileSize) < tileSize)
                        return false;
                }
                const int cols = static_cast<int>(std::min<std::uint32_t>(tw, std::uint32_t(l.width) - x));
                const int rows = static_cast<int>(std::min<std::uint32_t>(th, std::uint32_t(l.height) - y));
                StoreBlock(l, planes, stride, static_cast<int>(x), static_cast<int>(y), cols, rows, region);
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
    // Strips of one row that need no conversion are decoded straight into the layer's rows.
    if (rowsPerStrip == 1 && std::size_t(stripSize) == stride && SamplesAreLayerBytes(l)) {
        for (int y = 0; y < l.height; ++y) {
            std::uint8_t *color = nullptr, *alpha = nullptr;
            if (!PixelRegionRow(region, y, color, alpha))
                return false;
            const tstrip_t strip = TIFFComputeStrip(tif, std::uint32_t(y), 0);
            if (TIFFReadEncodedStrip(tif, strip, color, stripSize) != stripSize)
                return false;
        }
        return true;
    }
    for (auto& p : planes)
        p.resize(std::size_t(stripSize));
    for (std::uint32_t y = 0; y < std::uint32_t(l.height); y += rowsPerStrip) {
        const int rows = static_cast<int>(std::min<std::uint32_t>(rowsPerStrip, std::uint32_t(l.height) - y));
        for (int k = 0; k < planeCount; ++k) {
            const tstrip_t strip = TIFFComputeStrip(tif, y, static_cast<std::uint16_t>(k));
            const tmsize_t got = TIFFReadEncodedStrip(tif, strip, planes[std::size_t(k)].data(), stripSize);
            if (got < 0 || std::size_t(got) < stride * std::size_t(rows))
                return false;
        }
        StoreBlock(l, planes, stride, 0, static_cast<int>(y), l.width, rows, region);
    }
    return true;
}

// Any other kind through libtiff's own RGBA decoding, top row first.
bool TiffLoadRgba(TIFF* tif, const Layout& l, PixelRegion* region)
{
    std::vector<std::uint32_t> raster(std::size_t(l.width) * l.height);
    if (!TIFFReadRGBAImageOriented(tif, std::uint32_t(l.width), std::uint32_t(l.height), raster.data(),
            ORIENTATION_TOPLEFT, 0))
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
        PixelRegionSetRect(region, 0, y, l.width, 1, row.data());
    }
    return true;
}

void ReadDocumentFields(TIFF* tif, ImageDocument* document)
{
    std::uint32_t profileSize = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile && profileSize)
        document->AddMetadataBlock(NewMetadataBlock("tif_icc_profile", 0, profile, profileSize));
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    document->m_tiffCompression = compression;
    const char* description = nullptr;
    if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description) && description) {
        std::string text(description, strnlen(description, kMaxDescription));
        document->AddMetadataBlock(NewMetadataBlock("comment", 1, text.c_str(), text.size() + 1));
    }
    float x = 0, y = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y)) {
        // Out-of-range values would not fit the fields.
        if (x >= 0 && x < 1e9f && y >= 0 && y < 1e9f) {
            document->m_resolutionX = static_cast<int>(x);
            document->m_resolutionY = static_cast<int>(y);
        }
    }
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
    const std::size_t inside = m->position >= m->bytes.size() ? 0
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

} // namespace

CDibImage* ReadTiffFile(const std::string& path, ImageDocument* document)
{
    std::error_code error;
    const auto fileSize = std::filesystem::file_size(path, error);
    TIFFSetWarningHandler(QuietWarning);
    TiffHandle tif(TIFFOpen(path.c_str(), "r"));
    if (!tif || error)
        return nullptr;
    Layout l;
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
        return nullptr;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || samples == 0
        || std::uint64_t(width) * height * 4 > std::max<std::uint64_t>(fileSize, 1) * kMaxExpansion)
        return nullptr;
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
    l.separate = planar == PLANARCONFIG_SEPARATE;
    const bool rgba = (bits > 8 && bits != 16) || photometric > PHOTOMETRIC_PALETTE || bits == 0;
    l.alpha = rgba || alpha;
    l.colorSamples = rgba || photometric == PHOTOMETRIC_RGB ? 3 : 1;
    l.layerBytes = l.colorSamples + (l.alpha ? 1 : 0);
    // The direct path reads the colour (and alpha) samples the kind needs.
    if (!rgba && samples < l.layerBytes)
        return nullptr;
    // A palette of 16-bit samples has more colours than a picture's colour table holds.
    if (photometric == PHOTOMETRIC_PALETTE && bits > 8)
        return nullptr;

    const ImageBaseType base = rgba || photometric == PHOTOMETRIC_RGB ? kBaseRgb
        : photometric == PHOTOMETRIC_PALETTE                            ? kBaseIndexed
                                                                        : kBaseGrey;
    const DrawableType type = base == kBaseRgb ? (l.alpha ? kDrawableRgbAlpha : kDrawableRgb)
        : base == kBaseIndexed                 ? (l.alpha ? kDrawableIndexedAlpha : kDrawableIndexed)
                                               : (l.alpha ? kDrawableGreyAlpha : kDrawableGrey);
    if (!document)
        return nullptr;
    LayeredImage* image = NewLayeredImage(l.width, l.height, base);
    ReadDocumentFields(tif.get(), document);
    if (photometric == PHOTOMETRIC_PALETTE) {
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) {
            FreeLayeredImage(image);
            return nullptr;
        }
        const int colours = 1 << bits;
        std::vector<std::uint8_t> map(std::size_t(colours) * 3);
        for (int i = 0; i < colours; ++i) {
            map[3 * std::size_t(i)] = static_cast<std::uint8_t>(red[i] >> 8);
            map[3 * std::size_t(i) + 1] = static_cast<std::uint8_t>(green[i] >> 8);
            map[3 * std::size_t(i) + 2] = static_cast<std::uint8_t>(blue[i] >> 8);
        }
        SetColormap(image, static_cast<int>(map.size()), map.data());
    }
    // Every pixel of every row is stored below (or the layer goes with the image).
    ImageLayer* layer = CreateImageLayer(image, l.width, l.height, type, 100, 0, "Background", true);
    if (!layer) {
        FreeLayeredImage(image);
        return nullptr;
    }
    AddLayer(image, layer, 0);
    PixelRegion region;
    PixelRegionInit(&region, layer->pixels.get(), 0, 0, l.width, l.height, 1);
    const bool filled = rgba ? TiffLoadRgba(tif.get(), l, &region) : TiffLoadBlocks(tif.get(), l, &region);
    tif.reset();
    if (!filled) {
        FreeLayeredImage(image);
        return nullptr;
    }
    return TakeFlattenedPicture(image);
}

int CTif::Write(const SaveImageParams& params, HGLOBAL dib, const std::uint8_t* alpha, ImageDocument* document)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsDibBlockSound(lock.data(), GlobalSize(dib)))
        return 0;
    const void* header = lock.data();
    const int bitCount = DibBitCountOf(header);
    const int width = DibWidth(header), height = DibHeight(header);
    // One byte a pixel for palettes: 1 and 4-bit pictures come to 8 bits first.
    if (DibCompressionOf(header) != BI_RGB || (bitCount != 8 && bitCount != 24) || width <= 0 || height <= 0
        || *static_cast<const DWORD*>(header) == 12)
        return 0;
    const bool palette = bitCount == 8;
    const bool withAlpha = !palette && alpha;
    const int samples = palette ? 1 : withAlpha ? 4 : 3;
    const std::uint16_t compression = document ? document->m_tiffCompression : COMPRESSION_NONE;

    MemoryTiff memory;
    // Room for the rows as they are, which compressed rows seldom pass.
    memory.bytes.reserve(std::size_t(width) * height * samples + 65536);
    TIFFSetWarningHandler(QuietWarning);
    TiffHandle tif(TIFFClientOpen(params.fileName.c_str(), "w", &memory, MemRead, MemWrite, MemSeek, MemClose, MemSize,
        MemMap, MemUnmap));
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
        && (compression == COMPRESSION_LZW || compression == COMPRESSION_DEFLATE || compression == COMPRESSION_ADOBE_DEFLATE))
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (withAlpha) {
        std::uint16_t type = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &type);
    }
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_DOCUMENTNAME, params.fileName.c_str());
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    const std::size_t scanline = std::size_t(width) * samples;
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(std::max<std::size_t>(8192 / scanline, 1)));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (document && document->m_resolutionX > 0 && document->m_resolutionY > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(document->m_resolutionX));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(document->m_resolutionY));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (document) {
        if (NamedDataBlock* comment = document->FindMetadataBlock("comment"); comment && !comment->data.empty()) {
            const std::string text(comment->data.begin(), std::find(comment->data.begin(), comment->data.end(), 0));
            TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, text.c_str());
        }
        if (NamedDataBlock* profile = document->FindMetadataBlock("tif_icc_profile"); profile && !profile->data.empty())
            TIFFSetField(t, TIFFTAG_ICCPROFILE, std::uint32_t(profile->data.size()), profile->data.data());
    }
    if (palette) {
        std::vector<std::uint16_t> red(256), green(256), blue(256);
        const auto* table = reinterpret_cast<const RGBQUAD*>(static_cast<const std::uint8_t*>(header)
            + *static_cast<const DWORD*>(header));
        for (int i = 0; i < std::min<int>(DibHeaderNumColors(header), 256); ++i) {
            red[std::size_t(i)] = static_cast<std::uint16_t>(table[i].rgbRed * 65535 / 255);
            green[std::size_t(i)] = static_cast<std::uint16_t>(table[i].rgbGreen * 65535 / 255);
            blue[std::size_t(i)] = static_cast<std::uint16_t>(table[i].rgbBlue * 65535 / 255);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    std::vector<std::uint8_t> row(scanline);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixels = DibPixelAddress(header, 0, y);
        if (withAlpha) {
            // Associated alpha: each colour is stored multiplied by its alpha.
            const std::uint8_t* a = alpha + std::size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c)
                    row[4 * std::size_t(x) + c] = static_cast<std::uint8_t>(pixels[3 * x + c] * a[x] / 255);
                row[4 * std::size_t(x) + 3] = a[x];
            }
        } else {
            std::memcpy(row.data(), pixels, scanline);
        }
        if (TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0) < 0)
            return 0;
    }
    if (!TIFFFlush(t))
        return 0;
    tif.reset();
    return WriteFileReplacing(params.fileName, memory.bytes) ? 1 : 0;
}

} // namespace app
