// The dark room bar, the navigator, the image tray and the undo history as side panels of the
// editor frame: the first two are built with the frame (their constructors read their keys as
// the engine loads), the other two the first time they are shown; each gets its controls and
// its dock before it is first shown and follows the active document at the frame's idle step.
#include "engine/core/EngineTables.h"
#include "engine/dialogs/ui/CDarkRoomBar.h"
#include "engine/dialogs/ui/CHistoryBar.h"
#include "engine/dialogs/ui/CImageTrayBar.h"
#include "engine/dialogs/ui/CNavigatorBar.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/FrameMembers.h"

namespace engine {

namespace {

// A panel window handed to the frame by other means is left alone.
template <class Bar> void setUp(QWidget* panel)
{
    if (auto* bar = qobject_cast<Bar*>(panel))
        bar->OnInitDialogBar();
}

// The document of the active document frame's editing view; none for any other view.
CImageDoc* editedDocument(CMainFrame& frame)
{
    CDockChildWnd* child = frame.ActiveDocumentFrame();
    return child && child->view() ? &child->document() : nullptr;
}

QWidget* makeTray(CMainFrame&)
{
    auto* tray = new CImageTrayBar;
    SetImageTray(tray);
    // The engine's shut-down frees the tray and its items before the frame goes.
    AddEngineTableRelease(DestroyImageTray);
    return tray;
}

void followNavigator(QWidget* panel, CMainFrame&)
{
    if (auto* navigator = qobject_cast<CNavigatorBar*>(panel))
        navigator->OnIdleUpdate();
}

void refreshNavigator(QWidget* panel)
{
    if (auto* navigator = qobject_cast<CNavigatorBar*>(panel))
        navigator->OnRefreshList();
}

// Reload, a new thumbnail after an edit, the view's rectangle after a scroll or a zoom.
void tellNavigator(QWidget* panel, platform::UINT message, platform::WPARAM, platform::LPARAM)
{
    auto* navigator = qobject_cast<CNavigatorBar*>(panel);
    if (!navigator)
        return;
    if (message == WM_REFRESHLIST)
        navigator->OnRefreshList();
    else if (message == WM_RESETTOOLOPTIONS)
        navigator->OnResetToolOptions();
    else if (message == WM_REFRESHTOOLOPTIONS)
        navigator->OnRefreshToolOptions();
}

// Reload, a document opened, a document (in wParam) changed.
void tellTray(QWidget* panel, platform::UINT message, platform::WPARAM wParam, platform::LPARAM)
{
    auto* tray = qobject_cast<CImageTrayBar*>(panel);
    if (!tray)
        return;
    if (message == WM_REFRESHLIST)
        tray->OnRefreshList();
    else if (message == WM_RESETTOOLOPTIONS)
        tray->OnDocumentOpened();
    else if (message == WM_REFRESHTOOLOPTIONS)
        tray->OnDocumentChanged(reinterpret_cast<CImageDoc*>(wParam));
}

void refreshTray(QWidget* panel)
{
    if (auto* tray = qobject_cast<CImageTrayBar*>(panel))
        tray->OnRefreshList();
}

void followTray(QWidget* panel, CMainFrame& frame)
{
    if (auto* tray = qobject_cast<CImageTrayBar*>(panel))
        tray->OnIdleUpdate(editedDocument(frame));
}

void followHistory(QWidget* panel, CMainFrame& frame)
{
    auto* history = qobject_cast<CHistoryBar*>(panel);
    if (!history)
        return;
    // A thumbnail index view's document counts as well as an editing view's.
    CDockChildWnd* child = frame.ActiveDocumentFrame();
    history->OnIdleUpdate(child && (child->view() || child->imageViewIndex()) ? &child->document() : nullptr);
}

[[maybe_unused]] const bool kRegistered = [] {
    RegisterFramePanel(kPanelDarkroom,
        { [](CMainFrame&) -> QWidget* { return new CDarkRoomBar; }, true, setUp<CDarkRoomBar>, nullptr,
            nullptr });
    RegisterFramePanel(kPanelNavigator,
        { [](CMainFrame&) -> QWidget* { return new CNavigatorBar; }, true, setUp<CNavigatorBar>,
            refreshNavigator, followNavigator, tellNavigator });
    RegisterFramePanel(
        kPanelTray, { makeTray, false, setUp<CImageTrayBar>, refreshTray, followTray, tellTray });
    RegisterFramePanel(kPanelHistoryWindow,
        { [](CMainFrame&) -> QWidget* { return new CHistoryBar; }, false, setUp<CHistoryBar>, nullptr,
            followHistory });
    return true;
}();

} // namespace

} // namespace engine
