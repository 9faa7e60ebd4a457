// Resource ids of the main program: string, command, control and dialog ids.
#pragma once

namespace app::res {

// Strings.
constexpr unsigned IDS_SIZE_BYTES = 4254;
constexpr unsigned IDS_SIZE_KB = 4255;
constexpr unsigned IDS_SIZE_MB = 4256;
constexpr unsigned IDS_SIZE_GB = 4257;
constexpr unsigned IDS_MEMORY_LOW = 10854;

} // namespace app::res
