// The recent-file list's profile entries and menu texts.
#include "app/shell/RecentFileList.h"

#include "app/image/paths.h"
#include "platform/profile.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace app {

namespace {

// Keeps a fixed number of path slots, newest first, which are loaded from the profile, changed in
// memory and stored again only by WriteList. An unused slot is an empty string, and adding or
// removing leaves the number of slots as it was. Paths are compared by their text after
// normalising, so "/a/./b" equals "/a/b", but links are not resolved. A global pointer under a
// lock lets worker threads add to whichever list is installed.
bool samePath(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

// "R&D" becomes "R&&D", since a menu takes a single '&' as the mark of a shortcut key.
std::string doubleAmpersands(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

std::mutex g_applicationListLock;
CMyRecentFileList* g_applicationList = nullptr;

} // namespace

// Waits for an Add in progress, so once this returns AddToRecentFileList no longer uses the
// previous list. The list stays the caller's.
void SetApplicationRecentFileList(CMyRecentFileList* list)
{
    std::lock_guard hold(g_applicationListLock);
    g_applicationList = list;
}

void AddToRecentFileList(const std::string& path)
{
    // Framing workers open photos at the same time.
    std::lock_guard hold(g_applicationListLock);
    if (g_applicationList)
        g_applicationList->Add(path);
}

CMyRecentFileList::CMyRecentFileList(unsigned startNumber, std::string section, std::string entryFormat, int size,
                                     int maxDisplayLength)
    : entries_(size > 0 ? size : 0), section_(std::move(section)), entryFormat_(std::move(entryFormat)),
      startNumber_(startNumber), maxDisplayLength_(maxDisplayLength)
{
}

std::string CMyRecentFileList::key(int n) const
{
    // The format comes from the program, never from a user; it holds one %d.
    char text[128];
    std::snprintf(text, sizeof text, entryFormat_.c_str(), n + 1);
    return text;
}

void CMyRecentFileList::ReadList()
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        entries_[i] = platform::GetProfileString(section_, key(int(i)));
}

void CMyRecentFileList::WriteList() const
{
    // Clearing first drops the keys of slots that are now empty. With slots 0 and 2 filled, only
    // numbers 1 and 3 are written, and ReadList brings the gap back.
    platform::DeleteProfileValue(section_);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].empty())
            platform::WriteProfileString(section_, key(int(i)), entries_[i]);
}

void CMyRecentFileList::Add(const std::string& path)
{
    // Without slots, size() - 1 below would wrap around to a huge index.
    if (entries_.empty())
        return;
    // With no equal entry, the last slot is the one given up. From a, b, c, d, adding c stops at 2
    // and gives c, a, b, d; adding e keeps 3 and gives e, a, b, c.
    std::size_t from = entries_.size() - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].empty() && samePath(entries_[i], path)) {
            from = i;
            break;
        }
    for (std::size_t i = from; i > 0; --i)
        entries_[i] = std::move(entries_[i - 1]);
    entries_[0] = path;
}

void CMyRecentFileList::Remove(int n)
{
    if (n < 0 || std::size_t(n) >= entries_.size())
        return;
    entries_.erase(entries_.begin() + n);
    entries_.emplace_back();
}

std::string CMyRecentFileList::DisplayName(int n, const std::string& currentFolder) const
{
    const std::string& path = entries_[n];
    if (!currentFolder.empty() && samePath(GetFolderPart(path), currentFolder))
        return FindFileName(path);
    if (maxDisplayLength_ < 0)
        return path;
    std::string shown = path;
    const std::size_t max = std::size_t(maxDisplayLength_);
    AbbreviatePath(shown, max, true);
    if (shown.size() > max) {
        // A maximum of 20 keeps 17 bytes and adds three dots; a maximum of 2 keeps none and shows
        // two dots.
        shown.resize(max >= 3 ? max - 3 : 0);
        shown += std::string("...").substr(0, max < 3 ? max : 3);
    }
    return shown;
}

std::vector<std::string> CMyRecentFileList::MenuTexts(const std::string& currentFolder) const
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].empty())
            continue;
        // Slot 9 with start number 0 gives (9 + 0 + 1) % 10 = 0. Empty slots still count, so a
        // number stays tied to its slot.
        texts.push_back("&" + std::to_string((i + startNumber_ + 1) % 10) + " "
                        + doubleAmpersands(DisplayName(int(i), currentFolder)));
    }
    return texts;
}

} // namespace app
