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
constexpr unsigned IDS_SELECTION = 20;
constexpr unsigned IDS_ROTATE_RIGHT = 1022;
constexpr unsigned IDS_ROTATE_LEFT = 1025;
constexpr unsigned IDS_SIZE_BYTES = 4254;
constexpr unsigned IDS_SIZE_KB = 4255;
constexpr unsigned IDS_SIZE_MB = 4256;
constexpr unsigned IDS_SIZE_GB = 4257;
constexpr unsigned IDS_MEMORY_LOW = 10854;
constexpr unsigned AFX_IDS_APP_TITLE = 0xE000; // 57344 "Tessaline"
constexpr unsigned IDS_PROJECT_FOLDER = 1088;
constexpr unsigned IDS_RESIZE_FOLDER = 1089;
constexpr unsigned IDS_LEVELS_FOLDER = 1090;
constexpr unsigned IDS_STYLES_FOLDER = 1091;
constexpr unsigned IDS_PATTERNS_FOLDER = 48074;

// The main menu, accelerators and document string.
constexpr unsigned IDR_MAINFRAME = 128;
// Shortcut images (32 pixels a cell), caption icons (16 pixels a cell), wizard header.
constexpr unsigned IDB_SHORTCUTS = 193;
constexpr unsigned IDB_CAPTION_ICONS = 194;
constexpr unsigned IDB_WIZARD_HEADER = 21;
// The empty form of the view.
constexpr unsigned IDD_TESSALINE_FORM = 4048;

// Commands.
constexpr unsigned ID_CHECK_UPDATE = 1041;
constexpr unsigned ID_SUPPORT_PAGE = 32776;
constexpr unsigned ID_HOME_PAGE = 32778;
constexpr unsigned ID_CLEAR_PROJECT_FOLDER = 32788;
constexpr unsigned ID_SAVE_PROJECT = 32789;
constexpr unsigned ID_APP_ABOUT = 57664;
constexpr unsigned ID_APP_EXIT = 57665;
constexpr unsigned ID_HELP = 57670;

// Visual styles (the application look).
constexpr unsigned ID_VIEW_APPLOOK_BLUE = 215;
constexpr unsigned ID_VIEW_APPLOOK_BLACK = 216;
constexpr unsigned ID_VIEW_APPLOOK_SILVER = 217;
constexpr unsigned ID_VIEW_APPLOOK_AQUA = 218;

// Project types: the outlook bar's shortcuts and the "&Project" menu.
constexpr unsigned ID_PROJECT_SEND = 19871;
constexpr unsigned ID_PROJECT_EXPORT = 19872;
constexpr unsigned ID_PROJECT_SLIDESHOW = 19873;
constexpr unsigned ID_PROJECT_BROWSER = 19874;

// Bars of the main frame (also their toggle commands).
constexpr unsigned ID_VIEW_OUTLOOKBAR = 19870;
constexpr unsigned ID_VIEW_CAPTION_BAR = 19879;
constexpr unsigned AFX_IDW_MENUBAR = 59398;
constexpr unsigned AFX_IDW_PANE_FIRST = 0xE900;

} // namespace app::res
