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
// The length in bytes (1 to 4) of the well-formed UTF-8 character that starts the text, or 0 when
// none starts it: an empty text, a stray continuation byte, an overlong form, a surrogate, a code
// point beyond U+10FFFF or a character cut short.
std::size_t Utf8CharLength(std::string_view text);

} // namespace platform
