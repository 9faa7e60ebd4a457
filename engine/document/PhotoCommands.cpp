// Old Photo, backlighting and fill flash: each a short run of the colour adjustments on the edit
// target, so the undo history names the steps the user would have made by hand.
#include "engine/document/PhotoCommands.h"

#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorAdjustments.h"
#include "engine/document/EffectHelpers.h"
#include "engine/document/ImageMap.h"
#include "engine/document/Levels.h"
#include "engine/document/ServiceWindows.h"
#include "engine/pixel/color_adjust.h"
#include "engine/res/resource.h"

#include <cmath>

namespace engine {

namespace {

constexpr int kOldPhotoBrightness = -20;
constexpr int kOldPhotoContrast = -40;
constexpr int kOldPhotoCyanRed = 30;
constexpr int kOldPhotoYellowBlue = -30;

void desaturateRegion(PixelRegion* source, PixelRegion* destination, void*)
{
    DesaturateRegion(source, destination);
}

// The image map limits the change to the selection, as every adjustment does.
void desaturateStep(CDibImage* target)
{
    ImageMap* map = ImageMapCreate(nullptr, target, res::IDS_UNDO_DESATURATE);
    ImageMapApply(map, desaturateRegion, nullptr);
    ImageMapCommit(map);
}

} // namespace

void ApplyOldPhoto(CImageDoc& document)
{
    // Also from the dark room's own button, which no command chain precedes.
    EndAdjustmentInProgress();
    // The layers are what the user edits; the optimize view's copy is thrown away on return.
    document.SetViewMode(kViewEdit);
    CDibImage* target = document.GetActiveImage();
    if (!target)
        return;
    UndoGroupScope group(document, res::IDS_UNDO_OLD_PHOTO);
    desaturateStep(target);

    BrightnessContrastRecord* contrast = BrightnessContrastStart(nullptr, target);
    BrightnessContrastSetPreview(contrast, false);
    BrightnessContrastSetBrightness(kOldPhotoBrightness, contrast);
    BrightnessContrastSetContrast(kOldPhotoContrast, contrast);
    BrightnessContrastApply(contrast);

    ColorBalanceRecord* balance = ColorBalanceStart(nullptr, target);
    ColorBalanceSetPreview(balance, false);
    ColorBalanceSetRange(kBalanceShadows, balance);
    ColorBalanceSetCyanRed(kOldPhotoCyanRed, balance);
    ColorBalanceSetYellowBlue(kOldPhotoYellowBlue, balance);
    ColorBalanceApply(balance);
}

double BacklightingGamma(int mode, int amount)
{
    const double a = amount;
    return mode == kFillFlashLighter ? std::log10(a + 10.0) : std::log10(10.0 - 0.05 * a);
}

BacklightingAdjustment::BacklightingAdjustment(CImageDoc& document, int mode)
    : mode_(mode)
{
    if (CDibImage* target = document.GetActiveImage())
        levels_ = LevelsStart(nullptr, target);
}

BacklightingAdjustment::~BacklightingAdjustment()
{
    Cancel();
}

bool BacklightingAdjustment::SetAmount(int amount)
{
    if (amount < 0 || amount > 100)
        return false;
    amount_ = amount;
    if (levels_)
        LevelsSetGamma(BacklightingGamma(mode_, amount), levels_);
    return true;
}

void BacklightingAdjustment::Ok()
{
    if (levels_)
        LevelsApply(levels_);
    levels_ = nullptr;
}

void BacklightingAdjustment::Cancel()
{
    if (levels_)
        LevelsCancel(levels_);
    levels_ = nullptr;
}

namespace {

void runBacklighting(CImageDoc& document, int mode)
{
    document.SetViewMode(kViewEdit);
    if (!document.GetActiveImage() || !document.EnsureRasterLayer(true))
        return;
    EndAdjustmentInProgress();
    BacklightingAdjustment adjustment(document, mode);
    if (mode == kFillFlashLighter) {
        adjustment.title = LoadResCString(res::IDS_FILL_FLASH);
        adjustment.prompt = LoadResCString(res::IDS_FILL_FLASH_PROMPT);
    } else {
        adjustment.prompt = LoadResCString(res::IDS_BACKLIGHTING_PROMPT);
    }
    ServiceWindows* windows = GetServiceWindows();
    if (windows && windows->RunBacklighting(adjustment))
        adjustment.Ok();
    else
        adjustment.Cancel();
}

} // namespace

void CImageDoc::OnOldPhoto()
{
    SetViewMode(kViewEdit);
    if (!EnsureRasterLayer(true))
        return;
    ApplyOldPhoto(*this);
}

void CImageDoc::OnBacklighting()
{
    runBacklighting(*this, kBacklightingDarker);
}

void CImageDoc::OnFillFlash()
{
    runBacklighting(*this, kFillFlashLighter);
}

} // namespace engine
