// The filter commands of the image document: which engine filter runs with which values, as a
// call that can be watched, and the frame that runs it on the selected part.
#pragma once

#include "engine/core/DibImage.h"
#include "engine/document/FilterDialogs.h"

#include <functional>
#include <memory>
#include <optional>

namespace engine {

enum FilterKind : int {
    kFilterGrayScale,
    kFilterInvert,
    kFilterSobelEdges,
    kFilterBlur,
    kFilterHorizontalEdges,
    kFilterVerticalEdges,
    kFilterMean,
    kFilterAutoContrast,
    kFilterEqualize,
    kFilterReduceNoise,
    kFilterDespeckle,
    kFilterDesaturate,
    kFilterAddNoise, // a level, b type
    kFilterMotionLinear, // a angle, b distance
    kFilterMotionRadial,
    kFilterMotionZoom,
    kFilterGaussianBlur, // a horizontal, b vertical radius
    kFilterSharpen, // a size
    kFilterUnsharpMask, // a radius, b sigma, c amount, d threshold
    kFilterPinch, // a factor, colour
    kFilterSolarize, // a percent
    kFilterDetectEdges, // a size
    kFilterCharcoal, // a size
    kFilterEmbossEdges, // a size
    kFilterTwirl, // a angle, colour
    kFilterSmooth, // a size
    kFilterOilPaint, // a radius
    kFilterMedian, // a size
    kFilterWave, // a amplitude, b wave length, colour
    kFilterWatercolor, // a size
    kFilterEmboss3D, // a keep colour, b direction, c elevation, d depth
    kFilterBumpMap, // map (null: the image itself)
};

// One filter run with its values, as the commands decide it.
struct FilterCall {
    FilterKind kind = kFilterBlur;
    double a = 0, b = 0, c = 0, d = 0;
    COLORREF colour = 0;
    CDibImage* map = nullptr;
};

// Runs the call on the image; true on success, and always for the filters that report nothing.
// The document is given to the filters that read its selection, or null.
bool RunFilterCall(const FilterCall& call, CDibImage& image, CImageDoc* document);

// Whether the document keeps colour channels of the image out of editing (the channels window),
// so that a filter must leave their bytes as they were.
bool LocksColourChannels(const CImageDoc& document, const CDibImage& image);
// Puts back, from the image as it was, the colour bytes of the channels that are not editable.
void RestoreLockedChannels(const CImageDoc& document, CDibImage& image, CDibImage& before);

// Stands in for RunFilterCall while installed (tests watch the calls through it); an empty
// hook restores the engine's filters. Returns the hook installed before.
using FilterCallHook = std::function<bool(const FilterCall& call, CDibImage& image)>;
FilterCallHook SetFilterCallHook(FilterCallHook hook);

// A Motion Blur angle in whole degrees within 0..359: truncated toward zero, then reduced.
int MotionBlurAngle(double degrees);

// The filter a value dialog's title chooses, with the dialog's values, its undo name and its
// failure message (0: none). The document's run and the dialogs' previews both take it from
// here, so the preview shows what OK gives.
struct ValueFilter {
    FilterCall call;
    unsigned undoText = 0;
    unsigned failure = 0;
};
std::optional<ValueFilter> OneValueFilter(const COneValueFloatDlg& dialog);
std::optional<ValueFilter> TwoValueFilter(const CTwoValueDlg& dialog);
// Add Noise and Motion Blur with the dialog's values; the blur's kind outside 0..2 counts as Zoom.
ValueFilter AddNoiseFilter(const CAddNoiseDlg& dialog);
ValueFilter MotionBlurFilter(const CMotionBlurDlg& dialog);
// Emboss (mode 0) or Bump Map (mode 1) with the dialog's values; the bump map's light and
// depth are process-wide, set by SetBumpMapValues before the map runs.
ValueFilter EmbossFilter(const CEmbossDlg& dialog);
void SetBumpMapValues(const CEmbossDlg& dialog);

} // namespace engine
