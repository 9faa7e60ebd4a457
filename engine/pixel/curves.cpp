// Curves: control points, Catmull-Rom segments, the curves' table and the "[CURVE]" file.
#include "engine/pixel/curves.h"

#include "platform/files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {

// Each channel has a 256-entry table that curvesValue reads when the lookup table is built. A
// smooth channel's table is derived from its control points by CurvesCalculate, which has to run
// after the points change; a free channel's table is written directly and CurvesCalculate leaves
// it alone. Presses and drags on the graph edit the selected channel, while picks in the image
// store a colour that CurvesAddPoint can turn into points. The file holds points only, so free
// curves are sampled into points on writing and come back smooth.
int clampByte(int v)
{
    return std::clamp(v, 0, 255);
}

bool isEmpty(const std::int32_t* point)
{
    // Only x marks a slot as empty; y is not looked at.
    return point[0] == kCurveNoPoint;
}

// One step of a curve's interpolated reading: v in 0..1 through the 256 entries.
double throughCurve(const std::uint8_t* curve, double v)
{
    if (v < 0)
        return curve[0] / 255.0;
    // The upper end is handled apart because interpolation reads entry p + 1, which would be 256
    // here. For v = 0.5 the scaled position is 127.5, so the result is the mean of entries 127 and
    // 128.
    if (v >= 1)
        return curve[255] / 255.0;
    const double scaled = 255.0 * v;
    const int p = static_cast<int>(std::floor(scaled));
    const double f = scaled - p;
    return ((1 - f) * curve[p] + f * curve[p + 1]) / 255.0;
}

double curvesValue(void* data, int channels, int channel, double v)
{
    const auto* state = static_cast<const CurvesState*>(data);
    if (channels == 1)
        return throughCurve(state->curve[0], v);
    // Only layers of 2 or 4 channels carry alpha, as their last channel; it goes through curve 4
    // and never through curve 0.
    if (channel == channels - 1 && (channels == 2 || channels == 4))
        return throughCurve(state->curve[4], v);
    // Stored bytes run blue, green, red; a grey layer's one byte has no colour curve of its own.
    if (channels == 2)
        return throughCurve(state->curve[0], v);
    // Turns the byte order into the curve order: byte 0 (blue) uses curve 3, byte 1 (green) curve
    // 2, byte 2 (red) curve 1.
    const int own = 3 - channel;
    // The colour's own curve is applied first and curve 0 to its result; swapping the two would
    // change the picture whenever both are bent.
    return throughCurve(state->curve[0], throughCurve(state->curve[own], v));
}

// Only empty slots and points on the 256 x 256 graph can be plotted without writing past a curve.
bool validPoint(long x, long y)
{
    if (x == kCurveNoPoint && y == kCurveNoPoint)
        return true;
    return x >= 0 && x <= 255 && y >= 0 && y <= 255;
}

// Reads one decimal integer after blanks (line ends count as blanks), as "%d" does.
bool readInt(std::string_view text, std::size_t* at, long* value)
{
    std::size_t i = *at;
    // strchr also finds the terminating zero of its list, so a zero byte in the text has to be
    // ruled out separately or it would count as a blank.
    while (i < text.size() && std::strchr(" \t\r\n\v\f", text[i]) && text[i] != '\0')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const std::size_t digits = i;
    long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // The test comes before the next digit is added, so v never exceeds 100000 * 10 + 9 =
        // 1000009, which fits a 32-bit long.
        if (v > 100000) // far beyond any valid coordinate; stops overflow
            return false;
        v = v * 10 + (text[i] - '0');
        ++i;
    }
    // A sign or blanks without a digit fail. Position and value are written only on success.
    if (i == digits)
        return false;
    *value = negative ? -v : v;
    *at = i;
    return true;
}

void addPointAt(CurvesState* state, int channel, int x)
{
    // The new point takes its height from the present table, so the curve still passes through the
    // same value at x. x indexes the table and must be 0..255. A point closer than 9 to x is moved
    // instead of a second one being added.
    const int slot = CurvesSlotAt(state, channel, x);
    state->points[channel][slot][0] = x;
    state->points[channel][slot][1] = state->curve[channel][x];
}

} // namespace

void CurvesResetChannel(CurvesState* state, int channel)
{
    // Leaves just the two end points of the straight line, in the first and last slot. The table
    // itself is not touched, and clearing grabbed ends any drag under way.
    for (auto& point : state->points[channel]) {
        point[0] = kCurveNoPoint;
        point[1] = kCurveNoPoint;
    }
    state->points[channel][0][0] = 0;
    state->points[channel][0][1] = 0;
    state->points[channel][kCurvePoints - 1][0] = 255;
    state->points[channel][kCurvePoints - 1][1] = 255;
    state->grabbed = -1;
}

void CurvesReset(CurvesState* state, int channel)
{
    // The table is filled here because CurvesCalculate returns at once for a free channel and
    // would leave the old drawing in place.
    for (int i = 0; i < 256; ++i)
        state->curve[channel][i] = static_cast<std::uint8_t>(i);
    CurvesResetChannel(state, channel);
    CurvesCalculate(state, channel);
}

void CurvesStateInit(CurvesState* state)
{
    state->channel = 0;
    for (int c = 0; c < kCurveChannels; ++c) {
        for (int i = 0; i < 256; ++i)
            state->curve[c][i] = static_cast<std::uint8_t>(i);
        CurvesResetChannel(state, c);
        state->picked[c] = 0;
    }
}

// Plots the part from p2 to p3. p1 and p4 only set the direction at its ends: the tangent at p2 is
// (p3 - p1) / 2 and at p3 (p4 - p2) / 2.
void CurvesPlotSegment(std::uint8_t* curve, const std::int32_t* p1, const std::int32_t* p2, const std::int32_t* p3,
    const std::int32_t* p4)
{
    static constexpr double basis[4][4] = {
        { -0.5, 1.5, -1.5, 0.5 },
        { 1, -2.5, 2, -0.5 },
        { -0.5, 0, 0.5, 0 },
        { 0, 1, 0, 0 },
    };
    const std::int32_t* geometry[4] = { p1, p2, p3, p4 };
    // Holds the cubic's coefficients for x and y, from the t cubed row down to the constant, which
    // equals p2.
    double bg[4][2] = {};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 4; ++k)
                bg[r][c] += basis[r][k] * geometry[k][c];
    // Forward differences of the cubic at steps of d = 0.001 along the segment.
    const double d = 0.001, d2 = d * d, d3 = d2 * d;
    // For a*t^3 + b*t^2 + c*t + e, the first difference at t = 0 is a*d3 + b*d2 + c*d, the second
    // 6*a*d3 + 2*b*d2 and the third 6*a*d3. After that each point costs three additions per
    // coordinate.
    const double differences[4][4] = {
        { 0, 0, 0, 1 },
        { d3, d2, d, 0 },
        { 6 * d3, 2 * d2, 0, 0 },
        { 6 * d3, 0, 0, 0 },
    };
    double c[4][2] = {};
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 2; ++col)
            for (int k = 0; k < 4; ++k)
                c[r][col] += differences[r][k] * bg[k][col];
    double x = c[0][0], dx = c[1][0], dx2 = c[2][0], dx3 = c[3][0];
    double y = c[0][1], dy = c[1][1], dy2 = c[2][1], dy3 = c[3][1];
    int lastX = static_cast<int>(std::clamp(x, 0.0, 255.0));
    int lastY = static_cast<int>(std::clamp(y, 0.0, 255.0));
    curve[lastX] = static_cast<std::uint8_t>(lastY);
    // 1000 steps of 0.001 end at p3. Even a single segment from x = 0 to 255 with doubled end
    // points moves x by at most about 0.32 per step, so no table entry is skipped.
    for (int step = 0; step < 1000; ++step) {
        // Each value is advanced before the difference it uses; updating dx or dx2 first would
        // follow another cubic.
        x += dx;
        dx += dx2;
        dx2 += dx3;
        y += dy;
        dy += dy2;
        dy2 += dy3;
        // The curve can overshoot its points, so the value is limited before rounding and then
        // held to 0..255, which also keeps newX a valid index.
        const int newX = clampByte(static_cast<int>(std::lround(std::clamp(x, -1.0, 256.0))));
        const int newY = clampByte(static_cast<int>(std::lround(std::clamp(y, -1.0, 256.0))));
        // Where several heights fall on one x, the last one plotted stays in the table.
        if (newX != lastX || newY != lastY) {
            curve[newX] = static_cast<std::uint8_t>(newY);
            lastX = newX;
            lastY = newY;
        }
    }
}

void CurvesCalculate(CurvesState* state, int channel)
{
    if (channel < 0 || channel >= kCurveChannels || state->curveType[channel] != kCurveSmooth)
        return;
    // Collected in slot order, which has to be ascending in x for the segments to run left to
    // right; the bounds in CurvesGraphDrag serve that order.
    const std::int32_t* list[kCurvePoints];
    int count = 0;
    for (const auto& point : state->points[channel])
        if (!isEmpty(point))
            list[count++] = point;
    // Without points the table keeps its previous contents.
    if (count == 0)
        return;
    std::uint8_t* curve = state->curve[channel];
    // The curve is flat left of the first point and from the last point on; a single point makes
    // the whole table flat.
    for (int i = 0; i < list[0][0]; ++i)
        curve[i] = static_cast<std::uint8_t>(list[0][1]);
    for (int i = list[count - 1][0]; i < 256; ++i)
        curve[i] = static_cast<std::uint8_t>(list[count - 1][1]);
    // At either end the missing neighbour is replaced by the end point itself. With two points A
    // and B the call gets A, A, B, B; for (0,0) and (255,255) x and y then stay equal and the
    // table is the identity.
    for (int j = 0; j + 1 < count; ++j)
        CurvesPlotSegment(curve, list[std::max(j - 1, 0)], list[j], list[j + 1], list[std::min(j + 2, count - 1)]);
}

bool CurvesLutSetup(LookupTable* lut, const CurvesState* state, int channels)
{
    // The callback takes its data as a plain void pointer, so const is cast away; curvesValue only
    // reads the state.
    return LookupTableSetup(lut, curvesValue, const_cast<CurvesState*>(state), channels);
}

std::string CurvesWriteFile(CurvesState* state)
{
    for (int c = 0; c < kCurveChannels; ++c) {
        if (state->curveType[c] != kCurveFree)
            continue;
        // Writing changes the state: nine samples of a free curve go into the even slots 0 to 16,
        // at x = 0, 32, 64 up to 224 and then 255, since 256 lies outside the table.
        for (int k = 0; k <= 8; ++k) {
            const int x = std::min(32 * k, 255);
            state->points[c][2 * k][0] = x;
            state->points[c][2 * k][1] = state->curve[c][x];
        }
    }
    std::string text = "[CURVE]\n";
    for (const auto& channel : state->points) {
        for (const auto& point : channel) {
            text += std::to_string(point[0]);
            text += ' ';
            text += std::to_string(point[1]);
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

bool CurvesReadFile(std::string_view text, CurvesState* state)
{
    // The first line, at most 49 characters; a file from a system with "\r\n" line ends reads the same.
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || end + 1 > 49)
        return false;
    std::string_view first = text.substr(0, end);
    if (!first.empty() && first.back() == '\r')
        first.remove_suffix(1);
    if (first != "[CURVE]")
        return false;
    // Everything is parsed into a local copy first, so a bad or short file leaves the state as it
    // was.
    std::int32_t points[kCurveChannels][kCurvePoints][2];
    std::size_t at = end + 1;
    for (auto& channel : points) {
        for (auto& point : channel) {
            long x = 0, y = 0;
            if (!readInt(text, &at, &x) || !readInt(text, &at, &y) || !validPoint(x, y))
                return false;
            point[0] = static_cast<std::int32_t>(x);
            point[1] = static_cast<std::int32_t>(y);
        }
    }
    std::memcpy(state->points, points, sizeof points);
    for (int c = 0; c < kCurveChannels; ++c) {
        // Must precede CurvesCalculate, which would ignore a channel still marked free and keep
        // its old table.
        state->curveType[c] = kCurveSmooth;
        CurvesCalculate(state, c);
    }
    return true;
}

bool CurvesLoadSave(bool load, const std::string& path, CurvesState* state)
{
    return platform::LoadOrSaveTextFile(
        load, path, [state](std::string_view text) { return CurvesReadFile(text, state); },
        [state] { return CurvesWriteFile(state); });
}

int CurvesSlotAt(const CurvesState* state, int channel, int x)
{
    int nearest = -1;
    int distance = std::numeric_limits<int>::max();
    for (int i = 0; i < kCurvePoints; ++i) {
        const std::int32_t* point = state->points[channel][i];
        if (isEmpty(point))
            continue;
        const int d = std::abs(point[0] - x);
        // The strict comparison gives a tie to the lower slot.
        if (d < distance) {
            distance = d;
            nearest = i;
        }
    }
    if (nearest >= 0 && distance < 9)
        return nearest;
    // With no point within 8 of x, the slot follows from the position, slots lying 16 apart: x =
    // 100 gives 108 / 16 = 6, and x = 255 gives 263 / 16 = 16.
    return (clampByte(x) + 8) / 16;
}

void CurvesGraphPress(CurvesState* state, int cursorX, int cursorY)
{
    const int c = state->channel;
    const int x = clampByte(cursorX - 3), y = clampByte(cursorY - 3);
    if (state->curveType[c] == kCurveSmooth) {
        const int slot = CurvesSlotAt(state, c, x);
        // The bounds are the x of the nearest points in use on either side and are exclusive; -1
        // and 256 let the point reach 0 and 255 when there is no neighbour.
        state->leftBound = -1;
        for (int i = slot - 1; i >= 0; --i)
            if (!isEmpty(state->points[c][i])) {
                state->leftBound = state->points[c][i][0];
                break;
            }
        state->rightBound = 256;
        for (int i = slot + 1; i < kCurvePoints; ++i)
            if (!isEmpty(state->points[c][i])) {
                state->rightBound = state->points[c][i][0];
                break;
            }
        state->grabbed = slot;
        state->points[c][slot][0] = x;
        // The graph's y grows downwards while curve values grow upwards, hence 255 - y.
        state->points[c][slot][1] = 255 - y;
    } else {
        state->curve[c][x] = static_cast<std::uint8_t>(255 - y);
        // In free mode grabbed holds the last x, not a slot, so that a drag can join up from
        // there.
        state->grabbed = x;
        state->lastY = y;
    }
    CurvesCalculate(state, c);
}

void CurvesGraphDrag(CurvesState* state, int cursorX, int cursorY)
{
    const int c = state->channel;
    const int x = clampByte(cursorX - 3), y = clampByte(cursorY - 3);
    if (state->grabbed < 0)
        return;
    if (state->curveType[c] == kCurveSmooth) {
        // A value left by free mode can be as large as 255 and must not be used as a slot.
        if (state->grabbed >= kCurvePoints)
            return;
        // The point is taken out first. If the pointer is at or past a neighbour it stays out and
        // the curve runs without it; grabbed is kept, so moving back between the bounds restores
        // it.
        state->points[c][state->grabbed][0] = kCurveNoPoint;
        if (state->leftBound < x && x < state->rightBound) {
            const int slot = (x + 8) / 16;
            // The point moves to the slot that fits its new x if that is empty, and otherwise
            // stays in its present one.
            if (isEmpty(state->points[c][slot]))
                state->grabbed = slot;
            state->points[c][state->grabbed][0] = x;
            state->points[c][state->grabbed][1] = 255 - y;
        }
    } else {
        const int from = clampByte(state->grabbed);
        const int fromValue = 255 - state->lastY, toValue = 255 - y;
        // Handled apart because the interpolation below divides by x - from.
        if (from == x) {
            state->curve[c][x] = static_cast<std::uint8_t>(toValue);
        } else {
            // Fills the columns the pointer jumped over with a straight line. From x = 10 at 100
            // to x = 14 at 120, column 12 gets 100 + 20 * 2 / 4 = 110. Going left works too, as
            // both differences change sign.
            for (int i = std::min(from, x); i <= std::max(from, x); ++i)
                state->curve[c][i] = static_cast<std::uint8_t>(fromValue + (toValue - fromValue) * (i - from) / (x - from));
        }
        state->grabbed = x;
        state->lastY = y;
    }
    CurvesCalculate(state, c);
}

void CurvesGraphRelease(CurvesState* state)
{
    // A negative value makes CurvesGraphDrag ignore moves until the next press.
    state->grabbed = -1;
}

void CurvesPickColour(CurvesState* state, const CurvesPick& pick)
{
    // A pick outside keeps the colour of the last pick inside.
    if (!pick.inside)
        return;
    state->picked[1] = clampByte(pick.red);
    state->picked[2] = clampByte(pick.green);
    state->picked[3] = clampByte(pick.blue);
    // A negative alpha means the pick has none; the earlier alpha value stays.
    if (pick.alpha >= 0)
        state->picked[4] = clampByte(pick.alpha);
    // Curve 0 gets the largest of the three colours, alpha left out: 200, 120, 40 gives 200.
    state->picked[0] = std::max({ state->picked[1], state->picked[2], state->picked[3] });
}

void CurvesAddPoint(CurvesState* state, int channel, const CurvesPick& pick)
{
    if (channel < 0 || channel >= kCurveChannels)
        return;
    if (state->curveType[channel] == kCurveSmooth) {
        // Uses the stored colour, not the argument, so CurvesPickColour has to run first. The
        // table is not recalculated here; that is left to the caller.
        addPointAt(state, channel, state->picked[channel]);
        return;
    }
    // A free curve takes the pick's position in the layer as x and height, not its colour;
    // positions outside 0..255 change nothing.
    if (pick.layerX >= 0 && pick.layerX <= 255 && pick.layerY >= 0 && pick.layerY <= 255)
        state->curve[channel][pick.layerX] = static_cast<std::uint8_t>(255 - pick.layerY);
}

void CurvesToolPress(CurvesState* state, const CurvesPick& pick)
{
    CurvesPickColour(state, pick);
}

void CurvesToolMotion(CurvesState* state, const CurvesPick& pick)
{
    CurvesPickColour(state, pick);
}

void CurvesToolRelease(CurvesState* state, const CurvesPick& pick, int keyFlags)
{
    CurvesPickColour(state, pick);
    // Ctrl is tested first, so with both keys down a point goes to every channel, not just the
    // selected one.
    if (keyFlags & kCurvesKeyCtrl) {
        for (int c = 0; c < kCurveChannels; ++c) {
            CurvesAddPoint(state, c, pick);
            CurvesCalculate(state, c);
        }
    } else if (keyFlags & kCurvesKeyShift) {
        CurvesAddPoint(state, state->channel, pick);
        CurvesCalculate(state, state->channel);
    }
}

} // namespace engine
