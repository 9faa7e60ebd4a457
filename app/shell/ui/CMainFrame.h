// The program's only top-level window: menu bar, outlook bar of project types, caption bar,
// and the view that hosts the wizard.
#pragma once

#include "app/shell/ui/WindowMessage.h"

#include <QMainWindow>
#include <QPixmap>

#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QDockWidget;
class QToolButton;

namespace app {

class CCaptionBar;
class CMyOutlookBar;
class CMySheet;
class CTessalineView;
class HostedWizard;

// One shortcut of the outlook bar.
struct CWorkspaceObj {
    QString text;
    unsigned commandId = 0;
    int imageIndex = 0;
    unsigned extra = 0;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds the bars and the view and applies the stored style; false when a part cannot be
    // made. The view asks for the wizard one message later.
    bool LoadFrame();

    // Commands.
    void OnSetStyle(unsigned lookId);
    void OnProjectType(unsigned commandId);
    void OnSaveProject();
    void OnClearProjectFolder();
    void OnHelp();
    // Context help: the help file at the topic of the low 16 bits of the context.
    void WinHelp(unsigned context);
    void ToggleOutlookBar();
    void ToggleCaptionBar();

    // Private messages of the frame.
    platform::LRESULT OnCreateWizard(CTessalineView* view);
    platform::LRESULT OnRestartWizard();
    // Hands the files (wParam: the sender's std::vector<std::string> of full paths, only read) to
    // the user's mail program as attachments of a new message; the frame takes no input until
    // the mail command returns. 1 when the mail program took them, 0 on failure or no files.
    platform::LRESULT OnSendMail(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);

    // True while the wizard's pages are at work on the project: commands that would replace the
    // project or restart the wizard are refused and their bar buttons and menu items disabled.
    bool RunUnderWay() const;

    void SelectShortcut(CWorkspaceObj* shortcut);
    void SwitchProjectType(unsigned type);

    HostedWizard* hostedWizard() const { return wizard_; }
    // The sheet as the class the wizard made it, for code that includes that class; the frame
    // itself knows only its interface.
    template <class Sheet = CMySheet>
    Sheet* wizard() const
    {
        return static_cast<Sheet*>(wizard_);
    }
    CTessalineView* view() const { return view_; }
    CCaptionBar* captionBar() const { return captionBar_; }
    CMyOutlookBar* outlookBar() const { return outlookBar_; }
    QDockWidget* outlookDock() const { return outlookDock_; }
    const std::vector<std::unique_ptr<CWorkspaceObj>>& shortcuts() const { return shortcuts_; }
    // The command's action (menu items and the commands no menu carries); null for none.
    QAction* action(unsigned commandId) const;
    platform::MessageTarget& messageTarget() { return messageTarget_; }
    // The frame's only pane, the outlook bar, is not offered for hiding: no pane menu.
    QMenu* createPopupMenu() override { return nullptr; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool CreateMenuBar();
    bool CreateOutlookBar(CMyOutlookBar* bar, unsigned id, QWidget* pane, int initialWidth);
    bool CreateCaptionBar();
    void AddShortcut(const QString& text, int imageIndex, unsigned commandId, QWidget* pane, unsigned extra,
                     const QPixmap& images);
    QAction* addCommand(unsigned commandId, const QString& text);
    void updateCommandStates();
    // Opens the help file; topic 0 is its first page. Without the file the user is told so.
    void ShowHelp(unsigned topic);
    // Beeps and says true while a run is under way.
    bool refusedWhileRunning() const;
    // A run has started or ended: the commands follow, and a close the user asked for during
    // the run happens once it has ended.
    void onRunStateChanged();

    QtMessageTarget messageTarget_;
    QDockWidget* outlookDock_ = nullptr;
    CMyOutlookBar* outlookBar_ = nullptr;
    QWidget* shortcutsPane_ = nullptr;
    CCaptionBar* captionBar_ = nullptr;
    QPixmap captionIcons_;
    std::vector<std::unique_ptr<CWorkspaceObj>> shortcuts_;
    CWorkspaceObj* currentShortcut_ = nullptr;
    CTessalineView* view_ = nullptr;
    HostedWizard* wizard_ = nullptr;
    QActionGroup* styleGroup_ = nullptr;
    std::vector<QAction*> actions_;
    bool sendingMail_ = false;
    // The user chose to stop the run and close: the frame closes when the run has ended.
    bool closeWhenRunEnds_ = false;
};

} // namespace app
