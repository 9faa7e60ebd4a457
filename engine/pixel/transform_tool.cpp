// The transform frame and the rotate, scale and skew kinds.
#include "engine/pixel/transform_tool.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/paint_core.h"
#include "platform/keystate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// Runs an interactive frame over a selection or cut-out pixels and turns it into a 3 x 3 matrix
// for rotating, scaling or skewing. Each kind keeps its parameters in the core's values array,
// whose layout differs per kind, and its recalculation rebuilds the matrix from them. The matrix
// then maps the frame's corners and guides, which the draw callback converts to client points. A
// pointer step changes the values and recalculates against the existing bounds, while an outside
// change measures the bounds again first. Bounds must be set before a kind's init step, which
// copies its starting values from them. The finish step resamples the cut buffer through the same
// matrix the frame shows.
constexpr double kPi = std::numbers::pi;
constexpr double kFifteenDegrees = 0.2617993877991494;
constexpr double kSevenAndAHalfDegrees = 0.1308996938995747;
// Radians times this give a count of fifteen-degree steps: a quarter turn, 1.5708, gives 6.
constexpr double kPerFifteenDegrees = 3.8197186342054885;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

// Draw callback handed to the draw core in TransformToolNew. It shows the corners and guides last
// computed by TransformToolTransformFrame and never computes the matrix itself, so a change to the
// values shows only after a recalculation.
void TransformToolDraw(DrawCore* drawCore, ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core || !core->interactive || !drawCore->view)
        return;
    // The client points are what a press picks its handle from, so they are kept even where
    // nothing can be drawn.
    PaintCoreServices& services = GetPaintCoreServices();
    for (int k = 0; k < 4; ++k)
        services.CanvasToClient(drawCore->view, core->corners[k][0], core->corners[k][1], &core->clientCorners[k][0],
            &core->clientCorners[k][1]);
    services.CanvasToClient(drawCore->view, core->centre[0], core->centre[1], &core->clientCentre[0],
        &core->clientCentre[1]);
    OutlineCanvas* canvas = drawCore->canvas;
    if (!canvas)
        return;
    const auto& c = core->clientCorners;
    // Corners are stored row by row (top left, top right, bottom left, bottom right), so the
    // outline visits 0, 1, 3, 2. Plain index order would draw two diagonals.
    canvas->Line(c[0][0], c[0][1], c[1][0], c[1][1]);
    canvas->Line(c[1][0], c[1][1], c[3][0], c[3][1]);
    canvas->Line(c[3][0], c[3][1], c[2][0], c[2][1]);
    canvas->Line(c[2][0], c[2][1], c[0][0], c[0][1]);
    // A skew frame turned inside out has no meaningful middle.
    const bool insideOut = tool->type == kToolSkew && (core->matrix.m[0][0] < 0 || core->matrix.m[1][1] < 0);
    if (!insideOut)
        for (std::size_t g = 0; g + 3 < core->transformedGuides.size(); g += 4) {
            int ax, ay, bx, by;
            const double* e = &core->transformedGuides[g];
            services.CanvasToClient(drawCore->view, e[0], e[1], &ax, &ay);
            services.CanvasToClient(drawCore->view, e[2], e[3], &bx, &by);
            canvas->Line(ax, ay, bx, by);
        }
    for (const auto& p : c) {
        canvas->Line(p[0] - 5, p[1] - 5, p[0] + 5, p[1] - 5);
        canvas->Line(p[0] + 5, p[1] - 5, p[0] + 5, p[1] + 5);
        canvas->Line(p[0] + 5, p[1] + 5, p[0] - 5, p[1] + 5);
        canvas->Line(p[0] - 5, p[1] + 5, p[0] - 5, p[1] - 5);
    }
    // The rotation turns about this point, and a press within ten pixels of it moves it.
    if (tool->type == kToolRotate) {
        const int* centre = core->clientCentre;
        canvas->Ellipse(centre[0] - 5, centre[1] - 5, centre[0] + 5, centre[1] + 5);
    }
}

void mapPoint(const Matrix3& m, double x, double y, double* nx, double* ny)
{
    Matrix3TransformPoint(&m, x, y, nx, ny);
}

// The resampled buffer is a new one; the core keeps its cut buffer, which stays valid until
// TransformToolFree. The document comes from the drawable and is null without one.
TransformBuffer* finish(ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    CDibImage* image = tool->drawable;
    return TransformResample(image ? image->document : nullptr, image, core->cutBuffer, TransformOptionsAntialias(),
        &core->matrix);
}

// Pauses the frame's drawing around a change made from outside a mouse event.
template <typename Change> void changeDrawn(ToolRecord* tool, Change change)
{
    TransformCore* core = GetTransformCore(tool);
    DrawCorePause(core->drawCore, tool);
    change(core);
    TransformToolRecalc(tool, tool->view);
    DrawCoreResume(core->drawCore, tool);
}

TransformPanelHost* panels()
{
    return GetPaintCoreServices().TransformPanels();
}

// What a kind does at each step; the finish is the same resampling for all three.
struct KindSteps {
    void (*init)(TransformCore* core);
    void (*motion)(ToolRecord* tool);
    void (*recalc)(ToolRecord* tool);
};

// Shared dispatcher behind the three step functions. Only the finish step returns a buffer; the
// others return null as their normal result, so null does not by itself mean failure.
TransformBuffer* runStep(ToolRecord* tool, CImageObjectView* view, int step, const KindSteps& kind)
{
    if (!GetTransformCore(tool))
        return nullptr;
    switch (step) {
    case kTransformStepInit:
        // A fresh frame has nothing to apply yet.
        if (TransformPanelHost* host = panels()) {
            host->ShowTransformPanel(tool, view);
            host->LockTransformApply(1);
        }
        kind.init(GetTransformCore(tool));
        break;
    case kTransformStepMotion:
        kind.motion(tool);
        if (TransformPanelHost* host = panels())
            host->LockTransformApply(0);
        break;
    case kTransformStepRecalc:
        kind.recalc(tool);
        break;
    case kTransformStepFinish:
        return finish(tool);
    }
    return nullptr;
}

// The step function is stored in the core because TransformToolRecalc reaches the kind's own
// recalculation through it. The core cannot be null here as long as type is one of the three
// transform kinds.
ToolRecord* kindNew(int type, TransformStepFunc step)
{
    ToolRecord* tool = TransformToolNew(type, true);
    TransformCore* core = GetTransformCore(tool);
    core->step = step;
    for (double& v : core->values)
        v = 0;
    Matrix3Identity(&core->matrix);
    return tool;
}

} // namespace

TransformCore* GetTransformCore(ToolRecord* tool)
{
    // Another tool's private record is something else.
    const bool transform = tool && tool->type >= kToolRotate && tool->type <= kToolSkew;
    return transform ? static_cast<TransformCore*>(tool->privateRecord) : nullptr;
}

// The tool owns the core through privateRecord, and the core owns its draw core; TransformToolFree
// releases both. No step function is set here, so one must be assigned before TransformToolRecalc
// is called.
ToolRecord* TransformToolNew(int type, bool interactive)
{
    ToolRecord* tool = ToolNew(type);
    auto* core = new TransformCore;
    core->interactive = interactive ? 1 : 0;
    core->drawCore = DrawCoreNew(TransformToolDraw);
    Matrix3Identity(&core->matrix);
    tool->privateRecord = core;
    tool->flag1 = 1;
    tool->flag3 = 0;
    return tool;
}

void TransformToolFree(ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core)
        return;
    // An active tool must be stopped while its draw core and corners still exist, so this comes
    // before anything is released.
    if (tool->state == kToolActive)
        DrawCoreStop(core->drawCore, tool);
    DrawCoreFree(core->drawCore);
    if (TransformPanelHost* host = panels())
        host->ForgetTransformPanel(tool);
    TransformBufferFree(core->cutBuffer);
    delete core;
    // With the pointer cleared, GetTransformCore returns null and a second call does nothing. The
    // tool record itself is left to its owner.
    tool->privateRecord = nullptr;
}

// Measures the untransformed frame in canvas coordinates. A cut buffer takes precedence over the
// selection; with neither a buffer nor a drawable the old bounds stay.
void TransformToolBounds(ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core)
        return;
    if (core->cutBuffer) {
        core->x1 = core->cutBuffer->x, core->y1 = core->cutBuffer->y;
        core->x2 = core->x1 + core->cutBuffer->width, core->y2 = core->y1 + core->cutBuffer->height;
    } else if (CDibImage* image = tool->drawable) {
        int left = 0, top = 0, right = 0, bottom = 0;
        image->GetSelectionBounds(image->document, &left, &top, &right, &bottom);
        // Selection bounds are relative to the image, so its offset is added: a left edge of 10 in
        // an image at offset 5 becomes 15 on the canvas.
        core->x1 = left + image->offsetX, core->y1 = top + image->offsetY;
        core->x2 = right + image->offsetX, core->y2 = bottom + image->offsetY;
    }
    // Integer division drops the half: edges at 10 and 15 give a centre of 12.
    core->centreX = (core->x1 + core->x2) / 2;
    core->centreY = (core->y1 + core->y2) / 2;
    core->guides.clear();
    core->transformedGuides.clear();
    if (TransformOptionsGuideLines())
        TransformToolSetupGuides(core);
}

// Each guide is four numbers, the x and y of both ends: first the vertical middle line, then the
// horizontal one. The middles are computed in double, so edges 10 and 15 give 12.5 where centreX
// holds 12. The transformed copy starts equal to the source until the matrix is applied.
void TransformToolSetupGuides(TransformCore* core)
{
    const double x1 = core->x1, y1 = core->y1, x2 = core->x2, y2 = core->y2;
    const double midX = x1 + (x2 - x1) / 2, midY = y1 + (y2 - y1) / 2;
    core->guides = { midX, y1, midX, y2, x1, midY, x2, midY };
    core->transformedGuides = core->guides;
}

void TransformToolRecalc(ToolRecord* tool, CImageObjectView* view)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core)
        return;
    // Bounds come first because the recalculation step reads them. They rebuild the guides too,
    // but leave the kind's values alone, so the user's transform survives.
    TransformToolBounds(tool);
    core->step(tool, view, kTransformStepRecalc);
}

// Maps the untransformed bounds through the current matrix, so repeated calls do not pile up. The
// corner order here must match the drawing code, the handle numbers (index plus one) and the order
// SquareToQuadMatrix expects.
void TransformToolTransformFrame(ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core)
        return;
    const double frame[4][2] = { { double(core->x1), double(core->y1) }, { double(core->x2), double(core->y1) },
        { double(core->x1), double(core->y2) }, { double(core->x2), double(core->y2) } };
    for (int k = 0; k < 4; ++k)
        mapPoint(core->matrix, frame[k][0], frame[k][1], &core->corners[k][0], &core->corners[k][1]);
    // Only a rotation has a centre of its own, held in values 2 and 3. It maps onto itself, since
    // the rotation turns about it.
    if (tool->type == kToolRotate)
        mapPoint(core->matrix, core->values[2], core->values[3], &core->centre[0], &core->centre[1]);
    core->transformedGuides.resize(core->guides.size());
    for (std::size_t g = 0; g + 1 < core->guides.size(); g += 2)
        mapPoint(core->matrix, core->guides[g], core->guides[g + 1], &core->transformedGuides[g],
            &core->transformedGuides[g + 1]);
}

// ---- rotate ----

namespace {

// Values 0 is the applied angle in radians and values 2 and 3 are the pivot. The matrix is rebuilt
// from identity each time, so rounding errors do not build up over a drag.
void RotateToolRecalc(ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    const double cx = core->values[2], cy = core->values[3];
    Matrix3Identity(&core->matrix);
    // The pivot is moved to the origin, the turn is made there, and the pivot is moved back. With
    // a pivot of (50, 50) that point goes to (0, 0), is unaffected by the turn, and returns to
    // (50, 50).
    Matrix3Translate(&core->matrix, -cx, -cy);
    Matrix3Rotate(&core->matrix, core->values[0]);
    Matrix3Translate(&core->matrix, cx, cy);
    TransformToolTransformFrame(tool);
    if (TransformPanelHost* host = panels()) {
        const CDibImage* image = tool->drawable;
        host->SetRotateParams(static_cast<int>(cx), static_cast<int>(cy), core->values[0] * kDegreesPerRadian,
            image ? image->width : 0, image ? image->height : 0);
    }
}

// The pivot starts at the middle of the bounds, so TransformToolBounds must have run before the
// init step.
void rotateInit(TransformCore* core)
{
    core->values[0] = core->values[1] = 0;
    core->values[2] = core->centreX, core->values[3] = core->centreY;
}

void RotateToolMotion(ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    // Dragging the pivot keeps the angle. The same turn is then made about the new point, so the
    // frame may shift.
    if (core->handle == kTransformHandleCentre) {
        core->values[2] = core->currentX, core->values[3] = core->currentY;
    } else {
        const double cx = core->values[2], cy = core->values[3];
        // The y difference is reversed because canvas y grows downward. With the pivot at (0, 0),
        // going from (10, 0) to (0, 10) gives a1 = 0 and a2 = -pi/2, so d is +pi/2 for a clockwise
        // movement on screen.
        const double a1 = std::atan2(cy - core->lastY, core->lastX - cx);
        const double a2 = std::atan2(cy - core->currentY, core->currentX - cx);
        double d = a1 - a2;
        // Crossing the seam of atan2 looks like almost a full turn. With a1 = 3.0 and a2 = -3.0, d
        // is 6.0; adding a full turn to a2 gives 3.283 and a step of -0.283.
        if (d > kPi || d < -kPi)
            d = a1 - (a2 >= 0 ? a2 - 2 * kPi : a2 + 2 * kPi);
        // The unsnapped angle accumulates in values 1, apart from the applied one. Otherwise, with
        // Ctrl held, small steps would be rounded away and the frame could never leave its snapped
        // angle.
        double& free = core->values[1];
        free += d;
        if (free < -kPi)
            free += 2 * kPi;
        else if (free > kPi)
            free -= 2 * kPi;
        core->values[0] = (core->state & kToolEventCtrl)
            ? kFifteenDegrees * std::trunc((free + kSevenAndAHalfDegrees) * kPerFifteenDegrees)
            : free;
    }
    RotateToolRecalc(tool);
}

} // namespace

TransformBuffer* RotateToolStep(ToolRecord* tool, CImageObjectView* view, int step)
{
    static constexpr KindSteps kRotate { rotateInit, RotateToolMotion, RotateToolRecalc };
    return runStep(tool, view, step, kRotate);
}

ToolRecord* RotateToolNew()
{
    return kindNew(kToolRotate, RotateToolStep);
}

void RotateToolSetAngle(double degrees, ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    const double angle = degrees * kRadiansPerDegree;
    // An unchanged angle returns before drawing is paused, avoiding a needless recalculation and
    // panel update.
    if (!core || core->values[0] == angle)
        return;
    changeDrawn(tool, [&](TransformCore* c) { c->values[0] = angle; });
}

void RotateToolSetCenter(int x, int y, ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core || (core->values[2] == x && core->values[3] == y))
        return;
    changeDrawn(tool, [&](TransformCore* c) { c->values[2] = x, c->values[3] = y; });
}

// ---- scale ----

namespace {

// Values 0 to 3 are the new left, top, right and bottom. They are truncated here to whole pixels,
// while the stored values keep their fractions for the next step.
void ScaleToolRecalc(ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    const double X1 = std::trunc(core->values[0]), Y1 = std::trunc(core->values[1]);
    const double X2 = std::trunc(core->values[2]), Y2 = std::trunc(core->values[3]);
    // A side of no length would divide by zero, so it keeps a factor of 1.
    const double sx = core->x2 == core->x1 ? 1 : (X2 - X1) / (core->x2 - core->x1);
    const double sy = core->y2 == core->y1 ? 1 : (Y2 - Y1) / (core->y2 - core->y1);
    double ax = X1, ay = Y1, tx = 0, ty = 0;
    // The handle picks the corner opposite the dragged one as the anchor. For a frame with width
    // and height, all four cases map the old edges onto the new ones. With handle 4, edges 10 and
    // 30 going to 10 and 50 give sx = 2, so x = 20 becomes (20 - 10) * 2 + 10 = 30. Without a
    // corner handle the scaling is about (X1, Y1), which fits while that corner has not moved.
    switch (core->handle) {
    case 1:
        ax = X2, ay = Y2, tx = X2 - core->x2, ty = Y2 - core->y2;
        break;
    case 2:
        ax = X1, ay = Y2, tx = X1 - core->x1, ty = Y2 - core->y2;
        break;
    case 3:
        ax = X2, ay = Y1, tx = X2 - core->x2, ty = Y1 - core->y1;
        break;
    case 4:
        ax = X1, ay = Y1, tx = X1 - core->x1, ty = Y1 - core->y1;
        break;
    }
    Matrix3Identity(&core->matrix);
    Matrix3Translate(&core->matrix, tx - ax, ty - ay);
    Matrix3Scale(&core->matrix, sx, sy);
    Matrix3Translate(&core->matrix, ax, ay);
    TransformToolTransformFrame(tool);
    if (TransformPanelHost* host = panels()) {
        const double frame[4] = { double(core->x1), double(core->y1), double(core->x2), double(core->y2) };
        const double newFrame[4] = { X1, Y1, X2, Y2 };
        host->SetScaleParams(frame, newFrame, tool->drawable ? tool->drawable->document : nullptr);
    }
}

void scaleInit(TransformCore* core)
{
    core->values[0] = core->x1, core->values[1] = core->y1;
    core->values[2] = core->x2, core->values[3] = core->y2;
}

// Moves one corner while the opposite one stays fixed. The new position is written back only at
// the end, so an early return leaves the frame as it was.
void ScaleToolMotion(ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    double* v = core->values;
    // The moving corner's value indices, the fixed corner's and the side the moving one keeps to.
    int mxi, myi, fxi, fyi, dirX, dirY;
    switch (core->handle) {
    case 1:
        mxi = 0, myi = 1, fxi = 2, fyi = 3, dirX = 1, dirY = 1;
        break;
    case 2:
        mxi = 2, myi = 1, fxi = 0, fyi = 3, dirX = -1, dirY = 1;
        break;
    case 3:
        mxi = 0, myi = 3, fxi = 2, fyi = 1, dirX = 1, dirY = -1;
        break;
    case 4:
        mxi = 2, myi = 3, fxi = 0, fyi = 1, dirX = -1, dirY = -1;
        break;
    default:
        return;
    }
    double dx = core->currentX - core->lastX, dy = core->currentY - core->lastY;
    const bool ctrl = core->state & kToolEventCtrl;
    const bool alt = platform::IsKeyDown(platform::kVkMenu);
    // Alt alone locks the movement to vertical and Ctrl alone to horizontal. Both together keep
    // the aspect ratio instead, so neither difference is cleared then.
    if (alt && !ctrl)
        dx = 0;
    else if (ctrl && !alt)
        dy = 0;
    const double fx = v[fxi], fy = v[fyi];
    double mx = v[mxi] + dx, my = v[myi] + dy;
    // A corner that reaches or passes the fixed one is put back one pixel on its own side, so the
    // frame cannot flip. With handle 4 and the fixed x at 10, a drag to 5 gives 11.
    if (dirX > 0 ? mx >= fx : mx <= fx)
        mx = fx - dirX;
    if (dirY > 0 ? my >= fy : my <= fy)
        my = fy - dirY;
    if (ctrl && alt) {
        // A frame without height or width has no aspect to keep: the step changes nothing.
        if (core->y2 == core->y1 || core->x2 == core->x1)
            return;
        // The side that falls short is extended to the original proportions. For a 200 x 100 frame
        // the ratio is 2: a drag to 150 x 60 has 150 > 120 and becomes 150 x 75, while 100 x 60
        // becomes 120 x 60.
        const double ratio = double(core->x2 - core->x1) / (core->y2 - core->y1);
        const double w = std::trunc(std::fabs(fx - mx)), h = std::trunc(std::fabs(fy - my));
        if (w > h * ratio) {
            my = fy - dirY * std::trunc(w / ratio);
            mx = fx - dirX * w;
        } else {
            my = fy - dirY * h;
            mx = fx - dirX * std::trunc(h * ratio);
        }
    }
    v[mxi] = mx, v[myi] = my;
    ScaleToolRecalc(tool);
}

} // namespace

TransformBuffer* ScaleToolStep(ToolRecord* tool, CImageObjectView* view, int step)
{
    static constexpr KindSteps kScale { scaleInit, ScaleToolMotion, ScaleToolRecalc };
    return runStep(tool, view, step, kScale);
}

ToolRecord* ScaleToolNew()
{
    return kindNew(kToolScale, ScaleToolStep);
}

void ScaleToolSetSize(int width, int height, ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core)
        return;
    const double* v = core->values;
    if (v[2] - v[0] == width && v[3] - v[1] == height)
        return;
    // The left and top edges stay put and only the right and bottom edges move.
    changeDrawn(tool, [&](TransformCore* c) {
        c->values[2] = c->values[0] + width;
        c->values[3] = c->values[1] + height;
    });
}

// ---- skew ----

namespace {

// Builds the matrix in two stages: the bounds are reduced to the unit square, then that square is
// mapped onto the four dragged corners. The output is written only on success, which lets callers
// pass the live matrix.
bool skewMatrix(const TransformCore* core, Matrix3* out)
{
    const Vector2 quad[4] = { { core->values[0], core->values[1] }, { core->values[2], core->values[3] },
        { core->values[4], core->values[5] }, { core->values[6], core->values[7] } };
    Matrix3 q;
    if (!SquareToQuadMatrix(quad, &q))
        return false;
    const double sx = core->x2 == core->x1 ? 1 : 1.0 / (core->x2 - core->x1);
    const double sy = core->y2 == core->y1 ? 1 : 1.0 / (core->y2 - core->y1);
    Matrix3Identity(out);
    // For bounds 10 to 30, x = 20 becomes 10 after the shift and 0.5 after the scale. The quad
    // matrix must be applied last, as it expects unit-square coordinates.
    Matrix3Translate(out, -core->x1, -core->y1);
    Matrix3Scale(out, sx, sy);
    Matrix3Multiply(&q, out);
    return true;
}

void SkewToolRecalc(ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    // Corners on one line have no matrix; the last sound one stays.
    skewMatrix(core, &core->matrix);
    TransformToolTransformFrame(tool);
}

// Eight values are used here, an x and y pair per corner in the frame's corner order, so the
// matrix starts as the identity mapping of the frame.
void skewInit(TransformCore* core)
{
    const double init[8] = { double(core->x1), double(core->y1), double(core->x2), double(core->y1),
        double(core->x1), double(core->y2), double(core->x2), double(core->y2) };
    std::copy(init, init + 8, core->values);
}

void SkewToolMotion(ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    if (core->handle < 1 || core->handle > 4)
        return;
    // Handles count from 1 and each corner takes two values, so handle 3 moves values 4 and 5.
    double* corner = &core->values[(core->handle - 1) * 2];
    const double oldX = corner[0], oldY = corner[1];
    corner[0] += core->currentX - core->lastX;
    corner[1] += core->currentY - core->lastY;
    // A trial matrix only tests the new corner; SkewToolRecalc builds the real one from the
    // accepted values.
    Matrix3 m;
    if (!skewMatrix(core, &m)) {
        // A corner dragged onto the line of two others would fold the frame flat: the step is
        // refused and the corner stays where it was.
        corner[0] = oldX, corner[1] = oldY;
        return;
    }
    SkewToolRecalc(tool);
}

} // namespace

TransformBuffer* SkewToolStep(ToolRecord* tool, CImageObjectView* view, int step)
{
    static constexpr KindSteps kSkew { skewInit, SkewToolMotion, SkewToolRecalc };
    return runStep(tool, view, step, kSkew);
}

ToolRecord* SkewToolNew()
{
    return kindNew(kToolSkew, SkewToolStep);
}

} // namespace engine
