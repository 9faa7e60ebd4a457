// Window messages between plain-C++ code and the windows that listen to it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_CLOSE = 0x0010;

// First and last number that registered messages are given.
constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLastRegisteredMessage = 0xFFFF;

// A process-wide message number for the name: the same name (compared without regard to case)
// always gets the same number, different names different numbers, from 0xC000 up. 0 when the
// range is used up or the name is empty. Thread-safe.
UINT RegisterWindowMessage(const std::string& name);

// Something that receives messages: a window (posting a custom event to its own thread)
// or, in tests, a recorder. post() returns at once; send() waits for the answer.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual bool post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

} // namespace platform
