// The rulers of a document frame: a two-by-two splitter with a blank corner box, a horizontal
// and a vertical ruler, and the editing view; the rulers show pixel, inch or centimetre scales
// that follow the view's scroll position and zoom, and mark the mouse position.
#pragma once

#include "platform/gdi.h"

#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QScrollBar;

namespace engine {

class CImageObjectView;

// The values a ruler update carries, as the view passes them on.
struct RulerUpdate {
    int reason = 0; // 0 refresh, 1 vertical scroll, 2 horizontal scroll, 3 mouse position
    int scrollX = 0, scrollY = 0;
    int x = 0, y = 0;
    int canvasWidth100 = 0, canvasHeight100 = 0; // hundredths of a pixel
    double zoom = 1.0;
    int originX = 0, originY = 0;
    int forceRepaint = 0;
};

// One label of a ruler: where its line stands along the ruler and the number it shows.
struct RulerLabel {
    int position;
    int value;
    bool operator==(const RulerLabel&) const = default;
};

// The labels of a ruler `length` pixels long whose scale starts at `origin`, scrolled by
// `scroll`: one every round(zoom x pixels per label) pixels, counting by the label step.
std::vector<RulerLabel> RulerLabels(
    int length, int origin, int scroll, double zoom, double pixelsPerLabel, int labelStep);

class CRulerView : public QWidget {
    Q_OBJECT
public:
    CRulerView(bool horizontal, QWidget* parent);

    void Update(const RulerUpdate& values);
    // The resolution whose inches or centimetres the scale shows (96 without a document).
    void SetResolution(double resolution) { resolution_ = resolution; }

    bool horizontal() const { return m_nOrientation == 1; }
    double pixelsPerLabel() const { return m_fPixelsPerLabel; }
    int labelStep() const { return m_nLabelStep; }
    // Offsets of the ten ticks after a label, from the label's position.
    static void TickOffsets(int labelSpacing, int out[10]);

    int m_nOrientation = 1; // 1 horizontal, 0 vertical
    int m_nScrollX = 0, m_nScrollY = 0;
    int m_nLastMarkerX = 0, m_nLastMarkerY = 0;
    int m_nCanvasWidth = 0, m_nCanvasHeight = 0; // hundredths of a pixel
    double m_fZoom = 1.0;
    int m_nOriginX = 0, m_nOriginY = 0;
    double m_fPixelsPerLabel = 100.0;
    int m_nLabelStep = 100;
    int m_nTicksPerLabel = 10;
    int m_nLongTickDivisor = 5;
    int m_nMiddleTickDivisor = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Dragging a new guide out of the ruler into the editing view.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void RecomputeUnits();
    void OnDraw(QPainter& dc);
    // The editing view in the splitter's view pane; null for another view or none.
    CImageObjectView* EditingView() const;

    double resolution_ = 96;
    bool markerShown_ = false;
    bool guideDrag_ = false;
};

// The corner box between the two rulers; it draws nothing.
class CRulerCornerView : public QWidget {
    Q_OBJECT
public:
    explicit CRulerCornerView(QWidget* parent);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// A view that keeps its own scroll position and takes a new one from the bars beside it.
class ScrolledView {
public:
    virtual ~ScrolledView() = default;
    virtual void ScrollToPosition(platform::POINT position) = 0;

protected:
    // Moves `scroll` toward `position`, kept within a picture of `total` in `view`; repaints
    // when it moved and keeps the bars beside the view in step.
    static void ScrollViewTo(QWidget& view, platform::POINT& scroll, platform::POINT position, QSize total);
    // The same, then `rulerMoved` for each direction that moved: 2 across, 1 down.
    static void ScrollViewAndRulersTo(QWidget& view, platform::POINT& scroll, platform::POINT position, QSize total,
        const std::function<void(int direction)>& rulerMoved);
};

class CRulerSplitterWnd : public QWidget {
    Q_OBJECT
public:
    explicit CRulerSplitterWnd(QWidget* parent);

    // Puts the view in the bottom-right pane; returns the view it replaced (null for none),
    // taken out of the pane and hidden, for the caller to dispose of.
    QWidget* SetView(QWidget* view);
    QWidget* view() const { return view_; }
    // Rulers 16 pixels thick and gaps of 3 when shown, nothing and gaps of 1 when not; the
    // flag is kept only when remember is set.
    void ShowRulers(bool shown, bool remember);
    void UpdateRulers(const RulerUpdate& values);
    // The bars beside the pane's view follow its scroll position, the picture's size and the
    // client area; each shows only when the picture is larger in its direction. A view that is
    // no longer the pane's changes nothing.
    void SyncScrollBars(const QWidget* view, platform::POINT scroll, QSize total, QSize client);
    QScrollBar* horizontalScrollBar() const { return horizontalBar_; }
    QScrollBar* verticalScrollBar() const { return verticalBar_; }

    CRulerView* horizontalRuler() const { return horizontal_; }
    CRulerView* verticalRuler() const { return vertical_; }
    // The focus belongs to the editing view: a ruler or the corner that gets it hands it on.
    void ActivateView();
    bool rulersShown() const { return m_bRulersShown; }

    int m_bRulersShown = 0;

private:
    QGridLayout* grid_ = nullptr;
    CRulerCornerView* corner_ = nullptr;
    CRulerView* horizontal_ = nullptr;
    CRulerView* vertical_ = nullptr;
    QWidget* view_ = nullptr;
    // The editing view's scroll bars, below and right of it.
    QScrollBar* horizontalBar_ = nullptr;
    QScrollBar* verticalBar_ = nullptr;
};

} // namespace engine
