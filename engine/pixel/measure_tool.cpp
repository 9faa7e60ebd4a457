// The measure tool: points placed and moved by dragging, the distance in the unit of the
// profile and the angle in degrees, and the crosses, arms and protractor drawn by inversion.
#include "engine/pixel/measure_tool.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/pixel/paint_core.h"
#include "engine/res/resource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// Measures a distance and an angle between two or three canvas points that the user places and
// drags. A press either picks a point or starts over with one; motion adds or moves a point,
// recomputes the arms and texts and lets the shape be redrawn; release ends the change. Point 0 is
// the vertex, and points 1 and 2 end the arms. The points live in the tool's private record, while
// the texts and the panel pointer are shared by the whole process. Points are kept in canvas
// pixels and converted to client pixels for drawing and hit tests.
constexpr double kDegreesPerRadian = 57.29577951308232;
// The protractor's own conversion, a hair off pi / 180.
constexpr double kArcRadiansPerDegree = 0.01745328888888889;
constexpr int kHitReach = 8; // client pixels around a point that a click takes
constexpr int kProtractorRadius = 30;
constexpr int kProtractorSteps = 20;
// Compared with squared lengths to avoid a root: an arm must be longer than about 33 client
// pixels, so it reaches beyond the protractor's radius of 30.
constexpr int kShortestArmSquared = 1100; // client pixels, squared
constexpr int kReferenceLine = 34;

std::string g_distanceText;
std::string g_angleText;
MeasurePanel* (*g_panelSource)() = nullptr;
MeasurePanel* g_panel = nullptr;

// As the code below takes it, unit 0 is pixels, 1 is inches and anything else centimetres.
void readUnit()
{
    TheMeasureOptions().unit = ReadProfileChoice("measure", "unit", 0, 2);
}

// The number as printf's "%.*f" writes it, then the locale's separators, then the unit.
std::string numberText(double value, int decimals, unsigned unitId)
{
    std::string number = FormatFixed(value, decimals);
    LocalizeNumberSeparators(number);
    return number + " " + LoadResCString(unitId);
}

// In pixels both axes count alike; otherwise each axis has its own screen resolution, which
// affects the angle as well as the distance.
void resolutions(double* x, double* y)
{
    if (TheMeasureOptions().unit == 0) {
        *x = *y = 1;
        return;
    }
    const EngineSettings& s = GetEngineSettings();
    *x = s.screenResolution;
    *y = s.screenResolutionY;
}

void buildDistanceText(const MeasureTool* m)
{
    const int unit = TheMeasureOptions().unit;
    if (unit == 0) {
        g_distanceText = numberText(std::hypot(m->dx, m->dy), 1, res::IDS_UNIT_PIXELS);
        return;
    }
    double xres = 1, yres = 1;
    resolutions(&xres, &yres);
    // Each axis is divided by its own resolution before the root, since the two may differ. At 100
    // per inch both ways, 300 by 400 pixels give 5.00 inches or 12.70 cm.
    const double inches = std::hypot(m->dx / xres, m->dy / yres);
    g_distanceText
        = unit == 1 ? numberText(inches, 2, res::IDS_UNIT_INCHES) : numberText(inches * 2.54, 2, res::IDS_UNIT_CM);
}

void showTexts(ToolRecord* tool)
{
    if (g_panel)
        g_panel->ShowMeasure(tool, g_distanceText, g_angleText);
}

void canvasPoint(CImageObjectView* view, const ToolEvent* event, int* x, int* y)
{
    double cx = 0, cy = 0;
    // Floor, not a plain cast, so that a point just left of or above the canvas gives -1 instead
    // of landing on pixel 0.
    GetPaintCoreServices().ClientToCanvas(view, event->x, event->y, &cx, &cy);
    *x = static_cast<int>(std::floor(cx));
    *y = static_cast<int>(std::floor(cy));
}

void clientOf(CImageObjectView* view, const MeasureTool* m, int i, int* x, int* y)
{
    GetPaintCoreServices().CanvasToClient(view, m->x[i], m->y[i], x, y);
}

// Joins points of the ellipse in the box from a1 to a2 (whole degrees) in steps of a
// twentieth of the sweep; a sweep under twenty degrees draws nothing.
void drawArc(OutlineCanvas* canvas, int x1, int y1, int x2, int y2, int a1, int a2)
{
    // Whole-degree division: a sweep of 45 gives steps of 2 and ends at 44, slightly short of a2.
    // The sign only tells the direction, so the loop uses the absolute stride.
    const int step = (a2 - a1) / kProtractorSteps;
    if (step == 0)
        return;
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    auto at = [&](int t, int* x, int* y) {
        const double r = t * kArcRadiansPerDegree;
        *x = static_cast<int>(cx + rx * std::cos(r));
        *y = static_cast<int>(cy - ry * std::sin(r));
    };
    const int stride = std::abs(step);
    int px = 0, py = 0;
    at(a1, &px, &py);
    const bool up = a2 >= a1;
    for (int t = up ? a1 + stride : a1 - stride; up ? t <= a2 : t >= a2; t += up ? stride : -stride) {
        int x = 0, y = 0;
        at(t, &x, &y);
        canvas->Line(px, py, x, y);
        px = x, py = y;
    }
}

void measureDraw(DrawCore* core, ToolRecord* tool)
{
    OutlineCanvas* canvas = core->canvas;
    const MeasureTool* m = MeasureToolOf(tool);
    if (!canvas || !m || m->count <= 0)
        return;
    int px[3] = {}, py[3] = {};
    for (int i = 0; i < m->count; ++i)
        clientOf(core->view, m, i, &px[i], &py[i]);
    for (int i = 0; i < m->count; ++i) {
        // With two arms the vertex gets a small circle; every other point, including the start of
        // a single line, gets a cross as wide as its hit area.
        if (i == 0 && m->count == 3)
            canvas->Ellipse(px[0] - 4, py[0] - 4, px[0] + 4, py[0] + 4);
        else {
            canvas->Line(px[i] - kHitReach, py[i], px[i] + kHitReach, py[i]);
            canvas->Line(px[i], py[i] - kHitReach, px[i], py[i] + kHitReach);
        }
    }
    bool longArms = m->count > 1;
    for (int i = 1; i < m->count; ++i) {
        canvas->Line(px[0], py[0], px[i], py[i]);
        const int ax = px[i] - px[0], ay = py[i] - py[0];
        // One short arm is enough to leave out the protractor and the reference line.
        longArms = longArms && ax * ax + ay * ay > kShortestArmSquared;
    }
    if (!longArms)
        return;
    drawArc(canvas, px[0] - kProtractorRadius, py[0] - kProtractorRadius, px[0] + kProtractorRadius,
        py[0] + kProtractorRadius, static_cast<int>(m->angle1), static_cast<int>(m->angle2));
    // A single arm has its angle taken from the horizontal on its own side, so this line shows the
    // direction measure compared it with.
    if (m->count == 2)
        canvas->Line(px[0], py[0], px[0] + (px[1] > px[0] ? kReferenceLine : -kReferenceLine), py[0]);
}

// Both arms and the distance between their ends from the points; the texts follow.
void measure(ToolRecord* tool)
{
    MeasureTool* m = MeasureToolOf(tool);
    const int ax = m->x[1] - m->x[0], ay = m->y[1] - m->y[0];
    const int bx = m->count == 3 ? m->x[2] - m->x[0] : 0, by = m->count == 3 ? m->y[2] - m->y[0] : 0;
    // The vertex cancels out with two arms, leaving the vector between their ends; with one arm bx
    // and by are 0 and it is the arm itself.
    m->dx = ax - bx, m->dy = ay - by;
    int rx = bx, ry = by;
    if (m->count != 3)
        rx = ax > 0 ? 1 : -1, ry = 0;
    double xres = 1, yres = 1;
    resolutions(&xres, &yres);
    m->angle1 = MeasureAngle(ax, ay, xres, yres);
    m->angle2 = MeasureAngle(rx, ry, xres, yres);
    double shown = std::fabs(m->angle1 - m->angle2);
    // Takes the smaller angle between the arms. The outer absolute value matters because a
    // straight-down arm is -90: against 300 the difference is 390, and 360 - 390 must become 30.
    if (shown > 180)
        shown = std::fabs(360 - shown);
    buildDistanceText(m);
    g_angleText = numberText(shown, 2, res::IDS_UNIT_DEGREES);
    showTexts(tool);
}

void measurePress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    MeasureTool* m = MeasureToolOf(tool);
    if (!m)
        return;
    m->function = kMeasureNone;
    // Points can be picked only in the view that holds the running measurement. The first match
    // wins, so where points overlap the lower index is taken.
    if (tool->state != kToolInactive && tool->view == view) {
        for (int i = 0; i < m->count; ++i) {
            int x = 0, y = 0;
            clientOf(view, m, i, &x, &y);
            if (std::abs(x - event->x) <= kHitReach && std::abs(y - event->y) <= kHitReach) {
                m->point = i;
                m->function = (event->state & kToolEventShift) ? kMeasureAddPoint : kMeasureMovePoint;
                break;
            }
        }
        // The vertex of two arms can only move: there is no fourth point.
        if (m->function == kMeasureAddPoint && m->point == 0 && m->count == 3)
            m->function = kMeasureMovePoint;
    }
    // No point was hit, so the measurement starts over. The old shape is stopped before its points
    // are overwritten, and the view is stored before drawing starts again. kMeasureAddPoint makes
    // the first motion create the second point.
    if (m->function == kMeasureNone) {
        DrawCoreStop(m->core, tool);
        g_distanceText.clear();
        g_angleText.clear();
        showTexts(tool);
        canvasPoint(view, event, &m->x[0], &m->y[0]);
        m->point = 0;
        m->count = 1;
        m->function = kMeasureAddPoint;
        tool->view = view;
        DrawCoreStart(m->core, view, tool);
    }
    if (!g_panel && g_panelSource)
        g_panel = g_panelSource();
    GetPaintCoreServices().CaptureMouse(view, true);
    tool->state = kToolActive;
}

void measureMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    MeasureTool* m = MeasureToolOf(tool);
    if (!m || tool->state == kToolInactive)
        return;
    int x = 0, y = 0;
    canvasPoint(view, event, &x, &y);
    // The shape is drawn by inversion, so erasing it needs the same points that drew it. They
    // change only between this pause and the resume at the end.
    DrawCorePause(m->core, tool);
    if (m->function == kMeasureAddPoint) {
        // The clicked end becomes the vertex and the new point the end of the second arm.
        if (m->point == 1) {
            std::swap(m->x[0], m->x[1]);
            std::swap(m->y[0], m->y[1]);
        } else if (m->point == 2) {
            // With points A, B, C and C clicked, C becomes the vertex, A the end of the first arm,
            // and B is dropped to make room for the new point.
            m->x[1] = m->x[0], m->y[1] = m->y[0];
            m->x[0] = m->x[2], m->y[0] = m->y[2];
        }
        m->count = std::min(m->count + 1, 3);
        m->point = m->count - 1;
        // The added point is moved from here on, so one drag adds no more than one point.
        m->function = kMeasureMovePoint;
    }
    if (m->function == kMeasureMovePoint) {
        // Dragging the start of a single line swaps its ends, so the resting end becomes the
        // vertex from which the angle and reference line are taken.
        if (m->count == 2 && m->point == 0) {
            std::swap(m->x[0], m->x[1]);
            std::swap(m->y[0], m->y[1]);
            m->point = 1;
        }
        m->x[m->point] = x, m->y[m->point] = y;
        if (m->count > 1)
            measure(tool);
    }
    m->lastX = x, m->lastY = y;
    DrawCoreResume(m->core, tool);
}

void measureRelease(ToolRecord* tool, ToolEvent*, CImageObjectView* view)
{
    // Later motion with the button up then neither adds nor moves a point, although the tool stays
    // active and its shape remains.
    if (MeasureTool* m = MeasureToolOf(tool))
        m->function = kMeasureFinished;
    GetPaintCoreServices().CaptureMouse(view, false);
}

void measureControl(ToolRecord* tool, int action, CImageObjectView*)
{
    MeasureTool* m = MeasureToolOf(tool);
    if (!m)
        return;
    if (action == kToolPause)
        DrawCorePause(m->core, tool);
    else if (action == kToolResume)
        DrawCoreResume(m->core, tool);
    else if (action == kToolHalt) {
        DrawCoreStop(m->core, tool);
        // An inactive tool ignores motion, and its next press starts a new measurement instead of
        // picking an old point.
        tool->state = kToolInactive;
    }
}

} // namespace

MeasureOptions& TheMeasureOptions()
{
    static MeasureOptions options = [] {
        MeasureOptions o;
        ToolOptionsInit(&o, "Measure Tool", readUnit);
        return o;
    }();
    return options;
}

MeasureTool* MeasureToolOf(ToolRecord* tool)
{
    // Another tool's private record is something else.
    return tool && tool->type == kToolMeasure ? static_cast<MeasureTool*>(tool->privateRecord) : nullptr;
}

void SetMeasurePanelSource(MeasurePanel* (*source)())
{
    g_panelSource = source;
    // The cached panel belongs to the former source; the next press asks the new one.
    g_panel = nullptr;
}

const std::string& MeasureDistanceText()
{
    return g_distanceText;
}

const std::string& MeasureAngleText()
{
    return g_angleText;
}

// Degrees counterclockwise from the right, with dy growing downwards: (10, -10) gives 45 and (-10,
// -10) gives 135 at equal resolutions. Vertical arms are handled first to avoid dividing by zero;
// straight down returns -90, not 270, and a zero-length arm returns 0.
double MeasureAngle(int dx, int dy, double xResolution, double yResolution)
{
    if (dx == 0)
        return dy == 0 ? 0 : dy < 0 ? 90 : -90;
    const double e = std::atan((dy / yResolution) / (dx / xResolution)) * kDegreesPerRadian;
    if (dx < 0)
        return 180 - e;
    return dy <= 0 ? -e : 360 - e;
}

ToolRecord* MeasureToolNew()
{
    // The static makes the profile be read once, when the first measure tool is created; later
    // changes come through MeasureUnitChanged.
    static const bool loaded = (readUnit(), true);
    (void)loaded;
    ToolRecord* tool = ToolNew(kToolMeasure);
    auto* m = new MeasureTool;
    m->core = DrawCoreNew(measureDraw);
    // The record owns m and its draw core until MeasureToolFree releases both.
    tool->privateRecord = m;
    tool->flag3 = 1;
    tool->buttonPress = measurePress;
    tool->buttonRelease = measureRelease;
    tool->motion = measureMotion;
    tool->control = measureControl;
    return tool;
}

void MeasureToolFree(ToolRecord* tool)
{
    MeasureTool* m = MeasureToolOf(tool);
    if (!m)
        return;
    // Drawing is stopped while the core and the points still exist, since both are freed below.
    if (tool->state != kToolInactive)
        DrawCoreStop(m->core, tool);
    DrawCoreFree(m->core);
    // The panel outlives the tool: it must not hand the freed tool back when its unit changes.
    if (MeasurePanel* panel = g_panel ? g_panel : g_panelSource ? g_panelSource() : nullptr)
        panel->ForgetMeasure(tool);
    g_panel = nullptr;
    delete m;
    tool->privateRecord = nullptr;
}

// Rebuilds only the stored distance text from the last measured vector and does not show it in the
// panel; MeasureDistanceText returns the new text.
void MeasureUnitChanged(ToolRecord* tool)
{
    readUnit();
    if (const MeasureTool* m = MeasureToolOf(tool))
        buildDistanceText(m);
}

void RegisterMeasureTool()
{
    RegisterToolType(kToolMeasure, ToolTableRow { MeasureToolNew, MeasureToolFree, nullptr });
}

} // namespace engine
