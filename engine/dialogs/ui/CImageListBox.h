// List boxes whose items are pictures of an image list, each with a caller's value: the layer
// window's (a click reports the item and the x it hit) and the channel window's (press, release,
// double click and context actions reported apart).
#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>

namespace engine {

class CImageList;

constexpr unsigned WM_LISTITEMCLICKED = 1141;
constexpr unsigned WM_LISTITEMDBLCLK = 1165;
constexpr unsigned WM_LISTITEMLBUTTONDOWN = 1166;
constexpr unsigned WM_LISTITEMLBUTTONUP = 1167;
constexpr unsigned WM_CELLCONTEXTMENU = 1168;
constexpr unsigned WM_LISTITEMRBUTTONUP = 1169;
// What a right press reports in place of an x.
constexpr int kRightPressX = 132;
constexpr int LB_ERR = -1;

// Gives each row the height of the list's pictures and paints the item's picture; owners that
// draw more put their own delegate in its place.
class CImageListBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CImageListBox : public QListWidget {
    Q_OBJECT
public:
    // The owner sets the pictures (not owned) and their height before the list is used.
    explicit CImageListBox(CImageList* images = nullptr, int imageHeight = 0, QWidget* parent = nullptr);

    // -1 for an image index that is not in the image list; otherwise the new item's index.
    int AddItem(int image, int value);
    // Index -1 appends; LB_ERR for an index past the end.
    int InsertItem(int index, int image, int value);
    // -1 for an image not in the list or a missing item; 0 once the item holds image and value.
    int SetItemImage(int index, int image, int value);
    // The first item from the top of the view whose row starts inside the view and holds the
    // point; -1 for none.
    int ItemFromPoint(int x, int y) const;

    // The caller's value of an item; LB_ERR for a missing item.
    int GetItemData(int index) const;
    // LB_ERR for a missing item; an item without a record gets one with no image.
    int SetItemData(int index, int value);
    int GetItemImage(int index) const;
    // Row height, never below the picture height + 2.
    void SetItemHeight(int height);
    int ItemHeight() const { return m_itemHeight; }

    CImageList* ImageList() const { return m_images; }
    int PressedItem() const { return m_pressedItem; }
    bool ShiftDown() const { return m_shift; }
    bool ControlDown() const { return m_control; }
    bool AltDown() const { return m_alt; }

signals:
    void ListItemClicked(int item, int x);
    void ListItemDblClk(int item, int x);
    void ListItemLButtonDown(int item, int x);
    void ListItemLButtonUp(int item, int x);
    // The point in screen coordinates.
    void CellContextMenu(int item, QPoint point);
    // The point in screen coordinates from the layer window's list, the client point (of which
    // the x counts) from the channel window's.
    void ListItemRButtonUp(int item, QPoint point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // The layer window's protocol; the channel window's list overrides these.
    virtual void leftDown(QPoint point, Qt::KeyboardModifiers keys);
    virtual void leftUp(QPoint point);
    virtual void leftDoubleClick(QPoint point);
    virtual void rightDown(QPoint point);
    virtual void rightUp(QPoint point);

    void reset();
    bool validImage(int image) const;

    int m_pressedItem = -1;
    int m_pressedX = -1;
    bool m_shift = false;
    bool m_control = false;
    bool m_alt = false;

private:
    // Strings are not part of the list's interface.
    using QListWidget::addItem;
    using QListWidget::addItems;
    using QListWidget::insertItem;
    using QListWidget::insertItems;

    QListWidgetItem* newItem(int image, int value);

    CImageList* m_images;
    int m_imageHeight;
    int m_itemHeight;
};

class CImageListBoxC : public CImageListBox {
    Q_OBJECT
public:
    using CImageListBox::CImageListBox;

protected:
    void leftDown(QPoint point, Qt::KeyboardModifiers keys) override;
    void leftUp(QPoint point) override;
    void leftDoubleClick(QPoint point) override;
    void rightDown(QPoint point) override;
    void rightUp(QPoint point) override;
};

} // namespace engine
