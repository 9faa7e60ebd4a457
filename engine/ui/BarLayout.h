// What a control bar is asked for when the frame lays it out: the mode bits of a dynamic layout.
#pragma once

namespace engine {

constexpr unsigned LM_STRETCH = 0x01;
constexpr unsigned LM_HORZ = 0x02;
constexpr unsigned LM_MRUWIDTH = 0x04;
constexpr unsigned LM_HORZDOCK = 0x08;
constexpr unsigned LM_VERTDOCK = 0x10;
constexpr unsigned LM_LENGTHY = 0x20;
constexpr unsigned LM_COMMIT = 0x40;

// The length a bar is given when it may choose its own.
constexpr int kBarLengthFree = -1;
// A length wider than any screen.
constexpr int kBarUnbounded = 32767;

} // namespace engine
