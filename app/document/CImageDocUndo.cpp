// The photo document's undo and redo lists.
#include "app/document/CImageDoc.h"

#include "app/imagefiles/PixelRegion.h"
#include "app/res/strings.h"

#include <algorithm>

namespace app {

namespace {

// Group markers carry no work: flags 0 and the kind that opens or closes a group.
bool isGroupMarker(const UndoStep& step)
{
    return step.value == 0 && (step.kind == kUndoGroupStart || step.kind == kUndoGroupEnd);
}

std::string newestName(const std::deque<UndoStep>& list)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->kind != 0)
            return it->name;
    return {};
}

// Kind of the steps that exchange a rectangle of pixels with a saved copy.
constexpr int kRegionUndoKind = 1;

struct RegionUndo {
    CDibImage* saved; // owned
    CDibImage* image;
    std::int32_t left, top, right, bottom;
    std::uint8_t option;
};

// Undo and redo are the same exchange of the saved copy with its place in the picture.
int swapRegionUndo(ImageDocument*, int, int, void* data)
{
    auto* record = static_cast<RegionUndo*>(data);
    CDibImage& image = *record->image;
    CDibImage& saved = *record->saved;
    // Only what lies inside both pictures, and only between pictures of one pixel size.
    const int width = std::min<int>(saved.GetSize().cx, image.GetSize().cx - record->left);
    const int height = std::min<int>(saved.GetSize().cy, image.GetSize().cy - record->top);
    if (width <= 0 || height <= 0 || saved.GetBytesPerPixel() != image.GetBytesPerPixel())
        return 1;
    PixelRegion copy, place;
    PixelRegionInit(&copy, &saved, 0, 0, width, height, 1);
    PixelRegionInit(&place, &image, record->left, record->top, width, height, 1);
    SwapRegions(&copy, &place);
    image.InvalidateArea(record->left, record->top, record->right - record->left, record->bottom - record->top);
    return 1;
}

void freeRegionUndo(int, int, void* data)
{
    auto* record = static_cast<RegionUndo*>(data);
    delete record->saved;
    delete record;
}

} // namespace

int CImageDoc::PushRegionUndo(
    CDibImage* image, int left, int top, int right, int bottom, CDibImage* saved, std::uint8_t option, unsigned nameId)
{
    const platform::SIZE size = image->GetSize();
    auto clampTo = [](int value, int limit) { return std::clamp(value, 0, std::max(limit, 0)); };
    auto* record = new RegionUndo { saved, image, clampTo(left, size.cx), clampTo(top, size.cy),
        clampTo(right, size.cx), clampTo(bottom, size.cy), option };
    PushUndoById(nameId, record, 0, kRegionUndoKind, 0, 1, swapRegionUndo, freeRegionUndo);
    return 1;
}

void CImageDoc::UpdateHistogram()
{
    UpdateAllViews(nullptr, 1, nullptr);
    NotifyHistogram();
}

int CImageDoc::MarkChange()
{
    return ++m_changeCount;
}

int CImageDoc::UnmarkChange()
{
    return --m_changeCount;
}

CImageDoc::HistoryPoint CImageDoc::CurrentPoint() const
{
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        if (it->serial)
            return { m_run, it->serial };
    return { m_run, m_baseStep };
}

void CImageDoc::SetModifiedFlag(bool modified)
{
    // A changed document's save point is one that no state of the picture ever stands at.
    m_savePoint = modified ? HistoryPoint { ~std::uint64_t(0), 0 } : CurrentPoint();
}

void CImageDoc::ReleaseHistory()
{
    for (UndoStep& step : m_redo)
        if (step.free)
            step.free(1, step.kind, step.data);
    for (UndoStep& step : m_undo)
        if (step.free)
            step.free(0, step.kind, step.data);
    m_redo.clear();
    m_undo.clear();
}

UndoStep* CImageDoc::PushUndoById(unsigned nameId, void* data, int flags, int kind, int extra, int modify,
    UndoCallback apply, UndoFreeCallback release)
{
    return PushUndo(
        nameId ? AppStringTable().Get(nameId) : std::string(), data, flags, kind, extra, modify, apply, release);
}

UndoStep* CImageDoc::PushUndo(const std::string& name, void* data, int flags, int kind, int extra, int modify,
    UndoCallback apply, UndoFreeCallback release)
{
    if (m_withinRecordedStep) {
        if (release)
            release(0, kind, data);
        return nullptr;
    }
    const bool change = modify && kind != kUndoGroupStart && kind != kUndoGroupEnd;
    if (change)
        MarkChange();
    const bool recording = m_undoEnabled && !(s_undoLevelLimitOn && s_undoLevelLimit == 0);
    if (!recording) {
        // A change that no step takes back: Undo and Redo can no longer bring the picture to a
        // state it had before it, the saved one included.
        if (change)
            ++m_run;
        if (release)
            release(0, kind, data);
        return nullptr;
    }
    if (kind == kUndoGroupStart) {
        if (m_groupDepth <= 0)
            ++m_stepCount;
        ++m_groupDepth;
    } else if (kind == kUndoGroupEnd) {
        --m_groupDepth;
        // A group that came to hold nothing (its changes all taken back) is no step.
        if (!m_undo.empty() && isGroupMarker(m_undo.back()) && m_undo.back().kind == kUndoGroupStart) {
            UndoStep& start = m_undo.back();
            if (start.free)
                start.free(0, start.kind, start.data);
            m_undo.pop_back();
            if (m_groupDepth <= 0)
                --m_stepCount;
            if (release)
                release(0, kind, data);
            return nullptr;
        }
    } else if (m_groupDepth <= 0) {
        ++m_stepCount;
    }
    // A change starts a new line of history: what was undone before it no longer fits the
    // picture, and redoing it would bring back a state the user has left. A group's marker
    // changes nothing: a group that comes to hold no change leaves what was undone to redo.
    if (change)
        DropRedoSteps(0);
    m_undo.push_back(UndoStep { name, data, flags, kind, extra, apply, release, change ? ++m_lastSerial : 0 });
    if (s_undoLevelLimitOn)
        while (m_undo.size() > std::size_t(s_undoLevelLimit)) {
            UndoStep& oldest = m_undo.front();
            // Undone to the bottom, the picture keeps the change of every step let go.
            if (oldest.serial)
                m_baseStep = oldest.serial;
            if (oldest.free)
                oldest.free(0, oldest.kind, oldest.data);
            m_undo.pop_front();
        }
    return &m_undo.back();
}

int CImageDoc::UndoSteps(int refresh, int keepAsRedo, UndoStep* stop)
{
    int nesting = 0;
    while (!m_undo.empty()) {
        const bool isStop = stop && &m_undo.back() == stop;
        UndoStep step = std::move(m_undo.back());
        m_undo.pop_back();
        if (isGroupMarker(step)) {
            if (step.kind == kUndoGroupEnd) {
                ++nesting;
            } else if (--nesting <= 0) {
                --m_stepCount;
            }
        } else if (step.undo) {
            UnmarkChange();
            step.undo(this, 0, step.kind, step.data);
            if (nesting <= 0)
                --m_stepCount;
        }
        // A step that is not kept for redo is gone for good, so its data is freed with it.
        if (keepAsRedo)
            m_redo.push_back(std::move(step));
        else if (step.free)
            step.free(0, step.kind, step.data);
        if (!(nesting > 0 || (stop && !isStop)))
            break;
    }
    if (refresh)
        RefreshImageViews();
    return 0;
}

void CImageDoc::Redo()
{
    int nesting = 0;
    while (!m_redo.empty()) {
        UndoStep step = std::move(m_redo.back());
        m_redo.pop_back();
        if (isGroupMarker(step)) {
            if (step.kind == kUndoGroupStart) {
                if (nesting <= 0)
                    ++m_stepCount;
                ++nesting;
            } else {
                --nesting;
            }
        } else {
            if (nesting <= 0)
                ++m_stepCount;
            if (step.undo) {
                MarkChange();
                step.undo(this, 1, step.kind, step.data);
            }
        }
        m_undo.push_back(std::move(step));
        if (nesting <= 0)
            break;
    }
    RefreshImageViews();
}

std::string CImageDoc::GetUndoName() const
{
    return newestName(m_undo);
}

std::string CImageDoc::GetRedoName() const
{
    return newestName(m_redo);
}

} // namespace app
