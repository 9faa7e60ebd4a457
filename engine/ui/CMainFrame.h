// The editor's main frame: made hidden when the engine starts and never shown while the main
// program uses the engine; the parent of the MDI client where documents get their frames.
#pragma once

#include "engine/document/DocumentCommands.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CToolBoxTabCtrl.h"
#include "engine/ui/CTrayIcon.h"
#include "platform/messages.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QMdiArea;
class QMenu;
class QShortcut;
class QStatusBar;
class QTimer;

namespace engine {

class CDockChildWnd;
class CFrameColorBars;
class CFrameFileRoads;
class CImageDoc;
class CMDITabCtrl;
class CNGenericToolBar;
class CImageObjectView;
class CInitDialogBar;
class ApplicationCommands;

// The side panels by the item data of their tabs.
enum FramePanel : int {
    kPanelPaint = 0,
    kPanelBrushMask = 1,
    kPanelNavigator = 2,
    kPanelInfo = 3,
    kPanelSwatches = 4,
    kPanelDarkroom = 5,
    kPanelHistoryWindow = 6,
    kPanelLayerWindow = 7,
    kPanelChannelWindow = 8,
    kPanelTray = 9,
    kPanelCount = 10
};

class CMainFrame : public QMainWindow, public platform::MessageTarget, public CCmdTarget {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // The largest minimum tab count: the tabs then never show.
    static constexpr int kLargestMinimumTabs = 100000;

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
    // Brought forward after its view's initial update, as a document that was just opened.
    void ActivateDocumentFrame(CDockChildWnd* frame, bool makeVisible);
    // Made the active frame, shown when asked, its view kept as it is.
    void BringDocumentFrameForward(CDockChildWnd* frame, bool makeVisible);
    void RemoveDocumentFrame(CDockChildWnd* frame);
    // The frame whose view was last activated: switching to another deactivates that view
    // (editing or image-map) and activates the new frame's.
    void FollowActiveFrame(CDockChildWnd* frame);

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

    // ---- frame commands ----
    // The editor's menus, keys, toolbars, status bar and panel tabs; made once, when the frame
    // is first shown (the hidden frame of the entry point's road never has them).
    void BuildEditorWindow();
    // The frame as a link of the command chain.
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnCommand(unsigned id) override;
    // A command from a menu, a button, a key or another window: the focused document view, its
    // document, the frame and the application in turn. False when nothing ran.
    bool RouteCommand(unsigned id);
    bool RouteUpdate(unsigned id, CCmdUI& ui);
    // Asks the update handler of the id and applies the record to every action of the id.
    void UpdateCommandUI(unsigned id);
    void UpdateMenuItems(QMenu* menu);
    QList<QAction*> ActionsOf(unsigned id) const;
    // The document frame that is active, and its view when the focus is inside it.
    CDockChildWnd* ActiveDocumentFrame() const;
    CImageObjectView* FocusedDocumentView() const;
    // Whether the focus is in the active document frame's view, whichever kind of view it is.
    bool DocumentViewFocused() const;
    // Menus and keys of the frame without a document (800) or of the document frames (10186).
    void UseDocumentMenus(bool document);
    bool documentMenusInUse() const { return documentMenus_; }
    QMenu* dropDownMenu(unsigned buttonCommand) const;
    // Once events have settled: the toolbar buttons follow their update handlers.
    void OnIdle();
    bool idlePending() const;

    // Panels: the window a panel shows in (none until one is made for it), and its side tab.
    void SetPanelWindow(int kind, QWidget* window);
    QWidget* PanelWindow(int kind) const;
    void ShowPanelTab(int kind);
    void AddPanelTab(int kind);
    void RemovePanelTab(int kind);
    bool HasPanelTab(int kind) const;
    void CreatePanelTabStrip();
    // Shows or hides the panel as its tab is selected or released.
    void OnPanelTabNotify(const NMTOOLBOXTAB& info);
    // The image toolbar's drop-down buttons take the command and picture of the chosen variant.
    void UpdateToolButtons();
    void UpdateViewModeButtons();
    // Presses or releases the general toolbar's button of a view-mode command.
    void CheckModeButton(unsigned id, bool pressed);
    // The views' own toolbars: each view hides its bar when deactivated and shows it on
    // activation only while the person keeps it on ("image buttons", "image map buttons",
    // "image index buttons"). Nothing happens before the editor's window is built.
    void HideImageBar();
    void HideImageMapBar();
    void HideImageIndexBar();
    void ShowImageBar();
    void ShowImageMapBar();
    void ShowImageIndexBar();
    // The editing view's Tools command: shows the image toolbar when hidden and hides it when
    // shown, keeping the new state in the switch.
    void ToggleImageBar();
    bool ImageBarShown() const;
    // The image-map view's Image Toolbar command, kept in the "image map buttons" switch.
    void ToggleImageMapBar();
    bool ImageMapBarShown() const;
    CNGenericToolBar* imageMapToolBar() const { return imageMapBar_; }
    CNGenericToolBar* imageIndexToolBar() const { return imageIndexBar_; }
    void ShowFrame(bool show);
    // Flashes the caption every 500 ms until the frame is the focused window.
    void FlashUntilFocused();
    bool Flashing() const;
    // The title "Image Quillory - [text]"; the browser gives it the folder it shows.
    void SetMainTitle(const std::string& text);
    CNGenericToolBar* imageToolBar() const { return imageBar_; }
    CNGenericToolBar* generalToolBar() const { return generalBar_; }
    QStatusBar* frameStatusBar() const { return statusBar_; }
    int minimumTabs() const { return minimumTabs_; }
    bool trayIconOn() const { return trayOn_; }
    bool frameVisible() const { return frameVisible_; }
    bool maximizeImageOn() const { return maximizeImage_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Closing the editor's window closes every document, each after its question; a Cancel
    // keeps the documents and the window.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::LRESULT OnWindowMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);

    void BuildMenus();
    void BuildToolBars();
    void BuildAccelerators();
    void TogglePanel(int kind);
    bool PanelVisible(int kind) const;
    void RunFocusedDocumentCommand(unsigned id);
    static void ActivateFrameView(CDockChildWnd& frame, bool activate);
    QPointer<CDockChildWnd> activeFrame_;
    // The frame's roads for opening files (made on first use, a child of the frame).
    CFrameFileRoads& FileRoads();
    QAction* MakeAction(unsigned id, const QString& text);

    QWidget* client_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    CNGenericToolBar* imageBar_ = nullptr;
    CNGenericToolBar* imageMapBar_ = nullptr;
    CNGenericToolBar* imageIndexBar_ = nullptr;
    CNGenericToolBar* generalBar_ = nullptr;
    std::vector<QPointer<QAction>> actions_;
    std::vector<QMenu*> frameMenuList_, documentMenuList_;
    std::vector<std::unique_ptr<QMenu>> dropDownMenus_;
    std::vector<std::pair<unsigned, QMenu*>> dropDownByCommand_;
    std::vector<QShortcut*> frameKeys_, documentKeys_;
    bool documentMenus_ = false;
    std::array<QPointer<QWidget>, kPanelCount> panels_ {};
    std::unique_ptr<ApplicationCommands> appCommands_;
    QTimer* idleTimer_ = nullptr;
    int minimumTabs_ = 10;
    bool trayOn_ = false;
    bool frameVisible_ = false;
    bool minimisedToTray_ = false;
    bool maximizeImage_ = false;
    bool imageWasMaximized_ = false;
    QMdiArea* mdiClient_ = nullptr;
    CMDITabCtrl* tabControl_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    CFrameFileRoads* fileRoads_ = nullptr;
    CToolBoxTabCtrl m_wndPanelTabs;
    CTrayIcon m_trayIcon;

    // ---- colour and swatch panels ----
public:
    // The colour and swatch panels, built with the frame (null without a maker).
    CFrameColorBars* colorBars() const { return m_colorBars.get(); }
    // Makes the panel's window the first time side-tab kind 0 or 4 is to be shown.
    void EnsureColorBarWindow(int kind);

private:
    bool ColorBarsUpdate(unsigned id, CCmdUI& ui);
    bool ColorBarsCommand(unsigned id);
    // The members that answer commands (the browser's bars), as part of the frame.
    bool MembersUpdate(unsigned id, CCmdUI& ui);
    bool MembersCommand(unsigned id);
    platform::LRESULT OnColorMessage(platform::UINT message, platform::WPARAM wParam);
    std::unique_ptr<CFrameColorBars> m_colorBars;
    // The option bars made with the frame by the folders above it.
    std::vector<std::unique_ptr<QObject>> members_;

    // ---- side panels made above the frame ----
public:
    // The panel's window, made and set up the first time it is asked for; null when nothing
    // makes one.
    QWidget* EnsurePanelWindow(int kind);
    // Shows the panel (made first; a list panel reloads its list) and takes its side tab away,
    // or hides it and puts the tab back. False when the panel has no window.
    bool SetPanelShown(int kind, bool show);
    // The bars built with the frame; null when the dialogs that make them are not linked.
    CInitDialogBar* GetDarkRoomBar() const;
    CInitDialogBar* GetNavigatorBar() const;
    // The information bar's window (null until one is made) and its repaint, which the views
    // ask for when what it reads out may have changed.
    QWidget* GetInfoBar() const;
    void InvalidateInfoBar();
    // A message to the panel's window; nothing while the panel has none.
    void SendPanelMessage(int kind, platform::UINT message, platform::WPARAM wParam = 0, platform::LPARAM lParam = 0);

private:
    void MakePanelsWithFrame();
    // The floating sizes of the bars that were shown, for the next start.
    void SavePanelStates();
    void DeleteUndockedPanels();
    void IdlePanels();
    std::array<bool, kPanelCount> panelReady_ {};
    std::vector<QPointer<QWidget>> madePanels_;
};

} // namespace engine
