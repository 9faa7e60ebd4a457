// The fuzzy, glow and neon borders of the document and their editor commands, each built from
// new layers, selection operations, fills, blurs and merges.
#include "engine/core/EngineSettings.h"
#include "engine/core/ImportImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/EffectHelpers.h"
#include "engine/pixel/blur_iir.h"
#include "engine/pixel/lut.h"
#include "engine/pixel/patterns.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <list>
#include <memory>

namespace engine {

namespace {

// The box, in the image's coordinates, that the selection would have grown by `grow` on every
// side: the whole image without a selection. Growing a selection widens its box by exactly the
// growth (as far as the canvas reaches), and the box is all the grown selection is wanted for
// here, so the box is widened in place of the selection.
RECT grownSelectionBox(CImageDoc* document, const CDibImage* image, long long grow)
{
    int x1 = 0, y1 = 0, x2 = image->width, y2 = image->height;
    if (document->selection && !document->NothingSelected() && document->selection->Bounds(&x1, &y1, &x2, &y2)) {
        const auto widen = [](long long v, long long by, int low, int high) {
            return static_cast<int>(std::clamp(v + by, static_cast<long long>(low), static_cast<long long>(high)));
        };
        const int canvasW = document->selection->Width(), canvasH = document->selection->Height();
        x1 = widen(x1, -grow, 0, canvasW) - image->offsetX, x2 = widen(x2, grow, 0, canvasW) - image->offsetX;
        y1 = widen(y1, -grow, 0, canvasH) - image->offsetY, y2 = widen(y2, grow, 0, canvasH) - image->offsetY;
        x1 = std::clamp(x1, 0, image->width), x2 = std::clamp(x2, 0, image->width);
        y1 = std::clamp(y1, 0, image->height), y2 = std::clamp(y2, 0, image->height);
    }
    return RECT { x1, y1, x2, y2 };
}

// Inverts the colour bytes of the picture over the box, leaving its alpha.
void invertBox(CDibImage* image, const RECT& box)
{
    if (box.left >= box.right || box.top >= box.bottom)
        return;
    std::unique_ptr<LookupTable, void (*)(LookupTable*)> invert(InvertLutNew(3), LookupTableFree);
    if (!invert)
        throw std::bad_alloc();
    const int w = box.right - box.left, h = box.bottom - box.top;
    PixelRegion area;
    PixelRegionInit(&area, image, box.left, box.top, w, h, true);
    LookupTableProcessInPlace(invert.get(), &area);
    image->InvalidateArea(box.left, box.top, w, h);
}

} // namespace

bool CImageDoc::FuzzyBorder(int width, float scale, COLORREF colour)
{
    const int w = canvasWidth, h = canvasHeight;
    // The style page's fuzziness starts at 0, which has no reduced size to work at: it is worked
    // as 1, the finest grain, rather than failing the photo the user framed with it.
    if (scale == 0)
        scale = 1;
    // The layer is worked on at the canvas size divided by the scale: a negative scale, or one
    // so small that the size could not be counted, has no such size; nor has a band of negative
    // width.
    if (!(scale > 0) || w <= 0 || h <= 0 || !UsableMargin(width, w, h)
        || !(static_cast<double>(w) / scale < INT_MAX / 4) || !(static_cast<double>(h) / scale < INT_MAX / 4))
        return false;
    CSprite* layer = AddEffectLayer(this, w, h, 0, LoadResCString(res::IDS_EFFECT_FUZZY_BORDER), -1, POINT {});
    SavedColours colours;
    GetEngineSettings().backgroundColor = colour;
    FillEdgeBand(layer, width);
    // The band is roughened at a reduced size, so that the watercolour strokes and the 1-pixel
    // band come out scaled up by the scale.
    layer->ResizeAround(static_cast<int>(w / scale), static_cast<int>(h / scale), true);
    layer->GetImage()->Watercolor(static_cast<unsigned>(static_cast<int>(width / scale + 0.5f)), nullptr);
    FillEdgeBand(layer, 1);
    layer->ResizeAround(w, h, true);
    // Every pixel takes the colour, keeping the shape the alpha plane has.
    CDibImage* image = layer->GetImage();
    layer->SelectOpaquePixels();
    selection->Invert();
    EraseSelectedArea(image);
    selection->Invert();
    EraseSelectedArea(image);
    FillSelection(image, kFillKindBackground);
    selection->Clear(true);
    FillEdgeBand(layer, 1);
    GaussianBlurIIR(this, layer->GetImage(), width, width);
    return true;
}

bool CImageDoc::GlowLayer(int width, COLORREF colour)
{
    CDibImage* active = GetActiveImage();
    if (!active || !selection || !UsableMargin(width, active->width, active->height))
        return false;
    UndoGroupScope group(*this, res::IDS_EFFECT_GLOW);
    ResizeCanvas(active->width + 2, active->height + 2, canvasWidth, canvasHeight, kAnchorCenter, kEffectWhite);
    const int w2 = GetActiveImage()->width, h2 = GetActiveImage()->height;
    CSprite* frame = AddFrameLayer(this, w2, h2, 1, colour);
    CSprite* glow = AddEffectLayer(this, w2, h2, 0, LoadResCString(res::IDS_EFFECT_GLOW), 1, frame->GetPosition());
    applyGlow(frame, glow, width, colour);
    return true;
}

void CImageDoc::applyGlow(CSprite* reference, CSprite* glow, int width, COLORREF colour)
{
    SavedColours colours;
    const int grow = static_cast<int>(static_cast<long long>(width) * 10 / 30);
    const double feather = static_cast<double>(static_cast<long long>(width) * 10 / 4);
    SelectionStash stash(*this, reference);
    selection->Clear(true);
    reference->lockTransparency = 1;
    EraseSelectedArea(glow->GetImage());
    if (stash.Made())
        stash.LoadBack();
    else
        reference->SelectOpaquePixels();
    selection->Grow(grow, grow);
    selection->Feather(selection, feather, feather, kChannelReplace, 0, 0);
    GetEngineSettings().foregroundColor = colour;
    FillSelection(glow->GetImage(), kFillKindForeground);
    if (stash.Made())
        stash.Release();
    else
        selection->Clear(true);
    SetActiveLayer(glow);
}

bool CImageDoc::NeonLayer(int width, COLORREF colour)
{
    CDibImage* active = GetActiveImage();
    // The canvas grows by the width on every side; one no layer of the engine could hold is
    // refused before anything is allocated.
    if (!active || !selection || !UsableMargin(width, active->width, active->height)
        || !LayerSizeAllowed(active->width + 2LL * width, active->height + 2LL * width))
        return false;
    UndoGroupScope group(*this, res::IDS_EFFECT_NEON);
    const int w = active->width, h = active->height;
    GrowCanvasBy(width);
    const int w2 = w + 2 * width, h2 = h + 2 * width;
    CSprite* frame = AddFrameLayer(this, w2, h2, width, 0);
    CSprite* neon = AddEffectLayer(this, w2, h2, 255, LoadResCString(res::IDS_EFFECT_NEON), 1, frame->GetPosition());

    SavedColours colours;
    EngineSettings& settings = GetEngineSettings();
    SelectionStash stash(*this, frame);
    auto selectShape = [&] {
        if (stash.Made())
            stash.LoadBack();
        else
            frame->SelectOpaquePixels();
    };
    // The neon picture: black, the frame's shape white, then inverted twice over the boxes of
    // the shape grown by the width and by eleven times the width.
    selection->Clear(true);
    settings.backgroundColor = 0;
    FillSelection(neon->GetImage(), kFillKindBackground);
    selectShape();
    settings.foregroundColor = kEffectWhite;
    FillSelection(neon->GetImage(), kFillKindForeground);
    // Two inversions of one box cancel, as they do whenever both growths reach the canvas's edges.
    const RECT byWidth = grownSelectionBox(this, neon->GetImage(), width);
    const RECT byElevenWidths = grownSelectionBox(this, neon->GetImage(), 11LL * width);
    if (byWidth.left != byElevenWidths.left || byWidth.top != byElevenWidths.top || byWidth.right != byElevenWidths.right
        || byWidth.bottom != byElevenWidths.bottom) {
        invertBox(neon->GetImage(), byWidth);
        invertBox(neon->GetImage(), byElevenWidths);
    }
    // Its alpha is kept only in a band of the width along the frame's edge.
    neon->AddMask(neon->NewMask(1));
    selectShape();
    selection->Border(width, width);
    FillSelection(neon->mask->mask, kFillKindForeground);
    neon->RemoveMask(0);
    // The colour shows where the picture was light.
    neon->AddMask(neon->NewMask(1));
    selection->Clear(true);
    PasteLightnessInto(this, neon->GetImage(), neon->mask);
    settings.foregroundColor = colour;
    FillSelection(neon->GetImage(), kFillKindForeground);
    neon->RemoveMask(0);
    SetActiveLayer(neon);
    if (stash.Made())
        stash.Release();
    else if (frame->GetImage())
        SetImageVisible(*frame->GetImage(), false);
    return true;
}

} // namespace engine

namespace engine {

// ---- the editor's commands; each takes what its dialog returned ----

void CImageDoc::OnFuzzyBorder(int size, float fuzziness, COLORREF colour)
{
    SetViewMode(kViewEdit);
    UndoGroupScope group(*this, res::IDS_EFFECT_FUZZY_BORDER);
    FuzzyBorder(size, fuzziness, colour);
}

bool CImageDoc::StyleLayerPossible()
{
    CDibImage* active = GetActiveImage();
    if (active && (active->alpha || !NothingSelected()))
        return true;
    platform::MessageBox(LoadResCString(res::IDS_STYLE_NEEDS_ALPHA));
    return false;
}

void CImageDoc::OnGlow(int width, COLORREF colour)
{
    SetViewMode(kViewEdit);
    CDibImage* active = GetActiveImage();
    if (!active || !selection)
        return;
    UndoGroupScope group(*this, res::IDS_EFFECT_GLOW);
    CSprite* reference = activeLayer;
    CSprite* glow = AddEffectLayer(
        this, active->width, active->height, 0, LoadResCString(res::IDS_EFFECT_GLOW), 1, reference->GetPosition());
    applyGlow(reference, glow, width, colour);
    InvalidateChannelPreviews();
}

void CImageDoc::OnNeon(int width, COLORREF colour)
{
    SetViewMode(kViewEdit);
    if (NeonLayer(width, colour))
        InvalidateChannelPreviews();
}

} // namespace engine
