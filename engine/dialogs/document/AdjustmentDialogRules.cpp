// Position memory and typed values of the adjustment dialogs.
#include "engine/dialogs/document/AdjustmentDialogRules.h"

#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/numbertext.h"
#include "platform/profile.h"
#include "platform/screen.h"

namespace engine {

std::optional<RememberedPosition> ReadRememberedPosition(const std::string& section)
{
    // A missing entry reads as 0, so a fresh profile asks about the point 0, 0.
    const int x = platform::GetProfileInt(section, "x", 0);
    const int y = platform::GetProfileInt(section, "y", 0);
    if (!platform::IsPointOnScreen(x, y))
        return std::nullopt;
    return RememberedPosition { x, y };
}

void RememberMovedPosition(const std::string& section, int x, int y)
{
    // One zero is enough to drop the move: at 0, 300 nothing is written and the earlier position
    // stays, never a mix of old and new coordinates.
    if (x == 0 || y == 0)
        return;
    platform::WriteProfileInt(section, "x", x);
    platform::WriteProfileInt(section, "y", y);
}

std::optional<int> ReadWholeNumber(const std::string& text, int minimum, int maximum)
{
    // The whole text is judged before any number is read, so "1e9" is refused here and its leading
    // 1 is never used.
    if (platform::CheckIntegerText(text, minimum, maximum) != platform::kNumberValid)
        return std::nullopt;
    return platform::ReadLeadingInt(text);
}

std::string WholeNumberRangeMessage(int minimum, int maximum)
{
    std::string text = LoadResCString(res::IDS_ENTER_INTEGER_RANGE);
    // Only the first occurrence of a mark is replaced, and a message without the mark is left as
    // it is.
    const auto replace = [&text](const std::string& mark, int value) {
        if (const auto at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), std::to_string(value));
    };
    replace("%1", minimum);
    replace("%2", maximum);
    return text;
}

} // namespace engine
