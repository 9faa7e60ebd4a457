// Size texts of the wizard pages ("0 bytes", "512 bytes", "1.46KB", "2.00MB").
#pragma once

#include <cstdint>
#include <string>

namespace app {

// Thresholds go by powers of 1000, units by powers of 1024, two decimals above 999 bytes; the
// last '.' becomes the given decimal separator (by default the one start-up read from the locale).
std::string FormatFileSize(std::uint64_t bytes);
std::string FormatFileSize(std::uint64_t bytes, char decimalSeparator);

} // namespace app
