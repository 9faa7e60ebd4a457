// The icon list of photo records that the photo steps share: cells sized by a slider, each
// photo's stored thumbnail painted centred in its cell with a frame, its file name underneath.
#pragma once

#include "app/wizard/ProcessedPhoto.h"

#include <QListWidget>
#include <QStyledItemDelegate>

#include <functional>

namespace app {

class CCustomDrawSliderCtrl;

// The icon cell of a slider position: 60 to 180 pixels square.
constexpr int ThumbnailCellSize(int sizeIndex)
{
    return sizeIndex * 8 + 60;
}
constexpr int kThumbnailSizeSteps = 15;
constexpr int kDefaultThumbnailSizeIndex = 6;

// Item data: the record (PhotoRecordPtr), and the screen copy of its thumbnail (QImage), which
// is all that painting reads.
constexpr int kPhotoRecordRole = Qt::UserRole;
constexpr int kPhotoThumbnailRole = Qt::UserRole + 1;
// Set when the photo could not be read: its cell shows an empty frame with a cross.
constexpr int kPhotoUnreadableRole = Qt::UserRole + 4;
// Set on the item a drag is over: its frame shows as selected, where the photos would go.
constexpr int kPhotoDropHighlightRole = Qt::UserRole + 5;

PhotoRecordPtr RecordOfItem(const QListWidgetItem* item);
// A new item for the record, labelled with the file name of its source.
QListWidgetItem* NewPhotoItem(const PhotoRecordPtr& record);
// Puts the screen copy of the record's thumbnail (none without one) into the item.
void ShowPhotoThumbnail(QListWidgetItem* item, const ProcessedPhoto& record);
// What a drag of the item carries under the cursor: its cell (thumbnail and label) as the list
// paints it when not selected, on the list's background; null for no item.
QPixmap PhotoDragPicture(const QListWidget* list, int row);

// The slider's notifications, as a trackbar reports them.
enum SliderCode : int { kThumbTrack = 5, kThumbPosition = 4, kEndTrack = 8 };

class PhotoThumbnailList : public QObject {
    Q_OBJECT
public:
    // Takes over the list's look and the slider's notifications.
    PhotoThumbnailList(QListWidget* list, CCustomDrawSliderCtrl* slider);

    int thumbnailSizeIndex = kDefaultThumbnailSizeIndex;
    int thumbnailBox = ThumbnailCellSize(kDefaultThumbnailSizeIndex);
    int tracking = 0;
    int anchorItem = -1;

    // Sizes the list's cells for the current box.
    void RebuildThumbnailImageList();
    // Takes the size index stored under "Settings"/"slider" and applies it.
    void ApplyStoredThumbnailSize();
    // Applies the size index, puts item 0 at the origin and keeps the given item wholly in view.
    void ApplyThumbnailSize(int keepVisible);
    // The first item, in index order, that starts inside the view; -1 when none.
    int FirstVisibleItem() const;
    // A slider notification with the slider's position.
    void OnHScroll(int code, int position);
    // Enables the slider with the stored position in blue, or disables it in grey.
    void EnableSlider(bool enable);

    // Called while painting an item that has no thumbnail yet (the owner may queue one).
    std::function<void(QListWidgetItem*)> onItemWithoutThumbnail;

    QListWidget* list() const { return list_; }

private:
    void resize();

    QListWidget* list_;
    CCustomDrawSliderCtrl* slider_;
};

// Paints one cell: the thumbnail unscaled when it fits the cell less 8 pixels, else fitted and
// smoothly scaled, centred, framed 4 pixels outside in the selection's colour; the label below.
class PhotoThumbnailDelegate : public QStyledItemDelegate {
public:
    explicit PhotoThumbnailDelegate(PhotoThumbnailList* owner) : QStyledItemDelegate(owner), owner_(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the picture of a thumbnail of the given size goes inside an icon cell.
    static QRect PictureRect(const QRect& icon, QSize thumbnail);

private:
    PhotoThumbnailList* owner_;
};

} // namespace app

Q_DECLARE_METATYPE(app::PhotoRecordPtr)
