// The photo document: one picture with the file facts that travel with it.
#pragma once

#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "platform/archive.h"
#include "platform/gdi.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class CImageDoc : public platform::CObject, public ImageDocument {
public:
    CImageDoc();
    ~CImageDoc() override;
    CImageDoc(const CImageDoc&) = delete;
    CImageDoc& operator=(const CImageDoc&) = delete;

    CDibImage* GetImage() { return &m_image; }
    const CDibImage* GetImage() const { return &m_image; }
    void AddMetadataBlock(std::unique_ptr<NamedDataBlock> block) override;
    NamedDataBlock* FindMetadataBlock(std::string_view name) const override;
    const std::vector<std::unique_ptr<NamedDataBlock>>& MetadataBlocks() const { return m_blocks; }

    // Frees the blocks and the picture and resets the per-file values.
    virtual void DeleteContents();

    // View and histogram notification; a document without views does nothing.
    void UpdateImageArea(const platform::RECT* first, const platform::RECT* second) override;
    void NotifyHistogram() override;
    void UpdateHistogram() override;

    UndoStep* PushUndoById(unsigned nameId, void* data, int value, int kind, int value2, int modify,
                           UndoCallback undo, UndoFreeCallback free) override;
    int UndoSteps(int refresh, int keepAsRedo, UndoStep* stop) override;
    const std::deque<UndoStep>& UndoList() const { return m_undo; }
    const std::deque<UndoStep>& RedoList() const { return m_redo; }
    int GetChangeCount() const { return m_changeCount; }
    bool IsModified() const { return m_modified; }
    void SetUndoEnabled(bool enabled) { m_undoEnabled = enabled; }

    // Select All: the whole picture is always the working area, so there is nothing to do.
    void OnSelectAll() {}

    // The selection channel; the document owns it.
    CChannel* GetSelectionChannel() const override { return m_pSelection.get(); }
    void SetSelectionChannel(CChannel* channel);

protected:
    void ResetResolution();

    CDibImage m_image;
    std::vector<std::unique_ptr<NamedDataBlock>> m_blocks;
    std::unique_ptr<CChannel> m_pSelection;
    // Newest step last.
    std::deque<UndoStep> m_undo;
    std::deque<UndoStep> m_redo;
    bool m_undoEnabled = true;
    int m_changeCount = 0;
    bool m_modified = false;
};

} // namespace app
