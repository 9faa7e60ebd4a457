// Message texts with one "%s" filled in.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The format with its first "%s" replaced by the text; the text is never read as a format.
std::string FormatMessageText(std::string_view format, std::string_view text);

} // namespace app
