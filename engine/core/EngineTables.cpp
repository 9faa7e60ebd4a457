// Releases of the engine-wide tables.
#include "engine/core/EngineTables.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
// Collects release functions in one list, created on first use, and runs them in registration
// order. The list is not emptied, so a second run calls them again.
std::vector<void (*)()>& releases()
{
    static std::vector<void (*)()> registered;
    return registered;
}
} // namespace

void AddEngineTableRelease(void (*release)())
{
    if (release && std::find(releases().begin(), releases().end(), release) == releases().end())
        releases().push_back(release);
}

void ReleaseEngineTables()
{
    for (void (*release)() : releases())
        release();
}

} // namespace engine
