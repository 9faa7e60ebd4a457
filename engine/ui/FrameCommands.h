// The editor frame's command tables: its menus, its two accelerator tables, the drop-down tool
// buttons and the pictures of the tool panels.
#pragma once

#include <QKeyCombination>
#include <QString>

#include <span>
#include <vector>

namespace engine {

// The status bar's part of a command's string: the text before the line break.
QString StatusTip(unsigned id);

// One entry of an accelerator table.
struct Accelerator {
    QKeyCombination key;
    unsigned id;
};
// Table 800 (no document open) or 10186 (a document frame active); empty for another id.
std::span<const Accelerator> AcceleratorTable(unsigned resourceId);

// One line of a menu: depth 0 opens a top-level popup, depth 1 is its item or second-level
// popup, depth 2 an item of that popup. Id 0 opens a popup, kMenuSeparator draws a line.
struct MenuLine {
    int depth;
    const char* text;
    unsigned id;
};
constexpr unsigned kMenuSeparator = 0xFFFFFFFF;
// Menu 800, 10186, one of the drop-down buttons' menus or the layer window's 432; empty for
// another id.
std::span<const MenuLine> MenuTable(unsigned resourceId);

// The image toolbar's drop-down buttons and what the chosen tool variant gives them.
struct ToolButtonState {
    int index; // button index in the image toolbar
    unsigned command;
    int image; // -1: a variant out of range leaves the button as it is
    unsigned variant; // the drop-down menu's item of the chosen variant
};
// The six drop-down buttons from the profile's variants, in button order.
std::vector<ToolButtonState> ToolButtonStates();
// The drop-down menu of a drop-down button's command; 0 for other commands.
unsigned DropDownMenuOf(unsigned command);

// The picture (index in the tool-panel image list) of a tool panel or dialog; -1 for none.
int ToolPanelImageIndex(unsigned dialogId);

// The side panels' tabs and their profile keys.
struct PanelInfo {
    const char* caption;
    const char* tip;
    unsigned toggleCommand; // 0: toggled by the document's commands
    const char* key; // "Default" key, null when the frame writes none
};
const PanelInfo& PanelInfoOf(int kind);

} // namespace engine
