// The measure tool: a line dragged on the image gives a distance and its angle to the
// horizontal; a Shift-click on an end adds a second arm, and the angle between the arms is given.
#pragma once

#include "engine/pixel/tools.h"

#include <cstdint>
#include <string>

namespace engine {

// "Measure Tool": [measure] "unit" 0 pixels, 1 inches, 2 centimetres.
struct MeasureOptions : ToolOptions {
    std::int32_t unit = 0;
};
MeasureOptions& TheMeasureOptions();

enum MeasureFunction : int {
    kMeasureNone = 0,
    kMeasureAddPoint = 1,
    kMeasureMovePoint = 2,
    kMeasureFinished = 5,
};

struct MeasureTool {
    DrawCore* core = nullptr;
    std::int32_t function = kMeasureNone;
    std::int32_t lastX = 0, lastY = 0;
    std::int32_t point = 0; // the point being moved
    std::int32_t count = 0; // 1 to 3
    std::int32_t x[3] = { 0, 0, 0 }, y[3] = { 0, 0, 0 }; // canvas coordinates; 0 is the vertex
    double angle1 = 0, angle2 = 0; // directions of the two arms, degrees
    std::int32_t dx = 0, dy = 0; // the measured distance
};
MeasureTool* MeasureToolOf(ToolRecord* tool);

// The measure panel of the tool-options bar.
class MeasurePanel {
public:
    virtual ~MeasurePanel() = default;
    virtual void ShowMeasure(ToolRecord* tool, const std::string& distance, const std::string& angle) = 0;
    // The tool is being freed: the panel lets go of it.
    virtual void ForgetMeasure(ToolRecord* tool) = 0;
};
// The tool-options bar's current measure panel; without a bar (null) the texts are only kept.
void SetMeasurePanelSource(MeasurePanel* (*source)());

// The texts of the last measurement: "12.5 pixels", "45.00 degrees" (the locale's separators).
const std::string& MeasureDistanceText();
const std::string& MeasureAngleText();

// The direction of (dx, dy) in degrees, counter-clockwise from the right with y pointing down,
// each axis divided by its resolution: 0 to 360, or 90 and -90 straight up and down.
double MeasureAngle(int dx, int dy, double xResolution, double yResolution);

ToolRecord* MeasureToolNew();
void MeasureToolFree(ToolRecord* tool);

// The panel's unit changed: the distance text follows the unit in the profile.
void MeasureUnitChanged(ToolRecord* tool);

// Fills the tool table's row for kToolMeasure.
void RegisterMeasureTool();

} // namespace engine
