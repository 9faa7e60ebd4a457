// Named blocks of bytes kept with a picture by both programs: comments, colour profiles, APP
// markers. The format codecs read them from files and write them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The payload of a tagged block: the segment's own identifier and its bytes.
struct TaggedBytes {
    std::string tag;
    std::vector<std::uint8_t> bytes;
};

struct NamedDataBlock {
    enum Kind : std::int32_t { kPlain = 0, kTagged = 1 };

    std::string name; // looked up without regard to case
    std::uint8_t flags = 0; // carried with the block
    std::int32_t kind = kPlain;
    std::vector<std::uint8_t> data; // plain blocks
    TaggedBytes tagged; // tagged blocks

    // Bytes a lookup reports: the data of a plain block, the payload of a tagged one.
    std::size_t ByteCount() const { return kind == kTagged ? tagged.bytes.size() : data.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return kind == kTagged ? tagged.bytes : data; }
};

// A plain block holding a copy of the bytes; null when the name is null.
std::unique_ptr<NamedDataBlock> NewMetadataBlock(
    const char* name, std::uint8_t flags, const void* bytes, std::size_t count);
// A tagged block that takes over the tag and bytes; null when the name is null.
std::unique_ptr<NamedDataBlock> NewMetadataBlock(const char* name, std::uint8_t flags, TaggedBytes tagged);

// Where a reader puts the blocks it finds and a writer takes them from: a picture's document.
class NamedBlockStore {
public:
    virtual ~NamedBlockStore() = default;
    virtual void AddBlock(std::unique_ptr<NamedDataBlock> block) = 0;
    // The first block of the name (case ignored), or null.
    virtual NamedDataBlock* FindBlock(std::string_view name) const = 0;
};

// A plain list of blocks in the order they were added, for a document to hold.
class NamedBlockList : public NamedBlockStore {
public:
    void AddBlock(std::unique_ptr<NamedDataBlock> block) override;
    NamedDataBlock* FindBlock(std::string_view name) const override;
    void Clear() { blocks_.clear(); }
    const std::vector<std::unique_ptr<NamedDataBlock>>& Blocks() const { return blocks_; }

private:
    std::vector<std::unique_ptr<NamedDataBlock>> blocks_;
};

} // namespace platform
