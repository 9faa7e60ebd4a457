// The optimize view: the document's flattened copy as its optimized export would give it, on a
// patterned background, with the status panes, a colour picker that sets the engine's colours
// from the preview, copying, printing, rulers, the Optimize context menu and wheel scrolling.
#pragma once

#include "engine/document/DocumentCommands.h"
#include "engine/ui/COffScreenDIBViewIndex.h"
#include "engine/ui/CRulerView.h"

#include <QBrush>
#include <QCursor>
#include <QImage>

#include <optional>

class QMenu;

namespace engine {

class CDockChildWnd;

// The pattern tile laid around the preview (32 x 32, 24-bit).
QImage OptimizeViewBackgroundTile();

class CImageViewIndex : public COffScreenDIBViewIndex, public CCmdTarget, public ScrolledView {
    Q_OBJECT
public:
    using POINT = platform::POINT;
    using COLORREF = platform::COLORREF;

    explicit CImageViewIndex(CImageDoc& document, QWidget* parent = nullptr);
    ~CImageViewIndex() override;

    // ---- the framework's steps ----
    // The preview's scroll sizes, then the frame's rulers as the frame keeps them.
    void OnInitialUpdate() override;
    // Brings the optimize toolbar and the mode buttons with it; leaving gives the editing bars
    // back.
    void OnActivateView(bool activate);
    // Hint 1 with the flattened image converts it afresh and refreshes the status panes.
    void OnUpdate(int hint, void* hintObject);
    // The whole preview at its own size, at the scroll position.
    void OnDraw(QPainter& dc);
    // The desktop's wheel setting: lines per notch, -1 for a page; 3 when it cannot be read.
    static int ReadWheelScrollLines();

    // ---- commands ----
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnCommand(unsigned id) override;
    // A command sent to the view: the view, then its document, answer it. False when nothing ran.
    virtual bool SendCommand(unsigned id);
    // The preview on the clipboard; the failure is said in a message.
    bool CopyPreview();
    void OnFilePrint(unsigned id);
    void OnFilePrintPreview();
    // The preview fitted to the page with its proportions kept.
    void OnPrint(QPainter& dc, const QRect& page);

    // ---- picking, status, rulers, scrolling ----
    // The colour shown at a client point: a palette preview's entry for the pixel's index, black
    // for an index the palette does not hold. Nothing outside the preview or the client area.
    std::optional<COLORREF> GetColorUnderCursor(QPoint client) const;
    // The picker's presses: left sets the foreground colour, right the background colour. True
    // when a colour was taken.
    bool PickColor(QPoint client, bool foreground);
    void UpdateStatusPanes();
    void UpdateRulers(int reason, int scrollX, int scrollY, int x, int y, int flag);
    // One scroll action (0 line up, 1 line down, 2 page up, 3 page down).
    void OnVScroll(int code);
    void OnHScroll(int code);
    // A position from the scroll bars beside the view.
    void ScrollToPosition(POINT position) override;
    // The wheel: posts line or page scrolls; returns how many.
    int OnMouseWheel(int delta);
    // The Optimize menu at a screen point.
    void OnContextMenu(QPoint screen);
    QMenu* BuildContextMenu();
    CDockChildWnd* ParentFrame() const;

    float m_fZoom = 1.0f;
    QCursor m_hPickCursor;
    int m_nToolMode = 0; // 3 while the colour picker is on
    QBrush m_brBackground;
    int m_bPrinting = 0;
    int m_nWheelScrollLines = 3;
    POINT m_ptScroll {};

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
};

} // namespace engine
