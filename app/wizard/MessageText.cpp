// Message texts with one "%s" filled in, and failures with the system's reason.
#include "app/wizard/MessageText.h"

#include <system_error>

namespace app {

std::string FormatMessageText(std::string_view format, std::string_view text)
{
    std::string out(format);
    if (std::size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, text);
    return out;
}

std::string WithSystemReason(std::string_view message, int error)
{
    std::string out(message);
    // The category's text, unlike strerror's, may be asked for from any thread.
    if (error != 0)
        out += ": " + std::generic_category().message(error);
    return out;
}

} // namespace app
