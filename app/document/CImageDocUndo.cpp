// The photo document's undo and redo lists.
#include "app/document/CImageDoc.h"

#include "app/res/strings.h"

namespace app {

namespace {

bool isGroupMarker(int kind)
{
    return kind == kUndoGroupStart || kind == kUndoGroupEnd;
}

} // namespace

void CImageDoc::UpdateHistogram()
{
    // A document without views has nothing to refresh but the histogram notice.
    NotifyHistogram();
}

UndoStep* CImageDoc::PushUndoById(
    unsigned nameId, void* data, int value, int kind, int value2, int modify, UndoCallback undo, UndoFreeCallback free)
{
    if (modify && !isGroupMarker(kind)) {
        ++m_changeCount;
        m_modified = true;
    }
    const bool recording = m_undoEnabled && !(s_undoLevelLimitOn && s_undoLevelLimit == 0);
    if (!recording) {
        if (free)
            free(0, kind, data);
        return nullptr;
    }
    m_undo.push_back(
        UndoStep { nameId ? AppStringTable().Get(nameId) : std::string(), data, value, kind, value2, undo, free });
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
    bool inGroup = false;
    while (!m_undo.empty()) {
        UndoStep step = m_undo.back();
        const bool last = stop ? &m_undo.back() == stop : false;
        m_undo.pop_back();
        if (step.kind == kUndoGroupEnd)
            inGroup = true;
        else if (step.kind == kUndoGroupStart)
            inGroup = false;
        else if (step.undo)
            step.undo(this, 0, step.kind, step.data);
        if (keepAsRedo)
            m_redo.push_back(step);
        else if (step.free)
            step.free(0, step.kind, step.data);
        if (stop ? last : !inGroup)
            break;
    }
    if (refresh)
        UpdateHistogram();
    return 0;
}

} // namespace app
