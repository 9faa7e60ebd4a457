// The main program's compiled-in string table.
#pragma once

#include "platform/strings.h"

namespace app {

const platform::StringTable& AppStringTable();

} // namespace app
