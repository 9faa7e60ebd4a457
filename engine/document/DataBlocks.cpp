// The document's named data blocks: comments, colour profiles, sound and whatever else a reader
// found, looked up by name without regard to case.
#include "engine/core/JpegFile.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ImageComment.h"

#include <cstring>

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

namespace {
constexpr const char* kCommentBlock = "comment";
}

std::string ReadImageComment(const CImageDoc& document)
{
    int size = 0;
    const std::uint8_t* bytes = document.FindDataBlock(kCommentBlock, &size);
    if (!bytes)
        return {};
    const auto* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, strnlen(text, static_cast<std::size_t>(size)));
}

void StoreImageComment(CImageDoc& document, const std::string& comment)
{
    // The comment is written with the file: a new one is unsaved work that closing must ask about.
    if (ReadImageComment(document) != comment)
        document.RaiseChangeCount();
    if (document.FindDataBlock(kCommentBlock))
        document.SetDataBlockData(kCommentBlock, comment.c_str(), comment.size() + 1);
    else
        document.AddDataBlock(NewNamedDataBlock(
            kCommentBlock, 1, static_cast<std::uint32_t>(comment.size() + 1), comment.c_str(), kBlockBytes));
}

} // namespace engine
