// Message texts with one "%s" filled in.
#include "app/wizard/MessageText.h"

namespace app {

std::string FormatMessageText(std::string_view format, std::string_view text)
{
    std::string out(format);
    if (std::size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, text);
    return out;
}

} // namespace app
