// The editor's main frame.
#include "engine/ui/CMainFrame.h"

#include "engine/core/ProfileValues.h"
#include "engine/core/Services.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMDITabCtrl.h"

#include <QEvent>
#include <QMdiArea>
#include <QPointer>
#include <QThread>

namespace engine {

namespace {
// The command that switches the tabs between "always" and "never" uses these two counts.
constexpr int kLargestMinimumTabs = 100000;
} // namespace

CMainFrame::CMainFrame()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CMainFrame::~CMainFrame() = default;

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

    tabControl_ = new CMDITabCtrl();
    tabControl_->Create(client_, CMDITabCtrl::kAtTop | CMDITabCtrl::kImages);
    tabControl_->setMinimumTabs(minimumTabs);
    RecalcLayout();
    return true;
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
    return QMainWindow::eventFilter(watched, event);
}

CDockChildWnd* CMainFrame::AddDocumentFrame(CImageDoc& document)
{
    auto* frame = new CDockChildWnd(document);
    mdiClient_->addSubWindow(frame);
    return frame;
}

void CMainFrame::ActivateDocumentFrame(CDockChildWnd* frame, bool makeVisible)
{
    if (frame->view())
        frame->view()->OnInitialUpdate();
    if (makeVisible)
        frame->show();
    auto* previous = qobject_cast<CDockChildWnd*>(mdiClient_->activeSubWindow());
    mdiClient_->setActiveSubWindow(frame);
    if (previous && previous != frame && previous->view())
        previous->view()->OnActivateView(false);
    if (frame->view())
        frame->view()->OnActivateView(true);
}

void CMainFrame::RemoveDocumentFrame(CDockChildWnd* frame)
{
    mdiClient_->removeSubWindow(frame);
    delete frame;
}

platform::LRESULT CMainFrame::OnWindowMessage(platform::UINT, platform::WPARAM, platform::LPARAM)
{
    // The frame's private messages arrive with its commands.
    return 0;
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

} // namespace engine
