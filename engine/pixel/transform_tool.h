// The transform frame shared by the rotate, scale and skew tools, and the three kinds that turn
// handle movements into their values and the frame's matrix.
#pragma once

#include "engine/pixel/geometry.h"
#include "engine/pixel/tools.h"
#include "engine/pixel/transform.h"

#include <cstdint>
#include <vector>

namespace engine {

enum TransformStep : int {
    kTransformStepInit = 0,
    kTransformStepMotion = 1,
    kTransformStepRecalc = 2,
    kTransformStepFinish = 3, // returns the resampled result
};

enum TransformHandle : int {
    kTransformHandleNone = 0, // 1 to 4: the corners (x1, y1), (x2, y1), (x1, y2), (x2, y2)
    kTransformHandleCentre = 5,
};

using TransformStepFunc = TransformBuffer* (*)(ToolRecord* tool, CImageObjectView* view, int step);

// The option panel of the running kind (rotate, scale or skew), which the editor's tool-options
// window holds; the kinds report their frame to it while it changes. Without such a window every
// report is dropped.
class TransformPanelHost {
public:
    virtual ~TransformPanelHost() = default;
    // The kind's panel is shown unless a transform panel is current already; the current panel
    // then acts on this tool in this view.
    virtual void ShowTransformPanel(ToolRecord* /*tool*/, CImageObjectView* /*view*/) { }
    // The current panel's reset, sent once while it stays current.
    virtual void ResetTransformPanel() { }
    // The rotate panel's centre, angle (degrees) and the centre's largest values.
    virtual void SetRotateParams(int /*x*/, int /*y*/, double /*degrees*/, int /*xMaximum*/, int /*yMaximum*/) { }
    // The scale panel's frame and new frame (left, top, right, bottom) and the edited document.
    virtual void SetScaleParams(const double* /*frame*/, const double* /*newFrame*/, CImageDoc* /*document*/) { }
    // 1 while the frame has nothing new to apply: the panel's apply button is off.
    virtual void LockTransformApply(int /*flag*/) { }
    // The tool is going: no panel is current or acts on it any more.
    virtual void ForgetTransformPanel(ToolRecord* /*tool*/) { }
};

// The private record of a transform tool. Positions are canvas coordinates.
struct TransformCore {
    DrawCore* drawCore = nullptr;
    std::int32_t startX = 0, startY = 0;
    std::int32_t currentX = 0, currentY = 0;
    std::int32_t lastX = 0, lastY = 0;
    std::uint32_t state = 0; // key flags of the last motion event
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0; // the untransformed frame
    std::int32_t centreX = 0, centreY = 0;
    double corners[4][2] = {}; // the frame's corners through the matrix
    double centre[2] = {};
    std::int32_t clientCorners[4][2] = {};
    std::int32_t clientCentre[2] = {};
    Matrix3 matrix {};
    // Rotate: angle, free angle (radians), centre x, y. Scale: new x1, y1, x2, y2. Skew: corners
    // (x, y) 0 to 3.
    double values[8] = {};
    TransformBuffer* cutBuffer = nullptr;
    TransformStepFunc step = nullptr;
    std::int32_t handle = kTransformHandleNone;
    std::uint8_t interactive = 0;
    std::uint8_t buttonDown = 0;
    // Guide lines, four doubles each (both ends), untransformed and through the matrix.
    std::vector<double> guides;
    std::vector<double> transformedGuides;
};

TransformCore* GetTransformCore(ToolRecord* tool);

// A tool record of the type with a zeroed core and its draw core; the identity matrix.
ToolRecord* TransformToolNew(int type, bool interactive);
// Releases the core (its draw core, cut buffer and guides); the record stays the caller's.
void TransformToolFree(ToolRecord* tool);
// The frame from the cut buffer or, without one, the edited image's selection bounds on the
// canvas; the centre and, with guide lines on, the guides.
void TransformToolBounds(ToolRecord* tool);
void TransformToolSetupGuides(TransformCore* core);
// The bounds, then the kind's recalc.
void TransformToolRecalc(ToolRecord* tool, CImageObjectView* view);
// The corners, the rotate kind's centre and the guides through the matrix.
void TransformToolTransformFrame(ToolRecord* tool);

ToolRecord* RotateToolNew();
ToolRecord* ScaleToolNew();
ToolRecord* SkewToolNew();
TransformBuffer* RotateToolStep(ToolRecord* tool, CImageObjectView* view, int step);
TransformBuffer* ScaleToolStep(ToolRecord* tool, CImageObjectView* view, int step);
TransformBuffer* SkewToolStep(ToolRecord* tool, CImageObjectView* view, int step);
void RotateToolSetAngle(double degrees, ToolRecord* tool);
void RotateToolSetCenter(int x, int y, ToolRecord* tool);
void ScaleToolSetSize(int width, int height, ToolRecord* tool);

} // namespace engine
