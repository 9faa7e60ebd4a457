// The warning sound's one handler, shared by both programs.
#include "platform/beep.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& beepLock()
{
    // Built on the first call, so other static initializers can already use it.
    static std::mutex lock;
    return lock;
}

std::function<void()>& handler()
{
    static std::function<void()> current;
    return current;
}

} // namespace

void MessageBeep()
{
    // The handler is copied out and runs after the lock is released; run under it, a handler that
    // calls SetBeepHandler would lock this non-recursive mutex twice.
    std::function<void()> sound;
    {
        std::lock_guard<std::mutex> hold(beepLock());
        sound = handler();
    }
    if (sound)
        sound();
}

std::function<void()> SetBeepHandler(std::function<void()> next)
{
    std::lock_guard<std::mutex> hold(beepLock());
    std::function<void()> previous = std::move(handler());
    handler() = std::move(next);
    return previous;
}

} // namespace platform
