// The Save Image dialog's picture.
#include "engine/dialogs/document/SaveImagePreview.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/SaveImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/res/resource.h"
#include "platform/saveformats.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace engine {

int SaveImageTargetDepth(int documentDepth, bool paletteOutput)
{
    return paletteOutput && documentDepth > 8 ? 8 : documentDepth;
}

namespace {

// The palette of the picture into the master palette: the source's own table, else its exact
// colours when they fit, else an adaptive palette of it. False when none could be made.
bool buildPalette(const CDibImage& image, platform::LOGPALETTE& master)
{
    if (image.GetBitCount() <= 8 && image.palette) {
        LOGPALETTE* own = CreateLogPalette(image.palette, 256);
        if (!own)
            return false;
        std::memcpy(&master, own, sizeof master);
        FreeIfSet(own);
        return master.palNumEntries > 0;
    }
    platform::LOGPALETTE built {};
    if (image.GetBitCount() != 24 || image.BuildExactPalette(&built, 256) == 0) {
        HPALETTE adaptive = CreateDibPalette(image.dib, &built, kPaletteOptimized, 256, 0);
        if (!adaptive)
            return false;
        platform::DeletePalette(adaptive);
    }
    if (built.palNumEntries == 0)
        return false;
    master = built;
    return true;
}

} // namespace

unsigned BuildSaveImagePreview(CImageDoc& document, const CDibImage& source, bool paletteOutput, bool transparency,
    platform::COLORREF matte, SaveImagePreview& out)
{
    out = {};
    auto working = std::make_unique<CDibImage>();
    working->CopyFrom(source);
    if (!working->HasDib())
        return res::IDS_PREVIEW_OPTIMIZED_FAILED;
    if (!working->alpha && transparency)
        working->MakeColorTransparent(0, matte, 0);

    platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
    if (!buildPalette(*working, master))
        return res::IDS_PALETTE_FAILED;
    if (transparency && paletteOutput)
        AddMatteColorToPalette(&document, matte, 256, &master);
    // The picture's palette is the one its colour table gets, matte included.
    working->Attach(working->Detach(), PaletteFromEntries(master.palPalEntry, master.palNumEntries));

    const int depth = SaveImageTargetDepth(document.bitsPerPixel, paletteOutput);
    HGLOBAL converted = ConvertDibDepth(working->dib, 0, depth, 0, kPaletteCustom, 0, &master);
    if (!converted)
        return res::IDS_PREVIEW_OPTIMIZED_FAILED;
    if (working->alpha)
        ApplyAlphaMatte(converted, static_cast<std::int32_t>(matte), working->alpha);
    HPALETTE palette = working->palette;
    working->palette = nullptr;
    if (!working->Attach(converted, palette))
        return res::IDS_PREVIEW_OPTIMIZED_FAILED;
    // A format that keeps no transparency at this depth (a palette TIFF) writes the picture as
    // matted here: its alpha is spent, so that the save does not flatten it a second time and the
    // preview shows what the file will hold.
    if (working->alpha
        && platform::AlphaOnSaveFor(GetEngineSettings().saveFormat, depth, transparency)
            == platform::AlphaOnSave::MatteOnBackground)
        working->FreeAlpha();

    if (transparency && working->alpha) {
        auto grid = std::make_unique<CDibImage>();
        if (!grid->Create(working->width, working->height, 24))
            return res::IDS_PREVIEW_OPTIMIZED_FAILED;
        grid->FillCheckerboard();
        working->CompositeOnto(*grid, 0, 0, working->width, working->height, 0, 0);
        out.shown = std::move(grid);
    } else {
        working->FreeAlpha();
    }
    out.working = std::move(working);
    return 0;
}

} // namespace engine
