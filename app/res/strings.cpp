// The main program's compiled-in string table.
#include "app/res/strings.h"

namespace app {

namespace {
const platform::StringResource kStrings[] = {
#include "app/res/strings.inc"
};
} // namespace

const platform::StringTable& AppStringTable()
{
    static const platform::StringTable table(kStrings, sizeof(kStrings) / sizeof(kStrings[0]));
    return table;
}

} // namespace app
