// Curves: five channel curves of 256 entries from up to 17 control points joined by Catmull-Rom
// segments, their lookup table, the "[CURVE]" text file and the graph's and the tool's mouse work.
#pragma once

#include "engine/pixel/lut.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

constexpr int kCurveChannels = 5; // 0 value, 1 red, 2 green, 3 blue, 4 alpha
constexpr int kCurvePoints = 17;
constexpr int kCurveNoPoint = -1; // x (and after a reset y) of an empty point slot

enum CurveType : std::int32_t { kCurveSmooth = 0, kCurveFree = 1 };

// The curves' data; the dialog, its bars and the image map that show and apply it live elsewhere.
struct CurvesState {
    std::int32_t channel = 0; // current channel
    std::int32_t grabbed = -1; // grabbed point (smooth) or column (free); -1 when none
    std::int32_t lastY = 0;
    std::int32_t leftBound = 0;
    std::int32_t rightBound = 0;
    std::int32_t curveType[kCurveChannels] = {};
    std::int32_t points[kCurveChannels][kCurvePoints][2] = {};
    std::uint8_t curve[kCurveChannels][256] = {};
    std::int32_t picked[kCurveChannels] = {}; // value, red, green, blue, alpha last picked on the layer
};

// Every curve the identity, every channel's points the defaults, channel 0, nothing picked.
void CurvesStateInit(CurvesState* state);
// Every slot empty but point 0 at (0, 0) and point 16 at (255, 255); nothing grabbed.
void CurvesResetChannel(CurvesState* state, int channel);
// The channel's curve back to the identity and its points to the defaults (the dialog's Reset).
void CurvesReset(CurvesState* state, int channel);
// Plots a smooth channel's curve through its points; a free channel's curve stays as drawn.
void CurvesCalculate(CurvesState* state, int channel);
// One Catmull-Rom segment from p2 to p3 with p1 and p4 as outer points, into the curve.
void CurvesPlotSegment(std::uint8_t* curve, const std::int32_t* p1, const std::int32_t* p2, const std::int32_t* p3,
    const std::int32_t* p4);
// The table of all five curves for a layer of `channels` table channels (1 to 4, in stored-byte
// order): a colour byte goes through its own colour's curve, then the value curve; alpha through
// the alpha curve; a one-channel layer through the value curve alone.
bool CurvesLutSetup(LookupTable* lut, const CurvesState* state, int channels);

// The file's text; free channels are first sampled into their even-numbered points.
std::string CurvesWriteFile(CurvesState* state);
// Reads a "[CURVE]" text: every channel becomes smooth with the file's points and its curve is
// recalculated. False, with the state untouched, for a text that is not a whole curves file.
bool CurvesReadFile(std::string_view text, CurvesState* state);
// Loads or saves the file, showing "Unable to open file %s" or "Error in reading file %s".
bool CurvesLoadSave(bool load, const std::string& path, CurvesState* state);

// The graph's mouse, in graph coordinates (the curve area starts 3 pixels in).
// The slot a position at curve column x takes: the nearest point within 8 columns, else (x + 8) / 16.
int CurvesSlotAt(const CurvesState* state, int channel, int x);
void CurvesGraphPress(CurvesState* state, int cursorX, int cursorY);
void CurvesGraphDrag(CurvesState* state, int cursorX, int cursorY);
void CurvesGraphRelease(CurvesState* state);

// The tool on the image: what lies under the cursor, already in layer coordinates.
struct CurvesPick {
    bool inside = false; // false outside the layer: nothing is picked
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = -1; // -1 when the layer has no alpha
    int layerX = 0;
    int layerY = 0;
};
constexpr int kCurvesKeyShift = 4;
constexpr int kCurvesKeyCtrl = 8;
void CurvesPickColour(CurvesState* state, const CurvesPick& pick);
void CurvesAddPoint(CurvesState* state, int channel, const CurvesPick& pick);
void CurvesToolPress(CurvesState* state, const CurvesPick& pick);
void CurvesToolMotion(CurvesState* state, const CurvesPick& pick);
// Shift adds a point at the picked colour on the current channel, Ctrl on all five.
void CurvesToolRelease(CurvesState* state, const CurvesPick& pick, int keyFlags);

} // namespace engine
