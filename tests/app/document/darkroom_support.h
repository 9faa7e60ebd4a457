// Test helpers of the darkroom tests: a picture's whole packed DIB, and a recorder of the
// message boxes shown.
#pragma once

#include "app/image/CDibImage.h"
#include "platform/msgbox.h"

#include <cstdint>
#include <string>
#include <vector>

namespace darkroomtest {

// Bytes of the whole packed DIB, to compare states.
inline std::vector<std::uint8_t> dibBytes(const app::CDibImage& image)
{
    platform::HGLOBAL h = image.GetHandle();
    if (!h)
        return {};
    auto* p = static_cast<const std::uint8_t*>(platform::GlobalLock(h));
    std::vector<std::uint8_t> out(p, p + platform::GlobalSize(h));
    platform::GlobalUnlock(h);
    return out;
}

// Records the message boxes shown while it lives, answering OK.
struct MessageRecorder {
    std::vector<std::string> texts;
    platform::MessageBoxHandler previous;
    MessageRecorder()
    {
        previous = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            texts.push_back(text);
            return 1;
        });
    }
    ~MessageRecorder() { platform::SetMessageBoxHandler(previous); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
};

} // namespace darkroomtest
