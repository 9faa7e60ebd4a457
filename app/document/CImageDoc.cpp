// The photo document's data and metadata list.
#include "app/document/CImageDoc.h"

#include "platform/strings.h"

namespace app {

CImageDoc::CImageDoc()
{
    m_image.SetDocument(this);
    ResetResolution();
}

CImageDoc::~CImageDoc() = default;

void CImageDoc::ResetResolution()
{
    const AppGlobalBlock& settings = ReadAppGlobalBlock();
    m_resolutionX = settings.defaultResolutionX;
    m_resolutionY = settings.defaultResolutionY;
}

void CImageDoc::AddMetadataBlock(std::unique_ptr<NamedDataBlock> block)
{
    m_blocks.push_back(std::move(block));
}

NamedDataBlock* CImageDoc::FindMetadataBlock(std::string_view name) const
{
    for (const auto& block : m_blocks)
        if (block && platform::EqualsIgnoreCase(block->name, name))
            return block.get();
    return nullptr;
}

void CImageDoc::DeleteContents()
{
    m_blocks.clear();
    m_image.Release();
    ResetResolution();
    m_pageCount = 1;
}

void CImageDoc::UpdateImageArea(const platform::RECT*, const platform::RECT*)
{
}

void CImageDoc::NotifyHistogram()
{
}

} // namespace app
