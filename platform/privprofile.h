// Private-profile files (INI files named by path) with the Win32 semantics:
// a missing file, section or key gives the default; names are compared without regard to case.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The value, or the default when the file, section or key is missing.
// Surrounding spaces of the value are trimmed and one pair of enclosing quotes removed.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file);
// The leading decimal integer of the value (sign allowed, "0x" hexadecimal too), 0 when the
// value does not start with one, the default when the key is missing.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue, const std::string& file);
// The text of a file holding only this section with these keys in order: a "[section]" line,
// then "key=value" lines, names trimmed and values as given, each line ending in "\n", so that
// a file of many keys is written at once. A key given again (in any case) takes the later value
// in its first place. Nothing when a name or value could not be read back as written: a line
// break anywhere, a section name holding ']', a key that is empty, holds '=', starts with '['
// or would read as a comment.
std::optional<std::string> PrivateProfileSectionText(
    const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries);
// The keys of a section with the values GetPrivateProfileString gives for them, in file order,
// from one reading of the file (a key written twice keeps its first value).
std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(
    const std::string& section, const std::string& file);

} // namespace platform
