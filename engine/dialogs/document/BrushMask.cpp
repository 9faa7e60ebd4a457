// The brush and mask values, the custom brush and the preview drag.
#include "engine/dialogs/document/BrushMask.h"

#include "engine/core/ProfileValues.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/pixel/brush.h"
#include "platform/profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// One state serves the whole program: LoadBrushMask fills it, and TheBrushMaskState hands out a
// reference, so changes made through it are seen by every holder.
BrushMaskState g_state;

// The generated brush's own limits.
constexpr int kLargestRadius = 32767;
constexpr int kLargestAspectRatio = 1000;

} // namespace

BrushMaskState& TheBrushMaskState()
{
    return g_state;
}

int LoadQuickPaintMode()
{
    return ReadProfileChoice("qpaint", "paint mode", 0, 15);
}

BrushMaskValues LoadBrushMask()
{
    const char* s = kBrushMaskSection;
    BrushMaskValues values;
    // Opacity comes from the "qpaint" section, unlike the other values here.
    values.opacity = static_cast<unsigned>(ReadProfileSize("qpaint", "opacity", 100, 0, 100));
    values.hardness = ReadProfileSize(s, "hard", 50, 0, 100);
    values.angle = ReadProfileSize(s, "angle", 0, 0, 180);
    values.tolerance = static_cast<unsigned>(ReadProfileSize(s, "mask tolerance", 0, 0, 255));
    values.antialias = ReadProfileSwitch(s, "mask antialias", 0);
    values.size = ReadProfileSwitch(s, "size", 0);
    values.pressureOpacity = ReadProfileSwitch(s, "pressure opacity", 0);
    values.pressure = ReadProfileSwitch(s, "pressure", 0);
    values.radius = static_cast<float>(ReadProfileSize(s, "radius", 5, 0, kLargestRadius));
    values.aspectRatio = static_cast<float>(ReadProfileSize(s, "aspect ratio", 1, 1, kLargestAspectRatio));

    // Tolerance and antialias go both into the returned values and into the shared state, so the
    // two agree after a load.
    BrushMaskState& state = g_state;
    state.brushType = platform::GetProfileInt(s, "brush type", 0);
    state.maskType = ReadProfileChoice(s, "mask type", 0, 2);
    state.maskTolerance = static_cast<int>(values.tolerance);
    state.maskAntialias = values.antialias;
    state.maskColor = ReadProfileColor(s, "mask color", 0);
    CustomBrushOn = ReadProfileSwitch(s, "current", 0);

    // A brush is made only when there is none, so loading again keeps the current one. Hardness is
    // a percentage in the profile and a fraction in the brush: 50 becomes 0.5.
    if (!CustomBrush)
        CustomBrush = CGBrushGenerated::New(values.radius, static_cast<float>(values.hardness) / 100.0f,
            static_cast<float>(values.angle), values.aspectRatio);
    return values;
}

int ClampPresetBrush(int index)
{
    // An index outside the list goes to the first brush, not to the nearest end.
    return index >= 0 && index < kPresetBrushCount ? index : 0;
}

BrushShape BrushShapeFromDrag(int dx, int dy, int width, int height, bool shift)
{
    // The squares are taken in double, as long drags could overflow int. The drag is the diameter:
    // 60 across and 20 down measure about 63.2, which gives a radius of about 31.6 and an aspect
    // of 3.
    const double distance = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    float radius = static_cast<float>(distance * 0.5);
    // A click without movement still gives a brush, of radius 0.5.
    if (radius == 0.0f)
        radius = 0.5f;
    // The radius is held to half the shorter side, so a 200 by 100 area allows at most 50.
    radius = std::min(radius, static_cast<float>(std::min(width / 2, height / 2)));
    // A level drag has no height to divide by, so dx itself is the ratio. Whole division turns 30
    // by 40 into 0, which the next test raises to 1; shift forces 1 as well.
    int aspect = dy == 0 ? dx : std::abs(dx / dy);
    if (aspect < 1 || shift)
        aspect = 1;
    return { radius, static_cast<float>(aspect) };
}

void MakeCustomBrushCurrent()
{
    // The flag is set in memory for this run and in the profile, where LoadBrushMask reads it
    // back.
    CustomBrushOn = 1;
    platform::WriteProfileInt(kBrushMaskSection, "current", 1);
}

void StoreBrushShape(float radius, float aspectRatio)
{
    // The profile holds whole numbers, so fractions are cut off: a radius of 12.5 is stored as 12.
    platform::WriteProfileInt(kBrushMaskSection, "aspect ratio", static_cast<int>(aspectRatio));
    platform::WriteProfileInt(kBrushMaskSection, "radius", static_cast<int>(radius));
}

bool SelectCustomBrush(const std::string& path, BrushMaskValues& values)
{
    // The brush in use is replaced only by one that loaded: a file that went away or is not a
    // brush would otherwise leave the run without a custom brush.
    CGBrushGenerated* loaded = LoadGeneratedBrush(path);
    if (!loaded)
        return false;
    // CustomBrush owns its object, so a pointer to the old brush kept elsewhere is invalid from
    // here on.
    delete CustomBrush;
    CustomBrush = loaded;
    values.radius = loaded->GetRadius();
    values.angle = static_cast<int>(loaded->GetAngle());
    values.aspectRatio = loaded->GetAspectRatio();
    // The fraction goes back to a percentage, the reverse of LoadBrushMask: 0.75 becomes 75. The
    // values and the profile are updated only after a successful load.
    values.hardness = static_cast<int>(loaded->GetHardness() * 100.0f);
    MakeCustomBrushCurrent();
    platform::WriteProfileInt(kBrushMaskSection, "angle", values.angle);
    StoreBrushShape(values.radius, values.aspectRatio);
    platform::WriteProfileInt(kBrushMaskSection, "hard", values.hardness);
    return true;
}

} // namespace engine
