// Painting and sizing of the photo icon lists.
#include "app/wizard/ui/PhotoThumbnailList.h"

#include "app/image/paths.h"
#include "app/image/ui/DibPaint.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "app/shell/ui/StaticControls.h"
#include "platform/profile.h"
#include "platform/ui/sliderpairing.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace app {

namespace {

// Turns a list widget into a grid of framed photo thumbnails whose cell size follows a slider.
// Slider notifications reach OnHScroll, which changes thumbnailSizeIndex; ApplyThumbnailSize
// derives thumbnailBox from it, sets the grid, lays the items out and scrolls. The delegate reads
// the same thumbnailBox when it measures and paints, so box and grid have to change together.
// Painting takes the picture from the item's data and not from the record, so a new thumbnail
// shows only once ShowPhotoThumbnail has put it there.
const QColor kSelectedFrame(161, 77, 87);
const QColor kPlainFrame(214, 219, 239);
const QColor kLabelColour(128, 128, 128);
constexpr int kLabelLines = 2;
constexpr int kCellGap = 12;

// Two label lines plus 4 spare pixels: 36 at a line spacing of 16. The grid, the size hint and the
// painted label share this height, so a change here keeps them in step.
int labelHeight(const QFontMetrics& metrics)
{
    return kLabelLines * metrics.lineSpacing() + 4;
}

// The label wrapped at word boundaries into at most the given lines, the last one elided.
QStringList wrapLabel(const QString& text, const QFontMetrics& metrics, int width, int lines)
{
    QStringList out;
    QString rest = text;
    // A name may hold line breaks and tabs; they show as blanks.
    for (QChar& c : rest)
        if (c.category() == QChar::Other_Control)
            c = QChar(' ');
    // Each pass ends the text or takes at least one character off it, so the loop ends even when
    // the width is too small for a single letter. An empty text gives no lines.
    while (!rest.isEmpty() && out.size() < lines) {
        if (out.size() == lines - 1 || metrics.horizontalAdvance(rest) <= width) {
            out << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        int cut = int(rest.size());
        while (cut > 1 && metrics.horizontalAdvance(rest.left(cut)) > width)
            --cut;
        // Goes back to the last blank that fits: if "summer holi" is all that fits of "summer
        // holiday.jpg", the blank at 6 makes the cut 7, giving "summer" and "holiday.jpg". A word
        // without a blank is cut where the width ends.
        const int space = int(rest.left(cut).lastIndexOf(QChar(' ')));
        if (space > 0)
            cut = space + 1;
        out << rest.left(cut).trimmed();
        rest = rest.mid(cut);
    }
    return out;
}

} // namespace

// Null for a null item, and also for an item that carries no record, as the empty variant converts
// to an empty pointer.
PhotoRecordPtr RecordOfItem(const QListWidgetItem* item)
{
    return item ? item->data(kPhotoRecordRole).value<PhotoRecordPtr>() : nullptr;
}

QListWidgetItem* NewPhotoItem(const PhotoRecordPtr& record)
{
    // Names are shown as the file system spells them; bytes that are no UTF-8 show as
    // replacement marks rather than cutting the name short.
    auto* item = new QListWidgetItem(QString::fromUtf8(FindFileName(record->sourcePath)));
    item->setData(kPhotoRecordRole, QVariant::fromValue(record));
    return item;
}

// A record without a thumbnail clears the item's picture, so the next paint treats the cell as
// still lacking one and may ask onItemWithoutThumbnail for it.
void ShowPhotoThumbnail(QListWidgetItem* item, const ProcessedPhoto& record)
{
    item->setData(kPhotoThumbnailRole, record.thumbnail ? QVariant(DibToBitmap(record.thumbnail, nullptr)) : QVariant());
}

QPixmap PhotoDragPicture(const QListWidget* list, int row)
{
    const QListWidgetItem* item = list->item(row);
    if (!item)
        return {};
    const QSize cell = list->visualItemRect(item).size();
    if (cell.isEmpty())
        return {};
    QPixmap picture(cell);
    picture.fill(list->palette().color(QPalette::Base));
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = QRect(QPoint(0, 0), cell);
    // The dragged item is usually selected; without clearing these states its picture would carry
    // the selection's frame.
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    QPainter painter(&picture);
    list->itemDelegate()->paint(&painter, option, list->model()->index(row, 0));
    return picture;
}

// The list owns this object and this object owns the delegate, since a view does not own its
// delegate. The slider may be null; the list then has no size control but is laid out the same
// way.
PhotoThumbnailList::PhotoThumbnailList(QListWidget* list, CCustomDrawSliderCtrl* slider)
    : QObject(list), list_(list), slider_(slider)
{
    list_->setViewMode(QListView::IconMode);
    list_->setMovement(QListView::Static);
    // Fixed icons stop the view taking drops; a list that takes dropped files keeps taking them.
    list_->viewport()->setAcceptDrops(list_->acceptDrops());
    list_->setResizeMode(QListView::Adjust);
    list_->setWrapping(true);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setItemDelegate(new PhotoThumbnailDelegate(this));
    if (slider_) {
        slider_->setRange(0, kThumbnailSizeSteps);
        // A drag resizes as it goes; clicks, keys and the wheel end at once.
        platform::SliderPairing* pairing = platform::SliderPairing::Pair(slider_);
        connect(pairing, &platform::SliderPairing::dragging, this,
            [this](int position) { OnHScroll(kThumbTrack, position); });
        connect(pairing, &platform::SliderPairing::taken, this, [this](int position) { OnHScroll(kEndTrack, position); });
    }
    RebuildThumbnailImageList();
}

// With the default index 6 the box is 6 * 8 + 60 = 108 pixels, so the grid is 120 wide, and 150
// high with a 36-pixel label.
void PhotoThumbnailList::RebuildThumbnailImageList()
{
    const QFontMetrics metrics(list_->font());
    list_->setIconSize(QSize(thumbnailBox, thumbnailBox));
    list_->setGridSize(QSize(thumbnailBox + kCellGap, thumbnailBox + labelHeight(metrics) + kCellGap / 2));
}

void PhotoThumbnailList::ApplyStoredThumbnailSize()
{
    // The stored number is clamped because it becomes a cell size: 40 would turn into 15, a box of
    // 180 pixels. The slider itself is not moved here; EnableSlider does that.
    thumbnailSizeIndex = std::clamp(
        platform::GetProfileInt("Settings", "slider", kDefaultThumbnailSizeIndex), 0, kThumbnailSizeSteps);
    ApplyThumbnailSize(-1);
}

void PhotoThumbnailList::ApplyThumbnailSize(int keepVisible)
{
    thumbnailBox = ThumbnailCellSize(thumbnailSizeIndex);
    RebuildThumbnailImageList();
    list_->scrollToTop();
    // The layout has to be done before scrolling, so that the item is sought at its new place.
    // With -1 there is no item and the list stays at the top.
    list_->doItemsLayout();
    if (QListWidgetItem* item = list_->item(keepVisible))
        list_->scrollToItem(item, QAbstractItemView::EnsureVisible);
    list_->viewport()->repaint();
}

// Item rectangles are relative to the viewport, so a row scrolled partly off the top has a
// negative top and is passed over.
int PhotoThumbnailList::FirstVisibleItem() const
{
    for (int i = 0; i < list_->count(); ++i) {
        const QRect rect = list_->visualItemRect(list_->item(i));
        if (rect.left() >= 0 && rect.top() >= 0)
            return i;
    }
    return -1;
}

void PhotoThumbnailList::resize()
{
    // Window updates are held so that the new size shows in one paint, without flicker.
    QWidget* page = list_->window();
    page->setUpdatesEnabled(false);
    ApplyThumbnailSize(anchorItem);
    page->setUpdatesEnabled(true);
}

void PhotoThumbnailList::OnHScroll(int code, int position)
{
    switch (code) {
    case kThumbTrack:
        // The anchor is taken once, before the first resize of a drag. Taken anew at each step it
        // would drift, as every resize scrolls the list.
        if (!tracking) {
            anchorItem = FirstVisibleItem();
            tracking = 1;
        }
        [[fallthrough]];
    case kThumbPosition:
        if (position != thumbnailSizeIndex) {
            thumbnailSizeIndex = position;
            resize();
        }
        break;
    case kEndTrack:
        // A drag has already applied its sizes, so its end only clears the state. An end without a
        // drag, from a click or a key, applies the position itself: going from 6 to 9 makes the
        // box 132 pixels.
        if (tracking) {
            tracking = 0;
            anchorItem = -1;
            break;
        }
        if (position != thumbnailSizeIndex) {
            thumbnailSizeIndex = position;
            anchorItem = FirstVisibleItem();
            resize();
        }
        break;
    default: break;
    }
}

void PhotoThumbnailList::EnableSlider(bool enable)
{
    if (!slider_)
        return;
    if (enable) {
        // Keeps the slider from signalling while it is set to the current index, which is no move
        // by the user.
        const QSignalBlocker quiet(slider_);
        slider_->setRange(0, kThumbnailSizeSteps);
        slider_->setValue(thumbnailSizeIndex);
    }
    slider_->setEnabled(enable);
    slider_->SetColor(enable ? platform::RGB(82, 142, 181) : platform::RGB(192, 192, 192));
}

// The 8 pixels held back leave room for the frame, 4 on each side. In a box of 108 a 100 x 75
// thumbnail stays unscaled and lands at left (108 - 100 - 4) / 2 + 2 = 4 and top 14 + 2 = 16.
QRect PhotoThumbnailDelegate::PictureRect(const QRect& icon, QSize thumbnail)
{
    const int w = icon.width(), h = icon.height();
    QSize drawn = thumbnail;
    if (w - 8 < thumbnail.width() || h - 8 < thumbnail.height()) {
        const platform::SIZE fitted = FitSizeToBox(thumbnail.width(), thumbnail.height(), w - 8, h - 8);
        drawn = QSize(fitted.cx, fitted.cy);
    }
    return QRect(icon.left() + (w - drawn.width() - 4) / 2 + 2, icon.top() + (h - drawn.height() - 4) / 2 + 2,
                 drawn.width(), drawn.height());
}

QSize PhotoThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int box = owner_->thumbnailBox;
    return QSize(box, box + labelHeight(option.fontMetrics));
}

void PhotoThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const int box = owner_->thumbnailBox;
    const QRect cell = option.rect;
    const QRect icon(cell.left() + (cell.width() - box) / 2, cell.top(), box, box);
    const QImage thumbnail = index.data(kPhotoThumbnailRole).value<QImage>();
    painter->save();
    if (!thumbnail.isNull()) {
        const QRect picture = PictureRect(icon, thumbnail.size());
        painter->setRenderHint(QPainter::SmoothPixmapTransform, picture.size() != thumbnail.size());
        painter->drawImage(picture, thumbnail);
        const bool marked = (option.state & QStyle::State_Selected) || index.data(kPhotoDropHighlightRole).toBool();
        const QColor frame = marked ? kSelectedFrame : kPlainFrame;
        const QRect outer = picture.adjusted(-4, -4, 4, 4);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        // Two nested one-pixel outlines make a frame 2 pixels thick, leaving a 2-pixel gap to the
        // picture. The sizes are one less because drawRect with such a pen covers one pixel more
        // each way.
        painter->drawRect(outer.adjusted(0, 0, -1, -1));
        painter->drawRect(outer.adjusted(1, 1, -2, -2));
    } else if (index.data(kPhotoUnreadableRole).toBool()) {
        // Nothing could be read: an empty frame with a cross says so where the picture would be.
        const QRect frame = icon.adjusted(box / 4, box / 4, -box / 4, -box / 4);
        painter->setPen(kPlainFrame);
        painter->setBrush(Qt::white);
        painter->drawRect(frame);
        painter->setPen(QPen(kLabelColour, 2));
        // In a box of 108 the frame is 54 pixels square and the cross takes its middle 18.
        const QRect cross = frame.adjusted(frame.width() / 3, frame.height() / 3, -frame.width() / 3, -frame.height() / 3);
        painter->drawLine(cross.topLeft(), cross.bottomRight());
        painter->drawLine(cross.topRight(), cross.bottomLeft());
    } else if (owner_->onItemWithoutThumbnail) {
        // Runs on each paint while the thumbnail is missing, so the callback must cope with
        // getting the same item again. Unreadable photos never come here, as the branch before
        // takes them.
        if (auto* list = owner_->list())
            owner_->onItemWithoutThumbnail(list->item(index.row()));
    }
    const QFontMetrics& metrics = option.fontMetrics;
    // QRect's bottom is the last row inside the icon, so adding 2 leaves one blank row above the
    // label.
    const QRect label(icon.left(), icon.bottom() + 2, icon.width(), labelHeight(metrics));
    painter->setPen(kLabelColour);
    int y = label.top();
    for (const QString& line : wrapLabel(index.data(Qt::DisplayRole).toString(), metrics, label.width(), kLabelLines)) {
        painter->drawText(QRect(label.left(), y, label.width(), metrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop,
                          line);
        y += metrics.lineSpacing();
    }
    painter->restore();
}

} // namespace app
