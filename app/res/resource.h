// Resource ids of the main program: string, command, control and dialog ids.
#pragma once

namespace app::res {

// Strings.
constexpr unsigned IDS_SELECTION = 20;
constexpr unsigned IDS_ROTATE_RIGHT = 1022;
constexpr unsigned IDS_ROTATE_LEFT = 1025;
constexpr unsigned IDS_MEMORY_LOW = 10854;

} // namespace app::res
