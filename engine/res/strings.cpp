// The engine's compiled-in string table.
#include "engine/res/strings.h"

namespace engine {

namespace {
const platform::StringResource kStrings[] = {
#include "engine/res/strings.inc"
};
} // namespace

const platform::StringTable& EngineStringTable()
{
    static const platform::StringTable table(kStrings, sizeof(kStrings) / sizeof(kStrings[0]));
    return table;
}

} // namespace engine
