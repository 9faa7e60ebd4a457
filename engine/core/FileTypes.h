// The engine's file type tables: seven category groups of named types built from the string
// table, and the sorted extension table that gives the ImageFileType of a file's extension.
#pragma once

#include "engine/core/EngineSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

constexpr int kFileTypeGroupCount = 7;
// Longest name and pattern list an entry keeps (without terminator).
constexpr std::size_t kFileTypeNameChars = 59;
constexpr std::size_t kFileTypePatternChars = 259;

// Codes of kinds that no reader handles.
constexpr ImageFileType kFileTypeOtherProgram = 501;
constexpr ImageFileType kFileTypeMovie = 500;
constexpr ImageFileType kFileTypePlainText = 300;

struct FileTypeEntry {
    std::string name;
    std::string patterns; // ';'-separated, as the string resource gives them
    ImageFileType code = 0;
};

struct ExtensionEntry {
    std::string pattern; // one upper-case wildcard pattern such as "*.BMP"
    ImageFileType code = 0;
};

// Frees and rebuilds the seven groups, then the extension table. A part whose memory cannot
// be had is left out after the low-memory message; the rest still builds.
void BuildFileTypeTables();
// Builds the extension table from the groups in group order, then sorts it; false when the
// memory could not be had (the table is then absent).
bool BuildExtensionTable();
// Orders the table by pattern: wildcards after the dot sort after letters, "*.*" sorts last,
// and equal patterns keep the order of their groups.
void SortExtensionTable();
// Cuts "name|patterns|" at its last two '|': the text keeps the name, the result is the
// patterns. A text with fewer than two '|' stays whole and the result is empty.
std::string SplitTypeEntry(std::string& text);
void FreeTypeGroup(int group);
void FreeExtensionTable();
void FreeFileTypeTables();

// Null when the group or the table is absent.
const std::vector<FileTypeEntry>* FileTypeGroup(int group);
const std::vector<ExtensionEntry>* ExtensionTable();

// Matches one upper-case pattern ('*' and '?') against an upper-case extension (dot included).
bool MatchExtensionPattern(const std::string& pattern, const std::string& extension);
// The code of the file name's extension (from the last '.' of its name part); 0 for none, no
// match or no table.
ImageFileType FindImageFileType(const std::string& path);
// Stores that code as the settings block's current file type; always 1.
int LookupFileTypeByExtension(const std::string& path);
bool SetFileTypeFromName(const std::string& path);

} // namespace engine
