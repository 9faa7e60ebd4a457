// Scrolling of the document views that keep their own scroll position: the position kept within
// the picture, the step of one scroll action and the actions a wheel turn posts.
#pragma once

#include "platform/gdi.h"

#include <QSize>

#include <vector>

namespace engine {

// The scroll actions, as the scroll bars name them.
enum ScrollAction : int { kScrollLineUp = 0, kScrollLineDown = 1, kScrollPageUp = 2, kScrollPageDown = 3 };

// The position kept between the top-left corner and the last position that still fills the client
// area with the picture.
platform::POINT ClampScrollPosition(platform::POINT position, QSize total, QSize client);
// Moves the kept position toward the wanted one, clamped as above; true when it changed (the view
// then repaints).
bool MoveScrollPosition(platform::POINT& scroll, platform::POINT wanted, QSize total, QSize client);
// How far one action moves along a client extent: a line is 16 pixels, a page the extent less a line.
int ScrollActionDelta(int action, int clientExtent);
// The actions one wheel turn posts: with wheel lines -1 a page a notch, otherwise the lines of
// delta x lines / 120, each toward zero; up for a positive delta.
std::vector<int> WheelScrollActions(int delta, int wheelLines);

} // namespace engine
