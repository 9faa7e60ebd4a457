// Opening an image file: the reader of its type, one retry with the type its first bytes tell,
// and the hand-over of what the reader made as a 24-bit image with the source's facts kept.
#include "engine/core/ImageLoad.h"

#include "engine/core/DibImage.h"
#include "engine/core/GifFile.h"
#include "engine/core/JpegFile.h"
#include "engine/core/PcxTgaFiles.h"
#include "engine/core/PngFile.h"
#include "engine/core/PsdFile.h"
#include "engine/core/PspFile.h"
#include "engine/core/RawFile.h"
#include "engine/core/SaveImage.h"
#include "engine/core/Services.h"
#include "engine/core/TiffFile.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/bmp.h"
#include "platform/density.h"
#include "platform/msgbox.h"
#include "platform/photocd.h"
#include "platform/wmf.h"

#include <fstream>
#include <cstring>
#include <memory>

namespace engine {

namespace {

// The codes of the image group that have a reader here.
enum : ImageFileType {
    kTypeWindowsMetafile = 21,
    kTypeBitmap = 201,
    kTypeGif = 202,
    kTypeJpeg = 203,
    kTypePhotoCd = 204,
    kTypePcx = 205,
    kTypeTarga = 207,
    kTypeTiff = 208,
    kTypePng = 209,
    kTypePsd = 210,
    kTypePsp = 211,
    kTypeCameraRaw = 212,
};

// The tests below look at three bytes, and a file shorter than this buffer is still sniffed from
// the bytes it has.
constexpr std::size_t kSniffBytes = 110;
constexpr std::size_t kGifCommentBytes = 256;

// The pointer lives in a function-local static and is returned by reference, so the setter assigns
// through this same function. It is null until a loader is installed.
PictureLoader& InstalledPictureLoader()
{
    static PictureLoader loader = nullptr;
    return loader;
}

PhotoCdSizeQuestion& InstalledSizeQuestion()
{
    static PhotoCdSizeQuestion question = nullptr;
    return question;
}

// What one reader made: a packed DIB or an image, or neither.
struct ReaderResult {
    // A plain handle that nothing here frees by itself: LoadFile must pass it to Attach or release
    // it. The image below is freed by its unique_ptr.
    HGLOBAL dib = nullptr;
    std::unique_ptr<CDibImage> image;
    bool Empty() const { return !dib && !image; }
};

// Why a reader gave nothing: try the sniffed type, or stop here with the value.
enum class Outcome { Read, Retry, Stop };

// One decoder for one load.
CDibImage* LoadCameraRaw(const std::string& path)
{
    RawDecoderObject decoder;
    return LoadRawImage(decoder, path);
}

} // namespace

bool SniffImageFileType(const std::string& path, ImageFileType* code)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    unsigned char head[kSniffBytes] = {};
    file.read(reinterpret_cast<char*>(head), sizeof head);
    // A short read sets the stream's fail state but still counts its bytes, so the count decides
    // which tests may run, not the stream's state.
    const std::size_t got = static_cast<std::size_t>(file.gcount());
    ImageFileType found = 0;
    if (got >= 3 && std::memcmp(head, "GIF", 3) == 0)
        found = kTypeGif;
    else if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        found = kTypeJpeg;
    if (!found)
        return false;
    // The output is written only on success, so a caller's value survives a false return. A null
    // pointer just asks whether the type is known.
    if (code)
        *code = found;
    return true;
}

HGLOBAL ReadBmpFile(const std::string& path, std::uint32_t* compression, std::uint32_t* bitCount)
{
    return platform::ReadBmpPicture(path, compression, bitCount);
}

HGLOBAL LoadPictureAsDib(const std::string& path)
{
    return InstalledPictureLoader() ? InstalledPictureLoader()(path) : nullptr;
}

void SetPictureLoader(PictureLoader loader) { InstalledPictureLoader() = loader; }

HGLOBAL LoadPhotoCdImage(const std::string& path, int sizeIndex)
{
    // Only the upper side is replaced: 7 becomes 3, while 6 and negative values pass on as they
    // are. LoadFile turns away a negative answer before it calls this.
    return platform::LoadPhotoCdDib(path, sizeIndex > 6 ? 3 : sizeIndex);
}

void SetPhotoCdSizeQuestion(PhotoCdSizeQuestion question) { InstalledSizeQuestion() = question; }

int AskPhotoCdSize() { return InstalledSizeQuestion() ? InstalledSizeQuestion()() : 3; }

// Returns 1 when the image is loaded, 0 on failure and 2 when the user declines an animated GIF.
// The loop runs a reader at most twice, then one of two endings takes over the DIB or the image it
// made. Both endings note the source depth first and convert to 24 bits after it.
int CDibImage::LoadFile(const std::string& path, std::uint16_t fileType, int /*reserved*/)
{
    // Null without a document, so the file's facts are passed on only behind a test of this
    // pointer.
    DocumentServices* services = document ? GetDocumentServices() : nullptr;
    ImageFileType type = fileType;
    bool retried = false;
    ReaderResult read;
    for (;;) {
        Outcome outcome = Outcome::Read;
        switch (type) {
        case kTypeBitmap: {
            std::uint32_t compression = 0, depth = 0;
            read.dib = ReadBmpFile(path, &compression, &depth);
            sourceCompression = compression;
            sourceDepth = static_cast<std::int32_t>(depth);
            if (read.dib && services) {
                BITMAPINFOHEADER header {};
                // Zero in a BMP header means that no resolution is given, and the document's value
                // is then left alone. The horizontal figure serves both axes.
                if (GetDibInfoHeader(read.dib, &header) && header.biXPelsPerMeter != 0) {
                    const int dpi = platform::DpiFromPixelsPerMetre(header.biXPelsPerMeter);
                    services->SetResolution(document, dpi, dpi);
                }
                services->SetSourceCompression(document, static_cast<int>(compression));
                services->SetSourceDepth(document, static_cast<int>(depth));
            }
            break;
        }
        case kTypeGif: {
            // Asked before anything is decoded, so a refusal leaves the pixels of this image as
            // they were. The separate value 2 lets the caller tell a refusal from a failed read.
            if (platform::IsAnimatedGif(path.c_str())
                && platform::MessageBox(LoadResCString(res::IDS_ANIMATED_GIF_QUESTION), {}, platform::MB_YESNO)
                    != platform::IDYES)
                return 2;
            int index = -1, transparency = 0, interlace = 0;
            char comment[kGifCommentBytes] = {};
            // All bits set, which no real colour has because a COLORREF leaves its top byte zero;
            // it stands for "no colour".
            COLORREF colour = COLORREF(-1);
            read.dib = ReadGifFile(path.c_str(), &index, &transparency, nullptr, &interlace, comment, &colour);
            // This leaves the switch only. The empty result is then handled below, where the type
            // may be sniffed for a second try.
            if (!read.dib)
                break;
            // The length passed on counts the terminating zero as well, so a comment of 5
            // characters is stored as 6 bytes.
            if (comment[0] && services)
                if (platform::NamedBlockStore* blocks = services->DataBlocks(document))
                    blocks->AddBlock(NewNamedDataBlock("comment", 1,
                        static_cast<std::uint32_t>(std::strlen(comment) + 1), comment, kBlockBytes));
            if (transparency) {
                // Attach takes the block whether it succeeds or not, so the handle is taken out of
                // the result first and cannot be used a second time.
                HGLOBAL dib = read.dib;
                read.dib = nullptr;
                if (Attach(dib)) {
                    // Transparency is found by palette index, so the alpha must be made while the
                    // pixels are still indices. The source depth is read before ConvertTo24Bit for
                    // the same reason: afterwards it would be 24.
                    SetAlphaForValue(0, static_cast<COLORREF>(index));
                    sourceDepth = bitsPerPixel;
                    if (services) {
                        services->SetSourceTransparency(document, transparency, colour);
                        services->SetSourceDepth(document, sourceDepth);
                        // A save in the file's own format interlaces as the file did.
                        services->SetSourceInterlace(document, interlace);
                    }
                    ConvertTo24Bit();
                    return 1;
                }
                // The reader's block is gone with the failed attach: nothing is left to show.
                return 0;
            }
            if (services) {
                services->SetSourceTransparency(document, transparency, COLORREF(-1));
                services->SetSourceInterlace(document, interlace);
            }
            break;
        }
        case kTypeJpeg: {
            // A file that cannot be opened ends the load here, without trying the picture service
            // or sniffing the type.
            if (!std::ifstream(path, std::ios::binary))
                return 0;
            int progressive = 0;
            read.dib = ReadJpegFromFile(path, &progressive);
            if (!read.dib)
                read.dib = LoadPictureAsDib(path);
            if (read.dib && services) {
                services->SetSourceInterlace(document, progressive);
                // The markers are read from the file itself, so they are also collected when the
                // picture service supplied the pixels.
                ReadJpegMarkers(path, document);
            }
            break;
        }
        case kTypePhotoCd: {
            const int size = AskPhotoCdSize();
            // A cancelled question returns at once; a break would count as a failed read and lead
            // to the retry.
            if (size < 0)
                return 0;
            read.dib = LoadPhotoCdImage(path, size);
            break;
        }
        case kTypePcx:
            read.dib = ReadPcxFile(path);
            break;
        case kTypeTarga: {
            platform::CTga tga;
            read.dib = tga.Read(path);
            break;
        }
        case kTypeTiff:
            // Many camera raw files are TIFF files; the raw decoder has the first word.
            read.image.reset(LoadCameraRaw(path));
            if (!read.image)
                read.image.reset(ReadTiffFile(path, document));
            if (read.image && services)
                services->SetSourceTransparency(document, read.image->alpha != nullptr, COLORREF(-1));
            break;
        case kTypePng: {
            int interlace = 0, depth = 24;
            COLORREF colour = COLORREF(-1);
            read.image.reset(ReadPngFile(path, &interlace, &colour, &depth, document));
            sourceDepth = depth;
            if (read.image && services) {
                services->SetSourceTransparency(document, read.image->alpha != nullptr, colour);
                services->SetSourceInterlace(document, interlace);
            }
            break;
        }
        case kTypePsd:
            read.image.reset(ReadPsdFile(path, document));
            break;
        case kTypePsp:
            read.image.reset(ReadPspFile(path, document));
            break;
        case kTypeCameraRaw:
            read.image.reset(LoadCameraRaw(path));
            break;
        case kTypeWindowsMetafile:
            read.dib = platform::ReadWindowsMetafileFile(path);
            break;
        default:
            // An unknown type code ends the load without sniffing. The second try is for known
            // types whose reader gave nothing.
            outcome = Outcome::Stop;
            break;
        }
        if (outcome == Outcome::Stop)
            return 0;
        // The switch has ended by now, so this break leaves the loop with a result in hand.
        if (!read.Empty())
            break;
        ImageFileType sniffed = 0;
        // The flag bounds the loop even when the sniffed type equals the one that has just failed:
        // the second pass is the last.
        if (retried || !SniffImageFileType(path, &sniffed))
            return 0;
        type = sniffed;
        retried = true;
    }

    if (read.dib) {
        HGLOBAL dib = read.dib;
        BITMAPINFOHEADER header {};
        if (!GetDibInfoHeader(dib, &header)) {
            platform::MessageBox(LoadResCString(res::IDS_MEMORY_LOW));
            platform::GlobalFree(dib);
            return 0;
        }
        const int depth = header.biBitCount;
        // Only uncompressed 1, 4, 8 and 24 bit blocks go on directly. A run-length 8 bit DIB
        // becomes a plain 8 bit one, and a 16 or 32 bit DIB becomes 24 bit.
        if (header.biCompression != platform::BI_RGB || (depth != 1 && depth != 4 && depth != 8 && depth != 24)) {
            HGLOBAL converted = ConvertDibDepth(dib, platform::BI_RGB, depth <= 8 ? depth : 24, 0, kPaletteOptimized, 0,
                nullptr);
            // The conversion made a separate block, so the old one is released before the result
            // is tested, which covers success and failure alike.
            platform::GlobalFree(dib);
            if (!converted)
                return 0;
            dib = converted;
        }
        if (!Attach(dib))
            return 0;
        // Taken between Attach and ConvertTo24Bit: an 8 bit file is remembered as 8, although the
        // image ends up with 24.
        sourceDepth = bitsPerPixel;
        if (services)
            services->SetSourceDepth(document, sourceDepth);
        ConvertTo24Bit();
        return 1;
    }

    // The loop ends with a non-empty result and the DIB case has returned, so the image is
    // certainly set here.
    std::unique_ptr<CDibImage> other = std::move(read.image);
    sourceDepth = other->bitsPerPixel;
    if (services)
        services->SetSourceDepth(document, sourceDepth);
    if (!Attach(other->Detach()))
        return 0;
    ConvertTo24Bit();
    // Any alpha this image still holds goes before the pointer is overwritten. The source's plane
    // is then taken over without copying.
    FreeAlpha();
    alpha = other->alpha;
    alphaSize = other->alphaSize;
    // Cleared so that the plane has a single owner when the source image is destroyed at the end
    // of this function.
    other->alpha = nullptr;
    other->alphaSize = 0;
    return 1;
}

} // namespace engine
