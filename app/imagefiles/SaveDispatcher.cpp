// The save operations of the picture object and the save pipeline behind them.
#include "app/imagefiles/SaveDispatcher.h"

#include "app/base/AppGlobals.h"
#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/BmpFile.h"
#include "app/imagefiles/GifFile.h"
#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/PcxFile.h"
#include "app/imagefiles/PngFile.h"
#include "app/imagefiles/TgaFile.h"
#include "app/imagefiles/TiffFile.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <vector>

namespace app {

using namespace platform;

namespace {

constexpr int kDefaultJpegQuality = 100;

int RoundedDepth(int depth)
{
    return depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
}

// The smallest of 1, 4 and 8 bits that holds every colour of the DIB, else the rounded depth.
int FewestBitsFor(HGLOBAL dib, int depth)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsDibBlockSound(lock.data(), GlobalSize(dib)))
        return RoundedDepth(depth);
    const void* header = lock.data();
    int bitCount = DibBitCountOf(header);
    if (DibCompressionOf(header) != BI_RGB || (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24))
        return RoundedDepth(depth);
    std::unordered_set<DWORD> colours;
    for (int y = 0; y < DibHeight(header) && colours.size() <= 256; ++y) {
        const std::uint8_t* row = DibPixelAddress(header, 0, y);
        for (int x = 0; x < DibWidth(header) && colours.size() <= 256; ++x) {
            DWORD v = 0;
            ReadRowPixel(x, v, row, bitCount);
            colours.insert(v);
        }
    }
    return colours.size() <= 2 ? 1 : colours.size() <= 16 ? 4 : colours.size() <= 256 ? 8 : RoundedDepth(depth);
}

// Whether any of the DIB's width x height alpha bytes is below opaque.
bool HasTransparentPixels(const std::uint8_t* alpha, HGLOBAL dib)
{
    BITMAPINFOHEADER header {};
    if (!alpha || !GetDibInfoHeader(dib, header))
        return false;
    const std::size_t count = static_cast<std::size_t>(std::abs(header.biWidth))
        * static_cast<std::size_t>(std::abs(header.biHeight));
    return std::any_of(alpha, alpha + count, [](std::uint8_t a) { return a != 255; });
}

// The key colour hides the pixels less than half opaque; the others stay whole, in their own
// colour: blending an edge pixel with a colour nobody sees would ring the picture with it.
std::vector<std::uint8_t> KeyedAlpha(const std::uint8_t* alpha, HGLOBAL dib)
{
    BITMAPINFOHEADER header {};
    if (!alpha || !GetDibInfoHeader(dib, header))
        return {};
    const std::size_t count = static_cast<std::size_t>(std::abs(header.biWidth))
        * static_cast<std::size_t>(std::abs(header.biHeight));
    std::vector<std::uint8_t> keyed(alpha, alpha + count);
    for (std::uint8_t& a : keyed)
        a = a >= 128 ? 255 : 0;
    return keyed;
}

// Pixels the key colour will hide lend no colour to a palette made for the true-colour picture:
// they take the colour of a visible pixel, which has its entry anyway.
void LendVisibleColour(HGLOBAL dib, const std::vector<std::uint8_t>& keyed)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsDibBlockSound(lock.data(), GlobalSize(dib)) || DibBitCountOf(lock.data()) != 24
        || DibCompressionOf(lock.data()) != BI_RGB)
        return;
    void* header = lock.data();
    const int width = DibWidth(header), height = DibHeight(header);
    if (keyed.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    const auto visible = std::find(keyed.begin(), keyed.end(), 255);
    if (visible == keyed.end())
        return;
    const std::size_t at = static_cast<std::size_t>(visible - keyed.begin());
    std::uint8_t colour[3];
    std::copy_n(DibPixelAddress(header, static_cast<int>(at % width), static_cast<int>(at / width)), 3, colour);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibPixelAddress(header, 0, y);
        for (int x = 0; x < width; ++x)
            if (keyed[static_cast<std::size_t>(y) * width + x] == 0)
                std::copy_n(colour, 3, row + 3 * x);
    }
}

// The depth a format's writer can take for a picture of the given depth. The JPEG writer that
// keeps a document's markers also takes 8-bit palettes; the plain one only 24 bits.
int WritableDepth(int format, int depth, bool document)
{
    switch (format) {
    case kSaveGif:
        return depth > 8 ? 8 : depth;
    case kSavePng:
    case kSaveTiff:
        return depth < 8 ? 8 : depth;
    case kSaveJpeg:
        return (depth == 8 && document) ? 8 : 24;
    default:
        return depth;
    }
}

// Only the bitmap family stores compressed rows, and only in the pairs a bitmap allows.
std::uint32_t WritableCompression(int format, int depth, std::uint32_t compression)
{
    bool bitmap = format == kSaveBmp || format == kSaveDib || format == kSaveRle;
    bool allowed = (compression == BI_RLE8 && depth == 8) || (compression == BI_RLE4 && depth == 4)
        || (compression == BI_BITFIELDS && (depth == 16 || depth == 32));
    return bitmap && allowed ? compression : BI_RGB;
}

// Fills the record from the picture and its document, runs the pipeline and frees the copy.
int SavePicture(CDibImage& image, const std::string& path, int format, std::uint32_t compression, int depth,
    int quality, int keepColorProfile)
{
    if (!image.GetHandle())
        return 0;
    SaveImageParams params;
    params.fileName = path;
    params.dib = DuplicateDib(image.GetHandle());
    if (!params.dib)
        return 0;
    params.format = format;
    params.targetDepth = WritableDepth(format, depth, image.GetDocument() != nullptr);
    params.targetCompression = WritableCompression(format, params.targetDepth, compression);
    params.jpegQuality = quality;
    params.keepColorProfile = keepColorProfile;
    params.customPalette = static_cast<const LOGPALETTE*>(ReadAppGlobalBlock().savePaletteOption);
    std::string comment;
    if (ImageDocument* document = image.GetDocument()) {
        params.document = document;
        if (const NamedDataBlock* block = document->FindMetadataBlock("comment")) {
            // The text up to its first zero, whatever the block holds.
            const auto& bytes = block->kind == NamedDataBlock::kTagged ? block->tagged.bytes : block->data;
            comment.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
            params.comment = comment.c_str();
        }
        params.transparentColour = static_cast<std::int32_t>(document->GetTransparentColor());
        params.interlace = document->m_interlaced;
        if (image.HasAlpha() && image.GetAlphaSize() == image.GetSize().cx * image.GetSize().cy) {
            params.transparency = 1;
            params.alpha = image.GetAlphaBuffer();
        }
    }
    int result = SaveImageFile(params);
    GlobalFree(params.dib);
    return result;
}

int JpegQualityOf(const ImageDocument* document)
{
    if (!document)
        return kDefaultJpegQuality;
    int quality = document->m_jpegQuality;
    return quality >= 1 && quality <= 100 ? quality : kDefaultJpegQuality;
}

} // namespace

int SaveImageFile(SaveImageParams& params)
{
    BITMAPINFOHEADER header {};
    if (!params.dib || !GetDibInfoHeader(params.dib, header))
        return 0;
    params.currentCompression = header.biCompression;
    params.currentDepth = header.biBitCount;
    if (params.flags & kSaveFlagFewestBits) {
        params.targetDepth = FewestBitsFor(params.dib, params.currentDepth);
        params.targetCompression = BI_RGB;
    } else if (params.flags & kSaveFlagRoundDepth) {
        params.targetDepth = RoundedDepth(params.currentDepth);
    }

    // A writer without room for transparency gets the picture as it is shown, never the colours
    // hidden under transparent pixels: over white, before any reduction, so that a palette made
    // for the picture holds the white. Writers that mark a key colour get it after the reduction,
    // which must find the key among its entries.
    const AlphaOnSave alphaOnSave = params.alpha
        ? AlphaOnSaveFor(params.format, params.targetDepth, params.transparency != 0)
        : AlphaOnSave::Keep;
    if (alphaOnSave == AlphaOnSave::MatteOnBackground)
        ApplyTransparencyMatte(params.dib, static_cast<std::int32_t>(RGB(255, 255, 255)), params.alpha);
    const std::vector<std::uint8_t> keyed
        = alphaOnSave == AlphaOnSave::MatteOnKeyColour ? KeyedAlpha(params.alpha, params.dib) : std::vector<std::uint8_t> {};
    const bool keyShows = params.transparentColour != -1 && HasTransparentPixels(keyed.data(), params.dib);
    if (params.targetDepth != params.currentDepth || params.targetCompression != params.currentCompression) {
        // The key colour the matte puts on transparent pixels keeps its own entry, or a reduced
        // picture would hold only a near colour that the writer cannot mark transparent.
        if (keyShows)
            LendVisibleColour(params.dib, keyed);
        HGLOBAL converted = keyShows
            ? ConvertDibDepthKeepingColour(params.dib, params.targetCompression, params.targetDepth, params.dither,
                  params.paletteKind, params.reservedColours, params.customPalette,
                  static_cast<COLORREF>(params.transparentColour))
            : ConvertDibDepth(params.dib, params.targetCompression, params.targetDepth, params.dither,
                  params.paletteKind, params.reservedColours, params.customPalette);
        if (!converted)
            return 0;
        GlobalFree(params.dib);
        params.dib = converted;
    }
    if (alphaOnSave == AlphaOnSave::MatteOnKeyColour)
        ApplyTransparencyMatte(params.dib, params.transparentColour, keyed.empty() ? nullptr : keyed.data());
    if (!params.write)
        return 1;
    if (params.format == kSaveTiff && params.targetDepth > 8) {
        if (HGLOBAL swapped = SwapRedBlueDib(params.dib)) {
            GlobalFree(params.dib);
            params.dib = swapped;
        }
    }
    return SaveImageByFormat(params);
}

int SaveImageByFormat(SaveImageParams& params)
{
    switch (params.format) {
    case kSaveGif:
        return WriteGifFile(params.fileName.c_str(), params.dib, params.interlace, params.transparency,
            static_cast<COLORREF>(params.transparentColour), params.comment);
    case kSaveJpeg:
        if (params.document)
            return WriteJpegWithMarkers(params.fileName, params.dib, params.jpegQuality, params.interlace,
                params.document, params.keepColorProfile);
        return WriteJpegToFile(params.dib, params.fileName, params.jpegQuality, params.interlace, params.comment, 72,
            72);
    case kSaveBmp:
    case kSaveDib:
    case kSaveRle:
        return WriteBmpFile(params.dib, params.fileName, params.document);
    case kSavePng:
        return WritePngFile(params.fileName, params.dib, params.alpha, params.interlace, params.transparency,
            static_cast<COLORREF>(params.transparentColour), params.document);
    case kSavePcx:
        return WritePcxFile(params.dib, params.fileName);
    case kSaveTga:
        return WriteTgaFile(params.fileName, params.dib) == 0 ? 1 : 0;
    case kSaveTiff:
        return CTif::Write(params, params.dib, params.alpha, params.document);
    default:
        // Metafiles and unknown codes have no writer.
        return 0;
    }
}

int CDibImage::SaveKeepingSourceFormat(const std::string& path, int saveFormat)
{
    return SavePicture(*this, path, saveFormat, GetSourceCompression(), GetSourceDepth(), kDefaultJpegQuality, 1);
}

int CDibImage::SaveFile(const std::string& path, int saveFormat)
{
    ImageDocument* document = GetDocument();
    return SavePicture(*this, path, saveFormat, BI_RGB, GetDepth(), JpegQualityOf(document),
        document ? document->m_keepColorProfile : 1);
}

} // namespace app
