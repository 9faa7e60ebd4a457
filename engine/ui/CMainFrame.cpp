// The editor's main frame.
#include "engine/ui/CMainFrame.h"

#include "engine/core/ProfileValues.h"
#include "engine/core/Services.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/ApplicationCommands.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMDITabCtrl.h"
#include "engine/ui/CNGenericToolBar.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FrameColorBars.h"
#include "engine/ui/FrameMembers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QThread>
#include <QTimer>

namespace engine {

CMainFrame::CMainFrame()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (FrameColorBarsMaker maker = GetFrameColorBarsMaker())
        m_colorBars = maker(*this);
    members_ = MakeFrameMembers();
    MakePanelsWithFrame();
}

CMainFrame::~CMainFrame()
{
    SavePanelStates();
    DeleteUndockedPanels();
}

bool CMainFrame::LoadFrame(unsigned resourceId)
{
    std::string title = LoadResCString(resourceId);
    setWindowTitle(QString::fromStdString(title.substr(0, title.find('\n'))));

    client_ = new QWidget(this);
    mdiClient_ = new QMdiArea(client_);
    mdiClient_->setObjectName("MDIClient");
    setCentralWidget(client_);
    client_->installEventFilter(this);

    int minimumTabs = ReadProfileSize("APP", "Tabs", 10, 1, kLargestMinimumTabs);
    const std::string def = LoadResCString(res::IDS_DEFAULT_SECTION);
    mapListVisible = ReadProfileSwitch(def, "map list", 1);
    EditorStatusVisible = ReadProfileSwitch(def, "editor status", 1);
    channelListVisible = ReadProfileSwitch(def, "channel list", 0);
    buttons = ReadProfileSwitch(def, "buttons", 0);
    imageButtons = ReadProfileSwitch(def, "image buttons", 1);
    imageMapButtons = ReadProfileSwitch(def, "image map buttons", 1);
    imageIndexButtons = ReadProfileSwitch(def, "image index buttons", 1);
    shortcuts = ReadProfileSwitch(def, "shortcuts", 1);
    infoWindowVisible = ReadProfileSwitch(def, "color palette", 0);
    swatchesVisible = ReadProfileSwitch(def, "color swatch", 0);
    histogramVisible = ReadProfileSwitch(def, "histogram", 0);
    EngineSettings& settings = GetEngineSettings();
    settings.foregroundColor = ReadProfileColor(def, "foreground color", 0x808080);
    settings.backgroundColor = ReadProfileColor(def, "background color", 0xFFFFFF);
    QuickPaintOn = 1;
    m_trayIcon.SetNotificationWnd(this);
    // The icon's double click and its menu are the frame's commands, as a menu of the frame's.
    connect(&m_trayIcon, &CTrayIcon::command, this, [this](unsigned id) { RouteCommand(id); });
    connect(&m_trayIcon, &CTrayIcon::menuOpening, this, [this](QMenu* menu) { UpdateMenuItems(menu); });

    tabControl_ = new CMDITabCtrl();
    tabControl_->Create(client_, CMDITabCtrl::kAtTop | CMDITabCtrl::kImages);
    tabControl_->setMinimumTabs(minimumTabs);
    minimumTabs_ = minimumTabs;

    appCommands_ = std::make_unique<ApplicationCommands>(this);
    connect(mdiClient_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        // None active: the frame itself lost the focus, or the last document frame went.
        if (auto* child = qobject_cast<CDockChildWnd*>(window))
            FollowActiveFrame(child);
        UseDocumentMenus(ActiveDocumentFrame() != nullptr);
        if (idleTimer_)
            idleTimer_->start();
    });
    RecalcLayout();
    return true;
}

void CMainFrame::BuildEditorWindow()
{
    if (idleTimer_)
        return;
    BuildToolBars();
    BuildMenus();
    BuildAccelerators();
    // The idle step: once the events a person makes have settled, the buttons follow their
    // update handlers; mouse moves alone never start it.
    idleTimer_ = new QTimer(this);
    idleTimer_->setSingleShot(true);
    idleTimer_->setInterval(0);
    connect(idleTimer_, &QTimer::timeout, this, &CMainFrame::OnIdle);
    qApp->installEventFilter(this);
    // Whatever a person does in the editor's windows passes the adjustment gate first.
    qApp->installEventFilter(new AdjustmentInputGuard(*this));
    UseDocumentMenus(ActiveDocumentFrame() != nullptr);
    RecalcLayout();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    BuildEditorWindow();
    QMainWindow::showEvent(event);
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // With the tray icon on, minimising puts the frame away into the tray instead.
    if (event->type() == QEvent::WindowStateChange && trayOn_ && isMinimized()) {
        minimisedToTray_ = true;
        // Hidden once the state change is over; a restore before then keeps the frame.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (minimisedToTray_ && isMinimized() && isVisible())
                    ShowFrame(false);
            },
            Qt::QueuedConnection);
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!CloseAllDocumentsAsking()) {
        event->ignore();
        return;
    }
    // The window hides and is kept: the engine opens its later documents inside it.
    frameVisible_ = false;
    minimisedToTray_ = false;
    QMainWindow::closeEvent(event);
}

void CMainFrame::RecalcLayout()
{
    if (!client_)
        return;
    QRect free = client_->rect();
    tabControl_->LayoutInto(free);
    mdiClient_->setGeometry(free);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize)
        RecalcLayout();
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        if (idleTimer_)
            idleTimer_->start();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// Where and how large the MDI client makes a new document window when the frames already opened
// in it number `opened`; empty when the client has no room for one.
QRect DefaultDocumentFrameGeometry(const QMdiArea& client, const QMdiSubWindow& frame, int opened)
{
    // A document window comes where an MDI child of default size and place does: each one a
    // title bar's height further down and right of the last, starting over at the top left once
    // a third of the client's height is used up, and as large as the last of those steps leaves.
    const QSize room = client.viewport()->size();
    QStyleOptionTitleBar title;
    title.initFrom(&frame);
    const int step = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, &frame)
        + frame.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &frame) - 1;
    if (step <= 0 || room.height() < 3 * step)
        return {};
    const int steps = room.height() / (3 * step);
    const QSize size(room.width() - steps * step, room.height() - steps * step);
    if (size.width() <= 0)
        return {};
    const int at = step * (opened % (steps + 1));
    return QRect(QPoint(at, at), size);
}

} // namespace

CDockChildWnd* CMainFrame::AddDocumentFrame(CImageDoc& document)
{
    auto* frame = new CDockChildWnd(document);
    const int opened = static_cast<int>(mdiClient_->subWindowList().size());
    mdiClient_->addSubWindow(frame);
    // Left to the MDI client, the window would take the size its contents ask for before the
    // picture is known: too small to show any of it.
    if (const QRect placed = DefaultDocumentFrameGeometry(*mdiClient_, *frame, opened); !placed.isEmpty())
        frame->setGeometry(placed);
    return frame;
}

void CMainFrame::ActivateDocumentFrame(CDockChildWnd* frame, bool makeVisible)
{
    if (frame->view())
        frame->view()->OnInitialUpdate();
    BringDocumentFrameForward(frame, makeVisible);
}

void CMainFrame::BringDocumentFrameForward(CDockChildWnd* frame, bool makeVisible)
{
    // In a shown client, showing the frame already makes it the active one.
    if (makeVisible)
        frame->show();
    mdiClient_->setActiveSubWindow(frame);
    // A hidden client tells of no activation.
    FollowActiveFrame(frame);
}

void CMainFrame::FollowActiveFrame(CDockChildWnd* frame)
{
    if (frame == activeFrame_)
        return;
    QPointer<CDockChildWnd> previous = activeFrame_;
    activeFrame_ = frame;
    if (previous)
        ActivateFrameView(*previous, false);
    if (frame)
        ActivateFrameView(*frame, true);
}

void CMainFrame::ActivateFrameView(CDockChildWnd& frame, bool activate)
{
    if (frame.view())
        frame.view()->OnActivateView(activate);
    else if (frame.mapView())
        frame.mapView()->OnActivateView(activate);
    else if (frame.imageViewIndex())
        frame.imageViewIndex()->OnActivateView(activate);
}

void CMainFrame::RemoveDocumentFrame(CDockChildWnd* frame)
{
    // Its view is deactivated before the frame goes; the client then activates another.
    if (frame == activeFrame_)
        FollowActiveFrame(nullptr);
    mdiClient_->removeSubWindow(frame);
    delete frame;
    UseDocumentMenus(ActiveDocumentFrame() != nullptr);
}

platform::LRESULT CMainFrame::OnWindowMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    if (message == kTrayNotifyMessage)
        return m_trayIcon.OnTrayNotification(static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
    return OnColorMessage(message, wParam);
}

bool CMainFrame::post(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    QPointer<CMainFrame> self(this);
    return QMetaObject::invokeMethod(
        this,
        [self, message, wParam, lParam] {
            if (self)
                self->OnWindowMessage(message, wParam, lParam);
        },
        Qt::QueuedConnection);
}

platform::LRESULT CMainFrame::send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    if (QThread::currentThread() == thread())
        return OnWindowMessage(message, wParam, lParam);
    platform::LRESULT result = 0;
    QMetaObject::invokeMethod(
        this, [&] { result = OnWindowMessage(message, wParam, lParam); }, Qt::BlockingQueuedConnection);
    return result;
}

void CMainFrame::FlashUntilFocused()
{
    if (!flashTimer_) {
        flashTimer_ = new QTimer(this);
        flashTimer_->setInterval(500);
        connect(flashTimer_, &QTimer::timeout, this, [this] {
            if (isActiveWindow()) {
                flashTimer_->stop();
                return;
            }
            // The desktop marks the window for attention for the next half second.
            QApplication::alert(this, 500);
        });
    }
    if (isActiveWindow())
        return;
    QApplication::alert(this, 500);
    flashTimer_->start();
}

bool CMainFrame::Flashing() const
{
    return flashTimer_ && flashTimer_->isActive();
}

} // namespace engine
