// Window messages between plain-C++ code and the windows that listen to it.
#pragma once

#include <cstdint>

namespace platform {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_CLOSE = 0x0010;

// Something that receives messages: a window (posting a custom event to its own thread)
// or, in tests, a recorder. post() returns at once; send() waits for the answer.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual bool post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

} // namespace platform
