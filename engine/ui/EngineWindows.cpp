// The engine's windows, and its start when the main program's application object is made.
#include "engine/ui/EngineWindows.h"

#include "engine/core/Services.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/DocTemplate.h"
#include "engine/document/DocumentCommands.h"
#include "engine/pixel/channel.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/DialogBars.h"
#include "engine/ui/HistogramView.h"
#include "engine/ui/ImageMapPages.h"
#include "platform/helpfile.h"
#include "platform/ui/beep.h"
#include "platform/ui/helpkey.h"
#include "platform/waitcursor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace {
std::unique_ptr<QtEngineWindowHost> gWindows;
platform::WaitCursorHandler gPreviousWaitCursor;

// The busy pointer of the engine's long commands. Qt's cursor belongs to the window's thread: work
// on any other thread (the framing run's engine thread) has no pointer to change.
void ShowWaitCursor(bool waiting)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(application) || QThread::currentThread() != application->thread())
        return;
    if (waiting)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

CDockChildWnd* FrameOf(CImageDoc& document)
{
    return static_cast<CDockChildWnd*>(document.frame);
}

// The modal windows open now, one over another.
int openModalWindows()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    int open = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isModal())
            ++open;
    return open;
}

// The modal windows above the count answered as their Cancel, the newest first: each one's loop
// returns once the road that cancelled them is done.
bool cancelModalWindowsAbove(int count)
{
    bool cancelled = false;
    for (int open = openModalWindows(); open > count;) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        cancelled = true;
        // A window that refuses to close stays, and so do those under it.
        const int now = openModalWindows();
        if (now >= open)
            break;
        open = now;
    }
    return cancelled;
}
} // namespace

void QtEngineWindowHost::ScreenResolution(int& x, int& y)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        x = qRound(screen->logicalDotsPerInchX());
        y = qRound(screen->logicalDotsPerInchY());
    }
}

bool QtEngineWindowHost::CreateMainFrame()
{
    mainFrameWanted_ = true;
    if (!deferMainFrame_)
        return EnsureMainFrame() != nullptr;
    QMetaObject::invokeMethod(this, [this] { EnsureMainFrame(); }, Qt::QueuedConnection);
    return true;
}

CMainFrame* QtEngineWindowHost::EnsureMainFrame()
{
    if (mainFrame_ || !mainFrameWanted_)
        return mainFrame_;
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->LoadFrame(res::IDR_MAINFRAME))
        return nullptr;
    mainFrame_ = frame.release();
    SetEngineMainWindow(mainFrame_);
    SetServiceWindows(&serviceWindows_);
    return mainFrame_;
}

void QtEngineWindowHost::DestroyMainFrame()
{
    mainFrameWanted_ = false;
    SetEngineMainWindow(nullptr);
    if (GetServiceWindows() == &serviceWindows_)
        SetServiceWindows(nullptr);
    delete mainFrame_;
    mainFrame_ = nullptr;
}

void QtEngineWindowHost::BroadcastPrinterChanged()
{
    emit printerChanged();
}

bool QtEngineWindowHost::CreateDocumentFrame(CImageDoc& document)
{
    if (!EnsureMainFrame())
        return false;
    document.frame = mainFrame_->AddDocumentFrame(document);
    return document.frame != nullptr;
}

void QtEngineWindowHost::InitialUpdateFrame(CImageDoc& document, bool makeVisible)
{
    if (CDockChildWnd* frame = FrameOf(document))
        frame->UpdateFrameTitle();
    if (mainFrame_ && FrameOf(document)) {
        mainFrame_->ActivateDocumentFrame(FrameOf(document), makeVisible);
        // A document new or just opened gets its row in the tray.
        mainFrame_->SendPanelMessage(kPanelTray, WM_RESETTOOLOPTIONS);
    }
}

void QtEngineWindowHost::DestroyDocumentFrame(CImageDoc& document)
{
    // The document lets go of its frame first: what the frame's children tell the document while
    // they are destroyed must not reach the half-destroyed frame.
    CDockChildWnd* frame = FrameOf(document);
    document.frame = nullptr;
    if (mainFrame_ && frame)
        mainFrame_->RemoveDocumentFrame(frame);
}

void QtEngineWindowHost::UpdateViews(CImageDoc& document, int hint, void* hintObject)
{
    if (CDockChildWnd* frame = FrameOf(document))
        frame->UpdateView(hint, hintObject);
    // The picture changed (the image-map areas' own hints change nothing the panels show): the
    // navigator's and the tray's thumbnails are made again at the next idle step.
    constexpr int kFirstAreaHint = 6, kLastAreaHint = 8;
    if (mainFrame_ && !(hint >= kFirstAreaHint && hint <= kLastAreaHint)) {
        mainFrame_->SendPanelMessage(kPanelNavigator, WM_RESETTOOLOPTIONS);
        mainFrame_->SendPanelMessage(
            kPanelTray, WM_REFRESHTOOLOPTIONS, reinterpret_cast<platform::WPARAM>(&document));
    }
}

bool QtEngineWindowHost::CreateViewOfClass(CImageDoc& document, int mode)
{
    CDockChildWnd* frame = FrameOf(document);
    return frame && frame->CreateViewOfClass(mode);
}

void QtEngineWindowHost::SaveViewState(CImageDoc& document)
{
    CDockChildWnd* frame = FrameOf(document);
    if (!frame || !frame->view())
        return;
    const CImageObjectView& view = *frame->view();
    document.savedView = CImageDoc::SavedViewState { view.m_fScale, view.m_ptScroll.x, view.m_ptScroll.y,
        view.m_bMagnify };
    document.toolId = view.m_nTool;
}

int QtEngineWindowHost::EditingViewTool(CImageDoc& document)
{
    CDockChildWnd* frame = FrameOf(document);
    return frame && frame->view() ? frame->view()->m_nTool : document.toolId;
}

void QtEngineWindowHost::RestoreViewState(CImageDoc& document)
{
    if (CDockChildWnd* frame = FrameOf(document); frame && frame->view())
        frame->view()->RestoreZoomAndScroll(document.savedView.zoom, document.savedView.display,
            platform::POINT { document.savedView.scrollX, document.savedView.scrollY });
}

void QtEngineWindowHost::Beep()
{
    platform::MessageBeep();
}

void QtEngineWindowHost::WatchDocumentFile(CImageDoc& document)
{
    // Only the window thread's documents have frames to watch from.
    CDockChildWnd* frame = FrameOf(document);
    if (frame && QThread::currentThread() == frame->thread())
        frame->WatchDocumentFile(document.GetPathName());
}

void QtEngineWindowHost::LookAtFileAgain(CImageDoc& document)
{
    // Once the holder that let go has returned; the frame goes before its document.
    if (CDockChildWnd* frame = FrameOf(document))
        QTimer::singleShot(0, frame, [&document] { document.OnFileChanged(); });
}

void QtEngineWindowHost::FlashUntilFocused()
{
    if (mainFrame_ && QThread::currentThread() == mainFrame_->thread())
        mainFrame_->FlashUntilFocused();
}

void QtEngineWindowHost::DocumentTitleChanged(CImageDoc& document)
{
    if (CDockChildWnd* frame = FrameOf(document))
        frame->UpdateFrameTitle();
}

void QtEngineWindowHost::UpdateViewModeButtons()
{
    if (mainFrame_)
        mainFrame_->UpdateViewModeButtons();
}

QtEngineWindowHost* EngineWindows()
{
    return gWindows.get();
}

bool StartEngineWithWindows(bool applicationComplete)
{
    if (TheEngineApp())
        return true;
    gWindows = std::make_unique<QtEngineWindowHost>();
    gWindows->DeferMainFrame(!applicationComplete);
    if (StartEngine(gWindows.get())) {
        // The histogram's record lives with the windows, so its tool is known only with them.
        RegisterHistogramTool();
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            platform::AnswerHelpKeyInEveryWindow(
                "engine::", [] { platform::ShowHelpFile(GetHelpFilePath()); }, false);
        gPreviousWaitCursor = platform::SetWaitCursorHandler(ShowWaitCursor);
        SetModalWindows({ openModalWindows, cancelModalWindowsAbove });
        // The manager is lent for the call only: the answer must come before it returns.
        if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QObject::connect(application, &QGuiApplication::commitDataRequest, gWindows.get(),
                &QtEngineWindowHost::OnCommitDataRequest, Qt::DirectConnection);
        return true;
    }
    gWindows.reset();
    return false;
}

bool SaveModifiedInItsFrame(CImageDoc& document)
{
    // Every road that closes a picture asks here (its window's close box, the tray, File and
    // Window commands, the main window's close box, the session's end), and the question is about
    // the picture once the adjustment in progress has ended: an open dialog's preview is no part
    // of it (Yes would write pixels its Cancel takes back), a pending dark-room move is (committed,
    // the picture reads changed and is asked about, never thrown away unasked).
    EndAdjustmentInProgress();
    // A holder that must be waited for (a print between its copies) is midway through its work
    // on the picture: the close is called off, and the person asks again once it is done.
    if (PictureHeld(document)) {
        if (gWindows)
            gWindows->Beep();
        return false;
    }
    if (HasUnsavedWork(document) && gWindows && gWindows->mainFrame() && FrameOf(document))
        gWindows->mainFrame()->BringDocumentFrameForward(FrameOf(document), true);
    return SaveModified(document);
}

bool CloseDocumentAsking(CImageDoc& document)
{
    if (!SaveModifiedInItsFrame(document))
        return false;
    if (CEngineApp* app = TheEngineApp())
        app->CloseDocument(&document);
    return true;
}

bool AskAboutEveryDocument()
{
    CEngineApp* app = TheEngineApp();
    if (!app || !app->docTemplate())
        return true;
    std::vector<CImageDoc*> documents;
    for (const auto& each : app->docTemplate()->documents())
        documents.push_back(each.get());
    for (CImageDoc* document : documents)
        if (!SaveModifiedInItsFrame(*document))
            return false;
    return true;
}

bool CloseAllDocumentsAsking()
{
    CEngineApp* app = TheEngineApp();
    if (!app || !app->docTemplate() || !app->docManager())
        return true;
    if (!AskAboutEveryDocument())
        return false;
    app->docManager()->CloseAllDocuments();
    return true;
}

void AnswerSessionEnd(const SessionEndManager& manager)
{
    if (!manager.allowsInteraction || !manager.allowsInteraction())
        return;
    const bool goOn = AskAboutEveryDocument();
    if (manager.release)
        manager.release();
    if (!goOn && manager.cancel)
        manager.cancel();
}

void QtEngineWindowHost::OnCommitDataRequest(QSessionManager& manager)
{
    AnswerSessionEnd({ [&manager] { return manager.allowsInteraction(); }, [&manager] { manager.release(); },
        [&manager] { manager.cancel(); } });
}

void StopEngineWithWindows()
{
    if (gWindows) {
        platform::SetWaitCursorHandler(std::exchange(gPreviousWaitCursor, {}));
        SetModalWindows({});
    }
    StopEngine();
    gWindows.reset();
    // The link pages' address history goes with the engine; a later run reads it again.
    FreeAreaUrlHistory();
    // So does the selection tools' combine mode, which no profile keeps: a later run selects with
    // Replace, as its panels show, not with the mode this one was left in.
    SelectionCombineMode = kChannelReplace;
}

namespace {

// Runs from the QApplication's destructor, before its windows are torn down.
void StopEngineAtApplicationEnd()
{
    StopEngineWithWindows();
}

// The engine starts with the main program's application object, before the program's own
// start-up; with a widget application it gets its hidden editor frame.
void StartEngineWithApplication()
{
    if (TheEngineApp())
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        platform::InstallQtBeep();
    bool started = qobject_cast<QApplication*>(QCoreApplication::instance()) ? StartEngineWithWindows(false)
                                                                             : StartEngine(nullptr);
    if (started)
        qAddPostRoutine(StopEngineAtApplicationEnd);
}

Q_COREAPP_STARTUP_FUNCTION(StartEngineWithApplication)

} // namespace

} // namespace engine
