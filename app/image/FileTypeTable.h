// The file-type table: the type code of a file, chosen from its extension by wildcard patterns.
#pragma once

#include "app/base/AppGlobals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// FileTypeCode (from the settings block's header): 0 means no pattern matched; image codes start at 200.
constexpr FileTypeCode kFileTypeNone = 0;

constexpr int kFileTypeGroupCount = 6;

struct FileTypeGroupItem {
    std::string name; // up to 59 characters
    std::string patterns; // up to 259 characters, ';'-separated
    FileTypeCode code = 0;
};

struct FileTypeRecord {
    std::string pattern; // one upper-case pattern, up to 259 characters
    FileTypeCode code = 0;
};

// Builds the six groups and the sorted table from the program's string resources.
// Returns false when something could not be built (that part stays missing; lookups then give 0).
bool BuildFileTypeTable();
// Both ignore what is already freed.
void FreeFileTypeTable();
void FreeFileTypeGroup(int group);

// The records in lookup order; empty when there is no table.
const std::vector<FileTypeRecord>& FileTypeTableRecords();
// The items of a group as built; empty when the group is missing.
const std::vector<FileTypeGroupItem>& FileTypeGroupItems(int group);

// The code of the path's extension (text from the last '.'), 0 for none or no match.
FileTypeCode FindFileTypeCode(const std::string& path);
// Leaves the code of the path in the calling thread's current file type; always returns 1.
int LookupFileTypeByExtension(const std::string& path);
// Same as LookupFileTypeByExtension.
int SetFileTypeFromName(const std::string& path);

// Matches one upper-case pattern ('*' and '?' wildcards) against an upper-case extension.
bool MatchFileTypePattern(const char* pattern, const char* extension);

} // namespace app
