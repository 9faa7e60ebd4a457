// The map list window and its drag-reorder list.
#include "engine/ui/CMapListWnd.h"

#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DrawObj.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace engine {

namespace {

CMapListWnd* theWindow = nullptr;

constexpr int kAreaRole = Qt::UserRole;

} // namespace

// ---- the list ----

CMapListCtrl::CMapListCtrl(QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName("1427");
    setColumnCount(2);
    setHeaderLabels({ "#", "URL" });
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(false);
    scrollTimer.setInterval(100);
    connect(&scrollTimer, &QTimer::timeout, this, [this] { OnScrollTimer(); });
}

CMapListCtrl::~CMapListCtrl() = default;

CDrawObj* CMapListCtrl::RowArea(int row) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    return item ? static_cast<CDrawObj*>(item->data(0, kAreaRole).value<void*>()) : nullptr;
}

int CMapListCtrl::headerHeight() const
{
    return header()->isVisible() ? header()->height() : 0;
}

void CMapListCtrl::markRow(int row)
{
    if (row == m_nMarkedItem)
        return;
    if (QTreeWidgetItem* old = topLevelItem(m_nMarkedItem))
        old->setSelected(m_nMarkedState);
    m_nMarkedItem = row;
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        m_nMarkedState = item->isSelected();
        item->setSelected(true);
        m_nDropIndex = row;
    }
    viewport()->repaint();
}

void CMapListCtrl::BeginDrag(QPoint at)
{
    setFocus();
    if (!m_bDragEnabled)
        return;
    m_nMarkedItem = -1;
    m_nMarkedState = false;
    m_nDropIndex = -1;
    m_dragged.clear();
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            m_dragged.push_back(i);
    if (m_dragged.empty())
        return;
    // The picture of the dragged rows together follows the mouse.
    QRect rows;
    for (int i : m_dragged)
        rows |= visualItemRect(topLevelItem(i));
    m_pDragImage = new QLabel(viewport());
    m_pDragImage->setPixmap(viewport()->grab(rows));
    m_pDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pDragImage->move(at - (at - rows.topLeft()));
    m_pDragImage->show();
    dragging = true;
    escapeDown = false;
}

void CMapListCtrl::DragTo(QPoint at)
{
    if (!dragging)
        return;
    if (m_pDragImage)
        m_pDragImage->move(QPoint(m_pDragImage->x(), at.y()));
    const QRect client = viewport()->rect();
    if (at.y() >= 0 && client.contains(at)) {
        QTreeWidgetItem* item = itemAt(at);
        if (!item)
            item = itemAt(QPoint(1, at.y()));
        if (!item && topLevelItemCount() > 0
            && at.y() >= visualItemRect(topLevelItem(topLevelItemCount() - 1)).top())
            item = topLevelItem(topLevelItemCount() - 1);
        if (!item)
            item = itemAt(QPoint(1, client.bottom() - 1));
        if (!item)
            item = itemAt(QPoint(1, 2));
        if (item) {
            const int row = indexOfTopLevelItem(item);
            markRow(row);
            const QRect r = visualItemRect(item);
            m_bDropAfter = at.y() > r.center().y();
        }
    }
    // Scrolling zones: half a header's height above the top and below the bottom.
    const int band = std::max(headerHeight() / 2, 5);
    const bool inWidth = at.x() >= 0 && at.x() < client.width();
    int direction = 0;
    if (inWidth && at.y() < 0 && at.y() >= -band)
        direction = 1;
    else if (inWidth && at.y() >= client.height() && at.y() < client.height() + band)
        direction = 2;
    scrollDirection = direction;
    if (direction && !scrollTimer.isActive())
        scrollTimer.start();
    else if (!direction)
        scrollTimer.stop();
    if (!direction && !client.contains(at))
        setCursor(Qt::ForbiddenCursor);
    else
        unsetCursor();
}

void CMapListCtrl::OnScrollTimer()
{
    if (!dragging || !scrollDirection)
        return;
    const int target = scrollDirection == 1 ? m_nDropIndex - 1 : m_nDropIndex + 1;
    m_bDropAfter = scrollDirection == 2;
    verticalScrollBar()->triggerAction(
        scrollDirection == 1 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
    if (target >= 0 && target < topLevelItemCount())
        markRow(target);
}

void CMapListCtrl::EndDrag(QPoint at)
{
    if (!dragging)
        return;
    unsetCursor();
    scrollTimer.stop();
    dragging = false;
    delete m_pDragImage;
    m_pDragImage = nullptr;
    const QRect client = viewport()->rect();
    const int band = std::max(headerHeight() / 2, 5);
    const bool inWidth = at.x() >= 0 && at.x() < client.width();
    const bool inZone = inWidth
        && ((at.y() < 0 && at.y() >= -band) || (at.y() >= client.height() && at.y() < client.height() + band));
    if (!escapeDown && (client.contains(at) || inZone)) {
        drop();
    } else if (QTreeWidgetItem* marked = topLevelItem(m_nMarkedItem)) {
        marked->setSelected(false);
    } else if (m_nDropIndex < 0) {
        clearSelection();
    }
    m_nMarkedItem = -1;
    escapeDown = false;
}

void CMapListCtrl::drop()
{
    if (QTreeWidgetItem* marked = topLevelItem(m_nMarkedItem))
        marked->setSelected(m_nMarkedState);
    int target = m_nDropIndex;
    if (m_bDropAfter)
        ++target;
    if (target < 0 || target > topLevelItemCount())
        target = topLevelItemCount();
    std::vector<int> dragged = m_dragged;
    for (std::size_t k = 0; k < dragged.size(); ++k) {
        int d = dragged[k];
        if (d == target || d + 1 == target)
            continue;
        QTreeWidgetItem* old = topLevelItem(d);
        if (!old)
            continue;
        old->setSelected(false);
        // The document follows the list: the row goes before the row now at the target, or
        // after the last one at the end.
        CDrawObj* moved = RowArea(d);
        CDrawObj* reference = target < topLevelItemCount() ? RowArea(target) : RowArea(topLevelItemCount() - 1);
        const bool before = target < topLevelItemCount();
        QTreeWidgetItem* copy = old->clone();
        insertTopLevelItem(target, copy);
        const bool targetBefore = target < d;
        if (targetBefore)
            ++d;
        delete takeTopLevelItem(d);
        scrollToItem(copy);
        for (std::size_t j = k + 1; j < dragged.size(); ++j) {
            int& h = dragged[j];
            if (d < h && h < target)
                --h;
            else if (target < h && h < d)
                ++h;
        }
        if (targetBefore)
            ++target;
        if (m_bNotifyParent && reorder && moved && reference && moved != reference)
            reorder(moved, reference, before);
    }
}

void CMapListCtrl::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    pressed_ = event->button() == Qt::LeftButton;
    pressAt_ = event->position().toPoint();
}

void CMapListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (dragging) {
        DragTo(at);
        return;
    }
    if (pressed_ && (event->buttons() & Qt::LeftButton)
        && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance() && itemAt(pressAt_)) {
        BeginDrag(pressAt_);
        DragTo(at);
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CMapListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = false;
    if (dragging && event->button() == Qt::LeftButton) {
        EndDrag(event->position().toPoint());
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void CMapListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && dragging) {
        escapeDown = true;
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CMapListCtrl::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        escapeDown = false;
    QTreeWidget::keyReleaseEvent(event);
}

// ---- the window ----

CMapListWnd::CMapListWnd(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("323");
    setWindowTitle("Map List");
    setModal(false);
    // A click only selects an area; the roads that change the areas end the adjustment in
    // progress themselves, and the area's sheet is a command, whose routing decides.
    MarkInputEffect(this, InputEffect::SettlesItself);
    // The list shows beside the picture each time its view is activated: the picture keeps the
    // keyboard, and a click on the list gives it the keyboard when the person wants it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new CMapListCtrl(this);
    m_list->m_bDragEnabled = true;
    m_list->m_bNotifyParent = true;
    m_list->reorder = [this](CDrawObj* moved, CDrawObj* reference, bool before) {
        ReorderArea(moved, reference, before);
    };
    layout->addWidget(m_list);
    connect(m_list, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item) { ClickRow(m_list->indexOfTopLevelItem(item)); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* item) { OpenAreaInfo(m_list->indexOfTopLevelItem(item)); });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        if (QTreeWidgetItem* item = m_list->itemAt(at))
            OpenAreaInfo(m_list->indexOfTopLevelItem(item));
    });
    auto* del = new QAction(this);
    del->setShortcut(QKeySequence::Delete);
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(del, &QAction::triggered, this, [this] { DeleteSelectedArea(); });
    addAction(del);
    resize(220, 260);
    // Back where the user last left it; a place on the screen's top or left edge is no place.
    const QPoint remembered(platform::GetProfileInt("map list", "x", 0), platform::GetProfileInt("map list", "y", 0));
    if (remembered.x() != 0 && remembered.y() != 0)
        move(remembered);
    MapListWindow = this;
}

CMapListWnd::~CMapListWnd()
{
    if (MapListWindow == this)
        MapListWindow = nullptr;
    if (theWindow == this)
        theWindow = nullptr;
}

platform::LRESULT CMapListWnd::SendMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM)
{
    switch (message) {
    case kMapListRebuild: Rebuild(); return 1;
    case kMapListRefresh: Highlight(); return 1;
    case kMapListForgetDocument: ForgetDocument(reinterpret_cast<CImageDoc*>(wParam)); return 1;
    default: return 0;
    }
}

void CMapListWnd::ShowList(bool shown)
{
    setVisible(shown);
}

CImageMapView* CMapListWnd::ActiveMapView() const
{
    if (activeViewOverride)
        return activeViewOverride();
    QtEngineWindowHost* host = EngineWindows();
    CMainFrame* frame = host ? host->mainFrame() : nullptr;
    CDockChildWnd* child = frame ? frame->ActiveDocumentFrame() : nullptr;
    return child ? child->mapView() : nullptr;
}

void CMapListWnd::Rebuild()
{
    m_list->clear();
    m_pDoc = nullptr;
    CImageMapView* view = ActiveMapView();
    if (!view)
        return;
    m_pDoc = &view->GetDocument();
    unsigned number = 1;
    for (CDrawObj* area : m_pDoc->drawObjects) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::number(number++));
        item->setText(1, QString::fromStdString(area->m_link[ImageMapAreaLink::kUrl]));
        item->setData(0, kAreaRole, QVariant::fromValue(static_cast<void*>(area)));
    }
    Highlight();
}

void CMapListWnd::Highlight()
{
    if (!m_pDoc || m_list->topLevelItemCount() == 0)
        return;
    DrawObjView* view = m_pDoc->GetImageMapView();
    if (!view || view->Selection().size() != 1)
        return;
    // One row shows the one selected area.
    m_list->clearSelection();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->RowArea(i) == view->Selection().front()) {
            m_list->topLevelItem(i)->setSelected(true);
            m_list->setCurrentItem(m_list->topLevelItem(i), 0, QItemSelectionModel::NoUpdate);
            break;
        }
}

void CMapListWnd::ForgetDocument(CImageDoc* document)
{
    if (!document || document != m_pDoc)
        return;
    m_list->clear();
    m_pDoc = nullptr;
}

void CMapListWnd::DeleteSelectedArea()
{
    if (!m_pDoc || m_list->topLevelItemCount() == 0)
        return;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.front();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected()) {
            item = m_list->topLevelItem(i);
            break;
        }
    CDrawObj* area = m_list->RowArea(m_list->indexOfTopLevelItem(item));
    const std::string question = LoadResCStringWith(res::IDS_ASK_DELETE_AREA, item->text(0).toStdString());
    if (platform::MessageBox(question, "", platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;
    CImageDoc* doc = m_pDoc;
    EndAdjustmentInProgress();
    doc->DeleteDrawObject(area);
    // The view's forgetting rebuilds the list while it is flagged; otherwise it is done here.
    if (!MapListFlag())
        Rebuild();
}

void CMapListWnd::ClickRow(int row)
{
    if (!m_pDoc || row < 0)
        return;
    m_pDoc->SelectDrawObject(m_list->RowArea(row));
    if (auto* view = dynamic_cast<CImageMapView*>(m_pDoc->GetImageMapView()))
        view->update();
}

void CMapListWnd::OpenAreaInfo(int row)
{
    if (!m_pDoc || row < 0)
        return;
    if (auto* view = dynamic_cast<CImageMapView*>(m_pDoc->GetImageMapView()))
        view->RunCommand(43501);
}

bool CMapListWnd::ReorderArea(CDrawObj* moved, CDrawObj* reference, bool before)
{
    if (!m_pDoc)
        return false;
    EndAdjustmentInProgress();
    if (auto* view = dynamic_cast<CImageMapView*>(m_pDoc->GetImageMapView()))
        return view->ReorderArea(moved, reference, before);
    return m_pDoc->ReorderDrawObject(moved, reference, before);
}

void CMapListWnd::closeEvent(QCloseEvent* event)
{
    MapListFlag() = 0;
    platform::WriteProfileInt("Default", "map list", 0);
    m_list->clear();
    m_pDoc = nullptr;
    hide();
    event->ignore();
}

void CMapListWnd::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    const QPoint at = pos();
    if (at.x() != 0 && at.y() != 0 && isVisible()) {
        platform::WriteProfileInt("map list", "x", at.x());
        platform::WriteProfileInt("map list", "y", at.y());
    }
}

CMapListWnd* EnsureMapListWindow()
{
    if (!theWindow) {
        QtEngineWindowHost* host = EngineWindows();
        QWidget* owner = host ? host->mainFrame() : nullptr;
        theWindow = new CMapListWnd(owner);
    }
    return theWindow;
}

void DestroyMapListWindow()
{
    delete theWindow;
    theWindow = nullptr;
}

} // namespace engine
