// The document frame.
#include "engine/ui/CDockChildWnd.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CRulerView.h"
#include "engine/ui/EngineWindows.h"
#include "platform/profile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileSystemWatcher>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace engine {

// Builds and runs the window of one document: a splitter with rulers around a single view, and a
// status bar below. Switching the mode replaces the view, and exactly one of the three typed view
// pointers is then set, with activeView_ pointing to the same widget. Views report scroll position
// and zoom to the frame, which passes them on to the rulers, while change notices go from the
// frame to the view. Closing and file changes are both handled with a delay: a close runs through
// the event queue, a file change through a short timer.
std::uint16_t DocumentFrameCount = 0;
int EditorStatusVisible = 1;

CDockChildWnd::CDockChildWnd(CImageDoc& document, QWidget* parent)
    : QMdiSubWindow(parent)
    , document_(document)
    , rulersVisible_(GetEngineSettings().showRulers != 0)
{
    // An accepted close must not delete the frame, since its lifetime follows the document's.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The rulers and the view share a splitter; it starts with the frame's rulers setting.
    splitter_ = new CRulerSplitterWnd(client);
    // The constructor does not call OnInitialUpdate on this first view, whereas CreateViewOfClass
    // does so for the views it makes.
    view_ = new CImageObjectView(document, splitter_);
    splitter_->SetView(view_);
    activeView_ = view_;
    splitter_->ShowRulers(rulersVisible_, true);
    layout->addWidget(splitter_, 1);

    statusBar_ = new QStatusBar(client);
    statusBar_->setObjectName(QString::number(res::ID_DOCUMENT_STATUS_BAR));
    statusBar_->setSizeGripEnabled(false);
    // Four blank panes; the first stretches. The view fills them with its zoom and sizes.
    for (unsigned id : kStatusPaneIds) {
        auto* pane = new QLabel(QString::fromStdString(LoadResCString(id)), statusBar_);
        // The id in decimal is the pane's object name, and SetStatusPaneText finds the label by
        // it. The two must be formed alike.
        pane->setObjectName(QString::number(id));
        if (id == res::ID_INDICATOR_PANE0)
            statusBar_->addWidget(pane, 1);
        else
            statusBar_->addPermanentWidget(pane);
    }
    layout->addWidget(statusBar_);
    if (EditorStatusVisible == 0)
        statusBar_->hide();
    setWidget(client);
    ++DocumentFrameCount;
}

void CDockChildWnd::UpdateFrameTitle()
{
    const QString title = QString::fromStdString(document_.GetTitle());
    if (windowTitle() != title)
        setWindowTitle(title);
}

// A pane number outside 0 to 3 is ignored. The minimum width follows the text in both directions,
// so a shorter text lets the pane shrink again and an empty one sets it to 0.
void CDockChildWnd::SetStatusPaneText(int pane, const QString& text)
{
    if (pane < 0 || pane > 3)
        return;
    auto* label = statusBar_->findChild<QLabel*>(QString::number(kStatusPaneIds[pane]));
    if (!label)
        return;
    label->setText(text);
    statusPanesWritten_ = true;
    const int width = QFontMetrics(statusBar_->font()).horizontalAdvance(text);
    if (label->minimumWidth() != width)
        label->setMinimumWidth(width);
}

// Changes this frame alone. The editor's setting and the stored profile are written by
// ToggleRulers, so hiding rulers through here does not alter what new frames start with.
void CDockChildWnd::ShowRulers(bool visible)
{
    rulersVisible_ = visible;
    splitter_->ShowRulers(visible, true);
}

bool CDockChildWnd::ToggleRulers()
{
    const bool shown = !rulersVisible_;
    GetEngineSettings().showRulers = shown ? 1 : 0;
    platform::WriteProfileInt("image", "show rulers", shown ? 1 : 0);
    ShowRulers(shown);
    return shown;
}

void CDockChildWnd::UpdateRulers(int reason, int scrollX, int scrollY, int x, int y, int canvasWidth100,
    int canvasHeight100, double zoom, int originX, int originY, int forceRepaint)
{
    splitter_->UpdateRulers(RulerUpdate {
        reason, scrollX, scrollY, x, y, canvasWidth100, canvasHeight100, zoom, originX, originY, forceRepaint });
}

void CDockChildWnd::UpdateViewRulers(int reason, int scrollX, int scrollY, int x, int y, float zoom, int forceRepaint)
{
    // A zoom of 1.0 is 100%. At 0.5 the rulers are hidden, which also clears rulersVisible_, and
    // the next test then ends the call.
    if (zoom < 1.0f)
        ShowRulers(false);
    if (!rulersVisible_)
        return;
    // The canvas goes over in hundredths of a pixel: a width of 640 is passed as 64000.
    UpdateRulers(reason, scrollX, scrollY, x, y, document_.canvasWidth * 100, document_.canvasHeight * 100, zoom, 0, 0,
        forceRepaint);
}

// The search begins at the parent, so a frame passed in is not its own result. A null view gives
// null.
CDockChildWnd* CDockChildWnd::FrameOf(const QWidget* view)
{
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CDockChildWnd*>(w))
            return frame;
    return nullptr;
}

// The order of steps matters here. The old view is told to stop while view_, index_ and mapView_
// still describe it, then the fields are changed, and after that the new view is started. An
// unknown mode returns before anything has been touched.
bool CDockChildWnd::CreateViewOfClass(int mode)
{
    if (!activeView_)
        return false;
    CImageObjectView* editing = nullptr;
    CImageViewIndex* index = nullptr;
    CImageMapView* map = nullptr;
    if (mode == kViewEdit)
        editing = new CImageObjectView(document_, splitter_);
    else if (mode == kViewOptimize)
        index = new CImageViewIndex(document_, splitter_);
    else if (mode == kViewImageMap)
        map = new CImageMapView(document_, splitter_);
    else
        return false;
    QWidget* made = editing ? static_cast<QWidget*>(editing) : index ? static_cast<QWidget*>(index) : map;
    QWidget* focus = QApplication::focusWidget();
    // Asked before the swap, while the old view is still in the pane. Focus on a child of the view
    // counts as the view's own.
    const bool hadFocus = focus && (focus == activeView_ || activeView_->isAncestorOf(focus));
    // The splitter hands back the view it held, which from here on is the frame's to delete.
    QWidget* previous = splitter_->SetView(made);
    // An editing view is ended by OnDestroy, the other two kinds by OnActivateView(false). The
    // comparison with previous needs the old field values, so these tests must stay above the
    // assignments below.
    if (view_ == previous && view_)
        view_->OnDestroy();
    if (mapView_ && mapView_ == previous)
        mapView_->OnActivateView(false);
    if (index_ && index_ == previous)
        index_->OnActivateView(false);
    // The old view may be the one whose command asked for the switch: it goes once that
    // command has returned.
    if (previous)
        previous->deleteLater();
    // The fields are set before OnInitialUpdate, so a view that asks its frame during that call
    // finds itself there and not the old view. Two of the three pointers become null.
    view_ = editing;
    index_ = index;
    mapView_ = map;
    activeView_ = made;
    if (editing)
        editing->OnInitialUpdate();
    else if (index)
        index->OnInitialUpdate();
    else {
        map->OnInitialUpdate();
        map->OnActivateView(true);
    }
    made->show();
    made->update();
    // The new view is the frame's active view: it takes the focus the old one had.
    if (hadFocus)
        made->setFocus();
    // An editing or optimize view is activated only if this frame is the active one in its MDI
    // area. The image-map view was already activated above without that condition.
    if (editing && mdiArea() && mdiArea()->activeSubWindow() == this)
        editing->OnActivateView(true);
    if (index && mdiArea() && mdiArea()->activeSubWindow() == this)
        index->OnActivateView(true);
    return true;
}

void CDockChildWnd::UpdateView(int hint, void* hintObject)
{
    if (view_)
        view_->OnUpdate(hint, hintObject);
    else if (index_)
        index_->OnUpdate(hint, hintObject);
    else if (mapView_)
        mapView_->OnUpdate(hint, hintObject);
}

void CDockChildWnd::focusInEvent(QFocusEvent* event)
{
    QMdiSubWindow::focusInEvent(event);
    // A minimized frame keeps the focus itself, and so does one whose view is hidden or accepts no
    // focus. The original reason is passed on, so the view can tell a click from a tab.
    if (activeView_ && activeView_->isVisible() && activeView_->focusPolicy() != Qt::NoFocus && !isMinimized())
        activeView_->setFocus(event->reason());
}

CDockChildWnd::~CDockChildWnd()
{
    // The count is unsigned with 16 bits, so taking one from 0 would wrap to 65535.
    if (DocumentFrameCount > 0)
        --DocumentFrameCount;
}

void CDockChildWnd::closeEvent(QCloseEvent* event)
{
    // The frame never only hides: it goes with its document. Whoever asked for the close (the
    // title bar's button, the system menu) still works on the frame once close() returns, so the
    // document and with it the frame go when the event loop turns next.
    event->ignore();
    // A refused save leaves closing_ false, so the close can be tried again later. Once a close is
    // queued, a second one neither asks again nor queues another.
    if (closing_ || !SaveModifiedInItsFrame(document_))
        return;
    closing_ = true;
    // The application object is the context, so the call does not depend on the frame still
    // existing. The QPointer turns null if the frame is destroyed before the queue is reached, and
    // nothing is closed then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [frame = QPointer<CDockChildWnd>(this)] {
            if (CEngineApp* app = TheEngineApp(); frame && app)
                app->CloseDocument(&frame->document());
        },
        Qt::QueuedConnection);
}

platform::LRESULT CDockChildWnd::SendMessage(platform::UINT message, platform::WPARAM, platform::LPARAM)
{
    if (message != WM_DELETEFRAMEOBJECT)
        return 0;
    // Resetting an empty pointer does nothing, so the message also answers 1 when no object is
    // attached.
    attachedObject.reset();
    return 1;
}

// The watcher and timer are made at the first call and belong to the frame as children. A later
// call with another path replaces the watched one, and an empty path just ends the watch.
void CDockChildWnd::WatchDocumentFile(const std::string& path)
{
    if (!fileWatch_) {
        fileWatch_ = new QFileSystemWatcher(this);
        fileSettle_ = new QTimer(this);
        fileSettle_->setSingleShot(true);
        // A writer that replaces or rewrites the file sends several notes; one look after them.
        fileSettle_->setInterval(200);
        // Each note starts the single-shot timer afresh, so it runs out 200 ms after the last one.
        // Notes at 0, 50 and 120 ms lead to one look at 320 ms.
        connect(fileWatch_, &QFileSystemWatcher::fileChanged, fileSettle_, qOverload<>(&QTimer::start));
        connect(fileSettle_, &QTimer::timeout, this, &CDockChildWnd::OnDocumentFileChanged);
    }
    const QString file = QString::fromStdString(path);
    const QStringList watched = fileWatch_->files();
    if (watched.size() == 1 && watched.front() == file)
        return;
    if (!watched.isEmpty())
        fileWatch_->removePaths(watched);
    if (!file.isEmpty())
        fileWatch_->addPath(file);
}

void CDockChildWnd::OnDocumentFileChanged()
{
    document_.OnFileChanged();
    // A file replaced by a rename is a new file: the watch goes on with it.
    const QString file = QString::fromStdString(document_.GetPathName());
    if (fileWatch_ && !file.isEmpty() && !fileWatch_->files().contains(file))
        fileWatch_->addPath(file);
}

CImageViewIndex* ImageViewIndexOf(const CImageDoc& document)
{
    // The cast is not checked: a document's frame must be a CDockChildWnd or null.
    auto* frame = static_cast<CDockChildWnd*>(document.frame);
    return frame ? frame->imageViewIndex() : nullptr;
}

} // namespace engine
