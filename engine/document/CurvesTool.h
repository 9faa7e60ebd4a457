// Curves on a layer: the dialog's record, its graph and channel handlers, the curves file through
// the record and the tool that picks colours on the view, previewed through an image map.
#pragma once

#include "engine/document/ImageMap.h"
#include "engine/pixel/curves.h"
#include "engine/pixel/tools.h"

#include <cstdint>
#include <string>

namespace engine {

// What CurvesUpdate redraws: the graph, the two halves of the bar under it, the bar beside it,
// and putting the bars on their windows.
enum CurvesUpdateFlags : int {
    kCurvesUpdateGraph = 1,
    kCurvesUpdateXBarCurve = 2,
    kCurvesUpdateXBarRamp = 4,
    kCurvesUpdateYBar = 8,
    kCurvesUpdateDraw = 16,
};
constexpr int kCurvesRedrawGraph = kCurvesUpdateGraph | kCurvesUpdateDraw; // 17
constexpr int kCurvesRedrawGraphAndBar = kCurvesRedrawGraph | kCurvesUpdateXBarCurve; // 19
constexpr int kCurvesRedrawGraphAndBars = kCurvesRedrawGraphAndBar | kCurvesUpdateYBar; // 27
constexpr int kCurvesRedrawAll = 255;

struct CurvesRecord : AdjustmentRecord {
    std::int32_t colour = 1;
    std::uint8_t preview = 1;
    CurvesState state;
    LookupTable* lut = nullptr; // owned
    // The dialog redraws its graph and bars through this; none without a dialog.
    void (*update)(CurvesRecord* record, int flags) = nullptr;
};

// The dialog's record, made once with every channel smooth.
CurvesRecord* CurvesDialogRecord();
// Every curve back to the identity on channel 0 (curve types keep theirs), nothing picked, the
// caller's view's active image as the layer, the table built, the graph redrawn.
CurvesRecord* CurvesToolInit(CImageObjectView* view, CDibImage* layer);
void CurvesUpdate(CurvesRecord* record, int flags);
// The channel list's choice.
void CurvesSetChannel(CurvesRecord* record, int choice);
// Paint, press and release on the graph, in graph coordinates.
void CurvesGraphEvent(CurvesRecord* record, const AdjustmentWidgetEvent& event);
// A drag on the graph.
void CurvesGraphMotion(CurvesRecord* record, const AdjustmentWidgetEvent& event);
// The current channel back to the identity.
void CurvesReset(CurvesRecord* record);
// "Unable to open file %s" or "Error in reading file %s" on failure, the curves unchanged.
bool CurvesLoadSave(CurvesRecord* record, bool load, const std::string& path);
void CurvesPreview(CurvesRecord* record);
void CurvesApply(CurvesRecord* record);
void CurvesCancelActive(CurvesRecord* record);

// The tool's callbacks on the view: a press picks the colour under the cursor on the document's
// active image (starting over on it when the tool was on another), motion keeps picking, and a
// release with Shift adds a point at that colour to the current channel, with Ctrl to all five.
void CurvesToolPress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);
void CurvesToolMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);
void CurvesToolRelease(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);

} // namespace engine
