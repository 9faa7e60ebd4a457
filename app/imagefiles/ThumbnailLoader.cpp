// Thumbnail and preview loading: the reader chosen by type code, JPEGs decoded at a reduced DCT
// scale, and one filtered resize to the fitted size.
#include "app/imagefiles/ThumbnailLoader.h"

#include "app/image/CDibImage.h"
#include "app/image/DibResample.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/AviFrame.h"
#include "app/imagefiles/LoadDispatcher.h"
#include "app/imagefiles/PhotoCdFile.h"
#include "app/imagefiles/RawDecoder.h"
#include "platform/archive.h"
#include "platform/exif.h"
#include "platform/files.h"
#include "platform/jpeg.h"
#include "platform/pathnames.h"
#include "platform/pcx.h"
#include "platform/tga.h"
#include "platform/wmf.h"

#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

namespace app {

namespace {

enum : FileTypeCode {
    kCodeWmf = 21,
    kCodeEmf = 22,
    kCodeVideo = 100,
    kCodeVka = 200,
    kCodeJpeg = 203,
    kCodeTiff = 208,
    kCodeCameraRaw = 219,
    kCodePhotoCd = 204,
    kCodePcx = 205,
    kCodeTarga = 207,
};

std::atomic<ForeignPictureReader> g_foreignReader { nullptr };
std::atomic<ForeignPictureReader> g_metafileReader { nullptr };

bool isMetafile(FileTypeCode type)
{
    return type == kCodeWmf || type == kCodeEmf;
}

// Metafiles go to the metafile readers alone: the general picture readers read none. Windows
// metafiles are drawn by plain code; enhanced ones by the renderer the windows install.
platform::HGLOBAL readMetafile(const std::string& path, FileTypeCode type)
{
    if (type == kCodeWmf)
        return platform::ReadWindowsMetafileFile(path);
    ForeignPictureReader reader = g_metafileReader.load();
    return reader ? reader(path) : nullptr;
}

bool stopped(const int* continueFlag)
{
    return continueFlag && *continueFlag == 0;
}

} // namespace

platform::HGLOBAL ReadJpegReduced(const std::string& path, int wantedWidth, int wantedHeight, platform::SIZE* fullSize)
{
    platform::JpegStreamFacts facts;
    platform::HGLOBAL dib = platform::DecodeJpegFileReduced(path, wantedWidth, wantedHeight, &facts, nullptr);
    if (!dib)
        return nullptr;
    if (fullSize) {
        *fullSize = { LONG(facts.width), LONG(facts.height) };
        if (platform::OrientationSwapsAxes(facts.orientation))
            std::swap(fullSize->cx, fullSize->cy);
    }
    return TurnDibUpright(dib, facts.orientation);
}

platform::SIZE FitSizeToLimit(int width, int height, int limitWidth, int limitHeight)
{
    if (width <= limitWidth && height <= limitHeight)
        return { width, height };
    // The ratios are kept in single precision, which decides the last pixel (640 by 480 fits
    // 182 by 182 as 181 by 136).
    const float heightRatio = float(height) / float(limitHeight);
    const float widthRatio = float(width) / float(limitWidth);
    const float ratio = heightRatio < widthRatio ? widthRatio : heightRatio;
    return { LONG(double(width) / double(ratio)), LONG(double(height) / double(ratio)) };
}

platform::SIZE FitSizeToBox(int width, int height, int boxWidth, int boxHeight)
{
    return FitSizeToLimit(width, height, boxWidth - 2 * kThumbnailMargin, boxHeight - 2 * kThumbnailMargin);
}

platform::SIZE FitSizeToThumbnail(int width, int height)
{
    return FitSizeToBox(width, height, kThumbnailBox, kThumbnailBox);
}

void SetForeignPictureReader(ForeignPictureReader reader)
{
    g_foreignReader.store(reader);
}

void SetMetafilePictureReader(ForeignPictureReader reader)
{
    g_metafileReader.store(reader);
}

std::unique_ptr<CDibImage> ReadLayeredPicture(platform::CArchive& ar)
{
    std::int32_t marker = 0, hasImage = 0;
    ar >> marker;
    if (marker != kLayeredFileMarker)
        throw platform::ArchiveException(platform::ArchiveException::generic, "not a layered photo file");
    ar >> hasImage;
    if (!hasImage)
        return nullptr;
    platform::CObject* object = ar.ReadObject(&CDibImage::classCDibImage);
    // A reference to an object read before is no picture of this file (and none was read before).
    if (!object || !ar.LastObjectWasNew())
        throw platform::ArchiveException(platform::ArchiveException::badClass, "no picture in the file");
    return std::unique_ptr<CDibImage>(static_cast<CDibImage*>(object));
}

std::unique_ptr<CDibImage> ReadVkaArchiveImage(const std::string& path)
{
    const auto bytes = platform::ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    platform::CArchive ar(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    try {
        return ReadLayeredPicture(ar);
    } catch (const platform::ArchiveException&) {
        return nullptr;
    }
}

namespace {

// The picture as a packed DIB by type code; `fullSize` gets the picture's own size, which for a
// JPEG is larger than the reduced DIB. For a camera raw file the DIB is the stored thumbnail and
// `cameraSize` gets the size of the camera's picture.
platform::HGLOBAL readPicture(const std::string& path, FileTypeCode type, platform::SIZE wanted,
    platform::SIZE& fullSize, const int* continueFlag = nullptr, platform::SIZE* cameraSize = nullptr)
{
    platform::HGLOBAL dib = nullptr;
    if (type == kCodeCameraRaw || type == kCodeTiff) {
        // A camera file's own thumbnail.
        RawDecoder decoder;
        platform::SIZE rawSize {};
        std::unique_ptr<CDibImage> thumbnail(LoadRawThumbnail(decoder, path, continueFlag, &rawSize, nullptr));
        if (thumbnail)
            dib = thumbnail->Detach();
        if (dib) {
            fullSize = { DibHandleWidth(dib), DibHandleHeight(dib) };
            if (cameraSize && type == kCodeCameraRaw)
                *cameraSize = rawSize;
        }
        if (dib || type == kCodeCameraRaw || stopped(continueFlag))
            return dib;
    }
    switch (type) {
    case kCodeVka:
        if (auto image = ReadVkaArchiveImage(path))
            dib = image->Detach();
        break;
    case kCodeJpeg:
        dib = ReadJpegReduced(path, wanted.cx, wanted.cy, &fullSize);
        if (dib || stopped(continueFlag))
            return dib;
        // A photo named as a JPEG whose bytes are another picture is read by its bytes, as
        // opening it does. A JPEG that our decoder refuses is broken: no reader by content
        // takes it, and a foreign reader would only make up the rest.
        dib = LoadOlePicture(path);
        if (dib)
            fullSize = { DibHandleWidth(dib), DibHandleHeight(dib) };
        return dib;
    case kCodeVideo:
        dib = LoadAviFirstFrame(path);
        break;
    case kCodePhotoCd:
        // The smallest size: a thumbnail asks the user for nothing.
        dib = LoadPhotoCd(path, 0);
        break;
    case kCodePcx:
    case kCodeTarga:
        // Read here rather than through the picture loader, so that a thumbnail no longer wanted
        // stops between rows.
        if (type == kCodePcx) {
            dib = platform::ReadPcxFile(path, continueFlag);
        } else {
            platform::CTga reader;
            dib = reader.Read(path, continueFlag);
        }
        if (stopped(continueFlag)) {
            platform::GlobalFree(dib);
            return nullptr;
        }
        if (!dib) {
            // Not a picture of its name's kind: the picture loader's road, which reads by content.
            CDibImage image;
            if (image.LoadFile(path, type, 1))
                dib = DetachOnWhite(image);
        }
        break;
    case kCodeWmf:
    case kCodeEmf:
        dib = readMetafile(path, type);
        if (dib)
            fullSize = { DibHandleWidth(dib), DibHandleHeight(dib) };
        return dib;
    default: {
        CDibImage image;
        // Transparent parts on white, as a photo named for another format shows them.
        if (image.LoadFile(path, type, 1))
            dib = DetachOnWhite(image);
        break;
    }
    }
    if (!dib)
        if (ForeignPictureReader reader = g_foreignReader.load())
            dib = reader(path);
    if (dib)
        fullSize = { DibHandleWidth(dib), DibHandleHeight(dib) };
    return dib;
}

// The DIB brought to the size, or the DIB itself when it has it already; the source is consumed.
platform::HGLOBAL fitDib(platform::HGLOBAL dib, platform::SIZE size)
{
    if (DibHandleWidth(dib) == size.cx && DibHandleHeight(dib) == size.cy)
        return dib;
    platform::HGLOBAL resized = ResizeDib(dib, size.cx, size.cy, RESIZE_FILTERED);
    platform::GlobalFree(dib);
    return resized;
}

} // namespace

platform::HGLOBAL CreateThumbnailImage(const std::string& path, const int* continueFlag, FileTypeCode type,
    platform::SIZE* fullSize, platform::SIZE* thumbnailSize)
{
    if (stopped(continueFlag))
        return nullptr;
    const int limit = kThumbnailBox - 2 * kThumbnailMargin;
    platform::SIZE full {}, camera {};
    platform::HGLOBAL dib = readPicture(path, type, { limit, limit }, full, continueFlag, &camera);
    if (!dib)
        return nullptr;
    if (stopped(continueFlag) || full.cx <= 0 || full.cy <= 0) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    const platform::SIZE fitted = FitSizeToThumbnail(full.cx, full.cy);
    if (fitted.cx < 1 || fitted.cy < 1) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    dib = fitDib(dib, fitted);
    if (!dib)
        return nullptr;
    // The list shows a camera file at the size of the camera's picture, not of its preview.
    if (fullSize)
        *fullSize = camera.cx > 0 ? camera : full;
    if (thumbnailSize)
        *thumbnailSize = fitted;
    return dib;
}

platform::HGLOBAL LoadImageAsBitmap(const std::string& path, FileTypeCode type, platform::SIZE* wantedSize)
{
    platform::SIZE full {};
    platform::HGLOBAL dib = nullptr;
    switch (type) {
    case kCodeVka:
    case kCodeVideo:
        dib = readPicture(path, type, {}, full);
        break;
    default:
        if (isMetafile(type))
            dib = readMetafile(path, type);
        else if (ForeignPictureReader reader = g_foreignReader.load())
            dib = reader(path);
        if (dib)
            full = { DibHandleWidth(dib), DibHandleHeight(dib) };
        break;
    }
    if (!dib)
        return nullptr;
    if (wantedSize && (wantedSize->cx != 0 || wantedSize->cy != 0)) {
        const platform::SIZE fitted = FitSizeToLimit(full.cx, full.cy, wantedSize->cx, wantedSize->cy);
        if (fitted.cx < 1 || fitted.cy < 1) {
            platform::GlobalFree(dib);
            return nullptr;
        }
        *wantedSize = fitted;
        dib = fitDib(dib, fitted);
    }
    return dib;
}

void SplitFolderAndName(std::string* folder, std::string* name, const std::string& path)
{
    const auto slash = path.rfind('/');
    if (name)
        *name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (folder)
        *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FindExtension(const std::string& path)
{
    return platform::GetFileExtension(path);
}

} // namespace app
