// The short warning sound of controls and services that refuse an input; the GUI installs the
// desktop's sound at start, tests put their own in.
#pragma once

#include <functional>

namespace platform {

// Sounds the warning; without an installed sound it does nothing.
void MessageBeep();
// Replaces what MessageBeep does; returns the previous handler.
std::function<void()> SetBeepHandler(std::function<void()> handler);

} // namespace platform
