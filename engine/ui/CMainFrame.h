// The editor's main frame: made hidden when the engine starts and never shown while the main
// program uses the engine; the parent of the MDI client where documents get their frames.
#pragma once

#include "engine/pixel/tools.h"
#include "engine/ui/CToolBoxTabCtrl.h"
#include "engine/ui/CTrayIcon.h"
#include "platform/messages.h"

#include <QMainWindow>

class QMdiArea;

namespace engine {

class CDockChildWnd;
class CImageDoc;
class CMDITabCtrl;

class CMainFrame : public QMainWindow, public platform::MessageTarget {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Reads the frame's profile keys and makes the MDI client and the tab strip.
    bool LoadFrame(unsigned resourceId);

    QMdiArea* mdiClient() const { return mdiClient_; }
    CMDITabCtrl* tabControl() const { return tabControl_; }
    // The side-panel tab strip; its window is made only when the editor's panels are shown.
    CToolBoxTabCtrl& panelTabs() { return m_wndPanelTabs; }
    // The notification-area icon, without an icon until the editor asks for one.
    CTrayIcon& trayIcon() { return m_trayIcon; }
    // Lays out the tab strip and the MDI client in the frame's client area.
    void RecalcLayout();

    // A document frame inside the MDI client, and its removal.
    CDockChildWnd* AddDocumentFrame(CImageDoc& document);
    void ActivateDocumentFrame(CDockChildWnd* frame, bool makeVisible);
    void RemoveDocumentFrame(CDockChildWnd* frame);

    // Layout switches read from the profile at creation.
    int mapListVisible = 1;
    int channelListVisible = 0;
    int buttons = 0;
    int imageButtons = 1;
    int imageMapButtons = 1;
    int imageIndexButtons = 1;
    int shortcuts = 1;
    int infoWindowVisible = 0;
    int swatchesVisible = 0;
    int histogramVisible = 0;

    // Messages to the frame: post() queues them on the frame's thread, send() runs them there
    // and waits for the answer.
    bool post(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    platform::LRESULT send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::LRESULT OnWindowMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);

    QWidget* client_ = nullptr;
    QMdiArea* mdiClient_ = nullptr;
    CMDITabCtrl* tabControl_ = nullptr;
    CToolBoxTabCtrl m_wndPanelTabs;
    CTrayIcon m_trayIcon;
};

} // namespace engine
