// The style dialogs' profile sections.
#include "engine/dialogs/document/StyleDialogValues.h"

#include "engine/core/ProfileValues.h"
#include "platform/profile.h"

#include <algorithm>

namespace engine {

namespace {

constexpr const char* kFuzzy = "fuzzy border";
constexpr const char* kDecorative = "3d";
constexpr const char* kShadow = "drop shadow";
constexpr const char* kRound = "round corner";

int readOffset(const char* section, const char* key)
{
    return std::clamp(platform::GetProfileInt(section, key, 8), -4096, 4096);
}

void write(const char* section, const char* key, long long value)
{
    platform::WriteProfileInt(section, key, static_cast<int>(value));
}

} // namespace

const char* GlowSection(int mode)
{
    return mode == 1 ? "neon border" : "glow border";
}

void LoadStyleValues(CFuzzyBorderDlg& v)
{
    v.size = ReadProfileSize(kFuzzy, "size", 16, 1, 500);
    v.fuzziness = ReadProfileSize(kFuzzy, "fuzzy", 4, 1, 200);
    v.colour = ReadProfileColor(kFuzzy, "color", 0xFFFFFF);
}

void LoadStyleValues(CDecorativeBorderDlg& v)
{
    v.size = ReadProfileSize(kDecorative, "size", 5, 1, 200);
}

void LoadStyleValues(CDropShadowDlg& v)
{
    v.opacity = std::clamp(platform::GetProfileInt(kShadow, "opacity", 80), 0, 100);
    v.offsetX = readOffset(kShadow, "x");
    v.offsetY = readOffset(kShadow, "y");
    v.size = ReadProfileSize(kShadow, "size", 16, 1, 1000);
    v.allowSizeChange = ReadProfileSwitch(kShadow, "allow", 1) ? 1 : 0;
    v.colour = ReadProfileColor(kShadow, "color", 0);
}

void LoadStyleValues(CGlowDlg& v)
{
    const char* section = GlowSection(v.mode);
    v.size = ReadProfileSize(section, "size", v.mode == 1 ? 2 : 16, 1, 100);
    v.colour = ReadProfileColor(section, "color", 0x00FF00);
}

void LoadStyleValues(CRoundCornersDlg& v)
{
    v.radius = ReadProfileSize(kRound, "size", 16, 1, 200);
}

void SaveStyleValues(const CFuzzyBorderDlg& v)
{
    write(kFuzzy, "size", v.size);
    write(kFuzzy, "fuzzy", v.fuzziness);
    write(kFuzzy, "color", v.colour);
}

void SaveStyleValues(const CDecorativeBorderDlg& v)
{
    write(kDecorative, "size", v.size);
}

void SaveStyleValues(const CDropShadowDlg& v)
{
    write(kShadow, "opacity", v.opacity);
    write(kShadow, "x", v.offsetX);
    write(kShadow, "y", v.offsetY);
    write(kShadow, "size", v.size);
    write(kShadow, "allow", v.allowSizeChange);
    write(kShadow, "color", v.colour);
}

void SaveStyleValues(const CGlowDlg& v)
{
    write(GlowSection(v.mode), "size", v.size);
    write(GlowSection(v.mode), "color", v.colour);
}

void SaveStyleValues(const CRoundCornersDlg& v)
{
    write(kRound, "size", v.radius);
}

} // namespace engine
