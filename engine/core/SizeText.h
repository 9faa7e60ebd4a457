// Byte counts as the file lists and size dialogs show them.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Whole kilobytes ("0KB", "1KB", "999KB", "1,000KB", "1,024KB"), from 2^30 bytes on whole
// megabytes ("1,024MB", "5,120MB"); the ',' is part of the text, not the locale's.
std::string FormatSizeKB(std::uint64_t bytes);

} // namespace engine
