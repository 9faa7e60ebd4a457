#include "platform/keystate.h"

#include <utility>

namespace platform {

namespace {
KeyStateSource& Source()
{
    static KeyStateSource source;
    return source;
}
} // namespace

KeyStateSource SetKeyStateSource(KeyStateSource source)
{
    return std::exchange(Source(), std::move(source));
}

bool IsKeyDown(int virtualKey)
{
    const KeyStateSource& source = Source();
    return source && source(virtualKey);
}

} // namespace platform
