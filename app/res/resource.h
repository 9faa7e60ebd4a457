// Resource ids of the main program: string, command, control and dialog ids.
#pragma once

namespace app::res {

// Strings.
// File types, "Name|pattern;pattern|", one group of consecutive ids each.
constexpr unsigned IDS_FILETYPES_SYSTEM = 152; // 15 strings
constexpr unsigned IDS_FILETYPES_DRAWING = 171; // 10 strings
constexpr unsigned IDS_FILETYPES_MEDIA = 181; // 10 strings
constexpr unsigned IDS_FILETYPES_IMAGE = 191; // 20 strings
constexpr unsigned IDS_FILETYPES_DOCUMENT = 212; // 7 strings
constexpr unsigned IDS_FILETYPE_OFFICE2007 = 219;
constexpr unsigned IDS_FILETYPES_TEXT = 238; // 22 strings
constexpr unsigned IDS_SIZE_BYTES = 4254;
constexpr unsigned IDS_SIZE_KB = 4255;
constexpr unsigned IDS_SIZE_MB = 4256;
constexpr unsigned IDS_SIZE_GB = 4257;
constexpr unsigned IDS_MEMORY_LOW = 10854;

} // namespace app::res
