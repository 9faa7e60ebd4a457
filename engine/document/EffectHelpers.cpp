// The helpers of the layer-style effects: fills and erasures of the selected area, the edge
// band, the kept colours, scoped undo groups and the selection stash.
#include "engine/document/EffectHelpers.h"

#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/res/resource.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <vector>

namespace engine {

namespace {

constexpr int kFillBandRows = 64;

// Lays a plain pixel over the selected part of the image (all of it with nothing selected)
// through the paint core, which masks it with the selection and records the undo step; only
// inside `within` (canvas coordinates) when given.
bool applySelectedArea(CImageDoc& document, CDibImage* image, const std::uint8_t* pixel, int paintMode,
    unsigned labelId, const RECT* within)
{
    if (!image->PixelsAddressable() || image->bitsPerPixel < 8)
        return true;
    int x1 = 0, y1 = 0, x2 = image->width, y2 = image->height;
    image->GetSelectionBounds(&document, &x1, &y1, &x2, &y2);
    if (within) {
        x1 = std::max(x1, within->left - image->offsetX), x2 = std::min(x2, within->right - image->offsetX);
        y1 = std::max(y1, within->top - image->offsetY), y2 = std::min(y2, within->bottom - image->offsetY);
    }
    if (x1 >= x2 || y1 >= y2)
        return true;
    // The undo step covers what the paint core would save for the whole box: the box within the
    // image and the selection's extent.
    RECT saved { std::max(x1, 0), std::max(y1, 0), std::min(x2, image->width), std::min(y2, image->height) };
    const CChannel* selected = document.selection && !document.NothingSelected() ? document.selection : nullptr;
    if (selected && selected->mask) {
        saved.left = std::max<platform::LONG>(saved.left, -image->offsetX);
        saved.top = std::max<platform::LONG>(saved.top, -image->offsetY);
        saved.right = std::min<platform::LONG>(saved.right, selected->mask->width - image->offsetX);
        saved.bottom = std::min<platform::LONG>(saved.bottom, selected->mask->height - image->offsetY);
    }
    if (saved.left < saved.right && saved.top < saved.bottom)
        image->PushUndo(labelId, true, saved);
    // Every row of the plain pixel is the same, so one band of rows is filled once and laid down
    // band after band: no buffer of the picture's size is asked for, filled and thrown away.
    const int bytes = image->bitsPerPixel / 8;
    const int band = std::min(y2 - y1, kFillBandRows);
    std::unique_ptr<TempBuf, void (*)(TempBuf*)> buffer(
        TempBufNew(x2 - x1, band, bytes + 1, x1, y1, nullptr, false), TempBufFree);
    if (!buffer)
        throw std::bad_alloc();
    PixelRegion fill;
    PixelRegionInitBuffer(&fill, TempBufData(buffer.get()), 0, 0, buffer->width, band, bytes, true);
    fill.alpha = TempBufAlpha(buffer.get());
    ColorRegion(&fill, pixel);
    for (int y = y1; y < y2; y += band) {
        fill.height = std::min(band, y2 - y);
        ApplyRegionToImage(image, &document, &fill, false, labelId, 255, paintMode, x1, y, nullptr, 0);
    }
    image->InvalidateArea(x1, y1, x2 - x1, y2 - y1);
    return true;
}

} // namespace

bool CImageDoc::FillSelection(CDibImage* image, int fillKind, const RECT* within)
{
    if (!image)
        return false;
    // Colour bytes, then the alpha byte at the place the colour region reads it.
    std::uint8_t pixel[4] {};
    const int bytes = image->bitsPerPixel <= 8 ? 1 : 3;
    std::uint8_t alpha = 255;
    switch (fillKind) {
    case kFillKindForeground:
        ForegroundColorToPixel(image, pixel);
        break;
    case kFillKindBackground:
        BackgroundColorToPixel(image, pixel);
        break;
    case kFillKindTransparent:
        alpha = 0;
        break;
    case kFillKindWhite:
        pixel[0] = pixel[1] = pixel[2] = 255;
        break;
    default:
        return false;
    }
    pixel[bytes] = alpha;
    return applySelectedArea(*this, image, pixel, kPaintNormal, res::IDS_UNDO_FILL, within);
}

bool CImageDoc::EraseSelectedArea(CDibImage* image, const RECT* within)
{
    return EraseSelectedArea(image, within, res::IDS_UNDO_CLEAR);
}

bool CImageDoc::EraseSelectedArea(CDibImage* image, const RECT* within, unsigned labelId)
{
    if (!image)
        return false;
    std::uint8_t pixel[4] {};
    BackgroundColorToPixel(image, pixel);
    pixel[image->bitsPerPixel <= 8 ? 1 : 3] = 255;
    return applySelectedArea(*this, image, pixel, kPaintErase, labelId, within);
}

void CImageDoc::FillEdgeBand(CSprite* layer, int width)
{
    // A band of no width is no band: without this the inverted, empty selection would stand
    // for the whole image and the fill would cover the layer.
    if (!layer || !selection || width <= 0)
        return;
    // The band is everything outside the canvas inset by the width: its four strips are filled
    // with nothing selected, so no pass over the canvas builds, inverts or applies a mask for
    // what may be a band of one pixel. A width past the middle leaves no inset, and the band
    // covers everything.
    selection->Clear(true);
    const long long canvasW = selection->Width(), canvasH = selection->Height();
    if (canvasW - 2LL * width <= 0 || canvasH - 2LL * width <= 0) {
        FillSelection(layer->GetImage(), kFillKindBackground);
        return;
    }
    const int right = static_cast<int>(canvasW), bottom = static_cast<int>(canvasH);
    const RECT strips[] = {
        { 0, 0, right, width },
        { 0, bottom - width, right, bottom },
        { 0, width, width, bottom - width },
        { right - width, width, right, bottom - width },
    };
    for (const RECT& strip : strips)
        FillSelection(layer->GetImage(), kFillKindBackground, &strip);
}

bool CImageDoc::GrowCanvasBy(int margin)
{
    CDibImage* active = GetActiveImage();
    if (!active)
        return true;
    RedrawImageView(true);
    SetCanvasSize(
        active->width + 2 * margin, active->height + 2 * margin, margin, margin, res::IDS_UNDO_CANVAS_SIZE, 0);
    return true;
}

CChannel* CImageDoc::DeleteChannel(CChannel* channel)
{
    const int index = IndexOfSavedChannel(channel);
    if (index < 0)
        return nullptr;
    const auto at = static_cast<std::size_t>(index);
    CChannel* following = at + 1 < savedChannels.size() ? savedChannels[at + 1] : nullptr;
    const bool wasActive = activeChannel == channel;
    const bool shown = channel->mask && ImageVisible(*channel->mask);
    RemoveChannelWithUndo(channel);
    if (wasActive)
        activeChannel = following;
    if (shown) {
        const RECT whole { 0, 0, canvasWidth, canvasHeight };
        InvalidateAreas(&whole, nullptr);
    }
    return following;
}

// ---- the kept colours ----

SavedColours::SavedColours()
    : foreground_(GetEngineSettings().foregroundColor)
    , background_(GetEngineSettings().backgroundColor)
{
}

SavedColours::~SavedColours()
{
    EngineSettings& settings = GetEngineSettings();
    settings.foregroundColor = foreground_;
    settings.backgroundColor = background_;
}

// ---- undo groups ----

UndoGroupScope::UndoGroupScope(CImageDoc& document, unsigned labelId)
    : document_(document)
    , labelId_(labelId)
{
    document_.BeginUndoGroup(labelId_);
}

UndoGroupScope::~UndoGroupScope()
{
    try {
        document_.EndUndoGroup(labelId_);
    } catch (const std::bad_alloc&) {
        // No memory for the closing step: the document is on its way out with the failure.
    }
}

// ---- the selection stash ----

SelectionStash::SelectionStash(CImageDoc& document, const CSprite* reference)
    : document_(document)
{
    if ((reference && reference->HasTransparency()) || !document.selection)
        return;
    std::unique_ptr<CChannel> copy(document.selection->Duplicate());
    if (copy->mask)
        SetImageVisible(*copy->mask, false);
    activeBefore_ = document.activeChannel;
    document.AddChannelWithUndo(copy.get());
    copy_ = copy.release();
    document.activeChannel = copy_;
}

SelectionStash::~SelectionStash()
{
    if (!copy_)
        return;
    try {
        Release();
    } catch (const std::bad_alloc&) {
        // The channel stays with the document, which owns its saved channels.
    }
}

void SelectionStash::LoadBack()
{
    if (copy_ && document_.selection) {
        copy_->Load(document_.selection);
        document_.ResetSelectionOutline();
    }
}

void SelectionStash::Release()
{
    if (!copy_)
        return;
    CChannel* copy = copy_;
    copy_ = nullptr;
    if (document_.selection) {
        copy->Load(document_.selection);
        document_.ResetSelectionOutline();
    }
    document_.DeleteChannel(copy);
    document_.activeChannel = document_.IndexOfSavedChannel(activeBefore_) >= 0 ? activeBefore_ : nullptr;
}

} // namespace engine

namespace engine {

// ---- layers the effects make ----

bool UsableMargin(long long margin, long long width, long long height)
{
    constexpr long long kLimit = INT_MAX / 4;
    return margin >= 0 && margin <= kLimit && width + 2 * margin + 2 <= kLimit && height + 2 * margin + 2 <= kLimit;
}

namespace {
CSprite* newEffectLayer(CImageDoc* document, int width, int height, int alpha, const std::string& name)
{
    std::unique_ptr<CDibImage> image = NewLayerImage(width, height, 24, false);
    if (alpha >= 0 && !image->CreateAlpha(static_cast<std::uint8_t>(alpha)))
        throw std::bad_alloc();
    return CreateLayer(image.release(), name, 100, 0, document);
}
} // namespace

CSprite* AddEffectLayer(
    CImageDoc* document, int width, int height, int alpha, const std::string& name, int position, POINT at)
{
    std::unique_ptr<CSprite> layer(newEffectLayer(document, width, height, alpha, name));
    layer->SetPosition(at.x, at.y);
    document->AddLayer(layer.get(), position);
    return layer.release();
}

CSprite* AddFrameLayer(CImageDoc* document, int canvasWidth, int canvasHeight, int inset, platform::COLORREF colour)
{
    std::unique_ptr<CSprite> frame(
        newEffectLayer(document, canvasWidth - 2 * inset, canvasHeight - 2 * inset, 0, kEffectFrameLayerName));
    frame->FitToCanvas(canvasWidth, canvasHeight, inset, inset, colour, true);
    document->AddLayer(frame.get(), -1);
    return frame.release();
}

namespace {

// Lays the lightness of `area` (canvas coordinates, within both pictures) over the grey base,
// each pixel weighed by the picture's alpha and the selection's value, as a grey floating layer
// glued there would: in bands of rows, so no copy of the picture's size is made.
void layLightness(const CDibImage& picture, CDibImage& base, const CDibImage* selectionMask, const RECT& area)
{
    const int w = area.right - area.left, h = area.bottom - area.top;
    const int band = std::min(h, kFillBandRows);
    std::vector<std::uint8_t> grey(std::size_t(w) * band), weight(std::size_t(w) * band);
    const int affect[5] = { 1, 0, 1, 1, 1 };
    const int type = base.alpha ? kCombineAlphaAlpha : kCombineIntensityAlphaOnto;
    const int px = area.left - picture.offsetX;
    for (int top = 0; top < h; top += band) {
        const int rows = std::min(band, h - top);
        for (int row = 0; row < rows; ++row) {
            const int cy = area.top + top + row, py = cy - picture.offsetY;
            const std::uint8_t* s = picture.GetPixelAddress(px, py);
            std::uint8_t* g = grey.data() + std::size_t(row) * w;
            std::uint8_t* a = weight.data() + std::size_t(row) * w;
            if (picture.bitsPerPixel == 24)
                MaskGreyRow(s, g, w);
            else
                std::copy_n(s, w, g);
            if (picture.alpha)
                std::copy_n(picture.alpha + std::size_t(py) * picture.width + px, w, a);
            else
                std::fill_n(a, w, std::uint8_t(255));
            if (!selectionMask)
                continue;
            const std::uint8_t* chosen
                = cy >= 0 && cy < selectionMask->height ? selectionMask->GetPixelAddress(0, cy) : nullptr;
            // A fully selected row weighs nothing down (everything selected, as the effects ask).
            if (chosen && area.left >= 0 && area.right <= selectionMask->width
                && std::all_of(chosen + area.left, chosen + area.right, [](std::uint8_t v) { return v == 255; }))
                continue;
            for (int x = 0; x < w; ++x) {
                const int cx = area.left + x;
                a[x] = static_cast<std::uint8_t>(
                    Mul255(a[x], chosen && cx >= 0 && cx < selectionMask->width ? chosen[cx] : 0));
            }
        }
        PixelRegion over, under;
        PixelRegionInitBuffer(&over, grey.data(), 0, 0, w, rows, 1, false);
        over.alpha = weight.data();
        PixelRegionInit(&under, &base, area.left - base.offsetX, area.top + top - base.offsetY, w, rows, true);
        CombineRegions(&under, &over, &under, nullptr, nullptr, 255, kPaintNormal, affect, type);
    }
    base.ClearCachedState();
}

} // namespace

void PasteLightnessInto(CImageDoc* document, CDibImage* picture, CChannel* mask)
{
    if (!document)
        return;
    // A layer floating before is glued where it was put, as a paste would have done.
    if (document->floatingLayer)
        document->floatingLayer->Glue();
    CDibImage* base = mask ? mask->mask : nullptr;
    if (!picture || !base || !picture->PixelsAddressable() || !base->PixelsAddressable()
        || (picture->bitsPerPixel != 8 && picture->bitsPerPixel != 24) || base->bitsPerPixel != 8)
        return;
    CChannel* selected = document->selection && !document->NothingSelected() ? document->selection : nullptr;
    int x1 = 0, y1 = 0, x2 = picture->width, y2 = picture->height;
    if (selected) {
        picture->GetSelectionBounds(document, &x1, &y1, &x2, &y2);
        if (x1 >= x2 || y1 >= y2)
            return;
    }
    const RECT area = IntersectRects(
        RECT { picture->offsetX + x1, picture->offsetY + y1, picture->offsetX + x2, picture->offsetY + y2 },
        RECT { base->offsetX, base->offsetY, base->offsetX + base->width, base->offsetY + base->height });
    if (area.left < area.right && area.top < area.bottom) {
        document->AddRegionUndo(base, area.left - base->offsetX, area.top - base->offsetY,
            area.right - base->offsetX, area.bottom - base->offsetY, res::IDS_UNDO_PASTE);
        layLightness(*picture, *base, selected ? selected->mask : nullptr, area);
    }
    if (document->selection)
        document->selection->Clear(true);
}

} // namespace engine
