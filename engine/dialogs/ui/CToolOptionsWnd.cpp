// The tool-options window and the view's way to it.
#include "engine/dialogs/ui/CToolOptionsWnd.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/TransformPanels.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/ToolOptionsHost.h"
#include "platform/profile.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMoveEvent>

#include <map>

namespace engine {

namespace {

// Maps a tool command to a dialog id, builds the panel for that id through a registered factory,
// and shows it in one dock window that is made on demand. Panel families fill the factory and
// action tables, and the view reaches the window through the WindowHost object installed at
// start-up. A chosen tool goes through the command table to EnsureToolOptionsWindow, then
// ShowPanel, and last the command's own action. The window is held in one shared QPointer, so
// paths that only refresh or hide do nothing while it does not exist.
constexpr unsigned kPanelOrder[] = { 30259, 30260, 30261, 30262, 30264, 30265, 30266, 30268, 30276, 30275, 30287,
    30293, 30269, 30270, 30286, 30271, 30274, 30272, 379, 127, 30285, 154, 30294, 30292, 30289, 30290, 30291 };

// A subset of kPanelOrder: 16 of its 27 panels. A panel left out, such as 30292 or 30271, keeps
// its settings when ResetAll runs.
constexpr unsigned kResetAllOrder[] = { 30259, 30260, 30261, 30262, 30264, 30265, 30266, 30268, 30269, 30270, 30272,
    30293, 30274, 30275, 30276, 30287 };

struct CommandPanel {
    unsigned command;
    unsigned panel;
};
// Several commands may share one panel: 43645, 10863, 10864, 10865 and 8787 all lead to 30275.
// PanelOfToolCommand takes the first match, so a command should stand here once.
constexpr CommandPanel kCommandPanels[] = { { 8769, 30259 }, { 43640, 30260 }, { 43637, 30261 }, { 11002, 30262 },
    { 11003, 30264 }, { 8667, 30265 }, { 43638, 30266 }, { 43644, 30268 }, { 10806, 30276 }, { 43645, 30275 },
    { 10863, 30275 }, { 10864, 30275 }, { 10865, 30275 }, { 8787, 30275 }, { 43642, 30287 }, { 32856, 30293 },
    { 43646, 30269 }, { 42982, 30270 }, { 10870, 30286 }, { 43647, 30271 }, { 10860, 30274 }, { 10855, 30272 },
    { 10879, 379 }, { 43649, 127 }, { 8661, 30285 }, { 10869, 154 }, { 10872, 30294 }, { 43693, 30292 },
    { 8734, 30289 }, { 43643, 30290 }, { 43798, 30291 } };

// The map is a function-local static, made on first use, so a family can register during static
// initialisation whatever the order in which source files are initialised.
std::map<unsigned, ToolPanelFactory>& factories()
{
    static std::map<unsigned, ToolPanelFactory> made;
    return made;
}

std::map<unsigned, ToolCommandAction>& commandActions()
{
    static std::map<unsigned, ToolCommandAction> actions;
    return actions;
}

// A QPointer turns null when the frame destroys its child window, so the next
// EnsureToolOptionsWindow makes a new one instead of returning a dangling pointer.
QPointer<CToolOptionsWnd>& theWindow()
{
    static QPointer<CToolOptionsWnd> window;
    return window;
}

// A view whose top-level widget is not a QMainWindow falls back to the engine's main frame. The
// result can be null, in which case EnsureToolOptionsWindow makes no window.
QMainWindow* frameOf(CImageObjectView& view)
{
    if (auto* frame = qobject_cast<QMainWindow*>(view.window()))
        return frame;
    QtEngineWindowHost* windows = EngineWindows();
    return windows ? windows->mainFrame() : nullptr;
}

class WindowHost : public ToolOptionsHost {
public:
    void ToolChosen(CImageObjectView& view, unsigned command) override
    {
        const unsigned panelId = PanelOfToolCommand(command);
        if (panelId == 0)
            return;
        CToolOptionsWnd* window = EnsureToolOptionsWindow(frameOf(view));
        if (!window)
            return;
        // The panel is switched even while the bar is switched off, so the right one is there when
        // the bar is shown again.
        window->ShowPanel(static_cast<int>(panelId));
        // With the switch on, a bar another kind of view hid comes back with the tool.
        if (GetEngineSettings().toolOptions)
            ShowToolOptionsBar();
        // Null when no factory is registered for the id, although the command table names it.
        CToolPanel* panel = window->Panel(panelId);
        if (panel)
            panel->FollowQuickPaint();
        // The action runs last because it works on the panel already shown and may take the tool's
        // state from the view.
        auto action = commandActions().find(command);
        if (panel && action != commandActions().end())
            action->second(*panel, view);
    }
    void RefreshShownPanel() override
    {
        if (CToolOptionsWnd* window = ToolOptionsWindow())
            if (CToolPanel* panel = window->CurrentPanel())
                panel->SendMessage(WM_REFRESHTOOLOPTIONS);
    }
    bool BarExists() const override { return ToolOptionsWindow() != nullptr; }
    void FollowActiveView(CImageObjectView* view) override
    {
        if (CToolOptionsWnd* window = ToolOptionsWindow())
            if (CToolPanel* panel = window->CurrentPanel())
                panel->FollowActiveView(view);
    }
    void ShowToolOptions(CImageObjectView& view, bool show) override
    {
        // Only showing may create the window; hiding one that was never made does nothing.
        CToolOptionsWnd* window = show ? EnsureToolOptionsWindow(frameOf(view)) : ToolOptionsWindow();
        if (window)
            window->setVisible(show);
    }
    bool RunModalPanel(unsigned command) override
    {
        // The modal run uses a fresh panel owned by this call, not the one docked in the window.
        // Commands other than the blur, sharpen and smudge one get 30260, and only a DoModal
        // result of 1 counts as success.
        std::unique_ptr<CToolPanel> panel = MakeToolPanel(command == res::ID_BLUR_SHARPEN_SMUDGE_OPTIONS ? 30259 : 30260);
        return panel && panel->DoModal() == 1;
    }
    // The transform tools' reports go to their panels.
    void ShowTransformPanel(ToolRecord* tool, CImageObjectView* view) override
    {
        TransformPanelReports().ShowTransformPanel(tool, view);
    }
    void ResetTransformPanel() override { TransformPanelReports().ResetTransformPanel(); }
    void SetRotateParams(int x, int y, double degrees, int xMaximum, int yMaximum) override
    {
        TransformPanelReports().SetRotateParams(x, y, degrees, xMaximum, yMaximum);
    }
    void SetScaleParams(const double* frame, const double* newFrame, CImageDoc* document) override
    {
        TransformPanelReports().SetScaleParams(frame, newFrame, document);
    }
    void LockTransformApply(int flag) override { TransformPanelReports().LockTransformApply(flag); }
    void ForgetTransformPanel(ToolRecord* tool) override { TransformPanelReports().ForgetTransformPanel(tool); }
};

WindowHost g_windowHost;
// The comma expression installs the host as a side effect of initialising this constant. It must
// stay below g_windowHost, since objects in one source file are initialised in order of
// definition.
[[maybe_unused]] const bool kHostInstalled = (SetToolOptionsHost(&g_windowHost), true);

} // namespace

std::span<const unsigned> ToolPanelOrder() { return kPanelOrder; }

std::span<const unsigned> ResetAllOrder() { return kResetAllOrder; }

unsigned PanelOfToolCommand(unsigned command)
{
    for (const CommandPanel& each : kCommandPanels)
        if (each.command == command)
            return each.panel;
    return 0;
}

bool RegisterToolPanel(unsigned dialogId, ToolPanelFactory factory)
{
    // A second registration for the same id replaces the first. The constant true lets a caller
    // register from the initialiser of a static, as kHostInstalled does above.
    factories()[dialogId] = std::move(factory);
    return true;
}

std::unique_ptr<CToolPanel> MakeToolPanel(unsigned dialogId)
{
    auto found = factories().find(dialogId);
    return found == factories().end() ? nullptr : found->second();
}

bool RegisterToolCommandAction(unsigned command, ToolCommandAction action)
{
    commandActions()[command] = std::move(action);
    return true;
}

CToolOptionsWnd::CToolOptionsWnd(QWidget* parent)
    : CToolOptionsBar(kBarId, parent)
    , position_(kSection)
{
    // The window around the tool panels; each panel says what its own controls do.
    MarkInputEffect(this, InputEffect::StoresOptions);
    setWindowTitle("Tool Options");
    position_.Load();
    // Floated by its button (not dragged out, which places it under the mouse), the window goes
    // back to where it floated last, also in an earlier session. The dock's own placement of the
    // new floating window comes first and is not a place the person chose.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        placeChosen_ = false;
        if (!floating)
            return;
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            placeChosen_ = true;
            return;
        }
        // Queued so that it runs after the dock has placed the window itself; a direct move here
        // would be overridden by that placement.
        QMetaObject::invokeMethod(this, [this] {
            int x = 0, y = 0;
            position_.OnWindowPosChanging(x, y, -1, -1);
            // Set before the move, so that moveEvent records the restored place too. The window
            // may have been docked again before this queued call runs, hence the new isFloating
            // check.
            placeChosen_ = true;
            if (isFloating() && x != 0 && y != 0)
                move(x, y);
        }, Qt::QueuedConnection);
    });
}

CToolOptionsWnd::~CToolOptionsWnd() = default;

void CToolOptionsWnd::AddAllPanels()
{
    for (unsigned id : kPanelOrder) {
        // Ids already held are skipped, so a repeated call adds no duplicates.
        if (FindPanel(static_cast<int>(id)))
            continue;
        std::unique_ptr<CToolPanel> panel = MakeToolPanel(id);
        if (!panel)
            continue;
        // The controls are built before the panel is connected and handed over, so ShowPanel never
        // meets one without them.
        panel->OnInitDialog();
        connect(panel.get(), &CToolPanel::resetAllRequested, this, &CToolOptionsWnd::ResetAll);
        AddPanel(std::move(panel));
    }
}

CToolPanel* CToolOptionsWnd::Panel(unsigned dialogId)
{
    PanelEntry* entry = FindPanel(static_cast<int>(dialogId));
    // The cast relies on AddAllPanels adding only CToolPanel objects; a panel of another type must
    // not be put into this window.
    return entry ? static_cast<CToolPanel*>(entry->panel) : nullptr;
}

CToolPanel* CToolOptionsWnd::CurrentPanel()
{
    PanelEntry* entry = GetCurrentPanel();
    return entry ? static_cast<CToolPanel*>(entry->panel) : nullptr;
}

void CToolOptionsWnd::ResetAll()
{
    for (unsigned id : kResetAllOrder)
        if (CToolPanel* panel = Panel(id))
            panel->SendMessage(WM_RESETTOOLOPTIONS);
}

void CToolOptionsWnd::closeEvent(QCloseEvent* event)
{
    // Both copies of the switch are cleared: the one in memory, which ToolChosen reads, and the
    // profile one, which lasts beyond the session.
    GetEngineSettings().toolOptions = 0;
    platform::WriteProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), "tool options", 0);
    hide();
    // Ignoring the event keeps Qt from closing the dock itself; the window is only hidden and its
    // panels keep their state.
    event->ignore();
}

void CToolOptionsWnd::moveEvent(QMoveEvent* event)
{
    CToolOptionsBar::moveEvent(event);
    if (!isFloating() || !placeChosen_)
        return;
    // Copies, because OnWindowPosChanging takes the position by reference and may change it.
    int x = event->pos().x(), y = event->pos().y();
    OnWindowPosChanging(x, y, width(), height());
}

CToolOptionsWnd* ToolOptionsWindow() { return theWindow().data(); }

CToolOptionsWnd* EnsureToolOptionsWindow(QMainWindow* frame)
{
    if (CToolOptionsWnd* window = theWindow().data())
        return window;
    if (!frame)
        return nullptr;
    auto* window = new CToolOptionsWnd(frame);
    window->AddAllPanels();
    frame->addDockWidget(Qt::TopDockWidgetArea, window);
    window->setVisible(GetEngineSettings().toolOptions != 0);
    // Published only after the panels are made and docked, so ToolOptionsWindow still answers null
    // to code that runs while they are being built.
    theWindow() = window;
    SetToolOptionsBar(window);
    return window;
}

} // namespace engine
