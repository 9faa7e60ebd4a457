#include "platform/waitcursor.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {
std::mutex g_handlerLock;

WaitCursorHandler& Handler()
{
    static WaitCursorHandler handler;
    return handler;
}

WaitCursorHandler CurrentHandler()
{
    const std::lock_guard<std::mutex> lock(g_handlerLock);
    return Handler();
}
} // namespace

WaitCursorHandler SetWaitCursorHandler(WaitCursorHandler handler)
{
    const std::lock_guard<std::mutex> lock(g_handlerLock);
    return std::exchange(Handler(), std::move(handler));
}

WaitCursor::WaitCursor()
    : handler_(CurrentHandler())
{
    if (handler_)
        handler_(true);
}

WaitCursor::~WaitCursor()
{
    if (handler_)
        handler_(false);
}

} // namespace platform
