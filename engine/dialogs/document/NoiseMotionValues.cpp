// The Add Noise and Motion Blur dialogs' profile values.
#include "engine/dialogs/document/NoiseMotionValues.h"

#include "engine/core/ProfileValues.h"
#include "platform/numbertext.h"
#include "platform/profile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace engine {

namespace {

// Carries the two dialogs' values between their structs and the profile, the noise ones under
// their own section and the motion ones under the default section. Each Load reads the keys its
// Save writes. The motion angle is kept as text with two decimals, so 33.333 comes back as 33.33.
constexpr const char* kNoise = "noise";
constexpr const char* kDefault = "Default";

} // namespace

void LoadNoiseValues(CAddNoiseDlg& v)
{
    v.level = ReadProfileSize(kNoise, "level", 1, 1, 99);
    v.type = ReadProfileChoice(kNoise, "type", 0, 1);
}

void SaveNoiseValues(const CAddNoiseDlg& v)
{
    platform::WriteProfileInt(kNoise, "level", v.level);
    platform::WriteProfileInt(kNoise, "type", v.type);
}

std::string FormatMotionAngle(double angle)
{
    return platform::FormatFixedField(angle, 2, 6);
}

double ParseMotionAngle(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars does not skip leading spaces itself.
    while (begin != end && *begin == ' ')
        ++begin;
    double angle = 0;
    const auto [stop, error] = std::from_chars(begin, end, angle);
    // Text that is no number or is out of range gives 0, as do "inf" and "nan", which
    // std::from_chars accepts. Text after the number is ignored.
    if (error != std::errc() || !std::isfinite(angle))
        return 0;
    (void)stop;
    return std::clamp(angle, -360.0, 360.0);
}

void LoadMotionValues(CMotionBlurDlg& v)
{
    // The 45 degrees stand in for a missing entry only; an unreadable one becomes 0.
    v.angle = ParseMotionAngle(platform::GetProfileString(kDefault, "motion angle", "45.0"));
    v.distance = ReadProfileSize(kDefault, "motion distance", 5, 1, 99);
    v.type = ReadProfileChoice(kDefault, "motion type", 0, 2);
}

void SaveMotionValues(const CMotionBlurDlg& v)
{
    platform::WriteProfileString(kDefault, "motion angle", FormatMotionAngle(v.angle));
    platform::WriteProfileInt(kDefault, "motion distance", v.distance);
    platform::WriteProfileInt(kDefault, "motion type", v.type);
}

} // namespace engine
