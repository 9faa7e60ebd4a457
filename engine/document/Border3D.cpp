// The 3D pattern border: a pattern embossed along the blurred edge of a frame and shown where
// that edge is, for the entry point's frame layer and, as the decorative border, for the
// active layer itself.
#include "engine/core/EngineSettings.h"
#include "engine/core/ImportImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/BucketFill.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/EffectHelpers.h"
#include "engine/pixel/blur_iir.h"
#include "engine/pixel/bucket_fill.h"
#include "engine/pixel/bump_map.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/patterns.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <new>
#include <vector>

namespace engine {

namespace {

// Pixels closer than this to each other are shaded as one run: a few pixels more cost less than
// another start.
constexpr int kRunGap = 16;

// Whether eight pixels from `colour` (and `alpha`, when there is one) are all black and opaque.
bool hiddenEight(const std::uint8_t* colour, const std::uint8_t* alpha)
{
    std::uint64_t words[3];
    std::memcpy(words, colour, sizeof words);
    if (words[0] | words[1] | words[2])
        return false;
    if (!alpha)
        return true;
    std::uint64_t opacity;
    std::memcpy(&opacity, alpha, sizeof opacity);
    return opacity == ~std::uint64_t(0);
}

// For each row of the border, the columns where the edge picture is anything but black and
// opaque; empty when the two pictures do not lie over each other pixel for pixel.
std::vector<std::vector<ColumnRun>> edgeRuns(const CDibImage& edges, const CDibImage& border)
{
    std::vector<std::vector<ColumnRun>> runs;
    if (edges.width != border.width || edges.height != border.height || edges.offsetX != border.offsetX
        || edges.offsetY != border.offsetY || edges.bitsPerPixel != 24 || !edges.PixelsAddressable())
        return runs;
    const int w = edges.width;
    runs.resize(std::size_t(edges.height));
    for (int y = 0; y < edges.height; ++y) {
        const std::uint8_t* colour = edges.GetPixelAddress(0, y);
        const std::uint8_t* alpha = edges.alpha ? edges.alpha + std::size_t(y) * w : nullptr;
        std::vector<ColumnRun>& row = runs[std::size_t(y)];
        for (int x = 0; x < w; ++x) {
            // Most of the edge picture is hidden: eight hidden pixels are passed over at a time.
            while (x + 8 <= w && hiddenEight(colour + 3 * x, alpha ? alpha + x : nullptr))
                x += 8;
            if (x >= w)
                break;
            if ((alpha && alpha[x] != 255) || colour[3 * x] || colour[3 * x + 1] || colour[3 * x + 2]) {
                if (!row.empty() && x - row.back().end < kRunGap)
                    row.back().end = x + 1;
                else
                    row.push_back({ x, x + 1 });
            }
        }
    }
    return runs;
}

// Whether a fill of all of `image`, opaque and in the normal mode, lands as the fill itself:
// no colour component is switched off, no transparency is locked and quick paint masks nothing.
// Then the fill is written straight into the layer instead of blended over it.
bool fillsPlainly(CImageDoc* document, CDibImage* image)
{
    int affect[4];
    GetAffectMask(image, document, affect);
    return image->PixelsAddressable() && std::all_of(affect, affect + 4, [](int on) { return on == 1; })
        && ReadPaintColorMask().type == 0;
}

// Whether every colour byte of `image` is zero: a black fill with its transparency locked would
// change nothing.
bool colourAllZero(const CDibImage* image)
{
    ImagePlanes planes;
    if (!GetImagePlanes(image, &planes))
        return false;
    const std::size_t rowBytes = std::size_t(planes.width) * std::size_t(planes.bytes);
    for (int y = 0; y < planes.height; ++y) {
        const std::uint8_t* row = planes.topRow + y * planes.rowStep;
        std::uint8_t any = 0;
        for (std::size_t i = 0; i < rowBytes; ++i)
            any |= row[i];
        if (any)
            return false;
    }
    return true;
}

} // namespace

bool CImageDoc::Border3D(int width, int patternIndex)
{
    CDibImage* active = GetActiveImage();
    // The border's layers are as large as the grown canvas: a width that no layer may hold is
    // refused before anything is allocated, instead of minutes of work on gigabytes.
    if (!active || !selection || !UsableMargin(width, active->width, active->height)
        || !LayerSizeAllowed(active->width + 2LL * width + 2, active->height + 2LL * width + 2))
        return false;
    ResizeCanvas(active->width + 2 * width + 2, active->height + 2 * width + 2, canvasWidth, canvasHeight,
        kAnchorCenter, kEffectWhite);
    const int w2 = GetActiveImage()->width, h2 = GetActiveImage()->height;
    CSprite* frame = AddFrameLayer(this, w2, h2, 1, 0);
    PatternEntry* pattern = GetPatternAt(ThePatternList(), patternIndex);
    if (!pattern || !pattern->image)
        return false;
    UndoGroupScope group(*this, res::IDS_EFFECT_3D_BORDER);
    applyBorder3D(frame, width, pattern->image.get());
    return true;
}

void CImageDoc::applyBorder3D(CSprite* reference, int width, CDibImage* pattern)
{
    std::unique_ptr<CSprite> duplicate(reference->Duplicate(false));
    const int w = canvasWidth, h = canvasHeight;
    CSprite* border = AddEffectLayer(this, w, h, 255, LoadResCString(res::IDS_EFFECT_3D_BORDER), 1, POINT {});
    CSprite* ground = AddEffectLayer(this, w, h, -1, LoadResCString(res::IDS_BORDER_BACKGROUND), 2, POINT {});
    CDibImage* patterned = border->GetImage();

    SavedColours colours;
    EngineSettings& settings = GetEngineSettings();
    SelectionStash stash(*this, reference);
    selection->Clear(true);
    settings.backgroundColor = kEffectWhite;
    if (fillsPlainly(this, ground->GetImage()))
        ground->GetImage()->FillColor(kEffectWhite);
    else
        FillSelection(ground->GetImage(), kFillKindBackground);
    // The reference's shape in black, blurred over white: the relief of the border.
    if (!colourAllZero(reference->GetImage())) {
        reference->lockTransparency = 1;
        settings.foregroundColor = 0;
        FillSelection(reference->GetImage(), kFillKindForeground);
    }
    reference->lockTransparency = 0;
    GaussianBlurIIR(this, reference->GetImage(), width, width);
    SetImageVisible(*patterned, false);
    const std::list<CSprite*> pair { reference, ground };
    CSprite* relief = MergeLayers(&pair, 1);
    if (!relief)
        throw std::bad_alloc();
    DetectEdgesSobel(this, relief->GetImage(), 2.0, 1, 1);
    // The edge picture is only read once more, by the paste of its lightness: a copy of the
    // picture serves, no layer around it.
    std::unique_ptr<CDibImage> edges(new CDibImage(*relief->GetImage(), true));
    if (!edges->dib)
        throw std::bad_alloc();
    GaussianBlurIIR(this, relief->GetImage(), width, width);
    // The pattern, embossed along the relief.
    selection->SelectAll();
    if (fillsPlainly(this, patterned)) {
        PixelRegion whole;
        PixelRegionInit(&whole, patterned, 0, 0, patterned->width, patterned->height, true);
        FillRegion(&whole, nullptr, nullptr, pattern, 0, 0, patterned->alpha != nullptr, kFillPattern);
    } else {
        BucketFillParams fill;
        fill.document = this;
        fill.image = patterned;
        fill.fillMode = kFillPattern;
        fill.opacity = 100.0;
        fill.pattern = pattern;
        BucketFill(fill);
    }
    BumpMapSettings.azimuth = 110.0;
    BumpMapSettings.elevation = 45.0;
    BumpMapSettings.depth = 4;
    BumpMapSettings.invert = 0;
    // Where the edge picture is black and opaque the mask below hides the border: those pixels
    // are not shaded.
    const std::vector<std::vector<ColumnRun>> shown = edgeRuns(*edges, *patterned);
    if (shown.empty())
        BumpMap(patterned, this, relief->GetImage(), 1);
    else
        BumpMapRuns(patterned, relief->GetImage(), shown);
    // Shown only where the edge picture is light.
    border->AddMask(border->NewMask(2));
    selection->SelectAll();
    PasteLightnessInto(this, edges.get(), border->mask);
    border->RemoveMask(0);
    SetImageVisible(*relief->GetImage(), false);
    SetImageVisible(*border->GetImage(), true);
    edges.reset();
    AddLayer(duplicate.get(), 1);
    duplicate.release();
    if (stash.Made())
        stash.Release();
    SetActiveLayer(border);
}

void CImageDoc::DecorativeBorder(int width)
{
    SetViewMode(kViewEdit);
    CDibImage* active = GetActiveImage();
    if (!active || !selection)
        return;
    PatternEntry* pattern = GetPatternAt(ThePatternList(), CurrentPatternIndex());
    if (!pattern || !pattern->image) {
        platform::MessageBox(LoadResCString(res::IDS_NO_PATTERN));
        return;
    }
    UndoGroupScope group(*this, res::IDS_EFFECT_3D_BORDER);
    applyBorder3D(activeLayer, width, pattern->image.get());
    InvalidateChannelPreviews();
}

} // namespace engine
