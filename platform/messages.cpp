// Registered message numbers.
#include "platform/messages.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace platform {

UINT RegisterWindowMessage(const std::string& name)
{
    if (name.empty())
        return 0;
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    static std::mutex mutex;
    static std::map<std::string, UINT> numbers;
    std::lock_guard lock(mutex);
    auto it = numbers.find(key);
    if (it != numbers.end())
        return it->second;
    UINT next = kFirstRegisteredMessage + static_cast<UINT>(numbers.size());
    if (next > kLastRegisteredMessage)
        return 0;
    numbers.emplace(key, next);
    return next;
}

} // namespace platform
