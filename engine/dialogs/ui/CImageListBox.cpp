// The picture list boxes of the layer and channel windows: items that hold an image index and
// a value, and the two ways their mouse actions are told to the owner.
#include "engine/dialogs/ui/CImageListBox.h"

#include "engine/dialogs/ui/ListBitmaps.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace engine {

namespace {

constexpr int kImageRole = Qt::UserRole;
constexpr int kValueRole = Qt::UserRole + 1;

} // namespace

void CImageListBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* list = qobject_cast<const CImageListBox*>(option.widget);
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    const QVariant image = index.data(kImageRole);
    if (list && list->ImageList() && image.isValid())
        list->ImageList()->Draw(*painter, image.toInt(), option.rect.left() + 1, option.rect.top() + 1);
}

QSize CImageListBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    auto* list = qobject_cast<const CImageListBox*>(option.widget);
    return QSize(0, list ? list->ItemHeight() : 0);
}

CImageListBox::CImageListBox(CImageList* images, int imageHeight, QWidget* parent)
    : QListWidget(parent)
    , m_images(images)
    , m_imageHeight(imageHeight)
    , m_itemHeight(imageHeight + 2)
{
    setUniformItemSizes(true);
    setItemDelegate(new CImageListBoxDelegate(this));
}

bool CImageListBox::validImage(int image) const
{
    // An index equal to the count lies one past the list.
    return image < (m_images ? m_images->GetImageCount() : 0);
}

QListWidgetItem* CImageListBox::newItem(int image, int value)
{
    auto* item = new QListWidgetItem;
    item->setData(kImageRole, image);
    item->setData(kValueRole, value);
    item->setSizeHint(QSize(0, m_itemHeight));
    return item;
}

int CImageListBox::AddItem(int image, int value)
{
    return InsertItem(count(), image, value);
}

int CImageListBox::InsertItem(int index, int image, int value)
{
    if (!validImage(image))
        return -1;
    if (index == -1)
        index = count();
    if (index < 0 || index > count())
        return LB_ERR;
    QListWidget::insertItem(index, newItem(image, value));
    return index;
}

int CImageListBox::SetItemImage(int index, int image, int value)
{
    QListWidgetItem* it = item(index);
    if (!validImage(image) || !it)
        return -1;
    if (it->data(kImageRole).isValid()) {
        it->setData(kImageRole, image);
        it->setData(kValueRole, value);
    }
    return 0;
}

int CImageListBox::GetItemData(int index) const
{
    const QListWidgetItem* it = item(index);
    if (!it || !it->data(kValueRole).isValid())
        return LB_ERR;
    return it->data(kValueRole).toInt();
}

int CImageListBox::SetItemData(int index, int value)
{
    QListWidgetItem* it = item(index);
    if (!it)
        return LB_ERR;
    if (!it->data(kImageRole).isValid())
        it->setData(kImageRole, -1);
    it->setData(kValueRole, value);
    return 0;
}

int CImageListBox::GetItemImage(int index) const
{
    const QListWidgetItem* it = item(index);
    return it && it->data(kImageRole).isValid() ? it->data(kImageRole).toInt() : -1;
}

void CImageListBox::SetItemHeight(int height)
{
    m_itemHeight = std::max(height, m_imageHeight + 2);
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(0, m_itemHeight));
    doItemsLayout();
}

int CImageListBox::ItemFromPoint(int x, int y) const
{
    const QRect client = viewport()->rect();
    const QListWidgetItem* top = itemAt(0, 0);
    for (int i = top ? row(top) : 0; i < count(); ++i) {
        const QRect r = visualItemRect(item(i));
        if (client.contains(r.topLeft()) && r.contains(x, y))
            return i;
    }
    return -1;
}

void CImageListBox::reset()
{
    m_pressedItem = -1;
    m_pressedX = -1;
    m_shift = m_control = m_alt = false;
}

void CImageListBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        leftDown(p, event->modifiers());
    else if (event->button() == Qt::RightButton)
        rightDown(p);
    QListWidget::mousePressEvent(event);
}

void CImageListBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        leftUp(p);
    else if (event->button() == Qt::RightButton)
        rightUp(p);
    QListWidget::mouseReleaseEvent(event);
}

void CImageListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        leftDoubleClick(event->position().toPoint());
    QListWidget::mouseDoubleClickEvent(event);
}

void CImageListBox::leftDown(QPoint point, Qt::KeyboardModifiers keys)
{
    m_pressedItem = ItemFromPoint(point.x(), point.y());
    m_shift = keys & Qt::ShiftModifier;
    m_control = keys & Qt::ControlModifier;
    m_alt = keys & Qt::AltModifier;
}

void CImageListBox::leftUp(QPoint point)
{
    if (m_pressedItem != -1 && ItemFromPoint(point.x(), point.y()) == m_pressedItem) {
        m_pressedX = point.x();
        emit ListItemClicked(m_pressedItem, point.x());
    }
    reset();
}

void CImageListBox::leftDoubleClick(QPoint point)
{
    // The double click arrives in place of the second press, and the first release has already
    // forgotten its item: the item under the point is the one double-clicked.
    const int item = ItemFromPoint(point.x(), point.y());
    if (item != -1)
        emit ListItemDblClk(item, point.x());
    reset();
}

void CImageListBox::rightDown(QPoint point)
{
    m_pressedItem = ItemFromPoint(point.x(), point.y());
    if (m_pressedItem == -1) {
        reset();
        return;
    }
    m_pressedX = kRightPressX;
    emit ListItemClicked(m_pressedItem, kRightPressX);
}

void CImageListBox::rightUp(QPoint point)
{
    if (m_pressedItem != -1)
        emit ListItemRButtonUp(m_pressedItem, viewport()->mapToGlobal(point));
    reset();
}

void CImageListBoxC::leftDown(QPoint point, Qt::KeyboardModifiers keys)
{
    CImageListBox::leftDown(point, keys);
    if (m_pressedItem != -1) {
        m_pressedX = point.x();
        emit ListItemLButtonDown(m_pressedItem, point.x());
    }
}

void CImageListBoxC::leftUp(QPoint point)
{
    if (m_pressedItem != -1 && ItemFromPoint(point.x(), point.y()) == m_pressedItem) {
        m_pressedX = point.x();
        emit ListItemLButtonUp(m_pressedItem, point.x());
    } else {
        reset();
    }
}

void CImageListBoxC::leftDoubleClick(QPoint point)
{
    if (m_pressedItem != -1 && ItemFromPoint(point.x(), point.y()) == m_pressedItem)
        emit ListItemDblClk(m_pressedItem, point.x());
    else
        reset();
}

void CImageListBoxC::rightDown(QPoint point)
{
    m_pressedItem = ItemFromPoint(point.x(), point.y());
    if (m_pressedItem == -1)
        return;
    m_pressedX = point.x();
    emit CellContextMenu(m_pressedItem, viewport()->mapToGlobal(point));
}

void CImageListBoxC::rightUp(QPoint point)
{
    if (m_pressedItem != -1 && ItemFromPoint(point.x(), point.y()) == m_pressedItem)
        emit ListItemRButtonUp(m_pressedItem, point);
    else
        reset();
}

} // namespace engine
