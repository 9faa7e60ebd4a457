// The document's undo and redo history: order, groups, the level limit, texts and the change
// count. What a step saves and how it is reversed belongs to the operation that records it.
#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/PathServices.h"
#include "engine/pixel/channel.h"
#include "engine/res/resource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <utility>

namespace engine {

namespace {

bool isGroupMark(const UndoRecord& r)
{
    return !r.plain && (r.kind == kUndoGroupOpen || r.kind == kUndoGroupClose);
}

void freeRecord(UndoRecord& r, int side)
{
    if (r.free)
        r.free(side, r.kind, r.data);
    r.data = nullptr;
}

std::string menuText(unsigned id, const std::string& description)
{
    std::string text = LoadResCString(id);
    auto at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, description);
    return text;
}

std::string newestKindText(const std::vector<std::unique_ptr<UndoRecord>>& records)
{
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if ((*it)->kind != 0)
            return (*it)->description;
    return {};
}

// The history window lists the undo steps of the documents of the editor's frames and keeps
// pointers to their records, so it hears of every change of their undo list at once and
// refills its list before any freed record could be used. The operation follows the
// history-change codes: 0 a step was added, 2 steps were undone, 3 redone, 4 all purged.
void tellHistoryWindow(CImageDoc* document, std::int32_t operation)
{
    if (CImageDoc::historyWindow && document->frame)
        CImageDoc::historyWindow->send(kMessageHistoryReload, reinterpret_cast<platform::WPARAM>(document),
            reinterpret_cast<platform::LPARAM>(new std::int32_t(operation)));
}

// A step made while an adjustment holds the record would be dropped, and the adjustment would
// later put its kept pixels back over what the step changed. The road that made it should have
// ended the adjustment first; here, the last line, it ends now. Only a hold that nothing can end
// is left, and the debugging build stops there so that the fault is found.
void stepUnderAdjustment(const CImageDoc& document, [[maybe_unused]] const std::string& description)
{
    if (SettleAdjustmentLate(document))
        return;
#ifndef NDEBUG
    std::fprintf(stderr, "undo step \"%s\" made while an adjustment holds the record and nothing ends it\n",
        description.c_str());
    std::abort();
#endif
}

// Whether the undo level limit lets any step be kept: limited to 0 levels, none is.
bool levelLimitKeepsSteps()
{
    const EngineSettings& settings = GetEngineSettings();
    return !(settings.undoMode != 0 && settings.undoLevels == 0);
}

} // namespace

void CImageDoc::stopIfAdjustmentHolds([[maybe_unused]] const char* what) const
{
    // A change with no step is as lost to the adjustment's Cancel as one with a step, and layers
    // replaced under it leave its dialog reading images that were freed.
#ifndef NDEBUG
    if (!AdjustmentHoldsRecord())
        return;
    std::fprintf(stderr, "%s while an adjustment holds the record\n", what);
    std::abort();
#endif
}

bool CImageDoc::documentChanged = false;
platform::MessageTarget* CImageDoc::historyWindow = nullptr;

UndoRecord* CImageDoc::AddUndo(
    unsigned id, void* data, int plain, int kind, int extra, int counts, UndoApply apply, UndoFree free)
{
    return AddUndoRecord(id ? LoadResCString(id) : std::string(), data, plain, kind, extra, counts, apply, free);
}

UndoRecord* CImageDoc::AddUndoRecord(const std::string& description, void* data, int plain, int kind, int extra,
    int counts, UndoApply apply, UndoFree free)
{
    if (AdjustmentHoldsRecord())
        stepUnderAdjustment(*this, description);
    const bool change = counts && kind != kUndoGroupOpen && kind != kUndoGroupClose;
    if (change)
        ++changeCount_;
    const EngineSettings& settings = GetEngineSettings();
    bool limited = settings.undoMode != 0;
    // A new change leaves what was undone behind: redone over it, a step would put back pixels,
    // layers or sizes the change has replaced, or read an image the level limit freed since.
    // A group's opening or closing mark changes nothing, so what can be redone stays until a
    // step inside it does.
    const bool keeps = KeepsUndoSteps();
    const bool mark = !plain && (kind == kUndoGroupOpen || kind == kUndoGroupClose);
    if ((change || (keeps && !mark)) && !replaying_)
        dropRedoSteps();
    if (!keeps) {
        if (free)
            free(0, kind, data);
        if (change && !joinsKeptStep())
            savePointLost_ = true;
        return nullptr;
    }
    // Made before any counter moves, so that a failed allocation leaves the history as it was.
    auto record = std::make_unique<UndoRecord>();
    record->apply = apply;
    record->free = free;
    record->data = data;
    record->extra = extra;
    record->description = description;
    record->stamp = static_cast<std::int32_t>(std::time(nullptr));
    record->plain = plain;
    record->kind = kind;
    if (change)
        record->serial = ++lastSerial_;
    undo_.reserve(undo_.size() + 1);

    if (!plain && kind == kUndoGroupOpen) {
        if (groupDepth_ <= 0)
            ++stepCount_;
        ++groupDepth_;
    } else if (!plain && kind == kUndoGroupClose)
        --groupDepth_;
    else if (groupDepth_ <= 0)
        ++stepCount_;
    // A road holding its own work keeps every step until it ends (OwnWork::Keep trims then).
    if (limited && !ownWorkHolds_ && groupDepth_ <= 0 && stepCount_ > 0 && stepCount_ > settings.undoLevels)
        dropOldestStep();
    UndoRecord* kept = record.get();
    undo_.push_back(std::move(record));
    tellHistoryWindow(this, 0);
    return kept;
}

void CImageDoc::dropRedoSteps()
{
    // Newest first, the reverse of their making, as the undo side drops its own.
    for (auto it = redo_.rbegin(); it != redo_.rend(); ++it)
        freeRecord(**it, 1);
    redo_.clear();
}

void CImageDoc::dropOldestStep()
{
    std::size_t count = 0;
    int depth = 0;
    // One step: a single record, or a whole group up to its matching close.
    while (count < undo_.size()) {
        const UndoRecord& r = *undo_[count++];
        if (isGroupMark(r))
            depth += r.kind == kUndoGroupOpen ? 1 : -1;
        if (depth <= 0)
            break;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (undo_[i]->serial)
            baseChange_ = undo_[i]->serial;
        freeRecord(*undo_[i], 0);
    }
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(count));
    if (count)
        --stepCount_;
}

int CImageDoc::UndoSteps(bool refresh, bool toRedo, const UndoRecord* stopAt)
{
    const bool wasReplaying = std::exchange(replaying_, true);
    int depth = 0;
    int result = 1;
    for (;;) {
        if (undo_.empty()) {
            result = 0;
            break;
        }
        std::unique_ptr<UndoRecord> record = std::move(undo_.back());
        undo_.pop_back();
        if (!isGroupMark(*record)) {
            if (record->apply) {
                LowerChangeCount();
                record->apply(this, 0, record->kind, record->data);
                if (depth <= 0)
                    --stepCount_;
            }
        } else if (record->kind == kUndoGroupClose)
            ++depth;
        else if (--depth <= 0)
            --stepCount_;
        bool handledStop = record.get() == stopAt;
        if (toRedo)
            redo_.push_back(std::move(record));
        else
            freeRecord(*record, 0); // not kept for redo: its data would otherwise be lost
        if (stopAt ? (handledStop && depth <= 0) : depth <= 0)
            break;
    }
    replaying_ = wasReplaying;
    tellHistoryWindow(this, 2);
    if (refresh) {
        documentChanged = true;
        RedrawImageView(false);
    }
    return result;
}

int CImageDoc::Redo()
{
    const bool wasReplaying = std::exchange(replaying_, true);
    int depth = 0;
    while (!redo_.empty()) {
        std::unique_ptr<UndoRecord> record = std::move(redo_.back());
        redo_.pop_back();
        if (!isGroupMark(*record)) {
            if (depth <= 0)
                ++stepCount_;
            if (record->apply) {
                ++changeCount_;
                record->apply(this, 1, record->kind, record->data);
            }
        } else if (record->kind == kUndoGroupOpen) {
            if (depth <= 0)
                ++stepCount_;
            ++depth;
            ++changeCount_;
        } else
            --depth;
        undo_.push_back(std::move(record));
        if (depth <= 0) {
            replaying_ = wasReplaying;
            tellHistoryWindow(this, 3);
            documentChanged = true;
            RedrawImageView(false);
            return 1;
        }
    }
    replaying_ = wasReplaying;
    return 0;
}

namespace {
int heldRecords = 0; // over every document
} // namespace

bool AnyAdjustmentHoldsARecord()
{
    return heldRecords > 0;
}

void CImageDoc::HoldRecordForAdjustment()
{
    recording = false;
    ++adjustmentHolds_;
    ++heldRecords;
}

void CImageDoc::ReleaseRecordOfAdjustment()
{
    recording = true;
    if (adjustmentHolds_ > 0) {
        --adjustmentHolds_;
        --heldRecords;
    }
}

bool CImageDoc::KeepsUndoSteps() const
{
    return recording && stepsKept();
}

bool CImageDoc::stepsKept() const
{
    return ownWorkHolds_ > 0 || levelLimitKeepsSteps();
}

void CImageDoc::trimToLevelLimit()
{
    const EngineSettings& settings = GetEngineSettings();
    if (settings.undoMode == 0 || groupDepth_ > 0)
        return;
    bool dropped = false;
    while (stepCount_ > 0 && stepCount_ > settings.undoLevels && !undo_.empty()) {
        dropOldestStep();
        dropped = true;
    }
    if (dropped)
        tellHistoryWindow(this, 0);
}

CImageDoc::OwnWork::OwnWork(CImageDoc& document)
    : document_(&document)
    , records_(document.undo_.size())
    , steps_(document.stepCount_)
    , groupDepth_(document.groupDepth_)
    , changes_(document.changeCount_)
    , savePointLost_(document.savePointLost_)
    , redo_(std::move(document.redo_))
{
    document.redo_.clear();
    ++document.ownWorkHolds_;
}

CImageDoc::OwnWork::~OwnWork()
{
    Keep();
}

void CImageDoc::OwnWork::Keep()
{
    CImageDoc* doc = std::exchange(document_, nullptr);
    if (!doc)
        return;
    --doc->ownWorkHolds_;
    bool changed = doc->changeCount_ != changes_ || doc->savePointLost_ != savePointLost_;
    for (std::size_t i = records_; i < doc->undo_.size() && !changed; ++i)
        changed = doc->undo_[i]->serial != 0;
    // What was undone before the work can still be redone on the picture it gave back, unless
    // the work changed that picture.
    if (!changed && doc->redo_.empty())
        doc->redo_ = std::move(redo_);
    for (auto it = redo_.rbegin(); it != redo_.rend(); ++it)
        freeRecord(**it, 1);
    redo_.clear();
    if (!doc->ownWorkHolds_)
        doc->trimToLevelLimit();
}

void CImageDoc::OwnWork::TakeBack(bool refresh)
{
    CImageDoc* doc = std::exchange(document_, nullptr);
    if (!doc)
        return;
    // Only the work's own records: an older step of the person's is never reached.
    while (doc->undo_.size() > records_)
        doc->UndoSteps(refresh, false, doc->undo_[records_].get());
    doc->dropRedoSteps();
    doc->redo_ = std::move(redo_);
    redo_.clear();
    doc->stepCount_ = steps_;
    doc->groupDepth_ = groupDepth_;
    doc->changeCount_ = changes_;
    doc->savePointLost_ = savePointLost_;
    --doc->ownWorkHolds_;
}

int CImageDoc::RaiseChangeCount()
{
    stopIfAdjustmentHolds("change made with no step");
    // A change made with no undo step: no Undo brings the saved picture back, and a step undone
    // before it, redone, would put back what the change replaced.
    savePointLost_ = true;
    if (!replaying_)
        dropRedoSteps();
    return ++changeCount_;
}

bool CImageDoc::joinsKeptStep() const
{
    // Refused because recording is held off for it, while the level limit keeps steps, and
    // joined to a step that is still there to take it back.
    if (recording || !joinedStep_ || !stepsKept())
        return false;
    const bool kept = std::any_of(
        undo_.begin(), undo_.end(), [this](const std::unique_ptr<UndoRecord>& r) { return r->serial == joinedStep_; });
    // The pictures at that step and above it now hold the change too: a save point among them
    // is gone, one below it is still reached by undoing the step.
    return kept && savePoint_ < joinedStep_;
}

int CImageDoc::LowerChangeCount()
{
    return --changeCount_;
}

void CImageDoc::SetModifiedFlag(bool modified)
{
    if (modified)
        stopIfAdjustmentHolds("document marked changed");
    savePointLost_ = modified;
    if (!modified)
        savePoint_ = newestChange();
}

std::uint64_t CImageDoc::newestChange() const
{
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
        if ((*it)->serial)
            return (*it)->serial;
    return baseChange_;
}

std::string CImageDoc::GetUndoText() const
{
    return newestKindText(undo_);
}

std::string CImageDoc::GetRedoText() const
{
    return newestKindText(redo_);
}

std::vector<HistoryEntry> CImageDoc::FillHistoryList() const
{
    std::vector<HistoryEntry> list;
    int depth = 0;
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        UndoRecord& r = **it;
        if (r.plain || r.kind == 0)
            continue;
        if (r.kind == kUndoGroupClose)
            --depth;
        else if (r.kind == kUndoGroupOpen) {
            list.push_back({ r.GetDescription(), &r });
            ++depth;
        } else if (depth == 0)
            list.push_back({ r.GetDescription(), &r });
    }
    return list;
}

void CImageDoc::freeHistory()
{
    // The picture stays as it is: it keeps standing on the change it stood on.
    baseChange_ = newestChange();
    for (auto& r : redo_)
        freeRecord(*r, 1);
    redo_.clear();
    for (auto& r : undo_)
        freeRecord(*r, 0);
    undo_.clear();
    stepCount_ = 0;
    groupDepth_ = 0;
}

void CImageDoc::ClearHistory()
{
    freeHistory();
    if (historyWindow)
        historyWindow->send(kMessageHistoryReload, reinterpret_cast<platform::WPARAM>(this),
            reinterpret_cast<platform::LPARAM>(new std::int32_t(4)));
}

CommandState CImageDoc::OnUpdateEditUndo() const
{
    return { CanUndo(), menuText(res::IDS_UNDO_MENU, GetUndoText()) };
}

CommandState CImageDoc::OnUpdateEditRedo() const
{
    return { CanRedo(), menuText(res::IDS_REDO_MENU, GetRedoText()) };
}

// ---- the services the image core and the pixel engine reach documents through ----

namespace {

// A step recorded by the image core's simpler interface: one operation serves undo and redo.
struct CoreUndoStep {
    UndoCallback restore;
    UndoCallback release;
    void* record;
};

class EngineDocumentServices final : public DocumentServices {
public:
    bool AddUndo(
        CImageDoc* doc, unsigned id, void* record, int kind, UndoCallback restore, UndoCallback release) override
    {
        // The caller frees its record when the step is refused, so the record is only handed
        // over once the document has kept the step.
        auto* step = new CoreUndoStep { restore, nullptr, record };
        UndoRecord* kept = doc->AddUndo(
            id, step, 0, kind, 0, 1,
            [](CImageDoc*, int, int, void* data) {
                auto* s = static_cast<CoreUndoStep*>(data);
                if (s->restore)
                    s->restore(s->record);
                return 1;
            },
            [](int, int, void* data) {
                auto* s = static_cast<CoreUndoStep*>(data);
                if (s->release)
                    s->release(s->record);
                delete s;
            });
        if (!kept)
            return false;
        step->release = release;
        return true;
    }
    bool AddUndoStep(CImageDoc* doc, unsigned id, void* data, int plain, int kind, int extra, int counts,
        UndoApply apply, UndoFree release) override
    {
        return doc->AddUndo(id, data, plain, kind, extra, counts, apply, release) != nullptr;
    }
    // A step taken back because its change failed is not kept for redo: redone, it would change
    // nothing and still mark the picture changed.
    bool UndoSteps(CImageDoc* doc) override { return doc->UndoSteps(true, false, nullptr) != 0; }
    void InvalidateAreas(CImageDoc* doc, const platform::RECT* first, const platform::RECT* second) override
    {
        doc->InvalidateAreas(first, second);
    }
    int HorizontalResolution(const CImageDoc* doc) override { return doc->resolutionX; }
    bool KeepsUndoSteps(const CImageDoc* doc) override { return doc->KeepsUndoSteps(); }
    void* HoldOwnWork(CImageDoc* doc) override { return new CImageDoc::OwnWork(*doc); }
    void EndOwnWork(void* hold, bool keep) override
    {
        std::unique_ptr<CImageDoc::OwnWork> work(static_cast<CImageDoc::OwnWork*>(hold));
        if (!keep)
            work->TakeBack();
    }
    bool SelectionBox(CImageDoc* doc, const CDibImage* image, platform::RECT* box) override
    {
        if (!doc->selection || doc->wholeImage || (image && image == doc->selection->mask))
            return false;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (!doc->selection->Bounds(&x1, &y1, &x2, &y2))
            return false;
        *box = platform::RECT { x1, y1, x2, y2 };
        return true;
    }
    // The composite of the layers is not kept yet, so there is nothing to forget but the
    // views' picture of it.
    void ResetCompositeCache(CImageDoc* doc) override { doc->ForgetChannelPreviews(); }
    // What a save takes from the document: its optimize settings (which took the source file's
    // interlacing or progressive coding when it was opened, and the save options' choice
    // since), its transparent colour and the JPEG options' keep-sound choice.
    DocumentSaveValues SaveValues(CImageDoc* doc) override
    {
        DocumentSaveValues values;
        if (!doc || !doc->optimize)
            return values;
        const OptimizeSettings& settings = *doc->optimize;
        values.jpegQuality = settings.quality;
        values.interlace = settings.interlace;
        values.progressive = settings.progressive;
        values.keepSound = doc->keepSound;
        values.transparentColor = doc->GetTransparentColor();
        values.optimizeTransparency = settings.transparency;
        values.optimizeTransparentColor = doc->GetTransparentColor();
        values.optimizeInterlace = settings.interlace;
        return values;
    }
    platform::NamedBlockStore* DataBlocks(CImageDoc* doc) override { return &doc->dataBlocks; }
    void GetResolution(const CImageDoc* doc, int& horizontal, int& vertical) override
    {
        horizontal = doc->resolutionX;
        vertical = doc->resolutionY;
    }
    void SetResolution(CImageDoc* doc, int horizontal, int vertical) override
    {
        doc->resolutionX = horizontal;
        doc->resolutionY = vertical;
    }
    void SetSourceDepth(CImageDoc* doc, int depth) override { doc->bitsPerPixel = depth; }
    void SetSourceCompression(CImageDoc* doc, int compression) override { doc->sourceCompression = compression; }
    void SetSourceInterlace(CImageDoc* doc, int interlace) override { doc->formatParameter = interlace; }
    void SetSourceTransparency(CImageDoc* doc, int flag, platform::COLORREF colour) override
    {
        doc->transparencyFlag = flag;
        doc->transparentColor = colour;
    }
    int TiffCompression(const CImageDoc* doc) override { return doc->tiffCompression; }
    void SetTiffCompression(CImageDoc* doc, int compression) override { doc->tiffCompression = compression; }
    bool AddTiffChannel(CImageDoc* doc, int width, int height, const std::uint8_t* values) override
    {
        return AddChannel(doc, "TIFF Channel", 100, width, height, values);
    }
    bool AddChannel(
        CImageDoc* doc, const char* name, int opacity, int width, int height, const std::uint8_t* values) override
    {
        const std::uint8_t black[3] = { 0, 0, 0 };
        std::unique_ptr<CChannel> channel;
        try {
            channel.reset(NewChannel(width, height, name, opacity, black, doc));
        } catch (const std::bad_alloc&) {
            return false;
        }
        CDibImage* mask = channel->mask;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = mask->GetPixelAddress(0, y);
            if (!row)
                return false;
            std::memcpy(row, values + std::size_t(y) * std::size_t(width), std::size_t(width));
        }
        SetImageVisible(*mask, false);
        doc->savedChannels.insert(doc->savedChannels.begin(), channel.get());
        doc->activeChannel = channel.release();
        return true;
    }
};

} // namespace

void InstallDocumentServices()
{
    static EngineDocumentServices services;
    if (GetDocumentServices() != &services)
        SetDocumentServices(&services);
    InstallPaintServices();
    InstallPathServices();
}

} // namespace engine
