// The dark room's adjustments: each value change starts its kind on the active layer when no
// other kind is pending, and previews from the untouched pixels through the kind's image map.
#include "engine/dialogs/document/DarkRoomAdjustments.h"

#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorAdjustments.h"
#include "engine/document/DocumentEvents.h"
#include "engine/document/EffectHelpers.h"
#include "engine/document/ImageMap.h"
#include "engine/document/Levels.h"
#include "engine/document/PhotoCommands.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/res/resource.h"
#include "platform/profile.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Ten slider values drive four image-map adjustments, at most one pending at a time. SetValue
// clamps and labels a value, asks Editable for a document, lets Activate start or keep the kind's
// record, and ApplyValue passes the amount to that record. Commit and Undo both end the pending
// record, clear active and document_, and reset the kind's controls. Most entry points call
// ForgetIfLayerGone first, so that a record whose layer has left the document is dropped before it
// is used. This table is indexed by DarkRoomValue, so its rows must keep that order.
constexpr DarkRoomAxis kAxes[kDarkRoomValueCount] = {
    { kDarkRoomColorBalance, -100, 100, 100 },
    { kDarkRoomColorBalance, -100, 100, 100 },
    { kDarkRoomColorBalance, -100, 100, 100 },
    { kDarkRoomBrightnessContrast, -127, 127, 127 },
    { kDarkRoomBrightnessContrast, -127, 127, 127 },
    { kDarkRoomHueSaturation, -180, 180, 180 },
    { kDarkRoomHueSaturation, -180, 180, 180 },
    { kDarkRoomHueSaturation, -180, 180, 180 },
    { kDarkRoomBacklighting, 0, 100, 0 },
    { kDarkRoomFillFlash, 0, 100, 0 },
};

// Puts the value in place of the first "%u" of a resource string. A string without that mark comes
// back unchanged, so a translation that lacks it shows no number but does no harm.
std::string formatted(unsigned id, int value)
{
    std::string text = LoadResCString(id);
    if (const auto at = text.find("%u"); at != std::string::npos)
        text.replace(at, 2, std::to_string(value));
    return text;
}

// Both kinds are gamma changes on one LevelsRecord, which Activate stores in records_[3] and
// records_[4] alike. That is why switching between them needs no commit.
bool levelsKind(int kind)
{
    return kind == kDarkRoomBacklighting || kind == kDarkRoomFillFlash;
}

// Whether the image is still one of the document's, in whichever view mode.
bool documentHolds(const CImageDoc& document, const CDibImage* image)
{
    // Null must be refused first: a document without an optimize image would otherwise match it in
    // the next test.
    if (!image)
        return false;
    if (image == document.optimizeImage.get())
        return true;
    for (const CSprite* layer : document.layers.layers)
        if (layer->image == image || (layer->mask && layer->mask->mask == image))
            return true;
    for (const CChannel* channel : document.savedChannels)
        if (channel->mask == image)
            return true;
    return false;
}

} // namespace

// An index outside the table gets the nearest row: -1 gives the cyan-red axis, 10 the fill flash
// axis.
const DarkRoomAxis& DarkRoomAxisOf(int value)
{
    return kAxes[std::clamp(value, 0, kDarkRoomValueCount - 1)];
}

DarkRoomAdjustments::DarkRoomAdjustments()
{
    interactive = platform::GetProfileInt("dark room", "interactive", 1) != 0;
    // Fills the labels and zeroes the values of all five kinds. No controlsReset can be installed
    // yet, so nobody is called back.
    for (int k = kDarkRoomColorBalance; k <= kDarkRoomFillFlash; ++k)
        ResetKind(k);
    // The listener captures this, so the destructor has to remove it before the object goes.
    closingListener_ = AddDocumentClosingListener([this](CImageDoc* document) { OnDocumentClosing(document); });
}

DarkRoomAdjustments::~DarkRoomAdjustments()
{
    RemoveDocumentClosingListener(closingListener_);
}

void DarkRoomAdjustments::OnDocumentClosing(CImageDoc* document)
{
    // Only the document that holds the pending adjustment matters; the closing of another one
    // leaves the adjustment as it is.
    if (document != document_ || active == kDarkRoomNone)
        return;
    // If the layer went before its document, the record is dropped here and Undo then finds
    // nothing active. Otherwise Undo puts the layer's pixels back while the document still exists.
    ForgetIfLayerGone();
    Undo();
    document_ = nullptr;
}

void DarkRoomAdjustments::ForgetIfLayerGone()
{
    // Compares pointers only and never reads through r->layer, since the image it names may
    // already be destroyed. A record without an image map has nothing to put back and is left
    // alone.
    AdjustmentRecord* r = Record(active);
    if (!r || !r->imageMap || (document_ && documentHolds(*document_, r->layer)))
        return;
    // The map would write its kept pixels back into the layer that went.
    ImageMapFree(r->imageMap);
    // Cleared so that the freed map is not taken for a live one the next time this record is
    // looked at.
    r->imageMap = nullptr;
    if (document_)
        document_->ReleaseRecordOfAdjustment();
    // The kind is kept aside and active cleared before ResetKind, because controlsReset runs code
    // of the bar: if that calls back into this class, it finds nothing pending.
    const int kind = active;
    active = kDarkRoomNone;
    document_ = nullptr;
    ResetKind(kind);
}

void DarkRoomAdjustments::CommitIfTargetChanged()
{
    // Record gives null for kDarkRoomNone, so with nothing pending this returns at once.
    const AdjustmentRecord* r = Record(active);
    if (!r || !DarkRoomTargetSource())
        return;
    const DarkRoomTarget now = DarkRoomTargetSource()();
    // Without a picture to work on, changes only move the controls and the adjustment stays.
    if (!now.document || (now.document == document_ && now.document->GetActiveImage() == r->layer))
        return;
    Commit();
}

// Returns an empty target unless there is a document, its layer could be made raster and it has an
// active image. The image is asked for last because EnsureRasterLayer may change what the layer
// holds. Callers need to test only the document.
DarkRoomTarget DarkRoomAdjustments::Editable()
{
    DarkRoomTarget where = DarkRoomTargetSource() ? DarkRoomTargetSource()() : DarkRoomTarget {};
    if (!where.document || !where.document->EnsureRasterLayer(true) || !where.document->GetActiveImage())
        return {};
    return where;
}

// A kind maps straight to its slot, and kDarkRoomNone (-1) gives null. Slots are not cleared when
// an adjustment ends, so a pointer here means something only while its kind is active.
AdjustmentRecord* DarkRoomAdjustments::Record(int kind) const
{
    return kind >= 0 && kind < static_cast<int>(records_.size()) ? records_[static_cast<std::size_t>(kind)] : nullptr;
}

// Resets only the controls, never the record or the pixels. Commit, Undo and ForgetIfLayerGone
// therefore call it after the adjustment has ended, and Activate uses it to clear the other levels
// kind while their shared record goes on.
void DarkRoomAdjustments::ResetKind(int kind)
{
    for (int v = 0; v < kDarkRoomValueCount; ++v) {
        if (kAxes[v].kind != kind)
            continue;
        values[static_cast<std::size_t>(v)] = 0;
        // At rest the two levels values show their names instead of a number; Label replaces the
        // name with the darker or lighter text once an amount is set.
        labels[static_cast<std::size_t>(v)] = v == kBacklightingAmount ? LoadResCString(res::IDS_BACKLIGHTING)
            : v == kFillFlashAmount                                     ? LoadResCString(res::IDS_FILL_FLASH)
                                                                        : "0";
    }
    if (kind == kDarkRoomColorBalance)
        preserveLuminosity = true;
    if (controlsReset)
        controlsReset(kind);
}

void DarkRoomAdjustments::Label(int value)
{
    const int amount = values[static_cast<std::size_t>(value)];
    labels[static_cast<std::size_t>(value)] = value == kBacklightingAmount ? formatted(res::IDS_DARKER_FORMAT, amount)
        : value == kFillFlashAmount ? formatted(res::IDS_LIGHTER_FORMAT, amount)
                                    : std::to_string(amount);
}

// On return the given kind is active and has a record, which ApplyValue and the range setters rely
// on when they cast the slot. The caller passes a target that Editable has accepted.
void DarkRoomAdjustments::Activate(int kind, const DarkRoomTarget& where)
{
    ForgetIfLayerGone();
    const bool sameFamily = active == kind || (levelsKind(kind) && levelsKind(active));
    // Commit leaves active at kDarkRoomNone, so the code below goes on to start the new kind. Each
    // change of family thus closes one undo step and opens another.
    if (active != kDarkRoomNone && !sameFamily)
        Commit();
    // With backlighting at 40 pending, setting fill flash to 20 zeroes the 40 and keeps the
    // record; ApplyValue then sets the gamma for 20 in its place. The two never add up.
    if (levelsKind(kind) && levelsKind(active) && active != kind) {
        // Backlighting and fill flash share one levels adjustment: the other one's amount goes.
        ResetKind(active);
        active = kind;
        return;
    }
    // Still active here means the same kind is pending, so its record takes the next value too.
    if (active != kDarkRoomNone)
        return;
    // One adjustment holds a layer at a time: a dialog's adjustment left open would put its
    // untouched pixels back over this one, or this one's over its own, when either ends.
    HaltOpenAdjustment();
    active = kind;
    // While busy is set, OnResetToolOptions does not commit. Without it, a reset raised during the
    // start would commit a kind that is already active but whose record is not yet stored.
    busy = 1;
    document_ = where.document;
    CDibImage* layer = where.document->GetActiveImage();
    switch (kind) {
    case kDarkRoomColorBalance: {
        ColorBalanceRecord* r = ColorBalanceStart(where.view, layer);
        // A new record knows nothing of the bar's settings, so preview mode, range and Preserve
        // Luminosity are handed over before the first value arrives.
        ColorBalanceSetPreview(r, interactive);
        ColorBalanceSetRange(balanceRange, r);
        ColorBalanceSetPreserveLuminosity(preserveLuminosity, r);
        records_[0] = r;
        break;
    }
    case kDarkRoomBrightnessContrast: {
        BrightnessContrastRecord* r = BrightnessContrastStart(where.view, layer);
        BrightnessContrastSetPreview(r, interactive);
        records_[1] = r;
        break;
    }
    case kDarkRoomHueSaturation: {
        HueSaturationRecord* r = HueSaturationStart(where.view, layer);
        HueSaturationSetPreview(r, interactive);
        HueSaturationSetRange(hueRange, r);
        records_[2] = r;
        break;
    }
    default: {
        // Interactive decides for the levels as for the others, so that no pixel changes
        // before Preview now while it is off.
        LevelsRecord* r = LevelsStart(where.view, layer);
        LevelsSetPreview(r, interactive);
        // Both slots get the one record, so that Record finds it whichever of the two kinds is
        // active later.
        records_[3] = records_[4] = r;
        break;
    }
    }
    busy = 0;
}

// Passes the stored, already clamped amount to the active record. Activate must have run for the
// value's kind first, as the casts are not checked.
void DarkRoomAdjustments::ApplyValue(int value)
{
    const int amount = values[static_cast<std::size_t>(value)];
    busy = 1;
    switch (value) {
    case kCyanRed: ColorBalanceSetCyanRed(amount, static_cast<ColorBalanceRecord*>(records_[0])); break;
    case kMagentaGreen: ColorBalanceSetMagentaGreen(amount, static_cast<ColorBalanceRecord*>(records_[0])); break;
    case kYellowBlue: ColorBalanceSetYellowBlue(amount, static_cast<ColorBalanceRecord*>(records_[0])); break;
    case kBrightness:
        BrightnessContrastSetBrightness(amount, static_cast<BrightnessContrastRecord*>(records_[1]));
        break;
    case kContrast: BrightnessContrastSetContrast(amount, static_cast<BrightnessContrastRecord*>(records_[1])); break;
    case kHue: HueSaturationSetHue(amount, static_cast<HueSaturationRecord*>(records_[2])); break;
    case kSaturation: HueSaturationSetSaturation(amount, static_cast<HueSaturationRecord*>(records_[2])); break;
    case kLuminosity: HueSaturationSetLightness(amount, static_cast<HueSaturationRecord*>(records_[2])); break;
    case kBacklightingAmount:
        LevelsSetGamma(BacklightingGamma(kBacklightingDarker, amount), static_cast<LevelsRecord*>(records_[3]));
        break;
    // Fill flash is the one value left. It differs from backlighting only in the direction given
    // to BacklightingGamma.
    default:
        LevelsSetGamma(BacklightingGamma(kFillFlashLighter, amount), static_cast<LevelsRecord*>(records_[4]));
        break;
    }
    busy = 0;
}

void DarkRoomAdjustments::SetValue(int value, int amount)
{
    ForgetIfLayerGone();
    if (value < 0 || value >= kDarkRoomValueCount)
        return;
    const DarkRoomAxis& axis = kAxes[value];
    // Must come before the value is stored: a commit resets its kind to 0 and would wipe out the
    // amount just entered.
    CommitIfTargetChanged();
    // For example, 150 on the cyan-red axis is stored as 100, and -5 for backlighting as 0.
    values[static_cast<std::size_t>(value)] = std::clamp(amount, axis.minimum, axis.maximum);
    Label(value);
    const DarkRoomTarget where = Editable();
    // The control has moved by now, but without an editable document no adjustment is started.
    if (!where.document)
        return;
    Activate(axis.kind, where);
    ApplyValue(value);
}

void DarkRoomAdjustments::Commit()
{
    ForgetIfLayerGone();
    // Kept because active is cleared before ResetKind needs the kind. With nothing pending the
    // switch returns, so a second Commit does nothing and calls no controlsReset.
    const int kind = active;
    AdjustmentRecord* r = Record(kind);
    switch (kind) {
    case kDarkRoomColorBalance: ColorBalanceApply(static_cast<ColorBalanceRecord*>(r)); break;
    case kDarkRoomBrightnessContrast: BrightnessContrastApply(static_cast<BrightnessContrastRecord*>(r)); break;
    case kDarkRoomHueSaturation: HueSaturationApply(static_cast<HueSaturationRecord*>(r)); break;
    case kDarkRoomBacklighting:
    case kDarkRoomFillFlash: LevelsApply(static_cast<LevelsRecord*>(r)); break;
    default: return;
    }
    active = kDarkRoomNone;
    document_ = nullptr;
    ResetKind(kind);
}

// The mirror of Commit: the same steps in the same order, with each kind's cancel in place of its
// apply.
void DarkRoomAdjustments::Undo()
{
    ForgetIfLayerGone();
    const int kind = active;
    AdjustmentRecord* r = Record(kind);
    switch (kind) {
    case kDarkRoomColorBalance: ColorBalanceCancel(static_cast<ColorBalanceRecord*>(r)); break;
    case kDarkRoomBrightnessContrast: BrightnessContrastCancel(static_cast<BrightnessContrastRecord*>(r)); break;
    case kDarkRoomHueSaturation: HueSaturationCancel(static_cast<HueSaturationRecord*>(r)); break;
    case kDarkRoomBacklighting:
    case kDarkRoomFillFlash: LevelsCancel(static_cast<LevelsRecord*>(r)); break;
    default: return;
    }
    active = kDarkRoomNone;
    document_ = nullptr;
    ResetKind(kind);
}

void DarkRoomAdjustments::PreviewNow()
{
    ForgetIfLayerGone();
    AdjustmentRecord* r = Record(active);
    // Keeps a tool-options reset that arrives during the preview from committing the adjustment
    // being shown.
    busy = 1;
    switch (active) {
    case kDarkRoomColorBalance: ColorBalancePreview(static_cast<ColorBalanceRecord*>(r)); break;
    case kDarkRoomBrightnessContrast: BrightnessContrastPreview(static_cast<BrightnessContrastRecord*>(r)); break;
    case kDarkRoomHueSaturation: HueSaturationPreview(static_cast<HueSaturationRecord*>(r)); break;
    case kDarkRoomBacklighting:
    case kDarkRoomFillFlash: LevelsPreview(static_cast<LevelsRecord*>(r)); break;
    default: break;
    }
    busy = 0;
}

void DarkRoomAdjustments::SetInteractive(bool on)
{
    ForgetIfLayerGone();
    // Kept for records started later, which read it in Activate; the pending one, if there is one,
    // is told below.
    interactive = on;
    AdjustmentRecord* r = Record(active);
    switch (active) {
    case kDarkRoomColorBalance: ColorBalanceSetPreview(static_cast<ColorBalanceRecord*>(r), on); break;
    case kDarkRoomBrightnessContrast: BrightnessContrastSetPreview(static_cast<BrightnessContrastRecord*>(r), on); break;
    case kDarkRoomHueSaturation: HueSaturationSetPreview(static_cast<HueSaturationRecord*>(r), on); break;
    case kDarkRoomBacklighting:
    case kDarkRoomFillFlash: LevelsSetPreview(static_cast<LevelsRecord*>(r), on); break;
    default: break;
    }
}

void DarkRoomAdjustments::SetBalanceRange(int range)
{
    ForgetIfLayerGone();
    CommitIfTargetChanged();
    // Stored even when no document can be edited, so that the next colour balance starts in the
    // chosen range.
    balanceRange = std::clamp(range, 0, 2);
    const DarkRoomTarget where = Editable();
    if (!where.document)
        return;
    if (active == kDarkRoomColorBalance) {
        // The pending balance goes on in the other range: the controls show what it holds there,
        // and Preserve Luminosity, which it applies to all three ranges, as it works.
        auto* r = static_cast<ColorBalanceRecord*>(records_[0]);
        ColorBalanceSetRange(balanceRange, r);
        // The record's own range is used as index, held to 0..2 because its value arrays have one
        // entry for each range.
        const int shown = std::clamp(r->range, 0, 2);
        ShowPending({ { kCyanRed, r->cyanRed[shown] }, { kMagentaGreen, r->magentaGreen[shown] },
            { kYellowBlue, r->yellowBlue[shown] } });
        preserveLuminosity = r->preserveLuminosity != 0;
        if (controlsReset)
            controlsReset(kDarkRoomColorBalance);
        return;
    }
    // No balance is pending, so the sliders start from 0 in the new range. Activate then commits a
    // pending adjustment of another family.
    ResetKind(kDarkRoomColorBalance);
    Activate(kDarkRoomColorBalance, where);
    ColorBalanceSetRange(balanceRange, static_cast<ColorBalanceRecord*>(records_[0]));
}

void DarkRoomAdjustments::SetHueRange(int range)
{
    ForgetIfLayerGone();
    CommitIfTargetChanged();
    // Kept like the balance range: a hue adjustment started later picks it up in Activate.
    hueRange = std::clamp(range, 0, kHueSaturationRanges - 1);
    const DarkRoomTarget where = Editable();
    if (!where.document)
        return;
    if (active == kDarkRoomHueSaturation) {
        // As for the balance: the pending change goes on, and the controls show its values in
        // the range chosen.
        auto* r = static_cast<HueSaturationRecord*>(records_[2]);
        HueSaturationSetRange(hueRange, r);
        const int shown = std::clamp(r->range, 0, kHueSaturationRanges - 1);
        ShowPending({ { kHue, r->hue[shown] }, { kSaturation, r->saturation[shown] },
            { kLuminosity, r->lightness[shown] } });
        if (controlsReset)
            controlsReset(kDarkRoomHueSaturation);
        return;
    }
    ResetKind(kDarkRoomHueSaturation);
    Activate(kDarkRoomHueSaturation, where);
    HueSaturationSetRange(hueRange, static_cast<HueSaturationRecord*>(records_[2]));
}

void DarkRoomAdjustments::ShowPending(std::initializer_list<std::pair<int, double>> held)
{
    for (const auto& [value, amount] : held) {
        const DarkRoomAxis& axis = kAxes[value];
        // Records hold fractions, controls whole numbers: 12.6 is shown as 13. Only the control is
        // rounded; the record keeps its own value.
        values[static_cast<std::size_t>(value)] = std::clamp(static_cast<int>(std::lround(amount)), axis.minimum, axis.maximum);
        Label(value);
    }
}

void DarkRoomAdjustments::SetPreserveLuminosity(bool on)
{
    ForgetIfLayerGone();
    CommitIfTargetChanged();
    const DarkRoomTarget where = Editable();
    if (!where.document)
        return;
    // Set after CommitIfTargetChanged, whose reset of a colour balance would turn it back on, and
    // before Activate, which hands it to a new record.
    preserveLuminosity = on;
    Activate(kDarkRoomColorBalance, where);
    ColorBalanceSetPreserveLuminosity(on, static_cast<ColorBalanceRecord*>(records_[0]));
}

void DarkRoomAdjustments::OnResetToolOptions()
{
    // Calls that come back while this class is starting, changing or previewing a record are
    // ignored; other callers end the pending adjustment.
    if (!busy)
        Commit();
}

bool DarkRoomAdjustments::BeforeCommand()
{
    // Committed before the target is checked, so the pending change is kept even when the command
    // cannot run.
    Commit();
    return Editable().document != nullptr;
}

void DarkRoomAdjustments::ApplyColorCast(const std::uint8_t sample[3])
{
    // The pending adjustment is made permanent first, as the bar's other buttons do: left
    // pending, its next preview or commit would start again from the picture before the cast.
    Commit();
    // Asks for the target directly and not through Editable, so no layer is made raster here;
    // without an active image nothing happens.
    const DarkRoomTarget where = DarkRoomTargetSource() ? DarkRoomTargetSource()() : DarkRoomTarget {};
    if (!where.document || !where.document->GetActiveImage())
        return;
    const platform::WaitCursor wait;
    // Lives to the end of the function, so that the steps LevelsAutoApply records fall inside the
    // group.
    UndoGroupScope group(*where.document, res::IDS_UNDO_COLOR_CAST);
    LevelsAutoApply(where.view, where.document->GetActiveImage(), sample, nullptr);
}

// Does not commit by itself: a pending adjustment has to be ended first, which is what
// BeforeCommand does.
void DarkRoomAdjustments::OldPhoto()
{
    const DarkRoomTarget where = Editable();
    if (!where.document)
        return;
    const platform::WaitCursor wait;
    ApplyOldPhoto(*where.document);
}

// Returned by reference so that the windows can assign to it. Until they do it is empty, and
// calling an empty std::function throws, hence the test before each call in this class.
std::function<DarkRoomTarget()>& DarkRoomTargetSource()
{
    static std::function<DarkRoomTarget()> source;
    return source;
}

// Made on the first call, which is when the profile and the label strings are read.
DarkRoomAdjustments& TheDarkRoom()
{
    static DarkRoomAdjustments adjustments;
    return adjustments;
}

} // namespace engine
