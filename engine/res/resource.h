// Resource ids of the engine: string ids, resource ids of windows and templates.
#pragma once

namespace engine::res {

// Strings.
constexpr unsigned IDS_APP_NAME = 4;
// The number is the only link between a constant and its string. The resource compiler takes
// preprocessor lines from a header and ignores declarations such as these, so a changed value must
// be changed by hand in the string table as well, or the lookup finds another text or nothing.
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
// 1091 is left out, so the run that starts at 1085 breaks here, and the brush and pattern folders
// below lie far away. A folder's string has to be picked by its constant, not by adding an index
// to the first one.
constexpr unsigned IDS_FOLDER_PATH = 1092;
constexpr unsigned IDS_FOLDER_BRUSHES = 47970;
constexpr unsigned IDS_FOLDER_PATTERNS = 48074;
// This name and value belong to MFC, which looks up the application title under 0xE000 (57344) by
// itself. The framework's own block of ids starts here, so the number cannot be moved to suit this
// list.
constexpr unsigned AFX_IDS_APP_TITLE = 0xE000;
constexpr unsigned IDS_FILE_CLASS = 62838;
constexpr unsigned IDS_FOLDER_AUTO_SAVE = 65230;

constexpr unsigned IDS_DEFAULT_SECTION = 111;
constexpr unsigned IDS_DEFAULT_TEXT_FONT = 112;
constexpr unsigned IDS_OPEN_FILE_PATTERNS = 329;
// The same number as IDR_MAINFRAME below. MFC's LoadFrame takes a single id for a frame's menu,
// accelerators and title string, and ids of different resource types do not collide. If one of the
// two is renumbered, the other has to follow.
constexpr unsigned IDS_MAIN_FRAME_TITLE = 800;
constexpr unsigned IDS_EDITOR_TITLE = 10781;
constexpr unsigned IDS_VERSION = 47924;
constexpr unsigned IDS_BUILD = 47925;
constexpr unsigned IDS_UNTITLED_PREFIX = 47946;
// 61700 is 0xF104, the id under which MFC looks for its own message when a new document cannot be
// made. A string stored under it also replaces the text in the framework's message box.
constexpr unsigned IDS_FAILED_TO_CREATE_DOCUMENT = 61700;
constexpr unsigned IDS_FILE_NOT_FOUND = 65193;
constexpr unsigned IDS_AUTO_SAVE_NAME = 65241;
// File-type groups: consecutive strings "name|patterns|" from each group's first id.
constexpr unsigned IDS_FILETYPES_SYSTEM = 152;
// As a group's strings are consecutive, the next id in use limits how far it can grow. The system
// group from 152 has to end before IDS_MEMORY_LOW at 165, which leaves room for 13 strings; this
// group has 10 places, 171 to 180, before the media group starts.
constexpr unsigned IDS_FILETYPES_VECTOR = 171;
constexpr unsigned IDS_FILETYPES_MEDIA = 181;
// Places 190 to 210 are free for this group, 21 in all, before the text group begins at 211. One
// entry more would be read as the first entry of the text group.
constexpr unsigned IDS_FILETYPES_IMAGE = 190;
constexpr unsigned IDS_FILETYPES_TEXT = 211;
constexpr unsigned IDS_FILETYPES_SPREADSHEET = 220;
// The last group has no following group to bound it. The next id used in this list is
// IDS_RANGE_MIDTONES at 264, so 238 to 263 is the most it can take.
constexpr unsigned IDS_FILETYPES_SOURCE = 238;
// Blank indicators of the document frame's status panes.
constexpr unsigned ID_INDICATOR_PANE0 = 65490;
// The four panes are not numbered in a row: after 65490 come 65439, 65440 and 65485. Adding 1 to
// the first pane's id gives 65491, which is the kilobyte unit, so a pane array has to list each
// id.
constexpr unsigned ID_INDICATOR_PANE1 = 65439;
constexpr unsigned ID_INDICATOR_PANE2 = 65440;
constexpr unsigned ID_INDICATOR_PANE3 = 65485;

// Documents, layers, channels and their undo steps.
constexpr unsigned IDS_SELECTION = 20;
constexpr unsigned IDS_UNDO_MENU = 299;
constexpr unsigned IDS_REDO_MENU = 300;
constexpr unsigned IDS_COPY = 500;
constexpr unsigned IDS_UNDO_PASTE = 1007;
constexpr unsigned IDS_UNDO_SELECT = 1049;
constexpr unsigned IDS_UNDO_SELECT_LOAD = 1050;
constexpr unsigned IDS_UNDO_SELECT_TRANSLATE = 1051;
constexpr unsigned IDS_UNDO_SELECT_SHRINK = 1052;
constexpr unsigned IDS_UNDO_SELECT_GROW = 1053;
constexpr unsigned IDS_UNDO_SELECT_INVERT = 1054;
constexpr unsigned IDS_UNDO_SELECT_SHARPEN = 1055;
constexpr unsigned IDS_UNDO_SELECT_ALL = 1056;
constexpr unsigned IDS_UNDO_SELECT_BORDER = 1057;
constexpr unsigned IDS_UNDO_SELECT_SCALE = 1058;
constexpr unsigned IDS_UNDO_SELECT_RESIZE = 1059;
// Stands apart from the run 1049 to 1059 above, because 1060 to 1062 are taken by the rounded
// rectangle, feather and ellipse labels. A range test over the first run misses this label.
constexpr unsigned IDS_UNDO_SELECT_ROTATE = 1063;
// The editing view's selection gestures and commands.
constexpr unsigned IDS_UNDO_RECT_SELECT = 1041;
constexpr unsigned IDS_UNDO_ROUND_RECT_SELECT = 1060;
constexpr unsigned IDS_UNDO_SELECT_FEATHER = 1061;
constexpr unsigned IDS_UNDO_ELLIPSE_SELECT = 1062;
constexpr unsigned IDS_UNDO_SELECT_BY_COLOR = 1065;
constexpr unsigned IDS_UNDO_LASSO_SELECT = 1067;
constexpr unsigned IDS_UNDO_FUZZY_SELECT = 1068;
constexpr unsigned IDS_UNDO_MOVE_SELECTION = 43855;
constexpr unsigned IDS_EMPTY_SELECTION_LAYER = 48144;
// The selection commands have texts here that are separate from their undo labels: growing has
// 30247 here and 1053 above, the border 30248 and 1057. A change of wording has to be made in both
// places.
constexpr unsigned IDS_GROW_SELECTION = 30247;
constexpr unsigned IDS_BORDER_SELECTION = 30248;
// Flipping and mirroring have one label for a channel and another for an image: 1073 and 1074 for
// the channel, 1009 and 1020 for the image. The two pairs are not a fixed distance apart, so
// neither can be worked out from the other.
constexpr unsigned IDS_UNDO_FLIP_CHANNEL = 1073;
constexpr unsigned IDS_UNDO_FLIP = 1009;
constexpr unsigned IDS_UNDO_MIRROR = 1020;
constexpr unsigned IDS_UNDO_ROTATE = 1022;
constexpr unsigned IDS_FLIP_FAILED = 50224;
constexpr unsigned IDS_MIRROR_FAILED = 50228;
constexpr unsigned IDS_ROTATE_FAILED = 318;
constexpr unsigned IDS_UNDO_MIRROR_CHANNEL = 1074;
constexpr unsigned IDS_UNDO_FILL = 1029;
// Names of the built-in patterns, one per slot from this id on.
constexpr unsigned IDS_PATTERN_NAME_FIRST = 4191;
constexpr unsigned IDS_UNDO_CLEAR_FILL = 8683;
constexpr unsigned IDS_DEFAULT_COMMENT = 8770;
constexpr unsigned IDS_UNDO_ADD_ALPHA = 10861;
constexpr unsigned IDS_UNDO_OPTIMIZE = 11017;
constexpr unsigned IDS_UNDO_DELETE_LAYER = 43849;
constexpr unsigned IDS_UNDO_ADD_LAYER = 43850;
constexpr unsigned IDS_UNDO_GLUE = 43857;
constexpr unsigned IDS_LAYER_BACKGROUND = 47935;
constexpr unsigned IDS_NOT_SUPPORTED = 48065;
constexpr unsigned IDS_NO_PATTERN = 48076;
constexpr unsigned IDS_SOUND_FILE_TITLE = 575;
constexpr unsigned IDS_WAVE_FILTER = 47927;
constexpr unsigned IDS_PATTERN_TOO_LARGE = 48141;
constexpr unsigned IDS_PATTERN_SIZE = 58069;
constexpr unsigned IDS_LAYER_FLOATING = 47936;
constexpr unsigned IDS_UNDO_LAYER_RESIZE = 47939;
constexpr unsigned IDS_UNDO_ANCHOR = 47940;
constexpr unsigned IDS_UNDO_RESTORE_FLOATING = 47941;
constexpr unsigned IDS_UNDO_STORE_FLOATING = 47942;
constexpr unsigned IDS_UNDO_LAYER_APPLY_MASK = 47943;
constexpr unsigned IDS_UNDO_ADD_LAYER_MASK = 47944;
constexpr unsigned IDS_LAYER_NUMBERED = 47947;
constexpr unsigned IDS_UNDO_LAYER_ALPHA_TO_SELECT = 47956;
constexpr unsigned IDS_UNDO_LAYER_MASK_TO_SELECT = 47957;
constexpr unsigned IDS_UNDO_LAYER_MOVE = 47960;
constexpr unsigned IDS_LAYER_LOCKED_NO_MOVE = 47994;
// Unlike the effects below, where one string serves as both undo label and layer name, the drop
// shadow has a second string for its undo step, IDS_UNDO_DROP_SHADOW (43695). Changing one leaves
// the other as it was.
constexpr unsigned IDS_LAYER_DROP_SHADOW = 48066;
// The layer-style effects: their undo labels, which also name their layers.
constexpr unsigned IDS_UNDO_CLEAR = 48067;
// The effect ids have holes that other strings fill: 48069 to 48071 are effects, 48073 is a
// message about alpha, and 48075 is an effect again. An effect number cannot be added to this id.
constexpr unsigned IDS_EFFECT_FUZZY_BORDER = 48069;
constexpr unsigned IDS_EFFECT_GLOW = 48070;
constexpr unsigned IDS_EFFECT_NEON = 48071;
constexpr unsigned IDS_STYLE_NEEDS_ALPHA = 48073;
constexpr unsigned IDS_EFFECT_3D_BORDER = 48075;
constexpr unsigned IDS_BORDER_BACKGROUND = 99;
constexpr unsigned IDS_PASTE_FAILED = 48110;
constexpr unsigned IDS_LAYER_ANCHORED = 48145;
constexpr unsigned IDS_UNDO_DELETE_CHANNEL = 1070;
constexpr unsigned IDS_UNDO_ADD_CHANNEL = 1071;
constexpr unsigned IDS_UNDO_MOVE_CHANNEL = 1072;
constexpr unsigned IDS_UNDO_SWITCH_OPTIMIZED = 43680;
constexpr unsigned IDS_UNDO_SWITCH_IMAGE = 43681;
// The three switch labels are 43680, 43681 and 43692, so a view mode counted from 0 gives the
// right label for the first two only. Adding 2 lands on 43682, which no constant here names.
constexpr unsigned IDS_UNDO_SWITCH_IMAGE_MAP = 43692;
// Save and Save As by the view mode.
constexpr unsigned IDS_SAVE_CANVAS = 65077;
// Here the "as" text lies two after its plain form, 65077 and 65079, while for the image, the
// optimized image and the image map it lies one after. Adding 1 to the plain id would therefore
// fail for the canvas alone.
constexpr unsigned IDS_SAVE_CANVAS_AS = 65079;
constexpr unsigned IDS_SAVE_IMAGE = 65080;
constexpr unsigned IDS_SAVE_IMAGE_AS = 65081;
constexpr unsigned IDS_SAVE_OPTIMIZED_IMAGE = 65082;
constexpr unsigned IDS_SAVE_OPTIMIZED_IMAGE_AS = 65083;
constexpr unsigned IDS_SAVE_IMAGE_MAP = 65091;
constexpr unsigned IDS_SAVE_IMAGE_MAP_AS = 65092;
constexpr unsigned IDS_UNDO_EXTRACT_SELECTION = 47945;
constexpr unsigned IDS_LAYER_ALREADY_BOTTOM = 47949;
constexpr unsigned IDS_LAYER_ALREADY_TOP = 47950;
constexpr unsigned IDS_UNDO_LAYER_REPOSITION = 47951;
constexpr unsigned IDS_LAYER_NO_ALPHA_UP = 47952;
constexpr unsigned IDS_UNDO_DUPLICATE_LAYER = 47953;
constexpr unsigned IDS_UNDO_LAYER_RENAME = 47958;
constexpr unsigned IDS_UNDO_GUIDES = 47959;
constexpr unsigned IDS_LAYER_FLOATING_SELECTION = 47961;
constexpr unsigned IDS_UNDO_RESOLUTION = 47976;
constexpr unsigned IDS_UNDO_FLOAT_LAYER = 47978;
constexpr unsigned IDS_UNDO_MERGE = 47979;
constexpr unsigned IDS_LAYER_MERGED = 48146;
constexpr unsigned IDS_UNDO_DELETE_TRANSPARENCY = 48147;
constexpr unsigned IDS_UNDO_CANVAS_SIZE = 53033;
constexpr unsigned IDS_UNDO_CROP = 1025;
constexpr unsigned IDS_UNDO_SCALE = 1026;
constexpr unsigned IDS_UNDO_CURVE = 1076;
constexpr unsigned IDS_UNDO_COLOR_BALANCE = 43858;
constexpr unsigned IDS_UNDO_HUE_SATURATION = 43683;
constexpr unsigned IDS_UNDO_POSTERIZE = 43686;
constexpr unsigned IDS_UNDO_THRESHOLD = 58008;
constexpr unsigned IDS_UNDO_TRIM = 58052;
constexpr unsigned IDS_UNDO_GRADIENT = 58068;
// MakeWebTile pushes this label once, after the new pixels are complete in their own buffer and
// before the first row is written back, so the step is recorded while the image still has its old
// pixels. A null image, an empty rectangle or a failed allocation returns earlier and adds no
// step.
constexpr unsigned IDS_UNDO_TILE = 8639;
// The Web Tile command and the lens-flare tool, with their prompts (status text, then tip).
constexpr unsigned ID_WEB_TILE = 8717;
constexpr unsigned ID_LENS_FLARE_TOOL = 8857;
// The editing view's colour, adjustment and display commands.
constexpr unsigned ID_FOREGROUND_COLOR = 10803;
constexpr unsigned ID_BACKGROUND_COLOR = 10804;
constexpr unsigned ID_CURVES = 8696;
constexpr unsigned ID_THRESHOLD = 43714;
constexpr unsigned ID_HISTOGRAM = 8757;
constexpr unsigned ID_LEVELS = 8698;
constexpr unsigned ID_COLOR_BALANCE = 8700;
constexpr unsigned ID_HUE_SATURATION = 8705;
constexpr unsigned ID_BRIGHTNESS_CONTRAST = 8704;
constexpr unsigned ID_POSTERIZE = 8729;
constexpr unsigned ID_COLOR_CAST = 8830;
constexpr unsigned ID_VIEW_GRID = 43824;
constexpr unsigned ID_VIEW_IMAGE_TOOLBAR = 43737;
constexpr unsigned IDS_UNDO_COLOR_CAST = 48041;
constexpr unsigned IDS_UNDO_RED_EYE = 711;
constexpr unsigned IDS_TRIM_FAILED = 58051;
constexpr unsigned IDS_FLATTEN_FIRST = 47964;
constexpr unsigned IDS_UNDO_ROUND_CORNER = 48068;
// Text layers turned into image layers.
constexpr unsigned IDS_TEXT_LAYER_QUESTION = 48056;
constexpr unsigned IDS_UNDO_TEXT_TO_IMAGE = 48090;
// Text layers made and edited.
constexpr unsigned IDS_TEXT_LAYER_NAME = 47963;
constexpr unsigned IDS_UNDO_TEXT = 58074;
constexpr unsigned ID_EDIT_TEXT = 43794;
constexpr unsigned ID_IMAGE_LAYER = 8872;
constexpr unsigned IDS_UNDO_DROP_SHADOW = 43695;
constexpr unsigned IDS_UNDO_BRIGHTNESS_CONTRAST = 43689;
constexpr unsigned IDS_UNDO_LEVEL = 1075;
// The channel lists of the adjustment dialogs.
constexpr unsigned IDS_CHANNEL_RED = 64439;
constexpr unsigned IDS_CHANNEL_GREEN = 64440;
constexpr unsigned IDS_CHANNEL_BLUE = 64441;
// The composite entry follows the three single channels, so 64439 + n gives red, green, blue and
// RGB for n from 0 to 3. A dialog that lists the composite first has to map its position to the
// id.
constexpr unsigned IDS_CHANNEL_RGB = 64442;
// 64443 is skipped, so alpha is the first id plus 5, not plus 4. The id after it, 64445, is
// already the question about animated GIFs, which a loop running one too far would load as a
// channel name.
constexpr unsigned IDS_CHANNEL_ALPHA = 64444;
constexpr unsigned IDS_UNDO_DESATURATE = 1079;
constexpr unsigned IDS_UNDO_OLD_PHOTO = 48048;
constexpr unsigned IDS_UNDO_FLARE = 48063;
constexpr unsigned IDS_UNDO_LIGHTING = 48064;
constexpr unsigned IDS_FILL_FLASH = 48047;
constexpr unsigned IDS_BACKLIGHTING_PROMPT = 48049;
constexpr unsigned IDS_FILL_FLASH_PROMPT = 48050;
// Names of the canvas anchors, one per anchor value from this id on.
constexpr unsigned IDS_ANCHOR_FIRST = 65348;
// 61697 and 61698 are 0xF101 and 0xF102, the ids MFC itself uses when a document cannot be opened
// or saved. Strings stored here therefore also appear in messages the framework raises without a
// call from this program.
constexpr unsigned IDS_OPEN_FAILED = 61697;
constexpr unsigned IDS_SAVE_FAILED = 61698;
constexpr unsigned IDS_SAVE_IMAGE_PROMPT = 65090;
constexpr unsigned IDS_PALETTE_FAILED = 65228;
constexpr unsigned IDS_SELECTED_IMAGE_FAILED = 64430;
constexpr unsigned IDS_ANIMATED_GIF_QUESTION = 64445;
constexpr unsigned IDS_INVALID_VKA = 65445;

// Dialogs: units of sizes and resolutions, and the New Image dialog.
constexpr unsigned IDS_UNIT_PIXELS = 54012;
// The units are not one run. 54014, the next number after percent, is IDS_MATTE_NONE, and inches
// start at 54018, so a unit list has to name each id rather than count on from pixels.
constexpr unsigned IDS_UNIT_PERCENT = 54013;
constexpr unsigned IDS_UNIT_INCHES = 54018;
constexpr unsigned IDS_UNIT_CM = 54019;
constexpr unsigned IDS_UNIT_DEGREES = 47929;
constexpr unsigned IDS_UNIT_PIXELS_PER_INCH = 54020;
constexpr unsigned IDS_UNIT_PIXELS_PER_CM = 54021;
constexpr unsigned IDS_NEW_LAYER = 37904;
constexpr unsigned IDS_NO_ZERO_SIZE = 42796;

// The colour table's "More >" menu.
constexpr unsigned IDS_MENU_UNDO = 310;
// The three counts halve as the id rises, so a count can be had as 128 >> (id - 10125): 10126
// gives 64 and 10127 gives 32. A new count placed between them would break that pattern.
constexpr unsigned IDS_128_COLORS = 10125;
constexpr unsigned IDS_64_COLORS = 10126;
constexpr unsigned IDS_32_COLORS = 10127;
constexpr unsigned IDS_SELECT_ALL_COLORS = 47904;
constexpr unsigned IDS_SELECT_WEB_SAFE = 47905;
constexpr unsigned IDS_SELECT_NON_WEB_SAFE = 47906;
constexpr unsigned IDS_DESELECT_ALL = 47907;
constexpr unsigned IDS_LOAD_COLOR_TABLE = 47908;
constexpr unsigned IDS_SAVE_COLOR_TABLE = 47909;
constexpr unsigned IDS_SORT_POPULARITY = 50233;
constexpr unsigned IDS_SORT_HUE = 50234;
constexpr unsigned IDS_SORT_LUMINANCE = 50235;

// Windows and templates.
constexpr unsigned IDR_MAINFRAME = 800;
// The id 10186 lies outside the range of the main frame, whose id is 800 for both its window
// resources and its title string.
constexpr unsigned IDR_IMAGETYPE = 10186;
constexpr unsigned ID_MDI_TAB_CONTROL = 42;
constexpr unsigned ID_DOCUMENT_STATUS_BAR = 43030;

// Commands of the application object.
constexpr unsigned ID_APP_ABOUT = 57664;
constexpr unsigned ID_DUPLICATE_CANVAS = 43731;
constexpr unsigned ID_SUPPORT_PAGE = 8736;
constexpr unsigned ID_SAMPLES_PAGE = 8738;
constexpr unsigned ID_CHECK_UPDATE = 8788;
constexpr unsigned ID_FILE_NEW_IMAGE = 43787;
constexpr unsigned ID_PASTE_AS_NEW_IMAGE = 8875;
constexpr unsigned ID_FIX_ASSOCIATIONS = 32792;
constexpr unsigned ID_SAVE_ALL = 42865;

// Layer commands of the document.
constexpr unsigned ID_LAYER_NEW = 43734;
constexpr unsigned ID_LAYER_DELETE = 43753;
constexpr unsigned ID_LAYER_DUPLICATE = 43816;
// 8809 lies inside the mask commands, between hiding all (8808) and using the transparency (8810).
// A command range from 8808 to 8814 would take in renaming along with the six mask commands.
constexpr unsigned ID_LAYER_RENAME = 8809;
constexpr unsigned ID_LAYER_LOCATION = 43750;
constexpr unsigned ID_LAYER_MERGE_ALL = 43744;
constexpr unsigned ID_LAYER_MERGE_VISIBLE = 8799;
constexpr unsigned ID_LAYER_MERGE_LINKED = 8873;
constexpr unsigned ID_LAYER_MERGE_DOWN = 8798;
// The four stacking commands are numbered 43746 to 43749 in the order top, bottom, up, down, while
// they are listed here as top, up, bottom, down. Code that computes a direction from the id has to
// follow the numbers: 43747 is the bottom, not one step up.
constexpr unsigned ID_LAYER_BRING_TO_TOP = 43746;
constexpr unsigned ID_LAYER_MOVE_UP = 43748;
constexpr unsigned ID_LAYER_BRING_TO_BOTTOM = 43747;
constexpr unsigned ID_LAYER_MOVE_DOWN = 43749;
constexpr unsigned ID_LAYER_ANCHOR = 10867;
constexpr unsigned ID_LAYER_SELECT_TRANSPARENCY = 8662;
constexpr unsigned ID_LAYER_DELETE_TRANSPARENCY = 8766;
constexpr unsigned ID_LAYER_REVEAL_ALL = 8811;
constexpr unsigned ID_LAYER_HIDE_ALL = 8808;
constexpr unsigned ID_LAYER_USE_TRANSPARENCY = 8810;
constexpr unsigned ID_LAYER_DELETE_MASK = 8812;
constexpr unsigned ID_LAYER_APPLY_MASK = 8813;
constexpr unsigned ID_LAYER_SELECT_MASK = 8814;

// Zoom commands of the editing view: magnify by id - 42803, reduce by id - 42884.
constexpr unsigned ID_VIEW_ACTUAL_PIXEL = 42802;
// Taken through the magnify formula this id would give 42804 - 42803 = 1, a factor that changes
// nothing. It is therefore left out of the range below and has to be handled as a command of its
// own, as does zooming out at 42885.
constexpr unsigned ID_VIEW_ZOOM_IN = 42804;
constexpr unsigned ID_VIEW_MAGNIFY_FIRST = 42805;
// The range includes both ends: 42805 gives a factor of 2 and this id gives 16. Moving either end
// without changing the subtracted number shifts every factor between them.
constexpr unsigned ID_VIEW_MAGNIFY_LAST = 42819;
constexpr unsigned ID_VIEW_ZOOM_OUT = 42885;
constexpr unsigned ID_VIEW_REDUCE_FIRST = 42886;
// The reducing side mirrors the magnifying one but subtracts 42884: 42886 divides by 2 and 42900
// by 16. Using the other side's constant here would give 97 for 42900.
constexpr unsigned ID_VIEW_REDUCE_LAST = 42900;
constexpr unsigned ID_VIEW_FIT_TO_WINDOW = 43679;
constexpr unsigned ID_VIEW_LARGE_SIZE = 43827;

// The editing view's scrolling keys, guides and rulers, context menu popups and painting-tool
// option commands.
constexpr unsigned ID_SCROLL_HOME = 10899;
constexpr unsigned ID_SCROLL_END = 10900;
// The only scrolling command outside 10899 to 10906; 10901, where it would fall in order, is not
// used here. A handler for that range needs this id added separately, or page up does nothing
// while the other keys work.
constexpr unsigned ID_SCROLL_PAGE_UP = 8876;
constexpr unsigned ID_SCROLL_PAGE_DOWN = 10902;
constexpr unsigned ID_SCROLL_TEN_LINES_UP = 10903;
constexpr unsigned ID_SCROLL_TEN_LINES_DOWN = 10904;
constexpr unsigned ID_SCROLL_PAGE_LEFT = 10905;
constexpr unsigned ID_SCROLL_PAGE_RIGHT = 10906;
constexpr unsigned ID_VIEW_GUIDES = 8815;
constexpr unsigned ID_VIEW_SNAP_TO_GUIDES = 8816;
constexpr unsigned ID_VIEW_RULERS = 8796;
constexpr unsigned IDS_MENU_SELECT = 30236;
constexpr unsigned IDS_MENU_ZOOM = 30241;
constexpr unsigned ID_TOOL_OPTIONS = 8666;
constexpr unsigned ID_BLUR_SHARPEN_SMUDGE_OPTIONS = 8663;
constexpr unsigned ID_DODGE_BURN_OPTIONS = 8664;
constexpr unsigned ID_TOLERANCE = 8777;
constexpr unsigned ID_SET_TOLERANCE_ZERO = 8778;
constexpr unsigned ID_PICK_COLOR_ONCE = 10884;
constexpr unsigned ID_START_NEW_TEXT = 1000;

// The editing view's status panes and printing.
constexpr unsigned IDS_STATUS_IMAGE = 37314;
constexpr unsigned IDS_ORIGINAL_SIZE = 42906;
constexpr unsigned ID_FILE_PRINT = 57607;
// Printing, direct printing and the preview are MFC's standard commands 0xE107 to 0xE109. The
// framework's own menu and view handling refers to these numbers, so they are not free to change.
constexpr unsigned ID_FILE_PRINT_DIRECT = 57608;
constexpr unsigned ID_FILE_PRINT_PREVIEW = 57609;
// Units of the size texts.
constexpr unsigned IDS_UNIT_KB = 65491;
// Bytes come second, after kilobytes: 65491 + n gives KB, bytes, MB and GB. Code that divides a
// size by 1024 in a loop cannot use the number of divisions as the offset, since 0 divisions would
// show KB.
constexpr unsigned IDS_UNIT_BYTES = 65492;
constexpr unsigned IDS_UNIT_MB = 65493;
constexpr unsigned IDS_UNIT_GB = 65494;

// Filter commands: undo texts, failure messages, the value dialogs' titles and labels.
constexpr unsigned IDS_UNDO_BLACK_AND_WHITE = 1005;
constexpr unsigned IDS_UNDO_INVERT = 1006;
constexpr unsigned IDS_UNDO_FILTER = 1010;
constexpr unsigned IDS_UNDO_BLUR = 1034;
constexpr unsigned IDS_UNDO_AUTO_CONTRAST = 1031;
constexpr unsigned IDS_UNDO_EQUALIZE = 1032;
constexpr unsigned IDS_UNDO_REDUCE_NOISE = 58009;
constexpr unsigned IDS_UNDO_DESPECKLE = 1033;
constexpr unsigned IDS_UNDO_NOISE = 1017;
constexpr unsigned IDS_UNDO_MOTION_BLUR = 43678;
constexpr unsigned IDS_GRAYSCALE_FAILED = 30200;
constexpr unsigned IDS_NEGATE_FAILED = 30207;
constexpr unsigned IDS_BLUR_FAILED = 271;
constexpr unsigned IDS_HORIZONTAL_EDGES_FAILED = 281;
constexpr unsigned IDS_VERTICAL_EDGES_FAILED = 282;
constexpr unsigned IDS_MEAN_FILTER_FAILED = 322;
constexpr unsigned IDS_AUTO_CONTRAST_FAILED = 326;
constexpr unsigned IDS_EQUALIZE_FAILED = 327;
constexpr unsigned IDS_REDUCE_NOISE_FAILED = 58020;
constexpr unsigned IDS_DESPECKLE_FAILED = 53032;
constexpr unsigned IDS_ADD_NOISE_FAILED = 280;
// A filter's title, undo label and failure message have to be matched by name. For charcoal they
// are 58043, 58045 and 58044, but for the wave 58027, 1048 and 58028, so no fixed distance leads
// from one to another.
constexpr unsigned IDS_TITLE_GAUSSIAN_BLUR = 58002;
constexpr unsigned IDS_TITLE_SHARPEN = 33018;
constexpr unsigned IDS_TITLE_UNSHARP_MASK = 58031;
constexpr unsigned IDS_TITLE_PINCH = 58038;
constexpr unsigned IDS_TITLE_SOLARIZE = 58039;
constexpr unsigned IDS_TITLE_DETECT_EDGES = 58033;
constexpr unsigned IDS_TITLE_CHARCOAL = 58043;
constexpr unsigned IDS_UNDO_GAUSSIAN_BLUR = 1035;
constexpr unsigned IDS_UNDO_SHARPEN = 1037;
constexpr unsigned IDS_UNDO_UNSHARP_MASK = 1039;
constexpr unsigned IDS_UNDO_PINCH = 58036;
constexpr unsigned IDS_UNDO_SOLARIZE = 58037;
constexpr unsigned IDS_UNDO_SHARPEN_EDGES = 58035;
constexpr unsigned IDS_UNDO_CHARCOAL = 58045;
constexpr unsigned IDS_SHARPEN_FAILED = 30212;
constexpr unsigned IDS_PINCH_FAILED = 58040;
constexpr unsigned IDS_SOLARIZE_FAILED = 58041;
constexpr unsigned IDS_DETECT_EDGES_FAILED = 58034;
constexpr unsigned IDS_CHARCOAL_FAILED = 58044;
// One emboss title stands beside two sets of other texts: the undo label 1038 with failure message
// 53029 for embossing edges, and 58007 with 58024 for plain embossing. The label and the message
// have to be taken from the same set.
constexpr unsigned IDS_TITLE_EMBOSS = 33025;
constexpr unsigned IDS_TITLE_TWIRL = 53030;
constexpr unsigned IDS_TITLE_SMOOTH = 58013;
constexpr unsigned IDS_TITLE_OIL_PAINT = 58019;
constexpr unsigned IDS_TITLE_MEDIAN = 33027;
constexpr unsigned IDS_TITLE_WAVE = 58027;
constexpr unsigned IDS_TITLE_WATERCOLOR = 58046;
constexpr unsigned IDS_UNDO_EMBOSS_EDGES = 1038;
constexpr unsigned IDS_UNDO_TWIRL = 1036;
constexpr unsigned IDS_UNDO_SMOOTH = 58011;
constexpr unsigned IDS_UNDO_OIL_PAINT = 58010;
constexpr unsigned IDS_UNDO_MEDIAN = 58015;
constexpr unsigned IDS_UNDO_WAVE = 1048;
constexpr unsigned IDS_UNDO_WATERCOLOR = 58048;
constexpr unsigned IDS_EMBOSS_EDGES_FAILED = 53029;
constexpr unsigned IDS_TWIRL_FAILED = 53031;
constexpr unsigned IDS_SMOOTH_FAILED = 58014;
constexpr unsigned IDS_OIL_PAINT_FAILED = 58018;
constexpr unsigned IDS_MEDIAN_FAILED = 283;
constexpr unsigned IDS_WAVE_FAILED = 58028;
constexpr unsigned IDS_WATERCOLOR_FAILED = 58047;
constexpr unsigned IDS_LABEL_RADIUS_REAL = 58003;
constexpr unsigned IDS_LABEL_AMOUNT_PERCENT = 58029;
constexpr unsigned IDS_LABEL_THRESHOLD = 58030;
constexpr unsigned IDS_LABEL_FACTOR = 58042;
constexpr unsigned IDS_LABEL_HEIGHT = 58006;
constexpr unsigned IDS_LABEL_ANGLE = 58005;
// A second radius label besides IDS_LABEL_RADIUS_REAL (58003). They are separate strings, and a
// dialog has to choose the one that fits the kind of number it accepts.
constexpr unsigned IDS_LABEL_RADIUS = 58012;
constexpr unsigned IDS_LABEL_WAVE_LENGTH = 58025;
constexpr unsigned IDS_LABEL_WAVE_AMPLITUDE = 58026;
constexpr unsigned IDS_LABEL_AMOUNT = 328;
constexpr unsigned IDS_UNDO_EMBOSS = 58007;
constexpr unsigned IDS_EMBOSS_FAILED = 58024;
constexpr unsigned IDS_UNDO_BUMP_MAP = 8702;
constexpr unsigned IDS_UNDO_TRANSFORM = 32951;

// The editing view's clipboard commands, their messages and undo labels.
constexpr unsigned ID_EDIT_CLEAR = 57632;
// Clear, copy, cut and paste carry MFC's standard values 0xE120, 0xE122, 0xE123 and 0xE125. The
// holes at 57633 and 57636 belong to the framework's clear-all and find commands and must not be
// given to new ones.
constexpr unsigned ID_EDIT_COPY = 57634;
constexpr unsigned ID_EDIT_CUT = 57635;
constexpr unsigned ID_EDIT_PASTE = 57637;
constexpr unsigned ID_COPY_MERGED = 8802;
constexpr unsigned ID_PASTE_INTO_SELECTION = 8803;
constexpr unsigned ID_PASTE_SAME_LOCATION = 8823;
constexpr unsigned IDS_COPY_FAILED = 30208;
constexpr unsigned IDS_CUT_FAILED = 50232;
constexpr unsigned IDS_UNDO_CUT_CLEAR = 1040;
constexpr unsigned IDS_UNDO_DELETE = 47977;
// Opening files and sending mail from the editor frame; the colour sheet.
constexpr unsigned IDS_GET_FILE_NAME = 559;
constexpr unsigned IDS_OPEN_IMAGE_FILTER = 30211;
constexpr unsigned IDS_SEND_MAIL_FAILED = 61842;
constexpr unsigned IDS_SAVE_BEFORE_MAIL = 57398;
constexpr unsigned IDS_SELECT_COLOR = 65240;
// MFC's standard open command, 0xE101. It differs from ID_OPEN_REQUESTED_FILE below, which is the
// program's own number, so the two can be routed to different handlers.
constexpr unsigned ID_FILE_OPEN = 57601;
constexpr unsigned ID_OPEN_REQUESTED_FILE = 42752;
// ---- file browser: shell items, list bases, context menus, file operations ----
constexpr unsigned IDS_FILE = 15;
constexpr unsigned IDS_DRIVE_NETWORK = 27;
constexpr unsigned IDS_DRIVE_CDROM = 35;
// Windows reports floppy drives and other removable drives with the same drive type, so that type
// alone cannot choose between this string and the removable one. The drive ids also follow no
// order that would match the system's type numbers.
constexpr unsigned IDS_DRIVE_FLOPPY = 43;
constexpr unsigned IDS_DRIVE_REMOVABLE = 54;
constexpr unsigned IDS_COLUMN_TYPE = 71;
constexpr unsigned IDS_COLUMN_TOTAL_SIZE = 78;
constexpr unsigned IDS_COLUMN_FREE_SPACE = 83;
constexpr unsigned IDS_COLUMN_SIZE = 88;
constexpr unsigned IDS_COLUMN_MODIFIED = 89;
constexpr unsigned IDS_DRIVE_LOCAL = 91;
constexpr unsigned IDS_DRIVE_RAM = 95;
constexpr unsigned IDS_STATUS_SELECTED = 123;
constexpr unsigned IDS_STATUS_OBJECTS = 124;
constexpr unsigned IDS_STATUS_UNSORTED = 125;
constexpr unsigned IDS_STATUS_SCANNING = 126;
constexpr unsigned IDS_COLUMN_NAME = 136;
constexpr unsigned IDS_SYSTEM_FOLDER = 141;
constexpr unsigned IDS_COLUMN_ATTRIBUTES = 669;
constexpr unsigned IDS_ASK_DELETE_FILE = 690;
constexpr unsigned IDS_ASK_DELETE_FOLDER = 691;
constexpr unsigned IDS_ASK_DELETE_ITEMS = 692;
constexpr unsigned IDS_EMPTY_VIEW = 43793;
// The highest id in the list. String ids and command ids are 16 bits wide in Windows, so no value
// may pass 65535; a larger one would be cut to its low 16 bits and name something else.
constexpr unsigned IDS_PAGE_NUMBER = 65499;
// ---- image maps ----
constexpr unsigned IDS_ENTER_URL = 74;
constexpr unsigned IDS_HTML_FILTER = 578;
// Eight texts with holes at 586, 587 and 589, so the id is not the first plus the type; the fourth
// text is 590, not 587. The last one, 594, is the same number as IDS_MATTE_OTHER below, so a
// change to that string shows in both places.
constexpr unsigned IDS_LINK_TYPE_FIRST = 584; // 584, 585, 588, 590-594
constexpr unsigned IDS_PATH_TYPE_FIRST = 30214; // to 30216
constexpr unsigned IDS_IMAGE_CODE_FILTER = 30233;
constexpr unsigned IDS_IMAGE_MAP_PANE = 37315;
// Seven consecutive texts, 57877 to 57883, so here the id is the first plus an index from 0 to 6.
constexpr unsigned IDS_COLOR_TYPE_FIRST = 57877; // to 57883
// Sixteen consecutive names, reached with an index from 0 to 15: index 15 gives 57907. An index
// has to be checked before it is added, as nothing in the number itself marks the end of the run.
constexpr unsigned IDS_COLOR_NAME_FIRST = 57892; // to 57907
constexpr unsigned IDS_SAVE_MAP_AS = 65087;
constexpr unsigned IDS_AREA_SETTINGS = 65093;
constexpr unsigned IDS_ASK_DELETE_AREA = 65182;
// 65230 is the auto-save folder's name, so the list jumps over it. Choice 0 is this id and choice
// n from 1 to 9 is 65230 + n: choice 1 gives 65231 and choice 9 gives 65239. Adding 1 to this id
// would show the folder name as an alignment.
constexpr unsigned IDS_ALIGN_NOT_SET = 65229; // then 65231-65239
constexpr unsigned IDS_GET_FILE_NAME_TITLE = 65224;
constexpr unsigned ID_SORT_BY_NAME = 41765;
constexpr unsigned ID_SORT_BY_DATE = 41766;
constexpr unsigned ID_SORT_BY_TYPE = 41767;
constexpr unsigned ID_SORT_BY_SIZE = 41768;
// Lies outside the four sort keys 41765 to 41768, so a range over the keys can treat them as one
// exclusive choice without taking in the reversed order.
constexpr unsigned ID_SORT_REVERSE = 41776;
constexpr unsigned ID_VIEW_LARGE_ICONS = 40965;
constexpr unsigned ID_VIEW_SMALL_ICONS = 40966;
constexpr unsigned ID_VIEW_LIST = 40967;
constexpr unsigned ID_VIEW_DETAILS = 40968;
constexpr unsigned ID_VIEW_LIST_VIEWS = 42800;
constexpr unsigned ID_EDIT_INVERT_SELECTION = 41074;
constexpr unsigned ID_PRINT_FILE_LIST = 43625;
constexpr unsigned ID_PRINT_FILE_LIST_PREVIEW = 43556;

// ---- adjustment dialogs and the dark room bar ----
constexpr unsigned IDS_RANGE_SHADOWS = 286;
// The three tonal ranges are scattered and not in tonal order: shadows 286, midtones 264,
// highlights 289. They have to be listed one by one, unlike the hue ranges below.
constexpr unsigned IDS_RANGE_MIDTONES = 264;
constexpr unsigned IDS_RANGE_HIGHLIGHTS = 289;
// The hue ranges are consecutive, with the master first and then the colours in order around the
// colour circle. Range n is 11009 + n: 0 is the master, 3 gives 11012, the greens, and 6 the
// magentas.
constexpr unsigned IDS_HUE_RANGE_MASTER = 11009;
constexpr unsigned IDS_HUE_RANGE_REDS = 11010;
constexpr unsigned IDS_HUE_RANGE_YELLOWS = 11011;
constexpr unsigned IDS_HUE_RANGE_GREENS = 11012;
constexpr unsigned IDS_HUE_RANGE_CYAN = 11013;
constexpr unsigned IDS_HUE_RANGE_BLUES = 11014;
constexpr unsigned IDS_HUE_RANGE_MAGENTAS = 11015;
constexpr unsigned IDS_CURVES_FILTER = 43571;
constexpr unsigned IDS_LEVELS_FILTER = 43573;
constexpr unsigned IDS_TIP_REDUCE_NOISE = 48010;
constexpr unsigned IDS_TIP_AUTO_LEVEL = 48011;
constexpr unsigned IDS_TIP_AUTO_CONTRAST = 48012;
constexpr unsigned IDS_TIP_COLOR_CAST = 48013;
constexpr unsigned IDS_TIP_PREVIEW_NOW = 48015;
constexpr unsigned IDS_TIP_BLACK_WHITE = 48016;
constexpr unsigned IDS_TIP_SMART_SHARPEN = 48017;
constexpr unsigned IDS_TIP_OLD_PHOTO = 48018;
constexpr unsigned IDS_TIP_EQUALIZE = 48019;
constexpr unsigned IDS_TIP_UNDO_ADJUSTMENT = 48020;
constexpr unsigned IDS_TIP_CYAN_RED_BAR = 48021;
constexpr unsigned IDS_TIP_MAGENTA_GREEN_BAR = 48022;
constexpr unsigned IDS_TIP_YELLOW_BLUE_BAR = 48023;
// The tip of a spin control lies at a different distance from its bar's tip in each group: 3 for
// the colour balance and hue bars, 2 for brightness and contrast, 4 for backlighting and fill
// flash. A shared offset would show the wrong tip.
constexpr unsigned IDS_TIP_CYAN_RED_SPIN = 48024;
constexpr unsigned IDS_TIP_MAGENTA_GREEN_SPIN = 48025;
constexpr unsigned IDS_TIP_YELLOW_BLUE_SPIN = 48026;
constexpr unsigned IDS_TIP_HUE_BAR = 48027;
constexpr unsigned IDS_TIP_SATURATION_BAR = 48028;
constexpr unsigned IDS_TIP_LUMINOSITY_BAR = 48029;
constexpr unsigned IDS_TIP_HUE_SPIN = 48030;
constexpr unsigned IDS_TIP_SATURATION_SPIN = 48031;
constexpr unsigned IDS_TIP_LUMINOSITY_SPIN = 48032;
constexpr unsigned IDS_TIP_BRIGHTNESS_BAR = 48033;
constexpr unsigned IDS_TIP_CONTRAST_BAR = 48034;
constexpr unsigned IDS_TIP_BRIGHTNESS_SPIN = 48035;
constexpr unsigned IDS_TIP_CONTRAST_SPIN = 48036;
constexpr unsigned IDS_TIP_BALANCE_RANGE = 48037;
constexpr unsigned IDS_TIP_BACKLIGHTING_BAR = 48038;
constexpr unsigned IDS_TIP_FILL_FLASH_BAR = 48039;
constexpr unsigned IDS_TIP_INTERACTIVE = 48040;
constexpr unsigned IDS_TIP_BACKLIGHTING_SPIN = 48042;
constexpr unsigned IDS_TIP_FILL_FLASH_SPIN = 48043;
constexpr unsigned IDS_DARKER_FORMAT = 48044;
constexpr unsigned IDS_LIGHTER_FORMAT = 48045;
constexpr unsigned IDS_BACKLIGHTING = 48046;
constexpr unsigned IDS_ENTER_INTEGER = 61712;
constexpr unsigned IDS_ENTER_INTEGER_RANGE = 61715;

// ---- layer location, image information and text dialogs ----
constexpr unsigned IDS_NONE = 679;
constexpr unsigned IDS_YES = 57374;
constexpr unsigned IDS_FLOATING_TEXT = 30036;
constexpr unsigned IDS_FLOATING_IMAGE = 30218;
constexpr unsigned IDS_ENTER_THE_TEXT = 43065;

// ---- master palette dialog and colour table ----
constexpr unsigned IDS_LOAD_WEB_SAFE_TABLE = 47910;
constexpr unsigned IDS_UNDO_FAILED = 30204;
// ---- open-file dialog with preview ----
constexpr unsigned IDC_PLACE_HISTORY = 4097;
// The captions do not follow the order of the buttons. Adding 10 turns 4097 into the history
// caption 4107, but 4098 into 4108, which is the desktop; My Documents is 4109. Each button needs
// its caption named, and IDC_PLACE_PRODUCT has none among the captions below.
constexpr unsigned IDC_PLACE_MY_DOCUMENTS = 4098;
constexpr unsigned IDC_PLACE_DESKTOP = 4099;
constexpr unsigned IDC_PLACE_FAVORITES = 4100;
constexpr unsigned IDC_PLACE_PRODUCT = 4101;
constexpr unsigned IDC_PREVIEW_CHECK = 4102;
constexpr unsigned IDS_PLACE_HISTORY = 4107;
constexpr unsigned IDS_PLACE_DESKTOP = 4108;
constexpr unsigned IDS_PLACE_MY_DOCUMENTS = 4109;
constexpr unsigned IDS_PLACE_FAVORITES = 4110;
// ---- save image, save options and Save As dialogs ----
constexpr unsigned IDS_SAVE_AS_FILTERS = 330;
constexpr unsigned IDS_PREVIEW_OPTIMIZED_FAILED = 30030;
constexpr unsigned IDS_MATTE_NONE = 54014;
constexpr unsigned IDS_USE_FOREGROUND_COLOR = 58070;
constexpr unsigned IDS_USE_BACKGROUND_COLOR = 58071;
constexpr unsigned IDS_UPPER_LEFT_CORNER_COLOR = 47922;
constexpr unsigned IDS_MATTE_OTHER = 594;

// ---- optimized export ----
constexpr unsigned IDS_UNTITLED = 79;
constexpr unsigned IDS_ALL_FILES_FILTER = 555;
// One of three similar texts: this one for the optimized export, 65087 (IDS_SAVE_MAP_AS) in the
// image map group, and 65092 (IDS_SAVE_IMAGE_MAP_AS) among the save commands chosen by view mode.
constexpr unsigned IDS_SAVE_OPTIMIZED_AS_TITLE = 65088;

// ---- optimize preview view ----
constexpr unsigned IDS_OPTIMIZED_VIEW = 37317;
constexpr unsigned IDS_OPTIMIZED_SIZE = 42907;

// ---- reloading a document ----
constexpr unsigned IDS_RELOAD_FAILED = 61704;

} // namespace engine::res
