// The photo document: one picture with the file facts that travel with it.
#pragma once

#include "app/document/NamedDataBlock.h"
#include "app/image/CDibImage.h"
#include "app/shell/AppGlobals.h"
#include "platform/archive.h"
#include "platform/gdi.h"

#include <memory>
#include <string_view>
#include <vector>

namespace app {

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
};

} // namespace app
