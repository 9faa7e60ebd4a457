// The main frame: bars, view, wizard hosting, project commands, styles, help and closing.
#include "app/shell/ui/CMainFrame.h"

#include "app/base/AppGlobals.h"
#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "app/shell/MailSender.h"
#include "app/shell/ProjectFileServices.h"
#include "app/shell/WebPages.h"
#include "app/shell/messages.h"
#include "app/shell/projectsession.h"
#include "app/shell/ui/Artwork.h"
#include "app/shell/ui/Bars.h"
#include "app/shell/ui/Beep.h"
#include "app/shell/ui/CTessalineApp.h"
#include "app/shell/ui/CTessalineView.h"
#include "app/shell/ui/HostedWizard.h"
#include "app/shell/ui/VisualStyle.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEventLoop>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdint>
#include <thread>

namespace app {

namespace {

// Runs the main window: it builds the menus, shortcut pane, caption bar and view, and hosts the
// project wizard inside the view. Menu items, shortcut buttons and the caption bar all lead to
// OnProjectType, which changes the project through SelectShortcut and SwitchProjectType; window
// messages reach OnMessage by a direct call or a posted event. While a run is under way, changing
// the type or clearing the folder is refused, and updateCommandStates greys the commands to match.
// Closing takes several passes through closeEvent, which wait for mail, a run and the wizard's
// cancel path before the project is deleted.
constexpr const char* kStopRunQuestion =
    "Tessaline is still at work on this project. Do you want to stop it and close?";

// One project type as offered to the user: buttonText labels the button in the shortcut pane and
// its tool tip, menuText the Project menu, and both send commandId.
struct ShortcutEntry {
    unsigned commandId;
    const char* buttonText;
    const char* menuText;
};

// The order matters: a row's position is also its cell in the shortcut and caption images, and the
// first row becomes the shortcut that LoadFrame selects.
const ShortcutEntry kShortcuts[] = {
    {res::ID_PROJECT_SEND, "Send Photos", "Send Photos"},
    {res::ID_PROJECT_EXPORT, "Export Photos", "Export Photos"},
    {res::ID_PROJECT_SLIDESHOW, "Create Slideshow", "Create Slideshow"},
    {res::ID_PROJECT_BROWSER, "Create Photo Show", "Create Photo Browser"},
};

// The command ids double as the look numbers kept in g_applicationLook and the profile, so
// changing one makes a stored look unknown.
const struct {
    unsigned id;
    const char* text;
} kStyles[] = {
    {res::ID_VIEW_APPLOOK_BLUE, "&Blue Style"},
    {res::ID_VIEW_APPLOOK_BLACK, "B&lack Style"},
    {res::ID_VIEW_APPLOOK_SILVER, "&Silver Style"},
    {res::ID_VIEW_APPLOOK_AQUA, "&Aqua Style"},
};

// Where the window's size and place are kept between runs.
constexpr const char* kWorkspaceSection = "Workspace";
constexpr const char* kWindowGeometryKey = "MainWindowGeometry";
// Every step of the wizard fits this window.
constexpr QSize kDefaultWindowSize(900, 640);

} // namespace

// messageTarget_ is what g_mainWindow points to, so code that holds g_mainWindow reaches OnMessage
// without knowing this class.
CMainFrame::CMainFrame()
    : messageTarget_(this, [this](platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
          return OnMessage(m, w, l);
      })
{
    setObjectName(QString::number(res::IDR_MAINFRAME));
}

CMainFrame::~CMainFrame()
{
    // closeEvent does this as well; here it covers a frame destroyed without an accepted close.
    DeleteCurrentProject();
    // Cleared only while it still points here, so that a target set by someone else is left alone.
    if (g_mainWindow == &messageTarget_)
        g_mainWindow = nullptr;
}

// The id, written as a decimal number, becomes the object name by which action() finds the command
// again. The frame owns the action.
QAction* CMainFrame::addCommand(unsigned commandId, const QString& text)
{
    auto* command = new QAction(text, this);
    command->setObjectName(QString::number(commandId));
    actions_.push_back(command);
    return command;
}

// Returns null for an id not added yet. updateCommandStates relies on this, as it first runs
// before the menus are built.
QAction* CMainFrame::action(unsigned commandId) const
{
    for (QAction* command : actions_)
        if (command->objectName() == QString::number(commandId))
            return command;
    return nullptr;
}

// Builds the window in an order its parts depend on: the caption icons and caption bar must exist
// before SelectShortcut, which fills the caption and creates the view. The view in turn must exist
// before its initial update at the end. A false return leaves g_mainWindow unset.
bool CMainFrame::LoadFrame()
{
    setWindowTitle(QString::fromStdString(LoadResString(res::AFX_IDS_APP_TITLE)));
    OnSetStyle(static_cast<unsigned>(g_applicationLook));
    if (!CreateMenuBar())
        return false;
    setDockOptions(QMainWindow::AnimatedDocks);
    outlookBar_ = new CMyOutlookBar;
    shortcutsPane_ = new QWidget;
    if (!CreateOutlookBar(outlookBar_, res::ID_VIEW_OUTLOOKBAR, shortcutsPane_, 75))
        return false;
    captionIcons_ = LoadCaptionIcons();
    if (!CreateCaptionBar())
        return false;
    SelectShortcut(shortcuts_.front().get());
    g_mainWindow = &messageTarget_;
    // The window opens where the user left it; Qt moves a place that no screen shows any more
    // back onto one.
    const auto stored = platform::GetProfileBinary(kWorkspaceSection, kWindowGeometryKey);
    // Data that is absent or that Qt cannot read as a geometry leaves the window at the default
    // size.
    if (!stored || !restoreGeometry(QByteArray(reinterpret_cast<const char*>(stored->data()),
                                               static_cast<qsizetype>(stored->size()))))
        resize(kDefaultWindowSize);
    // The framework's initial update at the end of loading.
    view_->OnInitialUpdate();
    return true;
}

bool CMainFrame::CreateMenuBar()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QString::number(res::AFX_IDW_MENUBAR));
    QMenu* project = bar->addMenu("&Project");
    for (const ShortcutEntry& entry : kShortcuts) {
        QAction* command = addCommand(entry.commandId, entry.menuText);
        // Qt flips the mark of a checkable action on a click; the updateCommandStates call at the
        // end of OnProjectType sets it back to the wizard's real type, for example after a refused
        // switch.
        command->setCheckable(true);
        connect(command, &QAction::triggered, this, [this, id = entry.commandId] { OnProjectType(id); });
        project->addAction(command);
    }
    project->addSeparator();
    QAction* save = addCommand(res::ID_SAVE_PROJECT, "Save Project");
    connect(save, &QAction::triggered, this, &CMainFrame::OnSaveProject);
    project->addAction(save);
    QAction* clear = addCommand(res::ID_CLEAR_PROJECT_FOLDER, "Clear Project Folder");
    connect(clear, &QAction::triggered, this, &CMainFrame::OnClearProjectFolder);
    project->addAction(clear);
    project->addSeparator();
    QAction* exit = addCommand(res::ID_APP_EXIT, "E&xit");
    // Exit takes the same way as the window's close button, so the checks in closeEvent apply to
    // it too.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    project->addAction(exit);

    QMenu* help = bar->addMenu("&Help");
    QAction* helpCommand = addCommand(res::ID_HELP, "&Help");
    helpCommand->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 works from any window of the program, not just while the frame has the focus.
    helpCommand->setShortcutContext(Qt::ApplicationShortcut);
    connect(helpCommand, &QAction::triggered, this, &CMainFrame::OnHelp);
    help->addAction(helpCommand);
    help->addSeparator();
    // The web and about commands are the application's; they need no network to be offered.
    const struct {
        unsigned id;
        const char* text;
        void (*handler)();
    } appCommands[] = {
        {res::ID_SUPPORT_PAGE, "S&upport Page", &CTessalineApp::OnSupportPage},
        {res::ID_CHECK_UPDATE, "Check &Update...", &CTessalineApp::OnCheckUpdate},
        {res::ID_HOME_PAGE, "&Go to Tessaline Home Page", &CTessalineApp::OnHomePage},
    };
    for (const auto& command : appCommands) {
        QAction* item = addCommand(command.id, command.text);
        connect(item, &QAction::triggered, this, command.handler);
        help->addAction(item);
    }
    help->addSeparator();
    QAction* about = addCommand(res::ID_APP_ABOUT, "&About Tessaline...");
    connect(about, &QAction::triggered, this, [this] { CTessalineApp::OnAppAbout(this); });
    help->addAction(about);

    // Commands that no menu of this frame carries but that any tool may send.
    styleGroup_ = new QActionGroup(this);
    // An unknown look leaves every style unmarked, so none has to stay checked.
    styleGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& style : kStyles) {
        QAction* command = addCommand(style.id, style.text);
        command->setCheckable(true);
        styleGroup_->addAction(command);
        connect(command, &QAction::triggered, this, [this, id = style.id] { OnSetStyle(id); });
    }
    QAction* outlook = addCommand(res::ID_VIEW_OUTLOOKBAR, "Outlook Bar");
    outlook->setCheckable(true);
    connect(outlook, &QAction::triggered, this, &CMainFrame::ToggleOutlookBar);
    QAction* caption = addCommand(res::ID_VIEW_CAPTION_BAR, "Caption Bar");
    caption->setCheckable(true);
    connect(caption, &QAction::triggered, this, &CMainFrame::ToggleCaptionBar);
    addActions({outlook, caption});
    // The marks are brought up to date just before the menu opens.
    connect(project, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
    updateCommandStates();
    return true;
}

// Puts the shortcut buttons in the pane, the pane in the bar and the bar in a dock on the left. It
// gives up when the shortcut images cannot be loaded, before the dock is added to the frame.
bool CMainFrame::CreateOutlookBar(CMyOutlookBar* bar, unsigned id, QWidget* pane, int initialWidth)
{
    outlookDock_ = new QDockWidget("Shortcuts", this);
    outlookDock_->setObjectName(CMyOutlookBar::PaneName());
    // Resizable only: it cannot float or be closed, and it stays on the left.
    outlookDock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    outlookDock_->setAllowedAreas(Qt::LeftDockWidgetArea);
    bar->setObjectName(QString::number(id));

    QPixmap images = LoadShortcutImages();
    if (images.isNull())
        return false;
    pane->setObjectName("Projects");
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(4, 8, 4, 8);
    layout->setSpacing(10);
    for (int i = 0; i < 4; ++i)
        AddShortcut(kShortcuts[i].buttonText, i, kShortcuts[i].commandId, pane, kShortcuts[i].commandId, images);
    layout->addStretch(1);
    bar->addItem(pane, QIcon(CellOf(images, 0, 32)), "Projects");

    outlookDock_->setWidget(bar);
    outlookDock_->setMinimumWidth(initialWidth);
    addDockWidget(Qt::LeftDockWidgetArea, outlookDock_);
    // The animation is on unless the profile holds a 0.
    bar->EnableAnimation(platform::GetProfileInt(kWorkspaceSection, "OutlookAnimation", 1) != 0);
    return true;
}

// Adds a button to the pane and, for a command not yet known, a record to shortcuts_. A repeated
// command gets a further button but no second record.
void CMainFrame::AddShortcut(const QString& text, int imageIndex, unsigned commandId, QWidget* pane, unsigned extra,
                             const QPixmap& images)
{
    auto* button = new QToolButton(pane);
    button->setObjectName(QString::number(commandId));
    button->setText(text);
    button->setIcon(QIcon(CellOf(images, imageIndex, 32)));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setToolTip(text);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QToolButton::clicked, this, [this, commandId] { OnProjectType(commandId); });
    pane->layout()->addWidget(button);
    for (const auto& shortcut : shortcuts_)
        if (shortcut->commandId == commandId)
            return;
    // Records are held by pointer so that their addresses stay valid when the vector grows;
    // currentShortcut_ keeps such an address.
    shortcuts_.push_back(std::make_unique<CWorkspaceObj>(CWorkspaceObj{text, commandId, imageIndex, extra}));
}

// The central widget gets a vertical layout with the caption bar on top. SelectShortcut later adds
// the view below it.
bool CMainFrame::CreateCaptionBar()
{
    auto* client = new QWidget(this);
    client->setObjectName("client");
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    captionBar_ = new CCaptionBar(client);
    connect(captionBar_, &CCaptionBar::commandPressed, this, &CMainFrame::OnProjectType);
    layout->addWidget(captionBar_);
    setCentralWidget(client);
    return true;
}

// The first call only creates the view and fills the caption, as there is no wizard yet. Later
// calls change the project type and touch the caption only if the change went through.
void CMainFrame::SelectShortcut(CWorkspaceObj* shortcut)
{
    if (!shortcut)
        return;
    if (!view_) {
        currentShortcut_ = shortcut;
        captionBar_->SetShortcut(shortcut->text, shortcut->commandId, CellOf(captionIcons_, shortcut->imageIndex, 16));
        view_ = new CTessalineView(this);
        centralWidget()->layout()->addWidget(view_);
        // The cast relies on the QVBoxLayout made in CreateCaptionBar. The stretch gives the view
        // the height the caption bar leaves.
        static_cast<QVBoxLayout*>(centralWidget()->layout())->setStretchFactor(view_, 1);
        return;
    }
    // The header names the new type once the project is of it: the question about saving the
    // current project is asked under the current one's.
    SwitchProjectType(shortcut->commandId);
    // SwitchProjectType reports no result, so a refused change is recognised by the wizard still
    // having another type.
    if (wizard_ && wizard_->projectType() != static_cast<int>(shortcut->commandId))
        return;
    currentShortcut_ = shortcut;
    captionBar_->SetShortcut(shortcut->text, shortcut->commandId, CellOf(captionIcons_, shortcut->imageIndex, 16));
}

bool CMainFrame::RunUnderWay() const
{
    return wizard_ && wizard_->RunUnderWay();
}

// Beeps and returns true during a run; the caller then has to leave without touching the project.
bool CMainFrame::refusedWhileRunning() const
{
    if (!RunUnderWay())
        return false;
    MessageBeep();
    return true;
}

// An id that matches no shortcut changes nothing but the refreshed marks.
void CMainFrame::OnProjectType(unsigned commandId)
{
    // A run reads the project record and writes into its temporary folders, both of which a
    // new project type replaces.
    if (refusedWhileRunning())
        return;
    for (const auto& shortcut : shortcuts_)
        if (shortcut->commandId == commandId)
            SelectShortcut(shortcut.get());
    updateCommandStates();
}

// The test for an equal type also ends the round trip when the wizard's projectTypeChanged signal
// leads back here with the type it already has.
void CMainFrame::SwitchProjectType(unsigned type)
{
    if (!wizard_ || wizard_->projectType() == static_cast<int>(type) || RunUnderWay())
        return;
    // The shown values are kept before the project is replaced; if that fails, the old project and
    // type stay.
    if (!wizard_->KeepShownValues())
        return;
    RenewProjectForNewType();
    wizard_->SetProjectType(static_cast<int>(type));
}

// Creates the project and its wizard once. A repeated request, or one without a factory, changes
// nothing and still returns 1.
platform::LRESULT CMainFrame::OnCreateWizard(CTessalineView* view)
{
    WizardFactory makeSheet = GetWizardFactory();
    if (wizard_ || !makeSheet)
        return 1;
    CreateCurrentProject();
    wizard_ = makeSheet(*this);
    wizard_->SetHeaderBitmap(LoadWizardHeader());
    wizard_->MarkEmbedded();
    wizard_->SetCaptionId(res::AFX_IDS_APP_TITLE);
    // Without a stored choice the wizard starts with the type for sending photos.
    int type = platform::GetProfileInt("Program", "start", static_cast<int>(res::ID_PROJECT_SEND));
    wizard_->AddPagesForType(type);
    QWidget* host = view ? static_cast<QWidget*>(view) : static_cast<QWidget*>(view_);
    // Qt::Widget makes the sheet a plain child of the view instead of a window of its own.
    // setParent hides a widget, so show() has to follow.
    wizard_->setParent(host, Qt::Widget);
    wizard_->setGeometry(0, 0, host->width(), host->height());
    wizard_->show();
    // The signals are connected after the pages are added, so a type change made during that step
    // is not heard here. The direct OnProjectType call below brings the caption and marks in line.
    connect(wizard_, &HostedWizard::runStateChanged, this, &CMainFrame::onRunStateChanged);
    // The header names the type of the project the sheet opened.
    connect(wizard_, &HostedWizard::projectTypeChanged, this, [this](int type) { OnProjectType(unsigned(type)); });
    OnProjectType(static_cast<unsigned>(wizard_->projectType())); // the type the sheet settled on
    return 1;
}

platform::LRESULT CMainFrame::OnRestartWizard()
{
    if (wizard_ && !RunUnderWay())
        wizard_->ActivateWelcomePage();
    return 1;
}

// Serves both direct calls through messageTarget_ and posted events. An unknown message gives 0.
platform::LRESULT CMainFrame::OnMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    switch (message) {
    case UM_DEFERRED_CREATE:
        // Only this frame's own view can ask; anything else stands for no view.
        return OnCreateWizard(reinterpret_cast<CTessalineView*>(wParam) == view_ ? view_ : nullptr);
    case UM_RESTART_WIZARD: return OnRestartWizard();
    case UM_SEND_MAIL: return OnSendMail(wParam, lParam);
    default: return 0;
    }
}

// wParam is the address of the sender's list of file names, which must stay valid until it is
// copied below. Returns 1 when the mail command reports success, and 0 for a null list or while
// another mail is open.
platform::LRESULT CMainFrame::OnSendMail(platform::WPARAM wParam, platform::LPARAM)
{
    const auto* sent = reinterpret_cast<const std::vector<std::string>*>(wParam);
    if (!sent || sendingMail_)
        return 0;
    // The mail program's compose window is modal to this one: the frame takes no input until the
    // mail command returns, but keeps painting meanwhile, so the command waits on its own thread.
    std::vector<std::string> files = *sent;
    // The local event loop below goes on delivering messages, so this flag turns away a second
    // mail request and makes closeEvent refuse to close.
    sendingMail_ = true;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool handedOver = false;
    QEventLoop waiting;
    std::thread mailer([&] {
        handedOver = SendFilesAsMail(files);
        // Queued, so that a mail command that returns before exec() has started still ends the
        // loop; a direct quit at that moment would be lost.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    // The thread uses files, handedOver and waiting by reference, so it must be finished before
    // they go out of scope and before the result is read.
    mailer.join();
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    activateWindow();
    sendingMail_ = false;
    return handedOver ? 1 : 0;
}

// Handles messages that were posted rather than sent, so the result of OnMessage is dropped.
bool CMainFrame::event(QEvent* event)
{
    if (event->type() == WindowMessageEvent::eventType()) {
        auto* message = static_cast<WindowMessageEvent*>(event);
        OnMessage(message->message, message->wParam, message->lParam);
        return true;
    }
    return QMainWindow::event(event);
}

// Applies a look, stores it for the next run and marks its command. LoadFrame calls it before the
// menus exist; CreateMenuBar sets the marks then.
void CMainFrame::OnSetStyle(unsigned lookId)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    g_applicationLook = static_cast<int>(lookId);
    ApplyVisualStyle(lookId);
    update();
    platform::WriteProfileInt("Program", "ApplicationLook", static_cast<int>(lookId));
    QApplication::restoreOverrideCursor();
    updateCommandStates();
}

void CMainFrame::OnSaveProject()
{
    // If the wizard cannot take over the values on the shown page, nothing is saved.
    if (wizard_ && !wizard_->KeepShownValues())
        return;
    if (ProjectSettings* record = CurrentProject())
        GetProjectFileServices().SaveProjectFile(record->projectName, 0);
}

void CMainFrame::OnClearProjectFolder()
{
    if (refusedWhileRunning())
        return;
    if (wizard_ && !wizard_->KeepShownValues())
        return;
    // The wizard goes back to its first page only when the folder was really cleared.
    if (ClearProjectFolder() && wizard_)
        wizard_->ActivateWelcomePage();
}

void CMainFrame::OnHelp()
{
    ShowHelp(0);
}

void CMainFrame::WinHelp(unsigned context)
{
    // Only the low 16 bits are passed on: 0x20081 becomes 0x81.
    ShowHelp(context & 0xFFFF);
}

void CMainFrame::ShowHelp(unsigned topic)
{
    // The desktop's opener takes a file, not a topic in it.
    (void)topic;
    ShowProgramHelp();
}

void CMainFrame::ToggleOutlookBar()
{
    outlookDock_->setVisible(!outlookDock_->isVisible());
    updateCommandStates();
}

void CMainFrame::ToggleCaptionBar()
{
    captionBar_->setVisible(!captionBar_->isVisible());
    updateCommandStates();
}

// Derives marks and enabled states afresh from the wizard, the look and the panes, so it may be
// called at any time. The null checks matter because the first calls come before the panes and the
// wizard exist.
void CMainFrame::updateCommandStates()
{
    const bool running = RunUnderWay();
    for (const ShortcutEntry& entry : kShortcuts)
        if (QAction* command = action(entry.commandId)) {
            command->setChecked(wizard_ && wizard_->projectType() == static_cast<int>(entry.commandId));
            command->setEnabled(!running);
        }
    if (QAction* command = action(res::ID_CLEAR_PROJECT_FOLDER))
        command->setEnabled(!running);
    if (shortcutsPane_)
        shortcutsPane_->setEnabled(!running);
    if (captionBar_)
        captionBar_->SetButtonEnabled(!running);
    for (const auto& style : kStyles)
        if (QAction* command = action(style.id))
            command->setChecked(g_applicationLook == static_cast<int>(style.id));
    // isVisibleTo tells whether the pane would show along with the frame, so the mark is also
    // right while the frame itself is still hidden.
    if (QAction* command = action(res::ID_VIEW_OUTLOOKBAR); command && outlookDock_)
        command->setChecked(outlookDock_->isVisibleTo(this));
    if (QAction* command = action(res::ID_VIEW_CAPTION_BAR); command && captionBar_)
        command->setChecked(captionBar_->isVisibleTo(this));
}

void CMainFrame::onRunStateChanged()
{
    updateCommandStates();
    // The flag is cleared before the close is queued, so one finished run leads to one close.
    if (closeWhenRunEnds_ && !RunUnderWay()) {
        closeWhenRunEnds_ = false;
        // Later, once the page that ran is out of its own handling of the end.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

// Each pass either ignores the event and waits for something else to ask again, or goes through to
// the end. The project, the window geometry and the wizard are dealt with only in the last pass.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The frame stays while the mail program's message is open over it.
    if (sendingMail_) {
        event->ignore();
        return;
    }
    // A run holds the project and its files: it ends first, when the user wants it stopped.
    if (RunUnderWay()) {
        event->ignore();
        // The user has already agreed to stop; another attempt to close waits for the run without
        // asking twice.
        if (closeWhenRunEnds_)
            return;
        if (platform::MessageBox(kStopRunQuestion, {}, platform::MB_YESNO | platform::MB_ICONQUESTION) !=
            platform::IDYES)
            return;
        // Set before StopRun, so that a run ending inside that call already finds the wish to
        // close.
        closeWhenRunEnds_ = true;
        if (wizard_)
            wizard_->StopRun();
        onRunStateChanged(); // the run may have ended while the question was open
        return;
    }
    // First pass: the wizard's cancel path offers to save, marks the project closed and asks
    // for the close again.
    if (!ProjectClosedFlag && wizard_) {
        wizard_->PressButton(PSBTN_CANCEL);
        event->ignore();
        return;
    }
    GetProjectFileServices().DeleteTempFiles();
    DeleteCurrentProject();
    // Taken while the window is still open, so that LoadFrame can put it back in the same place.
    const QByteArray geometry = saveGeometry();
    platform::WriteProfileBinary(kWorkspaceSection, kWindowGeometryKey,
                                 std::vector<std::uint8_t>(geometry.begin(), geometry.end()));
    if (wizard_) {
        delete wizard_;
        // RunUnderWay and updateCommandStates test this pointer, so it must not outlive the
        // wizard.
        wizard_ = nullptr;
    }
    event->accept();
}

} // namespace app
