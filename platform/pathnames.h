// File-name arithmetic both programs share: the extension of a name, and whether a name from a
// user or a file may stand as one entry inside a folder.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Position of the '.' that starts the file name's extension (searched back from the end,
// stopping at the last '/'), or the length of the name when it has none.
std::size_t FindExtensionDot(const std::string& name);
// The text after that '.'; empty when there is none or nothing follows it.
std::string GetFileExtension(const std::string& name);

// True when the name can stand as one entry directly inside a folder: not empty, not "." or
// "..", and without '/', '\' or NUL. A '\' is refused too, though Linux allows it, because a
// name that means a path on another system must not become one entry here by accident.
bool IsSafeChildName(const std::string& name);

} // namespace platform
