// String resources: each program's string table is compiled-in data looked up by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct StringResource {
    unsigned id;
    const char* text;
};

class StringTable {
public:
    StringTable(const StringResource* entries, std::size_t count);
    // The text of the id, or null when the table has none.
    const char* Find(unsigned id) const;
    // The text, or an empty string.
    std::string Get(unsigned id) const;
    std::size_t size() const { return entries_.size(); }
    const std::vector<StringResource>& entries() const { return entries_; }

private:
    std::vector<StringResource> entries_; // sorted by id
};

// ASCII comparison without regard to case (names, extensions, keys).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Appends the code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

} // namespace platform
