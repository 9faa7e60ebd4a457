// The editor frame's colour and swatch panels: their maker, their commands in the frame's chain,
// the colour messages and the panels' windows, made on first show.
#include "engine/ui/FrameColorBars.h"

#include "engine/ui/CMainFrame.h"
#include "engine/ui/DialogBars.h"

#include <QDockWidget>

namespace engine {

namespace {

FrameColorBarsMaker g_maker = nullptr;

constexpr platform::UINT kForegroundColorChanged = 1131;
constexpr platform::UINT kBackgroundColorChanged = 1132;

} // namespace

bool PanelSideTabMode = false;

void SetFrameColorBarsMaker(FrameColorBarsMaker maker)
{
    g_maker = maker;
}

FrameColorBarsMaker GetFrameColorBarsMaker()
{
    return g_maker;
}

bool CMainFrame::ColorBarsUpdate(unsigned id, CCmdUI& ui)
{
    return m_colorBars && m_colorBars->OnUpdateCommand(id, ui);
}

bool CMainFrame::ColorBarsCommand(unsigned id)
{
    CCmdUI ui;
    if (!m_colorBars || !m_colorBars->OnUpdateCommand(id, ui))
        return false;
    m_colorBars->OnCommand(id);
    return true;
}

platform::LRESULT CMainFrame::OnColorMessage(platform::UINT message, platform::WPARAM wParam)
{
    if (message != kForegroundColorChanged && message != kBackgroundColorChanged)
        return 0;
    if (m_colorBars)
        m_colorBars->ColorChanged(static_cast<platform::COLORREF>(wParam), message == kForegroundColorChanged);
    return 1;
}

void CMainFrame::EnsureColorBarWindow(int kind)
{
    if (!m_colorBars || PanelWindow(kind))
        return;
    QDockWidget* bar = m_colorBars->BarWindow(kind);
    if (!bar)
        return;
    addDockWidget(Qt::RightDockWidgetArea, bar);
    // A bar that keeps a place of its own on the screen opens floating there.
    if (auto* dialogBar = qobject_cast<CInitDialogBar*>(bar); dialogBar && dialogBar->OpeningPlace()) {
        bar->setFloating(true);
        bar->move(*dialogBar->OpeningPlace());
    }
    bar->hide();
    SetPanelWindow(kind, bar);
}

} // namespace engine
