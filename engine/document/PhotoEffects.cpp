// The photo effects beside the borders: corners rounded away and a drop shadow cast by the
// active layer's shape or the selection.
#include "engine/core/ImportImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/EffectHelpers.h"
#include "engine/pixel/blur_iir.h"
#include "engine/res/resource.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace engine {

namespace {

constexpr double kLargestShadowSide = 1 << 29;

} // namespace

void CImageDoc::RoundCorner(double radius)
{
    const int w = canvasWidth, h = canvasHeight;
    // Past about four times the longer side the first corner's circle misses the whole canvas,
    // so every larger radius erases the same: all of it. Capped there, the corner sums below
    // stay numbers an int holds whatever radius the caller sent.
    const double largest = static_cast<double>(
        std::min(4LL * std::max({ w, h, 0 }) + 4, static_cast<long long>(INT_MAX / 4)));
    const int r = static_cast<int>(std::min(std::fabs(radius), largest));
    CDibImage* target = GetActiveImage();
    // Without a radius the corner shapes are empty, and an empty selection would erase the
    // whole picture.
    if (r == 0 || !target || !selection)
        return;
    UndoGroupScope group(*this, res::IDS_UNDO_ROUND_CORNER);
    if (activeLayer->kind == kLayerImage && !activeLayer->image->alpha)
        activeLayer->AddAlpha(255);
    target = GetActiveImage();
    selection->Clear(true);
    // Each corner square less the quarter of the circle inscribed in the corner's 2r square.
    const int corners[4][2] = { { 0, 0 }, { w - r, 0 }, { 0, h - r }, { w - r, h - r } };
    for (const auto& corner : corners) {
        const int ex = corner[0] == 0 ? 0 : w - 2 * r, ey = corner[1] == 0 ? 0 : h - 2 * r;
        selection->CombineRect(kChannelAdd, corner[0], corner[1], r, r);
        selection->CombineEllipse(kChannelSubtract, ex, ey, 2 * r, 2 * r, true);
    }
    ResetSelectionOutline();
    // Corner by corner: the selection's box spans the whole picture, its pixels only the corners.
    for (const auto& corner : corners) {
        const RECT box { corner[0], corner[1], corner[0] + r, corner[1] + r };
        EraseSelectedArea(target, &box);
    }
    selection->Clear(true);
    ResetSelectionOutline();
}

bool CImageDoc::DropShadow(
    int dx, int dy, double blurRadius, int opacity, COLORREF colour, bool enlargeCanvas, int widthLimit, int heightLimit)
{
    CSprite* caster = activeLayer;
    if (!caster || !caster->GetImage() || !selection)
        return true;
    const int canvasW = canvasWidth, canvasH = canvasHeight;
    UndoGroupScope group(*this, res::IDS_UNDO_DROP_SHADOW);
    if (caster->kind == kLayerImage && !caster->image->alpha)
        caster->AddAlpha(255);

    std::unique_ptr<SelectionStash> stash;
    if (!selection->IsEmpty())
        stash = std::make_unique<SelectionStash>(*this, nullptr);
    else
        caster->SelectOpaquePixels();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!GetSelectionBox(&x1, &y1, &x2, &y2))
        x1 = 0, y1 = 0, x2 = canvasW, y2 = canvasH; // no shape: the whole canvas
    const double wide = (x2 - x1) + 2 * blurRadius, high = (y2 - y1) + 2 * blurRadius;
    if (wide < 1 || high < 1)
        return true;
    // A shadow no layer could hold is refused before anything of its size is allocated.
    if (wide > kLargestShadowSide || high > kLargestShadowSide
        || !LayerSizeAllowed(static_cast<long long>(wide), static_cast<long long>(high)))
        return false;
    const int shadowW = static_cast<int>(wide), shadowH = static_cast<int>(high);
    int sx = static_cast<int>(x1 - blurRadius), sy = static_cast<int>(y1 - blurRadius);

    if (enlargeCanvas) {
        // Worked out wide: offsets from the record may be anything.
        long long ox = 0, oy = 0, newW = canvasW, newH = canvasH, left = sx, top = sy;
        if (left + dx < 0)
            ox = -(left + dx), left = -static_cast<long long>(dx), newW = canvasW + ox;
        if (top + dy < 0)
            oy = -(top + dy), top = -static_cast<long long>(dy), newH = canvasH + oy;
        newW = std::max(newW, dx + left + shadowW);
        newH = std::max(newH, dy + top + shadowH);
        if (widthLimit)
            newW = widthLimit;
        if (heightLimit)
            newH = heightLimit;
        // Nor is a canvas grown past what a layer may be: the photo's layer takes its size.
        if (!LayerSizeAllowed(newW, newH) || ox > INT_MAX || oy > INT_MAX)
            return false;
        sx = static_cast<int>(left), sy = static_cast<int>(top);
        if (newW != canvasW || newH != canvasH)
            SetCanvasSize(static_cast<int>(newW), static_cast<int>(newH), static_cast<int>(ox), static_cast<int>(oy),
                res::IDS_UNDO_DROP_SHADOW, 0);
    }

    // Transparent until the shape is filled in.
    std::unique_ptr<CDibImage> image = NewLayerImage(shadowW, shadowH, 24, false);
    if (!image->CreateAlpha(0))
        throw std::bad_alloc();
    // A layer's opacity is a percentage; anything outside it means none or full.
    CSprite* shadow = CreateLayer(
        image.release(), LoadResCString(res::IDS_LAYER_DROP_SHADOW), std::clamp(opacity, 0, 100), 0, this);
    AddLayer(shadow, -1);
    shadow->SetPosition(sx, sy);
    {
        SavedColours colours;
        GetEngineSettings().backgroundColor = colour;
        FillSelection(shadow->image, kFillKindBackground);
    }
    selection->Clear(true);
    ResetSelectionOutline();
    shadow->lockTransparency = 0;
    if (blurRadius >= 1.0)
        GaussianBlurIIR(this, shadow->image, blurRadius, blurRadius);
    shadow->MoveBy(dx, dy, true);

    if (stash) {
        // The shadow lies above the caster: the selected shape is cut out of it to show through.
        stash->Release();
        EraseSelectedArea(shadow->image);
    } else {
        MoveLayerUp(caster);
    }
    SetActiveLayer(caster);
    return true;
}

bool CImageDoc::AddDropShadow(
    int blurRadius, int opacity, int dx, int dy, COLORREF colour, int widthLimit, int heightLimit)
{
    SetViewMode(kViewEdit);
    return DropShadow(dx, dy, blurRadius, opacity, colour, true, widthLimit, heightLimit);
}

void CImageDoc::OnRoundCorners(int size)
{
    SetViewMode(kViewEdit);
    if (!activeLayer || !EnsureRasterLayer(true))
        return;
    RoundCorner(size);
    UpdateAllViews(kHintRefreshActiveImage, nullptr);
}

void CImageDoc::OnDropShadow(int dx, int dy, int size, int opacity, COLORREF colour, bool allowEnlarge)
{
    SetViewMode(kViewEdit);
    DropShadow(dx, dy, size, opacity, colour, allowEnlarge, 0, 0);
    if (!allowEnlarge)
        UpdateAllViews(kHintRefreshActiveImage, nullptr);
}

bool CImageDoc::OnUpdatePixelCommand() const
{
    return UpdateRasterCommand() && !(viewMode == kViewEdit && activeChannel);
}

} // namespace engine
