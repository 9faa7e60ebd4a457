// The frame's side panels whose classes live with the dialogs: made with the frame or on first
// use, shown and hidden with their side tabs, and kept up to date at idle time; and the members
// made above the frame that answer commands.
#include "engine/ui/CMainFrame.h"

#include "engine/ui/DialogBars.h"
#include "engine/ui/FrameMembers.h"

#include <QDockWidget>

namespace engine {

namespace {
// The profile sections of the bars' floating sizes: "BarState-<control id>".
constexpr const char* kBarStateName = "BarState";
} // namespace

void CMainFrame::MakePanelsWithFrame()
{
    for (int kind = 0; kind < kPanelCount; ++kind)
        if (const FramePanelMaker* panel = FindFramePanel(kind); panel && panel->withFrame && !panels_[kind]) {
            panels_[kind] = panel->make(*this);
            madePanels_.push_back(panels_[kind]);
        }
}

void CMainFrame::SavePanelStates()
{
    for (int kind = 0; kind < kPanelCount; ++kind)
        if (auto* bar = qobject_cast<CResizableDlgBar*>(panels_[kind].data()); bar && panelReady_[kind])
            bar->SaveState(kBarStateName);
}

void CMainFrame::DeleteUndockedPanels()
{
    // Docked panels go with the frame as its children; the others are the frame's to delete.
    for (const QPointer<QWidget>& panel : madePanels_)
        if (panel && !panel->parent())
            delete panel.data();
    madePanels_.clear();
}

QWidget* CMainFrame::EnsurePanelWindow(int kind)
{
    if (kind < 0 || kind >= kPanelCount)
        return nullptr;
    EnsureColorBarWindow(kind);
    const FramePanelMaker* panel = FindFramePanel(kind);
    if (!panel)
        return panels_[kind];
    if (!panels_[kind]) {
        // Made anew (the engine's shut-down may have freed the last one): set up again too.
        panels_[kind] = panel->make(*this);
        madePanels_.push_back(panels_[kind]);
        panelReady_[kind] = false;
    }
    QWidget* window = panels_[kind];
    if (window && !panelReady_[kind]) {
        panelReady_[kind] = true;
        if (panel->setUp)
            panel->setUp(window);
        // The floating size the bar had when the editor last closed.
        if (auto* bar = qobject_cast<CResizableDlgBar*>(window))
            bar->LoadState(kBarStateName);
        // Only a panel about to be shown becomes a dock of the frame.
        if (auto* dock = qobject_cast<QDockWidget*>(window); dock && !dock->parent()) {
            addDockWidget(Qt::RightDockWidgetArea, dock);
            dock->hide();
        }
    }
    return window;
}

bool CMainFrame::SetPanelShown(int kind, bool show)
{
    QWidget* window = show ? EnsurePanelWindow(kind) : PanelWindow(kind);
    if (!window)
        return false;
    if (show) {
        if (const FramePanelMaker* panel = FindFramePanel(kind); panel && panel->refresh)
            panel->refresh(window);
        window->show();
        RecalcLayout();
        RemovePanelTab(kind);
    } else {
        window->hide();
        RecalcLayout();
        AddPanelTab(kind);
    }
    return true;
}

CInitDialogBar* CMainFrame::GetDarkRoomBar() const
{
    return qobject_cast<CInitDialogBar*>(PanelWindow(kPanelDarkroom));
}

CInitDialogBar* CMainFrame::GetNavigatorBar() const
{
    return qobject_cast<CInitDialogBar*>(PanelWindow(kPanelNavigator));
}

QWidget* CMainFrame::GetInfoBar() const
{
    return PanelWindow(kPanelInfo);
}

void CMainFrame::SendPanelMessage(int kind, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    if (kind < 0 || kind >= kPanelCount || !panels_[kind] || !panelReady_[kind])
        return;
    if (const FramePanelMaker* panel = FindFramePanel(kind); panel && panel->message)
        panel->message(panels_[kind], message, wParam, lParam);
}

void CMainFrame::InvalidateInfoBar()
{
    if (QWidget* bar = GetInfoBar())
        bar->update();
}

bool CMainFrame::MembersUpdate(unsigned id, CCmdUI& ui)
{
    for (const std::unique_ptr<QObject>& member : members_)
        if (auto* target = dynamic_cast<CCmdTarget*>(member.get()); target && target->OnUpdateCommand(id, ui))
            return true;
    return false;
}

bool CMainFrame::MembersCommand(unsigned id)
{
    for (const std::unique_ptr<QObject>& member : members_) {
        CCmdUI ui;
        if (auto* target = dynamic_cast<CCmdTarget*>(member.get()); target && target->OnUpdateCommand(id, ui)) {
            target->OnCommand(id);
            return true;
        }
    }
    return false;
}

void CMainFrame::IdlePanels()
{
    for (int kind = 0; kind < kPanelCount; ++kind)
        if (const FramePanelMaker* panel = FindFramePanel(kind); panel && panel->idle && panels_[kind] && panelReady_[kind])
            panel->idle(panels_[kind], *this);
}

} // namespace engine
