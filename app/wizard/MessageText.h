// Message texts with one "%s" filled in, and failures with the system's reason.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The format with its first "%s" replaced by the text; the text is never read as a format.
std::string FormatMessageText(std::string_view format, std::string_view text);

// "<message>: <the system's text for the error number>", so the user learns why a file or folder
// could not be made ("Permission denied", "No space left on device"); the message alone for 0.
std::string WithSystemReason(std::string_view message, int error);

} // namespace app
