// The image-map view: the picture with clickable areas laid over it. It hands the mouse to the
// area tools, keeps the selection of areas, reorders, duplicates and erases them, opens an
// area's property sheet, and draws the picture, the grid and the areas.
#pragma once

#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/DrawObj.h"
#include "engine/document/RectList.h"
#include "engine/ui/COffScreenMapDIBView.h"
#include "engine/ui/CRulerView.h"

#include <QImage>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QPainter;

namespace engine {

class CDockChildWnd;
class CMainFrame;

// The map list window as the image-map view reaches it: null until it is made.
class MapListLink {
public:
    virtual ~MapListLink() = default;
    virtual platform::LRESULT SendMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) = 0;
    virtual void ShowList(bool shown) = 0;
};
extern MapListLink* MapListWindow;
// The main frame's map-list flag ("Default"/"map list"), with no frame to hold it.
int& MapListFlag();

// Messages to the map list window.
constexpr platform::UINT kMapListRefresh = 1135;  // highlight the selected area
constexpr platform::UINT kMapListRebuild = 1144;  // rebuild the whole list
constexpr platform::UINT kMapListForgetDocument = 1128;

class CImageMapView : public COffScreenMapDIBView, public DrawObjView, public CCmdTarget, public ScrolledView {
    Q_OBJECT
public:
    explicit CImageMapView(CImageDoc& document, QWidget* parent = nullptr);
    ~CImageMapView() override;

    // ---- what the tools ask ----
    CImageDoc* GetMapDocument() override { return &GetDocument(); }
    POINT ClientToImage(POINT point) override;
    POINT ImageToClient(POINT point) override;
    using DrawObjView::ImageToClient;
    const std::vector<CDrawObj*>& Selection() const override { return m_selection; }
    void SelectArea(CDrawObj* area, bool add) override;
    void SelectAreasInRect(const RECT& client, bool add) override;
    void DeselectArea(CDrawObj* area) override;
    void ForgetArea(CDrawObj* area) override;
    void InvalidateArea(CDrawObj* area) override;
    void InvalidateClientRect(const RECT& client) override;
    void DuplicateSelection() override;
    void SetCapture() override { m_bCapture = true; }
    void ReleaseCapture() override { m_bCapture = false; }
    bool HasCapture() const override { return m_bCapture; }
    void SetDrawCursor(DrawCursor cursor) override;
    void DrawFocusRect(const RECT& client) override;
    void PostCommand(int id) override;
    bool RunAreaSheet(CDrawObj* area, bool hasData) override;
    void RefreshToolPanels() override;

    // ---- the framework's steps ----
    void OnInitialUpdate() override;
    void OnActivateView(bool activate);
    void OnUpdate(int hint, void* hintObject);
    void OnDraw(QPainter& dc, bool printing);
    // Draws the whole picture stretched into the page rectangle.
    void OnPrint(QPainter& dc, const QRect& page);
    // Print (57607, with the print dialog) and Print Direct (57608), marked as printing while
    // they run; Print Preview (57609).
    void OnFilePrint(unsigned id);
    void OnFilePrintPreview();
    // A settings change of the desktop: a printer change is passed on unless printing.
    void OnSettingChange(const char* section);

    // ---- commands ----
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnCommand(unsigned id) override;
    bool WorksOnDocument() const override { return true; }
    // Runs the command when its update handler enables it; false otherwise.
    bool RunCommand(unsigned id);
    void OnEditAreaInfo();
    void OnArrange(unsigned id);
    void OnSelectAll();
    void OnErase();
    // The map list's reorder: the area goes right before or after the reference.
    bool ReorderArea(CDrawObj* moved, CDrawObj* reference, bool before);

    // ---- zoom, status, rulers, scrolling ----
    void ResetZoom();
    void ShowStatusPanes(float percent);
    void UpdateRulers(int direction, int scrollX, int scrollY, int x, int y, int force);
    void RefreshRulers();
    POINT ClientToMapImage(POINT client) const;
    bool GetColorUnderCursor(COLORREF* colour, int* x, int* y);
    // The grid's line positions along one extent (view pixels), 0 left out.
    std::vector<int> GridLines(int extent) const;
    double GridStep() const;
    // One scroll action (the scroll bar codes: 0 line up, 1 line down, 2 page up, 3 page down).
    void OnVScroll(int code);
    void OnHScroll(int code);
    // A position from the scroll bars beside the view.
    void ScrollToPosition(POINT position) override;
    // The wheel: posts line or page scrolls; returns how many.
    int OnMouseWheel(int delta);
    void OnContextMenu(QPoint screen);
    // The context menu 385's first popup.
    QMenu* BuildContextMenu();
    CDockChildWnd* ParentFrame() const;

    CRectList m_dirtyRects;
    std::vector<CDrawObj*> m_selection;
    bool m_bActive = false;
    const CDibImage* m_pMapImage = nullptr;
    float m_fZoom = 1.0f;
    int m_bShowGrid = 0;
    int m_nPickMode = 0;
    int m_bPrinting = 0;
    int m_nWheelScrollLines = 3;
    POINT m_ptScroll {};
    // The area property sheet; tests put a scripted one in its place.
    std::function<bool(CImageMapView&, CDrawObj*, bool)> areaSheet;
    // Scroll actions posted by the wheel, in order (the scroll bar codes).
    std::vector<int> postedScrolls;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void dispatchMouse(int kind, QMouseEvent* event);
    void drawGrid(QPainter& dc);
    void sendToMapList(platform::UINT message);

    bool m_bCapture = false;
    std::optional<RECT> focusRect_;
};

} // namespace engine
