// The size of the primary screen, as the window system reports it.
#pragma once

#include <functional>

namespace platform {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// The GUI installs the window system's answer at start-up; without one the screen is 0 x 0.
void SetScreenSizeProvider(std::function<ScreenSize()> provider);
ScreenSize GetScreenSize();

// True when 0 <= x < the screen's width and 0 <= y < its height. Without a screen (no window
// system) nothing is on it.
bool IsPointOnScreen(int x, int y);

} // namespace platform
