// The one-click and one-slider photo fixes: Old Photo, and the backlighting and fill flash
// gamma changes that a dialog drives through the dialog-less levels adjustment.
#pragma once

#include <string>

namespace engine {

class CImageDoc;
struct LevelsRecord;

// In one "Old Photo" undo group the edit target is desaturated, then darkened (brightness -20,
// contrast -40) and warmed in the shadows (cyan-red +30, yellow-blue -30), each its own step.
// Nothing happens, and no group is opened, without an edit target.
void ApplyOldPhoto(CImageDoc& document);

enum BacklightingMode : int {
    kBacklightingDarker = 0,
    kFillFlashLighter = 1,
};

// The gamma of an amount 0..100: backlighting darkens the midtones down to about 0.699,
// fill flash lightens them up to about 2.041; amount 0 keeps every level.
double BacklightingGamma(int mode, int amount);

// What the Backlighting dialog works on while it is open: the edit target previewed through the
// dialog-less levels adjustment. The command ends it with OK or Cancel once the dialog closes.
class BacklightingAdjustment {
public:
    BacklightingAdjustment(CImageDoc& document, int mode);
    ~BacklightingAdjustment(); // cancels when neither OK nor Cancel ran
    BacklightingAdjustment(const BacklightingAdjustment&) = delete;
    BacklightingAdjustment& operator=(const BacklightingAdjustment&) = delete;

    int mode() const { return mode_; }
    int amount() const { return amount_; }
    // Previews the amount; one outside 0..100 is refused (false) and the last one stays.
    bool SetAmount(int amount);
    // The previewed change as one "Level" undo step.
    void Ok();
    // The edit target back as it was.
    void Cancel();

    std::string title; // empty: the dialog keeps its own caption
    std::string prompt;

private:
    int mode_;
    int amount_ = 0;
    LevelsRecord* levels_ = nullptr;
};

} // namespace engine
