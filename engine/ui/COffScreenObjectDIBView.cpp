// The editing view's off-screen copy of the composed canvas.
#include "engine/ui/COffScreenObjectDIBView.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Units.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/regions.h"

#include <QPainter>

#include <algorithm>

namespace engine {

namespace {

// The checkerboard cell is 10 pixels; the tile holds two by two cells.
constexpr int kCheckerTile = 20;

} // namespace

double GridSpacingFor(int resolution)
{
    const EngineSettings& s = GetEngineSettings();
    const double size = s.gridSize != 0 ? s.gridSize : 10.0;
    double factor = 1;
    if (s.gridUnit == 1)
        factor = resolution;
    else if (s.gridUnit == 2)
        factor = resolution * kInchesPerCm;
    if (factor == 0)
        factor = 1;
    return size * factor;
}

std::unique_ptr<CDibImage> MakeCheckerTile()
{
    auto tile = std::make_unique<CDibImage>();
    if (!tile->Create(kCheckerTile, kCheckerTile, 24))
        return nullptr;
    tile->FillCheckerboard();
    return tile;
}

void DrawOffScreenPicture(QWidget& widget, QPainter* dc, const platform::RECT& dest, const platform::RECT* source,
    const CDibImage* picture)
{
    if (!picture || !picture->dib)
        return;
    if (!dc) {
        widget.update(QRect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top));
        return;
    }
    const platform::RECT all { 0, 0, picture->width, picture->height };
    PaintDibFit(*dc, dest, picture->dib, source ? *source : all, nullptr);
}

OffScreenCanvasView::OffScreenCanvasView(CImageDoc& document, QWidget* parent)
    : QWidget(parent)
    , document_(document)
{
}

OffScreenCanvasView::~OffScreenCanvasView() = default;

void OffScreenCanvasView::DrawOffScreen(QPainter* dc, const RECT& dest, const RECT* source)
{
    DrawOffScreenPicture(*this, dc, dest, source, m_pOffScreen.get());
}

void OffScreenCanvasView::OnInitialUpdate()
{
    if (!m_pOffScreen)
        SetScrollSizes(QSize(100, 100));
}

COffScreenObjectDIBView::COffScreenObjectDIBView(CImageDoc& document, QWidget* parent)
    : OffScreenCanvasView(document, parent)
{
}

COffScreenObjectDIBView::~COffScreenObjectDIBView() = default;

bool COffScreenObjectDIBView::ResetOffScreen()
{
    m_pOffScreen.reset();
    if (!m_pCheckerTile)
        m_pCheckerTile = MakeCheckerTile();
    return m_pCheckerTile != nullptr;
}

void COffScreenObjectDIBView::UpdateOffScreen(const RECT* rect)
{
    CImageDoc& doc = GetDocument();
    RECT r = rect ? *rect : RECT { 0, 0, doc.canvasWidth, doc.canvasHeight };
    if (r.right - r.left <= 0 || r.bottom - r.top <= 0)
        return;
    doc.CompositeArea(r.left, r.top, r.right - r.left, r.bottom - r.top);
    CDibImage* composite = doc.GetCompositeImage();
    if (!composite)
        return;
    // Only the canvas has pixels to copy.
    r.left = std::max(r.left, 0), r.top = std::max(r.top, 0);
    r.right = std::min(r.right, composite->width), r.bottom = std::min(r.bottom, composite->height);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    const bool sameSize = m_pOffScreen && m_pOffScreen->width == composite->width
        && m_pOffScreen->height == composite->height && !m_pOffScreen->alpha == !composite->alpha;
    if (sameSize) {
        PixelRegion from, to;
        PixelRegionInit(&from, composite, r.left, r.top, w, h, false);
        PixelRegionInit(&to, m_pOffScreen.get(), r.left, r.top, w, h, true);
        CopyRegion(&from, &to);
    } else {
        // No copy yet, or one of a canvas size since changed: all of it is taken afresh.
        m_pOffScreen = std::make_unique<CDibImage>(*composite, true);
    }
    if (m_pOffScreen->alpha)
        m_pOffScreen->UnderlayTiledImage(r.left, r.top, w, h, m_pCheckerTile.get());
}

} // namespace engine
