// Resource ids of the engine: string ids.
#pragma once

namespace engine::res {

// Strings.
constexpr unsigned IDS_APP_NAME = 4;
constexpr unsigned IDS_SHORTCUT_TO = 106;
constexpr unsigned IDS_MEMORY_LOW = 165;
constexpr unsigned IDS_MEMORY_LOW_PURGE = 483;
constexpr unsigned IDS_DEVICE_NOT_READY = 686;
constexpr unsigned IDS_CHANGE_PALETTE = 1023;
constexpr unsigned IDS_FOLDER_COLOR_TABLES = 1085;
constexpr unsigned IDS_FOLDER_OPTIMIZE_SCRIPTS = 1086;
constexpr unsigned IDS_FOLDER_ORIGINAL = 1087;
constexpr unsigned IDS_FOLDER_IMAGEMAP = 1088;
constexpr unsigned IDS_FOLDER_CURVES = 1089;
constexpr unsigned IDS_FOLDER_LEVELS = 1090;
constexpr unsigned IDS_FOLDER_PATH = 1092;
constexpr unsigned IDS_FOLDER_BRUSHES = 47970;
constexpr unsigned IDS_FOLDER_PATTERNS = 48074;
constexpr unsigned AFX_IDS_APP_TITLE = 0xE000;
constexpr unsigned IDS_FILE_CLASS = 62838;
constexpr unsigned IDS_FOLDER_AUTO_SAVE = 65230;

} // namespace engine::res
