// The document's named data blocks: comments, colour profiles, sound and whatever else a reader
// found, looked up by name without regard to case.
#include "engine/document/CImageDoc.h"

#include <strings.h>

namespace engine {

void CImageDoc::AddDataBlock(std::unique_ptr<platform::NamedDataBlock> block)
{
    if (block)
        dataBlocks.AddBlock(std::move(block));
}

const std::uint8_t* CImageDoc::FindDataBlock(const std::string& name, int* size) const
{
    const platform::NamedDataBlock* block = dataBlocks.FindBlock(name);
    if (!block)
        return nullptr;
    if (size)
        *size = static_cast<int>(block->ByteCount());
    // An empty block still counts as found.
    static const std::uint8_t kNothing = 0;
    return block->ByteCount() ? block->Bytes().data() : &kNothing;
}

void CImageDoc::SetDataBlockData(const std::string& name, const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (const auto& block : dataBlocks.Blocks()) {
        if (block->name.size() != name.size() || strncasecmp(block->name.c_str(), name.c_str(), name.size()) != 0)
            continue;
        if (block->kind == platform::NamedDataBlock::kTagged)
            block->tagged.bytes.assign(bytes, bytes + (bytes ? count : 0));
        else
            block->data.assign(bytes, bytes + (bytes ? count : 0));
    }
}

void CImageDoc::CopyDataBlocksTo(platform::NamedBlockList& list) const
{
    for (const auto& block : dataBlocks.Blocks())
        list.AddBlock(std::make_unique<platform::NamedDataBlock>(*block));
}

} // namespace engine
