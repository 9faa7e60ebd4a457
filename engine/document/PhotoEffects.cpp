// The photo effects beside the borders: corners rounded away and a drop shadow cast by the
// active layer's shape or the selection.
#include "engine/core/ImportImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/EffectHelpers.h"
#include "engine/pixel/blur_iir.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>

namespace engine {

namespace {

constexpr double kLargestShadowSide = 1 << 29;

// Where the shadow of a shape goes and what canvas it needs.
struct ShadowPlace {
    int width = 0, height = 0, x = 0, y = 0;
    long long canvasW = 0, canvasH = 0, ox = 0, oy = 0;
};

enum class ShadowFit { kNothing, kFits, kTooLarge };

// The shadow of the shape box x1, y1, x2, y2 blurred by r and moved by dx, dy, and the canvas
// grown to take it when asked: too large when the shadow, or that canvas, is larger than a layer
// may be. Worked out wide: offsets from the record may be anything.
ShadowFit PlaceShadow(int x1, int y1, int x2, int y2, double r, int dx, int dy, bool enlarge, int widthLimit,
    int heightLimit, int canvasW, int canvasH, ShadowPlace& place)
{
    const double wide = (x2 - x1) + 2 * r, high = (y2 - y1) + 2 * r;
    if (wide < 1 || high < 1)
        return ShadowFit::kNothing;
    if (wide > kLargestShadowSide || high > kLargestShadowSide
        || !LayerSizeAllowed(static_cast<long long>(wide), static_cast<long long>(high)))
        return ShadowFit::kTooLarge;
    place.width = static_cast<int>(wide);
    place.height = static_cast<int>(high);
    long long left = static_cast<int>(x1 - r), top = static_cast<int>(y1 - r);
    place.canvasW = canvasW, place.canvasH = canvasH, place.ox = 0, place.oy = 0;
    if (enlarge) {
        if (left + dx < 0)
            place.ox = -(left + dx), left = -static_cast<long long>(dx), place.canvasW = canvasW + place.ox;
        if (top + dy < 0)
            place.oy = -(top + dy), top = -static_cast<long long>(dy), place.canvasH = canvasH + place.oy;
        place.canvasW = std::max(place.canvasW, dx + left + place.width);
        place.canvasH = std::max(place.canvasH, dy + top + place.height);
        if (widthLimit)
            place.canvasW = widthLimit;
        if (heightLimit)
            place.canvasH = heightLimit;
        // Nor is a canvas grown past what a layer may be: the photo's layer takes its size.
        if (!LayerSizeAllowed(place.canvasW, place.canvasH) || place.ox > INT_MAX || place.oy > INT_MAX)
            return ShadowFit::kTooLarge;
    }
    place.x = static_cast<int>(left), place.y = static_cast<int>(top);
    return ShadowFit::kFits;
}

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
    // The shape lies inside the canvas, so the shadow of the whole canvas is the largest there
    // can be. Only when that one would be too large can the real shape's be: that is known once
    // the alpha plane and the shape are made, and a refusal then takes them back with the
    // selection and leaves no step, whatever the undo levels.
    ShadowPlace largest;
    std::optional<OwnWork> work;
    if (PlaceShadow(0, 0, canvasW, canvasH, blurRadius, dx, dy, enlargeCanvas, widthLimit, heightLimit, canvasW,
            canvasH, largest)
        == ShadowFit::kTooLarge)
        work.emplace(*this);

    const auto cast = [&]() -> ShadowFit {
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
        // A shadow no layer could hold is refused before anything of its size is allocated.
        ShadowPlace place;
        const ShadowFit fit = PlaceShadow(
            x1, y1, x2, y2, blurRadius, dx, dy, enlargeCanvas, widthLimit, heightLimit, canvasW, canvasH, place);
        if (fit != ShadowFit::kFits)
            return fit;
        if (enlargeCanvas && (place.canvasW != canvasW || place.canvasH != canvasH))
            SetCanvasSize(static_cast<int>(place.canvasW), static_cast<int>(place.canvasH), static_cast<int>(place.ox),
                static_cast<int>(place.oy), res::IDS_UNDO_DROP_SHADOW, 0);

        // Transparent until the shape is filled in.
        std::unique_ptr<CDibImage> image = NewLayerImage(place.width, place.height, 24, false);
        if (!image->CreateAlpha(0))
            throw std::bad_alloc();
        // A layer's opacity is a percentage; anything outside it means none or full.
        CSprite* shadow = CreateLayer(
            image.release(), LoadResCString(res::IDS_LAYER_DROP_SHADOW), std::clamp(opacity, 0, 100), 0, this);
        AddLayer(shadow, -1);
        shadow->SetPosition(place.x, place.y);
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
        return ShadowFit::kFits;
    };
    const ShadowFit fit = cast();
    if (fit == ShadowFit::kTooLarge && work)
        work->TakeBack();
    return fit != ShadowFit::kTooLarge;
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
    if (!DropShadow(dx, dy, size, opacity, colour, allowEnlarge, 0, 0)) {
        platform::MessageBox("The drop shadow would be larger than a picture can be. Choose a smaller size, or "
                             "make the picture smaller first.");
        return;
    }
    if (!allowEnlarge)
        UpdateAllViews(kHintRefreshActiveImage, nullptr);
}

bool CImageDoc::OnUpdatePixelCommand() const
{
    return UpdateRasterCommand() && !(viewMode == kViewEdit && activeChannel);
}

} // namespace engine
