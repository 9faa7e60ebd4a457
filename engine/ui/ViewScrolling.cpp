// Scrolling of the document views that keep their own scroll position.
#include "engine/ui/ViewScrolling.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

// Works out scroll positions and wheel steps from plain numbers, without touching a view.
// MoveScrollPosition stores a position only after clamping, and the limit is 0 where the picture
// fits. WheelScrollActions yields actions that ScrollActionDelta turns into pixel offsets.
platform::POINT ClampScrollPosition(platform::POINT position, QSize total, QSize client)
{
    return platform::POINT { std::clamp<platform::LONG>(position.x, 0, std::max(0, total.width() - client.width())),
        std::clamp<platform::LONG>(position.y, 0, std::max(0, total.height() - client.height())) };
}

bool MoveScrollPosition(platform::POINT& scroll, platform::POINT wanted, QSize total, QSize client)
{
    const platform::POINT position = ClampScrollPosition(wanted, total, client);
    if (position.x == scroll.x && position.y == scroll.y)
        return false;
    scroll = position;
    return true;
}

int ScrollActionDelta(int action, int clientExtent)
{
    // A page keeps one line in sight: 400 pixels give 384, and small views still move 16.
    const int line = 16, page = std::max(clientExtent - line, line);
    switch (action) {
    case kScrollLineUp: return -line;
    case kScrollLineDown: return line;
    case kScrollPageUp: return -page;
    default: return page;
    }
}

std::vector<int> WheelScrollActions(int delta, int wheelLines)
{
    const bool pages = wheelLines == -1;
    // Division drops partial steps: 120 at 3 lines gives three actions, 30 gives none.
    const int n = pages ? delta / 120 : delta * wheelLines / 120;
    const int action = pages ? (n > 0 ? kScrollPageUp : kScrollPageDown) : (n > 0 ? kScrollLineUp : kScrollLineDown);
    return std::vector<int>(static_cast<std::size_t>(std::abs(n)), action);
}

} // namespace engine
