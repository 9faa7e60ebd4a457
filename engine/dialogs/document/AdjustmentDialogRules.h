// What the adjustment dialogs decide without a window: where a dialog reopens, which of its
// moves are remembered, and which typed values reach an adjustment.
#pragma once

#include <optional>
#include <string>

namespace engine {

struct RememberedPosition {
    int x = 0;
    int y = 0;
};

// The position kept in the dialog's profile section as "x" and "y", when it lies on the primary
// screen; otherwise the dialog stays where it is first put.
std::optional<RememberedPosition> ReadRememberedPosition(const std::string& section);
// A move is kept only when both coordinates are non-zero: 0 is what a fresh profile holds, so a
// dialog pushed against the screen's edge reopens where it would with no memory.
void RememberMovedPosition(const std::string& section, int x, int y);

// The value of an edit when its whole text is a whole number in the range; nothing for a text
// the dialog refuses ("", "-", "1e9", out of range), which then never reaches the adjustment.
std::optional<int> ReadWholeNumber(const std::string& text, int minimum, int maximum);
// The standard message shown when a typed value is refused.
std::string WholeNumberRangeMessage(int minimum, int maximum);

} // namespace engine
