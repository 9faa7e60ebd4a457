// The load operation of the picture object: one reader per type code, then one final step that
// brings odd depths and compressed rows to 1, 4, 8 or 24 bits uncompressed.
#include "app/imagefiles/LoadDispatcher.h"

#include "app/base/AppGlobals.h"
#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/AviFrame.h"
#include "app/imagefiles/BmpFile.h"
#include "app/imagefiles/DepthConversion.h"
#include "app/imagefiles/DicomFile.h"
#include "app/imagefiles/GifFile.h"
#include "app/imagefiles/Jpeg2000File.h"
#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/PcxFile.h"
#include "app/imagefiles/PhotoCdFile.h"
#include "app/imagefiles/PngFile.h"
#include "app/imagefiles/PnmFile.h"
#include "app/imagefiles/PsdFile.h"
#include "app/imagefiles/PspFile.h"
#include "app/imagefiles/RawDecoder.h"
#include "app/imagefiles/TgaFile.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "app/imagefiles/TiffFile.h"
#include "app/imagefiles/WbmpFile.h"
#include "platform/archive.h"
#include "platform/density.h"
#include "platform/exif.h"
#include "platform/files.h"
#include "platform/wmf.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

namespace app {

using namespace platform;

namespace {

enum : std::uint16_t {
    kCodeIcon = 1,
    kCodeWmf = 21,
    kCodeEmf = 22,
    kCodeVideo = 100,
    kCodeVka = 200,
    kCodeBitmap = 201,
    kCodeGif = 202,
    kCodeJpeg = 203,
    kCodePhotoCd = 204,
    kCodePcx = 205,
    kCodeTarga = 207,
    kCodeTiff = 208,
    kCodePng = 209,
    kCodeDcx = 210,
    kCodeJpeg2000 = 211,
    kCodePsd = 212,
    kCodePaintShopPro = 213,
    kCodeWbmp = 214,
    kCodeDicom = 215,
    kCodePnm = 216,
    kCodeCameraRaw = 219,
};

std::atomic<PhotoCdSizeChooser> g_photoCdChooser { nullptr };

// What a reader hands back: a DIB, or an object with its own pages.
struct ReaderResult {
    HGLOBAL dib = nullptr;
    CDibImage* object = nullptr;
};

// A file's first bytes, read once for all the signatures a picture is told apart by.
struct FileHead {
    unsigned char bytes[44] = {};
    std::size_t length = 0;

    explicit FileHead(const std::string& path)
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
        if (file)
            length = std::fread(bytes, 1, sizeof bytes, file.get());
    }
    bool Has(std::size_t offset, const void* magic, std::size_t size) const
    {
        return offset + size <= length && std::memcmp(bytes + offset, magic, size) == 0;
    }
    bool StartsWith(const void* magic, std::size_t size) const { return Has(0, magic, size); }
};

// A DIB at 24 bits, with transparent pixels (alpha 0) on white, as a screen bitmap shows it.
HGLOBAL OnWhite24(HGLOBAL dib, int transparentIndex)
{
    HGLOBAL wide = ConvertDibDepth(dib, BI_RGB, 24, 0, kPaletteMedianCut, 0, nullptr);
    if (wide && transparentIndex >= 0) {
        CDibImage indexed;
        if (indexed.Attach(dib)) {
            indexed.SetTransparentIndex(0, transparentIndex);
            ApplyTransparencyMatte(wide, static_cast<std::int32_t>(RGB(255, 255, 255)), indexed.GetAlphaBuffer());
            indexed.Detach();
        }
    }
    return wide;
}

// The pictures the system's own decoders read, told apart by their first bytes: a photo whose
// name says one format while its bytes are another opens all the same.
HGLOBAL DecodePictureByContent(const std::string& path)
{
    HGLOBAL dib = nullptr;
    int transparentIndex = -1, transparency = 0;
    const FileHead head(path);
    if (head.StartsWith("II*\0", 4) || head.StartsWith("MM\0*", 4)) {
        std::unique_ptr<CDibImage> picture(ReadTiffFile(path, nullptr));
        return picture ? DetachOnWhite(*picture) : nullptr;
    }
    // An enhanced metafile: its header record (type 1) carries the signature " EMF" at byte 40.
    if (head.StartsWith("\1\0\0\0", 4) && head.Has(40, " EMF", 4))
        return LoadImageAsBitmap(path, kCodeEmf, nullptr);
    if (LooksLikeWindowsMetafile(std::span<const std::uint8_t>(head.bytes, head.length)))
        return LoadImageAsBitmap(path, kCodeWmf, nullptr);
    // An icon or a cursor: reserved word 0, type 1 or 2, at least one image.
    if ((head.StartsWith("\0\0\1\0", 4) || head.StartsWith("\0\0\2\0", 4)) && head.length >= 6
        && (head.bytes[4] | head.bytes[5]) != 0)
        return LoadImageAsBitmap(path, kCodeIcon, nullptr);
    if (head.StartsWith("BM", 2)) {
        dib = ReadBmpFile(path);
    } else if (head.StartsWith("\x89PNG", 4)) {
        int interlaced = 0, depth = 0;
        COLORREF transparentColour = 0;
        std::unique_ptr<CDibImage> picture(ReadPngFile(path, &interlaced, &transparentColour, &depth, nullptr));
        return picture ? DetachOnWhite(*picture) : nullptr;
    } else if (head.StartsWith("GIF", 3)) {
        dib = ReadGifFile(path.c_str(), &transparentIndex, &transparency, nullptr, nullptr, nullptr, nullptr);
        if (!transparency)
            transparentIndex = -1;
    }
    if (!dib)
        return nullptr;
    HGLOBAL wide = OnWhite24(dib, transparentIndex);
    GlobalFree(dib);
    return wide;
}

// JPEG: the JPEG decoder, then the general picture decoders under the decoder lock. The JPEG
// decoder keeps all its state in the call and takes no lock, so the framing run's workers
// decode their photos side by side.
HGLOBAL ReadJpegTries(const std::string& path, ImageDocument* document, bool& opened)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    opened = file != nullptr;
    if (!opened)
        return nullptr;
    file.reset();
    int progressive = 0, orientation = 1;
    HGLOBAL dib = ReadJpegFile(path, &progressive, &orientation, document);
    if (dib && document)
        document->m_interlaced = progressive;
    // A camera that was held upright records the turn instead of making it; the photo is shown,
    // framed and saved as the camera's user saw it.
    if (dib) {
        // Turned on its side, the picture's density across is the one the file gave down.
        if (document && platform::OrientationSwapsAxes(orientation))
            std::swap(document->m_resolutionX, document->m_resolutionY);
        return TurnDibUpright(dib, orientation);
    }
    std::lock_guard guard(DecoderLock);
    dib = DecodePictureByContent(path);
    if (!dib)
        dib = LoadOlePicture(path);
    return dib;
}

// Attaches a DIB after bringing it to 1, 4, 8 or 24 bits uncompressed.
int AttachNormalised(CDibImage& image, HGLOBAL dib)
{
    BITMAPINFOHEADER header {};
    {
        GlobalLockGuard lock(dib);
        if (!lock) {
            ShowLowMemoryMessage();
            GlobalFree(dib);
            return 0;
        }
    }
    GetDibInfoHeader(dib, header);
    int depth = header.biBitCount;
    if (header.biCompression != BI_RGB || (depth != 1 && depth != 4 && depth != 8 && depth != 24)) {
        int target = depth > 8 ? 24 : depth;
        // A conversion that fails keeps the DIB as it came.
        if (HGLOBAL converted = ConvertDibDepth(dib, BI_RGB, target, 0, kPaletteMedianCut, 0, nullptr)) {
            GlobalFree(dib);
            dib = converted;
        }
    }
    if (!image.Attach(dib)) {
        GlobalFree(dib);
        return 0;
    }
    image.SetSourceDepth(image.GetDepth());
    return 1;
}

// Icons, metafiles and every other code go through the picture loader (transparent parts on
// white); when it reads nothing the load ends at once, leaving the document untouched.
int LoadThroughPictureLoader(CDibImage& image, const std::string& path, std::uint16_t fileType)
{
    HGLOBAL dib = LoadImageAsBitmap(path, fileType, nullptr);
    if (!dib)
        return 0;
    if (ImageDocument* document = image.GetDocument())
        document->m_fileType = fileType;
    return AttachNormalised(image, dib);
}

// The owner document reads the whole layered file; the picture it then holds is copied out as
// the reader's result. Null for a missing, empty or unreadable file; a file that fails part way
// leaves the document as it was.
CDibImage* ReadLayeredIntoDocument(const std::string& path, ImageDocument& document)
{
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes || bytes->empty())
        return nullptr;
    CArchive ar(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    try {
        document.Serialize(ar);
    } catch (const ArchiveException&) {
        return nullptr;
    }
    const CDibImage* picture = document.GetImage();
    if (!picture || !picture->GetHandle())
        return nullptr;
    auto copy = std::make_unique<CDibImage>();
    copy->CopyFrom(*picture);
    return copy->GetHandle() ? copy.release() : nullptr;
}

} // namespace

HGLOBAL DetachOnWhite(CDibImage& picture)
{
    const bool alpha = picture.HasAlpha() && picture.GetAlphaSize() == picture.GetSize().cx * picture.GetSize().cy;
    HGLOBAL dib = picture.Detach();
    if (!dib || !alpha)
        return dib;
    // On a palette, white may have no entry of its own: the picture is widened first.
    BITMAPINFOHEADER header {};
    if (GetDibInfoHeader(dib, header) && header.biBitCount != 24) {
        if (HGLOBAL wide = ConvertDibDepth(dib, BI_RGB, 24, 0, kPaletteMedianCut, 0, nullptr)) {
            GlobalFree(dib);
            dib = wide;
        }
    }
    ApplyTransparencyMatte(dib, static_cast<std::int32_t>(RGB(255, 255, 255)), picture.GetAlphaBuffer());
    return dib;
}

HGLOBAL LoadOlePicture(const std::string& path)
{
    return DecodePictureByContent(path);
}

int AdoptLoadedImage(CDibImage& target, CDibImage* loaded)
{
    if (!loaded)
        return 0;
    std::unique_ptr<CDibImage> object(loaded);
    HGLOBAL dib = object->Detach();
    if (!dib || !target.Attach(dib)) {
        // An object without sound pixels is no picture; its pages go with it.
        GlobalFree(dib);
        FreeDibImageChain(object->GetNextPage());
        object->SetNextPage(nullptr);
        return 0;
    }
    target.SetSourceDepth(object->GetDepth());
    target.TakeAlpha(*object);
    if (CDibImage* next = object->GetNextPage()) {
        next->SetPrevPage(&target);
        FreeDibImageChain(target.GetNextPage());
        target.SetNextPage(next);
        object->SetNextPage(nullptr);
    }
    return 1;
}

void SetPhotoCdSizeChooser(PhotoCdSizeChooser chooser) { g_photoCdChooser.store(chooser); }

int CDibImage::LoadFile(const std::string& path, std::uint16_t fileType, int firstPageOnly)
{
    ImageDocument* document = GetDocument();
    ReaderResult result;

    switch (fileType) {
    case kCodeBitmap: {
        std::uint32_t compression = 0, bitCount = 0;
        result.dib = ReadBmpFile(path, &compression, &bitCount);
        if (result.dib) {
            SetSourceCompression(compression);
            SetSourceBitCount(bitCount);
            BITMAPINFOHEADER header {};
            if (document && GetDibInfoHeader(result.dib, header) && header.biXPelsPerMeter != 0) {
                const int dpi = DpiFromPixelsPerMetre(header.biXPelsPerMeter);
                document->m_resolutionX = document->m_resolutionY = dpi;
            }
        }
        break;
    }
    case kCodeJpeg2000:
        result.dib = ReadJpeg2000File(path);
        break;
    case kCodeWbmp:
        result.dib = ReadWbmpFile(path);
        break;
    case kCodeJpeg: {
        bool opened = false;
        result.dib = ReadJpegTries(path, document, opened);
        if (!opened)
            return 0;
        break;
    }
    case kCodeGif: {
        char comment[260] = {};
        int transparentIndex = -1, transparency = 0, interlace = 0;
        // Stays "none" when the file's transparent index lies outside its colour table.
        COLORREF transparentColour = static_cast<COLORREF>(-1);
        result.dib = ReadGifFile(path.c_str(), &transparentIndex, &transparency, nullptr, &interlace, comment,
            &transparentColour);
        if (!result.dib)
            break;
        if (comment[0] && document)
            document->AddMetadataBlock(NewMetadataBlock("comment", 1, comment, std::strlen(comment) + 1));
        if (transparency && Attach(result.dib)) {
            SetTransparentIndex(0, transparentIndex);
            if (document) {
                document->m_transparentValue = static_cast<int>(transparentColour);
                document->m_transparent = transparency;
                document->m_interlaced = interlace;
            }
            SetSourceDepth(GetDepth());
            return 1;
        }
        if (document) {
            document->m_transparentValue = -1;
            document->m_transparent = transparency;
            document->m_interlaced = interlace;
        }
        break;
    }
    case kCodeVka:
        // Without a document the layered file's picture is read like any other picture.
        if (!document)
            return LoadThroughPictureLoader(*this, path, fileType);
        result.object = ReadLayeredIntoDocument(path, *document);
        break;
    case kCodePng: {
        int interlaced = 0, depth = GetSourceDepth();
        COLORREF transparentColour = static_cast<COLORREF>(-1);
        result.object = ReadPngFile(path, &interlaced, &transparentColour, &depth, document);
        if (result.object && document) {
            document->m_transparent = result.object->HasAlpha() ? 1 : 0;
            document->m_transparentValue = static_cast<int>(transparentColour);
            document->m_interlaced = interlaced;
        }
        break;
    }
    case kCodePcx:
        result.dib = ReadPcxFile(path);
        break;
    case kCodeDcx:
        result.object = ReadDcxFile(path, document, firstPageOnly);
        break;
    case kCodeTarga: {
        CTga tga;
        result.dib = tga.Read(path);
        break;
    }
    case kCodePnm:
        result.object = ReadPnmFile(path, document, firstPageOnly);
        break;
    case kCodeCameraRaw: {
        RawDecoder decoder;
        result.object = LoadRawImage(decoder, path);
        break;
    }
    case kCodeTiff: {
        // Camera raw files in TIFF form go to the raw decoder first.
        RawDecoder decoder;
        result.object = LoadRawImage(decoder, path);
        if (!result.object) {
            result.object = ReadTiffFile(path, document);
            if (result.object && document) {
                document->m_transparent = result.object->HasAlpha() ? 1 : 0;
                document->m_transparentValue = -1;
            }
        }
        break;
    }
    case kCodePsd: {
        PsdReader reader;
        if (reader.ReadFile(path) == kPsdOk)
            result.dib = reader.DetachBitmap();
        break;
    }
    case kCodePaintShopPro:
        result.object = ReadPspFile(path, document);
        break;
    case kCodeDicom:
        result.object = ReadDicomFile(path, document, firstPageOnly);
        break;
    case kCodePhotoCd: {
        const PhotoCdSizeChooser chooser = g_photoCdChooser.load();
        const int index = chooser ? chooser() : 3;
        if (index < 0)
            return 0;
        result.dib = LoadPhotoCd(path, index);
        break;
    }
    case kCodeVideo:
        result.dib = LoadAviFirstFrame(path);
        break;
    default:
        return LoadThroughPictureLoader(*this, path, fileType);
    }

    if (document)
        document->m_fileType = fileType;
    if (result.dib)
        return AttachNormalised(*this, result.dib);
    if (result.object)
        return AdoptLoadedImage(*this, result.object);
    return 0;
}

} // namespace app
