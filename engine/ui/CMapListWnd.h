// The "Map List" window: one row per image-map area of the document being edited, in the
// document's bottom-to-top order, with its number and URL. A click selects the area, a double or
// right click opens its sheet, Delete removes it, and dragging rows restacks the areas.
#pragma once

#include "engine/ui/CImageMapView.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <vector>

class QLabel;

namespace engine {

class CImageDoc;
class CDrawObj;

// The two-column list whose selected rows are dragged to a new place together.
class CMapListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CMapListCtrl(QWidget* parent = nullptr);
    ~CMapListCtrl() override;

    // The owner's reorder, run for each row moved when notifyParent is set: the moved area goes
    // right before (or, at the end, after) the reference.
    std::function<void(CDrawObj* moved, CDrawObj* reference, bool before)> reorder;

    // The drag's steps, as the mouse drives them (client coordinates of the viewport).
    void BeginDrag(QPoint at);
    void DragTo(QPoint at);
    // Drops unless Escape is held or the point is neither on the list nor in a scroll zone.
    void EndDrag(QPoint at);
    void OnScrollTimer();
    CDrawObj* RowArea(int row) const;

    std::vector<int> m_dragged;
    int m_nDropIndex = -1;
    int m_nMarkedItem = -1;
    bool m_nMarkedState = false;
    bool m_bDragEnabled = false;
    bool m_bDropAfter = false;
    bool m_bNotifyParent = false;
    bool dragging = false;
    int scrollDirection = 0;
    bool escapeDown = false;
    QLabel* m_pDragImage = nullptr;
    QTimer scrollTimer;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void markRow(int row);
    void drop();
    int headerHeight() const;
    QPoint pressAt_;
    bool pressed_ = false;
};

class CMapListWnd : public QDialog, public MapListLink {
    Q_OBJECT
public:
    explicit CMapListWnd(QWidget* parent = nullptr);
    ~CMapListWnd() override;

    platform::LRESULT SendMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    void ShowList(bool shown) override;

    // Rows for the areas of the document of the active image-map view; empty without one.
    void Rebuild();
    // The row of the view's one selected area is selected and focused.
    void Highlight();
    void ForgetDocument(CImageDoc* document);
    // The Delete key: asks, then deletes the selected row's area.
    void DeleteSelectedArea();
    void ClickRow(int row);
    void OpenAreaInfo(int row);
    // The list's reorder: the document follows the list's place.
    bool ReorderArea(CDrawObj* moved, CDrawObj* reference, bool before);
    // The image-map view whose areas are listed (null when none is active).
    CImageMapView* ActiveMapView() const;

    CMapListCtrl* m_list;
    CImageDoc* m_pDoc = nullptr;
    // Tests name the view instead of the main frame's active one.
    std::function<CImageMapView*()> activeViewOverride;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
};

// The window, made on first use, owned by the main frame when there is one.
CMapListWnd* EnsureMapListWindow();
// Destroys it (the main frame's end).
void DestroyMapListWindow();

} // namespace engine
