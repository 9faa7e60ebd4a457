// Line handling shared by the profile and the private-profile files (not a public service).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

// The text with ASCII capitals made small: equal for names that EqualsIgnoreCase calls equal, so a set
// of folded names finds repeats without comparing each name with all the others.
std::string FoldCase(std::string_view text);
// Without the surrounding spaces and tabs.
std::string_view Trim(std::string_view text);
// A name or value holding a line break cannot be written as one line.
bool HasLineBreak(std::string_view text);

// A text file as lines, remembering what putting it back together needs: a UTF-8 byte order
// mark, the line end of its first line and whether the last line was ended.
struct Lines {
    std::vector<std::string> lines;
    bool bom = false;
    std::string eol = "\n";
    bool finalEol = true;
};
Lines SplitLines(std::string_view text);
std::string JoinLines(const Lines& text);

// The text between '[' and the first ']' of a section line (blanks around the brackets
// allowed), or nothing when the line is not a section line.
std::optional<std::string_view> SectionHeader(std::string_view line);

} // namespace platform::ini
