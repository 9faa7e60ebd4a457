// The file paths in a command line that another start of the program forwards to the running one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// The paths after the program path of a forwarded command line, in their order. The data is the
// line as sent: text ending in a NUL within `size` bytes; data without that NUL is no line and
// gives nothing. After a program path in double quotes the line goes on one character after the
// closing quote; an unquoted program path ends at the first blank. Then each double-quoted text
// is one path; a rest without any double quote is one path as a whole, blanks and all. An
// unclosed quote ends the line. Whether a path names a file is for the caller to find out.
std::vector<std::string> ParseForwardedCommandLine(const char* data, std::size_t size);

} // namespace engine
