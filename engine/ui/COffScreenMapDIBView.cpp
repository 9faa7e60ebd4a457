// The image-map view's off-screen copy of the composed canvas.
#include "engine/ui/COffScreenMapDIBView.h"

#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/regions.h"

#include <algorithm>

namespace engine {

COffScreenMapDIBView::COffScreenMapDIBView(CImageDoc& document, QWidget* parent)
    : OffScreenCanvasView(document, parent)
{
}

COffScreenMapDIBView::~COffScreenMapDIBView() = default;

void COffScreenMapDIBView::UpdateOffScreen(const CDibImage* image, int unused, const RECT* rect)
{
    (void)unused;
    if (!image || !image->dib || !m_pOffScreen || !m_pOffScreen->dib)
        return;
    RECT r { 0, 0, image->width, image->height };
    if (rect)
        r = IntersectRects(r, *rect);
    // Only pixels both images have are combined.
    r = IntersectRects(r, RECT { 0, 0, m_pOffScreen->width, m_pOffScreen->height });
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    if (!m_pCheckerTile)
        m_pCheckerTile = MakeCheckerTile();
    PixelRegion under, over, mask;
    PixelRegionInit(&under, m_pOffScreen.get(), r.left, r.top, w, h, true);
    PixelRegionInit(&over, const_cast<CDibImage*>(image), r.left, r.top, w, h, false);
    if (image->alpha) {
        // The alpha plane's rows are as long as the image is wide.
        PixelRegionInitBuffer(&mask, image->alpha, 0, 0, image->width, image->height, 1, false);
        PixelRegionResize(&mask, r.left, r.top, w, h);
    }
    const int affect[4] { 1, 1, 1, 1 };
    const bool underAlpha = m_pOffScreen->alpha != nullptr, overAlpha = image->alpha != nullptr;
    if (underAlpha && overAlpha) {
        // A copy that keeps the transparency takes the pixels with their alpha as they are,
        // as the editing view's copy does; the checkerboard goes under them below.
        CopyRegion(&over, &under);
    } else {
        const int type
            = underAlpha ? kCombineOntoIntensityAlpha : (overAlpha ? kCombineIntensityAlphaOnto : kCombineIntensity);
        CombineRegions(&under, &over, &under, overAlpha ? &mask : nullptr, nullptr, 255, kPaintReplace, affect, type);
    }
    const CDibImage* canvas = GetDocument().GetCompositeImage();
    if (canvas && canvas->alpha)
        m_pOffScreen->UnderlayTiledImage(r.left, r.top, w, h, m_pCheckerTile.get());
}

} // namespace engine
