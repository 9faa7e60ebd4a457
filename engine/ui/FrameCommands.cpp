// The editor frame's commands: its menus, keys and toolbars, the chain a command travels, the
// panel toggles with their side tabs, the window commands and the idle step.
#include "engine/ui/FrameCommands.h"

#include "engine/core/BrowserSettings.h"
#include "engine/core/MasterPalette.h"
#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ServiceWindows.h"
#include "engine/res/resource.h"
#include "engine/ui/AboutDialogs.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/ApplicationCommands.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMDITabCtrl.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CNGenericToolBar.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FrameDialogs.h"
#include "engine/ui/FrameFileRoads.h"
#include "engine/ui/FrameMembers.h"
#include "engine/ui/ToolOptionsHost.h"
#include "engine/ui/ToolPictures.h"
#include "engine/ui/ViewCommands.h"
#include "platform/helpfile.h"
#include "platform/profile.h"
#include "platform/spawn.h"
#include "platform/ui/beep.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <optional>

namespace engine {

namespace {

// Turns menu items, toolbar buttons and shortcut keys into command ids and sends each id along a
// chain of targets: a focused browser pane, the active document's view, the document, this frame,
// the application. The same chain answers update queries, which decide whether an item is enabled,
// checked or renamed. Menus ask when they open, and visible toolbars ask on the idle step. An
// action carries its id in its data, so a drop-down tool button can change its command at run
// time. Panel tabs and toggles share the panel table, and dialogs register commands in a map that
// the frame consults before its own switch.
constexpr unsigned kPanelStripId = 10898;
constexpr int kPanelStripWidth = 450;

// The frame's own commands.
enum : unsigned {
    ID_FILE_SAVE = 57603,
    ID_OPTIMIZE_MODE = 10846,
    ID_EDIT_MODE = 10847,
    ID_IMAGE_MAP_MODE = 10848,
    ID_MODE_BUTTON = 10845,
    ID_SEND_MAIL = 43821,
    ID_SHORTCUTS = 43738,
    ID_STATUSBAR = 43751,
    ID_TAB_VIEWS = 43862,
    ID_MAXIMIZE_IMAGE = 43547,
    ID_DEFAULT_LAYOUT = 43624,
    ID_SINGLE_CLICK_OPEN = 42963,
    ID_CLOSE = 43394,
    ID_CLOSE_ACTIVE = 57602,
    ID_CLOSE_ALL = 43396,
    ID_PREVIOUS = 41063,
    ID_NEXT = 41062,
    ID_TRAY_CLOSE = 57665,
    ID_EXIT_ALL = 41027,
    ID_EXIT = 41028,
    ID_TOGGLE_TRAY = 10782,
    ID_RESTORE = 41026,
    ID_MAXIMIZE_FRAME = 41046,
    ID_SAVE_ALL = 42865,
    ID_ASSOCIATIONS = 32792,
    ID_HELP_CONTENTS = 57670,
    ID_HELP = 57666,
    ID_HELP_INDEX = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_DEFAULT_HELP = 57671,
    ID_HOME_PAGE = 41012,
    ID_MAKER_PAGE = 8793,
};

// Commands that only a focused file list or folder tree answers: Select All, Invert
// Selection, Rename, the item menu, and the tree's expand and collapse keys.
constexpr unsigned kBrowserPaneCommands[] = { 57642, 41074, 43024, 43027, 43526, 43527, 43529 };

// The frame consults this only for its update answer. OnCommand has no case for these ids, so they
// do nothing when the chain gets as far as the frame's own switch.
bool isBrowserPaneCommand(unsigned id)
{
    return std::find(std::begin(kBrowserPaneCommands), std::end(kBrowserPaneCommands), id)
        != std::end(kBrowserPaneCommands);
}

std::string defaultSection()
{
    return LoadResCString(res::IDS_DEFAULT_SECTION);
}

// Searches the panel table for the toggle command and returns the panel kind, or -1 when the id
// toggles no panel. Kind 0 is a valid panel, so callers must test for kind >= 0 and not for a
// nonzero result.
int panelOfToggle(unsigned id)
{
    for (int kind = 0; kind < kPanelCount; ++kind)
        if (PanelInfoOf(kind).toggleCommand == id)
            return kind;
    return -1;
}

// Separators and submenu titles carry no number in their data, so they yield 0. Callers read 0 as
// "no command" and skip the action, which is why 0 cannot serve as a command id here.
unsigned actionId(const QAction* action)
{
    bool ok = false;
    const unsigned id = action->data().toUInt(&ok);
    return ok ? id : 0;
}

// The buttons of the image toolbar (the drop-down ones stand at 4, 6, 11, 13, 21 and 22) and
// of the general toolbar, whose last place holds the panel tabs.
struct ButtonLine {
    unsigned id; // 0: separator
    const char* label;
};
// Separators count as places, because each becomes an action of the bar. Marquee is therefore at 4
// and Lasso at 6, with the first separator at 3. ToolButtonStates refers to buttons by these
// places, so adding or moving a line here also means changing the indexes there.
constexpr ButtonLine kImageButtons[] = {
    { 43643, "Zoom" }, { 8734, "Hand" }, { 43642, "Pick" }, { 0, "" }, { 43646, "Marquee" }, { 42982, "Ellipse" },
    { 43647, "Lasso" }, { 10855, "Fuzzy" }, { 43798, "Move" }, { 10879, "Crop" }, { 0, "" }, { 10885, "Transform" },
    { 43693, "Text" }, { 43648, "Draw" }, { 10860, "Path" }, { 43640, "Brush" }, { 8769, "Air" }, { 43638, "Pixel" },
    { 43637, "Erase" }, { 43644, "Fill" }, { 10806, "Gradient" }, { 11002, "Blur" }, { 11003, "Dodge" },
    { 8667, "Clone" }, { 32856, "Red Eye" }, { 10872, "Measure" },
};
constexpr ButtonLine kGeneralButtons[] = {
    { 43787, "New" }, { 57601, "Open" }, { 57603, "Save" }, { 0, "" }, { 57635, "Cut" }, { 57634, "Copy" },
    { 57637, "Paste" }, { 0, "" }, { 57643, "Undo" }, { 57644, "Redo" }, { 0, "" }, { 10846, "Optimize" },
    { 10847, "Edit" }, { 10848, "Image Map" }, { 0, "" },
};
// The image-map view's buttons: its area tools, the area's property sheet, the colour pick and
// grid switches, and the two HTML snippets the document copies.
struct MapButtonLine {
    unsigned id; // 0: separator
    const char* label;
    const char* tip;
};
constexpr MapButtonLine kImageMapButtons[] = {
    { 43798, "Select", "Select and Move Tool(Ctrl+M)" }, { 43512, "Rectangle", "Image Map Rectangle Tool" },
    { 43510, "Circle", "Image Map Circle Tool" }, { 43506, "Polygon", "Image Map Polygon" }, { 0, "", "" },
    { 43501, "Area Info", "Edit Area Info" }, { 43642, "Pick", "Pick a Color Tool (Ctrl+Shift+I)" },
    { 43824, "Grid", "Toggles to show or hide grids" }, { 0, "", "" },
    { 42915, "Image Code", "Copy HTML Image Code" }, { 42916, "Color Code", "Copy Color Code" }, { 0, "", "" },
    { 30228, "Map List", "Toggle Image Object List Window" },
};
// The optimize view's buttons: its colour pick, and the two commands of its context menu.
constexpr MapButtonLine kImageIndexButtons[] = {
    { 43642, "Pick", "Pick a Color Tool (Ctrl+Shift+I)" }, { 0, "", "" }, { 43800, "Optimize", "Optimize" },
    { 43810, "Preview", "Preview in Browser" },
};

} // namespace

// ---- building ----

QString StatusTip(unsigned id)
{
    const QString text = QString::fromStdString(LoadResCString(id));
    // Only the part before the first line break becomes the status text: "Opens a file\nOpen"
    // gives "Opens a file". A string without a break is used whole.
    return text.section(QLatin1Char('\n'), 0, 0);
}

QAction* CMainFrame::MakeAction(unsigned id, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setObjectName(QString::number(id));
    action->setStatusTip(StatusTip(id));
    // The id is read from the action when it fires and is not captured here. UpdateToolButtons
    // rewrites the data of the drop-down buttons, and a captured id would keep running the tool
    // the button had when it was made.
    connect(action, &QAction::triggered, this, [this, action] { RouteCommand(actionId(action)); });
    actions_.emplace_back(action);
    return action;
}

namespace {

// Fills the menus of the table: one top-level menu per depth-0 line.
std::vector<QMenu*> buildMenus(
    std::span<const MenuLine> table, QWidget* owner, const std::function<QAction*(unsigned, const QString&)>& make)
{
    std::vector<QMenu*> tops;
    // Holds the menu last opened at each depth. An entry at depth n goes into levels[n - 1]: after
    // a depth-0 menu, a depth-1 item lands in levels[0], and a depth-1 popup is added there and
    // becomes levels[1] for the depth-2 items that follow. The table must therefore list a popup
    // before its entries, start with a depth-0 popup and nest popups no deeper than 2.
    QMenu* levels[3] = {};
    for (const MenuLine& line : table) {
        const QString text = QString::fromUtf8(line.text);
        if (line.id == 0) {
            QMenu* menu = line.depth == 0 ? new QMenu(text, owner) : levels[line.depth - 1]->addMenu(text);
            if (line.depth == 0)
                tops.push_back(menu);
            levels[line.depth] = menu;
        } else if (line.id == kMenuSeparator) {
            levels[line.depth - 1]->addSeparator();
        } else {
            levels[line.depth - 1]->addAction(make(line.id, text));
        }
    }
    return tops;
}

} // namespace

// Builds both menu bar sets and the tool buttons' drop-down menus, all through MakeAction, so one
// command may have several actions. The top menus are refreshed when they open; UpdateMenuItems
// walks into their submenus itself, so only the tops are connected.
void CMainFrame::BuildMenus()
{
    const auto make = [this](unsigned id, const QString& text) { return MakeAction(id, text); };
    frameMenuList_ = buildMenus(MenuTable(res::IDR_MAINFRAME), this, make);
    documentMenuList_ = buildMenus(MenuTable(res::IDR_IMAGETYPE), this, make);
    // The menus hold the first recent-file item; the others follow it, shown while their
    // entries hold a file.
    std::vector<QMenu*> tops = frameMenuList_;
    tops.insert(tops.end(), documentMenuList_.begin(), documentMenuList_.end());
    for (QMenu* top : tops) {
        const QList<QAction*> items = top->actions();
        const auto first = std::find_if(items.begin(), items.end(), [](QAction* a) { return actionId(a) == kRecentFileFirst; });
        if (first == items.end())
            continue;
        // Each further entry is inserted before the action that originally followed the first one,
        // so they end up in ascending order. When the first recent item is the last in its menu,
        // before is null and Qt appends instead.
        QAction* before = first + 1 == items.end() ? nullptr : *(first + 1);
        for (int i = 1; i < kRecentFileCount; ++i) {
            QAction* entry = make(kRecentFileFirst + static_cast<unsigned>(i), QString());
            entry->setVisible(false);
            top->insertAction(before, entry);
        }
    }
    for (QMenu* top : frameMenuList_)
        connect(top, &QMenu::aboutToShow, this, [this, top] { UpdateMenuItems(top); });
    for (QMenu* top : documentMenuList_)
        connect(top, &QMenu::aboutToShow, this, [this, top] { UpdateMenuItems(top); });
    // These menus have no parent widget; dropDownMenus_ holds them. Each is named after its menu
    // id, which is how dropDownMenu finds it again. Only the first top-level menu of a table is
    // taken, so each of these tables must contain at least one.
    for (unsigned menuId : { 10194u, 10190u, 401u, 10196u, 347u, 392u }) {
        std::vector<QMenu*> made = buildMenus(MenuTable(menuId), nullptr, make);
        QMenu* first = made.front();
        first->setObjectName(QString::number(menuId));
        connect(first, &QMenu::aboutToShow, this, [this, first] { UpdateMenuItems(first); });
        dropDownMenus_.emplace_back(first);
    }
    // UseDocumentMenus fills the menu bar only when the requested state differs from the stored
    // one. Setting the flag to true first makes the following call count as a change; without it
    // the bar would start empty.
    documentMenus_ = true;
    UseDocumentMenus(false);
}

// Translates a button's current command into its menu id and looks for the menu of that name. The
// result is null when no such menu was built, and the caller must then leave its arrow menu empty.
QMenu* CMainFrame::dropDownMenu(unsigned buttonCommand) const
{
    const QString name = QString::number(DropDownMenuOf(buttonCommand));
    for (const auto& menu : dropDownMenus_)
        if (menu->objectName() == name)
            return menu.get();
    return nullptr;
}

// Makes the four toolbars and the status bar. The two bars filled with tips start hidden and wait
// for the Show methods of their views, while the general bar's visibility follows the shortcuts
// switch.
void CMainFrame::BuildToolBars()
{
    const auto fill = [this](CNGenericToolBar* bar, std::span<const ButtonLine> buttons, const char* name) {
        bar->setObjectName(QString::fromUtf8(name));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const ButtonLine& line : buttons) {
            if (!line.id) {
                bar->addSeparator();
                continue;
            }
            // A button gets an action of its own even when a menu item already has the same id.
            // Save, for instance, exists in both places, and ActionsOf is what brings them
            // together.
            QAction* action = MakeAction(line.id, QString::fromUtf8(line.label));
            bar->addAction(action);
        }
        addToolBar(bar);
    };
    generalBar_ = new CNGenericToolBar(this);
    fill(generalBar_, kGeneralButtons, "general");
    imageBar_ = new CNGenericToolBar(this);
    fill(imageBar_, kImageButtons, "42777");
    const auto fillWithTips = [this](CNGenericToolBar* bar, std::span<const MapButtonLine> buttons, const char* name) {
        bar->setObjectName(QString::fromUtf8(name));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const MapButtonLine& line : buttons) {
            if (!line.id) {
                bar->addSeparator();
                continue;
            }
            QAction* action = MakeAction(line.id, QString::fromUtf8(line.label));
            action->setToolTip(QString::fromUtf8(line.tip));
            bar->addAction(action);
        }
        addToolBar(bar);
        // A row of its own, so that none of its buttons is folded away beside the general bar.
        insertToolBarBreak(bar);
        bar->hide();
    };
    imageMapBar_ = new CNGenericToolBar(this);
    fillWithTips(imageMapBar_, kImageMapButtons, "image map");
    imageIndexBar_ = new CNGenericToolBar(this);
    fillWithTips(imageIndexBar_, kImageIndexButtons, "image index");
    insertToolBarBreak(imageBar_);
    for (const ToolButtonState& button : ToolButtonStates()) {
        // value() gives null for an index beyond the bar's actions, and the check below then skips
        // that state rather than touching another button.
        QAction* action = imageBar_->actions().value(button.index);
        auto* tool = action ? qobject_cast<QToolButton*>(imageBar_->widgetForAction(action)) : nullptr;
        if (!tool)
            continue;
        tool->setPopupMode(QToolButton::MenuButtonPopup);
        // The arrow opens the menu of whatever tool the button stands for now.
        auto* arrowMenu = new QMenu(tool);
        // The list is refilled each time the arrow opens, because the button's command may have
        // changed since. The actions belong to the frame, so clearing this menu only takes them
        // out of it and leaves them alive in the drop-down menu they came from.
        connect(arrowMenu, &QMenu::aboutToShow, this, [this, action, arrowMenu] {
            arrowMenu->clear();
            if (QMenu* menu = dropDownMenu(actionId(action)))
                arrowMenu->addActions(menu->actions());
        });
        tool->setMenu(arrowMenu);
    }
    // Gives the drop-down buttons their current command, name and picture. It needs imageBar_ to
    // be filled already, since it finds the buttons by their place in the bar.
    UpdateToolButtons();
    // With the general bar switched off, the panel tab strip is not made yet; the ID_SHORTCUTS
    // command creates it when the user turns the bar on.
    if (!shortcuts)
        generalBar_->hide();
    else
        CreatePanelTabStrip();
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("59393");
    // Two panes of equal stretch: each keeps half the frame's width as it is resized.
    for (const char* id : { "0", "10122" }) {
        auto* pane = new QLabel(statusBar_);
        pane->setObjectName(id);
        pane->setMinimumWidth(0);
        statusBar_->addWidget(pane, 1);
    }
    setStatusBar(statusBar_);
    statusBar_->setVisible(EditorStatusVisible != 0);
}

// Creates the keys of both tables and lets UseDocumentMenus enable one set. The last call passes
// the state already stored, so the menu bar is not rebuilt and only the new keys are switched.
// BuildMenus ends with the same call, so the keys come out right whichever of the two runs first.
void CMainFrame::BuildAccelerators()
{
    const auto make = [this](unsigned table, std::vector<QShortcut*>& into) {
        for (const Accelerator& entry : AcceleratorTable(table)) {
            auto* key = new QShortcut(QKeySequence(entry.key), this);
            key->setContext(Qt::WindowShortcut);
            key->setProperty("command", entry.id);
            key->setProperty("table", table);
            const unsigned id = entry.id;
            connect(key, &QShortcut::activated, this, [this, id] { RouteCommand(id); });
            // When a key sequence matches more than one enabled shortcut, Qt emits this signal
            // instead of activated. Without this connection such a key would run nothing.
            connect(key, &QShortcut::activatedAmbiguously, this, [this, id] { RouteCommand(id); });
            into.push_back(key);
        }
    };
    make(res::IDR_MAINFRAME, frameKeys_);
    make(res::IDR_IMAGETYPE, documentKeys_);
    UseDocumentMenus(documentMenus_);
}

// Switches between the menus and keys for an open document and those for an empty frame. OnIdle
// calls it repeatedly, so the menu bar is rebuilt only when the state changes, while the keys are
// set on each call. Just one key table is enabled at a time, so a key present in both does not
// become ambiguous.
void CMainFrame::UseDocumentMenus(bool document)
{
    if (document != documentMenus_ && !frameMenuList_.empty()) {
        menuBar()->clear();
        for (QMenu* top : document ? documentMenuList_ : frameMenuList_)
            menuBar()->addMenu(top);
    }
    documentMenus_ = document;
    for (QShortcut* key : frameKeys_)
        key->setEnabled(!document);
    for (QShortcut* key : documentKeys_)
        key->setEnabled(document);
}

// ---- the chain ----

CDockChildWnd* CMainFrame::ActiveDocumentFrame() const
{
    // The result is null before the window area exists, while no document window is current, and
    // when the current subwindow is of another class. Callers have to handle that.
    return mdiClient_ ? qobject_cast<CDockChildWnd*>(mdiClient_->currentSubWindow()) : nullptr;
}

// The focus is tested against the active pane, but the result is the frame's editing view. In
// another view mode the caller can thus still reach the document through it. Focus in a child
// widget of the pane counts too.
CImageObjectView* CMainFrame::FocusedDocumentView() const
{
    CDockChildWnd* frame = ActiveDocumentFrame();
    QWidget* focus = QApplication::focusWidget();
    QWidget* view = frame ? frame->activeView() : nullptr;
    if (!focus || !view || (focus != view && !view->isAncestorOf(focus)))
        return nullptr;
    return frame->view();
}

namespace {

// Commands that reach the picture only while it has the keyboard: the clipboard commands, which
// a focused browser pane answers for its files instead, and the document commands the frame
// beeps at when the picture is not focused.
bool FollowsTheFocus(unsigned id)
{
    switch (id) {
    case 57632: // Clear
    case 57634: // Copy
    case 57635: // Cut
    case 57637: // Paste
    case ID_FILE_SAVE:
    case ID_MODE_BUTTON:
    case ID_OPTIMIZE_MODE:
    case ID_EDIT_MODE:
    case ID_IMAGE_MAP_MODE:
    case ID_SEND_MAIL:
        return true;
    default:
        return false;
    }
}

// The links of one routing: a focused browser pane (the file list, the folder tree) when the
// picture does not have the keyboard, the active document window's view and its document, then
// the frame and the application. As in any multi-document frame, the active window's view and
// document answer wherever the keyboard is (a click in a panel does not grey Undo), except for
// the commands that follow the focus.
struct Chain {
    std::optional<ViewCommandTarget> view;
    std::optional<DocumentCommandTarget> document;
    // The view and document targets live inside this object and the links point into them. A Chain
    // must therefore stay where it was built, neither copied nor moved, until the routing is over.
    CCmdTarget* links[5] = {};

    Chain(unsigned id, CDockChildWnd* frame, bool focusInView, CCmdTarget* mainFrame, CCmdTarget* application)
    {
        // With the keyboard in a side panel, Copy (57634) follows the focus, so the view and
        // document links stay null and the document is not touched. Undo (57644) is not in that
        // list, so it still reaches the active document.
        const bool documentAnswers = frame && (focusInView || !FollowsTheFocus(id));
        if (documentAnswers) {
            if (CImageObjectView* editingView = frame->view())
                view.emplace(*editingView);
            document.emplace(frame->document());
        }
        // The image-map and optimize views answer their own commands as the editing view does.
        CCmdTarget* mapView = documentAnswers ? frame->mapView() : nullptr;
        CCmdTarget* indexView = documentAnswers ? frame->imageViewIndex() : nullptr;
        links[0] = focusInView ? nullptr : focusedBrowserPane(mainFrame);
        // One place serves three kinds of view: the editing view comes first, then the image-map
        // view, then the optimize view. Empty places remain null in the array.
        links[1] = view ? &*view : mapView ? mapView : indexView;
        links[2] = document ? &*document : nullptr;
        links[3] = mainFrame;
        links[4] = application;
    }

    // The focused widget when it answers commands itself (the browser's panes do).
    static CCmdTarget* focusedBrowserPane(CCmdTarget* mainFrame)
    {
        QWidget* focus = QApplication::focusWidget();
        // A pane is a widget and a command target by separate base classes, so a dynamic_cast is
        // needed to cross from one to the other; it gives null for ordinary widgets. The main
        // frame is a target too, but it has its own place later in the chain and must not be asked
        // twice.
        CCmdTarget* pane = focus ? dynamic_cast<CCmdTarget*>(focus) : nullptr;
        return pane == mainFrame ? nullptr : pane;
    }
};

// Is false without a frame, an active pane or a focused widget, so a caller that gets true may use
// the frame without a null check of its own.
bool focusInActiveView(CDockChildWnd* frame)
{
    QWidget* focus = QApplication::focusWidget();
    QWidget* view = frame ? frame->activeView() : nullptr;
    return focus && view && (focus == view || view->isAncestorOf(focus));
}

} // namespace

// Builds a fresh chain for each command, because focus and active window may have changed since
// the last one. The return value tells whether a link ran the command. The idle timer is restarted
// in either case, and a timer already running begins its interval again.
bool CMainFrame::RouteCommand(unsigned id)
{
    CDockChildWnd* frame = ActiveDocumentFrame();
    Chain chain(id, frame, focusInActiveView(frame), this, appCommands_.get());
    const bool ran = engine::RouteCommand(chain.links, id);
    if (idleTimer_)
        idleTimer_->start();
    return ran;
}

// Uses the same chain as RouteCommand, so an item's state comes from the same links that would run
// its command. It leaves the idle timer alone, since OnIdle itself asks through here for each
// visible button.
bool CMainFrame::RouteUpdate(unsigned id, CCmdUI& ui)
{
    CDockChildWnd* frame = ActiveDocumentFrame();
    Chain chain(id, frame, focusInActiveView(frame), this, appCommands_.get());
    return engine::RouteUpdate(chain.links, id, ui);
}

// Compares the ids the actions carry now, so a drop-down tool button is found under its current
// command. Actions that have been destroyed are null in the list and are skipped.
QList<QAction*> CMainFrame::ActionsOf(unsigned id) const
{
    QList<QAction*> found;
    for (const QPointer<QAction>& action : actions_)
        if (action && actionId(action) == id)
            found.append(action);
    return found;
}

namespace {

// Buttons keep their labels: a new text is for menu items.
void applyRecord(QAction* action, const CCmdUI& ui, bool withText = true)
{
    action->setEnabled(ui.enabled);
    // An action becomes checkable the first time its command reports a check and stays so. Later
    // reports without a check then clear the mark, while commands that never report one remain
    // plain items.
    if (ui.checked)
        action->setCheckable(true);
    if (action->isCheckable())
        action->setChecked(ui.checked);
    if (ui.text && withText)
        action->setText(QString::fromStdString(*ui.text));
}

} // namespace

void CMainFrame::UpdateCommandUI(unsigned id)
{
    CCmdUI ui;
    RouteUpdate(id, ui);
    for (QAction* action : ActionsOf(id))
        applyRecord(action, ui);
}

// Refreshes a menu just before it opens, going down into its submenus. Each command item is asked
// for afresh with a new record, so nothing carries over from the item before it.
void CMainFrame::UpdateMenuItems(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* popup = action->menu()) {
            UpdateMenuItems(popup);
            continue;
        }
        if (const unsigned id = actionId(action)) {
            CCmdUI ui;
            RouteUpdate(id, ui);
            applyRecord(action, ui);
            // The comparison is strict, so the first recent-file item is left out: it stays
            // visible, though disabled, when there is no file. The added entries after it
            // disappear as soon as their command is disabled.
            if (id > kRecentFileFirst && id < kRecentFileFirst + kRecentFileCount)
                action->setVisible(ui.enabled);
        }
    }
}

bool CMainFrame::idlePending() const
{
    return idleTimer_ && idleTimer_->isActive();
}

// Brings the frame into line with the current state: first menus and keys, then the editing view
// and tool options, then the toolbars and at the end the panels.
void CMainFrame::OnIdle()
{
    UseDocumentMenus(ActiveDocumentFrame() != nullptr);
    // The active editing view first: its redraw on request, and the Text window that goes once
    // another tool is current.
    CDockChildWnd* documentFrame = ActiveDocumentFrame();
    // The editing view counts only while it is the pane on show. In another view mode, or without
    // a document, this is null, and the tool options host is told so as well.
    CImageObjectView* editing = documentFrame && documentFrame->view() && documentFrame->activeView() == documentFrame->view()
        ? documentFrame->view()
        : nullptr;
    if (editing)
        editing->OnIdleUpdate();
    if (ToolOptionsHost* host = GetToolOptionsHost())
        host->FollowActiveView(editing);
    for (CNGenericToolBar* bar : { generalBar_, imageBar_, imageMapBar_, imageIndexBar_ }) {
        // Hidden bars are skipped, so their buttons may hold stale states until the first idle
        // step after the bar appears.
        if (!bar || !bar->isVisible())
            continue;
        for (QAction* action : bar->actions()) {
            if (const unsigned id = actionId(action)) {
                CCmdUI ui;
                RouteUpdate(id, ui);
                applyRecord(action, ui, false);
            }
        }
    }
    IdlePanels();
}

// ---- the frame's own commands ----

bool CMainFrame::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    // The order of these questions matches OnCommand: colour panels, members, dialogs, panel
    // toggles, then the switch. Keep both in step, or an item could take its state from one
    // handler and run another. An id that nothing here knows returns false, which leaves it to the
    // application.
    if (ColorBarsUpdate(id, ui) || MembersUpdate(id, ui))
        return true;
    if (const FrameDialogCommand dialog = FindFrameDialogCommand(id); dialog.run) {
        // A dialog registered without a condition is always available; otherwise its condition
        // decides for this frame.
        ui.Enable(!dialog.enabled || dialog.enabled(*this));
        return true;
    }
    if (const int kind = panelOfToggle(id); kind >= 0) {
        ui.Enable();
        ui.SetCheck(PanelVisible(kind));
        return true;
    }
    // Without a focused browser pane these have no target.
    if (isBrowserPaneCommand(id)) {
        ui.Enable(false);
        return true;
    }
    CImageObjectView* focused = FocusedDocumentView();
    switch (id) {
    case ID_SHORTCUTS:
        ui.Enable();
        // isHidden reports only whether the bar itself was hidden. isVisible would also be false
        // while the whole frame is hidden, and the check mark would then be lost.
        ui.SetCheck(generalBar_ && !generalBar_->isHidden());
        return true;
    case ID_STATUSBAR:
        ui.Enable();
        ui.SetCheck(statusBar_ && !statusBar_->isHidden());
        return true;
    case ID_TAB_VIEWS:
        ui.Enable();
        ui.SetCheck(minimumTabs_ == 1);
        return true;
    case ID_MAXIMIZE_IMAGE:
        ui.Enable();
        ui.SetCheck(maximizeImage_);
        return true;
    case ID_SINGLE_CLICK_OPEN:
        ui.Enable();
        // The setting is stored the other way round: noPreview 0 means that a single click opens,
        // so the item is checked.
        ui.SetCheck(GetBrowserSettings().noPreview == 0);
        return true;
    case ID_FILE_SAVE: {
        ui.Enable();
        static constexpr unsigned kTexts[] = { res::IDS_SAVE_CANVAS, res::IDS_SAVE_OPTIMIZED_IMAGE,
            res::IDS_SAVE_IMAGE, res::IDS_SAVE_IMAGE_MAP };
        const int mode = focused ? focused->GetDocument().viewMode : 0;
        // View modes run from 1 to 4 and the texts from 0 to 3, so mode 2 takes kTexts[1], the
        // text for saving the optimized image. Without a focused picture the mode is 0 and the
        // plain "Save" is used.
        ui.SetText(mode >= 1 && mode <= 4 ? LoadResCString(kTexts[mode - 1]) : std::string("Save"));
        return true;
    }
    case ID_CLOSE:
    case ID_CLOSE_ACTIVE:
    case ID_CLOSE_ALL:
        ui.Enable(DocumentFrameCount != 0);
        return true;
    case ID_TRAY_CLOSE:
        ui.Enable(trayOn_);
        return true;
    case ID_TOGGLE_TRAY:
        ui.Enable();
        ui.SetCheck(trayOn_);
        return true;
    case ID_RESTORE:
        ui.Enable();
        ui.SetText(frameVisible_ ? "Hide Window" : "Show Window");
        return true;
    // These are offered in any state. The view mode commands need a focused picture, but that is
    // tested when they run, and the frame beeps if there is none.
    case ID_OPTIMIZE_MODE:
    case ID_EDIT_MODE:
    case ID_IMAGE_MAP_MODE:
    case ID_MODE_BUTTON:
    case ID_SEND_MAIL:
    case ID_DEFAULT_LAYOUT:
    case ID_PREVIOUS:
    case ID_NEXT:
    case ID_EXIT_ALL:
    case ID_EXIT:
    case ID_MAXIMIZE_FRAME:
    case ID_SAVE_ALL:
    case ID_ASSOCIATIONS:
    case ID_HELP_CONTENTS:
    case ID_HELP:
    case ID_HELP_INDEX:
    case ID_CONTEXT_HELP:
    case ID_DEFAULT_HELP:
    case ID_HOME_PAGE:
    case ID_MAKER_PAGE:
    case res::ID_FILE_OPEN:
    case res::ID_OPEN_REQUESTED_FILE:
        ui.Enable();
        return true;
    default:
        return false;
    }
}

// The object is made on the first file command and reused afterwards, so a frame that opens no
// file through it never creates one.
CFrameFileRoads& CMainFrame::FileRoads()
{
    if (!fileRoads_)
        fileRoads_ = new CFrameFileRoads(this);
    return *fileRoads_;
}

// Runs Save and the three view mode commands on the picture that has the keyboard, and beeps when
// there is none. An adjustment in progress is ended before the switch, so the command sees its
// outcome and not a half-finished state.
void CMainFrame::RunFocusedDocumentCommand(unsigned id)
{
    CImageObjectView* view = FocusedDocumentView();
    if (!view) {
        // The mode buttons stay as they were before the click.
        if (id == ID_OPTIMIZE_MODE || id == ID_EDIT_MODE || id == ID_IMAGE_MAP_MODE)
            for (QAction* action : ActionsOf(id))
                if (action->isCheckable())
                    action->setChecked(false);
        platform::MessageBeep();
        return;
    }
    CImageDoc& document = view->GetDocument();
    // The frame answers these itself, but they work on the document as the chain's commands do.
    EndAdjustmentInProgress();
    switch (id) {
    case ID_FILE_SAVE:
        // The save is attempted only for a modified document. The beep therefore has two causes:
        // there was nothing to save, or the save did not succeed.
        if (!document.IsModified() || !OnFileSave(document))
            platform::MessageBeep();
        break;
    case ID_OPTIMIZE_MODE: document.OnOptimizeMode(); break;
    case ID_EDIT_MODE: document.OnEditMode(); break;
    case ID_IMAGE_MAP_MODE: document.OnImageMapMode(); break;
    default: break;
    }
}

void CMainFrame::OnCommand(unsigned id)
{
    // Handlers outside the switch come first, and the first one that takes the id ends the
    // command. An id registered as a dialog or used as a panel toggle therefore never reaches a
    // case below.
    if (ColorBarsCommand(id) || MembersCommand(id))
        return;
    if (const FrameDialogCommand dialog = FindFrameDialogCommand(id); dialog.run) {
        dialog.run(*this);
        return;
    }
    if (const int kind = panelOfToggle(id); kind >= 0) {
        TogglePanel(kind);
        return;
    }
    const std::string def = defaultSection();
    CEngineApp* app = TheEngineApp();
    switch (id) {
    case ID_FILE_SAVE:
    case ID_OPTIMIZE_MODE:
    case ID_EDIT_MODE:
    case ID_IMAGE_MAP_MODE:
        RunFocusedDocumentCommand(id);
        break;
    case res::ID_FILE_OPEN:
        FileRoads().OnFileOpen();
        break;
    case res::ID_OPEN_REQUESTED_FILE:
        FileRoads().OnOpenRequestedFile();
        break;
    case ID_SEND_MAIL:
        // The document answers whenever its view has the focus; without one there is nothing
        // to send.
        platform::MessageBeep();
        break;
    case ID_SHORTCUTS:
        if (generalBar_) {
            generalBar_->setVisible(generalBar_->isHidden());
            // Read after the bar has been switched, so the switch records the new state: a bar
            // that was hidden is now shown and gives 1.
            shortcuts = generalBar_->isHidden() ? 0 : 1;
        }
        CreatePanelTabStrip();
        break;
    case ID_STATUSBAR:
        if (statusBar_) {
            // The wanted state is taken before the bar changes, because isHidden would give the
            // opposite answer afterwards. The global switch and the profile both receive it, so
            // the next BuildToolBars in this run sees it too.
            const bool show = statusBar_->isHidden();
            statusBar_->setVisible(show);
            EditorStatusVisible = show ? 1 : 0;
            platform::WriteProfileInt(def, "editor status", EditorStatusVisible);
        }
        break;
    case ID_TAB_VIEWS:
        // Any value other than 1 goes to 1, and 1 goes to the largest minimum. The menu item is
        // checked in the first case, where a single view already counts as enough for tabs.
        minimumTabs_ = minimumTabs_ == 1 ? kLargestMinimumTabs : 1;
        platform::WriteProfileInt("APP", "Tabs", minimumTabs_);
        if (tabControl_)
            tabControl_->setMinimumTabs(minimumTabs_);
        RecalcLayout();
        break;
    case ID_MAXIMIZE_IMAGE:
        maximizeImage_ = !maximizeImage_;
        if (CDockChildWnd* frame = ActiveDocumentFrame()) {
            if (maximizeImage_) {
                // Remembers how the window stood before it is maximized. If it was normal,
                // switching the option off restores it; if it was already maximized, both steps
                // leave it alone.
                imageWasMaximized_ = frame->isMaximized();
                if (!imageWasMaximized_)
                    frame->showMaximized();
            } else if (!imageWasMaximized_) {
                frame->showNormal();
            }
        }
        break;
    case ID_DEFAULT_LAYOUT:
        // No layout is ever stored under "Defaultbar": the bars keep their places.
        RecalcLayout();
        break;
    case ID_SINGLE_CLICK_OPEN:
        // Any nonzero value counts as set and becomes 0, and 0 becomes 1. The browser settings in
        // memory change first, and the profile then stores that same value.
        GetBrowserSettings().noPreview = GetBrowserSettings().noPreview ? 0 : 1;
        platform::WriteProfileInt(def, "no preview", GetBrowserSettings().noPreview);
        break;
    case ID_CLOSE:
    case ID_CLOSE_ACTIVE:
        if (CDockChildWnd* frame = ActiveDocumentFrame())
            CloseDocumentAsking(frame->document());
        break;
    case ID_CLOSE_ALL:
        CloseAllDocumentsAsking();
        break;
    case ID_PREVIOUS:
        // With fewer than two document windows there is nothing to switch to. This command beeps
        // in that case, while ID_NEXT does nothing.
        if (mdiClient_->subWindowList().size() < 2)
            platform::MessageBeep();
        else
            mdiClient_->activateNextSubWindow();
        break;
    case ID_NEXT:
        if (mdiClient_->subWindowList().size() >= 2)
            mdiClient_->activatePreviousSubWindow();
        break;
    case ID_TRAY_CLOSE:
    case ID_EXIT_ALL:
    case ID_EXIT:
        // The exit commands only send the frame a close event, as the window's own close button
        // does. The frame's close handling therefore still has its say, and the frame can stay
        // open.
        close();
        break;
    case ID_TOGGLE_TRAY:
        if (!trayOn_) {
            // Where the desktop has no notification area the icon is not shown and stays off:
            // minimising would otherwise hide the frame with no icon to bring it back.
            trayOn_ = m_trayIcon.SetIcon(900u) != 0 && m_trayIcon.visible();
        } else {
            trayOn_ = false;
            m_trayIcon.SetIcon(0u);
            // The frame may be hidden at this moment with the icon as its only way back. Since the
            // icon has just been removed, the frame must be shown again.
            ShowFrame(true);
        }
        break;
    case ID_RESTORE:
        ShowFrame(!frameVisible_);
        break;
    case ID_MAXIMIZE_FRAME:
        // Both flags are put right before the window is shown. Otherwise ID_RESTORE would still
        // offer "Show Window", and a later ShowFrame would use showNormal and undo the maximized
        // state.
        minimisedToTray_ = false;
        frameVisible_ = true;
        showMaximized();
        break;
    case ID_SAVE_ALL:
        if (app)
            app->SaveAllModified();
        break;
    case ID_ASSOCIATIONS:
        RunFileAssociations(this);
        break;
    case ID_HELP_CONTENTS:
    case ID_HELP:
    case ID_HELP_INDEX:
    case ID_CONTEXT_HELP:
    case ID_DEFAULT_HELP:
        // All the help commands open the same help file; the id does not select a topic.
        platform::ShowHelpFile(GetHelpFilePath());
        break;
    case ID_HOME_PAGE:
        // xdg-open passes the address to the desktop's preferred browser. An entry in the profile
        // takes precedence over the built-in default.
        platform::StartProcess("xdg-open", { platform::GetProfileString("APP", "home page", "https://www.korvelline.com/") });
        break;
    case ID_MAKER_PAGE:
        platform::StartProcess("xdg-open", { platform::GetProfileString("APP", "maker page", "https://www.korvelline.com/products") });
        break;
    default:
        break;
    }
}

bool CMainFrame::DocumentViewFocused() const
{
    return focusInActiveView(ActiveDocumentFrame());
}

void CMainFrame::SetMainTitle(const std::string& text)
{
    setWindowTitle(QString::fromStdString(LoadResCString(res::IDS_EDITOR_TITLE) + " - [" + text + "]"));
}

// Records the state first, so the text of ID_RESTORE and the tray commands agree with the window.
// A frame that was minimised to the tray needs showNormal, because a plain show would bring it
// back still minimised.
void CMainFrame::ShowFrame(bool show)
{
    frameVisible_ = show;
    if (!show) {
        hide();
    } else if (minimisedToTray_) {
        minimisedToTray_ = false;
        showNormal();
    } else {
        // The class name is needed here: the parameter called show hides the method of the same
        // name.
        QMainWindow::show();
    }
}

// ---- the views' toolbars ----

void CMainFrame::CheckModeButton(unsigned id, bool pressed)
{
    // The action has to be checkable for the check to appear, so that is set first. The loop
    // covers menu items and toolbar buttons with the same id alike.
    for (QAction* action : ActionsOf(id))
        action->setCheckable(true), action->setChecked(pressed);
}

// Only the bar is hidden and the imageButtons switch keeps its value. When the view returns,
// ShowImageBar can then bring the bar back if the user had it on, and leave it hidden if not. The
// other two view bars work the same way with their own switches.
void CMainFrame::HideImageBar()
{
    if (imageBar_)
        imageBar_->hide();
}

void CMainFrame::HideImageMapBar()
{
    if (imageMapBar_)
        imageMapBar_->hide();
}

void CMainFrame::HideImageIndexBar()
{
    if (imageIndexBar_)
        imageIndexBar_->hide();
}

void CMainFrame::ShowImageBar()
{
    if (imageBar_ && imageButtons)
        imageBar_->show();
}

void CMainFrame::ShowImageMapBar()
{
    if (imageMapBar_ && imageMapButtons)
        imageMapBar_->show();
}

void CMainFrame::ShowImageIndexBar()
{
    if (imageIndexBar_ && imageIndexButtons)
        imageIndexBar_->show();
}

namespace {

// A view's toolbar is shown when it is made and not hidden; before the editor's window is built
// its switch stands for it.
bool viewBarShown(const CNGenericToolBar* bar, int shownSwitch)
{
    return bar ? !bar->isHidden() : shownSwitch != 0;
}

// Without the editor's window the switch alone changes; the bar follows when it is made.
void toggleViewBar(CNGenericToolBar* bar, int& shownSwitch)
{
    // The new value comes from what is on the screen, not from the old switch. If the view had
    // hidden the bar while the switch was 1, the toggle sets 1 again and shows the bar; merely
    // inverting the switch would give 0 and change nothing visible.
    shownSwitch = viewBarShown(bar, shownSwitch) ? 0 : 1;
    if (bar)
        bar->setVisible(shownSwitch != 0);
}

} // namespace

void CMainFrame::ToggleImageBar() { toggleViewBar(imageBar_, imageButtons); }

bool CMainFrame::ImageBarShown() const { return viewBarShown(imageBar_, imageButtons); }

void CMainFrame::ToggleImageMapBar() { toggleViewBar(imageMapBar_, imageMapButtons); }

bool CMainFrame::ImageMapBarShown() const { return viewBarShown(imageMapBar_, imageMapButtons); }

void CMainFrame::UpdateViewModeButtons()
{
    // In the optimize mode the pane holds the index view, which is as much the document's view.
    CDockChildWnd* frame = ActiveDocumentFrame();
    if (!focusInActiveView(frame))
        return;
    const int mode = frame->document().viewMode;
    // In the remaining view modes neither button is touched, so both keep the state they had.
    if (mode != kViewOptimize && mode != kViewEdit)
        return;
    CheckModeButton(ID_OPTIMIZE_MODE, mode == kViewOptimize);
    CheckModeButton(ID_EDIT_MODE, mode == kViewEdit);
}

// ---- tool buttons ----

void CMainFrame::UpdateToolButtons()
{
    if (!imageBar_)
        return;
    const QList<QAction*> buttons = imageBar_->actions();
    for (const ToolButtonState& state : ToolButtonStates()) {
        QAction* action = buttons.value(state.index);
        // A state whose place does not exist in the bar, or that has no picture yet, leaves its
        // button as it was built.
        if (!action || state.image < 0)
            continue;
        // From here on a click runs this command, because the action's handler reads the id from
        // the data. The button's drop-down menu and its update queries follow the same value.
        action->setData(state.command);
        action->setObjectName(QString::number(state.command));
        action->setProperty("image", state.image);
        // The button shows the tool it runs now by its picture; its name (from the button's
        // menu, without the mnemonic and the word "Tool") is the button's text and tip.
        action->setIcon(ToolPicture(state.image));
        for (const MenuLine& line : MenuTable(DropDownMenuOf(state.command))) {
            if (line.id != state.variant)
                continue;
            // A menu line "&Blur Tool" gives the tip "Blur Tool" and the text "Blur": the mnemonic
            // mark is removed first, then the five characters of " Tool". A name without that
            // ending is used whole.
            const QString name = QString::fromUtf8(line.text).remove('&');
            action->setToolTip(name);
            action->setText(name.endsWith(" Tool") ? name.chopped(5) : name);
        }
        // The bar as a whole shows text only. This button is switched to its icon now that it has
        // a picture, and its text remains as the action's name.
        if (auto* tool = qobject_cast<QToolButton*>(imageBar_->widgetForAction(action)))
            tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}

// ---- panels ----

void CMainFrame::SetPanelWindow(int kind, QWidget* window)
{
    // Kinds outside the table are ignored here, and PanelWindow answers null for them, so callers
    // may pass a kind without testing its range.
    if (kind >= 0 && kind < kPanelCount)
        panels_[kind] = window;
}

QWidget* CMainFrame::PanelWindow(int kind) const
{
    return kind >= 0 && kind < kPanelCount ? panels_[kind].data() : nullptr;
}

// A window registered with the frame decides alone. Only when there is none are the document
// services asked, and only for the kinds from history to channel; anything else without a window
// counts as not visible.
bool CMainFrame::PanelVisible(int kind) const
{
    QWidget* panel = PanelWindow(kind);
    if (panel)
        return panel->isVisible();
    // The history, layer and channel windows belong to the document's services.
    if (kind >= kPanelHistoryWindow && kind <= kPanelChannelWindow)
        if (ServiceWindows* windows = GetServiceWindows())
            return windows->IsPanelVisible(static_cast<PanelKind>(kind));
    return false;
}

void CMainFrame::TogglePanel(int kind)
{
    // The state is read once, before anything changes, and its opposite goes to the profile, the
    // global flags and the panel. Asking again later could give the new state and make them
    // disagree.
    const bool visible = PanelVisible(kind);
    if (const char* key = PanelInfoOf(kind).key)
        platform::WriteProfileInt(defaultSection(), key, visible ? 0 : 1);
    if (kind == kPanelInfo)
        infoWindowVisible = visible ? 0 : 1;
    else if (kind == kPanelSwatches)
        swatchesVisible = visible ? 0 : 1;
    // A panel that has no window keeps only its key.
    SetPanelShown(kind, !visible);
}

// Adds at most one tab for each kind and ignores kinds outside the table. The tab carries its kind
// as item data, because its position changes when tabs are dragged or removed and so cannot
// identify the panel.
void CMainFrame::AddPanelTab(int kind)
{
    if (kind < 0 || kind >= kPanelCount || HasPanelTab(kind))
        return;
    const PanelInfo& info = PanelInfoOf(kind);
    const int index = m_wndPanelTabs.InsertItem(m_wndPanelTabs.GetItemCount(), QString::fromUtf8(info.caption),
        static_cast<std::uint32_t>(kind));
    if (index >= 0)
        m_wndPanelTabs.SetItemToolTip(index, QString::fromUtf8(info.tip));
}

void CMainFrame::RemovePanelTab(int kind)
{
    for (int i = 0; i < m_wndPanelTabs.GetItemCount(); ++i) {
        std::uint32_t data = 0;
        if (m_wndPanelTabs.GetItemData(i, data) >= 0 && data == static_cast<std::uint32_t>(kind)) {
            // Deleting shifts the tabs behind it, so the loop must not go on with the old index.
            // Stopping is enough, because AddPanelTab never makes a second tab for a kind.
            m_wndPanelTabs.DeleteItem(i);
            return;
        }
    }
}

bool CMainFrame::HasPanelTab(int kind) const
{
    for (int i = 0; i < m_wndPanelTabs.GetItemCount(); ++i) {
        std::uint32_t data = 0;
        // A negative result means that no data could be read. Without that test, the initial 0 in
        // data would pass for the tab of panel kind 0.
        if (m_wndPanelTabs.GetItemData(i, data) >= 0 && data == static_cast<std::uint32_t>(kind))
            return true;
    }
    return false;
}

// Makes sure the tab exists before looking for it, so a panel whose tab was removed gets it back
// and is then selected.
void CMainFrame::ShowPanelTab(int kind)
{
    AddPanelTab(kind);
    for (int i = 0; i < m_wndPanelTabs.GetItemCount(); ++i) {
        std::uint32_t data = 0;
        if (m_wndPanelTabs.GetItemData(i, data) >= 0 && data == static_cast<std::uint32_t>(kind))
            m_wndPanelTabs.SelectItem(i);
    }
}

void CMainFrame::CreatePanelTabStrip()
{
    // Callers need not check whether the strip already exists: a second call returns here, as does
    // one made before the general bar is built.
    if (m_wndPanelTabs.window() || !generalBar_)
        return;
    constexpr unsigned kStyle = 0x52800000u | TBTS_TOOLTIPS | TBTS_DRAGMOVE | TBTS_AUTOHIDEBUTTONS;
    // The strip is 8 pixels higher than the bar's icons but at least 22: icons of 24 give 32,
    // while icons of 12 would give 20 and are raised to 22.
    const int height = std::max(generalBar_->iconSize().height() + 8, 22);
    m_wndPanelTabs.Create(kStyle, QRect(0, 0, kPanelStripWidth, height), generalBar_, kPanelStripId);
    if (QWidget* strip = m_wndPanelTabs.window()) {
        strip->setFixedSize(kPanelStripWidth, height);
        generalBar_->addWidget(strip);
        // Its tabs show and hide the panels and change no picture.
        MarkInputEffect(strip, InputEffect::ChangesNothing);
    }
    // The desktop's own move and copy drag cursors stand for the strip's two cursor pictures.
    m_wndPanelTabs.SetDragCursors(QCursor(Qt::DragMoveCursor), QCursor(Qt::DragCopyCursor));
    connect(&m_wndPanelTabs, &CToolBoxTabCtrl::notify, this,
        [this](const NMTOOLBOXTAB& info, int*) { OnPanelTabNotify(info); });
}

void CMainFrame::OnPanelTabNotify(const NMTOOLBOXTAB& info)
{
    // Only a change of selection matters here. The range is tested on the unsigned value, so the
    // cast below always yields a valid panel kind.
    if (info.code != TBTN_SELCHANGE || info.itemData >= static_cast<std::uint32_t>(kPanelCount))
        return;
    const int kind = static_cast<int>(info.itemData);
    // A panel's window is made when its tab is first selected. Deselecting a tab whose panel was
    // never opened must not create a window just to hide it.
    if (info.selected)
        EnsurePanelWindow(kind);
    if (QWidget* panel = PanelWindow(kind)) {
        // Shown from its tab as from its command: a list panel reloads.
        if (const FramePanelMaker* maker = FindFramePanel(kind); info.selected && maker && maker->refresh)
            maker->refresh(panel);
        panel->setVisible(info.selected != 0);
        RecalcLayout();
    } else if (kind >= kPanelHistoryWindow && kind <= kPanelChannelWindow) {
        // These panels have no window registered with the frame, so the document services show or
        // hide them, if any are installed.
        if (ServiceWindows* windows = GetServiceWindows())
            windows->ShowPanel(static_cast<PanelKind>(kind), info.selected != 0);
    }
}

// ---- commands of the frame's dialogs ----

namespace {

std::map<unsigned, FrameDialogCommand>& FrameDialogCommands()
{
    // The map is created on the first call. Other source files may therefore register commands
    // during static initialisation, when a global map here might not be constructed yet.
    static std::map<unsigned, FrameDialogCommand> commands;
    return commands;
}

} // namespace

// Registering an id again replaces the earlier command, so the last registration wins.
void SetFrameDialogCommand(unsigned id, FrameDialogCommand command) { FrameDialogCommands()[id] = command; }

FrameDialogCommand FindFrameDialogCommand(unsigned id)
{
    // For an unknown id the result is an empty record, and callers must test its run member before
    // using it. The lookup goes through find, because indexing the map would add an empty entry
    // for each id asked about.
    const auto found = FrameDialogCommands().find(id);
    return found == FrameDialogCommands().end() ? FrameDialogCommand {} : found->second;
}

} // namespace engine
