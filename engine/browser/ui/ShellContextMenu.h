// The browser's own context menus for file items: the commands named as ShellVerbTable names
// them in the user's language, Send To and Open With submenus, and file lists on the clipboard.
#pragma once

#include "engine/browser/ShellItems.h"
#include "engine/browser/ShellMenus.h"

#include <QMenu>

#include <string>
#include <vector>

class QMimeData;

namespace engine {

// Fills the menu for items of one folder: Open, Open With (a submenu), Send To (a submenu),
// Cut, Copy, Paste (enabled with files on the clipboard), Create Shortcut, Delete, Rename,
// Properties. Each command action carries its ShellVerb slot as data; the submenus start with
// one placeholder each, replaced by PrepareSendToMenu and PrepareOpenWithMenu.
void AddShellVerbs(QMenu& menu, bool canPaste);

// The first action of the menu whose text matches the slot's name; null when none does.
QAction* FindVerbCommand(QMenu& menu, int slot);

// Refills the submenu of the menu's Send To entry from the folder (sub-folders as submenus);
// the entry is greyed when nothing was added. The count of entries added.
int PrepareSendToMenu(QMenu& menu, const std::string& sendToFolder = GetSendToFolderPath());

// Puts the applications registered for the first item's type at the top of the Open With
// submenu, then a separator; the count added.
int PrepareOpenWithMenu(QMenu& menu, const std::vector<std::string>& items);

// What a chosen Send To or Open With action does with the items: an application is started
// (true when it was); for a Send To folder, `folder` receives the target and the caller copies
// there (or trashes, IsRecycleBinFolder). False for any other action.
bool RunMenuCommand(QAction* action, const std::vector<std::string>& items, std::string* folder = nullptr);
// The Send To entry a menu action stands for; empty for other actions.
std::string SendToEntryPath(const QAction* action);

// ---- clipboard ----

// A text/uri-list of the paths, with x-special/gnome-copied-files saying copy or cut.
QMimeData* MakeFileListMimeData(const std::vector<std::string>& paths, bool cut);
// The existing files a drop or the clipboard carries, and whether they were cut.
std::vector<std::string> FileListFromMimeData(const QMimeData* data, bool* cut = nullptr);
void SetClipboardFiles(const std::vector<std::string>& paths, bool cut);
bool ClipboardHasFiles();

} // namespace engine
