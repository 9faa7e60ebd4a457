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

} // namespace platform
