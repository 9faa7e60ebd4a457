// The drag-reorder list.
#include "engine/ui/CDragReorderListCtrl.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

namespace engine {

namespace {

// Lets the user reorder the rows of a list by dragging, without Qt's own drag and drop. A left
// press remembers its row, a move beyond the system's drag distance starts the drag, and the
// release moves the row, while a right press cancels. During a drag a picture of the row follows
// the mouse, and a timer scrolls the list while the mouse is above or below it. A row's content is
// a value in the user role, and its text is made from that value on request.
constexpr int kScrollStep = 16;
constexpr int kScrollInterval = 100;

// Keeps a pointer to the list's callback and not a copy, so a callback set or replaced later also
// applies to rows already inserted. The item must therefore not outlive the function it points to.
class CallbackItem : public QListWidgetItem {
public:
    CallbackItem(const QVariant& value, const std::function<QString(const QVariant&)>* textOf)
        : textOf_(textOf)
    {
        setData(Qt::UserRole, value);
    }
    QVariant data(int role) const override
    {
        // With an empty callback the display role falls back to the item's stored data.
        if (role == Qt::DisplayRole && *textOf_)
            return (*textOf_)(QListWidgetItem::data(Qt::UserRole));
        return QListWidgetItem::data(role);
    }

private:
    const std::function<QString(const QVariant&)>* textOf_;
};

} // namespace

CDragReorderListCtrl::CDragReorderListCtrl(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    scrollTimer_.setInterval(kScrollInterval);
    connect(&scrollTimer_, &QTimer::timeout, this, &CDragReorderListCtrl::ScrollStep);
}

CDragReorderListCtrl::~CDragReorderListCtrl() = default;

void CDragReorderListCtrl::InsertRow(int index, const QVariant& data)
{
    // The list takes ownership of the new item. Qt limits the index to the valid range, so one
    // beyond the end appends.
    insertItem(index, new CallbackItem(data, &textOf));
}

QVariant CDragReorderListCtrl::RowData(int index) const
{
    const QListWidgetItem* row = item(index);
    return row ? row->data(Qt::UserRole) : QVariant();
}

int CDragReorderListCtrl::RowAt(const QPoint& at) const
{
    const QModelIndex index = indexAt(at);
    // While a button is held, the mouse can report points outside the viewport. Those give -1 even
    // where a scrolled-out row would lie at that position.
    return viewport()->rect().contains(at) && index.isValid() ? index.row() : -1;
}

void CDragReorderListCtrl::MarkRow(int row)
{
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void CDragReorderListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        // The right button calls the drag off; nothing moves.
        if (event->button() == Qt::RightButton)
            EndDrag();
        return;
    }
    QListWidget::mousePressEvent(event);
    // Only remembered here: the drag itself waits for enough movement, so a plain click still just
    // selects. A press on empty space stores -1 and cannot start a drag.
    if (event->button() == Qt::LeftButton) {
        pressRow_ = RowAt(event->position().toPoint());
        pressAt_ = event->position().toPoint();
    }
}

void CDragReorderListCtrl::BeginDrag(int row, const QPoint& at)
{
    setFocus();
    m_bDragging = true;
    m_nDragIndex = row;
    m_nDropIndex = -1;
    // The row's own picture follows the mouse, its top-left corner at the cursor.
    m_pDragImage = new QLabel(viewport());
    // Keeps the label from taking mouse events meant for the list, since it lies right at the
    // cursor.
    m_pDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pDragImage->setPixmap(viewport()->grab(visualItemRect(item(row))));
    m_pDragImage->adjustSize();
    m_pDragImage->move(at);
    m_pDragImage->show();
}

// Serves both the drop and the cancel. It leaves m_nDragIndex and m_nDropIndex alone, because
// mouseReleaseEvent still needs them afterwards.
void CDragReorderListCtrl::EndDrag()
{
    m_bDragging = false;
    scrollTimer_.stop();
    scrollDirection_ = 0;
    delete m_pDragImage;
    m_pDragImage = nullptr;
    viewport()->unsetCursor();
    // After a cancel the left button may still be down. Without this the next move would start the
    // same drag again.
    pressRow_ = -1;
}

void CDragReorderListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!m_bDragging) {
        if (pressRow_ >= 0 && (event->buttons() & Qt::LeftButton)
            && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance())
            BeginDrag(pressRow_, at);
        else
            QListWidget::mouseMoveEvent(event);
        return;
    }
    lastPoint_ = at;
    m_pDragImage->move(at);
    const int row = RowAt(at);
    viewport()->setCursor(row < 0 ? Qt::ForbiddenCursor : Qt::ArrowCursor);
    // Above or below the rows: scroll a step now and every 100 ms until the mouse moves.
    scrollTimer_.stop();
    // In a viewport 200 pixels high, y = -1 scrolls up, y = 200 scrolls down and y = 199 does not
    // scroll.
    scrollDirection_ = at.y() < 0 ? -1 : at.y() >= viewport()->height() ? 1 : 0;
    if (scrollDirection_) {
        ScrollStep();
        scrollTimer_.start();
    } else if (row >= 0) {
        // The picture is hidden during the immediate repaint, so the rows are drawn with the new
        // mark before it is shown on top again.
        m_pDragImage->hide();
        MarkRow(row);
        viewport()->repaint();
        m_pDragImage->show();
    }
}

void CDragReorderListCtrl::ScrollStep()
{
    if (!m_bDragging || !scrollDirection_)
        return;
    m_pDragImage->hide();
    // The scroll bar limits the value to its range, so further steps at either end change nothing.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + scrollDirection_ * kScrollStep);
    viewport()->repaint();
    m_pDragImage->show();
}

void CDragReorderListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button during a drag also comes through here, and the drag goes on.
    if (!m_bDragging || event->button() != Qt::LeftButton) {
        pressRow_ = -1;
        QListWidget::mouseReleaseEvent(event);
        return;
    }
    m_nDropIndex = RowAt(event->position().toPoint());
    EndDrag();
    if (m_nDropIndex < 0)
        return; // dropped outside every row: the row keeps its place
    if (m_nDropIndex == m_nDragIndex) {
        scrollToItem(item(m_nDragIndex));
        MarkRow(m_nDragIndex);
        return;
    }
    // The value is copied out first, since deleting the item destroys it. takeItem only detaches
    // the item, so the delete is needed.
    const QVariant data = RowData(m_nDragIndex);
    delete takeItem(m_nDragIndex);
    // Taking out a row above the target moves the target up by one. With A B C D, dragging row 1
    // onto row 3 lowers the drop index to 2 and inserts at 3, giving A C D B. Dragging row 3 onto
    // row 1 needs no correction and inserts at 2, giving A B D C.
    if (m_nDragIndex < m_nDropIndex)
        --m_nDropIndex;
    // The moved row goes after the row it was dropped on.
    const int at = m_nDropIndex + 1;
    InsertRow(at, data);
    MarkRow(at);
    scrollToItem(item(at));
    // Queued, so it runs from the event loop after this handler has returned and the list is in
    // its new order.
    QMetaObject::invokeMethod(this, &CDragReorderListCtrl::refreshList, Qt::QueuedConnection);
}

} // namespace engine
