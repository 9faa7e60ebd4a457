// Splitting a forwarded command line into its file paths.
#include "engine/core/ForwardedCommandLine.h"

#include <cstring>
#include <string_view>

namespace engine {

std::vector<std::string> ParseForwardedCommandLine(const char* data, std::size_t size)
{
    std::vector<std::string> paths;
    if (!data)
        return paths;
    const void* end = std::memchr(data, '\0', size);
    if (!end)
        return paths;
    const std::string_view line(data, static_cast<const char*>(end) - data);
    if (line.empty())
        return paths;

    std::size_t at;
    if (line.front() == '"') {
        const std::size_t close = line.find('"', 1);
        // The character after the closing quote is the separator; a line that ends at the quote
        // has nothing after it to skip.
        if (close == std::string_view::npos || close + 1 >= line.size())
            return paths;
        at = close + 2;
    } else {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            return paths;
        at = blank + 1;
    }

    while (at < line.size()) {
        const std::string_view rest = line.substr(at);
        const std::size_t open = rest.find('"');
        if (open == std::string_view::npos) {
            paths.emplace_back(rest);
            break;
        }
        const std::size_t close = rest.find('"', open + 1);
        if (close == std::string_view::npos)
            break;
        paths.emplace_back(rest.substr(open + 1, close - open - 1));
        if (close + 1 >= rest.size())
            break;
        at += close + 2;
    }
    return paths;
}

} // namespace engine
