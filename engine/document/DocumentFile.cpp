// The engine's own layered file (".vka"): canvas, document settings, optimize settings, layers,
// selection, saved channels, named blocks, path and floating layer through the archive; and the
// opening, saving and auto-saving of documents.
#include "engine/document/DocumentFile.h"

#include "engine/core/FileTypes.h"
#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/PictureHold.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/SaveFormats.h"
#include "engine/pixel/paths.h"
#include "engine/res/resource.h"
#include "platform/codecdib.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace engine {

namespace {

using platform::ArchiveException;
using platform::CArchive;

constexpr std::int32_t kMarkerVersion4 = 11570;
constexpr std::int32_t kMarkerVersion3 = 11564;
// A stored path point: type, x, y.
constexpr std::size_t kPathPointBytes = 4 + 8 + 8;
// The smallest stored channel: ten numbers, a one-byte name and a null mask.
constexpr std::size_t kSmallestChannelBytes = 10 * 4 + 1 + 2;
// The smallest data block: three counts or flags.
constexpr std::size_t kSmallestBlockBytes = 3 * 4;
// A canvas no picture could fill is a lying file: its selection mask alone would take the memory.

// A reader the user cancelled (an animated GIF's question): no failure to report.
constexpr unsigned kReadCancelled = ~0u;

[[noreturn]] void refuse(const char* why)
{
    throw ArchiveException(ArchiveException::badCount, why);
}

std::int32_t readInt(CArchive& ar)
{
    std::int32_t value = 0;
    ar >> value;
    return value;
}

std::string readCounted(CArchive& ar, const char* what)
{
    const std::int32_t count = readInt(ar);
    if (count < 0 || static_cast<std::size_t>(count) > ar.Remaining())
        refuse(what);
    std::string bytes(static_cast<std::size_t>(count), '\0');
    ar.Read(bytes.data(), bytes.size());
    return bytes;
}

void writeCounted(CArchive& ar, const void* bytes, std::size_t count)
{
    ar << static_cast<std::int32_t>(count);
    ar.Write(bytes, count);
}

// A stored channel, taken over by the document: a new object with a mask of the canvas size.
std::unique_ptr<CChannel> readChannel(CArchive& ar, CImageDoc* document)
{
    platform::CObject* object = ar.ReadObject(&CChannel::classCChannel);
    if (object && !ar.LastObjectWasNew())
        refuse("document: channel shared with another object");
    std::unique_ptr<CChannel> channel(static_cast<CChannel*>(object));
    if (!channel || !channel->mask || channel->mask->width != document->canvasWidth
        || channel->mask->height != document->canvasHeight)
        refuse("document: channel without a mask of the canvas size");
    channel->owner = document;
    channel->mask->document = document;
    channel->mask->channel = channel.get();
    channel->mask->imageRole = kImageRoleChannel;
    return channel;
}

} // namespace

void CImageDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        storeDocumentFile(ar);
    else
        loadDocumentFile(ar);
}

void CImageDoc::storeDocumentFile(CArchive& ar)
{
    // The base is written with its own pixels; the floating layer goes over it again when the
    // file is read, and the next composite puts it back here.
    if (floatingLayer && floatingLayer->base)
        floatingLayer->DropOntoBase(false);

    const int active = activeLayer ? layers.IndexOf(activeLayer) : -1;
    ar << kMarkerVersion4 << canvasWidth << canvasHeight << std::int32_t(active < 0 ? 0 : active);
    ar << static_cast<std::int32_t>(fileType) << fileSize << transparencyFlag
       << static_cast<std::int32_t>(transparentColor) << formatParameter;
    ar.WriteString(path_);
    ar.WriteString(webName);
    ar.WriteString(imageMapFileName);
    ar << resolutionX << resolutionY << storedValue;
    optimize->Serialize(ar);
    layers.Serialize(ar);

    ar << std::int32_t(selection ? 1 : 0);
    if (selection)
        ar.WriteObject(selection);
    ar << static_cast<std::int32_t>(savedChannels.size());
    for (CChannel* each : savedChannels)
        ar.WriteObject(each);

    ar << static_cast<std::int32_t>(dataBlocks.Blocks().size());
    for (const auto& block : dataBlocks.Blocks()) {
        // The name is stored with its terminating zero, which its count includes.
        writeCounted(ar, block->name.c_str(), block->name.size() + 1);
        // The block keeps one byte of the stored flags.
        ar << static_cast<std::int32_t>(block->flags);
        writeCounted(ar, block->Bytes().data(), block->ByteCount());
    }

    ar << std::int32_t(pathRecord ? 1 : 0);
    if (pathRecord) {
        ar << pathRecord->kind << std::int32_t(pathRecord->closed ? 1 : 0) << pathRecord->state
           << pathRecord->reserved << static_cast<std::int32_t>(pathRecord->points.size());
        for (const PathPoint& point : pathRecord->points)
            ar << point.type << point.x << point.y;
    }

    std::int32_t basePosition = -1;
    const int floatingPosition = floatingLayer ? layers.IndexOf(floatingLayer) : -1;
    if (floatingPosition >= 0 && floatingLayer->base) {
        int position = 0;
        for (CSprite* each : layers.layers) {
            if (each->image == floatingLayer->base) {
                basePosition = position;
                break;
            }
            ++position;
        }
    }
    ar << basePosition;
    // The floating layer lies directly above the layer it was lifted from, not always at the
    // top, so its own position follows. Files that end after the base's position float their
    // top layer.
    if (basePosition != -1)
        ar << std::int32_t(floatingPosition);
}

void CImageDoc::loadDocumentFile(CArchive& ar)
{
    const std::int32_t marker = readInt(ar);
    if (marker != kMarkerVersion4 && marker != kMarkerVersion3)
        throw DocumentFileError("document: unknown version marker");
    fileVersion = marker == kMarkerVersion4 ? 4 : 3;

    std::int32_t activePosition = 0;
    if (fileVersion == 3) {
        if (readInt(ar)) {
            std::unique_ptr<CDibImage> image;
            try {
                platform::CObject* object = ar.ReadObject(&CDibImage::classCDibImage);
                image.reset(static_cast<CDibImage*>(object));
                if (!image || !image->dib || !image->PixelsAddressable() || image->width > kLargestCanvasSide
                    || image->height > kLargestCanvasSide)
                    throw DocumentFileError("document: background image without pixels");
            } catch (const DocumentFileError&) {
                throw;
            } catch (const ArchiveException&) {
                throw DocumentFileError("document: background image cannot be read");
            }
            addBackgroundLayer(image.release());
        }
    } else {
        canvasWidth = readInt(ar);
        canvasHeight = readInt(ar);
        if (canvasWidth < 1 || canvasHeight < 1 || canvasWidth > kLargestCanvasSide
            || canvasHeight > kLargestCanvasSide
            || std::int64_t(canvasWidth) * canvasHeight > platform::kMaxPicturePixels)
            refuse("document: canvas size beyond any picture");
        activePosition = readInt(ar);
    }

    fileType = static_cast<ImageFileType>(readInt(ar));
    fileSize = readInt(ar);
    transparencyFlag = readInt(ar);
    transparentColor = static_cast<COLORREF>(readInt(ar));
    formatParameter = readInt(ar);
    path_ = ar.ReadString();
    title_ = ShortenPathTitle(path_);
    webName = ar.ReadString();
    imageMapFileName = ar.ReadString();
    resolutionX = readInt(ar);
    resolutionY = readInt(ar);
    storedValue = readInt(ar);
    optimize->Serialize(ar);

    layers.Serialize(ar);
    if (fileVersion == 3 && readInt(ar)) {
        // An old floating layer floated over its own image, which is no base at all: it comes
        // back as the top layer.
        platform::CObject* object = ar.ReadObject(&CSprite::classCSprite);
        if (!object || !ar.LastObjectWasNew())
            refuse("document: floating layer is not a new layer");
        layers.InsertAt(static_cast<CSprite*>(object), 0);
    }
    if (fileVersion == 3 && canvasWidth == 0) {
        // Without a background the canvas is what the layers cover.
        for (CSprite* each : layers.layers) {
            const RECT r = each->GetRect();
            canvasWidth = std::max<std::int32_t>(canvasWidth, r.right);
            canvasHeight = std::max<std::int32_t>(canvasHeight, r.bottom);
        }
        if (canvasWidth < 1 || canvasHeight < 1 || canvasWidth > kLargestCanvasSide
            || canvasHeight > kLargestCanvasSide)
            refuse("document: no canvas");
    }

    delete selection;
    selection = nullptr;
    if (readInt(ar))
        selection = readChannel(ar, this).release();
    else
        selection = NewSelectionMask(canvasWidth, canvasHeight, this);

    const std::int32_t channelCount = readInt(ar);
    if (channelCount < 0 || static_cast<std::size_t>(channelCount) > ar.Remaining() / kSmallestChannelBytes)
        refuse("document: channel count beyond the data");
    for (std::int32_t i = 0; i < channelCount; ++i)
        savedChannels.push_back(readChannel(ar, this).release());

    const std::int32_t blockCount = readInt(ar);
    if (blockCount < 0 || static_cast<std::size_t>(blockCount) > ar.Remaining() / kSmallestBlockBytes)
        refuse("document: data block count beyond the data");
    for (std::int32_t i = 0; i < blockCount; ++i) {
        auto block = std::make_unique<platform::NamedDataBlock>();
        const std::string name = readCounted(ar, "document: data block name beyond the data");
        block->name = name.substr(0, name.find('\0'));
        block->flags = static_cast<std::uint8_t>(readInt(ar));
        const std::string data = readCounted(ar, "document: data block beyond the data");
        block->data.assign(data.begin(), data.end());
        dataBlocks.AddBlock(std::move(block));
    }

    if (readInt(ar)) {
        auto read = std::make_unique<PathRecord>();
        read->kind = readInt(ar);
        read->closed = readInt(ar) ? 1 : 0;
        read->state = readInt(ar);
        read->reserved = readInt(ar);
        const std::int32_t count = readInt(ar);
        if (count < 0 || static_cast<std::size_t>(count) > ar.Remaining() / kPathPointBytes)
            refuse("document: path points beyond the data");
        read->points.resize(static_cast<std::size_t>(count));
        for (PathPoint& point : read->points) {
            ar >> point.type >> point.x >> point.y;
            if (!PathCoordinateValid(point.x) || !PathCoordinateValid(point.y))
                refuse("document: path point beyond any canvas");
        }
        pathRecord = std::move(read);
    }

    std::int32_t basePosition = -1;
    std::int32_t floatingPosition = 0;
    if (fileVersion == 4) {
        basePosition = readInt(ar);
        if (basePosition != -1 && ar.Remaining() > 0)
            floatingPosition = readInt(ar);
    }

    // Positions name layers of the list; the floating layer cannot be its own base.
    const auto count = static_cast<std::int32_t>(layers.layers.size());
    if (count > 0 && (activePosition < 0 || activePosition >= count))
        throw DocumentFileError("document: active layer outside the list");
    if (count == 0 && activePosition != 0)
        throw DocumentFileError("document: active layer without layers");
    CSprite* base = nullptr;
    CSprite* floating = nullptr;
    if (basePosition != -1) {
        if (basePosition < 0 || basePosition >= count || floatingPosition < 0 || floatingPosition >= count
            || floatingPosition == basePosition)
            throw DocumentFileError("document: floating layer or its base outside the list");
        base = *std::next(layers.layers.begin(), basePosition);
        floating = *std::next(layers.layers.begin(), floatingPosition);
        if (!base->image || !floating->image)
            throw DocumentFileError("document: floating layer or its base without an image");
    }
    CSprite* active = count > 0 ? *std::next(layers.layers.begin(), activePosition) : nullptr;
    if (floating)
        floating->MakeFloating(base->image);
    SetActiveLayer(active);
    InvalidateLayerThumbnails(this);
}

// ---- opening and saving ----

unsigned CImageDoc::readDocumentFile(const std::string& filePath)
{
    if (fileType == kFileTypeOwn) {
        std::optional<std::string> bytes = platform::ReadFileBytes(filePath);
        if (!bytes)
            return res::IDS_OPEN_FAILED;
        recording = false;
        unsigned failure = 0;
        try {
            CArchive ar(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
            Serialize(ar);
        } catch (const DocumentFileError&) {
            failure = res::IDS_INVALID_VKA;
        } catch (const ArchiveException&) {
            failure = res::IDS_OPEN_FAILED;
        } catch (const std::bad_alloc&) {
            failure = res::IDS_OPEN_FAILED;
        }
        recording = true;
        return failure;
    }

    auto image = std::make_unique<CDibImage>();
    image->document = this;
    const int loaded = image->LoadFile(filePath, static_cast<std::uint16_t>(fileType));
    if (loaded == 2)
        return kReadCancelled;
    if (loaded == 0 || !image->dib)
        return res::IDS_OPEN_FAILED;
    recording = false;
    addBackgroundLayer(image.release());
    InvalidateLayerThumbnails(this);
    std::error_code error;
    const auto size = std::filesystem::file_size(filePath, error);
    fileSize = error ? 0 : static_cast<std::int32_t>(std::min<std::uintmax_t>(size, INT32_MAX));
    delete selection;
    selection = NewSelectionMask(canvasWidth, canvasHeight, this);
    recording = true;
    return 0;
}

void CImageDoc::finishOpening(const std::string& filePath)
{
    if (fileType == kFileTypeOwn) {
        // The settings the file brought become the defaults of the next export.
        optimize->SaveProfileSettings();
        if (optimize->window)
            optimize->window->RefreshControls();
        SetPathName(filePath);
        activationList.clear();
        RebuildActivationList();
        if (activeLayer)
            SetActiveLayer(activeLayer);
        UpdateAllViews(kHintRefreshImage, nullptr);
        SetModifiedFlag(false);
        return;
    }
    recording = false;
    CDibImage* made = layers.layers.empty() ? nullptr : layers.layers.back()->GetImage();
    optimize->SetSourceFormat(nullptr, fileType, formatParameter, made && made->alpha ? 1 : 0, transparentColor);
    SetPathName(filePath);
    UpdateAllViews(kHintRefreshImage, made);
    SetModifiedFlag(false);
    recording = true;
}

bool CImageDoc::OnOpenDocument(const std::string& filePath)
{
    DeleteContents();
    const unsigned failure = readDocumentFile(filePath);
    if (failure) {
        if (failure != kReadCancelled)
            platform::MessageBox(LoadResCString(failure), {}, platform::MB_ICONERROR);
        recording = false;
        DeleteContents();
        recording = true;
        return false;
    }
    finishOpening(filePath);
    return true;
}

bool CImageDoc::ReloadDocument(const std::string& filePath)
{
    // The file is read into a document of its own first: a file that is cut short, damaged or
    // still being written must not cost the picture on show, its layers and its undo steps.
    CImageDoc loaded;
    // Read as the open read it. A file of the editor's own format keeps the type of the picture
    // it was made from (a photo's, or none for a new picture), which no reader of that type can
    // read: its name, which the open went by, says what it is.
    loaded.fileType = FindImageFileType(filePath) == kFileTypeOwn ? kFileTypeOwn : fileType;
    const unsigned failure = loaded.readDocumentFile(filePath);
    if (failure) {
        if (failure != kReadCancelled)
            platform::MessageBox(LoadResCStringWith(res::IDS_RELOAD_FAILED, filePath), {}, platform::MB_ICONERROR);
        return false;
    }
    // What holds the picture ends before its layers go (a dialog as its Cancel, a pending move as
    // a step of its own), so that nothing reads or puts back freed images; a hold that must be
    // waited for keeps them.
    EndAdjustmentOf(*this);
    if (AdjustmentHoldsRecord() || PictureHeld(*this))
        return false;
    // The history window lets go of the old steps before they are freed.
    ClearHistory();
    DeleteContents();
    TakeOverFileContents(loaded);
    finishOpening(filePath);
    return true;
}

void CImageDoc::TakeOverFileContents(CImageDoc& loaded)
{
    layers.TakeOver(loaded.layers);
    activationList = std::exchange(loaded.activationList, {});
    activeLayer = std::exchange(loaded.activeLayer, nullptr);
    floatingLayer = std::exchange(loaded.floatingLayer, nullptr);
    activeChannel = std::exchange(loaded.activeChannel, nullptr);
    const auto adoptChannel = [this](CChannel* channel) {
        channel->owner = this;
        if (channel->mask)
            channel->mask->document = this;
    };
    delete selection;
    selection = std::exchange(loaded.selection, nullptr);
    if (selection)
        adoptChannel(selection);
    savedChannels = std::exchange(loaded.savedChannels, {});
    for (CChannel* each : savedChannels)
        adoptChannel(each);
    dataBlocks = std::move(loaded.dataBlocks);
    loaded.dataBlocks.Clear();
    pathRecord = std::move(loaded.pathRecord);
    if (fileType == kFileTypeOwn)
        optimize->AssignSettings(*loaded.optimize);
    // Changes made to the settings before the reload went with the old contents.
    optimize->ForgetChange();

    canvasWidth = loaded.canvasWidth, canvasHeight = loaded.canvasHeight;
    fileVersion = loaded.fileVersion;
    fileSize = loaded.fileSize;
    transparencyFlag = loaded.transparencyFlag, transparentColor = loaded.transparentColor;
    formatParameter = loaded.formatParameter;
    storedValue = loaded.storedValue;
    resolutionX = loaded.resolutionX, resolutionY = loaded.resolutionY;
    bitsPerPixel = loaded.bitsPerPixel;
    sourceCompression = loaded.sourceCompression;
    tiffCompression = loaded.tiffCompression;
    if (fileType == kFileTypeOwn) {
        webName = loaded.webName;
        imageMapFileName = loaded.imageMapFileName;
    }
    InvalidateLayerThumbnails(this);
}

std::string CImageDoc::DocumentFileBytes()
{
    std::vector<std::uint8_t> sink;
    CArchive ar(sink);
    Serialize(ar);
    return std::string(reinterpret_cast<const char*>(sink.data()), sink.size());
}

bool CImageDoc::OnSaveDocument(const std::string& filePath)
{
    bool written = false;
    std::string bytes;
    try {
        // Only the writing is busy: the failure message below comes with the normal pointer.
        const platform::WaitCursor wait;
        bytes = DocumentFileBytes();
        written = platform::WriteFileReplacing(filePath, bytes);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    if (!written) {
        platform::MessageBox(LoadResCString(res::IDS_SAVE_FAILED), {}, platform::MB_ICONERROR);
        return false;
    }
    SetPathName(filePath);
    fileSize = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    SetModifiedFlag(false);
    RemoveAutoSaveFile();
    return true;
}

// ---- auto-save ----

std::string CImageDoc::AutoSavePath() const
{
    std::string name = LoadResCString(res::IDS_AUTO_SAVE_NAME);
    if (const std::size_t at = name.find("%u"); at != std::string::npos)
        name.replace(at, 2, std::to_string(documentNumber));
    return JoinPath(GetAutoSaveFolder(), name);
}

bool CImageDoc::AutoSave()
{
    // Only the file is written: the document keeps its path, title and modified flag, so the
    // user's own save still goes where it went before.
    // What it writes is confirmed work: an adjustment dialog's preview is none (the dialog
    // ends as its Cancel), a pending dark-room move is (committed as its own step).
    EndAdjustmentOf(*this);
    // A preview that could not be ended is no confirmed work, and a holder that must be waited
    // for may be midway through a change: the next turn writes the picture.
    if (AdjustmentHoldsRecord() || PictureHeld(*this))
        return false;
    const std::string target = AutoSavePath();
    try {
        if (!platform::WriteFileReplacing(target, DocumentFileBytes()))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    autoSaveFile_ = target;
    return true;
}

void CImageDoc::RemoveAutoSaveFile()
{
    if (autoSaveFile_.empty())
        return;
    std::error_code error;
    std::filesystem::remove(autoSaveFile_, error);
    autoSaveFile_.clear();
}

void CImageDoc::DeriveWebNames()
{
    webName = "web" + path_;
    const std::size_t nameStart = FindFileNamePos(path_);
    const std::size_t dot = path_.rfind('.');
    const std::string stem = dot != std::string::npos && dot >= nameStart ? path_.substr(0, dot) : path_;
    imageMapFileName = stem + (GetEngineSettings().imageMapFormat == 2 ? ".htm" : ".map");
}

} // namespace engine
