// File-name arithmetic both programs share.
#include "platform/pathnames.h"

namespace platform {

std::size_t FindExtensionDot(const std::string& name)
{
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == '/')
            break;
        if (name[i] == '.')
            return i;
    }
    return name.size();
}

std::string GetFileExtension(const std::string& name)
{
    const std::size_t dot = FindExtensionDot(name);
    return dot < name.size() ? name.substr(dot + 1) : std::string();
}

bool IsSafeChildName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

} // namespace platform
