// The photo document's undo and redo lists.
#include "app/document/CImageDoc.h"

#include "app/res/strings.h"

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

} // namespace

void CImageDoc::UpdateHistogram()
{
    // A document without views has nothing to refresh but the histogram notice.
    NotifyHistogram();
}

int CImageDoc::MarkChange()
{
    ++m_changeCount;
    m_modified = m_changeCount > 0;
    return m_changeCount;
}

int CImageDoc::UnmarkChange()
{
    --m_changeCount;
    m_modified = m_changeCount > 0;
    return m_changeCount;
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
    if (modify && kind != kUndoGroupStart && kind != kUndoGroupEnd)
        MarkChange();
    const bool recording = m_undoEnabled && !(s_undoLevelLimitOn && s_undoLevelLimit == 0);
    if (!recording) {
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
    } else if (m_groupDepth <= 0) {
        ++m_stepCount;
    }
    m_undo.push_back(UndoStep { name, data, flags, kind, extra, apply, release });
    if (s_undoLevelLimitOn)
        while (m_undo.size() > std::size_t(s_undoLevelLimit)) {
            UndoStep& oldest = m_undo.front();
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
