// The recent list.
#include "engine/core/RecentList.h"

#include "platform/profile.h"

#include <algorithm>
#include <utility>

namespace engine {

// Keeps a fixed number of slots, never fewer than one, so entries_[0] exists for Add to write even
// when the size given is 0 or negative. Add and Remove reorder the slots in memory only; nothing
// reaches the profile until WriteList. ReadList and WriteList both name slots through entryName,
// so a list comes back only under the same section and format.
CRecentList::CRecentList(std::string section, std::string format, int size)
    : section_(std::move(section))
    , format_(std::move(format))
    , entries_(static_cast<std::size_t>(std::max(size, 1)))
{
}

std::string CRecentList::entryName(int index) const
{
    // The format is the caller's constant with one "%d".
    const std::size_t at = format_.find("%d");
    if (at == std::string::npos)
        return format_ + std::to_string(index + 1);
    return format_.substr(0, at) + std::to_string(index + 1) + format_.substr(at + 2);
}

void CRecentList::Add(const std::string& text)
{
    const int n = GetSize();
    if (n < 2) {
        entries_[0] = text;
        return;
    }
    // Without a match the last slot gives way. From A, B, C, adding B gives B, A, C, and adding D
    // gives D, A, B.
    int found = n - 1;
    for (int i = 0; i < n - 1; ++i)
        if (entries_[static_cast<std::size_t>(i)] == text) {
            found = i;
            break;
        }
    for (int i = found; i > 0; --i)
        entries_[static_cast<std::size_t>(i)] = entries_[static_cast<std::size_t>(i - 1)];
    entries_[0] = text;
}

void CRecentList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    entries_.erase(entries_.begin() + index);
    // Refills the slot erase took away, so GetSize stays constant.
    entries_.emplace_back();
}

void CRecentList::ReadList()
{
    for (int i = 0; i < GetSize(); ++i)
        entries_[static_cast<std::size_t>(i)] = platform::GetProfileString(section_, entryName(i), "");
}

void CRecentList::WriteList() const
{
    platform::DeleteProfileValue(section_);
    for (int i = 0; i < GetSize(); ++i)
        if (!entries_[static_cast<std::size_t>(i)].empty())
            platform::WriteProfileString(section_, entryName(i), entries_[static_cast<std::size_t>(i)]);
}

} // namespace engine
