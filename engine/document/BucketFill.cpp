// The bucket fill: works out the fill pixel and the area, records the undo step and lays the
// colour or pattern on the layer image.
#include "engine/document/BucketFill.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/fuzzy_select.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

#include <memory>

namespace engine {

namespace {

void colourToPixel(const CDibImage* image, std::int32_t colour, std::uint8_t* pixel)
{
    const auto c = static_cast<std::uint32_t>(colour);
    const std::uint8_t bgr[3] { std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16) };
    CImageDoc::ColorToPixel(image, bgr, pixel, 0);
}

} // namespace

void BucketFill(BucketFillParams p)
{
    CImageDoc* document = p.document;
    CDibImage* image = p.image;
    if (!document || !image || !image->PixelsAddressable())
        return;
    std::uint8_t pixel[4] {};
    switch (p.fillMode) {
    case kFillForeground:
        CImageDoc::ForegroundColorToPixel(image, pixel);
        break;
    case kFillBackground:
        CImageDoc::BackgroundColorToPixel(image, pixel);
        break;
    case kFillColor:
        colourToPixel(image, p.colour, pixel);
        break;
    case kFillPattern:
        if (!p.pattern) {
            platform::MessageBox(LoadResCString(res::IDS_NO_PATTERN));
            return;
        }
        break;
    case kFillClear:
        if (image->bitsPerPixel <= 8) {
            platform::MessageBox(LoadResCString(res::IDS_NOT_SUPPORTED));
            return;
        }
        if (!image->alpha && !image->CreateAlpha(255))
            return;
        break;
    default:
        return;
    }

    int x1 = 0, y1 = 0, x2 = image->width, y2 = image->height;
    const bool selected = image->GetSelectionBounds(document, &x1, &y1, &x2, &y2);
    FillMask mask;
    std::unique_ptr<CChannel> found; // a region computed here goes with the call
    const bool editing = document->viewMode == kViewEdit;
    if (p.searchRegion && editing) {
        const int sx = static_cast<int>(p.x), sy = static_cast<int>(p.y);
        if (sx < 0 || sy < 0 || sx >= image->width || sy >= image->height)
            return;
        if (document->floatingLayer)
            x1 = 0, y1 = 0, x2 = image->width, y2 = image->height;
        const bool whole = !selected || document->floatingLayer;
        if (image->GetAlpha(sx, sy) != 0) {
            found.reset(whole
                    ? FuzzySelect(document, image, p.antialias, int(p.threshold), sx, sy, false)
                    : FuzzySelectInRect(document, image, p.antialias, int(p.threshold), sx, sy, x1, y1, x2, y2, false));
        } else {
            found.reset(whole ? TransparentAreaMask(image, p.antialias, p.threshold, document)
                              : TransparentAreaMaskInRect(image, p.antialias, p.threshold, document, x1, y1, x2, y2));
            p.byAlpha = 1;
        }
        if (!found)
            return;
        mask.channel = found.get();
    } else if (editing) {
        if (p.region) {
            if (!p.region->Bounds(&x1, &y1, &x2, &y2))
                return; // an empty region fills nothing
            mask.channel = p.region;
        }
    } else if (selected) {
        mask.channel = document->selection;
        mask.offsetX = image->offsetX, mask.offsetY = image->offsetY;
    }

    const platform::RECT area { x1, y1, x2, y2 };
    if (p.fillMode == kFillClear) {
        // The selection's shape holds for a clear as it holds for the colour fills, which the
        // paint core lays through it: a search region or the whole box stops at its edge.
        FillMask selection;
        CChannel* selected = GetPaintCoreServices().SelectionMask(document);
        if (selected && selected != mask.channel) {
            selection.channel = selected;
            selection.offsetX = image->offsetX, selection.offsetY = image->offsetY;
        }
        image->PushUndo(res::IDS_UNDO_CLEAR_FILL, true, platform::RECT {});
        ClearImageArea(image, area, mask, selection);
        image->InvalidateArea(x1, y1, x2 - x1, y2 - y1);
        return;
    }
    std::unique_ptr<TempBuf, void (*)(TempBuf*)> buffer(
        MakeFillBuffer(image, area, mask, pixel, p.pattern, p.fillMode), TempBufFree);
    if (!buffer)
        return;
    const PixelRegion fill = FillBufferRegion(buffer.get(), image->bitsPerPixel / 8);
    const int opacity = static_cast<int>(p.opacity * 255 * 0.01 + 0.5);
    // The fill goes through the paint core like a stroke: the selection, the component switches,
    // the transparency lock and quick paint's colour mask all hold for it.
    const PaintColorMask colorMask = ReadPaintColorMask();
    SetPaintColorMask(colorMask);
    ApplyRegionToImage(image, document, &fill, true, res::IDS_UNDO_FILL, opacity, p.paintMode, buffer->x, buffer->y,
        nullptr, colorMask.type);
    image->InvalidateArea(x1, y1, x2 - x1, y2 - y1);
}

void ColorizeRegion(CImageDoc* /*document*/, CDibImage* image, CChannel* channel, std::int32_t colour)
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!image || !channel || !image->PixelsAddressable() || !channel->Bounds(&x1, &y1, &x2, &y2))
        return;
    std::uint8_t pixel[4] {};
    colourToPixel(image, colour, pixel);
    FillMask mask;
    mask.channel = channel;
    FillImageArea(image, platform::RECT { x1, y1, x2, y2 }, mask, pixel, nullptr, kFillColor, 255, kPaintColor);
    image->InvalidateArea(x1, y1, x2 - x1, y2 - y1);
}

} // namespace engine
