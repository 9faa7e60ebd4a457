// The thumbnail form of the file list: the folder's items in a grid, each shown by a small
// picture of its file that the shared pool of workers draws once the item comes into sight.
#pragma once

#include "engine/browser/Thumbnails.h"
#include "engine/browser/ui/CFileListView.h"
#include "engine/document/DocumentCommands.h"

#include <QImage>
#include <QListView>
#include <QPixmap>

#include <memory>
#include <string>
#include <vector>

class QPainter;

class QTimer;

namespace engine {

// The rows of the file list, each asking for its picture the first time it is shown.
class ThumbnailListModel : public FileListModel {
    Q_OBJECT
public:
    using FileListModel::FileListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    // The picture of the row, asked for by the view when the row's image is first wanted.
    std::function<QVariant(int row)> image;
};

// Workers that deliver to `owner`'s thread and whose stop waits there in the event loop.
ThumbnailWorkers WidgetThumbnailWorkers(QObject* owner, ThumbnailWorkers::Render render);
// The blank frame of a thumbnail: white, with a raised edge.
QImage MakeBlankFrame(int width, int height);
// Draws the DIB (freed) into the thumbnail, fitted to its box and centred.
void DrawDibFitted(platform::HGLOBAL dib, QImage& thumbnail);
// Draws the picture file into the thumbnail through the window system's readers; false when
// the file is no picture they read.
bool DrawPictureFileFitted(const std::string& path, QImage& thumbnail, const std::atomic<std::int32_t>* cancel);
// Draws a thumbnail of the file; false when nothing of it could be drawn (the item's icon is
// then shown instead).
bool DrawThumbnail(const std::string& path, QImage& thumbnail, const std::atomic<std::int32_t>* cancel);

// The thumbnail form of the file list: it sorts, inverts its selection and says it is empty as
// the plain list does.
class CThumbnailView : public QListView, public CCmdTarget, public BrowserPane, public ListPaneSorting {
    Q_OBJECT
public:
    // It has no columns, so unlike the plain list it keeps no layout under the bar's list id.
    explicit CThumbnailView(QWidget* parent = nullptr);
    ~CThumbnailView() override;

    void SetStatusBar(BrowserStatusBar* bar) { statusBar_ = bar; }
    void SetHost(FileListHost* host) { host_ = host; }

    // Shows the folder's items with thumbnails at the current size.
    void FillThumbnails(const std::string& folder);
    // Shows the current folder again; nothing without one.
    void ReloadThumbnails();
    // Stops delivery and waits until every worker of this view has finished.
    void StopThumbnailWorkers();
    // A new image list at the current size holding only the blank frame; no items.
    void ResetThumbnailImages();
    void OnThumbnailReady(int item, int image);
    // "n object(s) selected" with their summed size, when any is selected; the count.
    int UpdateSelectionStatus();

    const std::string& CurrentFolder() const { return folder_; }
    FileListModel& Items() { return model_; }
    // The image list's size and the image an item shows (-1 before it was asked for).
    int ImageCount() const;
    QImage Image(int index) const;
    int ItemImage(int row) const;
    int PendingWorkers() const { return workers_.Pending(); }

    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnCommand(unsigned id) override;

    // BrowserPane: the item menu and the Delete keys act on the pictures as in the plain list.
    QWidget* PaneWidget() override { return this; }
    CBrowserJobHost& JobHost() override { return *jobs_; }
    void BeginRenameSelected() override;
    void OpenItems(const std::vector<std::string>& items) override;
    bool OffersOpenWith() const override { return true; }
    bool StillShows(const std::string& path) const override { return model_.RowOf(path) >= 0; }

    // The drop target's side of a drag, as in the plain list (points in viewport coordinates).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

protected:
    // The order of the column in the direction; the pictures stay with their items.
    void SortItems(int column, int direction) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supported) override;

private:
    // The drop's target and effect at a point; the row under it, -1 none.
    DropTarget JudgeDrop(const QPoint& point, int* row, bool* sameFileSystem) const;
    std::uint32_t DragOver(const QPoint& point, Qt::KeyboardModifiers keys);
    void ClearDropHighlight();
    std::vector<std::string> SelectedPaths() const;
    // The shell's menu of the selection (of the row alone when it is not selected) at the point.
    void ShowItemMenu(int row, const QPoint& screen);
    // A click on one item: a folder opens where one click opens, a picture goes to the editor
    // unless preview is off.
    void PreviewItem(int row);
    // Enter or a double click: into a folder, or the file to the editor when preview is off.
    void OpenListItem(int row);
    QVariant ImageOfRow(int row);
    void StartJob(int row);
    void RenderJob(ThumbnailJob& job, const ThumbnailWorkers::Deliver& deliver, const std::atomic<std::int32_t>& run);
    void DrawItemIcon(int row, int width, int height);
    void ApplyThumbnailSize();

    ThumbnailListModel model_;
    CBrowserJobHost* jobs_ = nullptr;
    FileListHost* host_ = nullptr;
    BrowserStatusBar* statusBar_ = nullptr;
    std::string folder_;
    // The image list: written by workers under the thumbnail lock.
    std::vector<QImage> images_;
    std::vector<QPixmap> pixmaps_; // the window thread's copies, made when first shown
    std::vector<int> rowImage_;
    int width_ = 100;
    int height_ = 100;
    DragAutoScroll autoScroll_;
    QPoint pressPoint_;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    bool reloadAfterDrop_ = false; // a drop's job puts files into the shown folder
    // Opens the picture reached by a paging key or a typed name once the keys pause.
    QTimer* previewTimer_ = nullptr;
    ThumbnailWorkers workers_;
};

} // namespace engine
