// The short warning sound of the engine's controls; tests count it through their own handler.
#pragma once

#include <functional>

namespace engine {

void MessageBeep();
// Replaces the sound (an empty handler silences it); returns the handler that was in force.
std::function<void()> SetBeepHandler(std::function<void()> handler);

} // namespace engine
