// Resource ids of the main program: string, command, control and dialog ids.
#pragma once

namespace app::res {

// Strings.
// File types, "Name|pattern;pattern|", one group of consecutive ids each.
constexpr unsigned IDS_FILETYPES_SYSTEM = 152; // 15 strings
// Ten consecutive ids cover 171 to 180, so the group ends right where the media group begins. An
// eleventh drawing string would need 181, which is taken; growing this group means moving another
// one.
constexpr unsigned IDS_FILETYPES_DRAWING = 171; // 10 strings
constexpr unsigned IDS_FILETYPES_MEDIA = 181; // 10 strings
// Twenty strings fill 191 to 210, and 211 stays free before the document group. IDB_SHORTCUTS
// (193) and IDB_CAPTION_ICONS (194) fall inside this span but name bitmaps, so a number means
// something only together with its resource kind.
constexpr unsigned IDS_FILETYPES_IMAGE = 191; // 20 strings
// Seven strings run from 212 to 218, and the Office 2007 entry follows at 219 under a name of its
// own. A walk over the group by its count of 7 therefore stops short of that entry.
constexpr unsigned IDS_FILETYPES_DOCUMENT = 212; // 7 strings
constexpr unsigned IDS_FILETYPE_OFFICE2007 = 219;
// The last of the 22 strings is 259. The wizard page titles 221, 224 and 225 lie between the
// Office 2007 entry and this group, so the file type strings are not one unbroken run from 152 to
// 259.
constexpr unsigned IDS_FILETYPES_TEXT = 238; // 22 strings
constexpr unsigned IDS_SELECTION = 20;
constexpr unsigned IDS_ROTATE_RIGHT = 1022;
constexpr unsigned IDS_ROTATE_LEFT = 1025;
// The pattern labels start at 4191 and take 63 ids, so the last label is 4253 and this id is the
// very next one. A 64th label would land on this string. The four units themselves are
// consecutive, from bytes at 4254 to gigabytes at 4257.
constexpr unsigned IDS_SIZE_BYTES = 4254;
constexpr unsigned IDS_SIZE_KB = 4255;
constexpr unsigned IDS_SIZE_MB = 4256;
constexpr unsigned IDS_SIZE_GB = 4257;
constexpr unsigned IDS_MEMORY_LOW = 10854;
// Darkroom: undo step names, the levels channels, the sharpening dialog.
constexpr unsigned IDS_LEVEL = 1075;
constexpr unsigned IDS_BRIGHTNESS_CONTRAST = 43689;
constexpr unsigned IDS_CHANNEL_RED = 64439;
constexpr unsigned IDS_CHANNEL_GREEN = 64440;
constexpr unsigned IDS_CHANNEL_BLUE = 64441;
constexpr unsigned IDS_CHANNEL_RGB = 64442;
// Red, green, blue and RGB run from 64439 to 64442, but alpha skips 64443. Counting on from the
// red channel's id reaches the first four names and misses this one.
constexpr unsigned IDS_CHANNEL_ALPHA = 64444;
constexpr unsigned IDS_UNSHARP_MASK = 58031;
constexpr unsigned IDS_SHARPEN_FAILED = 30212;
// Editor tools: the colour balance and crop steps, the empty crop refusal, Old Photo.
constexpr unsigned IDS_COLOR_BALANCE = 43859;
constexpr unsigned IDS_UNDO_RESIZE = 48407;
constexpr unsigned IDS_NO_ZERO_SIZE = 42796;
constexpr unsigned IDS_UNDO_OLD_PHOTO = 48048;
// Photo commands: undo step names, failure messages, menu texts of Undo and Redo.
constexpr unsigned IDS_UNDO_MENU = 299;
constexpr unsigned IDS_REDO_MENU = 300;
constexpr unsigned IDS_UNDO_INVERT = 1006;
// As a string this is the black and white step, while 1005 is also IDC_COLOR_GRID and
// IDC_LAYOUT_FIT as a control. The prefix in the name is what keeps such uses apart; the type of
// all these constants is plain unsigned, so the compiler accepts one in place of another.
constexpr unsigned IDS_UNDO_BLACK_AND_WHITE = 1005;
constexpr unsigned IDS_UNDO_REDUCE_NOISE = 58009;
constexpr unsigned IDS_UNDO_BLUR = 1034;
constexpr unsigned IDS_UNDO_FILTER = 1010;
constexpr unsigned IDS_UNDO_AUTO_CONTRAST = 1031;
constexpr unsigned IDS_UNDO_DESATURATE = 1079;
constexpr unsigned IDS_UNDO_SHARPEN = 1039;
constexpr unsigned IDS_UNDO_RED_EYE = 711;
constexpr unsigned IDS_UNDO_FLIP = 1009;
constexpr unsigned IDS_UNDO_MIRROR = 1020;
constexpr unsigned IDS_NEGATE_FAILED = 30207;
constexpr unsigned IDS_GRAYSCALE_FAILED = 30200;
constexpr unsigned IDS_REDUCE_NOISE_FAILED = 58020;
constexpr unsigned IDS_BLUR_FAILED = 271;
constexpr unsigned IDS_AUTO_CONTRAST_FAILED = 326;
constexpr unsigned IDS_SELECTED_IMAGE_FAILED = 64431;
constexpr unsigned IDS_FLIP_FAILED = 50224;
constexpr unsigned IDS_MIRROR_FAILED = 50228;
constexpr unsigned IDS_ROTATE_FAILED = 318;
// The framework's whole-number prompts of dialog data checks.
constexpr unsigned AFX_IDP_PARSE_INT = 0xF110;
// The framework's ids are written in hex here and the program's own in decimal, which hides how
// close they can be: 0xF110 is 61712 and this one is 61715, while IDS_REVERT_FAILED is 61704.
constexpr unsigned AFX_IDP_PARSE_INT_RANGE = 0xF113;
// Small dialogs: the Photo CD size choice and the one-value parameter dialog.
constexpr unsigned IDD_PCD = 138;
constexpr unsigned IDD_ONE_VALUE_FLOAT = 3101;
// Shares 1298 with IDC_FIX_UNDO, which belongs to the wizard's fix controls. The number does not
// say which Undo was pressed unless the dialog it came from is known.
constexpr unsigned ID_ONE_VALUE_UNDO = 1298;
// The grid pages of the colour sheet.
constexpr unsigned IDD_WEB_SAFE_COLORS = 30247;
// The named colours come one below the web-safe page, 30246 against 30247, although they are
// declared after it.
constexpr unsigned IDD_NAMED_COLORS = 30246;
constexpr unsigned IDC_COLOR_GRID = 1005;
constexpr unsigned IDC_COLOR_TEXT = 1403;
constexpr unsigned IDC_COLOR_RGB = 1404;
// 1339 is also IDC_FIX_AUTO_SHARPEN. As both are compile-time constants, using the two names as
// cases of one switch would fail to compile as a duplicate case.
constexpr unsigned IDC_USE_NAME = 1339;
constexpr unsigned AFX_IDS_APP_TITLE = 0xE000; // 57344 "Tessaline"
constexpr unsigned IDS_PROJECT_FOLDER = 1088;
constexpr unsigned IDS_RESIZE_FOLDER = 1089;
constexpr unsigned IDS_LEVELS_FOLDER = 1090;
constexpr unsigned IDS_STYLES_FOLDER = 1091;
// The project, resize, levels and styles folders sit together at 1088 to 1091, but the patterns
// folder is far from them, so the five cannot be reached by an offset from the first.
constexpr unsigned IDS_PATTERNS_FOLDER = 48074;
// Background patterns: labels of the built-ins (one a slot, 63 in all), the size suffix, messages.
constexpr unsigned IDS_PATTERN_LABEL_FIRST = 4191;
// Not part of the label run, which ends at 4253 (4191 + 63 - 1). A slot index must stay between 0
// and 62 to give a label; index 63 gives 4254, the text for bytes.
constexpr unsigned IDS_PATTERN_SIZE_FORMAT = 58069;
constexpr unsigned IDS_PATTERN_OVER_SIZE = 48141;
constexpr unsigned IDS_PATTERN_CHANGE_FAILED = 48142;
constexpr unsigned IDS_ENTER_VALID_NUMBER = 48420;
constexpr unsigned IDS_ENTER_PROJECT_NAME = 48421;
// Wizard page headers: title and subtitle of each page.
constexpr unsigned IDS_WELCOME_TITLE = 149;
constexpr unsigned IDS_WELCOME_SUBTITLE = 150;
// Step numbers and ids do not rise together: step 1 has 139, step 2 has 129, step 3 has 131, step
// 4 has 135 and step 5 has 143. What does hold for these five is that the subtitle is the title's
// id plus one.
constexpr unsigned IDS_STEP1_TITLE = 139;
constexpr unsigned IDS_STEP1_SUBTITLE = 140;
constexpr unsigned IDS_STEP2_TITLE = 129;
constexpr unsigned IDS_STEP2_SUBTITLE = 130;
constexpr unsigned IDS_STEP3_TITLE = 131;
constexpr unsigned IDS_STEP3_SUBTITLE = 132;
constexpr unsigned IDS_STEP4_TITLE = 135;
constexpr unsigned IDS_STEP4_SUBTITLE = 136;
constexpr unsigned IDS_STEP5_TITLE = 143;
constexpr unsigned IDS_STEP5_SUBTITLE = 144;
constexpr unsigned IDS_EXPORT_TITLE = 137;
constexpr unsigned IDS_EXPORT_SUBTITLE = 138;
constexpr unsigned IDS_SEND_TITLE = 221;
// From here the "title plus one" pairing of the earlier pages no longer holds. The send title is
// 221 with its subtitle at 19, the slideshow has 224 and 23, and the photo browser 225 and 24, so
// both ids of a page have to be named.
constexpr unsigned IDS_SEND_SUBTITLE = 19;
constexpr unsigned IDS_SLIDESHOW_TITLE = 224;
constexpr unsigned IDS_SLIDESHOW_SUBTITLE = 23;
constexpr unsigned IDS_PHOTO_BROWSER_TITLE = 225;
constexpr unsigned IDS_PHOTO_BROWSER_SUBTITLE = 24;
// Create and Fix: Recreate with nothing selected.
constexpr unsigned IDS_SELECT_PHOTOS_FIRST = 48426;
// The open-file dialog's title and its list of picture types.
constexpr unsigned IDS_GET_FILE_NAME = 559;
constexpr unsigned IDS_OPEN_IMAGE_FILTER = 30211;
// The editor view and its dialogs.
constexpr unsigned IDS_COPY_TO_CLIPBOARD_FAILED = 30208;
// Same value as IDS_UNDO_COLOR_CAST further down, so both names load one string. Changing its text
// changes it for both uses, and renumbering one name alone splits them.
constexpr unsigned IDS_COLOR_CAST = 48041;
constexpr unsigned IDS_LEVELS_FILTER = 43573;
// A different string from IDS_GET_FILE_NAME (559) despite the similar name.
constexpr unsigned IDS_GET_FILE_NAME_TITLE = 65224;
constexpr unsigned IDS_GET_LIST_FILE_NAME = 575;
constexpr unsigned IDR_IMAGE_VIEW_CONTEXT = 10181;
constexpr unsigned IDD_LEVELS = 30278;
constexpr unsigned IDD_HISTOGRAM = 30295;
constexpr unsigned IDD_CROP = 30344;
// Commands of the editor view.
constexpr unsigned ID_POINTER_MODE = 107;
constexpr unsigned ID_BACKGROUND_PICKER = 108;
constexpr unsigned ID_VIEW_ACTUAL_SIZE = 42802;
constexpr unsigned ID_VIEW_ZOOM_IN = 42804;
// The zoom-in steps leave one id for each whole number from 2 to 16: step n is 42803 + n, so 2
// gives 42805 and 16 gives 42819. The ids between the two named ends have no constants but belong
// to the span and should not be given to other commands.
constexpr unsigned ID_VIEW_ZOOM_IN_2 = 42805;
constexpr unsigned ID_VIEW_ZOOM_IN_16 = 42819;
constexpr unsigned ID_VIEW_ZOOM_OUT = 42885;
// Zooming out follows the same pattern with a shorter span: step n is 42884 + n, so 2 gives 42886
// and 8 gives 42892. The plain zoom-out command, 42885, lies just below the span.
constexpr unsigned ID_VIEW_ZOOM_OUT_2 = 42886;
constexpr unsigned ID_VIEW_ZOOM_OUT_8 = 42892;
constexpr unsigned ID_VIEW_LARGE_SIZE = 43827;
constexpr unsigned ID_VIEW_FIT_TO_WINDOW = 43679;
constexpr unsigned ID_ZOOM_TOOL = 43643;
constexpr unsigned ID_CROP_TOOL = 43700;
constexpr unsigned ID_HISTOGRAM_TOOL = 10866;
constexpr unsigned ID_RED_EYE = 43937;
constexpr unsigned ID_COLOR_CAST = 8830;
constexpr unsigned ID_COPY_TO_CLIPBOARD = 43909;
constexpr unsigned ID_SELECT_ALL = 43777;
constexpr unsigned ID_OPEN_WITH_SHELL = 40969;
// The print commands at 57607 to 57609, save at 57603 and 57604, and about, exit and help at
// 57664, 57665 and 57670 have the numbers MFC reserves for its standard commands (0xE107 is
// 57607). Renumbering them would part them from that convention.
constexpr unsigned ID_FILE_PRINT = 57607;
constexpr unsigned ID_FILE_PRINT_DIRECT = 57608;
constexpr unsigned ID_FILE_PRINT_PREVIEW = 57609;

// The main menu, accelerators and document string; also the program's icon.
constexpr unsigned IDR_MAINFRAME = 128;
// The about box: its template, the version line and the home page's link; the version texts.
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDC_ABOUT_VERSION = 25006;
constexpr unsigned IDC_ABOUT_HOME_LINK = 1261;
constexpr unsigned IDS_ABOUT_VERSION_FORMAT = 1080;
constexpr unsigned IDS_VERSION = 43403;
constexpr unsigned IDS_BUILD = 43401;
// Shortcut images (32 pixels a cell), caption icons (16 pixels a cell), wizard header.
constexpr unsigned IDB_SHORTCUTS = 193;
constexpr unsigned IDB_CAPTION_ICONS = 194;
constexpr unsigned IDB_WIZARD_HEADER = 21;
// Wizard pages (dialog templates) and the welcome step's project-type pictures.
constexpr unsigned IDD_WELCOME = 132;
constexpr unsigned IDD_OUTPUT_REQUIREMENTS = 30350;
constexpr unsigned IDD_ADD_PHOTOS = 136;
constexpr unsigned IDD_CREATE_AND_FIX = 135;
constexpr unsigned IDD_SEQUENCE = 30346;
constexpr unsigned IDD_LAYOUT_AND_STYLE = 30349;
// Export is numbered 134, away from the other final pages, which run from 30351 to 30353. A range
// test on those three leaves this page out.
constexpr unsigned IDD_EXPORT = 134;
constexpr unsigned IDD_SEND = 30351;
constexpr unsigned IDD_SLIDESHOW = 30352;
constexpr unsigned IDD_PHOTO_BROWSER = 30353;
// 132 is also the template of the welcome step itself, IDD_WELCOME, and the string
// IDS_STEP3_SUBTITLE. The other three project pictures are consecutive from 260, but this one must
// be looked up by name.
constexpr unsigned IDB_WELCOME_EXPORT = 132;
constexpr unsigned IDB_WELCOME_SEND = 260;
constexpr unsigned IDB_WELCOME_SLIDESHOW = 261;
constexpr unsigned IDB_WELCOME_BROWSER = 262;
// The empty form of the view.
constexpr unsigned IDD_TESSALINE_FORM = 4048;

// Commands.
// Commands of the photo document.
constexpr unsigned ID_EDIT_UNDO_PHOTO = 10857;
constexpr unsigned ID_EDIT_REDO_PHOTO = 9000;
constexpr unsigned ID_IMAGE_FLIP = 101;
constexpr unsigned ID_IMAGE_MIRROR = 102;
constexpr unsigned ID_IMAGE_ROTATE_LEFT = 10860;
constexpr unsigned ID_IMAGE_ROTATE_RIGHT = 43677;
constexpr unsigned ID_FILE_REVERT = 103;
// A message string placed among the commands because it goes with ID_FILE_REVERT; it is not a
// command id.
constexpr unsigned IDS_REVERT_FAILED = 61704;
constexpr unsigned ID_AUTO_LEVELS = 10862;
constexpr unsigned ID_AUTO_CONTRAST = 43784;
constexpr unsigned ID_REDUCE_NOISE = 43717;
constexpr unsigned ID_SMART_SHARPEN = 10861;
constexpr unsigned ID_BLUR = 33017;
constexpr unsigned ID_OLD_PHOTO = 105;
constexpr unsigned ID_BLACK_AND_WHITE = 32814;
constexpr unsigned ID_NEGATIVE = 32807;
constexpr unsigned ID_FILE_SAVE = 57603;
constexpr unsigned ID_FILE_SAVE_AS = 57604;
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
// The four project types run from 19871 to 19874 with send first, whereas the welcome pictures and
// the final pages list export first. An index taken from this run picks the wrong entry in a table
// kept in that other order.
constexpr unsigned ID_PROJECT_EXPORT = 19872;
constexpr unsigned ID_PROJECT_SLIDESHOW = 19873;
constexpr unsigned ID_PROJECT_BROWSER = 19874;

// Bars of the main frame (also their toggle commands).
constexpr unsigned ID_VIEW_OUTLOOKBAR = 19870;
// Between the outlook bar at 19870 and this bar lie the four project commands, so the bars do not
// form a range of their own.
constexpr unsigned ID_VIEW_CAPTION_BAR = 19879;
constexpr unsigned AFX_IDW_MENUBAR = 59398;
constexpr unsigned AFX_IDW_PANE_FIRST = 0xE900;

// Controls of the welcome step (dialog 132).
constexpr unsigned IDC_NEW_PROJECT = 984;
constexpr unsigned IDC_UPDATE_PROJECT = 985;
constexpr unsigned IDC_PROJECT_NAME = 1019;
// Labels and buttons around the project name have ids above 25000, while the edit field itself is
// 1019, a number that the final pages use again for IDC_OUTPUT_FOLDER.
constexpr unsigned IDC_PROJECT_NAME_LABEL = 25010;
constexpr unsigned IDC_DELETE_PROJECT = 25011;
constexpr unsigned IDC_COPY_PROJECT = 25012;

// Controls of the output requirements step (dialog 30350).
constexpr unsigned IDC_FRAME_WIDTH = 1014;
constexpr unsigned IDC_FRAME_HEIGHT = 1015;
constexpr unsigned IDC_RESOLUTION = 1016;
constexpr unsigned IDC_JPEG_ONLY = 1020;
// Each limit is a pair of a switch and a value: 989 goes with 3304 for the size, and 1028 with
// 3753 for the number. The number 1028 returns as IDC_RENAME_FILES on the final pages.
constexpr unsigned IDC_LIMIT_SIZE = 989;
constexpr unsigned IDC_LIMIT_NUMBER = 1028;
constexpr unsigned IDC_LIMIT_SIZE_VALUE = 3304;
constexpr unsigned IDC_LIMIT_NUMBER_VALUE = 3753;
constexpr unsigned IDC_LIMIT_NUMBER_SPIN = 1009;
constexpr unsigned IDC_SIZE_UNIT = 3302;
// The Add Photos step.
constexpr unsigned IDC_PHOTO_LIST = 1000;
// Create and Fix: the run's button, its status line, Recreate, View and Edit and the progress bar.
constexpr unsigned IDC_CREATE_ABORT = 1004;
constexpr unsigned IDC_CREATE_STATUS = 1059;
constexpr unsigned IDC_RECREATE = 1061;
constexpr unsigned IDC_VIEW_AND_EDIT = 1058;
constexpr unsigned IDC_CREATE_PROGRESS = 1359;
// Create and Fix while viewing one photo: the preview's place, Revert, the batch fixes, the hint.
constexpr unsigned IDC_VIEW_PLACEHOLDER = 1060;
// 1035 has three meanings: Revert here, IDC_REVERT_PHOTOS in the photo list's buttons, and
// IDC_BANNER_IMAGE on a final page. Control ids have to be unique within one page, not across the
// wizard, so a lookup must start from the right page.
constexpr unsigned IDC_VIEW_REVERT = 1035;
constexpr unsigned IDC_BATCH_AUTO_LEVEL = 1062;
constexpr unsigned IDC_BATCH_AUTO_CONTRAST = 1063;
// 1064 and the following 1065 are used again as the banner's title and subtitle labels.
constexpr unsigned IDC_BATCH_AUTO_SMOOTH = 1064;
constexpr unsigned IDC_BATCH_AUTO_SHARPEN = 1065;
constexpr unsigned IDC_FIX_HINT = 1067;
// The one-click fixes, the two click tools and Undo.
constexpr unsigned IDC_FIX_AUTO_LEVEL = 1620;
constexpr unsigned IDC_FIX_AUTO_CONTRAST = 1669;
constexpr unsigned IDC_FIX_AUTO_SMOOTH = 1617;
constexpr unsigned IDC_FIX_AUTO_SHARPEN = 1339;
constexpr unsigned IDC_FIX_BLUR = 1540;
constexpr unsigned IDC_FIX_NEGATIVE = 1618;
constexpr unsigned IDC_FIX_BLACK_AND_WHITE = 1632;
constexpr unsigned IDC_FIX_OLD_PHOTO = 1713;
constexpr unsigned IDC_FIX_COLOR_CAST = 1626;
constexpr unsigned IDC_FIX_RED_EYE = 1544;
// The Undo of this page is a control with its own id; the photo document's undo command is
// ID_EDIT_UNDO_PHOTO, 10857.
constexpr unsigned IDC_FIX_UNDO = 1298;
// The six adjustments: bar, edit, spin and value label each.
constexpr unsigned IDC_TEMPERATURE_BAR = 9005;
constexpr unsigned IDC_TEMPERATURE_EDIT = 1309;
constexpr unsigned IDC_TEMPERATURE_SPIN = 9003;
constexpr unsigned IDC_TEMPERATURE_LABEL = 9006;
constexpr unsigned IDC_GREEN_BAR = 9004;
constexpr unsigned IDC_GREEN_EDIT = 9008;
constexpr unsigned IDC_GREEN_SPIN = 9002;
constexpr unsigned IDC_GREEN_LABEL = 9007;
constexpr unsigned IDC_BRIGHTNESS_BAR = 1645;
// The edit fields run against the other controls: brightness is 1311 and contrast 1310, while the
// bar, spin and label of contrast are each one above those of brightness. Deriving the contrast
// edit by adding one would give 1312, which is not this pair's field.
constexpr unsigned IDC_BRIGHTNESS_EDIT = 1311;
constexpr unsigned IDC_BRIGHTNESS_SPIN = 1640;
constexpr unsigned IDC_BRIGHTNESS_LABEL = 1692;
constexpr unsigned IDC_CONTRAST_BAR = 1646;
constexpr unsigned IDC_CONTRAST_EDIT = 1310;
constexpr unsigned IDC_CONTRAST_SPIN = 1641;
constexpr unsigned IDC_CONTRAST_LABEL = 1693;
constexpr unsigned IDC_BACKLIGHT_BAR = 1653;
constexpr unsigned IDC_BACKLIGHT_EDIT = 1317;
constexpr unsigned IDC_BACKLIGHT_SPIN = 1678;
constexpr unsigned IDC_BACKLIGHT_LABEL = 1462;
// All four controls here are one above their backlight counterparts: 1654 to 1653, 1318 to 1317,
// 1679 to 1678 and 1463 to 1462. The other adjustments do not keep this spacing.
constexpr unsigned IDC_FILL_FLASH_BAR = 1654;
constexpr unsigned IDC_FILL_FLASH_EDIT = 1318;
constexpr unsigned IDC_FILL_FLASH_SPIN = 1679;
constexpr unsigned IDC_FILL_FLASH_LABEL = 1463;
// Captions of the fix controls.
constexpr unsigned IDC_CAPTION_BRIGHTNESS = 1625;
constexpr unsigned IDC_CAPTION_CONTRAST = 1629;
constexpr unsigned IDC_CAPTION_TEMPERATURE = 9009;
constexpr unsigned IDC_CAPTION_GREEN = 9010;
constexpr unsigned IDC_CAPTION_TUNING = 1537;
constexpr unsigned IDC_CAPTION_FIX_AND_EFFECT = 1538;
constexpr unsigned IDC_CAPTION_WHITE_BALANCE = 1541;
// Hints of the fixes and the adjustments' texts.
constexpr unsigned IDS_HINT_AUTO_SMOOTH = 48010;
constexpr unsigned IDS_HINT_AUTO_LEVEL = 48011;
constexpr unsigned IDS_HINT_AUTO_CONTRAST = 48012;
constexpr unsigned IDS_HINT_COLOR_CAST = 48013;
// The hints have gaps: 48015 and 48019 are not named here, and blur (48053) and red eye (47916)
// lie outside the run. Each fix therefore needs its hint assigned by name.
constexpr unsigned IDS_HINT_NEGATIVE = 48014;
constexpr unsigned IDS_HINT_BLACK_AND_WHITE = 48016;
constexpr unsigned IDS_HINT_AUTO_SHARPEN = 48017;
constexpr unsigned IDS_HINT_OLD_PHOTO = 48018;
constexpr unsigned IDS_HINT_UNDO = 48020;
constexpr unsigned IDS_HINT_BLUR = 48053;
constexpr unsigned IDS_HINT_RED_EYE = 47916;
constexpr unsigned IDS_TIP_TEMPERATURE_BAR = 48021;
constexpr unsigned IDS_TIP_GREEN_BAR = 48022;
constexpr unsigned IDS_TIP_TEMPERATURE_SPIN = 48024;
constexpr unsigned IDS_TIP_GREEN_SPIN = 48025;
constexpr unsigned IDS_TIP_BRIGHTNESS_BAR = 48033;
constexpr unsigned IDS_TIP_CONTRAST_BAR = 48034;
constexpr unsigned IDS_TIP_BRIGHTNESS_SPIN = 48035;
constexpr unsigned IDS_TIP_CONTRAST_SPIN = 48036;
constexpr unsigned IDS_TIP_BACKLIGHT_BAR = 48038;
constexpr unsigned IDS_TIP_FILL_FLASH_BAR = 48039;
constexpr unsigned IDS_UNDO_COLOR_CAST = 48041;
constexpr unsigned IDS_TIP_BACKLIGHT_SPIN = 48043;
constexpr unsigned IDS_TIP_FILL_FLASH_SPIN = 48044;
constexpr unsigned IDS_BACKLIGHT_VALUE = 48045;
constexpr unsigned IDS_FILL_FLASH_VALUE = 48046;
// The two captions are not neighbours, unlike the two value texts at 48045 and 48046. The id
// between them, 48048, is IDS_UNDO_OLD_PHOTO.
constexpr unsigned IDS_BACKLIGHT_CAPTION = 48047;
constexpr unsigned IDS_FILL_FLASH_CAPTION = 48049;

// Layout and Style (dialog 30349): the panel buttons, then each panel's controls.
constexpr unsigned IDC_PANEL_LAYOUT = 1080;
constexpr unsigned IDC_PANEL_BACKGROUND = 1079;
constexpr unsigned IDC_PANEL_PICTURE = 1060;
constexpr unsigned IDC_PANEL_FRAME = 993;
constexpr unsigned IDC_PANEL_BORDER = 994;
constexpr unsigned IDC_PANEL_SHADOW = 1057;
constexpr unsigned IDC_PANEL_CAPTION = 1435;
constexpr unsigned IDC_LAYOUT_CROP = 1004;
constexpr unsigned IDC_LAYOUT_FIT = 1005;
constexpr unsigned IDC_LAYOUT_FRAME = 1006;
// Crop, fit and frame are 1004 to 1006, but match is 1010, so a range over the layout choices
// would either miss it or take in ids that are not layouts.
constexpr unsigned IDC_LAYOUT_MATCH = 1010;
// The layout sketches (bitmaps 143, 144, 142, 153) and their descriptions, in layout order.
constexpr unsigned IDC_LAYOUT_PICTURE_CROP = 1081;
constexpr unsigned IDC_LAYOUT_PICTURE_FIT = 1082;
constexpr unsigned IDC_LAYOUT_PICTURE_FRAME = 1083;
constexpr unsigned IDC_LAYOUT_PICTURE_MATCH = 1084;
constexpr unsigned IDC_LAYOUT_CAPTION_CROP = 7014;
constexpr unsigned IDC_LAYOUT_CAPTION_FIT = 7015;
// The sketches rise in layout order from 1081 to 1084, but the descriptions do not: crop and fit
// are 7014 and 7015, then frame is 25009 and match 25008. Treating the last two as an ascending
// pair would swap their texts.
constexpr unsigned IDC_LAYOUT_CAPTION_FRAME = 25009;
constexpr unsigned IDC_LAYOUT_CAPTION_MATCH = 25008;
constexpr unsigned IDC_BACKGROUND_SOLID = 1043;
constexpr unsigned IDC_BACKGROUND_IMAGE = 1044;
constexpr unsigned IDC_BACKGROUND_PATTERN = 995;
constexpr unsigned IDC_BACKGROUND_COLOR = 25001;
constexpr unsigned IDC_BACKGROUND_IMAGE_BUTTON = 25000;
constexpr unsigned IDC_BACKGROUND_DEFAULT = 25002;
constexpr unsigned IDC_BACKGROUND_SCALE = 1020;
constexpr unsigned IDC_BACKGROUND_OPACITY = 1426;
// The control is 110, while the editor command of nearly the same name, ID_BACKGROUND_PICKER, is
// 108. The two are not interchangeable.
constexpr unsigned IDC_BACKGROUND_PICKER = 110;
constexpr unsigned IDC_PICTURE_WIDTH = 1024;
constexpr unsigned IDC_PICTURE_HEIGHT = 1025;
// Width, height, centre and preset take 1024 to 1027, with centre before preset by number though
// preset is declared first.
constexpr unsigned IDC_PICTURE_PRESET = 1027;
constexpr unsigned IDC_PICTURE_CENTER = 1026;
constexpr unsigned IDC_PICTURE_CUSTOM = 1013;
constexpr unsigned IDC_PICTURE_OFFSET_X = 996;
constexpr unsigned IDC_PICTURE_OFFSET_Y = 997;
constexpr unsigned IDC_STYLE_TYPE_LABEL = 1090;
constexpr unsigned IDC_STYLE_TYPE = 1091;
constexpr unsigned IDC_STYLE_SIZE = 101;
// The style fields use 101, 103 and 104, which leaves out 102. As commands, 101 is ID_IMAGE_FLIP
// and 103 is ID_FILE_REVERT, so code handling both kinds must check whether the number came from a
// control.
constexpr unsigned IDC_STYLE_OUTER = 103;
constexpr unsigned IDC_STYLE_INNER = 104;
constexpr unsigned IDC_STYLE_UP = 1011;
constexpr unsigned IDC_STYLE_DOWN = 1012;
constexpr unsigned IDC_STYLE_FUZZY = 1053;
constexpr unsigned IDC_STYLE_ROUND_CORNER = 1029;
constexpr unsigned IDC_STYLE_COLOR = 1403;
constexpr unsigned IDC_STYLE_PATTERN_LABEL = 1050;
constexpr unsigned IDC_STYLE_PICKER = 9018;
// 1058 is IDC_VIEW_AND_EDIT on the Create and Fix page.
constexpr unsigned IDC_SHADOW_ON = 1058;
constexpr unsigned IDC_SHADOW_X = 1022;
constexpr unsigned IDC_SHADOW_Y = 1037;
constexpr unsigned IDC_SHADOW_SIZE = 1308;
constexpr unsigned IDC_SHADOW_OPACITY = 1427;
constexpr unsigned IDC_SHADOW_COLOR = 1405;
constexpr unsigned IDC_SHADOW_BACKGROUND = 1404;
constexpr unsigned IDC_SAMPLE_GROUP = 1512;
constexpr unsigned IDC_SAMPLE_FRAME = 1070;
constexpr unsigned IDC_SAMPLE_REFRESH = 1040;
constexpr unsigned IDC_FRAME_RESOLUTION_LABEL = 25003;
constexpr unsigned IDC_SAVE_STYLE = 1442;
constexpr unsigned IDC_LOAD_STYLE = 1256;
constexpr unsigned IDS_3D_SIZES_TOO_LARGE = 4112;
constexpr unsigned IDS_SELECT_COLOR = 65240;
constexpr unsigned IDC_ADD_PHOTOS = 1031;
constexpr unsigned IDC_REMOVE_PHOTOS = 1032;
constexpr unsigned IDC_FLIP_PHOTOS = 1033;
// The two rotations are 1034 and 1036, with Revert between them at 1035.
constexpr unsigned IDC_ROTATE_RIGHT = 1034;
constexpr unsigned IDC_REVERT_PHOTOS = 1035;
constexpr unsigned IDC_ROTATE_LEFT = 1036;
constexpr unsigned IDC_THUMBNAIL_SIZE = 1040;
constexpr unsigned IDC_PHOTO_COUNT = 1071;

// The final pages (dialogs 134, 30351, 30352, 30353): what they share, then each page's own.
constexpr unsigned IDC_RENAME_FILES = 1028;
constexpr unsigned IDC_RENAME_MASK = 1006;
// Same number as IDC_CREATE_PROGRESS, so both progress bars answer to 1359, each within its own
// page.
constexpr unsigned IDC_OUTPUT_PROGRESS = 1359;
constexpr unsigned IDC_OUTPUT_FOLDER = 1019;
constexpr unsigned IDC_BROWSE_FOLDER = 1001;
constexpr unsigned IDC_PREVIEW = 1030;
constexpr unsigned IDC_SHORTCUT = 25004;
constexpr unsigned IDC_SHORTCUT_DESKTOP = 25005;
constexpr unsigned IDC_SLIDE_LOOP = 1020;
constexpr unsigned IDC_SLIDE_RANDOM = 1070;
constexpr unsigned IDC_SLIDE_FADE_IN = 1068;
constexpr unsigned IDC_SLIDE_EFFECT = 1069;
constexpr unsigned IDC_SLIDE_EFFECT_LIST = 1072;
// 1403 names a colour control here and in the style panels, and is IDC_COLOR_TEXT on the colour
// sheet.
constexpr unsigned IDC_SLIDE_COLOR = 1403;
constexpr unsigned IDC_BANNER_IMAGE = 1035;
constexpr unsigned IDC_BANNER_TEXT = 1036;
constexpr unsigned IDC_BANNER_TITLE = 1512;
constexpr unsigned IDC_BANNER_SUBTITLE = 1038;
constexpr unsigned IDC_BANNER_TITLE_LABEL = 1064;
constexpr unsigned IDC_BANNER_SUBTITLE_LABEL = 1065;
constexpr unsigned IDC_BANNER_BUTTON = 1066;
constexpr unsigned IDC_BROWSER_COLUMNS = 25016;
// The spins run from 1031 to 1034 in the order columns, rows, width, height, but their fields are
// 25016, 25019, 1014 and 1015. A spin therefore has to be matched to its field by name. The same
// four numbers are the add, remove, flip and rotate-right buttons of the photo list.
constexpr unsigned IDC_BROWSER_COLUMNS_SPIN = 1031;
constexpr unsigned IDC_BROWSER_ROWS = 25019;
constexpr unsigned IDC_BROWSER_ROWS_SPIN = 1032;
constexpr unsigned IDC_BROWSER_WIDTH = 1014;
constexpr unsigned IDC_BROWSER_WIDTH_SPIN = 1033;
constexpr unsigned IDC_BROWSER_HEIGHT = 1015;
constexpr unsigned IDC_BROWSER_HEIGHT_SPIN = 1034;
constexpr unsigned IDC_BROWSER_FLIP = 25021;
// The banner button's picture while no banner image is shown, 128 by 128.
constexpr unsigned IDB_BANNER_DEFAULT = 988;

} // namespace app::res
