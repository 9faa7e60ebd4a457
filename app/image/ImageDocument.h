// The document that owns a picture, as the picture and the image files see it.
#pragma once

#include "app/base/AppGlobals.h"
#include "app/image/NamedDataBlock.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class CArchive;
}

namespace app {

class CChannel;
class CDibImage;
class ImageDocument;

// One undo step: what to call to undo it and to free its data. Kinds 10 and 11 mark the
// start and the end of a group that is undone as one.
using UndoCallback = int (*)(ImageDocument* document, int unused, int kind, void* data);
using UndoFreeCallback = void (*)(int unused, int kind, void* data);
struct UndoStep {
    std::string name;
    void* data = nullptr;
    int value = 0;
    int kind = 0;
    int value2 = 0;
    UndoCallback undo = nullptr;
    UndoFreeCallback free = nullptr;
    // Names the state the picture reaches with this step, for the document's save point; the
    // document numbers its steps, and a step keeps its number between the undo and redo lists.
    std::uint64_t serial = 0;
};
constexpr int kUndoGroupStart = 10;
constexpr int kUndoGroupEnd = 11;

// The photo document implements this: the picture tells it about changes and undo steps
// through it, and the readers and writers keep the file's own values in it. The image model
// and the image files sit below the document and know it only as this.
class ImageDocument {
public:
    platform::COLORREF GetTransparentColor() const { return static_cast<platform::COLORREF>(m_transparentValue); }

    // Appends a block; the document owns it from then on. A null block is kept as a null entry,
    // which lookups skip.
    virtual void AddMetadataBlock(std::unique_ptr<NamedDataBlock> block) = 0;
    // First block whose name equals `name` without regard to case, or null.
    virtual NamedDataBlock* FindMetadataBlock(std::string_view name) const = 0;

    // View and histogram notification.
    virtual void UpdateImageArea(const platform::RECT* first, const platform::RECT* second) = 0;
    virtual void NotifyHistogram() = 0;
    // The views' refresh for the picture, then the histogram notice.
    virtual void UpdateHistogram() = 0;

    // Records an undo step named by the string id (0: no name); returns it, or null when the
    // document keeps no steps, in which case the data is freed at once through `free`.
    virtual UndoStep* PushUndoById(unsigned nameId, void* data, int value, int kind, int value2, int modify,
                                   UndoCallback undo, UndoFreeCallback free)
        = 0;
    // Undoes the newest step (a whole group at once, or every step down to `stop`), keeping
    // the steps as redo steps when asked. Returns 0.
    virtual int UndoSteps(int refresh, int keepAsRedo, UndoStep* stop) = 0;

    // The selection channel, or null.
    virtual CChannel* GetSelectionChannel() const = 0;

    // The document's own picture; never null.
    virtual CDibImage* GetImage() = 0;
    // Reads the document's stored (layered) form into it; a bad one throws the archive's
    // exception and leaves the document as it was.
    virtual void Serialize(platform::CArchive& ar) = 0;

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
    ImageDocument() = default;
    ImageDocument(const ImageDocument&) = delete;
    ImageDocument& operator=(const ImageDocument&) = delete;
    // Documents are deleted as documents, never through this.
    ~ImageDocument() = default;
};

} // namespace app
