// What the file list and the folder tree share when they act on files: the drag state, how a
// drop is judged while dragging and what it then does, the auto-scroll and hover-expand
// timing, which files are programs and how they start, and Send To.
#pragma once

#include "engine/browser/FileOperations.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// ---- the drag state of all browser panes (window thread only) ----

struct BrowserDragState {
    // 1 while the file list's own drag runs, 0 otherwise (a tree drag, another program's).
    int dragSourceState = 0;
    // The items of the file list's last drag (or the tree's dragged folder); kept after the
    // drag until the next one begins.
    std::vector<std::string> draggedItems;
    // 1 when the last drag of a browser pane began with the right button.
    int rightButtonDrag = 0;
    // The list row that carries the drop highlight, -1 none.
    int dropHighlightItem = -1;
    // The folder the running drag started from.
    std::string dragSourceFolder;
};
BrowserDragState& DragState();

// ---- judging a drop ----

enum class DropTarget {
    ListFolderItem,     // a folder row of the file list
    ListDropTargetItem, // a row that takes drops but is no folder (a program)
    ListOtherItem,      // any other row
    ListBackground,     // no row: the list's own folder
    TreeItem,           // a folder of the tree
    TreeNothing,        // beside the tree's items
};

// Drop effects as the drag loop knows them.
enum : std::uint32_t {
    kDropEffectNone = 0,
    kDropEffectCopy = 1,
    kDropEffectMove = 2,
    kDropEffectLink = 4,
    kDropEffectScroll = 0x80000000u,
};

// The default answer for the target: -1 no drop, 0 move, 1 copy, 2 link. fromList: the drag is
// the file list's own; sameFileSystem: the target lies on the file system the comparison
// folder lies on (the list's folder for list rows, the drag's source folder for the tree).
int DropBaseAnswer(DropTarget target, bool fromList, bool sameFileSystem);
// The effect of a base answer under the keys: Ctrl+Shift link, Ctrl copy, Shift move.
std::uint32_t DropEffectFor(int baseAnswer, bool ctrl, bool shift);
// The operation of a plain (left-button) drop with the effect the loop reports; an effect that
// names none moves within the list's file system and copies otherwise.
FileOperation DropOperationFor(std::uint32_t effect, bool fromList, bool sameFileSystem);

// True when both paths lie on one file system (the same device); false when either is missing.
bool SameFileSystem(const std::string& a, const std::string& b);

// ---- auto-scroll and hover-expand while dragging ----

constexpr int kDragScrollMargin = 11;
constexpr std::int64_t kDragScrollDelayMs = 200;
constexpr std::int64_t kHoverExpandDelayMs = 2000;

enum : unsigned { kZoneLeft = 1, kZoneRight = 2, kZoneTop = 4, kZoneBottom = 8 };

// The edge zones of a pane during one drag: the time the pointer entered them, and where the
// pane should scroll one line at each drag-over.
class DragAutoScroll {
public:
    // The zones the point is in; the returned directions (zone bits) are where to scroll now.
    unsigned Update(int x, int y, int width, int height, std::int64_t nowMs);
    unsigned Zones() const { return zones_; }
    void Reset();

private:
    unsigned zones_ = 0;
    std::int64_t enteredMs_ = -1;
};

// The tree item the pointer rests on and since when; Due says it is time to expand it.
class HoverExpand {
public:
    // Notes the item under the pointer (0 none); true once it has stayed there long enough.
    bool Due(std::uintptr_t item, std::int64_t nowMs);
    void Reset();

private:
    std::uintptr_t item_ = 0;
    std::int64_t sinceMs_ = -1;
};

// ---- programs ----

// A program is a regular file its user may run whose content starts with an ELF header or
// "#!", or a desktop entry of an application; the name says nothing.
bool IsProgramFile(const std::string& path);
// The argument vector that starts the program with the files, each file its own argument;
// empty when the path is no program.
std::vector<std::string> ProgramCommandLine(const std::string& program, const std::vector<std::string>& files);
// Starts the program with the files (no wait); when it cannot start, says so (message 61207).
bool StartProgramWithFiles(const std::string& program, const std::vector<std::string>& files);

// ---- Send To ----

// Starts the Send To job of the sources into the folder (the pane's job host, which says when it
// cannot); false when it did not start.
using SendToJobStarter = std::function<bool(const std::vector<std::string>& sources, const std::string& folder)>;
// Carries out a Send To choice for the items: a folder (a link to one resolved first) gets a
// copy job, the Trash a trash job, a program (or an application entry) starts with the items
// as its arguments. False when the target takes nothing or nothing could start.
bool RunSendToTarget(const std::string& target, const std::vector<std::string>& items, const SendToJobStarter& startJob);

// The target of a shortcut (a symbolic link or a desktop link entry); empty when the path is
// no shortcut or its target cannot be found.
std::string ResolveShortcutTarget(const std::string& path);

} // namespace engine
