// The editing view of a document frame: shows the document's composed canvas at a zoom from
// its off-screen copy, converts between client and canvas coordinates for the tools, collects
// the document's change notices as dirty rectangles and shows the selection's marching ants.
#pragma once

#include "engine/document/RectList.h"
#include "engine/ui/COffScreenObjectDIBView.h"

#include <QImage>
#include <QPoint>

#include <memory>

namespace engine {

class CDibImage;
class CSelection;
class CSprite;

class CImageObjectView : public COffScreenObjectDIBView {
    Q_OBJECT
public:
    using POINT = platform::POINT;

    explicit CImageObjectView(CImageDoc& document, QWidget* parent = nullptr);
    ~CImageObjectView() override;

    void OnInitialUpdate() override;
    bool initialUpdateDone() const { return initialUpdateDone_; }
    // A change notice of the document (hint numbers as the document sends them).
    void OnUpdate(int hint, void* hintObject);

    // ---- coordinates ----
    POINT ClientToCanvas(int x, int y) const;
    RECT ClientRectToCanvas(const RECT& rect) const;
    RECT ClientRectToCanvasSorted(int x1, int y1, int x2, int y2) const;
    POINT ClientToLayer(int x, int y, const CDibImage* image) const;
    void ClientToLayerF(int x, int y, const CDibImage* image, double* outX, double* outY) const;
    POINT ClientToSprite(int x, int y, const CSprite* layer) const;
    // The client point of canvas pixel (x, y).
    QPoint CanvasToClient(int x, int y) const;
    RECT CanvasRectToClient(const RECT& rect) const;
    POINT LayerToClient(int x, int y, const CDibImage* image) const;
    POINT LayerToClientF(double x, double y, const CDibImage* image) const;
    POINT SpriteToClient(int x, int y, const CSprite* layer) const;
    POINT SpriteToClientF(double x, double y, const CSprite* layer) const;
    RECT ScaleRectDown(const RECT& rect) const;
    RECT ScaleRectUp(const RECT& rect) const;
    RECT ClampToCanvas(const RECT& rect) const;

    // ---- zoom ----
    void ZoomInStep();
    void ZoomOutStep();
    void SetZoom(float factor);
    // The zoom commands by id (actual pixel, zoom in and out, the magnify and reduce ranges,
    // fit to window, large size); false for another id.
    bool OnZoomCommand(unsigned id);
    // The check mark of a zoom command's menu item.
    bool IsZoomCommandChecked(unsigned id) const;

    // ---- marching ants ----
    // The ants (made on first use) and the layer they are drawn on.
    CSelection* Selection();
    QImage& AntsOverlay();
    void ShowMarchingAnts();
    void HideMarchingAnts();

    // Fields, with their meanings as the zoom commands use them.
    int m_bMagnify = 1; // the zoom is a magnification (m_fMagnify), else a reduction (m_fReduce)
    float m_fMagnify = 1.0f;
    float m_fReduce = 1.0f;
    // Screen pixels per canvas pixel. Every conversion divides by it, so it is 1 even before
    // the initial update sets it.
    float m_fScale = 1.0f;
    int m_bLargeSize = 0;
    int m_bShowGrid = 0;
    int m_nTool = 1;
    POINT m_ptOrigin {};
    // The device scroll position.
    POINT m_ptScroll {};
    CRectList m_dirtyRects;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnDraw(QPainter& dc, const QRect& exposed);
    void PaintCanvas(QPainter& dc, const QRect& exposed);
    void OnFitToWindow();
    void OnActualPixel();
    void OnLargeSize();
    // After every zoom change: the scrolled size of the zoomed canvas, and a repaint.
    void RefreshLayout();

    bool initialUpdateDone_ = false;
    std::unique_ptr<CSelection> selection_;
    QImage overlay_;
};

} // namespace engine
