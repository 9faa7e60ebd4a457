// String resources.
#include "platform/strings.h"

#include <algorithm>

namespace platform {

StringTable::StringTable(const StringResource* entries, std::size_t count) : entries_(entries, entries + count)
{
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const StringResource& a, const StringResource& b) { return a.id < b.id; });
}

const char* StringTable::Find(unsigned id) const
{
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const StringResource& e, unsigned value) { return e.id < value; });
    if (it == entries_.end() || it->id != id)
        return nullptr;
    return it->text;
}

std::string StringTable::Get(unsigned id) const
{
    const char* text = Find(id);
    return text ? std::string(text) : std::string();
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

void AppendUtf8(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace platform
