// A bounded most-recent-first list of texts kept in one profile section, entry i under the name
// the entry format makes of i + 1.
#pragma once

#include <string>
#include <vector>

namespace engine {

class CRecentList {
public:
    // format holds one "%d"; size empty entries.
    CRecentList(std::string section, std::string format, int size);

    // Puts the text first; an equal entry or else the last one drops out. Paths and addresses
    // differing only in case name different things here, so texts are compared exactly.
    void Add(const std::string& text);
    // Empties the entry and moves the later ones a place forward.
    void Remove(int index);
    void ReadList();
    // The section is written afresh: no stale entry stays behind.
    void WriteList() const;

    int GetSize() const { return static_cast<int>(entries_.size()); }
    const std::string& operator[](int index) const { return entries_[static_cast<std::size_t>(index)]; }

private:
    std::string entryName(int index) const;

    std::string section_;
    std::string format_;
    std::vector<std::string> entries_;
};

} // namespace engine
