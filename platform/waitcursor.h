// The busy pointer around long work that plain-C++ code does on the window's behalf. The window
// layer installs what shows and ends it; without a handler nothing is shown.
#pragma once

#include <functional>

namespace platform {

// Called with true when long work begins and false when it ends, in matching pairs.
using WaitCursorHandler = std::function<void(bool waiting)>;

// Replaces the handler; an empty one shows nothing. Returns the previous handler.
WaitCursorHandler SetWaitCursorHandler(WaitCursorHandler handler);

// Shows the wait cursor for its lifetime, also when the work leaves by an exception or an early
// return. Nested ones pair up, and each ends through the handler that began it.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    WaitCursorHandler handler_;
};

} // namespace platform
