// The filter commands of the image document: the frame that runs a filter on the edit target
// or on its selected part, the commands with fixed filters, and the one- and two-value
// dispatchers with Emboss and Bump Map.
#include "engine/document/FilterCommands.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/Levels.h"
#include "engine/pixel/blur_iir.h"
#include "engine/pixel/bump_map.h"
#include "engine/pixel/color_adjust.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace engine {

namespace {

// The hook is held in a function-local static and handed out by reference, so SetFilterCallHook
// can swap it in place and RunFilterCall sees the change on its next call. It starts empty, and an
// empty hook means the real filters run.
FilterCallHook& filterHook()
{
    static FilterCallHook hook;
    return hook;
}

// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. A value outside the range of int
// has no defined result, so callers must pass values that fit.
int whole(double value)
{
    return static_cast<int>(value);
}

// A label from its string with the bounds filled in, as the dialogs show it.
template <typename T> std::string rangeLabel(unsigned id, T low, T high)
{
    const std::string pattern = LoadResCString(id);
    char text[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format comes from a string resource, so the compiler cannot check it. Its two
    // conversions must match T: double for the real-valued labels, int or unsigned for the others.
    // A longer text is cut to 127 characters.
    std::snprintf(text, sizeof text, pattern.c_str(), low, high);
#pragma GCC diagnostic pop
    return text;
}

// A message id of 0 means the failure is not announced; filters that have no failure text rely on
// this.
void showFailure(unsigned message)
{
    if (message)
        platform::MessageBox(LoadResCString(message));
}

// The commands without a dialog.
struct FixedFilter {
    // The only key of the lookup, so it must be unique in the table and equal to the number that
    // the On... handler passes.
    unsigned command;
    FilterKind kind;
    // Undo label when the filter runs on the whole image; blendText is the label when its result
    // is blended back through a selection. In the table below only Blur has two different ones.
    unsigned wholeText;
    unsigned blendText;
    unsigned failure;
};
constexpr FixedFilter kFixedFilters[] = {
    { 32814, kFilterGrayScale, res::IDS_UNDO_BLACK_AND_WHITE, res::IDS_UNDO_BLACK_AND_WHITE, res::IDS_GRAYSCALE_FAILED },
    { 32807, kFilterInvert, res::IDS_UNDO_INVERT, res::IDS_UNDO_INVERT, res::IDS_NEGATE_FAILED },
    { 33013, kFilterSobelEdges, res::IDS_UNDO_FILTER, res::IDS_UNDO_FILTER, 0 },
    { 33017, kFilterBlur, res::IDS_UNDO_BLUR, res::IDS_UNDO_FILTER, res::IDS_BLUR_FAILED },
    { 33014, kFilterHorizontalEdges, res::IDS_UNDO_FILTER, res::IDS_UNDO_FILTER, res::IDS_HORIZONTAL_EDGES_FAILED },
    { 33015, kFilterVerticalEdges, res::IDS_UNDO_FILTER, res::IDS_UNDO_FILTER, res::IDS_VERTICAL_EDGES_FAILED },
    { 32853, kFilterMean, res::IDS_UNDO_FILTER, res::IDS_UNDO_FILTER, res::IDS_MEAN_FILTER_FAILED },
    { 43784, kFilterAutoContrast, res::IDS_UNDO_AUTO_CONTRAST, res::IDS_UNDO_AUTO_CONTRAST, res::IDS_AUTO_CONTRAST_FAILED },
    { 43696, kFilterEqualize, res::IDS_UNDO_EQUALIZE, res::IDS_UNDO_EQUALIZE, res::IDS_EQUALIZE_FAILED },
    { 43717, kFilterReduceNoise, res::IDS_UNDO_REDUCE_NOISE, res::IDS_UNDO_REDUCE_NOISE, res::IDS_REDUCE_NOISE_FAILED },
    { 43782, kFilterDespeckle, res::IDS_UNDO_DESPECKLE, res::IDS_UNDO_DESPECKLE, res::IDS_DESPECKLE_FAILED },
    { 8728, kFilterDesaturate, res::IDS_UNDO_DESATURATE, res::IDS_UNDO_DESATURATE, 0 },
};

// A dispatcher row: the title it answers to, the filter and its texts.
struct DispatchRow {
    // A string resource id. The lookup compares the loaded text, not the id, so a dialog must
    // carry the title loaded from this same resource for its filter to be found.
    unsigned title;
    FilterKind kind;
    unsigned text;
    unsigned failure;
};
constexpr DispatchRow kOneValueRows[] = {
    // The blur fails only short of working memory, before it has changed a pixel: said like the
    // other blurs' failures, with the step taken back.
    { res::IDS_TITLE_GAUSSIAN_BLUR, kFilterGaussianBlur, res::IDS_UNDO_GAUSSIAN_BLUR, res::IDS_BLUR_FAILED },
    { res::IDS_TITLE_SHARPEN, kFilterSharpen, res::IDS_UNDO_SHARPEN, res::IDS_SHARPEN_FAILED },
    { res::IDS_TITLE_UNSHARP_MASK, kFilterUnsharpMask, res::IDS_UNDO_UNSHARP_MASK, res::IDS_SHARPEN_FAILED },
    { res::IDS_TITLE_PINCH, kFilterPinch, res::IDS_UNDO_PINCH, res::IDS_PINCH_FAILED },
    { res::IDS_TITLE_SOLARIZE, kFilterSolarize, res::IDS_UNDO_SOLARIZE, res::IDS_SOLARIZE_FAILED },
    { res::IDS_TITLE_DETECT_EDGES, kFilterDetectEdges, res::IDS_UNDO_SHARPEN_EDGES, res::IDS_DETECT_EDGES_FAILED },
    { res::IDS_TITLE_CHARCOAL, kFilterCharcoal, res::IDS_UNDO_CHARCOAL, res::IDS_CHARCOAL_FAILED },
};
// The Emboss title here leads to kFilterEmbossEdges, which takes one height. The Emboss command
// with its own dialog goes through EmbossFilter to kFilterEmboss3D instead.
constexpr DispatchRow kTwoValueRows[] = {
    { res::IDS_TITLE_EMBOSS, kFilterEmbossEdges, res::IDS_UNDO_EMBOSS_EDGES, res::IDS_EMBOSS_EDGES_FAILED },
    { res::IDS_TITLE_TWIRL, kFilterTwirl, res::IDS_UNDO_TWIRL, res::IDS_TWIRL_FAILED },
    { res::IDS_TITLE_SMOOTH, kFilterSmooth, res::IDS_UNDO_SMOOTH, res::IDS_SMOOTH_FAILED },
    { res::IDS_TITLE_OIL_PAINT, kFilterOilPaint, res::IDS_UNDO_OIL_PAINT, res::IDS_OIL_PAINT_FAILED },
    { res::IDS_TITLE_MEDIAN, kFilterMedian, res::IDS_UNDO_MEDIAN, res::IDS_MEDIAN_FAILED },
    { res::IDS_TITLE_WAVE, kFilterWave, res::IDS_UNDO_WAVE, res::IDS_WAVE_FAILED },
    { res::IDS_TITLE_WATERCOLOR, kFilterWatercolor, res::IDS_UNDO_WATERCOLOR, res::IDS_WATERCOLOR_FAILED },
};

// Compares displayed titles, so if two rows of a table loaded the same text, the first would win.
// The returned row lies in a constant table and stays valid; nullptr makes the value dispatchers
// run nothing.
template <std::size_t N> const DispatchRow* findRow(const DispatchRow (&rows)[N], const std::string& title)
{
    for (const DispatchRow& row : rows)
        if (LoadResCString(row.title) == title)
            return &row;
    return nullptr;
}

} // namespace

// After the swap the parameter holds the former hook, which is returned so that the caller can put
// it back later. Passing an empty hook brings the real filters back.
FilterCallHook SetFilterCallHook(FilterCallHook hook)
{
    std::swap(filterHook(), hook);
    return hook;
}

int MotionBlurAngle(double degrees)
{
    // Reduced to one turn before it becomes a whole number: a typed angle of any size is a
    // direction, and no negative angle reaches the filter.
    if (!std::isfinite(degrees))
        return 0;
    // fmod keeps the sign of the angle, and the cast drops the fraction, so the result lies
    // between -359 and 359 before the next line lifts negative ones. For example 725 gives 5, -90
    // gives 270 and -30.7 gives 330.
    const int angle = static_cast<int>(std::fmod(degrees, 360.0));
    return angle < 0 ? angle + 360 : angle;
}

// True as soon as one of the first three flags is off on a 24-bit image. The fourth flag is not
// looked at, and images of other depths never count as locked, because the restoring code steps
// three bytes to a pixel.
bool LocksColourChannels(const CImageDoc& document, const CDibImage& image)
{
    const auto& editable = document.channelEditable;
    return image.bitsPerPixel == 24
        && !std::all_of(editable.begin(), editable.begin() + 3, [](std::uint8_t on) { return on; });
}

// Both images must be 24-bit, which RunFilterFrame ensures by asking LocksColourChannels first.
// The copy must have been taken before the filter ran. Only colour bytes are put back; the alpha
// plane stays as the filter left it.
void RestoreLockedChannels(const CImageDoc& document, CDibImage& image, CDibImage& before)
{
    const auto& editable = document.channelEditable;
    PixelRegion now, was;
    PixelRegionInit(&now, &image, 0, 0, image.width, image.height, true);
    PixelRegionInit(&was, &before, 0, 0, before.width, before.height, false);
    const RegionAccess to(now), from(was);
    // The common size is used so that neither image is read or written past its edge if the filter
    // changed the dimensions.
    const int width = std::min(image.width, before.width), height = std::min(image.height, before.height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* d = to.color(0, y);
        const std::uint8_t* s = from.color(0, y);
        if (!d || !s)
            continue;
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                if (!editable[static_cast<std::size_t>(k)])
                    d[x * 3 + k] = s[x * 3 + k];
    }
}

// Maps the general values a to d of the call onto the parameters of each filter, so their meaning
// depends on the kind. The result tells RunFilterFrame whether to keep the step. The document may
// be null: it is when a copy of the selected part is being filtered.
bool RunFilterCall(const FilterCall& call, CDibImage& image, CImageDoc* document)
{
    // A hook replaces the filter entirely and its answer is taken as the filter's own. It receives
    // the call and the image, but not the document.
    if (filterHook())
        return filterHook()(call, image);
    switch (call.kind) {
    case kFilterGrayScale: return image.GrayScale() != 0;
    case kFilterInvert: return image.Invert(nullptr, 0) != 0;
    // This filter gives no result to test, so it counts as done. Desaturate and Bump Map are
    // treated the same way, which is why their rows or texts carry failure id 0.
    case kFilterSobelEdges: DetectEdgesSobel(document, &image, 2.0, 1, 0); return true;
    case kFilterBlur: return image.Blur() != 0;
    case kFilterHorizontalEdges: return image.EnhanceHorizontalEdges() != 0;
    case kFilterVerticalEdges: return image.EnhanceVerticalEdges() != 0;
    case kFilterMean: return image.MeanFilter() != 0;
    case kFilterAutoContrast: return image.AutoContrast() != 0;
    case kFilterEqualize: return image.Equalize() != 0;
    case kFilterReduceNoise: return image.ReduceNoise() != 0;
    case kFilterDespeckle: return image.Despeckle() != 0;
    case kFilterDesaturate: DesaturateImage(&image); return true;
    case kFilterAddNoise: return image.AddNoise(whole(call.a), whole(call.b)) != 0;
    case kFilterMotionLinear: return image.MotionBlurLinear(whole(call.a), whole(call.b), 0) != 0;
    case kFilterMotionRadial: return image.MotionBlurRadial(whole(call.a), whole(call.b), 0) != 0;
    case kFilterMotionZoom: return image.MotionBlurZoom(whole(call.a), whole(call.b), 0) != 0;
    case kFilterGaussianBlur: return GaussianBlurIIR(document, &image, call.a, call.b);
    case kFilterSharpen: return image.Sharpen(whole(call.a)) != 0;
    case kFilterUnsharpMask: return image.UnsharpMask(call.a, call.b, call.c, call.d) != 0;
    case kFilterPinch: return image.Pinch(call.a, call.colour) != 0;
    case kFilterSolarize: return image.Solarize(call.a) != 0;
    case kFilterDetectEdges: return image.DetectEdges(whole(call.a)) != 0;
    case kFilterCharcoal: return image.CharcoalPaint(whole(call.a)) != 0;
    case kFilterEmbossEdges: return image.Emboss(whole(call.a)) != 0;
    case kFilterTwirl: return image.Twirl(call.a, call.colour) != 0;
    // The clamp comes before the conversion, since -1 turned into an unsigned value would become
    // an enormous radius.
    case kFilterSmooth: return image.Smooth(static_cast<unsigned>(std::max(0, whole(call.a)))) != 0;
    case kFilterOilPaint: return image.OilPaint(whole(call.a)) != 0;
    case kFilterMedian: return image.MedianFilter(static_cast<unsigned>(std::max(0, whole(call.a)))) != 0;
    case kFilterWave: return image.Wave(call.a, call.b, call.colour) != 0;
    case kFilterWatercolor: return image.Watercolor(static_cast<unsigned>(std::max(0, whole(call.a)))) != 0;
    case kFilterEmboss3D: return image.Emboss3D(whole(call.a), call.b, call.c, call.d) != 0;
    case kFilterBumpMap: BumpMap(&image, document, call.map, 0); return true;
    }
    // A kind without a case counts as a failure, so the frame takes the step back.
    return false;
}

// ---- the frame ----

bool CImageDoc::RunFilterFrame(const FilterRun& run)
{
    CDibImage* active = GetActiveImage();
    if (!active || !active->dib)
        return false;
    int left = 0, top = 0, right = 0, bottom = 0;
    active->GetSelectionBounds(this, &left, &top, &right, &bottom);
    // This decides between two routes. With a selection, a copy of its bounding box is filtered
    // and then blended back, and the blend records the undo step. Without one, the active image is
    // filtered in place, so its undo step has to be recorded before the filter touches it.
    const bool selected = !NothingSelected();
    std::unique_ptr<CDibImage> copy;
    CDibImage* working = active;
    OwnWork work(*this);
    if (selected) {
        copy = std::make_unique<CDibImage>();
        const RECT box { left, top, right, bottom };
        // Nothing has been changed or recorded yet when the copy fails, so leaving here needs no
        // step taken back.
        if (!active->CopyRect(*copy, &box, false)) {
            platform::MessageBox(LoadResCString(res::IDS_SELECTED_IMAGE_FAILED));
            return false;
        }
        working = copy.get();
    } else
        active->PushUndo(run.wholeText, true, RECT {});

    // A colour channel left out of editing in the channels window keeps its bytes: the filter
    // runs on the whole image, and those bytes are then put back as they were.
    std::unique_ptr<CDibImage> before;
    // Needed only on the in-place route, because the blend honours the channel flags by itself.
    // The copy has to be made before the filter overwrites the bytes it is meant to save.
    if (!selected && LocksColourChannels(*this, *active))
        before = std::make_unique<CDibImage>(*active, true);

    bool filtered = false;
    {
        // The inner scope ends the wait cursor before a failure message can be shown.
        const platform::WaitCursor wait;
        // The copy is filtered whole: the selection's bounds belong to the image it came from.
        filtered = RunFilterCall(run.call, *working, selected ? nullptr : this);
        if (filtered && selected)
            BlendBackThroughSelection(working, left, top, right - left, bottom - top, run.blendText);
        if (filtered && before)
            RestoreLockedChannels(*this, *active, *before);
    }
    // With a selection, a failed filter has spoiled only the copy, since the blend did not run.
    // Without one, the active image may be half changed and needs its former pixels back.
    if (!filtered) {
        // The step is dropped, not kept for redo: redoing it would bring the failed pixels back.
        work.TakeBack();
        showFailure(run.failureMessage);
        return false;
    }
    active->InvalidateArea(left, top, right - left, bottom - top);
    return true;
}

// The processed image holds just the rectangle: its pixel (0, 0) belongs at (x, y) of the active
// image. This form always blends in normal mode onto the active image.
void CImageDoc::BlendBackThroughSelection(CDibImage* processed, int x, int y, int width, int height, unsigned text)
{
    BlendBackThroughSelectionInto(*this, GetActiveImage(), processed, x, y, width, height, text, kPaintNormal);
}

// Blends a filtered rectangle onto any given image in any paint mode. Every check that can turn
// the call into a no-op comes before the undo push, so a refused blend leaves no empty step in the
// history. The caller gets no sign of a refusal.
void BlendBackThroughSelectionInto(
    CImageDoc& doc, CDibImage* active, CDibImage* processed, int x, int y, int width, int height, unsigned text,
    int paintMode)
{
    CChannel* selection = doc.selection;
    if (!active || !processed || !active->dib || !processed->dib)
        return;
    // Only colour onto colour combines here; grey and indexed edit targets are left alone.
    if (active->bitsPerPixel != 24 || processed->bitsPerPixel != 24)
        return;
    // The rectangle is cut to the image. With an image 200 wide, x 150 and width 80, the right
    // edge 230 becomes 200.
    int x0 = std::clamp(x, 0, active->width), y0 = std::clamp(y, 0, active->height);
    int x1 = std::clamp(x + width, 0, active->width), y1 = std::clamp(y + height, 0, active->height);
    // With no selection, or an empty one, the whole rectangle is blended without a mask.
    const bool masked = selection && selection->mask && !selection->IsEmpty();
    int px = 0, py = 0;
    if (masked) {
        // The mask is in canvas coordinates; outside the canvas nothing is selected.
        const int ox = active->offsetX, oy = active->offsetY;
        // A layer pixel plus the layer's offset is a canvas pixel, so the canvas begins at -ox in
        // layer coordinates. With ox = -15 and x0 = 0, the start moves to layer column 15 and px
        // becomes 15, so that the processed image is read from the matching column. With a mask
        // 100 wide, the right edge is limited to 115.
        const int cx0 = std::max(x0, -ox), cy0 = std::max(y0, -oy);
        x1 = std::min(x1, selection->mask->width - ox), y1 = std::min(y1, selection->mask->height - oy);
        px = cx0 - x0, py = cy0 - y0;
        x0 = cx0, y0 = cy0;
    }
    const int w = x1 - x0, h = y1 - y0;
    // If the processed image is too small for the rectangle, nothing is blended at all; it is not
    // cut down to fit.
    if (w <= 0 || h <= 0 || px + w > processed->width || py + h > processed->height)
        return;
    // The type tells CombineRegions which of the two images has an alpha plane, so it must follow
    // the actual planes: the outer test is on the processed image on top, the inner ones on the
    // active image below.
    const int type = processed->alpha ? (active->alpha ? kCombineAlphaAlpha : kCombineIntensityAlphaOnto)
                                      : (active->alpha ? kCombineOntoIntensityAlpha : kCombineIntensity);
    // Text 0 records no step here. The push uses the final, cut rectangle and must precede
    // CombineRegions, which overwrites those pixels.
    if (text)
        active->PushUndo(text, true, RECT { x0, y0, x1, y1 });
    // Channels switched off in the channels window are passed on as not affected, alpha included.
    // This is the selection route's counterpart to RestoreLockedChannels.
    const int affect[4] { doc.channelEditable[0], doc.channelEditable[1], doc.channelEditable[2],
        doc.channelEditable[3] };
    PixelRegion lower, upper, mask;
    PixelRegionInit(&lower, active, x0, y0, w, h, true);
    PixelRegionInit(&upper, processed, px, py, w, h, false);
    if (masked)
        PixelRegionInit(&mask, selection->mask, x0 + active->offsetX, y0 + active->offsetY, w, h, false);
    // The lower region is both input and destination, so the active image is changed in place. The
    // mask region was shifted by the layer's offset to line up with it.
    CombineRegions(&lower, &upper, &lower, masked ? &mask : nullptr, nullptr, 255, paintMode, affect, type);
}

// ---- the commands ----

namespace {

// Edit view mode and a text layer turned into pixels: what every filter command does first.
bool prepare(CImageDoc& doc)
{
    // The view mode is switched first, so that the raster check and the later GetActiveImage call
    // work in edit mode. On false the command must stop.
    doc.SetViewMode(kViewEdit);
    return doc.EnsureRasterLayer(true);
}

} // namespace

// The result says whether the command id belongs to this table, not whether the filter worked:
// true is returned even if the layer could not be prepared or the filter failed. RunFilterFrame
// reports failures itself.
bool CImageDoc::RunFixedFilterCommand(unsigned commandId)
{
    const FixedFilter* found = nullptr;
    for (const FixedFilter& each : kFixedFilters)
        if (each.command == commandId)
            found = &each;
    if (!found)
        return false;
    if (!prepare(*this))
        return true;
    FilterRun run;
    run.call.kind = found->kind;
    run.wholeText = found->wholeText, run.blendText = found->blendText, run.failureMessage = found->failure;
    RunFilterFrame(run);
    return true;
}

// These handlers ignore the result, so a number missing from kFixedFilters would make the command
// do nothing without a word.
void CImageDoc::OnBlackAndWhite() { RunFixedFilterCommand(32814); }
void CImageDoc::OnInvert() { RunFixedFilterCommand(32807); }
void CImageDoc::OnFindEdges() { RunFixedFilterCommand(33013); }
void CImageDoc::OnBlur() { RunFixedFilterCommand(33017); }
void CImageDoc::OnHorizontalEdges() { RunFixedFilterCommand(33014); }
void CImageDoc::OnVerticalEdges() { RunFixedFilterCommand(33015); }
void CImageDoc::OnMeanFilter() { RunFixedFilterCommand(32853); }
void CImageDoc::OnAutoContrast() { RunFixedFilterCommand(43784); }
void CImageDoc::OnEqualize() { RunFixedFilterCommand(43696); }
void CImageDoc::OnReduceNoise() { RunFixedFilterCommand(43717); }
void CImageDoc::OnDespeckle() { RunFixedFilterCommand(43782); }
void CImageDoc::OnDesaturate() { RunFixedFilterCommand(8728); }

// Goes around RunFilterFrame, so neither the filter hook nor the frame's blending and failure
// message take part here.
void CImageDoc::OnAutoLevels()
{
    if (!prepare(*this))
        return;
    // The stretch records its own undo step.
    const platform::WaitCursor wait;
    LevelsAutoApply(nullptr, GetActiveImage(), nullptr, nullptr);
}

// The layer is prepared before the dialog opens, so the switch to edit mode remains even when the
// dialog is cancelled. Without service windows no dialog can run and the command ends there.
void CImageDoc::OnAddNoise()
{
    if (!prepare(*this))
        return;
    CAddNoiseDlg dialog;
    ServiceWindows* windows = GetServiceWindows();
    if (!windows || !windows->RunAddNoiseDialog(*this, dialog))
        return;
    const ValueFilter filter = AddNoiseFilter(dialog);
    RunFilterFrame(FilterRun { filter.call, filter.undoText, filter.undoText, filter.failure });
}

void CImageDoc::OnMotionBlur()
{
    if (!prepare(*this))
        return;
    CMotionBlurDlg dialog;
    ServiceWindows* windows = GetServiceWindows();
    if (!windows || !windows->RunMotionBlurDialog(*this, dialog))
        return;
    const ValueFilter filter = MotionBlurFilter(dialog);
    RunFilterFrame(FilterRun { filter.call, filter.undoText, filter.undoText, filter.failure });
}

// ---- the value dispatchers ----

std::optional<ValueFilter> OneValueFilter(const COneValueFloatDlg& dialog)
{
    const DispatchRow* row = findRow(kOneValueRows, dialog.title);
    if (!row)
        return std::nullopt;
    const double value = dialog.value;
    ValueFilter filter { {}, row->text, row->failure };
    FilterCall& call = filter.call;
    call.kind = row->kind;
    // Set for every row, though among the one-value filters only Pinch reads it; of the two-value
    // ones, Twirl and Wave do.
    call.colour = GetEngineSettings().backgroundColor;
    call.a = value;
    // The Gaussian blur takes two values, and both get the one from the dialog. Unsharp Mask turns
    // its percentage and its 0 to 255 threshold into fractions: amount 50 becomes 0.5 and
    // threshold 51 becomes 0.2.
    if (row->kind == kFilterGaussianBlur)
        call.b = value;
    else if (row->kind == kFilterUnsharpMask)
        call.b = 1.0, call.c = dialog.amount * 0.01, call.d = dialog.threshold * (1.0 / 255);
    return filter;
}

std::optional<ValueFilter> TwoValueFilter(const CTwoValueDlg& dialog)
{
    const DispatchRow* row = findRow(kTwoValueRows, dialog.title);
    if (!row)
        return std::nullopt;
    ValueFilter filter { {}, row->text, row->failure };
    FilterCall& call = filter.call;
    call.kind = row->kind;
    call.colour = GetEngineSettings().backgroundColor;
    call.a = dialog.value1;
    // The dialog asks for the length first, but the filter takes the amplitude first. The starting
    // values 150 and 25 thus arrive as a = 25 and b = 150. For the other rows value2 is not used.
    if (row->kind == kFilterWave)
        call.a = dialog.value2, call.b = dialog.value1; // the amplitude first, then the wave length
    return filter;
}

ValueFilter AddNoiseFilter(const CAddNoiseDlg& dialog)
{
    return { { kFilterAddNoise, double(dialog.level), double(dialog.type) }, res::IDS_UNDO_NOISE,
        res::IDS_ADD_NOISE_FAILED };
}

// Type 0 is linear and 1 radial; any other value means zoom. All three receive the angle reduced
// by MotionBlurAngle in a and the distance in b.
ValueFilter MotionBlurFilter(const CMotionBlurDlg& dialog)
{
    const FilterKind kind
        = dialog.type == 0 ? kFilterMotionLinear : dialog.type == 1 ? kFilterMotionRadial : kFilterMotionZoom;
    return { { kind, double(MotionBlurAngle(dialog.angle)), double(dialog.distance) }, res::IDS_UNDO_MOTION_BLUR,
        res::IDS_BLUR_FAILED };
}

// Mode 0 packs the colour and the three relief values into a to d; any other mode gives a bump
// map. The colour survives the trip through double, which holds every 32-bit whole number exactly.
ValueFilter EmbossFilter(const CEmbossDlg& dialog)
{
    if (dialog.mode == 0)
        return { { kFilterEmboss3D, double(dialog.colour), double(dialog.angle), double(dialog.height),
                     double(dialog.depth) },
            res::IDS_UNDO_EMBOSS, res::IDS_EMBOSS_FAILED };
    ValueFilter filter { {}, res::IDS_UNDO_BUMP_MAP, 0 };
    filter.call.kind = kFilterBumpMap;
    // The call carries a bare pointer and does not own the map, so the clipboard image or the
    // dialog's image must stay alive until the filter has run. Source 0 passes no map.
    filter.call.map = dialog.source == 0 ? nullptr
        : dialog.source == 1             ? InternalClipboardImage().image
                                         : const_cast<CDibImage*>(dialog.map);
    return filter;
}

// The bump map call carries only the map, so angle, height, depth and inversion go into the shared
// BumpMapSettings. They stay there after the command until they are set again.
void SetBumpMapValues(const CEmbossDlg& dialog)
{
    BumpMapSettings.azimuth = dialog.angle;
    BumpMapSettings.elevation = dialog.height;
    BumpMapSettings.depth = dialog.depth;
    BumpMapSettings.invert = dialog.invert;
}

// Does not prepare the layer itself; the callers here do that beforehand. A title that matches no
// row makes the call do nothing.
void CImageDoc::RunOneValueFilter(const COneValueFloatDlg& dialog)
{
    if (const std::optional<ValueFilter> filter = OneValueFilter(dialog))
        RunFilterFrame(FilterRun { filter->call, filter->undoText, filter->undoText, filter->failure });
}

void CImageDoc::RunTwoValueFilter(const CTwoValueDlg& dialog)
{
    if (const std::optional<ValueFilter> filter = TwoValueFilter(dialog))
        RunFilterFrame(FilterRun { filter->call, filter->undoText, filter->undoText, filter->failure });
}

namespace {

// Shared path of the one-value commands: prepare the layer, fill the dialog, and run the filter
// only if the dialog was confirmed. The limits are just handed to the dialog; the filter path does
// not check them again.
void runOneValueCommand(CImageDoc& doc, unsigned title, float value, float low, float high, unsigned label)
{
    if (!prepare(doc))
        return;
    COneValueFloatDlg dialog;
    dialog.title = LoadResCString(title);
    dialog.value = value, dialog.minimum = low, dialog.maximum = high;
    // The bounds are printed from the single-precision values the dialog holds.
    dialog.label = rangeLabel(label, static_cast<double>(low), static_cast<double>(high));
    // Only Unsharp Mask uses the amount and threshold fields; OneValueFilter ignores them for the
    // other titles.
    if (title == res::IDS_TITLE_UNSHARP_MASK) {
        dialog.amount = 50, dialog.amountMinimum = 1, dialog.amountMaximum = 500;
        dialog.amountLabel = LoadResCString(res::IDS_LABEL_AMOUNT_PERCENT);
        dialog.threshold = 0, dialog.thresholdMinimum = 0, dialog.thresholdMaximum = 255;
        dialog.thresholdLabel = LoadResCString(res::IDS_LABEL_THRESHOLD);
    }
    ServiceWindows* windows = GetServiceWindows();
    if (windows && windows->RunOneValueDialog(doc, dialog))
        doc.RunOneValueFilter(dialog);
}

// The view mode is always switched, but a text layer is turned into pixels only when ensureRaster
// is set. The optional preset supplies the fields of the second value.
void runTwoValueCommand(CImageDoc& doc, bool ensureRaster, unsigned title, int value, int low, int high,
    const std::string& label, const CTwoValueDlg* second = nullptr)
{
    doc.SetViewMode(kViewEdit);
    if (ensureRaster && !doc.EnsureRasterLayer(true))
        return;
    CTwoValueDlg dialog;
    // The preset is copied first because it replaces the whole dialog; copied later, it would wipe
    // out the title and the first value set below.
    if (second)
        dialog = *second;
    dialog.title = LoadResCString(title);
    dialog.value1 = value, dialog.minimum1 = low, dialog.maximum1 = high;
    dialog.label1 = label;
    ServiceWindows* windows = GetServiceWindows();
    if (windows && windows->RunTwoValueDialog(doc, dialog))
        doc.RunTwoValueFilter(dialog);
}

} // namespace

void CImageDoc::OnGaussianBlur()
{
    runOneValueCommand(*this, res::IDS_TITLE_GAUSSIAN_BLUR, 1.0f, 0.1f, 250.0f, res::IDS_LABEL_RADIUS_REAL);
}
void CImageDoc::OnSharpen()
{
    runOneValueCommand(*this, res::IDS_TITLE_SHARPEN, 1.0f, 0.1f, 250.0f, res::IDS_LABEL_RADIUS_REAL);
}
void CImageDoc::OnUnsharpMask()
{
    runOneValueCommand(*this, res::IDS_TITLE_UNSHARP_MASK, 1.0f, 0.1f, 250.0f, res::IDS_LABEL_RADIUS_REAL);
}
void CImageDoc::OnSolarize()
{
    runOneValueCommand(*this, res::IDS_TITLE_SOLARIZE, 1.0f, 0.1f, 99.9f, res::IDS_LABEL_FACTOR);
}
void CImageDoc::OnPinch()
{
    runOneValueCommand(*this, res::IDS_TITLE_PINCH, 30.0f, -99.9f, 99.9f, res::IDS_LABEL_FACTOR);
}
void CImageDoc::OnDetectEdges()
{
    runOneValueCommand(*this, res::IDS_TITLE_DETECT_EDGES, 1.0f, 0.1f, 250.0f, res::IDS_LABEL_RADIUS_REAL);
}
void CImageDoc::OnCharcoal()
{
    runOneValueCommand(*this, res::IDS_TITLE_CHARCOAL, 1.0f, 0.1f, 250.0f, res::IDS_LABEL_RADIUS_REAL);
}

void CImageDoc::OnSmartSharpen()
{
    // No dialog; the edit mode is entered as for every pixel command, so that the layered
    // image is sharpened and not the optimize mode's copy.
    if (!prepare(*this))
        return;
    // Serves only as a carrier of values and is never shown. The title still matters, as it is
    // what makes OneValueFilter choose the Unsharp Mask row.
    COneValueFloatDlg dialog;
    dialog.title = LoadResCString(res::IDS_TITLE_UNSHARP_MASK);
    dialog.value = 50.0f, dialog.amount = 3, dialog.threshold = 3;
    RunOneValueFilter(dialog);
}

void CImageDoc::OnEmbossEdges()
{
    // The unsigned literals make rangeLabel pass unsigned values to the label's format, while the
    // other whole-number labels pass int.
    runTwoValueCommand(*this, true, res::IDS_TITLE_EMBOSS, 1, 1, 10, rangeLabel(res::IDS_LABEL_HEIGHT, 1u, 10u));
}
void CImageDoc::OnTwirl()
{
    runTwoValueCommand(*this, true, res::IDS_TITLE_TWIRL, 60, -999, 999, rangeLabel(res::IDS_LABEL_ANGLE, -999, 999));
}
void CImageDoc::OnSmooth()
{
    runTwoValueCommand(*this, true, res::IDS_TITLE_SMOOTH, 1, 1, 16, rangeLabel(res::IDS_LABEL_RADIUS, 1, 16));
}
void CImageDoc::OnOilPaint()
{
    runTwoValueCommand(*this, true, res::IDS_TITLE_OIL_PAINT, 1, 1, 10, rangeLabel(res::IDS_LABEL_RADIUS, 1, 10));
}
void CImageDoc::OnMedian()
{
    runTwoValueCommand(*this, false, res::IDS_TITLE_MEDIAN, 1, 1, 16, rangeLabel(res::IDS_LABEL_RADIUS, 1, 16));
}
void CImageDoc::OnWave()
{
    // Only the second value is filled in here; runTwoValueCommand adds the title and the wave
    // length.
    CTwoValueDlg second;
    second.value2 = 25, second.minimum2 = 1, second.maximum2 = 999;
    second.label2 = LoadResCString(res::IDS_LABEL_WAVE_AMPLITUDE);
    runTwoValueCommand(
        *this, true, res::IDS_TITLE_WAVE, 150, 1, 999, LoadResCString(res::IDS_LABEL_WAVE_LENGTH), &second);
}
void CImageDoc::OnWatercolor()
{
    runTwoValueCommand(*this, true, res::IDS_TITLE_WATERCOLOR, 2, 1, 10, rangeLabel(res::IDS_LABEL_AMOUNT, 1, 10));
}

// ---- Emboss and Bump Map ----

void CImageDoc::OnEmboss()
{
    if (!prepare(*this))
        return;
    CEmbossDlg dialog;
    // EmbossFilter reads the mode once the dialog has closed, and 0 selects the 3D emboss.
    dialog.mode = 0;
    ServiceWindows* windows = GetServiceWindows();
    if (!windows || !windows->RunEmbossDialog(*this, dialog))
        return;
    const ValueFilter filter = EmbossFilter(dialog);
    RunFilterFrame(FilterRun { filter.call, filter.undoText, filter.undoText, filter.failure });
}

void CImageDoc::OnBumpMap()
{
    if (!prepare(*this))
        return;
    CEmbossDlg dialog;
    dialog.mode = 1, dialog.angle = 135;
    ServiceWindows* windows = GetServiceWindows();
    if (!windows || !windows->RunEmbossDialog(*this, dialog))
        return;
    // Has to come before RunFilterFrame, since the filter call itself does not carry these values.
    SetBumpMapValues(dialog);
    const ValueFilter filter = EmbossFilter(dialog);
    // The undo step is named after the bump map for a whole image, but after the emboss when the
    // result is blended through a selection.
    RunFilterFrame(FilterRun { filter.call, filter.undoText, res::IDS_UNDO_EMBOSS, filter.failure });
}

} // namespace engine
