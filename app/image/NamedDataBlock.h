// Named blocks of bytes kept with a photo: comments, colour profiles, APP markers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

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
};

} // namespace app
