// The engine's image document: construction from a new-document request, layers, teardown and
// view notices.
#include "engine/document/CImageDoc.h"

#include "engine/core/JpegFile.h"
#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/BucketFill.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/ColorTable.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/DrawObj.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/PictureHold.h"
#include "engine/document/ServiceWindows.h"
#include "engine/pixel/patterns.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

namespace engine {

namespace {
unsigned NextDocumentNumber()
{
    static unsigned made = 0;
    return ++made;
}
} // namespace

CImageDoc::CImageDoc()
    : optimize(std::make_unique<OptimizeSettings>(this))
    , colorTable(std::make_unique<CColorTable>(this))
    , documentNumber(NextDocumentNumber())
{
    InstallDocumentServices();
    layers.document = this;
    layers.notifier.document = this;
    const EngineSettings& settings = GetEngineSettings();
    resolutionX = settings.screenResolution;
    resolutionY = settings.screenResolutionY;
}

CImageDoc::~CImageDoc()
{
    RemovePreviewFiles();
    DeleteContents();
    for (CDrawObj* each : drawObjects)
        delete each;
}

bool CImageDoc::OnNewDocument()
{
    DeleteContents();
    EngineSettings& settings = GetEngineSettings();
    fileType = settings.imageFileType;
    auto image = std::make_unique<CDibImage>();
    if (settings.newDocumentSource == 99) {
        // Plain code has no clipboard to read: only a handed-over picture or DIB makes one, and
        // without either nothing was offered to paste.
        platform::HGLOBAL dib = std::exchange(settings.newDocumentDib, nullptr);
        if (auto* picture = static_cast<CDibImage*>(std::exchange(settings.newDocumentObject, nullptr))) {
            platform::GlobalFree(dib);
            // The editor's own record: a layer's picture, alpha plane and all, whose place on
            // the canvas it was copied from means nothing here.
            image.reset(picture);
            image->offsetX = 0;
            image->offsetY = 0;
            image->document = nullptr;
        } else if (!dib) {
            platform::MessageBox(LoadResCString(res::IDS_PASTE_FAILED));
            return false;
        } else if (!image->Attach(dib, nullptr))
            return false;
        if (image->bitsPerPixel < 24 && image->palette && !image->ConvertTo24Bit())
            return false;
        if (!image->PixelsAddressable() || image->bitsPerPixel != 24)
            return false;
        fileSize = settings.sourceFileSize;
    } else {
        if (!image->Create(settings.newCanvasWidth, settings.newCanvasHeight, 24))
            return false;
        COLORREF fill = settings.newDocumentSource == 1 ? settings.foregroundColor
            : settings.newDocumentSource == 2           ? settings.backgroundColor
                                                        : platform::RGB(255, 255, 255);
        image->FillColor(fill);
        resolutionX = resolutionY = settings.resolution ? settings.resolution : resolutionX;
    }
    transparencyFlag = settings.transparencyFlag;
    transparentColor = static_cast<COLORREF>(settings.transparentColor);

    recording = false;
    CDibImage* made = image.release();
    addBackgroundLayer(made);
    if (transparencyFlag && settings.transparentColor == -1)
        made->CreateAlpha(0);
    delete selection;
    selection = NewSelectionMask(canvasWidth, canvasHeight, this);
    SetPathName(settings.documentPath, false);
    DeriveWebNames();
    // Every new picture carries the default comment that the preferences keep.
    const std::string comment = platform::GetProfileString("comment", "string", LoadResCString(res::IDS_DEFAULT_COMMENT));
    dataBlocks.AddBlock(NewNamedDataBlock(
        "comment", 1, static_cast<std::uint32_t>(comment.size() + 1), comment.c_str(), kBlockBytes));
    if (settings.newDocumentSource == 3) {
        BucketFillParams fill;
        fill.document = this;
        fill.image = made;
        fill.fillMode = kFillPattern;
        fill.pattern = nullptr;
        if (PatternEntry* entry = GetPatternAt(ThePatternList(), CurrentPatternIndex()))
            fill.pattern = entry->image.get();
        BucketFill(fill);
    }
    recording = true;
    SetModifiedFlag(false);
    InitNewDocumentSettings();
    return true;
}

CSprite* CImageDoc::addBackgroundLayer(CDibImage* image)
{
    CSprite* background = CreateLayer(image, LoadResCString(res::IDS_LAYER_BACKGROUND), 100, 0, this);
    background->locked = 1;
    AddLayer(background, -1);
    canvasWidth = image->width;
    canvasHeight = image->height;
    return background;
}

void CImageDoc::OnCloseDocument()
{
    RemoveAutoSaveFile();
}

void CImageDoc::DeleteContents()
{
    // What holds the contents lets go first, as its Cancel; a hold that must be waited for was
    // the road's to wait for, and the contents it holds must not go under it.
    EndHoldsOn(this);
#ifndef NDEBUG
    if (PictureHeld(*this)) {
        std::fprintf(stderr, "contents deleted while a hold is on the picture\n");
        std::abort();
    }
#endif
    freeHistory();
    changeCount_ = 0;
    RemoveAllLayers();
    dataBlocks.Clear();
    delete selection;
    selection = nullptr;
    for (CChannel* each : savedChannels)
        delete each;
    savedChannels.clear();
    for (CChannel* each : removedChannels)
        delete each;
    removedChannels.clear();
    for (Guide* each : guides)
        delete each;
    guides.clear();
    wholeImage = false;
    canvasWidth = canvasHeight = 0;
    transparencyFlag = 0;
    transparentColor = 0;
    fileSize = 0;
    bitsPerPixel = 24;
    sourceCompression = 0;
    formatParameter = 0;
    storedValue = 0;
    pathRecord.reset();
    optimize->FreeCustomPalette();
    recording = true;
    // The windows that keep a pointer to this document (its Frame dialog) go with its contents.
    if (ServiceWindows* windows = GetServiceWindows())
        windows->DocumentContentsDeleted(*this);
}

// ---- layers ----

void CImageDoc::RemoveAllLayers()
{
    if (!layers.layers.empty())
        stopIfAdjustmentHolds("layers deleted");
    layers.DeleteAll();
    activationList.clear();
    activeChannel = nullptr;
    for (CSprite* each : removedLayers)
        delete each;
    removedLayers.clear();
    activeLayer = nullptr;
    floatingLayer = nullptr;
}

namespace {
struct LayerImageStep {
    CSprite* layer;
    CDibImage* saved;
};
} // namespace

void CImageDoc::PushLayerImageUndo(CSprite* layer, unsigned id)
{
    // The step takes over the layer's present image; the caller gives the layer its new one.
    auto* step = new LayerImageStep { layer, layer->image };
    layer->image = nullptr;
    AddUndo(
        id, step, 0, kUndoKindLayerImage, 0, 1,
        [](CImageDoc* doc, int, int, void* data) {
            auto* s = static_cast<LayerImageStep*>(data);
            RECT before = s->layer->GetRect();
            std::swap(s->layer->image, s->saved);
            CSprite* layer = s->layer;
            // A floating layer stays over the layer whose image it floats over: left on the
            // image the step now keeps, it would float over a picture outside the document,
            // freed with the step.
            if (doc->floatingLayer && doc->floatingLayer->base == s->saved && s->saved)
                doc->floatingLayer->base = layer->image;
            if (layer->mask && layer->mask->mask && layer->image) {
                layer->mask->mask->offsetX = layer->image->offsetX;
                layer->mask->mask->offsetY = layer->image->offsetY;
            }
            RECT after = layer->GetRect();
            doc->InvalidateAreas(&before, &after);
            return 1;
        },
        [](int, int, void* data) {
            auto* s = static_cast<LayerImageStep*>(data);
            delete s->saved;
            delete s;
        });
}

bool CImageDoc::OwnsImage(const CDibImage* image) const
{
    if (viewMode != 3 || !image)
        return false;
    for (CChannel* each : savedChannels)
        if (each->mask == image)
            return true;
    for (CSprite* each : layers.layers)
        if (each->image == image || (each->mask && each->mask->mask == image))
            return true;
    return false;
}

CDibImage* CImageDoc::GetActiveImage() const
{
    if (viewMode != kViewEdit)
        return optimizeImage.get();
    if (activeChannel)
        return activeChannel->mask;
    if (!activeLayer)
        return nullptr;
    if (activeLayer->mask && activeLayer->maskEditing)
        return activeLayer->mask->mask;
    return activeLayer->GetImage();
}

std::string CImageDoc::MakeNewLayerName() const
{
    // The name follows the count alone, so a name may repeat after a layer was deleted.
    const std::size_t count = layers.layers.size();
    if (count == 0)
        return LoadResCString(res::IDS_LAYER_BACKGROUND);
    return LoadResCString(res::IDS_LAYER_NUMBERED) + std::to_string(count);
}

// ---- path and title ----

std::string ShortenPathTitle(const std::string& path, std::size_t limit)
{
    if (path.size() <= limit)
        return path;
    const std::string name = path.substr(FindFileNamePos(path));
    // The root stands where a drive letter would: only rooted paths keep a head.
    if (name.size() > limit || path.empty() || path[0] != '/')
        return name;
    const std::size_t firstEnd = path.find('/', 1);
    const std::size_t nameStart = path.size() - name.size() - 1; // the '/' before the name
    const std::string head = nameStart == 0 ? std::string() : path.substr(0, firstEnd);
    static const std::string kGap = "/...";
    if (head.size() + kGap.size() + 1 + name.size() > limit)
        return name;
    // The longest tail from a '/' after the head that still fits.
    for (std::size_t at = head.size() + 1; at <= nameStart; ++at)
        if (path[at] == '/' && head.size() + kGap.size() + (path.size() - at) <= limit)
            return head + kGap + path.substr(at);
    return name;
}

std::string FullPathName(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code error;
    std::string full = std::filesystem::absolute(path, error).lexically_normal().string();
    return error ? path : full;
}

void CImageDoc::SetPathName(const std::string& path, bool addToRecent)
{
    const std::string full = FullPathName(path);
    path_ = full;
    if (full.empty()) {
        SetTitle(std::string());
        return;
    }
    embedded = false;
    SetTitle(ShortenPathTitle(full));
    RememberFileStamp();
    if (CEngineApp* app = TheEngineApp(); app && addToRecent)
        app->AddToRecentFileList(full);
}

namespace {

std::pair<std::int64_t, std::int64_t> fileStampOf(const std::string& path)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return { -1, -1 };
    const auto size = std::filesystem::file_size(path, error);
    return { static_cast<std::int64_t>(time.time_since_epoch().count()),
        error ? -1 : static_cast<std::int64_t>(size) };
}

DocumentFrameHost* frameHost()
{
    CEngineApp* app = TheEngineApp();
    return app ? app->windowHost() : nullptr;
}

} // namespace

void CImageDoc::SetTitle(const std::string& title)
{
    title_ = title;
    if (frame)
        if (DocumentFrameHost* host = frameHost())
            host->DocumentTitleChanged(*this);
}

void CImageDoc::RememberFileStamp()
{
    if (path_.empty())
        return;
    fileStamp_ = fileStampOf(path_);
    if (frame)
        if (DocumentFrameHost* host = frameHost())
            host->WatchDocumentFile(*this);
}

void CImageDoc::OnFileChanged()
{
    if (path_.empty())
        return;
    const auto now = fileStampOf(path_);
    // The document's own save, or nothing new since the last note.
    if (now == fileStamp_)
        return;
    const EngineSettings& settings = GetEngineSettings();
    bool waits = false;
    // In the optimize and image-map modes the watched file is that mode's, and reading it would
    // replace layers that still hold unsaved changes.
    if (settings.autoReload && !HasUnsavedWork(*this) && now.second >= 0) {
        // The file's new contents replace every layer, and whatever holds one would go on
        // reading the freed images. It ends first: an open dialog as its Cancel, after which the
        // picture is still the file's; a pending dark-room move committed, after which the
        // picture holds work of the person's that the reload must not throw away.
        EndAdjustmentOf(*this);
        // A hold that cannot be ended (or a preview nothing could end) keeps the layers: the
        // reload comes once it lets go, the frame flashing meanwhile.
        if (!HasUnsavedWork(*this) && (PictureHeld(*this) || AdjustmentHoldsRecord())) {
            waits = PictureHeld(*this);
        } else if (!HasUnsavedWork(*this)) {
            fileStamp_ = now;
            OnReload();
            return;
        }
    }
    // A waiting change is looked at again when the hold lets go; else it is seen now.
    if (waits)
        FileChangeWaitsForHolds(*this);
    else
        fileStamp_ = now;
    // Unsaved work is never thrown away for the file's new contents: the person is told.
    if (settings.notifyChange || settings.autoReload)
        if (DocumentFrameHost* host = frameHost())
            host->FlashUntilFocused();
}

// ---- views ----

void CImageDoc::UpdateAllViews(int hint, void* data)
{
    if (!frame)
        return;
    if (CEngineApp* app = TheEngineApp())
        if (EngineWindowHost* host = app->windowHost())
            host->UpdateViews(*this, hint, data);
}

void CImageDoc::InvalidateAreas(const platform::RECT* first, const platform::RECT* second)
{
    // Whatever changed there, the scaled composites no longer show it.
    ForgetChannelPreviews();
    if (first)
        UpdateAllViews(kHintInvalidateArea, const_cast<platform::RECT*>(first));
    if (second)
        UpdateAllViews(kHintInvalidateArea, const_cast<platform::RECT*>(second));
}

void CImageDoc::RedrawImageView(bool /*force*/)
{
    // Without windows there is no image view to mark, so every redraw goes to the views.
    if (busy) {
        busy = false;
        return;
    }
    UpdateAllViews(kHintRedrawImageView, nullptr);
}

} // namespace engine
