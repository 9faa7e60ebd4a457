// The Sequence step: drag and drop ordering, removal and the output limits.
#include "app/wizard/ui/CSequencePage.h"

#include "app/wizard/CreateFixRun.h"

#include "app/image/paths.h"
#include "app/res/resource.h"
#include "app/shell/messages.h"
#include "app/shell/projectsession.h"
#include "app/shell/projectsettings.h"
#include "app/shell/ui/StaticControls.h"
#include "app/shell/ui/WindowMessage.h"
#include "app/wizard/PhotoSequence.h"
#include "app/wizard/ui/FixViewArtwork.h"
#include "app/wizard/ui/PhotoThumbnailList.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace app {

namespace {

// Lists the project's photos as thumbnails and lets the user reorder them by dragging or take them
// out. Entering the page posts a message whose handling fills the list and keeps a copy of the
// photo array. The event filter turns mouse events into a drag that begins, is tracked and ends in
// a drop or is cancelled. Drops and removals change the project's photo array at once and set a
// change flag, while the project's file lists are rebuilt from the list only when the page is left
// or its values are kept. Going back offers to restore the copied array instead.
QString id(unsigned controlId)
{
    return QString::number(controlId);
}

// The list borrows the project's records: they belong to the Create and Fix page's list.
PhotoRecordPtr borrowed(ProcessedPhoto* photo)
{
    // The deleter does nothing, so deleting a list item leaves its record alive. The copy in
    // savedPhotos_ still points at removed photos and may be put back by OnWizardBack.
    return PhotoRecordPtr(photo, [](ProcessedPhoto*) {});
}

// The dragged picture's top left corner lies this far right of and below the cursor.
const QPoint kDragImageOffset(10, 14);

// The dragged photo's picture in a window of its own, above every other, that the mouse passes
// through so the drop still sees what lies under the cursor.
std::unique_ptr<QWidget> NewDragImage(const QPixmap& picture)
{
    auto image = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keyboard focus stays where it was, so Escape still reaches the list's filter during a drag.
    image->setAttribute(Qt::WA_ShowWithoutActivating);
    image->setPixmap(picture);
    image->setFixedSize(picture.size());
    image->setWindowOpacity(0.75);
    return image;
}

} // namespace

CSequencePage::CSequencePage() : CMyPage(res::IDD_SEQUENCE, res::IDS_STEP5_TITLE, res::IDS_STEP5_SUBTITLE)
{
    noDropCursor_ = LoadNoDropCursor();
    list_ = new QListWidget;
    list_->setObjectName(id(res::IDC_PHOTO_LIST));
    slider_ = new CCustomDrawSliderCtrl(Qt::Horizontal);
    slider_->setObjectName(id(res::IDC_THUMBNAIL_SIZE));
    slider_->setFixedWidth(160);
    thumbnails_ = new PhotoThumbnailList(list_, slider_);
    // Dragging is the page's own: the list neither moves items nor starts drags itself.
    list_->setDragEnabled(false);
    // Mouse events go to the viewport and key presses to the list itself, so the filter has to sit
    // on both.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    removeButton_ = new QPushButton("Remove");
    removeButton_->setObjectName(id(res::IDC_REMOVE_PHOTOS));
    connect(removeButton_, &QPushButton::clicked, this, [this] { OnRemove(); });
    count_ = new QLabel;
    count_->setObjectName(id(res::IDC_PHOTO_COUNT));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("You can drag and drop to sequence the pictures."), 1);
    top->addWidget(slider_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(removeButton_);
    bottom->addWidget(count_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
}

CSequencePage::~CSequencePage()
{
    // The override cursor belongs to the application and would outlast the page if a drag were
    // still running.
    stopDragging();
}

void CSequencePage::OnInitDialog()
{
    thumbnails_->ApplyStoredThumbnailSize();
    // The slider stays off until FillList has put photos in the list.
    thumbnails_->EnableSlider(false);
}

void CSequencePage::OnSetActive()
{
    // The list stays empty until event() receives the posted message and calls FillList.
    list_->clear();
    PostWindowMessage(this, UM_RUN_NEXT_STEP, 0, 0);
}

void CSequencePage::OnProjectOpened()
{
    // The items borrow the Create and Fix step's records, which go with the project before.
    list_->clear();
    savedPhotos_.clear();
    listChanged_ = 0;
}

bool CSequencePage::event(QEvent* event)
{
    if (event->type() == WindowMessageEvent::eventType()) {
        if (static_cast<WindowMessageEvent*>(event)->message == UM_RUN_NEXT_STEP)
            FillList();
        // Each message of this event type ends here, including those the page does not act on.
        return true;
    }
    return CMyPage::event(event);
}

void CSequencePage::FillList()
{
    // Clearing here as well keeps a second posted message from listing the photos twice.
    list_->clear();
    ProjectSettings* project = CurrentProject();
    if (!project)
        return;
    // This is the array OnWizardBack restores when the user declines the new list, so it is taken
    // before anything can be moved or removed.
    savedPhotos_ = project->photos;
    // OnRemove shortens the array without touching photoCount, so the smaller of the two bounds
    // the loop. With a photoCount of 5 and 3 entries left, 3 are read.
    const int count = std::min(project->photoCount, int(project->photos.size()));
    for (int i = 0; i < count; ++i) {
        ProcessedPhoto* photo = project->photos[std::size_t(i)];
        if (!photo)
            continue;
        QListWidgetItem* item = NewPhotoItem(borrowed(photo));
        ShowPhotoThumbnail(item, *photo);
        list_->addItem(item);
    }
    const unsigned n = unsigned(list_->count());
    count_->setText(QString::asprintf(n == 1 ? "%u photo" : "%u photos", n));
    thumbnails_->ApplyThumbnailSize(-1);
    thumbnails_->EnableSlider(true);
}

// Items are not moved: each row keeps its item and is given the record now at that index of the
// project's array. The array must therefore be in its new order before this is called.
void CSequencePage::showNames()
{
    ProjectSettings* project = CurrentProject();
    if (!project)
        return;
    for (int i = 0; i < list_->count() && i < int(project->photos.size()); ++i) {
        ProcessedPhoto* photo = project->photos[std::size_t(i)];
        QListWidgetItem* item = list_->item(i);
        item->setData(kPhotoRecordRole, QVariant::fromValue(borrowed(photo)));
        ShowPhotoThumbnail(item, *photo);
        item->setText(QString::fromUtf8(FindFileName(photo->sourcePath)));
    }
}

// Takes the rows to move from the selection, reorders a copy of the listed photos and stores it as
// the project's array, then rebinds the rows and selects the moved photos again. With A, B, C, D
// listed, dropping A on D gives B, C, A, D, and the selection goes to row 2.
void CSequencePage::DropPhotos(int dropTarget)
{
    ProjectSettings* project = CurrentProject();
    if (!project)
        return;
    std::vector<int> selected;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected())
            selected.push_back(i);
    // With nothing selected, the photo the drag began on moves alone.
    if (selected.empty() && dragItem_ >= 0)
        selected.push_back(dragItem_);
    // The page's order is the list's: the array is made to match it before the move.
    std::vector<ProcessedPhoto*> order = listedPhotos();
    // The moved photos are remembered by record, because their row numbers no longer hold after
    // MovePhotos.
    std::set<ProcessedPhoto*> moved;
    for (int index : selected)
        if (index >= 0 && index < int(order.size()))
            moved.insert(order[std::size_t(index)]);
    MovePhotos(order, selected, dropTarget);
    project->photos = order;
    showNames();
    // The selection goes with the photos dragged, to where they now stand.
    list_->clearSelection();
    bool first = true;
    for (int i = 0; i < int(order.size()) && i < list_->count(); ++i) {
        if (!moved.count(order[std::size_t(i)]))
            continue;
        // The first moved photo becomes the current row and replaces the selection; the others are
        // added to it.
        if (first)
            list_->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
        else
            list_->item(i)->setSelected(true);
        first = false;
    }
    listChanged_ = 1;
}

void CSequencePage::OnRemove()
{
    // Counting down keeps the rows still to be visited in place, since taking an item out shifts
    // only those after it.
    for (int i = list_->count() - 1; i >= 0; --i) {
        if (!list_->item(i)->isSelected())
            continue;
        // takeItem hands ownership to the caller, so the item has to be deleted here.
        delete list_->takeItem(i);
        listChanged_ = 1;
    }
    if (ProjectSettings* project = CurrentProject())
        project->photos = listedPhotos();
    count_->setText(QString::asprintf("%u photos", unsigned(list_->count())));
}

std::vector<ProcessedPhoto*> CSequencePage::listedPhotos() const
{
    // The plain pointers stay valid after each temporary record handle is gone, because the items
    // only borrow their records.
    std::vector<ProcessedPhoto*> photos;
    for (int i = 0; i < list_->count(); ++i)
        photos.push_back(RecordOfItem(list_->item(i)).get());
    return photos;
}

// Returns 1 when the page may be left, which includes having no project, and 0 once the message
// about the limit has been shown.
int CSequencePage::CheckOutputLimits()
{
    ProjectSettings* project = CurrentProject();
    if (!project)
        return 1;
    // The app:: prefix picks the free function; without it the name would find this member.
    const std::string message = app::CheckOutputLimits(*project, listedPhotos());
    if (message.empty())
        return 1;
    platform::MessageBox(message, {}, platform::MB_OK);
    return 0;
}

// Rewrites the project's file lists and photo count from the rows in their present order. Each
// name is followed by a bar, so working files a.jpg and b.jpg give "a.jpg|b.jpg|". The three lists
// stay in step, one entry in each per counted photo.
void CSequencePage::RebuildLists()
{
    ProjectSettings* project = CurrentProject();
    if (!project)
        return;
    // The old lists are copied before they are cleared, as KeepSkippedPhotos needs them at the
    // end.
    const std::string earlierWorking = project->workingFileList, earlierSources = project->sourcePathList;
    project->workingFileList.clear();
    project->sourcePathList.clear();
    project->framedFileList.clear();
    project->photoCount = 0;
    for (int i = 0; i < list_->count(); ++i) {
        PhotoRecordPtr record = RecordOfItem(list_->item(i));
        if (!record)
            continue;
        project->workingFileList += record->workingFile + "|";
        project->sourcePathList += record->sourcePath + "|";
        project->framedFileList += record->outputPath + "|";
        ++project->photoCount;
    }
    // Photos taken out here were framed: they leave. Skipped ones never were: they stay.
    std::set<std::string> framed;
    // Both the array from when the page was filled and the present one count as framed. A name in
    // the old lists that is in neither belongs to a skipped photo.
    for (const ProcessedPhoto* photo : savedPhotos_)
        if (photo)
            framed.insert(photo->workingFile);
    for (const ProcessedPhoto* photo : project->photos)
        if (photo)
            framed.insert(photo->workingFile);
    KeepSkippedPhotos(*project, earlierWorking, earlierSources, framed);
    project->unchanged = 0;
    platform::WriteProfileInt("Settings", "slider", thumbnails_->thumbnailSizeIndex);
}

bool CSequencePage::OnWizardNext()
{
    // The limits are checked first, so a refused step leaves the change flag set and the file
    // lists as they were.
    if (!CheckOutputLimits())
        return false;
    keepChangedList();
    return true;
}

bool CSequencePage::OnQueryCancel()
{
    // A running drag is dropped without effect, but moves and removals already made are kept
    // without asking.
    cancelDrag();
    keepChangedList();
    return true;
}

bool CSequencePage::KeepShownValues()
{
    keepChangedList();
    return true;
}

// Does nothing to the project unless the list has changed. Clearing the flag afterwards keeps a
// later call from rebuilding the lists again.
void CSequencePage::keepChangedList()
{
    if (listChanged_) {
        if (ProjectSettings* project = CurrentProject()) {
            project->sequenceChanged = 1;
            project->reloadPhotos = 1;
        }
        RebuildLists();
    }
    listChanged_ = 0;
}

bool CSequencePage::OnWizardBack()
{
    if (listChanged_) {
        ProjectSettings* project = CurrentProject();
        const int answer = platform::MessageBox(
            "The list of pictures has changed.  Do you want to keep the new list?", {}, platform::MB_YESNO);
        if (project && answer == platform::IDNO) {
            project->sequenceChanged = 0;
            project->reloadPhotos = 0;
            // Drops and removals have already altered the array in place, so declining them means
            // putting the copy back. RebuildLists is not called on this path.
            project->photos = savedPhotos_;
        } else if (project) {
            // Any answer other than No keeps the new order.
            project->sequenceChanged = 1;
            project->reloadPhotos = 1;
            RebuildLists();
        }
    }
    listChanged_ = 0;
    return true;
}

void CSequencePage::hideEvent(QHideEvent* event)
{
    // A drag must not outlive the visible page, or its picture and cursor would stay on screen.
    cancelDrag();
    CMyPage::hideEvent(event);
}

bool CSequencePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress && dragging_
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelDrag();
        return true;
    }
    if (watched == list_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Removal is queued so that the items are deleted after the list's key event has been
        // dealt with, not in the middle of it.
        QMetaObject::invokeMethod(this, [this] { OnRemove(); }, Qt::QueuedConnection);
        return true;
    }
    if (watched != list_->viewport())
        return CMyPage::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        pressPos_ = mouse->position().toPoint();
        // The row is -1 when the press lands on empty space, and then no drag can start.
        pressItem_ = list_->indexAt(pressPos_).row();
        // A press on a selected photo may start dragging the whole selection: the selection
        // is kept until the button comes up without a drag.
        pressedSelected_ = pressItem_ >= 0 && list_->item(pressItem_)->isSelected()
            && !(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
        // Swallowing the press keeps the list from reducing the selection to this one photo before
        // a drag can begin.
        if (pressedSelected_)
            return true;
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton) || pressItem_ < 0)
            break;
        const QPoint pos = mouse->position().toPoint();
        // The distance is the sum of both axes: with a start distance of 10, moving 6 across and 4
        // down begins the drag. The same event then goes on to trackDrag, so the picture shows at
        // once.
        if (!dragging_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance())
            beginDrag(pressItem_);
        if (dragging_)
            trackDrag(list_->viewport()->mapToGlobal(pos));
        return true; // a press on a photo never sweeps a selection
    }
    case QEvent::MouseButtonRelease: {
        // The row is kept in a local because the member is reset before the plain click below
        // needs it.
        const int pressed = pressItem_;
        pressItem_ = -1;
        if (dragging_) {
            endDrag(list_->viewport()->mapToGlobal(static_cast<QMouseEvent*>(event)->position().toPoint()));
            return true;
        }
        if (pressedSelected_) {
            pressedSelected_ = false;
            // The button came up without a drag, so the click held back at the press now selects
            // this photo alone.
            list_->setCurrentRow(pressed, QItemSelectionModel::ClearAndSelect);
            return true;
        }
        break;
    }
    default: break;
    }
    return CMyPage::eventFilter(watched, event);
}

void CSequencePage::beginDrag(int item)
{
    dragItem_ = item;
    // Resetting the last position keeps the first tracked point from being taken for a repeat of
    // where an earlier drag ended.
    lastMouse_ = QPoint(-1, -1);
    dragging_ = 1;
    dropTarget_ = -1;
    dragImage_ = NewDragImage(PhotoDragPicture(list_, item));
}

void CSequencePage::trackDrag(const QPoint& globalPos)
{
    // Repeated events at one point would only redo the same move and highlight.
    if (globalPos == lastMouse_)
        return;
    lastMouse_ = globalPos;
    if (dragImage_) {
        dragImage_->move(globalPos + kDragImageOffset);
        dragImage_->show();
    }
    QWidget* viewport = list_->viewport();
    const QPoint pos = viewport->mapFromGlobal(globalPos);
    if (!viewport->rect().contains(pos)) {
        // Outside the list there is no target, matching endDrag, which ignores a drop there.
        setDropHighlight(-1);
        showDragCursor(noDropCursor_);
        return;
    }
    // This also sets dropTarget_, which the choice of cursor below reads; it is -1 over empty
    // space.
    setDropHighlight(list_->indexAt(pos).row());
    // Over a photo the drop goes before it; over empty space it goes to the end.
    showDragCursor(dropTarget_ >= 0 ? Qt::IBeamCursor : Qt::DragMoveCursor);
}

void CSequencePage::showDragCursor(const QCursor& cursor)
{
    // The cursor is the application's while the drag lasts, wherever the mouse is.
    if (dragCursorShown_) {
        // Override cursors stack up, so only the first is pushed and later ones replace it. The
        // single restore in stopDragging then brings back the ordinary cursor.
        QApplication::changeOverrideCursor(cursor);
    } else {
        QApplication::setOverrideCursor(cursor);
        dragCursorShown_ = true;
    }
}

// Ends the drag's outward signs and the press state but leaves the drop highlight to the caller.
// It can be called when no drag is running.
void CSequencePage::stopDragging()
{
    dragging_ = 0;
    // With no pressed row, further moves with the button still down after Escape cannot start
    // another drag.
    pressItem_ = -1;
    pressedSelected_ = false;
    dragImage_.reset();
    if (dragCursorShown_) {
        QApplication::restoreOverrideCursor();
        dragCursorShown_ = false;
    }
}

void CSequencePage::cancelDrag()
{
    if (!dragging_)
        return;
    stopDragging();
    setDropHighlight(-1);
}

void CSequencePage::endDrag(const QPoint& globalPos)
{
    // The picture and cursor go before the photos are reordered. dragItem_ is left alone because
    // DropPhotos may still need it.
    stopDragging();
    QWidget* viewport = list_->viewport();
    const QPoint pos = viewport->mapFromGlobal(globalPos);
    // A drop outside the list changes nothing.
    if (viewport->rect().contains(pos))
        DropPhotos(list_->indexAt(pos).row());
    // Rows keep their items through a drop, so dropTarget_ still names the highlighted item and
    // its mark can be cleared.
    setDropHighlight(-1);
}

// Moves the mark from the old row to the new one; -1 means no row. The list returns no item for
// -1, so both lookups pass over it.
void CSequencePage::setDropHighlight(int item)
{
    // Moving the mouse within one photo causes no repaint.
    if (item == dropTarget_)
        return;
    if (QListWidgetItem* previous = list_->item(dropTarget_))
        previous->setData(kPhotoDropHighlightRole, false);
    dropTarget_ = item;
    if (QListWidgetItem* target = list_->item(item))
        target->setData(kPhotoDropHighlightRole, true);
    list_->viewport()->repaint();
}

} // namespace app
