// Item context menus, the drop menu and drops into folders.
#include "engine/browser/ui/BrowserShellCommands.h"

#include "engine/browser/ShellItems.h"
#include "engine/browser/ShellMenus.h"
#include "engine/browser/ui/CBrowserJobHost.h"
#include "engine/browser/ui/ShellContextMenu.h"
#include "engine/core/BrowserSettings.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace engine {

namespace {

// RunDropMenu stores these as the data of its entries. None of them is 0, because 0 stands there
// for a menu closed without a choice.
constexpr int kMoveHere = 999;
constexpr int kCopyHere = 1000;
constexpr int kCancelDrop = 1002;

// Holds the replacement for the real menu loop; while it is empty, TrackMenu runs the menu itself.
// As a function-local static it is built on first use, so initialization order across sources does
// not matter.
MenuTracker& tracker()
{
    static MenuTracker chooser;
    return chooser;
}

DragLoop& dragLoop()
{
    static DragLoop loop;
    return loop;
}

// The item's name, type, size and place, as a message.
void showProperties(const std::vector<std::string>& items)
{
    // Only the first item is described, however many are selected, and an empty list shows no
    // message at all.
    if (items.empty())
        return;
    ShellListItem item = MakeShellListItem(items.front());
    std::string text = GetFileColumnText(item, kColumnName);
    text += "\n\n" + LoadResCString(res::IDS_COLUMN_TYPE) + ": " + GetFileColumnText(item, kColumnType);
    if (!IsFolderItem(item))
        text += "\n" + LoadResCString(res::IDS_COLUMN_SIZE) + ": " + GetFileColumnText(item, kColumnSize);
    text += "\n" + LoadResCString(res::IDS_COLUMN_MODIFIED) + ": " + GetFileColumnText(item, kColumnModified);
    text += "\n" + GetFolderOfPath(items.front());
    platform::MessageBox(text, ApplicationTitle(), platform::MB_OK | platform::MB_ICONINFORMATION);
}

// The verb slot an action of the shell verbs carries; -1 for others.
int slotOf(const QAction* action)
{
    // An action is recognized by its text alone, so the verb table must be filled before this is
    // asked. Empty slots are skipped, and the first slot that matches wins.
    for (int slot = 0; slot < kVerbCount; ++slot)
        if (!ShellVerbTable[std::size_t(slot)].empty()
            && MenuTextMatches(action->text().toStdString(), ShellVerbTable[std::size_t(slot)]) == 0)
            return slot;
    return -1;
}

} // namespace

void SetMenuTracker(MenuTracker chooser)
{
    tracker() = std::move(chooser);
}

// The result is null when the menu is closed without a choice, so callers test it before use.
QAction* TrackMenu(QMenu& menu, const QPoint& screen)
{
    if (tracker())
        return tracker()(menu, screen);
    return menu.exec(screen);
}

void SetDragLoop(DragLoop loop)
{
    dragLoop() = std::move(loop);
}

Qt::DropAction RunDragLoop(QDrag& drag, Qt::DropActions actions, Qt::DropAction defaultAction)
{
    // A replacement loop receives the drag alone; the allowed actions and the default action reach
    // only the real loop.
    if (dragLoop())
        return dragLoop()(drag);
    return drag.exec(actions, defaultAction);
}

std::int64_t DragClockMs()
{
    // A steady clock never runs backwards when the system time is set, so differences between two
    // readings stay usable as waiting times.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

unsigned ScrollPaneForDrag(QAbstractScrollArea& pane, DragAutoScroll& scroll, const QPoint& point)
{
    QWidget* area = pane.viewport();
    // `toward` holds the zones to scroll in on this call, while the returned Zones() also counts
    // those still waiting. The four tests are independent, so a corner can scroll both bars in one
    // call.
    const unsigned toward = scroll.Update(point.x(), point.y(), area->width(), area->height(), DragClockMs());
    if (toward & kZoneLeft)
        pane.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (toward & kZoneRight)
        pane.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (toward & kZoneTop)
        pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (toward & kZoneBottom)
        pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    return scroll.Zones();
}

void AnswerDragOver(QDragMoveEvent* event, std::uint32_t effect)
{
    // The scroll bit is removed first, so an effect with nothing but that bit maps to IgnoreAction
    // and is refused.
    const int action = QtDropActionOf(effect & ~kDropEffectScroll);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // accept() keeps the action set here; acceptProposedAction() would put the proposed one back
    // in its place.
    event->setDropAction(Qt::DropAction(action));
    event->accept();
}

void AnswerDrop(QDropEvent* event, std::uint32_t done)
{
    if (done == kDropEffectNone) {
        // The action is set to ignore as well as the event refused, so the drag's source is not
        // told of a move or copy that did not happen.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(Qt::DropAction(QtDropActionOf(done)));
    event->accept();
}

void ShowRenameRefused(const std::string& text, const std::string& oldName)
{
    platform::MessageBox("\"" + text + "\" cannot be the new name of \"" + oldName
            + "\". Type a name that is not used in this folder and holds no \"/\" and is not \".\" or \"..\".",
        ApplicationTitle(), platform::MB_OK | platform::MB_ICONWARNING);
}

bool TakeMovingKey(QEvent* event)
{
    // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the
    // key arrive as an ordinary key press at the focused widget.
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The keypad flag is dropped so that Home on the numeric keypad counts like the other Home
    // key. Any modifier left besides Shift and Ctrl, such as Alt, leaves the event to others.
    const Qt::KeyboardModifiers keys = key->modifiers() & ~Qt::KeypadModifier;
    if (keys & ~(Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->accept();
        return true;
    default:
        return false;
    }
}

void PostPaneCommand(QObject* pane, CCmdTarget& target, unsigned id)
{
    // The zero timer runs from the event loop, after the current key event has returned. With
    // `pane` as context the call is dropped if the pane dies first; `target` is held by reference
    // and must live at least as long. Whether the command is enabled is asked when it runs, not
    // when it is posted.
    QTimer::singleShot(0, pane, [&target, id] {
        CCmdUI ui;
        if (target.OnUpdateCommand(id, ui) && ui.enabled)
            target.OnCommand(id);
    });
}

int QtDropActionOf(std::uint32_t effect)
{
    // Several bits may be set, and the first match decides: link before move before copy. Copy and
    // move together therefore give MoveAction.
    if (effect & kDropEffectLink)
        return Qt::LinkAction;
    if (effect & kDropEffectMove)
        return Qt::MoveAction;
    if (effect & kDropEffectCopy)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

bool PasteClipboardFiles(CBrowserJobHost& jobs, const std::string& folder)
{
    bool cut = false;
    const std::vector<std::string> files = FileListFromMimeData(QApplication::clipboard()->mimeData(), &cut);
    if (files.empty() || folder.empty())
        return false;
    // The clipboard is cleared only after a move has started, so a job that was refused leaves the
    // cut files there for another try.
    const bool started = jobs.StartMenuDropJob(files, folder, cut ? FileOperation::Move : FileOperation::Copy);
    // Cut files are moved once; the clipboard then holds nothing to paste again.
    if (started && cut)
        QApplication::clipboard()->clear();
    return started;
}

// Every kind builds the same menu; only kMenuShow displays it, and the others look up their action
// in it, so a key and a mouse choice end in the same code below. The items are taken by value
// because the list is thinned out after the menu closes.
int RunItemContextMenu(BrowserPane& pane, std::vector<std::string> items, const QPoint& screen, int kind,
    std::string pasteFolder)
{
    if (items.empty())
        return 0;
    // The table is filled on first use. It must come before AddShellVerbs and slotOf, which both
    // rest on its texts.
    if (ShellVerbTable[kVerbOpen].empty())
        FillShellVerbTable(GetShellLanguage());
    QMenu menu(pane.PaneWidget());
    AddShellVerbs(menu, ClipboardHasFiles());
    // Folders can be explored in the tree.
    if (items.size() == 1 && IsFolderPath(items.front())) {
        auto* explore = new QAction(QString::fromStdString(ShellVerbTable[kVerbExplore]), &menu);
        const QList<QAction*> actions = menu.actions();
        // Explore goes in before the second entry, so it stands right after the first. With fewer
        // than two entries the null position appends it.
        menu.insertAction(actions.size() > 1 ? actions[1] : nullptr, explore);
    }
    QAction* chosen = nullptr;
    switch (kind) {
    case kMenuShow:
        if (pane.OffersOpenWith())
            PrepareOpenWithMenu(menu, items);
        PrepareSendToMenu(menu);
        chosen = TrackMenu(menu, screen);
        // The watch ran while the menu was open: what it dropped is not acted on.
        std::erase_if(items, [&pane](const std::string& item) { return !pane.StillShows(item); });
        if (items.empty())
            return 0;
        break;
    case kMenuProperties:
        chosen = FindVerbCommand(menu, kVerbProperties);
        break;
    case kMenuDelete:
        chosen = FindVerbCommand(menu, kVerbDelete);
        break;
    case kMenuCut:
        chosen = FindVerbCommand(menu, kVerbCut);
        break;
    case kMenuCopy:
        chosen = FindVerbCommand(menu, kVerbCopy);
        break;
    case kMenuPaste:
        chosen = FindVerbCommand(menu, kVerbPaste);
        break;
    case kMenuOpen:
        // Open is whatever the menu marks as its default action, not a lookup by verb as for the
        // other kinds.
        chosen = menu.defaultAction();
        break;
    default:
        break;
    }
    // Null covers a closed menu, a verb that was not found and an unknown kind.
    if (!chosen || chosen->isSeparator())
        return 0;
    // Open With and Send To entries carry what they run.
    std::string folder;
    // An action that is neither a known verb nor the title of a submenu comes from Open With or
    // Send To. A non-empty Send To path decides between the two; its copying goes through the
    // pane's job host.
    if (slotOf(chosen) < 0 && !chosen->menu()) {
        const std::string sendTo = SendToEntryPath(chosen);
        if (!sendTo.empty())
            return RunSendToTarget(sendTo, items,
                       [&pane](const std::vector<std::string>& sources, const std::string& folder) {
                           return pane.JobHost().StartSendToJob(sources, folder);
                       })
                ? 1
                : 0;
        return RunMenuCommand(chosen, items, &folder) ? 1 : 0;
    }
    switch (slotOf(chosen)) {
    case kVerbExplore:
        // Explore is not carried out here: the caller has the tree and acts on the 2.
        return 2;
    case kVerbOpen:
        pane.OpenItems(items);
        return 1;
    case kVerbRename:
        pane.BeginRenameSelected();
        return 1;
    case kVerbCut:
    case kVerbCopy:
        // Cut and copy differ only in the flag stored with the files, which PasteClipboardFiles
        // later reads back to choose move or copy.
        SetClipboardFiles(items, slotOf(chosen) == kVerbCut);
        return 1;
    case kVerbPaste:
        return PasteClipboardFiles(pane.JobHost(), pasteFolder) ? 1 : 0;
    case kVerbDelete:
        return pane.JobHost().StartShellCommandJob(items, kVerbDelete) ? 1 : 0;
    case kVerbCreateShortcut:
        // The shortcuts are put beside the first item, as the items share one folder. One created
        // shortcut is enough to count as a command run.
        return CreateShortcutsForDrop(items, GetFolderOfPath(items.front()), true) > 0 ? 1 : 0;
    case kVerbProperties:
        showProperties(items);
        return 1;
    default:
        return 0;
    }
}

std::uint32_t RunDropMenu(CBrowserJobHost& jobs, const std::vector<std::string>& files, const std::string& folder,
    const QPoint& screen)
{
    QMenu menu;
    menu.addAction(QStringLiteral("&Move Here"))->setData(kMoveHere);
    menu.addAction(QStringLiteral("&Copy Here"))->setData(kCopyHere);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cancel"))->setData(kCancelDrop);
    QAction* chosen = TrackMenu(menu, screen);
    // Closing the menu gives 0 and Cancel gives 1002; both fail the next test, so no job is
    // started.
    const int id = chosen ? chosen->data().toInt() : 0;
    if (id != kMoveHere && id != kCopyHere)
        return kDropEffectNone;
    const FileOperation operation = id == kMoveHere ? FileOperation::Move : FileOperation::Copy;
    // The effect names what was chosen only if the job host took the job; otherwise the drag's
    // source hears that nothing happened.
    if (!jobs.StartMenuDropJob(files, folder, operation))
        return kDropEffectNone;
    return id == kMoveHere ? kDropEffectMove : kDropEffectCopy;
}

std::uint32_t DropFilesIntoFolder(CBrowserJobHost& jobs, const std::vector<std::string>& files,
    const std::string& folder, std::uint32_t effect, const QPoint& screen)
{
    if (files.empty() || folder.empty())
        return kDropEffectNone;
    BrowserDragState& drag = DragState();
    // The right button is tested first, so the user's choice in the menu overrides whatever effect
    // the drag reports.
    if (drag.rightButtonDrag)
        return RunDropMenu(jobs, files, folder, screen);
    // Link is tested before move and copy, in the same order as QtDropActionOf, so an effect with
    // several bits acts as the one shown during the drag.
    if (effect & kDropEffectLink)
        return CreateShortcutsForDrop(files, folder, drag.dragSourceState != 0) > 0 ? kDropEffectLink : kDropEffectNone;
    // State 1 marks a drag that began in the file list. Together with the comparison of file
    // systems it settles the operation when the effect names neither move nor copy.
    const bool fromList = drag.dragSourceState == 1;
    const FileOperation operation
        = DropOperationFor(effect, fromList, SameFileSystem(folder, drag.dragSourceFolder));
    if (!jobs.StartDropJob(files, folder, operation))
        return kDropEffectNone;
    return operation == FileOperation::Move ? kDropEffectMove : kDropEffectCopy;
}

} // namespace engine
