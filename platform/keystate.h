// Whether a key is held down right now, for code that asks the keyboard directly (Esc, Insert or
// Alt during a mouse action) rather than reading an event's modifier flags. The window layer
// installs a source that asks the running application; tests install their own.
#pragma once

#include <functional>

namespace platform {

enum VirtualKey : int {
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12, // Alt
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkPrior = 0x21, // Page Up
    kVkNext = 0x22, // Page Down
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkInsert = 0x2D,
    kVkF10 = 0x79,
};

using KeyStateSource = std::function<bool(int virtualKey)>;

// Replaces the source; an empty one means no key is ever down. Returns the previous source.
KeyStateSource SetKeyStateSource(KeyStateSource source);
bool IsKeyDown(int virtualKey);

} // namespace platform
