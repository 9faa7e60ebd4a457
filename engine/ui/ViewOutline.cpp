// The outline canvas the pixel engine's tools draw their outlines on: each drawing inverts the
// pixels it touches, so drawing the same figure twice takes it off again. The inverted pixels
// are kept as a mask over the client area and painted after the picture, so a repaint of the
// view keeps what the tools believe is shown.
#include "engine/ui/ViewOutline.h"

#include "engine/core/DrawLine.h"
#include "engine/pixel/curve_stroke.h"
#include "engine/pixel/outline_redraw.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CImageObjectView.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace {

class ViewOutlineCanvas : public OutlineCanvas {
public:
    explicit ViewOutlineCanvas(CImageObjectView& view)
        : view_(&view)
    {
    }
    void PrepareInvert() override {}
    void Line(int x1, int y1, int x2, int y2) override
    {
        if (view_)
            view_->InvertOutlineLine(x1, y1, x2, y2);
    }

private:
    QPointer<CImageObjectView> view_;
};

OutlineCanvas* MakeViewOutlineCanvas(CImageObjectView* view)
{
    return view ? new ViewOutlineCanvas(*view) : nullptr;
}

// Cuts the segment to the box (Liang and Barsky); false when nothing of it lies inside.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right, double bottom)
{
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { x1 - left, right - x1, y1 - top, bottom - y1 };
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx, y1 = oy + t0 * dy;
    x2 = ox + t1 * dx, y2 = oy + t1 * dy;
    return true;
}

// Where a view's outline pixels were drawn: its scroll position, zoom and size.
struct OutlineGeometry {
    platform::POINT scroll { 0, 0 };
    float scale = 0;
    QSize size;
    bool operator==(const OutlineGeometry& o) const
    {
        return scroll.x == o.scroll.x && scroll.y == o.scroll.y && scale == o.scale && size == o.size;
    }
};

std::map<const CImageObjectView*, OutlineGeometry>& drawnGeometries()
{
    static std::map<const CImageObjectView*, OutlineGeometry> geometries;
    return geometries;
}

} // namespace

void FollowOutlineGeometry(CImageObjectView& view)
{
    const OutlineGeometry now { view.m_ptScroll, view.m_fScale, view.size() };
    auto& drawn = drawnGeometries();
    const auto found = drawn.find(&view);
    if (found == drawn.end()) {
        drawn.emplace(&view, now);
        QObject::connect(&view, &QObject::destroyed, [key = &view] { drawnGeometries().erase(key); });
        return;
    }
    if (found->second == now)
        return;
    found->second = now;
    if (view.outlineMask_.isNull() || view.outlineInverted_ == 0)
        return;
    view.outlineMask_.fill(0);
    view.outlineInverted_ = 0;
    view.update();
    DrawCoreRedrawShown(&view);
    CurveStrokeShowPreview(&view);
}

void CImageObjectView::InstallOutlineCanvas()
{
    SetOutlineCanvasFactory(MakeViewOutlineCanvas);
}

void CImageObjectView::InvertOutlineLine(int x1, int y1, int x2, int y2)
{
    if (width() <= 0 || height() <= 0)
        return;
    // A drawing that erases an outline erases it where the outline lies now.
    FollowOutlineGeometry(*this);
    if (outlineMask_.size() != size()) {
        outlineMask_ = QImage(size(), QImage::Format_Grayscale8);
        outlineMask_.fill(0);
        outlineInverted_ = 0;
    }
    // Far points (a tool's outline at a high zoom) are cut to the client area first, so that a
    // line never walks millions of pixels that are not shown.
    const int w = outlineMask_.width(), h = outlineMask_.height();
    const bool endInside = x2 >= -1 && y2 >= -1 && x2 <= w && y2 <= h;
    if (!(x1 >= -1 && y1 >= -1 && x1 <= w && y1 <= h) || !endInside) {
        double ax = x1, ay = y1, bx = x2, by = y2;
        if (!ClipSegment(ax, ay, bx, by, -1, -1, w, h))
            return;
        x1 = static_cast<int>(std::lround(ax)), y1 = static_cast<int>(std::lround(ay));
        x2 = static_cast<int>(std::lround(bx)), y2 = static_cast<int>(std::lround(by));
    }
    LineStepper stepper;
    int x = 0, y = 0;
    if (!CDrawLine::BeginLine(stepper, x1, y1, x2, y2, x, y))
        return; // a line of no length touches nothing: its end point is left out
    QRect touched;
    for (;;) {
        // The end point is left out, so joined lines touch each pixel once.
        if (x == x2 && y == y2 && endInside)
            break;
        if (x >= 0 && y >= 0 && x < w && y < h) {
            uchar& pixel = outlineMask_.scanLine(y)[x];
            pixel ^= 0xFF;
            outlineInverted_ += pixel ? 1 : -1;
            touched |= QRect(x, y, 1, 1);
        }
        if (!CDrawLine::StepLine(stepper, x, y))
            break;
    }
    // The tools take their outlines off and put them back around each repaint; those changes
    // cancel out and must not ask for yet another repaint.
    if (!touched.isEmpty() && !paintingActive())
        update(touched);
}

void CImageObjectView::DrawOutlineMask(QPainter& dc, const QRect& exposed)
{
    // Most repaints happen with no outline shown: nothing to walk then.
    if (outlineMask_.isNull() || outlineInverted_ == 0)
        return;
    const QRect area = exposed.intersected(outlineMask_.rect());
    if (area.isEmpty())
        return;
    // White where a pixel is inverted, clear elsewhere; XOR with white inverts the picture.
    QImage marks(area.size(), QImage::Format_ARGB32);
    bool any = false;
    for (int y = 0; y < area.height(); ++y) {
        const uchar* in = outlineMask_.constScanLine(area.top() + y) + area.left();
        auto* out = reinterpret_cast<QRgb*>(marks.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            out[x] = in[x] ? 0xFFFFFFFFu : 0u;
            any |= in[x] != 0;
        }
    }
    if (!any)
        return;
    dc.save();
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc.drawImage(area.topLeft(), marks);
    dc.restore();
}

} // namespace engine
