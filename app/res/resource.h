// Resource ids of the main program: string, command, control and dialog ids.
#pragma once

namespace app::res {

// Strings.
constexpr unsigned IDS_MEMORY_LOW = 10854;

} // namespace app::res
