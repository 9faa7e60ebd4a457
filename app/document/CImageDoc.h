// The photo document: one picture with the file facts that travel with it.
#pragma once

#include "app/base/AppGlobals.h"
#include "app/image/CDibImage.h"
#include "app/image/NamedDataBlock.h"
#include "platform/archive.h"
#include "platform/gdi.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class CChannel;
class CImageDoc;

// One undo step: what to call to undo it and to free its data. Kinds 10 and 11 mark the
// start and the end of a group that is undone as one.
using UndoCallback = int (*)(CImageDoc* document, int unused, int kind, void* data);
using UndoFreeCallback = void (*)(int unused, int kind, void* data);
struct UndoStep {
    std::string name;
    void* data = nullptr;
    int value = 0;
    int kind = 0;
    int value2 = 0;
    UndoCallback undo = nullptr;
    UndoFreeCallback free = nullptr;
};
constexpr int kUndoGroupStart = 10;
constexpr int kUndoGroupEnd = 11;

class CImageDoc : public platform::CObject {
public:
    CImageDoc();
    ~CImageDoc() override;
    CImageDoc(const CImageDoc&) = delete;
    CImageDoc& operator=(const CImageDoc&) = delete;

    CDibImage* GetImage() { return &m_image; }
    const CDibImage* GetImage() const { return &m_image; }
    COLORREF GetTransparentColor() const { return static_cast<COLORREF>(m_transparentValue); }

    // Appends a block; the document owns it from then on. A null block is kept as a null entry,
    // which lookups skip.
    void AddMetadataBlock(std::unique_ptr<NamedDataBlock> block);
    // First block whose name equals `name` without regard to case, or null.
    NamedDataBlock* FindMetadataBlock(std::string_view name) const;
    const std::vector<std::unique_ptr<NamedDataBlock>>& MetadataBlocks() const { return m_blocks; }

    // Frees the blocks and the picture and resets the per-file values.
    virtual void DeleteContents();

    // View and histogram notification; a document without views does nothing.
    virtual void UpdateImageArea(const platform::RECT* first, const platform::RECT* second);
    virtual void NotifyHistogram();
    // The views' refresh for the picture, then the histogram notice.
    void UpdateHistogram();

    // Records an undo step named by the string id (0: no name); returns it, or null when the
    // document keeps no steps, in which case the data is freed at once through `free`.
    UndoStep* PushUndoById(unsigned nameId, void* data, int value, int kind, int value2, int modify,
                           UndoCallback undo, UndoFreeCallback free);
    // Undoes the newest step (a whole group at once, or every step down to `stop`), keeping
    // the steps as redo steps when asked. Returns 0.
    int UndoSteps(int refresh, int keepAsRedo, UndoStep* stop);
    const std::deque<UndoStep>& UndoList() const { return m_undo; }
    const std::deque<UndoStep>& RedoList() const { return m_redo; }
    int GetChangeCount() const { return m_changeCount; }
    bool IsModified() const { return m_modified; }
    void SetUndoEnabled(bool enabled) { m_undoEnabled = enabled; }

    // Select All: the whole picture is always the working area, so there is nothing to do.
    void OnSelectAll() {}

    // The selection channel; the document owns it.
    CChannel* GetSelectionChannel() const { return m_pSelection.get(); }
    void SetSelectionChannel(CChannel* channel);

    // Program-wide undo settings; nothing changes them, so every limit is off.
    static inline int s_undoLevelLimit = 0;
    static inline int s_undoLevelLimitOn = 0;

    // Per-file values that readers write and writers read.
    int m_resolutionX = 0; // dots per inch
    int m_resolutionY = 0;
    int m_pageCount = 1;
    int m_transparent = 0; // 0 or 1
    int m_transparentValue = -1; // a colour, an index, or -1 for none
    int m_interlaced = 0; // PNG interlace / JPEG progressive request
    int m_jpegQuality = 0;
    int m_keepColorProfile = 0;
    std::uint16_t m_tiffCompression = 1;
    FileTypeCode m_fileType = 0;
    // Channels the compositing writes: red, green, blue, alpha.
    int m_channelFlags[4] = { 1, 1, 1, 1 };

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
