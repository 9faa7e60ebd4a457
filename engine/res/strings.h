// The engine's compiled-in string table.
#pragma once

#include "platform/strings.h"

namespace engine {

const platform::StringTable& EngineStringTable();

} // namespace engine
