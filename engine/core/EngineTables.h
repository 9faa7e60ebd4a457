// Engine-wide tables that parts of the engine build on first use and that go with the engine:
// each part registers how its tables are released, and the engine's shut-down releases them all.
#pragma once

namespace engine {

// Registers a release (once per function; a second registration is ignored).
void AddEngineTableRelease(void (*release)());
// Runs every registered release, in the order they were registered.
void ReleaseEngineTables();

} // namespace engine
