// The thumbnail view: fill, image list, workers' drawing and delivery, size commands.
#include "engine/browser/ui/CThumbnailView.h"

#include "engine/browser/BrowserCommands.h"
#include "engine/browser/ShellMenus.h"
#include "engine/browser/ui/CBrowserJobHost.h"
#include "engine/browser/ui/ItemDisplay.h"
#include "engine/browser/ui/ShellContextMenu.h"
#include "engine/core/BrowserSettings.h"
#include "engine/core/Dib.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/FileTypes.h"
#include "engine/core/Resample.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/res/resource.h"
#include "platform/png.h"
#include "platform/profile.h"
#include "platform/ui/metafilerender.h"
#include "platform/wmf.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace engine {

namespace {

constexpr unsigned kDefaultSection = 111;
constexpr int kIconSide = 32;
constexpr int kItemGap = 5;
constexpr ImageFileType kWindowsMetafileType = 21;
constexpr ImageFileType kEnhancedMetafileType = 22;

bool regularFile(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The fitted picture, pre-scaled so that no smoothing reaches past its rectangle.
void drawFitted(const QImage& picture, QImage& thumbnail)
{
    const platform::RECT r = FitThumbnailRect(picture.width(), picture.height(), thumbnail.width(), thumbnail.height());
    const int w = r.right - r.left, h = r.bottom - r.top;
    const QImage scaled = picture.size() == QSize(w, h)
        ? picture
        : picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&thumbnail);
    painter.drawImage(QPoint(r.left, r.top), scaled);
}

} // namespace

// ---- drawing ----

ThumbnailWorkers WidgetThumbnailWorkers(QObject* owner, ThumbnailWorkers::Render render)
{
    return ThumbnailWorkers(
        [owner](std::function<void()> call) { QMetaObject::invokeMethod(owner, std::move(call), Qt::QueuedConnection); },
        std::move(render),
        [] { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); });
}

QImage MakeBlankFrame(int width, int height)
{
    // The last row and column stay clear: the frame is one pixel smaller than the thumbnail.
    QImage frame(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    const int cx = width - 1, cy = height - 1;
    if (cx <= 0 || cy <= 0)
        return frame;
    QPainter painter(&frame);
    painter.fillRect(0, 0, cx, cy, QColor(0xFF, 0xFF, 0xFF));
    const QColor light(0xC0, 0xC0, 0xC0), dark(0x80, 0x80, 0x80);
    painter.fillRect(0, 0, cx - 1, 1, light);
    painter.fillRect(0, 0, 1, cy - 1, light);
    painter.fillRect(cx - 1, 0, 1, cy, dark);
    painter.fillRect(0, cy - 1, cx, 1, dark);
    return frame;
}

void DrawDibFitted(platform::HGLOBAL dib, QImage& thumbnail)
{
    if (!dib)
        return;
    platform::BITMAPINFOHEADER header {};
    if (!GetDibInfoHeader(dib, &header)) {
        platform::GlobalFree(dib);
        return;
    }
    const int width = header.biWidth, height = std::abs(header.biHeight);
    const platform::RECT r = FitThumbnailRect(width, height, thumbnail.width(), thumbnail.height());
    const int w = r.right - r.left, h = r.bottom - r.top;
    const unsigned bits = header.biBitCount;
    // The depths the engine's stepping resizer takes are resized to the box and drawn one to
    // one; others are drawn stretched from their full size.
    if ((bits == 1 || bits == 4 || bits == 8 || bits == 24) && (w != width || h != height) && w > 0 && h > 0) {
        if (platform::HGLOBAL resized = ResizeDib(dib, w, h, 0)) {
            platform::GlobalFree(dib);
            dib = resized;
        }
    }
    const QImage picture = DibToImage(dib);
    platform::GlobalFree(dib);
    if (picture.isNull())
        return;
    QPainter painter(&thumbnail);
    painter.drawImage(QRect(r.left, r.top, w, h), picture);
}

bool DrawPictureFileFitted(const std::string& path, QImage& thumbnail, const std::atomic<std::int32_t>* cancel)
{
    if (!regularFile(path) || !platform::PngChunksFitFile(path))
        return false;
    QImageReader reader(QString::fromLocal8Bit(path.c_str()));
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        return false;
    if (cancel && cancel->load() == 0)
        return false;
    drawFitted(picture, thumbnail);
    return true;
}

bool DrawThumbnail(const std::string& path, QImage& thumbnail, const std::atomic<std::int32_t>* cancel)
{
    // Only regular files are opened: a FIFO would hold its reader for good.
    if (!regularFile(path))
        return false;
    // The code of this file alone: other workers look theirs up at the same time.
    const ImageFileType type = FindImageFileType(path);
    bool drawn = false;
    if (type == 201 || type == 202) {
        drawn = DrawPictureFileFitted(path, thumbnail, cancel);
    } else if (type == kEnhancedMetafileType || type == kWindowsMetafileType) {
        // Qt reads no metafile: the readers both programs share draw it at its own size.
        if (platform::HGLOBAL picture = type == kWindowsMetafileType ? platform::ReadWindowsMetafileFile(path)
                                                                     : platform::ReadEnhMetafileFile(path)) {
            if (cancel && cancel->load() == 0) {
                platform::GlobalFree(picture);
                return false;
            }
            DrawDibFitted(picture, thumbnail);
            drawn = true;
        }
    } else if (type == 200) {
        if (platform::HGLOBAL preview = ReadOwnFormatPreview(path)) {
            DrawDibFitted(preview, thumbnail);
            drawn = true;
        }
    }
    if (!drawn && type >= 200 && type <= 299) {
        // Decoded at about the box's size where the format allows it (JPEG's DCT scaling).
        if (platform::HGLOBAL dib
            = ReadThumbnailDib(path, type, cancel, std::max(1, thumbnail.width() - 4), std::max(1, thumbnail.height() - 4))) {
            DrawDibFitted(dib, thumbnail);
            drawn = true;
        }
    }
    return drawn;
}

// ---- the rows ----

QVariant ThumbnailListModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == 0 && image && Row(index.row()))
        return image(index.row());
    return FileListModel::data(index, role);
}

// ---- the view ----

CThumbnailView::CThumbnailView(QWidget* parent)
    : QListView(parent)
    , ListPaneSorting(static_cast<QAbstractItemView&>(*this))
    , workers_(WidgetThumbnailWorkers(this,
          [this](ThumbnailJob& job, const ThumbnailWorkers::Deliver& deliver, const std::atomic<std::int32_t>& run) {
              RenderJob(job, deliver, run);
          }))
{
    ThumbnailLock(); // made before the first worker can want it
    jobs_ = new CBrowserJobHost(this);
    previewTimer_ = new QTimer(this);
    previewTimer_->setObjectName("65177");
    previewTimer_->setSingleShot(true);
    connect(previewTimer_, &QTimer::timeout, this, [this] {
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
        if (!selected.isEmpty())
            PreviewItem(selected.front().row());
    });
    model_.image = [this](int row) { return ImageOfRow(row); };
    // Names are edited by F2 and the menu's Rename, never by a click.
    model_.onRename = [this](int row, const std::string& text) { return model_.RenameRow(row, text); };
    // One column: the name under the picture.
    model_.insertColumns(0, 1);
    setModel(&model_);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    // One size for every item: the layout then asks no item but the first for its picture.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Pictures are dragged out and files dropped in as in the plain list.
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Files dropped into the shown folder are shown once their job is done.
    connect(jobs_, &CBrowserJobHost::jobDone, this, [this] {
        if (std::exchange(reloadAfterDrop_, false))
            QMetaObject::invokeMethod(
                this, [this] { ReloadThumbnails(); }, Qt::QueuedConnection);
    });
    ApplyThumbnailSize();
    ResetThumbnailImages();
}

CThumbnailView::~CThumbnailView()
{
    // The workers' own end waits for them without handling events: the view goes with the
    // bar and the frame around it, and their queued events must not run half-destroyed.
}

void CThumbnailView::ApplyThumbnailSize()
{
    const EngineSettings& settings = GetEngineSettings();
    width_ = std::max(1, int(settings.thumbnailWidth));
    height_ = std::max(1, int(settings.thumbnailHeight));
    setIconSize(QSize(width_, height_));
    setGridSize(QSize(width_ + 2 * kItemGap + 10, height_ + fontMetrics().height() + 2 * kItemGap));
}

void CThumbnailView::StopThumbnailWorkers()
{
    workers_.Stop();
}

void CThumbnailView::ResetThumbnailImages()
{
    ApplyThumbnailSize();
    {
        std::lock_guard lock(ThumbnailLock());
        images_.clear();
        images_.push_back(MakeBlankFrame(width_, height_));
    }
    pixmaps_.clear();
    rowImage_.clear();
    model_.Reset({});
    folder_.clear();
}

void CThumbnailView::FillThumbnails(const std::string& folder)
{
    StopThumbnailWorkers();
    setUpdatesEnabled(false);
    ResetThumbnailImages();
    folder_ = folder;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (statusBar_)
        SetBrowserStatusText(*statusBar_, 0, 0, 3);
    // Unless every file is shown, folders too must match the filter here.
    std::vector<std::unique_ptr<FileListRow>> rows = ReadFolderRows(folder, FileFilterPatterns(), true);
    rowImage_.assign(rows.size(), -1);
    std::uint64_t size = 0;
    for (auto& row : rows) {
        ReadItemDetails(row->item);
        size += row->item.size;
    }
    model_.Reset(std::move(rows));
    // In the order the list was last sorted in, by whichever pane.
    FollowLastSort();
    SortByColumn(SortColumn());
    QApplication::restoreOverrideCursor();
    if (statusBar_) {
        SetBrowserStatusText(*statusBar_, static_cast<unsigned long>(model_.Count()), 0, 1);
        statusBar_->SetPaneText(1, FolderSizeStatus(size, folder_));
    }
    setUpdatesEnabled(true);
}

void CThumbnailView::SortItems(int column, int direction)
{
    // The order shown already (no order) changes nothing: the workers go on with their rows.
    const std::vector<int> order = SortedRowOrder(model_, column, direction);
    if (order.empty() || order.size() != rowImage_.size())
        return;
    // Workers name their items by row: none may deliver once the rows move.
    StopThumbnailWorkers();
    std::vector<int> images(order.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The blank frame may stand for a picture whose worker was stopped: it is asked for again.
        const int image = rowImage_[std::size_t(order[i])];
        images[i] = image > 0 ? image : -1;
    }
    rowImage_ = std::move(images);
    model_.Reorder(order);
    viewport()->update();
}

void CThumbnailView::paintEvent(QPaintEvent* event)
{
    if (!PaintEmptyListText(*this))
        QListView::paintEvent(event);
}

int CThumbnailView::UpdateSelectionStatus()
{
    if (host_ && host_->TreeBusy())
        return 0;
    int count = 0;
    std::uint64_t size = 0;
    if (selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            if (FileListRow* r = model_.Row(index.row())) {
                ReadItemDetails(r->item);
                size += r->item.size;
                ++count;
            }
    if (count > 0 && statusBar_)
        SetBrowserStatusText(*statusBar_, static_cast<unsigned long>(count), size, 0);
    return count;
}

void CThumbnailView::mousePressEvent(QMouseEvent* event)
{
    pressPoint_ = event->position().toPoint();
    pressButton_ = event->button();
    if (event->button() == Qt::RightButton) {
        // A right press keeps the selection under it, for a right-button drag; one where no
        // picture is clears it, so the list's own menu acts on the folder.
        const QModelIndex index = indexAt(pressPoint_);
        if (!index.isValid())
            clearSelection();
        else if (!selectionModel()->isSelected(index))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        UpdateSelectionStatus();
        return;
    }
    QListView::mousePressEvent(event);
    UpdateSelectionStatus();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()
        && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        PreviewItem(index.row());
}

void CThumbnailView::mouseMoveEvent(QMouseEvent* event)
{
    if (pressButton_ == Qt::RightButton && (event->buttons() & Qt::RightButton)
        && (event->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        pressButton_ = Qt::NoButton;
        StartListPaneDrag(this, SelectedPaths(), folder_, true);
        return;
    }
    QListView::mouseMoveEvent(event);
}

void CThumbnailView::mouseReleaseEvent(QMouseEvent* event)
{
    pressButton_ = Qt::NoButton;
    QListView::mouseReleaseEvent(event);
}

void CThumbnailView::keyReleaseEvent(QKeyEvent* event)
{
    QListView::keyReleaseEvent(event);
    UpdateSelectionStatus();
}

void CThumbnailView::contextMenuEvent(QContextMenuEvent* event)
{
    // Where no picture is, the list's own menu: its sizes and view modes are how the user
    // leaves or resizes the thumbnails.
    const QPoint screen = event->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(QPoint(5, 5))
                                                                          : event->globalPos();
    const QModelIndex index = event->reason() == QContextMenuEvent::Keyboard
        ? (selectionModel() && !selectionModel()->selectedIndexes().isEmpty() ? selectionModel()->selectedIndexes().front()
                                                                              : QModelIndex())
        : indexAt(viewport()->mapFromGlobal(screen));
    FileListRow* r = index.isValid() ? model_.Row(index.row()) : nullptr;
    if (!r) {
        ShowListBackgroundMenu(this, this, screen);
        return;
    }
    // On a picture: the shell's menu of the selection, or of that picture alone when it is not
    // part of it.
    if (!selectionModel()->isSelected(index))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    ShowItemMenu(index.row(), screen);
}

void CThumbnailView::ShowItemMenu(int row, const QPoint& screen)
{
    FileListRow* r = model_.Row(row);
    if (!r)
        return;
    std::vector<std::string> items = SelectedPaths();
    if (items.size() < 2)
        items = { r->item.path };
    const std::string path = r->item.path;
    if (RunItemContextMenu(*this, items, screen, kMenuShow, folder_) == 2 && host_)
        host_->NavigateToFolder(path);
}

std::vector<std::string> CThumbnailView::SelectedPaths() const
{
    std::vector<std::string> paths;
    if (selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            if (FileListRow* r = model_.Row(index.row()))
                paths.push_back(r->item.path);
    return paths;
}

void CThumbnailView::BeginRenameSelected()
{
    if (!selectionModel() || selectionModel()->selectedIndexes().isEmpty())
        return;
    const QModelIndex index = selectionModel()->selectedIndexes().front();
    FileListRow* r = model_.Row(index.row());
    if (!r || !CanRenameItem(r->item))
        return;
    setCurrentIndex(index);
    edit(index);
}

void CThumbnailView::OpenItems(const std::vector<std::string>& items)
{
    for (int r = 0; r < model_.Count(); ++r)
        if (!items.empty() && model_.Row(r)->item.path == items.front()) {
            OpenListItem(r);
            return;
        }
}

void CThumbnailView::ReloadThumbnails()
{
    if (folder_.empty())
        return;
    const std::string folder = folder_;
    FillThumbnails(folder);
}

int CThumbnailView::ImageCount() const
{
    std::lock_guard lock(ThumbnailLock());
    return int(images_.size());
}

QImage CThumbnailView::Image(int index) const
{
    std::lock_guard lock(ThumbnailLock());
    return index >= 0 && index < int(images_.size()) ? images_[std::size_t(index)] : QImage();
}

int CThumbnailView::ItemImage(int row) const
{
    return row >= 0 && row < int(rowImage_.size()) ? rowImage_[std::size_t(row)] : -1;
}

QVariant CThumbnailView::ImageOfRow(int row)
{
    if (row < 0 || row >= int(rowImage_.size()))
        return {};
    // The first time the picture is wanted the item shows the blank frame and its worker starts.
    if (rowImage_[std::size_t(row)] < 0) {
        rowImage_[std::size_t(row)] = 0;
        StartJob(row);
    }
    const int index = rowImage_[std::size_t(row)];
    if (index >= int(pixmaps_.size()))
        pixmaps_.resize(std::size_t(index) + 1);
    QPixmap& pixmap = pixmaps_[std::size_t(index)];
    if (pixmap.isNull())
        pixmap = QPixmap::fromImage(Image(index));
    return pixmap;
}

void CThumbnailView::StartJob(int row)
{
    FileListRow* r = model_.Row(row);
    if (!r)
        return;
    auto job = std::make_unique<ThumbnailJob>();
    job->view = this;
    job->item = &r->item;
    job->path = r->item.path;
    job->index = row;
    job->width = width_;
    job->height = height_;
    workers_.Start(std::move(job));
}

void CThumbnailView::RenderJob(
    ThumbnailJob& job, const ThumbnailWorkers::Deliver& deliver, const std::atomic<std::int32_t>& run)
{
    QImage thumbnail = MakeBlankFrame(job.width, job.height);
    const bool drawn = DrawThumbnail(job.path, thumbnail, &run);
    if (run.load() == 0)
        return;
    const int row = job.index;
    if (drawn) {
        deliver([&] {
            images_.push_back(std::move(thumbnail));
            const int index = int(images_.size()) - 1;
            QMetaObject::invokeMethod(this, [this, row, index] { OnThumbnailReady(row, index); }, Qt::QueuedConnection);
        });
        return;
    }
    // Icons belong to the window thread: it draws this one while the view still wants it.
    const int width = job.width, height = job.height;
    deliver([&] {
        QMetaObject::invokeMethod(this, [this, row, width, height] { DrawItemIcon(row, width, height); },
            Qt::QueuedConnection);
    });
}

void CThumbnailView::DrawItemIcon(int row, int width, int height)
{
    FileListRow* r = model_.Row(row);
    if (!r || width != width_ || height != height_)
        return;
    const QIcon icon = GetItemIcon(r->item);
    const QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(kIconSide, kIconSide);
    if (pixmap.isNull()) {
        OnThumbnailReady(row, 0);
        return;
    }
    QImage thumbnail = MakeBlankFrame(width, height);
    {
        QPainter painter(&thumbnail);
        painter.drawPixmap(QRect((width - kIconSide) / 2, (height - kIconSide) / 2, kIconSide, kIconSide), pixmap,
            QRect(QPoint(0, 0), pixmap.size()));
    }
    int index = 0;
    {
        std::lock_guard lock(ThumbnailLock());
        images_.push_back(std::move(thumbnail));
        index = int(images_.size()) - 1;
    }
    OnThumbnailReady(row, index);
}

void CThumbnailView::OnThumbnailReady(int item, int image)
{
    if (item < 0 || item >= int(rowImage_.size()) || image < 0 || image >= ImageCount())
        return;
    rowImage_[std::size_t(item)] = image;
    const QModelIndex index = model_.index(item, 0);
    if (index.isValid())
        update(index);
}

// Clicks and keys open as in the plain list: the thumbnails are where a fresh profile starts.
void CThumbnailView::PreviewItem(int row)
{
    FileListRow* r = model_.Row(row);
    if (!r || !host_ || !selectionModel() || selectionModel()->selectedIndexes().size() != 1)
        return;
    const ShellListItem& item = r->item;
    if (IsFolderItem(item)) {
        if (SingleClickOpen())
            host_->NavigateToFolder(item.path);
        return;
    }
    if (IsLinkItem(item)) {
        const std::string target = ResolveShortcutTarget(item.path);
        if (!target.empty() && IsFolderPath(target)) {
            host_->NavigateToFolder(target);
            return;
        }
    }
    if (!GetBrowserSettings().noPreview)
        host_->OpenRequest(item.path, GetFileNamePart(item.path.c_str()));
}

void CThumbnailView::OpenListItem(int row)
{
    FileListRow* r = model_.Row(row);
    if (!r || !host_)
        return;
    const RowOpenTarget target = ResolveRowOpenTarget(*r);
    if (target.folder)
        host_->NavigateToFolder(target.path);
    // With preview on, the click already opened it.
    else if (GetBrowserSettings().noPreview)
        host_->OpenImageFile(target.path);
}

void CThumbnailView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        OpenListItem(index.row());
}

bool CThumbnailView::event(QEvent* event)
{
    if (state() != QAbstractItemView::EditingState && TakeMovingKey(event))
        return true;
    return QListView::event(event);
}

void CThumbnailView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::AltModifier)
        && state() != QAbstractItemView::EditingState) {
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
        if (!selected.isEmpty())
            OpenListItem(selected.front().row());
        return;
    }
    if (event->key() == Qt::Key_Delete && !(event->modifiers() & Qt::AltModifier)
        && state() != QAbstractItemView::EditingState) {
        OnCommand(event->modifiers() & Qt::ShiftModifier ? panecmd::ID_DELETE_FOR_GOOD : panecmd::ID_DELETE);
        return;
    }
    QListView::keyPressEvent(event);
    if ((event->modifiers() & Qt::AltModifier) || state() == QAbstractItemView::EditingState
        || event->key() == Qt::Key_Menu)
        return;
    // As in the plain list: an arrow opens the picture it reaches at once, the other keys once
    // they pause.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        previewTimer_->stop();
        PreviewItem(currentIndex().row());
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
        previewTimer_->start(100);
        return;
    default:
        previewTimer_->start(500);
        return;
    }
}

// ---- dragging and dropping ----

void CThumbnailView::startDrag(Qt::DropActions)
{
    StartListPaneDrag(this, SelectedPaths(), folder_, false);
}

DropTarget CThumbnailView::JudgeDrop(const QPoint& point, int* row, bool* sameFileSystem) const
{
    const QModelIndex index = indexAt(point);
    *row = index.isValid() ? index.row() : -1;
    return JudgeListPaneDrop(model_.Row(*row), folder_, sameFileSystem);
}

void CThumbnailView::ClearDropHighlight()
{
    ClearListPaneDropHighlight(*this, model_);
}

std::uint32_t CThumbnailView::DragOver(const QPoint& point, Qt::KeyboardModifiers keys)
{
    return ListPaneDragOver(*this, model_, folder_, autoScroll_, point, keys);
}

void CThumbnailView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void CThumbnailView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat("text/uri-list")) {
        event->ignore();
        return;
    }
    AnswerDragOver(event, DragOver(event->position().toPoint(), event->modifiers()));
}

void CThumbnailView::dragLeaveEvent(QDragLeaveEvent* event)
{
    ClearDropHighlight();
    autoScroll_.Reset();
    event->accept();
}

void CThumbnailView::dropEvent(QDropEvent* event)
{
    const QPoint point = event->position().toPoint();
    const std::uint32_t effect = DragOver(point, event->modifiers()) & ~kDropEffectScroll;
    ClearDropHighlight();
    autoScroll_.Reset();
    int row = -1;
    bool same = false;
    const DropTarget target = JudgeDrop(point, &row, &same);
    const std::uint32_t done = DropOnListPane(*jobs_, target, model_.Row(row), folder_,
        FileListFromMimeData(event->mimeData()), effect, viewport()->mapToGlobal(point));
    // Shortcuts are made at once; copies and moves when their job is done.
    if (done == kDropEffectLink && target == DropTarget::ListBackground)
        QMetaObject::invokeMethod(
            this, [this] { ReloadThumbnails(); }, Qt::QueuedConnection);
    else if (done != kDropEffectNone && target == DropTarget::ListBackground)
        reloadAfterDrop_ = true;
    AnswerDrop(event, done);
}

// ---- commands ----

bool CThumbnailView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    for (const ThumbnailSizeChoice& choice : kThumbnailSizes)
        if (choice.command == id) {
            ui.Enable();
            ui.SetCheck(width_ == choice.width && height_ == choice.height);
            return true;
        }
    if (id == res::ID_PRINT_FILE_LIST || id == res::ID_PRINT_FILE_LIST_PREVIEW) {
        ui.Enable(false);
        return true;
    }
    if (UpdateSortCommand(id, ui))
        return true;
    // The selection's file commands, as the plain list answers them.
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    return UpdatePaneFileCommand(id, selected.isEmpty() ? nullptr : model_.Row(selected.front().row()), model_.Count(),
        folder_, ui);
}

void CThumbnailView::OnCommand(unsigned id)
{
    const std::vector<std::string> items = SelectedPaths();
    switch (id) {
    case res::ID_EDIT_COPY:
        if (!items.empty())
            RunItemContextMenu(*this, items, QCursor::pos(), kMenuCopy, folder_);
        return;
    case res::ID_EDIT_CUT:
        if (!items.empty())
            RunItemContextMenu(*this, items, QCursor::pos(), kMenuCut, folder_);
        return;
    case res::ID_EDIT_CLEAR:
    case panecmd::ID_DELETE:
        if (!items.empty())
            RunItemContextMenu(*this, items, QCursor::pos(), kMenuDelete, folder_);
        return;
    case panecmd::ID_DELETE_FOR_GOOD:
        if (!items.empty())
            DeleteSelectedItems(items);
        return;
    case res::ID_EDIT_PASTE: {
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
        PasteClipboardFiles(*jobs_, PasteTargetFolder(folder_, selected.size() == 1 ? model_.Row(selected.front().row()) : nullptr));
        return;
    }
    case panecmd::ID_PROPERTIES:
        if (!items.empty())
            RunItemContextMenu(*this, { items.front() }, QPoint(), kMenuProperties, folder_);
        return;
    case panecmd::ID_RENAME:
        BeginRenameSelected();
        return;
    case panecmd::ID_ITEM_MENU:
        if (selectionModel() && !selectionModel()->selectedIndexes().isEmpty()) {
            const QModelIndex first = selectionModel()->selectedIndexes().front();
            ShowItemMenu(first.row(), viewport()->mapToGlobal(visualRect(first).topLeft() + QPoint(10, 10)));
        }
        return;
    case panecmd::ID_SELECT_ALL:
        selectAll();
        UpdateSelectionStatus();
        return;
    case res::ID_EDIT_INVERT_SELECTION:
        OnInvertSelection();
        UpdateSelectionStatus();
        return;
    default:
        if (OnSortCommand(id))
            return;
        break;
    }
    for (const ThumbnailSizeChoice& choice : kThumbnailSizes)
        if (choice.command == id) {
            EngineSettings& settings = GetEngineSettings();
            settings.thumbnailWidth = choice.width;
            settings.thumbnailHeight = choice.height;
            const std::string section = LoadResCString(kDefaultSection);
            platform::WriteProfileInt(section, "thumbx", choice.width);
            platform::WriteProfileInt(section, "thumby", choice.height);
            if (folder_.empty()) {
                StopThumbnailWorkers();
                ResetThumbnailImages();
            } else {
                ReloadThumbnails();
            }
            return;
        }
}

} // namespace engine
