// The commands the file list and the folder tree share: an item's context menu built, run and
// answered, the right-button drop menu, and what a drop into a folder does.
#pragma once

#include "engine/browser/BrowserCommands.h"
#include "engine/document/DocumentCommands.h"

#include <QPoint>
#include <Qt>

#include <functional>
#include <string>
#include <vector>

class QAbstractScrollArea;
class QAction;
class QDrag;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QMenu;
class QObject;
class QWidget;

namespace engine {

class CBrowserJobHost;

// The commands both panes answer.
namespace panecmd {
enum : unsigned {
    ID_DELETE = 41080,
    ID_DELETE_FOR_GOOD = 41349,
    ID_RENAME = 43024,
    ID_ITEM_MENU = 43027,
    ID_PROPERTIES = 43522,
    ID_SELECT_ALL = 57642,
};
} // namespace panecmd

// What a view lends the shared commands.
class BrowserPane {
public:
    virtual ~BrowserPane() = default;
    virtual QWidget* PaneWidget() = 0;
    virtual CBrowserJobHost& JobHost() = 0;
    // Starts editing the name of the selected item.
    virtual void BeginRenameSelected() = 0;
    // The Open verb on the items the menu was made for.
    virtual void OpenItems(const std::vector<std::string>& items) = 0;
    // Whether the list's Open With submenu is offered (the tree has none).
    virtual bool OffersOpenWith() const { return false; }
    // Whether the pane still shows the item of that path: the folder watch may drop it while a
    // menu made for it is open.
    virtual bool StillShows(const std::string& path) const = 0;
};

// Takes a shortcut override for a key the pane moves its current item by (Home, End, Page Up,
// Page Down, alone or with Shift or Ctrl): the editor's keys of those names scroll the picture,
// and would otherwise take them from the focused pane. True when the event was taken.
bool TakeMovingKey(QEvent* event);

// Shows a menu at a screen point and returns the chosen action; tests put a chooser in place
// of the real menu loop (an empty function restores it).
using MenuTracker = std::function<QAction*(QMenu&, const QPoint&)>;
void SetMenuTracker(MenuTracker tracker);
QAction* TrackMenu(QMenu& menu, const QPoint& screen);

// Context-menu kinds: what the menu is asked for.
enum ContextMenuKind : int {
    kMenuShow = 0,
    kMenuProperties = 1,
    kMenuDelete = 2,
    kMenuCut = 5,
    kMenuCopy = 6,
    kMenuPaste = 7,
    kMenuOpen = 10,
};

// Builds the menu for items of one folder and runs the command of the kind (kind 0: the one
// the user picks at the screen point). 0 nothing ran, 1 a command ran, 2 Explore was chosen
// (the caller opens the folder in the tree). Paste puts the clipboard's files into
// pasteFolder. The chosen command acts only on the items the pane still shows once the menu
// closes; none left, nothing runs.
int RunItemContextMenu(BrowserPane& pane, std::vector<std::string> items, const QPoint& screen, int kind,
    std::string pasteFolder);

// Puts the clipboard's files into the folder: moved when they were cut, else copied (a copy
// into their own folder gets free names). False when the clipboard holds no files.
bool PasteClipboardFiles(CBrowserJobHost& jobs, const std::string& folder);

// The right-button drop menu: "&Move Here" (999), "&Copy Here" (1000), a separator and
// "Cancel" (1002), tracked at the point. The effect carried out: move, copy or none.
std::uint32_t RunDropMenu(CBrowserJobHost& jobs, const std::vector<std::string>& files, const std::string& folder,
    const QPoint& screen);

// A drop of the files into the folder with the effect the drag reports: the drop menu after a
// right-button drag, shortcuts for a link, else a drop job moving or copying (an effect that
// names neither moves a list drag within its file system). The effect carried out.
std::uint32_t DropFilesIntoFolder(CBrowserJobHost& jobs, const std::vector<std::string>& files,
    const std::string& folder, std::uint32_t effect, const QPoint& screen);

// ---- what both panes do in a drag ----

// Runs the drag loop of a pane's drag with the allowed actions; tests put a loop of their own in
// place of the window system's (an empty function restores it). The action carried out.
using DragLoop = std::function<Qt::DropAction(QDrag&)>;
void SetDragLoop(DragLoop loop);
Qt::DropAction RunDragLoop(QDrag& drag, Qt::DropActions actions, Qt::DropAction defaultAction);

// Milliseconds of a steady clock, for the drag timing.
std::int64_t DragClockMs();
// Notes the pointer in the pane's edge zones and scrolls one line where it has stayed long
// enough; the zones the pointer is in.
unsigned ScrollPaneForDrag(QAbstractScrollArea& pane, DragAutoScroll& scroll, const QPoint& point);
// Accepts a drag-over with the effect (the scroll bit aside), or refuses it with none.
void AnswerDragOver(QDragMoveEvent* event, std::uint32_t effect);
// Ends a drop: the effect carried out, or refused when nothing was.
void AnswerDrop(QDropEvent* event, std::uint32_t done);
// The message of a refused new name.
void ShowRenameRefused(const std::string& text, const std::string& oldName);
// Runs the command on the pane once the key that asked for it is handled.
void PostPaneCommand(QObject* pane, CCmdTarget& target, unsigned id);

// Qt's drop action for an effect.
int QtDropActionOf(std::uint32_t effect);

} // namespace engine
