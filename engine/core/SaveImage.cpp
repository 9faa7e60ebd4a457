// The engine's save dispatch and the depth and compression converter on its way.
#include "engine/core/SaveImage.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/GifFile.h"
#include "engine/core/JpegFile.h"
#include "engine/core/PcxTgaFiles.h"
#include "engine/core/PngFile.h"
#include "engine/core/Services.h"
#include "engine/core/TiffFile.h"
#include "platform/runlength.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace engine {

namespace {

using platform::BI_BITFIELDS;
using platform::BI_RGB;
using platform::BI_RLE4;
using platform::BI_RLE8;
using platform::GlobalLockGuard;
using platform::RGBQUAD;

bool IsPlainDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// Bit masks of a 16 or 32-bit DIB: its own with bit fields, else the plain 5-5-5 or 8-8-8 layout.
void DeepMasks(const BITMAPINFOHEADER* h, std::uint32_t masks[3])
{
    if (h->biCompression == BI_BITFIELDS) {
        // Byte 40 either way: right after a 40-byte header, inside the longer ones.
        std::memcpy(masks, reinterpret_cast<const std::uint8_t*>(h) + sizeof(BITMAPINFOHEADER), 12);
        return;
    }
    if (h->biBitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    }
}

// A channel's value under a mask, scaled to 8 bits.
std::uint8_t MaskedChannel(std::uint32_t value, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    const std::uint32_t v = (value & mask) >> shift;
    const std::uint32_t max = (width >= 32) ? 0xFFFFFFFFu : ((1u << width) - 1);
    return static_cast<std::uint8_t>(max == 0 ? 0 : (std::uint64_t(v) * 255 + max / 2) / max);
}

std::uint32_t PackChannel(std::uint8_t c, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    const std::uint32_t max = (width >= 32) ? 0xFFFFFFFFu : ((1u << width) - 1);
    return static_cast<std::uint32_t>((std::uint64_t(c) * max + 127) / 255) << shift & mask;
}

// Pixel-wise conversion between the 16, 24 and 32-bit layouts.
HGLOBAL ConvertDeep(HGLOBAL source, std::uint32_t compression, int depth)
{
    GlobalLockGuard lock(source);
    if (!lock)
        return nullptr;
    const auto* h = static_cast<const BITMAPINFOHEADER*>(lock.data());
    const int width = h->biWidth, height = h->biHeight, inBits = h->biBitCount;
    HGLOBAL out = CreateDeepDib(width, height, depth, compression);
    GlobalLockGuard outLock(out);
    if (!outLock) {
        platform::GlobalFree(out);
        return nullptr;
    }
    auto* oh = static_cast<BITMAPINFOHEADER*>(outLock.data());
    std::uint32_t inMasks[3] = {}, outMasks[3] = {};
    if (inBits != 24)
        DeepMasks(h, inMasks);
    if (depth != 24)
        DeepMasks(oh, outMasks);
    const std::size_t inStride = DibStride(h), outStride = DibStride(oh);
    const std::uint8_t* in = FindDibBits(h);
    std::uint8_t* o = FindDibBits(static_cast<void*>(oh));
    for (int y = 0; y < height; ++y, in += inStride, o += outStride) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t bgr[3];
            if (inBits == 24) {
                std::memcpy(bgr, in + 3 * x, 3);
            } else {
                std::uint32_t v = 0;
                std::memcpy(&v, in + (inBits / 8) * x, inBits / 8);
                bgr[2] = MaskedChannel(v, inMasks[0]);
                bgr[1] = MaskedChannel(v, inMasks[1]);
                bgr[0] = MaskedChannel(v, inMasks[2]);
            }
            if (depth == 24) {
                std::memcpy(o + 3 * x, bgr, 3);
            } else {
                std::uint32_t v = PackChannel(bgr[2], outMasks[0]) | PackChannel(bgr[1], outMasks[1])
                    | PackChannel(bgr[0], outMasks[2]);
                std::memcpy(o + (depth / 8) * x, &v, depth / 8);
            }
        }
    }
    return out;
}

// An uncompressed copy of a run-length DIB with the same colour table; null for data that
// ends before its pixels do.
HGLOBAL ExpandRunLength(HGLOBAL source)
{
    GlobalLockGuard lock(source);
    if (!lock)
        return nullptr;
    const auto* h = static_cast<const BITMAPINFOHEADER*>(lock.data());
    const int width = h->biWidth, height = h->biHeight, bits = h->biBitCount;
    const bool four = h->biCompression == BI_RLE4;
    const std::size_t tableBytes = DibPaletteSize(h);
    const std::size_t dataStart = h->biSize + tableBytes;
    const std::size_t size = platform::GlobalSize(source);
    if (dataStart > size)
        return nullptr;
    std::size_t dataSize = size - dataStart;
    if (h->biSizeImage != 0)
        dataSize = std::min<std::size_t>(dataSize, h->biSizeImage);
    std::vector<std::uint8_t> indices;
    try {
        indices.assign(std::size_t(width) * std::size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!platform::DecodeRle(lock.bytes() + dataStart, dataSize, four, width, height, indices.data()))
        return nullptr;
    HGLOBAL out = CreateEmptyDib(width, height, bits);
    GlobalLockGuard outLock(out);
    if (!outLock) {
        platform::GlobalFree(out);
        return nullptr;
    }
    auto* oh = static_cast<BITMAPINFOHEADER*>(outLock.data());
    const std::size_t copy = std::min(tableBytes, DibPaletteSize(oh));
    std::memcpy(outLock.bytes() + oh->biSize, lock.bytes() + h->biSize, copy);
    // A count past what the depth can index would move the rows past the block's end.
    oh->biClrUsed = std::min<platform::DWORD>(h->biClrUsed, platform::DWORD(1) << bits);
    oh->biXPelsPerMeter = h->biXPelsPerMeter;
    oh->biYPelsPerMeter = h->biYPelsPerMeter;
    const std::size_t stride = DibStride(oh);
    std::uint8_t* bitsOut = FindDibBits(static_cast<void*>(oh));
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            SetRowPixelOfDepth(x, bitsOut + stride * row, bits, indices[std::size_t(row) * width + x]);
    return out;
}

// The palette of `kind` for a dithered reduction to `colors` entries.
HPALETTE DitherPalette(HGLOBAL wide, int kind, int colors, int reserved, const LOGPALETTE* custom, LOGPALETTE* record)
{
    if (kind == kPaletteCustom && custom) {
        const unsigned count = std::min<unsigned>(custom->palNumEntries ? custom->palNumEntries : 256, 256);
        std::memcpy(record, custom, sizeof(LOGPALETTE));
        return PaletteFromEntries(custom->palPalEntry, count);
    }
    if (kind == kPaletteOptimized || kind == kPaletteMedianCut)
        return CreateDibPalette(wide, record, kind, colors, reserved);
    // Fixed palettes: black and white, the 16 colours (uniform for kind 1), uniform or halftone.
    const int fixedKind = kind == kPaletteUniform ? kPaletteUniform : kPaletteHalftone;
    return CreateDibPalette(wide, record, fixedKind, colors, reserved);
}

// A palette picture given more bits per pixel keeps its own colours: its table has room in the
// wider one, so nothing is to be chosen or reduced.
HGLOBAL WidenPaletteDib(HGLOBAL image, int depth)
{
    std::vector<platform::PALETTEENTRY> entries;
    {
        GlobalLockGuard lock(image);
        if (!lock)
            return nullptr;
        const unsigned count = DibNumColors(lock.data());
        for (unsigned i = 0; i < count; ++i) {
            const COLORREF colour = DibTableColor(lock.data(), i);
            entries.push_back(platform::PALETTEENTRY { platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour), 0 });
        }
    }
    if (entries.empty())
        return nullptr;
    HPALETTE palette = PaletteFromEntries(entries.data(), static_cast<unsigned>(entries.size()));
    if (!palette)
        return nullptr;
    HGLOBAL out = MapDibToPalette(image, palette, depth);
    platform::DeletePalette(palette);
    return out;
}

// Both depths among 1, 4, 8 and 24, both uncompressed.
HGLOBAL ConvertPlain(HGLOBAL image, int sourceDepth, int depth, int dither, int kind, int reserved,
    const LOGPALETTE* custom)
{
    if (dither && depth <= sourceDepth && depth <= 8) {
        // A palette from the image's own colour table would not be reduced; only 24 bits go in.
        // A 24-bit source is read as it is: the dithering works on a copy of its own.
        HGLOBAL wide = sourceDepth < 24 ? ConvertDibTo24(image) : nullptr;
        if (sourceDepth < 24 && !wide)
            return nullptr;
        HGLOBAL source = wide ? wide : image;
        std::vector<std::uint8_t> recordBytes(platform::kPaletteBlockBytes, 0);
        auto* record = reinterpret_cast<LOGPALETTE*>(recordBytes.data());
        HPALETTE palette = DitherPalette(source, kind, 1 << depth, reserved, custom, record);
        HGLOBAL out = nullptr;
        if (palette) {
            HGLOBAL dithered = DitherDib(source, palette, record);
            out = dithered ? MapDibToPalette(dithered, palette, depth) : nullptr;
            platform::GlobalFree(dithered);
            platform::DeletePalette(palette);
        }
        platform::GlobalFree(wide);
        return out;
    }
    if (sourceDepth == 24)
        return ReduceDibDepth(image, depth, kind, reserved, custom);
    if (depth == 24)
        return ConvertDibTo24(image);
    if (depth > sourceDepth)
        return WidenPaletteDib(image, depth);
    return RecolorPaletteDib(image, depth, kind, reserved);
}

bool HasAnyAppBlock(platform::NamedBlockStore* blocks)
{
    if (!blocks)
        return false;
    for (int n = 1; n <= 15; ++n)
        if (blocks->FindBlock("APP" + std::to_string(n)))
            return true;
    return false;
}

int WriteJpegByRecord(SaveImageParams& p)
{
    DocumentServices* services = GetDocumentServices();
    platform::NamedBlockStore* blocks = p.document && services ? services->DataBlocks(p.document) : nullptr;
    if (p.document) {
        const bool hasApp = HasAnyAppBlock(blocks);
        if (p.interlace)
            return WriteJpegWithMarkers(
                p.filePath, p.image, p.quality, p.interlace, p.document, p.keepApp2, p.optimizeCoding);
        if (!p.plainJpeg && blocks
            && (blocks->FindBlock("jpeg_icc_profile") || blocks->FindBlock("jpeg_iptc_profile") || hasApp))
            return WriteJpegWithMarkers(
                p.filePath, p.image, p.quality, p.interlace, p.document, p.keepApp2, p.optimizeCoding);
    }
    int x = 72, y = 72;
    if (p.document && services)
        services->GetResolution(p.document, x, y);
    return WriteJpegToFile(p.image, p.filePath, p.quality, p.interlace, p.comment, x, y, p.optimizeCoding);
}

} // namespace

HGLOBAL ConvertDibDepth(HGLOBAL image, std::uint32_t compression, int depth, int dither, int paletteKind,
    int reservedColors, const LOGPALETTE* customPalette)
{
    BITMAPINFOHEADER h {};
    if (!image || !GetDibInfoHeader(image, &h))
        return nullptr;
    const int sourceDepth = h.biBitCount;
    const std::uint32_t sourceCompression = h.biCompression;
    if (sourceCompression == compression && sourceDepth == depth)
        return DuplicateDib(image);
    if (sourceCompression == BI_RGB && compression == BI_RGB && IsPlainDepth(sourceDepth) && IsPlainDepth(depth)) {
        // A core header is widened first: the converters below read information headers.
        HGLOBAL wide = IsCoreHeader(&h) ? CoreHeaderToInfo(image) : nullptr;
        HGLOBAL out = ConvertPlain(wide ? wide : image, sourceDepth, depth, dither, paletteKind, reservedColors,
            customPalette);
        platform::GlobalFree(wide);
        return out;
    }
    int targetDepth = depth;
    if (!platform::ConversionTargetAllowed(sourceDepth, compression, targetDepth))
        return nullptr;
    if (sourceDepth > 8 && targetDepth > 8 && sourceCompression != BI_RLE4 && sourceCompression != BI_RLE8
        && compression != BI_RLE4 && compression != BI_RLE8) {
        if (sourceDepth != 16 && sourceDepth != 24 && sourceDepth != 32)
            return nullptr;
        return ConvertDeep(image, compression, targetDepth);
    }
    // Through an uncompressed form of the source at a plain depth, then to the target.
    HGLOBAL work = nullptr;
    if (sourceCompression == BI_RLE4 || sourceCompression == BI_RLE8)
        work = ExpandRunLength(image);
    else if (sourceDepth == 16 || sourceDepth == 32)
        work = ConvertDeep(image, BI_RGB, 24);
    else
        work = DuplicateDib(image);
    if (!work)
        return nullptr;
    const int workDepth = static_cast<int>(GetDibBitCount(work));
    HGLOBAL out = nullptr;
    if (targetDepth == 16 || targetDepth == 32) {
        HGLOBAL wide = workDepth == 24 ? nullptr : ConvertDibTo24(work);
        out = ConvertDeep(wide ? wide : work, compression, targetDepth);
        platform::GlobalFree(wide);
    } else {
        HGLOBAL plain = workDepth == targetDepth
            ? DuplicateDib(work)
            : ConvertPlain(work, workDepth, targetDepth, dither, paletteKind, reservedColors, customPalette);
        if (plain && (compression == BI_RLE4 || compression == BI_RLE8)) {
            out = RunLengthCopy(plain, compression);
            platform::GlobalFree(plain);
        } else {
            out = plain;
        }
    }
    platform::GlobalFree(work);
    return out;
}

int SaveImageToFile(SaveImageParams& p)
{
    BITMAPINFOHEADER h {};
    const bool haveImage = p.image && GetDibInfoHeader(p.image, &h);
    if (haveImage) {
        p.currentCompression = h.biCompression;
        p.currentDepth = static_cast<std::int16_t>(h.biBitCount);
    }
    auto rounded = [](int bits) { return bits == 1 ? 1 : bits >= 2 && bits <= 4 ? 4 : bits >= 5 && bits <= 8 ? 8 : 24; };
    if ((p.flags & kSaveRoundDepth) && haveImage) {
        p.targetDepth = static_cast<std::int16_t>(rounded(p.currentDepth));
    } else if ((p.flags & kSaveFewestBits) && haveImage) {
        if (int fewest = MinimumDepthForColors(p.image); fewest > 0) {
            p.targetDepth = static_cast<std::int16_t>(fewest);
            p.targetCompression = BI_RGB;
        } else {
            p.targetDepth = static_cast<std::int16_t>(rounded(p.currentDepth));
        }
    }
    // A writer without room for transparency gets the picture as it is shown, never the colours
    // hidden under transparent pixels: over the matte chosen for the document (white without a
    // document or a matte), before any reduction, so that a palette made for the picture holds
    // the matte. Writers that mark a key colour get it after the reduction, which must find the
    // key among its entries.
    const platform::AlphaOnSave alphaOnSave = p.image && p.alpha
        ? platform::AlphaOnSaveFor(p.format, p.targetDepth, p.transparency != 0)
        : platform::AlphaOnSave::Keep;
    if (alphaOnSave == platform::AlphaOnSave::MatteOnBackground) {
        const bool chosen = p.document && p.transparentColor != platform::COLORREF(-1);
        ApplyAlphaMatte(p.image, static_cast<long>(chosen ? p.transparentColor : platform::RGB(255, 255, 255)), p.alpha);
    }
    if (p.targetDepth != p.currentDepth || p.targetCompression != p.currentCompression) {
        HGLOBAL converted = ConvertDibDepth(p.image, p.targetCompression, p.targetDepth, p.dither, p.paletteKind,
            p.reservedColors, p.customPalette);
        if (!converted)
            return 0;
        platform::GlobalFree(p.image);
        p.image = converted;
    }
    if (alphaOnSave == platform::AlphaOnSave::MatteOnKeyColour)
        ApplyAlphaMatte(p.image, static_cast<long>(p.transparentColor), p.alpha);
    if (!p.write)
        return 1;
    // A flattened picture is written opaque: the PNG and TIFF writers store any alpha plane they
    // are handed, which would make transparent again what the person asked to lose it.
    const std::uint8_t* const alpha = std::exchange(
        p.alpha, alphaOnSave == platform::AlphaOnSave::Keep ? p.alpha : nullptr);
    int written = 0;
    if (p.format == kSaveTiff && p.targetDepth > 8) {
        // The TIFF writer takes red first; the record keeps the picture as it was converted.
        if (HGLOBAL swapped = SwapRedBlue(p.image)) {
            HGLOBAL converted = std::exchange(p.image, swapped);
            written = WriteImageByFormat(p);
            p.image = converted;
            platform::GlobalFree(swapped);
            p.alpha = alpha;
            return written;
        }
    }
    written = WriteImageByFormat(p);
    p.alpha = alpha;
    return written;
}

int WriteImageByFormat(SaveImageParams& p)
{
    switch (p.format) {
    case kSaveBmp:
    case kSaveDib:
    case kSaveRle:
        return WriteBmpFile(p.image, p.filePath, p.document) ? 1 : 0;
    case kSaveGif:
        return WriteGifFile(
            p.filePath.c_str(), p.image, p.interlace, p.transparency, p.transparentColor, p.comment);
    case kSaveJpeg:
        return WriteJpegByRecord(p);
    case kSavePcx:
        return WritePcxFile(p.image, p.filePath) & 0xFFFF;
    case kSaveTga:
        // The TGA writer reports success with 0.
        return WriteTgaImage(p.filePath, p.image) == 0 ? 1 : 0;
    case kSaveTiff:
        return WriteTiffFile(p.filePath, p.image, p.alpha, p.document);
    case kSavePng:
        return WritePngFile(
            p.filePath, p.image, p.alpha, p.interlace, p.transparency, p.transparentColor, p.document);
    default:
        // Metafiles and unknown codes have no writer.
        return 0;
    }
}

// ---- the image's save operations ----

namespace {

// The record as every save operation starts it: a copy of the image, its alpha, the document's
// comment and the master palette.
SaveImageParams StartRecord(const CDibImage& image, const std::string& path, int format, DocumentSaveValues& values)
{
    SaveImageParams p;
    p.filePath = path;
    p.format = format;
    p.image = DuplicateDib(image.dib);
    p.customPalette = &GetEngineSettings().masterPalette;
    p.document = image.document;
    p.alpha = image.alpha;
    DocumentServices* services = GetDocumentServices();
    if (image.document && services) {
        values = services->SaveValues(image.document);
        if (platform::NamedBlockStore* blocks = services->DataBlocks(image.document))
            if (const NamedDataBlock* comment = blocks->FindBlock("comment"); comment && !comment->Bytes().empty()
                && comment->Bytes().back() == 0)
                p.comment = reinterpret_cast<const char*>(comment->Bytes().data());
    } else {
        values = DocumentSaveValues {};
    }
    p.quality = values.jpegQuality;
    p.transparentColor = values.transparentColor;
    p.interlace = format == kSaveJpeg ? values.progressive : values.interlace;
    p.transparency = image.alpha ? 1 : 0;
    p.keepApp2 = values.keepSound;
    // A save the optimized export marks as its own writes a JPEG with the export's coding choice;
    // every other JPEG gets tables fitted to it.
    const EngineSettings& settings = GetEngineSettings();
    if (settings.exportSaveSwitch && format == kSaveJpeg)
        p.optimizeCoding = settings.optimizedJpeg != 0 ? 1 : 0;
    return p;
}

int Finish(SaveImageParams& p)
{
    if (!p.image)
        return 0;
    int result = SaveImageToFile(p);
    platform::GlobalFree(p.image);
    p.image = nullptr;
    return result;
}

// The picture at the depth and compression it was read with; a JPEG at quality 100 keeping its
// sound, unless the document's own choices are asked for.
int saveKeepingSourceFormat(CDibImage& image, const std::string& path, int format, bool asChosen)
{
    DocumentSaveValues values;
    SaveImageParams p = StartRecord(image, path, format, values);
    if (!asChosen) {
        p.quality = 100;
        p.keepApp2 = 1;
    }
    const int sourceDepth = image.sourceDepth;
    int depth = sourceDepth;
    if (format == kSaveJpeg)
        depth = 24;
    else if ((format == kSavePng && sourceDepth < 8) || (format == kSaveGif && sourceDepth > 8))
        depth = 8;
    p.targetDepth = static_cast<std::int16_t>(depth);
    // Only a bitmap file stores its rows as they are; every other writer takes plain rows. A
    // compression the depth cannot have (bit fields of a picture read at 24 bits) would refuse
    // the save outright, so such a picture is written uncompressed.
    const bool bitmapFile = format == kSaveBmp || format == kSaveDib || format == kSaveRle;
    int allowedDepth = depth;
    p.targetCompression
        = bitmapFile && depth > 0 && platform::ConversionTargetAllowed(image.GetBitCount(), image.sourceCompression, allowedDepth)
        ? image.sourceCompression
        : static_cast<std::uint32_t>(BI_RGB);
    return Finish(p);
}

} // namespace

int CDibImage::SaveFile(const std::string& path, int format)
{
    DocumentSaveValues values;
    SaveImageParams p = StartRecord(*this, path, format, values);
    p.targetDepth = static_cast<std::int16_t>(GetBitCount());
    return Finish(p);
}

int CDibImage::SaveKeepingSourceFormat(const std::string& path, int format)
{
    return saveKeepingSourceFormat(*this, path, format, false);
}

int SaveKeepingSourceFormatAsChosen(CDibImage& image, const std::string& path, int format)
{
    return saveKeepingSourceFormat(image, path, format, true);
}

int CDibImage::SaveOptimized(const std::string& path, int format, int dither, int paletteKind, int write,
    int reservedColors, HGLOBAL* converted)
{
    DocumentSaveValues values;
    SaveImageParams p = StartRecord(*this, path, format, values);
    const EngineSettings& settings = GetEngineSettings();
    p.dither = dither;
    p.paletteKind = paletteKind;
    p.write = write;
    p.reservedColors = reservedColors;
    p.keepApp2 = 0;
    p.transparency = values.optimizeTransparency;
    p.transparentColor = values.optimizeTransparentColor;
    p.interlace = values.optimizeInterlace;
    int depth = settings.targetColorDepth;
    if (format == kSaveJpeg) {
        depth = 24;
        p.quality = settings.resolution; // the settings block carries a JPEG save's quality there
        // A JPEG's interlacing is its progressive coding, which the export settings keep apart.
        p.interlace = settings.progressive;
    } else if (format == kSavePng && depth < 8) {
        depth = 8;
    }
    p.targetDepth = static_cast<std::int16_t>(depth);
    if (!converted)
        return Finish(p);
    *converted = nullptr;
    if (!p.image)
        return 0;
    int result = SaveImageToFile(p);
    if (result)
        *converted = p.image;
    else
        platform::GlobalFree(p.image);
    return result;
}

} // namespace engine
