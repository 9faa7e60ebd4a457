// The list types that show icons instead of the Details rows: Large Icons (big icons over their
// names in rows), Small Icons (small icons beside their names in rows) and List (the same cells
// in columns, scrolled sideways). Every cell has one size, so a row's place, the row under a
// point and the rows inside a rectangle are found by arithmetic, whatever the item count.
#include "engine/browser/ui/CBaseListView.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

namespace engine {

namespace {

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;

} // namespace

void CBaseListView::ApplyViewStyle(int style)
{
    if (viewStyle_ == style)
        return;
    // The scroll values mean rows in Details and pixels in the icon layouts.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewStyle_ = style;
    setHeaderHidden(style != kDetails);
    doItemsLayout();
    viewport()->update();
}

CBaseListView::IconGrid CBaseListView::Grid() const
{
    const QFontMetrics metrics = fontMetrics();
    const int chars = std::max(1, metrics.averageCharWidth());
    IconGrid grid;
    if (viewStyle_ == kLargeIcons) {
        grid.iconSize = kLargeIcon;
        grid.cellWidth = std::max(kLargeIcon + 43, chars * 12);
        grid.cellHeight = kLargeIcon + 10 + 2 * metrics.height();
    } else {
        grid.iconSize = kSmallIcon;
        grid.cellWidth = kSmallIcon + 8 + chars * 24;
        grid.cellHeight = std::max(kSmallIcon, metrics.height()) + 4;
        grid.columnFlow = viewStyle_ == kList;
    }
    return grid;
}

int CBaseListView::CellsPerLine() const
{
    const IconGrid grid = Grid();
    const int room = grid.columnFlow ? viewport()->height() / grid.cellHeight : viewport()->width() / grid.cellWidth;
    return std::max(1, room);
}

QRect CBaseListView::CellOfRow(int row) const
{
    const IconGrid grid = Grid();
    const int per = CellsPerLine();
    const int line = row / per, place = row % per;
    if (grid.columnFlow)
        return { line * grid.cellWidth, place * grid.cellHeight, grid.cellWidth, grid.cellHeight };
    return { place * grid.cellWidth, line * grid.cellHeight, grid.cellWidth, grid.cellHeight };
}

int CBaseListView::RowAtContent(const QPoint& point) const
{
    if (!model() || point.x() < 0 || point.y() < 0)
        return -1;
    const IconGrid grid = Grid();
    const int per = CellsPerLine();
    const int across = point.x() / grid.cellWidth, down = point.y() / grid.cellHeight;
    const int line = grid.columnFlow ? across : down, place = grid.columnFlow ? down : across;
    if (place >= per)
        return -1;
    const qint64 row = qint64(line) * per + place;
    return row < model()->rowCount(rootIndex()) ? int(row) : -1;
}

QRect CBaseListView::visualRect(const QModelIndex& index) const
{
    if (!IconLayout())
        return CMyListView::visualRect(index);
    // Only the name column has a place among the icons.
    if (!index.isValid() || index.column() != 0 || index.parent() != rootIndex())
        return {};
    return CellOfRow(index.row()).translated(-horizontalOffset(), -verticalOffset());
}

QModelIndex CBaseListView::indexAt(const QPoint& point) const
{
    if (!IconLayout())
        return CMyListView::indexAt(point);
    const int row = RowAtContent(point + QPoint(horizontalOffset(), verticalOffset()));
    return row < 0 ? QModelIndex() : model()->index(row, 0, rootIndex());
}

void CBaseListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!IconLayout()) {
        CMyListView::scrollTo(index, hint);
        return;
    }
    if (!index.isValid())
        return;
    const QRect cell = CellOfRow(index.row());
    const QRect seen(QPoint(horizontalOffset(), verticalOffset()), viewport()->size());
    const auto bring = [&](QScrollBar* bar, int start, int length, int seenStart, int seenLength) {
        if (hint == PositionAtTop || (hint == EnsureVisible && start < seenStart))
            bar->setValue(start);
        else if (hint == PositionAtBottom || (hint == EnsureVisible && start + length > seenStart + seenLength))
            bar->setValue(start + length - seenLength);
        else if (hint == PositionAtCenter)
            bar->setValue(start + length / 2 - seenLength / 2);
    };
    if (Grid().columnFlow)
        bring(horizontalScrollBar(), cell.x(), cell.width(), seen.x(), seen.width());
    else
        bring(verticalScrollBar(), cell.y(), cell.height(), seen.y(), seen.height());
}

int CBaseListView::horizontalOffset() const
{
    return IconLayout() ? horizontalScrollBar()->value() : CMyListView::horizontalOffset();
}

int CBaseListView::verticalOffset() const
{
    return IconLayout() ? verticalScrollBar()->value() : CMyListView::verticalOffset();
}

void CBaseListView::scrollContentsBy(int dx, int dy)
{
    if (!IconLayout()) {
        CMyListView::scrollContentsBy(dx, dy);
        return;
    }
    viewport()->scroll(dx, dy);
}

void CBaseListView::updateGeometries()
{
    if (!IconLayout() || !model()) {
        CMyListView::updateGeometries();
        return;
    }
    // No header row above the icons.
    setViewportMargins(0, 0, 0, 0);
    const IconGrid grid = Grid();
    const int count = model()->rowCount(rootIndex());
    const int per = CellsPerLine();
    const qint64 lines = (qint64(count) + per - 1) / per;
    const QSize room = viewport()->size();
    QScrollBar* along = grid.columnFlow ? horizontalScrollBar() : verticalScrollBar();
    QScrollBar* across = grid.columnFlow ? verticalScrollBar() : horizontalScrollBar();
    const qint64 extent = lines * (grid.columnFlow ? grid.cellWidth : grid.cellHeight);
    const int page = grid.columnFlow ? room.width() : room.height();
    along->setRange(0, int(std::clamp<qint64>(extent - page, 0, INT_MAX)));
    along->setPageStep(std::max(1, page));
    along->setSingleStep(grid.columnFlow ? grid.cellWidth : grid.cellHeight);
    across->setRange(0, 0);
    // The grand-base keeps the editors in place; the tree's own scroll ranges do not apply here.
    QAbstractItemView::updateGeometries();
}

QModelIndex CBaseListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (!IconLayout())
        return CMyListView::moveCursor(action, modifiers);
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    if (row < 0)
        return model()->index(0, 0, rootIndex());
    const IconGrid grid = Grid();
    const int per = CellsPerLine();
    // A step along a line is one cell; across lines a whole line of cells.
    const int sideways = grid.columnFlow ? per : 1;
    const int upDown = grid.columnFlow ? 1 : per;
    const int linesPerPage = std::max(1, grid.columnFlow ? viewport()->width() / grid.cellWidth
                                                         : viewport()->height() / grid.cellHeight);
    int next = row;
    switch (action) {
    case MoveLeft:
    case MovePrevious:
        next = row - (action == MovePrevious ? 1 : sideways);
        break;
    case MoveRight:
    case MoveNext:
        next = row + (action == MoveNext ? 1 : sideways);
        break;
    case MoveUp:
        next = row - upDown;
        break;
    case MoveDown:
        next = row + upDown;
        break;
    case MovePageUp:
        next = std::max(0, row - linesPerPage * per);
        break;
    case MovePageDown:
        next = std::min(count - 1, row + linesPerPage * per);
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = count - 1;
        break;
    }
    // A step off the edge stays where it is.
    if (next < 0 || next >= count)
        next = row;
    return model()->index(next, 0, rootIndex());
}

void CBaseListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!IconLayout()) {
        CMyListView::setSelection(rect, command);
        return;
    }
    if (!selectionModel() || !model())
        return;
    const QRect area = rect.normalized().translated(horizontalOffset(), verticalOffset());
    const IconGrid grid = Grid();
    const int per = CellsPerLine();
    const int count = model()->rowCount(rootIndex());
    const int lastColumn = std::max(0, model()->columnCount(rootIndex()) - 1);
    const int lineSize = grid.columnFlow ? grid.cellWidth : grid.cellHeight;
    const int placeSize = grid.columnFlow ? grid.cellHeight : grid.cellWidth;
    const int lineFrom = std::max(0, (grid.columnFlow ? area.left() : area.top()) / lineSize);
    const int lineTo = std::max(0, (grid.columnFlow ? area.right() : area.bottom()) / lineSize);
    const int placeFrom = std::max(0, (grid.columnFlow ? area.top() : area.left()) / placeSize);
    const int placeTo = std::min(per - 1, std::max(0, (grid.columnFlow ? area.bottom() : area.right()) / placeSize));
    QItemSelection chosen;
    for (qint64 line = lineFrom; line <= lineTo && placeFrom <= placeTo; ++line) {
        const qint64 first = line * per + placeFrom;
        const qint64 last = std::min<qint64>(line * per + placeTo, count - 1);
        if (first >= count)
            break;
        if (first <= last)
            chosen.select(model()->index(int(first), 0, rootIndex()),
                model()->index(int(last), selectionBehavior() == SelectRows ? lastColumn : 0, rootIndex()));
    }
    selectionModel()->select(chosen, command);
}

QRegion CBaseListView::visualRegionForSelection(const QItemSelection& selection) const
{
    if (!IconLayout())
        return CMyListView::visualRegionForSelection(selection);
    QRegion region;
    const QRect room = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        // Only the cells in sight are asked for; a whole-list selection stays cheap.
        const int first = std::max(range.top(), RowAtContent(QPoint(horizontalOffset(), verticalOffset())));
        for (int row = std::max(0, first); row <= range.bottom(); ++row) {
            const QRect cell = CellOfRow(row).translated(-horizontalOffset(), -verticalOffset());
            if (cell.intersects(room))
                region += cell;
            else if (cell.left() > room.right() || cell.top() > room.bottom())
                break;
        }
    }
    return region;
}

void CBaseListView::paintEvent(QPaintEvent* event)
{
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    if (!IconLayout() || count == 0) {
        CMyListView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const IconGrid grid = Grid();
    const int per = CellsPerLine();
    const QPoint offset(horizontalOffset(), verticalOffset());
    const QRect dirty = event->rect().translated(offset);
    const int lineSize = grid.columnFlow ? grid.cellWidth : grid.cellHeight;
    const int lineFrom = std::max(0, (grid.columnFlow ? dirty.left() : dirty.top()) / lineSize);
    const int lineTo = std::max(0, (grid.columnFlow ? dirty.right() : dirty.bottom()) / lineSize);
    const QModelIndex current = currentIndex();
    for (qint64 row = qint64(lineFrom) * per; row < std::min<qint64>(count, qint64(lineTo + 1) * per); ++row) {
        const QModelIndex index = model()->index(int(row), 0, rootIndex());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = CellOfRow(int(row)).translated(-offset).adjusted(1, 1, -1, -1);
        if (!option.rect.intersects(event->rect()))
            continue;
        option.decorationSize = QSize(grid.iconSize, grid.iconSize);
        option.showDecorationSelected = true;
        if (viewStyle_ == kLargeIcons) {
            option.decorationPosition = QStyleOptionViewItem::Top;
            option.displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
            option.features |= QStyleOptionViewItem::WrapText;
        } else {
            option.decorationPosition = QStyleOptionViewItem::Left;
            option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        }
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (index == current && hasFocus())
            option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

} // namespace engine
