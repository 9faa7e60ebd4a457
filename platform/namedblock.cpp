// Named data blocks and the plain list that holds them.
#include "platform/namedblock.h"

#include <strings.h>

namespace platform {

std::unique_ptr<NamedDataBlock> NewMetadataBlock(
    const char* name, std::uint8_t flags, const void* bytes, std::size_t count)
{
    if (!name)
        return nullptr;
    auto block = std::make_unique<NamedDataBlock>();
    block->name = name;
    block->flags = flags;
    block->kind = NamedDataBlock::kPlain;
    if (bytes && count)
        block->data.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + count);
    return block;
}

std::unique_ptr<NamedDataBlock> NewMetadataBlock(const char* name, std::uint8_t flags, TaggedBytes tagged)
{
    if (!name)
        return nullptr;
    auto block = std::make_unique<NamedDataBlock>();
    block->name = name;
    block->flags = flags;
    block->kind = NamedDataBlock::kTagged;
    block->tagged = std::move(tagged);
    return block;
}

void NamedBlockList::AddBlock(std::unique_ptr<NamedDataBlock> block)
{
    if (block)
        blocks_.push_back(std::move(block));
}

NamedDataBlock* NamedBlockList::FindBlock(std::string_view name) const
{
    for (const auto& block : blocks_)
        if (block->name.size() == name.size() && strncasecmp(block->name.c_str(), name.data(), name.size()) == 0)
            return block.get();
    return nullptr;
}

} // namespace platform
