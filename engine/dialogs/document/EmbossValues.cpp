// The Emboss and Bump Map dialog's profile values.
#include "engine/dialogs/document/EmbossValues.h"

#include "engine/core/ProfileValues.h"
#include "platform/profile.h"

#include <algorithm>

namespace engine {

namespace {

const char* section(int mode)
{
    return mode == 1 ? "bumpmap" : "emboss";
}

// The flag's key: colour shading for Emboss, inverting the map for Bump Map.
const char* flagKey(int mode)
{
    return mode == 1 ? "invert" : "color";
}

} // namespace

void LoadEmbossValues(CEmbossDlg& v)
{
    const char* s = section(v.mode);
    // The angle is a light's direction: a turn either way is all it takes.
    v.angle = std::clamp(platform::GetProfileInt(s, "angle", v.mode == 1 ? 135 : 30), -360, 360);
    v.depth = ReadProfileSize(s, "depth", 20, 1, 60);
    v.height = ReadProfileSize(s, "height", 45, 1, 90);
    const int flag = ReadProfileSwitch(s, flagKey(v.mode), 0) ? 1 : 0;
    (v.mode == 1 ? v.invert : v.colour) = flag;
    // The map is chosen afresh each time.
    v.source = 0;
}

void SaveEmbossValues(const CEmbossDlg& v)
{
    const char* s = section(v.mode);
    platform::WriteProfileInt(s, "angle", v.angle);
    platform::WriteProfileInt(s, "depth", v.depth);
    platform::WriteProfileInt(s, "height", v.height);
    platform::WriteProfileInt(s, flagKey(v.mode), v.mode == 1 ? v.invert : v.colour);
}

} // namespace engine
