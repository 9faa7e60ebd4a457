// Text layers rendered from their text and font: a coverage mask through the font service
// (three times the size and averaged when antialiased), letters of the text colour through it,
// a hard shadow one pixel right and down and a soft, blurred shadow.
#include "engine/document/TextLayers.h"

#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/EffectHelpers.h"
#include "engine/document/Sprite.h"
#include "engine/document/TextDrawing.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"
#include "platform/codecdib.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

namespace engine {

namespace {

// Shared by all documents and not owned: nothing here deletes the editor, so whoever registers one
// must keep it alive until it is replaced.
std::atomic<TextLayerEditor*> g_textEditor { nullptr };

// Sets up a region and returns it by value. Callers pass `dirty` as true for regions that get
// written and false for those only read.
PixelRegion wholeRegion(CDibImage* image, int x, int y, int width, int height, bool dirty)
{
    PixelRegion region;
    PixelRegionInit(&region, image, x, y, width, height, dirty);
    return region;
}

// A 24-bit picture with alpha of the colour, its alpha taken from the mask.
std::unique_ptr<CDibImage> colourThroughMask(int width, int height, platform::COLORREF colour, CDibImage* mask,
    int offset)
{
    std::unique_ptr<CDibImage> made = NewLayerImage(width, height, 24, true);
    // With an offset, the first rows and columns are never coloured below, so the alpha has to
    // start at 0 for them to stay transparent.
    if (offset > 0 && !made->CreateAlpha(0))
        throw std::bad_alloc();
    const int w = width - offset, h = height - offset;
    if (w <= 0 || h <= 0)
        return made;
    // Bytes go in blue, green, red order. The alpha starts at full, so applying the mask leaves
    // exactly the mask's coverage in it.
    const std::uint8_t pixel[4] = { platform::GetBValue(colour), platform::GetGValue(colour),
        platform::GetRValue(colour), 255 };
    PixelRegion area = wholeRegion(made.get(), offset, offset, w, h, true);
    ColorRegion(&area, pixel);
    // The mask is read from its own corner while the target starts at the offset. With an offset
    // of 1, coverage at (4, 7) lands at (5, 8), and the mask's last row and column drop out.
    PixelRegion values = wholeRegion(mask, 0, 0, w, h, false);
    ApplyMaskToRegion(&area, &values, 255);
    return made;
}

} // namespace

// Returns the editor that was registered before, so a caller can put it back later.
TextLayerEditor* SetTextLayerEditor(TextLayerEditor* editor)
{
    return g_textEditor.exchange(editor);
}

TextLayerEditor* GetTextLayerEditor()
{
    return g_textEditor.load();
}

bool TextSettingsRenderInto(const CImageDoc& document)
{
    // While the text dialog is open for this document its answer alone decides, even if the active
    // layer is a text layer.
    if (const TextLayerEditor* editor = GetTextLayerEditor(); editor && editor->IsTextDialogOpen(document))
        return editor->TextDialogHasText(document);
    return document.activeLayer && document.activeLayer->kind == kLayerText;
}

bool MonochromeToCoverage(
    const std::uint8_t* pixels, int width, int height, int stride, int factor, PixelRegion* mask)
{
    // The picture holds one byte per pixel, so a stride below the width would make rows overlap.
    if (!pixels || !mask || factor < 1 || width <= 0 || height <= 0 || stride < width)
        return false;
    RegionAccess access(*mask);
    const int cells = factor * factor;
    // Only whole blocks count: the division drops leftover pixels at the right and bottom, and the
    // minimum keeps writes inside the mask.
    const int columns = std::min(mask->width, width / factor);
    const int rows = std::min(mask->height, height / factor);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* out = access.color(mask->x, mask->y + y);
        if (!out)
            continue;
        for (int x = 0; x < columns; ++x) {
            int black = 0;
            for (int sy = 0; sy < factor; ++sy) {
                const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y * factor + sy) * stride + x * factor;
                for (int sx = 0; sx < factor; ++sx)
                    black += row[sx] == 0;
            }
            // Coverage is the share of zero bytes in the block. With a factor of 3, 4 black pixels
            // of 9 give 4 * 255 / 9 = 113 and all 9 give 255; with a factor of 1 the result is
            // either 0 or 255.
            out[x * mask->bytes] = static_cast<std::uint8_t>(black * 255 / cells);
        }
    }
    return true;
}

int TextBoxLeft(const LogFont* font, int x, int left, int top, int right, int bottom, int alignment)
{
    (void)top, (void)bottom;
    // Text that is not turned by a positive escapement keeps x as it is, whatever its alignment.
    if (!font || font->escapement <= 0)
        return x;
    // Moves x left by half the box's width, or by all of it for alignment 2. For a box from 40 to
    // 100, x = 70 centred gives 40, and x = 100 with alignment 2 gives 40 as well.
    if (alignment == 1)
        return x - (right - left) / 2;
    if (alignment == 2)
        return left + x - right;
    return x;
}

// Draws the layer's text in black on a white byte picture the size of the box, enlarged when
// antialiased, and averages that down into the mask. The box is in canvas coordinates, while
// drawing happens relative to its top left corner. Unusable sizes, lack of memory and a failed
// draw all return false.
bool CImageDoc::RenderTextMask(CSprite* layer, PixelRegion* mask, int left, int top, int right, int bottom)
{
    TextEngine* engine = GetTextEngine();
    if (!layer || !mask || !engine)
        return false;
    const LogFont stored = LogFontFromBytes(layer->logFont.data());
    // A stored record may ask for anything; what no face can give is refused before any size
    // is multiplied.
    if (std::abs(static_cast<long long>(stored.height)) > kMaxTextFontPixels
        || std::abs(static_cast<long long>(stored.width)) > kMaxTextFontPixels)
        return false;
    // Three times the size in each direction gives nine samples for each mask pixel.
    const int f = layer->antialias ? 3 : 1;
    // Widened before subtracting, so extreme box values cannot overflow. The limits below apply to
    // the enlarged picture, so antialiased text meets the side limit at a third of the size.
    const long long width = (static_cast<long long>(right) - left) * f;
    const long long height = (static_cast<long long>(bottom) - top) * f;
    if (width <= 0 || height <= 0 || width > kMaxTextBitmapSide || height > kMaxTextBitmapSide
        || width * height > platform::kMaxPicturePixels)
        return false;

    TextDC dc;
    dc.font = stored;
    dc.font.height *= f;
    dc.font.width *= f;
    int x = 0, y = 0;
    // Turned text is placed by its anchor on the baseline. Other text starts at the box's top edge
    // with y = 0, and its alignment picks the left edge, the middle or the right edge for x.
    if (stored.escapement > 0) {
        // A stored anchor far off the box draws nothing there; held near it, it cannot
        // overflow once scaled.
        const long long reach = 4LL * kMaxTextBitmapSide;
        x = static_cast<int>(std::clamp<long long>(static_cast<long long>(layer->anchorX) - left, -reach, reach));
        y = static_cast<int>(std::clamp<long long>(static_cast<long long>(layer->anchorY) - top, -reach, reach));
        dc.align = kTextAlignBaseline;
    } else if (layer->alignment == 1) {
        x = (right - left) / 2;
        dc.align = kTextAlignCentre;
    } else if (layer->alignment == 2) {
        // The slant of italics takes up extra width, so the right edge moves in by that much: a
        // box 60 wide with an overhang of 3 gives 57, which becomes 171 once scaled by 3.
        x = (right - left) - ItalicOverhang(&stored, layer->text.c_str());
        dc.align = kTextAlignRight;
    }
    // The origin was worked out in mask pixels, while the font is already enlarged, so it has to
    // be scaled before drawing.
    x *= f;
    y *= f;

    std::vector<std::uint8_t> picture;
    try {
        // Starts all white, since MonochromeToCoverage counts zero bytes as covered; whatever the
        // text leaves untouched ends up with no coverage.
        picture.assign(static_cast<std::size_t>(width * height), 255);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int length = static_cast<int>(layer->text.size());
    // The enlarged font in the context is used on both paths, so the line step grows by the same
    // factor as the letters.
    if (stored.escapement > 0)
        DrawRotatedText(dc, &dc.font, layer->text.c_str(), length, x, y);
    else
        DrawTextLines(dc, layer->text.c_str(), length, x, y);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // The text-outs collected in the context reach the picture here. An outline is f wide, which
    // comes to one pixel after averaging.
    if (!engine->Draw(dc, picture.data(), w, h, w, layer->outlineOnly ? f : 0))
        return false;
    return MonochromeToCoverage(picture.data(), w, h, w, f, mask);
}

// Stores the finished letters in the layer and returns the soft shadow, which the caller must
// delete. Null is returned on failure but also when the layer has no soft shadow, so it does not
// tell the two apart. With `softShadowOnly` set and a soft shadow present, the layer's picture is
// left alone.
CDibImage* CImageDoc::RenderTextLayer(CSprite* layer, RECT box, bool softShadowOnly)
{
    if (!layer)
        return nullptr;
    // The blur spreads past the letters, so the box grows by the radius on each side: 100 by 20
    // with a radius of 5 becomes 110 by 30.
    if (layer->softShadow) {
        const int r = std::clamp(layer->softShadowRadius, 0, kMaxTextBitmapSide);
        box.left -= r, box.top -= r, box.right += r, box.bottom += r;
    }
    const int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0 || width > kMaxTextBitmapSide || height > kMaxTextBitmapSide
        || static_cast<long long>(width) * height > platform::kMaxPicturePixels)
        return nullptr;
    // This one mask shapes the letters, the hard shadow and, through a blurred copy, the soft
    // shadow.
    std::unique_ptr<CChannel> channel(NewSelectionMask(width, height, this));
    if (!channel || !channel->mask)
        return nullptr;
    PixelRegion maskRegion = wholeRegion(channel->mask, 0, 0, width, height, true);
    if (!RenderTextMask(layer, &maskRegion, box.left, box.top, box.right, box.bottom))
        return nullptr;

    std::unique_ptr<CDibImage> softShadow;
    if (layer->softShadow) {
        // Feathering works on a duplicate because the letters still need the sharp mask
        // afterwards.
        std::unique_ptr<CChannel> feathered(channel->Duplicate());
        const double radius = std::max(layer->softShadowRadius, 0);
        feathered->Feather(feathered.get(), radius, radius, kChannelReplace, 0, 0);
        // Strength sets the grey of the shadow: 0 gives 128, 50 gives 64 and 100 gives black.
        const int g = 128 - layer->softShadowStrength * 128 / 100;
        softShadow = colourThroughMask(width, height, platform::RGB(g, g, g), feathered->mask, 0);
        if (softShadowOnly)
            return softShadow.release();
    }

    std::unique_ptr<CDibImage> letters = colourThroughMask(width, height, layer->textColour, channel->mask, 0);
    std::unique_ptr<CDibImage> result;
    if (layer->hardShadow) {
        result = colourThroughMask(width, height, layer->hardShadowColour, channel->mask, 1);
        PixelRegion below = wholeRegion(result.get(), 0, 0, width, height, true);
        PixelRegion above = wholeRegion(letters.get(), 0, 0, width, height, false);
        const int affect[4] = { 1, 1, 1, 1 };
        // The letters are laid over the shadow and the result is written back into the shadow's
        // picture, limited by the text mask, so the shadow shows only where no letter covers it.
        if (!CombineRegions(&below, &above, &below, &maskRegion, nullptr, 255, 0, affect, kCombineAlphaAlpha))
            return nullptr;
    } else {
        result = std::move(letters);
    }
    result->document = this;
    result->layer = layer;
    result->offsetX = box.left;
    result->offsetY = box.top;
    // The old picture goes only after every step has succeeded, so an earlier return leaves the
    // layer with the one it had. From here on the layer owns the new picture.
    delete layer->textImage;
    layer->textImage = result.release();
    return softShadow.release();
}

namespace {

// Position and soft-shadow settings are not copied here; placeText sets the position.
void copyParams(CSprite* layer, const TextLayerParams& params)
{
    LogFontToBytes(params.font, layer->logFont.data());
    layer->SetText(params.text);
    layer->alignment = params.alignment;
    layer->textColour = params.colour;
    layer->outlineOnly = params.outlineOnly;
    layer->hardShadow = params.hardShadow;
    layer->hardShadowColour = params.hardShadowColour;
    layer->antialias = params.antialias;
}

// The box of the layer's text at (x, y), with the layer's box corner and anchor set from it.
RECT placeText(CSprite* layer, int x, int y)
{
    // Font, text and alignment are read from the layer, so copyParams must have run first.
    const LogFont font = LogFontFromBytes(layer->logFont.data());
    RECT box {};
    GetTextBounds(&box, &font, layer->text.c_str(), static_cast<int>(layer->text.size()), x, y, layer->alignment);
    layer->boxLeft = TextBoxLeft(&font, x, box.left, box.top, box.right, box.bottom, layer->alignment);
    layer->boxTop = y;
    layer->anchorX = x;
    layer->anchorY = y;
    return box;
}

// Whether the rendered letters cover any pixel: a text of spaces measures a box but shows nothing.
bool showsAnything(const CDibImage* image)
{
    // A picture without alpha counts as showing nothing, as does a missing one.
    if (!image || !image->alpha)
        return false;
    const std::size_t count = static_cast<std::size_t>(image->width) * image->height;
    return std::any_of(image->alpha, image->alpha + count, [](std::uint8_t a) { return a != 0; });
}

} // namespace

bool CImageDoc::AddTextLayer(const TextLayerParams& params)
{
    // Gluing a floating layer, clearing the selection and adding the layer all fall within this
    // group, so they can be undone together.
    UndoGroupScope group(*this, res::IDS_UNDO_TEXT);
    if (floatingLayer)
        floatingLayer->Glue();
    // Held by the unique pointer until AddLayer takes it, so each early return frees the layer.
    std::unique_ptr<CSprite> layer(CreateLayer(nullptr, LoadResText(res::IDS_TEXT_LAYER_NAME), 100, 0, this));
    layer->kind = kLayerText;
    copyParams(layer.get(), params);
    const RECT box = placeText(layer.get(), params.x, params.y);
    if (box.left >= box.right || box.top >= box.bottom)
        return false;
    // The soft-shadow picture is not shown by the layer; dropping it here keeps it from leaking.
    delete RenderTextLayer(layer.get(), box, false);
    if (!showsAnything(layer->textImage))
        return false;
    // The selection is cleared only once the text is known to show something; a text of spaces
    // leaves it as it was.
    if (selection && !NothingSelected()) {
        selection->Clear(true);
        ResetSelectionOutline();
    }
    AddLayer(layer.release(), -1);
    return true;
}

void CImageDoc::UpdateTextLayer(CSprite* layer, const TextLayerParams& params)
{
    if (!layer || layer->kind != kLayerText)
        return;
    // Has to come before copyParams, or the undo step would record the new values instead of the
    // old.
    AddLayerPropertiesUndo(layer, res::IDS_UNDO_TEXT);
    // The old rectangle is taken before the text changes. Both it and the new one are invalidated,
    // so no remains of the old text stay on screen when the new box is smaller or elsewhere.
    RECT before = layer->GetRect();
    InvalidateAreas(&before, nullptr);
    copyParams(layer, params);
    const RECT box = placeText(layer, params.x, params.y);
    delete RenderTextLayer(layer, box, false);
    RECT after = layer->GetRect();
    InvalidateAreas(&after, nullptr);
    layer->Activate();
}

void CImageDoc::OnEditText()
{
    TextLayerEditor* editor = GetTextLayerEditor();
    // OnUpdateEditText also confirms that there is an active layer, which the call below
    // dereferences.
    if (editor && OnUpdateEditText())
        editor->EditTextLayer(*this, *activeLayer);
}

bool CImageDoc::OnUpdateEditText() const
{
    const TextLayerEditor* editor = GetTextLayerEditor();
    // Editing is offered only in the edit view, on a text layer, and while no text dialog is
    // already open for this document.
    return editor && viewMode == kViewEdit && activeLayer && activeLayer->kind == kLayerText
        && !editor->IsTextDialogOpen(*this);
}

} // namespace engine
