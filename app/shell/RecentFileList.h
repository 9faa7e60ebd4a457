// A recent-file list kept in a profile section, with the menu texts that show it.
#pragma once

#include <string>
#include <vector>

namespace app {

class CMyRecentFileList {
public:
    // `size` entries under the keys made from entryFormat (one %d, counted from 1); menu numbers
    // start after startNumber; maxDisplayLength -1 shows whole paths.
    CMyRecentFileList(unsigned startNumber, std::string section, std::string entryFormat, int size,
                      int maxDisplayLength = -1);

    // Every entry from the profile; missing ones become empty.
    void ReadList();
    // Empties the section, then writes each non-empty entry under its number.
    void WriteList() const;
    // Moves an equal entry (compared as paths) to the top, or pushes every entry down one
    // place, dropping the last, and puts the path at the top.
    void Add(const std::string& path);
    // Removes entry n; later entries move up and the last becomes empty.
    void Remove(int n);

    // The menu texts of the non-empty entries in order: "&" and the entry's number (index plus
    // start number plus one, modulo 10), a space and its display name with every '&' doubled.
    // Empty when there is nothing to show (the menu then shows its placeholder disabled).
    std::vector<std::string> MenuTexts(const std::string& currentFolder) const;
    // The name shown for entry n: the bare name when it lies in the current folder, else the
    // path shortened to the maximum display length.
    std::string DisplayName(int n, const std::string& currentFolder) const;

    const std::vector<std::string>& entries() const { return entries_; }

private:
    std::string key(int n) const;

    std::vector<std::string> entries_;
    std::string section_;
    std::string entryFormat_;
    unsigned startNumber_;
    int maxDisplayLength_;
};

// The program's recent-file list, where documents record the files they open and save. The
// program sets none up, so until one is set nothing is recorded. Safe from any thread.
void SetApplicationRecentFileList(CMyRecentFileList* list);
void AddToRecentFileList(const std::string& path);

} // namespace app
