// The short warning sound of controls that refuse an input; tests put their own sound in.
#pragma once

#include <functional>

namespace platform {

void MessageBeep();
// Replaces what MessageBeep does; returns the previous handler.
std::function<void()> SetBeepHandler(std::function<void()> handler);

} // namespace platform
