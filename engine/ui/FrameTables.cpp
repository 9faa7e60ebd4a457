// The editor frame's command tables.
#include "engine/res/resource.h"
#include "engine/ui/FrameCommands.h"

#include "engine/core/Utilities.h"
#include "platform/profile.h"

#include <Qt>

namespace engine {

namespace {

// One-letter names keep the key tables readable: "|" joins modifiers and a key into one
// QKeyCombination, so C | S | Qt::Key_M is Ctrl+Shift+M.
constexpr auto C = Qt::ControlModifier;
constexpr auto S = Qt::ShiftModifier;
constexpr auto A = Qt::AltModifier;
// The keypad modifier makes a keypad key a combination of its own: in kDocumentKeys, K with Plus
// sends 43526 while C with Plus sends 42804. Ctrl with the keypad's Plus therefore needs its own
// row (C | K) to send 42804 as well.
constexpr auto K = Qt::KeypadModifier;

// Each row here appears again in kDocumentKeys with the same command, because AcceleratorTable
// returns one table or the other and never joins them. A change to a shared key has to be made in
// both. Two keys may send one command, as Ctrl+C and Ctrl+Insert do with 57634.
constexpr Accelerator kMainKeys[] = {
    { C | Qt::Key_C, 57634 },
    { C | Qt::Key_L, 8875 },
    { C | S | Qt::Key_M, 43547 },
    { C | Qt::Key_N, 43787 },
    { C | Qt::Key_O, 57601 },
    { K | Qt::Key_Plus, 43526 },
    { QKeyCombination(Qt::Key_Delete), 57632 },
    { S | Qt::Key_F10, 43027 },
    { QKeyCombination(Qt::Key_F2), 43024 },
    { A | Qt::Key_F4, 41028 },
    { QKeyCombination(Qt::Key_F5), 40998 },
    { C | Qt::Key_Insert, 57634 },
    { S | Qt::Key_Insert, 57637 },
    { A | Qt::Key_Left, 43415 },
    { A | Qt::Key_Right, 43416 },
    { K | Qt::Key_Minus, 43527 },
    { C | Qt::Key_X, 57635 },
};

// Ctrl+Shift+E goes to Reduce Noise, whose menu item names that key; no handler would take the
// command id the key used to send.
constexpr Accelerator kDocumentKeys[] = {
    { C | Qt::Key_Plus, 42804 }, { C | Qt::Key_Minus, 42885 }, { C | Qt::Key_A, 43777 }, { S | Qt::Key_A, 8769 },
    { C | S | Qt::Key_A, 8794 }, { C | Qt::Key_B, 8731 }, { S | Qt::Key_B, 10804 }, { C | S | Qt::Key_B, 8741 },
    { C | Qt::Key_C, 57634 }, { S | Qt::Key_C, 10879 }, { C | S | Qt::Key_C, 8802 }, { C | Qt::Key_D, 43740 },
    { S | Qt::Key_D, 11003 }, { C | S | Qt::Key_D, 8815 }, { S | Qt::Key_E, 42982 }, { C | S | Qt::Key_E, 43717 },
    { C | Qt::Key_F, 8657 }, { S | Qt::Key_F, 10803 }, { C | S | Qt::Key_F, 8740 }, { C | Qt::Key_G, 10867 },
    { S | Qt::Key_G, 10806 }, { C | S | Qt::Key_G, 43744 }, { C | Qt::Key_H, 8656 }, { S | Qt::Key_H, 8734 },
    { C | S | Qt::Key_H, 8828 }, { C | Qt::Key_I, 43825 }, { S | Qt::Key_I, 43649 }, { C | S | Qt::Key_I, 43642 },
    { S | Qt::Key_J, 43648 }, { C | S | Qt::Key_J, 10884 }, { S | Qt::Key_K, 43644 }, { C | Qt::Key_L, 8875 },
    { S | Qt::Key_L, 43647 }, { C | Qt::Key_M, 43798 }, { S | Qt::Key_M, 10872 }, { C | S | Qt::Key_M, 43547 },
    { C | Qt::Key_N, 43787 }, { S | Qt::Key_N, 8667 }, { C | S | Qt::Key_N, 42802 }, { C | Qt::Key_O, 57601 },
    { S | Qt::Key_O, 43640 }, { C | S | Qt::Key_O, 43394 }, { C | Qt::Key_P, 57607 }, { S | Qt::Key_P, 10860 },
    { C | S | Qt::Key_P, 41063 }, { C | Qt::Key_Q, 8786 }, { S | Qt::Key_Q, 10869 }, { S | Qt::Key_R, 43646 },
    { C | S | Qt::Key_R, 43019 }, { C | Qt::Key_S, 57603 }, { S | Qt::Key_S, 8661 }, { C | S | Qt::Key_S, 41062 },
    { C | Qt::Key_T, 8662 }, { S | Qt::Key_T, 43693 }, { C | S | Qt::Key_T, 8742 }, { S | Qt::Key_U, 11002 },
    { C | S | Qt::Key_U, 43709 }, { C | Qt::Key_V, 57637 }, { S | Qt::Key_V, 43637 }, { C | S | Qt::Key_V, 43784 },
    { K | Qt::Key_Plus, 43526 }, { C | K | Qt::Key_Plus, 42804 }, { QKeyCombination(Qt::Key_Delete), 57632 },
    { QKeyCombination(Qt::Key_End), 10900 }, { QKeyCombination(Qt::Key_F1), 57666 }, { S | Qt::Key_F10, 43027 },
    { QKeyCombination(Qt::Key_F2), 43024 }, { A | Qt::Key_F4, 41028 }, { QKeyCombination(Qt::Key_F5), 40998 },
    { QKeyCombination(Qt::Key_Home), 10899 }, { C | Qt::Key_Insert, 57634 }, { S | Qt::Key_Insert, 57637 },
    { A | Qt::Key_Left, 43415 }, { K | Qt::Key_Asterisk, 43529 }, { QKeyCombination(Qt::Key_PageDown), 10902 },
    { C | Qt::Key_PageDown, 10906 }, { S | Qt::Key_PageDown, 10904 }, { QKeyCombination(Qt::Key_PageUp), 8876 },
    { C | Qt::Key_PageUp, 10905 }, { S | Qt::Key_PageUp, 10903 }, { A | Qt::Key_Right, 43416 },
    { K | Qt::Key_Minus, 43527 }, { C | K | Qt::Key_Minus, 42885 }, { C | Qt::Key_W, 8764 }, { S | Qt::Key_W, 10855 },
    { C | S | Qt::Key_W, 43679 }, { C | Qt::Key_X, 57635 }, { S | Qt::Key_X, 43638 }, { C | S | Qt::Key_X, 43799 },
    { C | Qt::Key_Y, 57644 }, { S | Qt::Key_Y, 32856 }, { C | S | Qt::Key_Y, 43800 }, { C | Qt::Key_Z, 57643 },
    { S | Qt::Key_Z, 43643 },
};

// A separator row has an empty label and this value in the command's place; the short name keeps
// the rows on one line.
constexpr unsigned SEP = kMenuSeparator;

// The menu tree is written flat: the first number is the depth, and a row belongs to the nearest
// row above it that is one level less deep. A row with command 0 opens a submenu, so "&Import" (1,
// 0) holds the two rows of depth 2 after it. Moving a row can therefore change its parent. The key
// named after a tab is label text; editing it leaves the accelerator tables as they are.
constexpr MenuLine kMainMenu[] = {
    { 0, "&File", 0 },
    { 1, "&New...\tCtrl+N", 43787 },
    { 1, "&Open...\tCtrl+O", 57601 },
    { 1, "C&lipboard\tCtrl+L", 8875 },
    { 1, "&Import", 0 },
    { 2, "S&elect Source...", 32771 },
    { 2, "A&cquire...", 32772 },
    { 1, "&Delete\tDel", 57632 },
    { 1, "", SEP },
    { 1, "P&references", 0 },
    { 2, "P&references...", 41049 },
    { 2, "Assoc&iations...", 32792 },
    { 1, "", SEP },
    { 1, "Recent &Files", 57616 },
    { 1, "", SEP },
    { 1, "E&xit", 41028 },
    { 0, "&Edit", 0 },
    { 1, "Cu&t\tCtrl+X", 57635 },
    { 1, "&Copy\tCtrl+C", 57634 },
    { 1, "&Paste\tCtrl+V", 57637 },
    { 1, "&Delete\tDel", 57632 },
    { 1, "", SEP },
    { 1, "Select &All\tCtrl+A", 57642 },
    { 1, "&Invert Selection", 41074 },
    { 0, "&View", 0 },
    { 1, "&Shortcuts", 43738 },
    { 1, "St&atusbar", 43751 },
    { 1, "&Tab Views", 43862 },
    { 1, "", SEP },
    { 1, "&Refresh\tF5", 40998 },
    { 1, "", SEP },
    { 1, "&File Browser", 43385 },
    { 1, "File List", 43393 },
    { 1, "List Views", 42800 },
    { 1, "Single Clic&k and Open", 42963 },
    { 1, "", SEP },
    { 1, "Toggle Tray Icon", 10782 },
    { 1, "Close", 57665 },
    { 0, "&Help", 0 },
    { 1, "&Contents\tF1", 57670 },
    { 1, "S&upport Page", 8736 },
    { 1, "Check Update...", 8788 },
    { 1, "&Korvelline Home Page", 41012 },
    { 1, "", SEP },
    { 1, "&About Image Quillory", 57664 },
};

// This table is complete in itself and does not build on kMainMenu: shared items such as Open
// (57601) and Exit (41028) are written out in both, so a change to one of them belongs in both
// tables. The Layers commands are likewise repeated in kLayerMenu with the same numbers.
constexpr MenuLine kDocumentMenu[] = {
    { 0, "&File", 0 },
    { 1, "&New...\tCtrl+N", 43787 },
    { 1, "&Open...\tCtrl+O", 57601 },
    { 1, "C&lipboard\tCtrl+L", 8875 },
    { 1, "Reloa&d", 36999 },
    { 1, "&Close", 43394 },
    { 1, "Close A&ll", 43396 },
    { 1, "", SEP },
    { 1, "&Save\tCtrl+S", 57603 },
    { 1, "Save &As...", 57604 },
    { 1, "Save A&ll", 42865 },
    { 1, "Sa&ve for Web...", 43800 },
    { 1, "", SEP },
    { 1, "&Print...\tCtrl+P", 41092 },
    { 1, "P&hoto Print...", 8836 },
    { 1, "Send &Mail", 43821 },
    { 1, "", SEP },
    { 1, "P&references", 0 },
    { 2, "P&references...", 41049 },
    { 2, "Assoc&iations...", 32792 },
    { 1, "", SEP },
    { 1, "Recent &Files", 57616 },
    { 1, "", SEP },
    { 1, "E&xit", 41028 },
    { 0, "&Edit", 0 },
    { 1, "&Undo\tCtrl+Z", 57643 },
    { 1, "&Redo\tCtrl+Y", 57644 },
    { 1, "Pur&ge Undo", 8727 },
    { 1, "", SEP },
    { 1, "Cu&t\tCtrl+X", 57635 },
    { 1, "&Copy\tCtrl+C", 57634 },
    { 1, "Copy &Merged\tCtrl+Shift+C", 8802 },
    { 1, "&Paste\tCtrl+V", 57637 },
    { 1, "P&aste to Same Location", 8823 },
    { 1, "Paste Into &Selection", 8803 },
    { 1, "&Delete\tDel", 57632 },
    { 1, "", SEP },
    { 1, "F&ill...", 43053 },
    { 1, "Tra&nsform", 0 },
    { 2, "&Flip", 33002 },
    { 2, "&Mirror", 33001 },
    { 2, "Rotate &90 CW", 43677 },
    { 0, "&View", 0 },
    { 1, "Zoom &In\tCtrl++", 42804 },
    { 1, "Zoom &Out\tCtrl+-", 42885 },
    { 1, "&Actual Pixel\tCtrl+Shift+N", 42802 },
    { 1, "&Fit to Window\tCtrl+Shift+W", 43679 },
    { 1, "&Large Size", 43827 },
    { 1, "", SEP },
    { 1, "&Grid", 43824 },
    { 1, "G&uides\tCtrl+Shift+D", 8815 },
    { 1, "&Snap to Guides", 8816 },
    { 1, "&Rulers", 8796 },
    { 1, "", SEP },
    { 1, "&Tools", 43737 },
    { 1, "&Shortcuts", 43738 },
    { 1, "St&atusbar", 43751 },
    { 1, "&Tab Views", 43862 },
    { 1, "&Maximize Image\tCtrl+Shift+M", 43547 },
    { 1, "Default Layout", 43624 },
    { 1, "", SEP },
    { 1, "&File Browser", 43385 },
    { 1, "File List", 43393 },
    { 1, "List Views", 42800 },
    { 1, "Single Clic&k and Open", 42963 },
    { 0, "&Image", 0 },
    { 1, "&Resize Canvas...\tCtrl+Shift+R", 43019 },
    { 1, "Canvas &Size...", 43018 },
    { 1, "&Crop Canvas", 43020 },
    { 1, "R&otate Canvas", 0 },
    { 2, "&Flip", 8719 },
    { 2, "&Mirror", 8720 },
    { 2, "Rotate &90 CW", 8721 },
    { 1, "&Duplicate Canvas", 43731 },
    { 1, "Canvas & Information...", 8762 },
    { 0, "&Layers", 0 },
    { 1, "&New", 43734 },
    { 1, "D&uplicate", 43816 },
    { 1, "&Delete", 43753 },
    { 1, "&Rename...", 8809 },
    { 1, "&Location...", 43750 },
    { 1, "&Style Layer", 0 },
    { 2, "&Fuzzy Frame...", 8861 },
    { 2, "D&ecorative Border...", 8866 },
    { 2, "&Drop Shadow...", 43498 },
    { 2, "&Neon...", 8863 },
    { 2, "&Glow...", 8864 },
    { 1, "&Anchor\tCtrl+G", 10867 },
    { 1, "&Image Layer", 8872 },
    { 1, "", SEP },
    { 1, "&Create Transparency", 0 },
    { 2, "&Foreground Color\tCtrl+Shift+F", 8740 },
    { 2, "&Background Color\tCtrl+Shift+B", 8741 },
    { 2, "Upper Lef&t Corner Color\tCtrl+Shift+T", 8742 },
    { 2, "To&lerance...", 8777 },
    { 1, "Select &Transparency\tCtrl+T", 8662 },
    { 1, "Delete Tra&nsparency", 8766 },
    { 1, "", SEP },
    { 1, "Create M&ask", 0 },
    { 2, "&Reveal All", 8811 },
    { 2, "&Hide All", 8808 },
    { 2, "&Use Transparency", 8810 },
    { 1, "Delete &Mask", 8812 },
    { 1, "Clear Mask", 8795 },
    { 1, "A&pply Mask", 8813 },
    { 1, "Select Mas&k", 8814 },
    { 1, "", SEP },
    { 1, "Arrang&e", 0 },
    { 2, "Bring to &Top", 43746 },
    { 2, "Move &Up", 43748 },
    { 2, "Bring to &Bottom", 43747 },
    { 2, "Move &Down", 43749 },
    { 1, "Mer&ge", 0 },
    { 2, "Merge &Down", 8798 },
    { 2, "Merge &Visible", 8799 },
    { 2, "Merge &Linked", 8873 },
    { 2, "Merge &All\tCtrl+Shift+G", 43744 },
    { 0, "&Select", 0 },
    { 1, "Select &All\tCtrl+A", 43777 },
    { 1, "&Inverse\tCtrl+I", 43825 },
    { 1, "&Feather...", 43049 },
    { 1, "&Shrink...", 43050 },
    { 1, "&Grow...", 43051 },
    { 1, "&Border...", 8654 },
    { 1, "S&harpen", 8655 },
    { 1, "&Float\tCtrl+F", 8657 },
    { 1, "By &Color...", 43052 },
    { 1, "S&election Stroke", 10857 },
    { 1, "", SEP },
    { 1, "To Path (&Bezier)\tCtrl+B", 8731 },
    { 1, "To C&hannel\tCtrl+H", 8656 },
    { 0, "&Adjust/Enhance", 0 },
    { 1, "&Auto Levels\tCtrl+Shift+A", 8794 },
    { 1, "A&uto Contrast\tCtrl+Shift+V", 43784 },
    { 1, "&Reduce Noise\tCtrl+Shift+E", 43717 },
    { 1, "Smart &Sharpen\tCtrl+Shift+H", 8828 },
    { 1, "", SEP },
    { 1, "&Curves...", 8696 },
    { 1, "Le&vels...", 8698 },
    { 1, "&Histogram...", 8757 },
    { 1, "&Brightness/Contrast", 0 },
    { 2, "&Brightness/Contrast...", 8704 },
    { 2, "Adjust &Backlighting...", 8831 },
    { 2, "&Fill Flash...", 8832 },
    { 1, "&Color", 0 },
    { 2, "C&olor Balance...", 8700 },
    { 2, "Hue/&Saturation...", 8705 },
    { 2, "&Color Cast", 8830 },
    { 2, "O&ld Photo", 8829 },
    { 2, "Black and &White", 32814 },
    { 2, "&Desaturate", 8728 },
    { 1, "A&djust", 0 },
    { 2, "E&qualize", 43696 },
    { 2, "&Invert", 32807 },
    { 2, "&Posterize...", 8729 },
    { 2, "&Threshold...", 43714 },
    { 0, "Filte&rs", 0 },
    { 1, "&Blur", 0 },
    { 2, "&Blur", 33017 },
    { 2, "&Gaussian Blur...", 43783 },
    { 2, "&Motion Blur...", 43817 },
    { 1, "&Smooth", 0 },
    { 2, "&Smooth...", 43713 },
    { 2, "&Median...", 43715 },
    { 2, "&Despeckle", 43782 },
    { 1, "&Noise", 0 },
    { 2, "Add &Noise...", 43698 },
    { 2, "&Spread...", 43723 },
    { 1, "S&harp", 0 },
    { 2, "&Sharpen...", 8756 },
    { 2, "&Unsharp Mask...\tCtrl+Shift+U", 43709 },
    { 1, "St&ylize", 0 },
    { 2, "&Find Edges", 33013 },
    { 2, "&Emboss...", 43718 },
    { 2, "&Bump Map...", 8712 },
    { 2, "&Round Corners...", 8860 },
    { 2, "&Frame...", 43725 },
    { 2, "Tri&m...", 43727 },
    { 2, "&Tile", 8717 },
    { 1, "E&ffects", 0 },
    { 2, "&Lighting...", 8833 },
    { 2, "Lens &Flare", 8857 },
    { 2, "&Solarize...", 43721 },
    { 1, "&Artistic", 0 },
    { 2, "&Oil Paint...", 43716 },
    { 2, "&Charcoal...", 43720 },
    { 2, "&Watercolor...", 43723 },
    { 1, "&Distorts", 0 },
    { 2, "&Twirl...", 43711 },
    { 2, "&Wave...", 43710 },
    { 2, "&Pinch...", 43722 },
    { 0, "&Toolbox", 0 },
    { 1, "&Layers", 8800 },
    { 1, "&Channels", 8687 },
    { 1, "&History ", 8869 },
    { 1, "", SEP },
    { 1, "Tool Optio&ns", 8666 },
    { 1, "&Set Tolerance 0...", 8778 },
    { 0, "&Window", 0 },
    { 1, "&Paint\tCtrl+Q", 8786 },
    { 1, "&Brush && Mask", 8870 },
    { 1, "Na&vigator", 8835 },
    { 1, "&Info", 32942 },
    { 1, "S&watches", 43022 },
    { 1, "&Darkroom", 8807 },
    { 1, "S&election Tray", 8827 },
    { 1, "", SEP },
    { 1, "&Previous\tCtrl+Shift+P", 41063 },
    { 1, "&Next\tCtrl+Shift+S", 41062 },
    { 1, "Cl&ose Active", 57602 },
    { 1, "Go to Document &Folder", 41073 },
    { 1, "", SEP },
    { 1, "Toggle Tray Icon", 10782 },
    { 1, "Close", 57665 },
    { 0, "&Help", 0 },
    { 1, "&Contents\tF1", 57670 },
    { 1, "S&upport Page", 8736 },
    { 1, "Check Update...", 8788 },
    { 1, "&Korvelline Home Page", 41012 },
    { 1, "", SEP },
    { 1, "&About Image Quillory", 57664 },
};

// The drop-down buttons' menus: the tools each button stands for.
constexpr MenuLine kRectangleTools[] = {
    { 0, "", 0 },
    { 1, "Rectangular Marquee Tool", 43646 },
    { 1, "Rounded Rectangular Marquee Tool", 10870 },
};
// The row order is the order shown, not the order of the stored variant: variant 0 is 8661, the
// second tool here. kTransformItems does the translation, so these rows can be reordered without
// touching the setting.
constexpr MenuLine kTransformTools[] = {
    { 0, "", 0 },
    { 1, "Rotate Tool", 43649 },
    { 1, "Scale Tool", 8661 },
    { 1, "Skew Tool", 10869 },
};
// The first row of a drop-down table is an unnamed root at depth 0, which gives the tools at depth
// 1 a parent, as a titled menu does in the frame's tables.
constexpr MenuLine kBlurTools[] = {
    { 0, "", 0 },
    { 1, "&Blur Tool", 8744 },
    { 1, "&Sharpen Tool", 8750 },
    { 1, "S&mudge Tool", 8749 },
};
// The two commands match kDodgeItems; a tool added here also needs an entry there and a picture in
// kDodgeImages before a variant can select it.
constexpr MenuLine kDodgeTools[] = {
    { 0, "", 0 },
    { 1, "&Dodge Tool", 8746 },
    { 1, "&Burn Tool", 8747 },
};
// The stored variants count differently from these rows: variant 0 is 42986, the last row, and
// variants 1 and 2 are the first two.
constexpr MenuLine kLassoTools[] = {
    { 0, "", 0 },
    { 1, "&Lasso Tool", 43822 },
    { 1, "&Intelligent Lasso Tool", 8735 },
    { 1, "Lasso &Polygon Tool", 42986 },
};
// Here rows and variants agree: variant 0 is the line tool (43645) and variant 4 the curve tool
// (8787).
constexpr MenuLine kShapeTools[] = {
    { 0, "", 0 },
    { 1, "Draw Line Tool", 43645 },
    { 1, "&Rectangle", 10863 },
    { 1, "R&ounded Rectangle", 10864 },
    { 1, "&Ellipse", 10865 },
    { 1, "Draw Curve Tool", 8787 },
};

// The layer window's context menu: the editor's layer commands.
constexpr MenuLine kLayerMenu[] = {
    { 0, "&Layers", 0 },
    { 1, "&New", 43734 },
    { 1, "D&uplicate", 43816 },
    { 1, "&Delete", 43753 },
    { 1, "&Rename...", 8809 },
    { 1, "&Location...", 43750 },
    { 1, "&Anchor", 10867 },
    { 1, "&Image Layer", 8872 },
    { 1, "&Style Layer", 0 },
    { 2, "&Fuzzy Frame...", 8861 },
    { 2, "D&ecorative Border...", 8866 },
    { 2, "&Drop Shadow...", 43498 },
    { 2, "&Neon...", 8863 },
    { 2, "&Glow...", 8864 },
    { 1, "", SEP },
    { 1, "&Create Transparency", 0 },
    { 2, "&Foreground Color", 8740 },
    { 2, "&Background Color", 8741 },
    { 2, "Upper Lef&t Corner Color", 8742 },
    { 1, "Select &Transparency", 8662 },
    { 1, "", SEP },
    { 1, "Create M&ask", 0 },
    { 2, "&Reveal All", 8811 },
    { 2, "&Hide All", 8808 },
    { 2, "&Use Transparency", 8810 },
    { 1, "Delete &Mask", 8812 },
    { 1, "A&pply Mask", 8813 },
    { 1, "Select Mas&k", 8814 },
    { 1, "", SEP },
    { 1, "Arrang&e", 0 },
    { 2, "Bring to &Top", 43746 },
    { 2, "Move &Up", 43748 },
    { 2, "Bring to &Bottom", 43747 },
    { 2, "Move &Down", 43749 },
    { 1, "Mer&ge", 0 },
    { 2, "Merge &Down", 8798 },
    { 2, "Merge &Visible", 8799 },
    { 2, "Merge &Linked", 8873 },
    { 2, "Merge &All", 43744 },
};

// Links the command of a tool button to the menu that drops from it.
struct DropDown {
    unsigned command;
    // An id that MenuTable answers, not a command; a new value here needs a case there, or the
    // menu comes back empty.
    unsigned menu;
};
// The rectangle button has two rows because ToolButtonStates gives it 10870 or 43646 depending on
// the variant, and both must lead to menu 10194. The other buttons keep one command whatever their
// variant, so one row each is enough.
constexpr DropDown kDropDowns[] = {
    { 10870, 10194 }, { 43646, 10194 }, { 10885, 10190 }, { 11002, 401 }, { 11003, 10196 }, { 43647, 347 }, { 43648, 392 },
};

// A dialog whose picture is fixed, in contrast to those whose picture follows a stored tool
// variant.
struct PanelImage {
    unsigned dialogId;
    int image;
};
// The order of the rows is free, as the search compares ids. Two dialogs may share a picture, as
// 30260 and 30267 do with 25. The dialogs 30262, 30264, 30271 and 30275 are left out because
// ToolPanelImageIndex answers them from the settings before it looks here.
constexpr PanelImage kPanelImages[] = {
    { 127, 13 }, { 154, 14 }, { 379, 11 }, { 30259, 24 }, { 30260, 25 }, { 30267, 25 }, { 30261, 26 },
    { 30265, 32 }, { 30266, 23 }, { 30268, 17 }, { 30269, 2 }, { 30270, 4 }, { 30272, 8 }, { 30274, 9 },
    { 30276, 16 }, { 30285, 12 }, { 30286, 3 }, { 30287, 0 }, { 30289, 1 }, { 30290, 35 }, { 30291, 10 },
    { 30292, 15 }, { 30293, 33 }, { 30294, 34 },
};

// Reads which tool of a group was last stored. The number is passed on unchecked, so whoever uses
// it as an index must test its range, as pick and the item lambda do.
int profileVariant(const char* section, const char* key)
{
    // The default of 0 makes a setting that was never stored select the first entry of its list.
    return platform::GetProfileInt(section, key, 0);
}

// The picture of a variant from its list; -1 when the variant is out of range.
template <std::size_t N>
int pick(const int (&images)[N], int variant)
{
    // N comes from the array itself, so a longer list widens the range by itself. With the three
    // entries of kLassoImages, variant 2 gives 7, while 3 and -1 both give -1. The sign is tested
    // before the cast so that a negative number is not judged by its unsigned value.
    return variant >= 0 && static_cast<std::size_t>(variant) < N ? images[variant] : -1;
}

// Indexed by the "freehand" variant, in step with kLassoItems: variant 0 is picture 6 and command
// 42986. If the two lists drift apart, the button shows one tool and names another.
constexpr int kLassoImages[] = { 6, 5, 7 };
// In step with kTransformItems: variant 1 is picture 13 and command 43649.
constexpr int kTransformImages[] = { 12, 13, 14 };
// In step with kDrawItems, five entries each; ToolPanelImageIndex uses this list too, so the
// button and dialog 30275 show the same picture.
constexpr int kDrawImages[] = { 18, 19, 20, 21, 22 };
// In step with kBlurItems, and shared by the button and dialog 30262.
constexpr int kBlurImages[] = { 27, 28, 29 };
// There are two variants here, so a stored 2 already counts as out of range and gives -1.
constexpr int kDodgeImages[] = { 30, 31 };

// The row number is the panel's kind, so inserting or moving a row changes what the kinds after it
// are called. The commands that are not 0 are those of the same panels in the document's Window
// menu; History, Layers and Channels have 0 and a null last field, which a reader of these rows
// must allow for.
const PanelInfo kPanels[] = {
    { "Paint", "Clicks to open Quick Paint", 8786, "paint" },
    { "Brush/Mask", "Clicks to open Brush & Mask", 8870, "brushmask" },
    { "Navigator", "Clicks to open Navigator", 8835, "navigator" },
    { "Info", "Clicks to open Track Info", 32942, "color palette" },
    { "Swatches", "Clicks to open Color Swatches", 43022, "color swatch" },
    { "Darkroom", "Clicks to open Darkroom", 8807, "darkroom" },
    { "History", "Clicks to open History", 0, nullptr },
    { "Layers", "Clicks to open Layer List", 0, nullptr },
    { "Channels", "Clicks to open Channel List", 0, nullptr },
    { "Tray", "Clicks to open Selection Tray", 8827, "tray window" },
};

} // namespace

// The result is a view of a constant table that lives as long as the program, so callers may keep
// it and have nothing to free.
std::span<const Accelerator> AcceleratorTable(unsigned resourceId)
{
    // The array turns into a span with its length, so rows can be added to a table without a count
    // to update.
    if (resourceId == res::IDR_MAINFRAME)
        return kMainKeys;
    if (resourceId == res::IDR_IMAGETYPE)
        return kDocumentKeys;
    // An unknown id is not an error: the caller gets an empty span, and a loop over it does
    // nothing.
    return {};
}

// Finds the rows of a menu by its id. Like AcceleratorTable it returns a view of constant data,
// which callers can read but not change.
std::span<const MenuLine> MenuTable(unsigned resourceId)
{
    switch (resourceId) {
    case res::IDR_MAINFRAME: return kMainMenu;
    case res::IDR_IMAGETYPE: return kDocumentMenu;
    // This id and the five after it are the values that kDropDowns holds, so a button's command
    // leads through DropDownMenuOf to its rows here. For example, 43647 gives 347, which gives
    // kLassoTools.
    case 10194: return kRectangleTools;
    case 10190: return kTransformTools;
    case 401: return kBlurTools;
    case 10196: return kDodgeTools;
    case 347: return kLassoTools;
    case 392: return kShapeTools;
    // No row of kDropDowns leads to 432; the layer menu has to be asked for by its id.
    case 432: return kLayerMenu;
    default: return {};
    }
}

// Reads the stored variants anew on each call and turns them into one row per tool button: its
// number, its command, its picture and the menu item that stands for the current tool. Nothing is
// cached, so a caller sees a changed setting by calling again.
std::vector<ToolButtonState> ToolButtonStates()
{
    // Kept in a local string because the c_str() pointers passed below must stay valid for all
    // four reads.
    const std::string def = LoadResCString(res::IDS_DEFAULT_SECTION);
    // Any value other than 0 means the rounded tool, so this setting has no out-of-range case,
    // unlike the others.
    const bool rounded = profileVariant(def.c_str(), "round rect") != 0;
    const int lasso = profileVariant(def.c_str(), "freehand");
    const int transform = profileVariant(def.c_str(), "rotate");
    const int draw = profileVariant(def.c_str(), "draw tool");
    // The blur and dodge groups keep their variant in sections of their own, both under the key
    // "type"; the section name is what tells them apart.
    const int blur = profileVariant("bss", "type");
    const int dodge = profileVariant("db", "type");
    // The drop-down menus' items by variant (the same order as the pictures).
    static constexpr unsigned kLassoItems[] = { 42986, 43822, 8735 };
    // Differs from the row order of kTransformTools, where 43649 comes first; the index here must
    // follow kTransformImages instead.
    static constexpr unsigned kTransformItems[] = { 8661, 43649, 10869 };
    static constexpr unsigned kDrawItems[] = { 43645, 10863, 10864, 10865, 8787 };
    static constexpr unsigned kBlurItems[] = { 8744, 8750, 8749 };
    static constexpr unsigned kDodgeItems[] = { 8746, 8747 };
    // The counterpart of pick for commands, with 0 for "no item" where pick gives -1. It is
    // generic because the lists differ in length. A stored dodge variant of 2 thus gives picture
    // -1 and item 0 together.
    const auto item = [](const auto& items, int variant) -> unsigned {
        return variant >= 0 && static_cast<std::size_t>(variant) < std::size(items) ? items[variant] : 0u;
    };
    // With nothing stored, every variant is 0 and the rows hold pictures 2, 6, 12, 18, 27 and 30
    // with items 43646, 42986, 8661, 43645, 8744 and 8746. The rectangle button changes its
    // command along with its picture; the others change picture and item and keep their command.
    return {
        { 4, rounded ? 10870u : 43646u, rounded ? 3 : 2, rounded ? 10870u : 43646u },
        { 6, 43647, pick(kLassoImages, lasso), item(kLassoItems, lasso) },
        { 11, 10885, pick(kTransformImages, transform), item(kTransformItems, transform) },
        { 13, 43648, pick(kDrawImages, draw), item(kDrawItems, draw) },
        { 21, 11002, pick(kBlurImages, blur), item(kBlurItems, blur) },
        { 22, 11003, pick(kDodgeImages, dodge), item(kDodgeItems, dodge) },
    };
}

// Takes a button's command as ToolButtonStates reports it and gives the id to pass to MenuTable.
unsigned DropDownMenuOf(unsigned command)
{
    // The first match wins, so a second row for the same command would never be reached.
    for (const DropDown& each : kDropDowns)
        if (each.command == command)
            return each.menu;
    // No row uses 0 as its menu, so 0 clearly means that the command has no drop-down.
    return 0;
}

// Dialogs that stand for a group of tools are answered from the stored variant, the rest from
// kPanelImages.
int ToolPanelImageIndex(unsigned dialogId)
{
    const std::string def = LoadResCString(res::IDS_DEFAULT_SECTION);
    switch (dialogId) {
    // Returns at once even when the variant is out of range: the -1 from pick is then the answer,
    // and the fixed table is not searched. With "freehand" at 1 the picture is 5, the same one the
    // lasso button shows.
    case 30271: return pick(kLassoImages, profileVariant(def.c_str(), "freehand"));
    case 30275: return pick(kDrawImages, profileVariant(def.c_str(), "draw tool"));
    case 30262: return pick(kBlurImages, profileVariant("bss", "type"));
    case 30264: return pick(kDodgeImages, profileVariant("db", "type"));
    default: break;
    }
    for (const PanelImage& each : kPanelImages)
        if (each.dialogId == dialogId)
            return each.image;
    // The same value as for a variant out of range, so a caller cannot tell an unknown dialog from
    // a bad setting and must be ready for -1 in both cases.
    return -1;
}

// Returns a reference into the constant table, so it is never null and stays valid while the
// program runs.
const PanelInfo& PanelInfoOf(int kind)
{
    // The 10 is the number of rows in kPanels and must change with it. A kind outside 0 to 9 gets
    // the first row, so both -1 and 10 give "Paint"; a caller that needs to notice a bad kind has
    // to check it beforehand.
    return kPanels[kind >= 0 && kind < 10 ? kind : 0];
}

} // namespace engine
