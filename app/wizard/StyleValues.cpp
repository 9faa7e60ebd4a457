// The Frame and Border groups as the style page edits them.
#include "app/wizard/StyleValues.h"

#include "app/wizard/FramePipeline.h"
#include "platform/profile.h"

#include <algorithm>

namespace app {

namespace {

using P = ProjectSettings;

// Moves style settings between the project record, the page's value struct and the profile. Frame
// and Border share one code path: a table of member pointers per group tells it which record
// fields and profile section to use. Loading picks the one size field that belongs to the style
// type, and saving writes back only what that type keeps, to record and profile alike, while the
// panel savers copy from the record to the profile. A snapshot of the style sections, read before
// an edit, can later undo what the edit wrote to the profile.
struct GroupFields {
    const char* section;
    int P::*type;
    int P::*width;
    int P::*outer;
    int P::*inner;
    int P::*up;
    int P::*fuzzy;
    int P::*fuzzyWidth;
    int P::*patternWidth;
    int P::*neonWidth;
    int P::*glowWidth;
    int P::*roundCorner;
    int P::*pattern;
    int P::*color;
};

// The initialisers are matched by position and every one after the section is an int member
// pointer, so a swapped pair still compiles but silently mixes two settings. Keep them in the
// order of GroupFields.
constexpr GroupFields kFrameFields { "Frame", &P::frameType, &P::frameWidth, &P::frameOuter, &P::frameInner,
    &P::frameUp, &P::frameFuzzy, &P::frameFuzzyWidth, &P::framePatternWidth, &P::frameNeonWidth,
    &P::frameGlowWidth, &P::frameRoundCorner, &P::framePattern, &P::frameColor };
constexpr GroupFields kBorderFields { "Border", &P::borderType, &P::borderWidth, &P::borderOuter,
    &P::borderInner, &P::borderUp, &P::borderFuzzy, &P::borderFuzzyWidth, &P::borderPatternWidth,
    &P::borderNeonWidth, &P::borderGlowWidth, &P::borderRoundCorner, &P::borderPattern, &P::borderColor };

const GroupFields& fieldsOf(bool border)
{
    return border ? kBorderFields : kFrameFields;
}

// The record's field and profile key the size edit stands for; none for borderless and round corners.
struct SizeKey {
    int P::*field;
    const char* key;
};
// Four types share the plain width and four have a width field of their own, so switching types
// does not overwrite another type's size. The default returns a null field, which callers must
// test before applying it to a record.
SizeKey sizeKeyOf(const GroupFields& g, int type)
{
    switch (type) {
    case kBorder3D:
    case kBorderFlat:
    case kBorderBevel:
    case kBorderPolaroid: return { g.width, "width" };
    case kBorderFuzzy: return { g.fuzzyWidth, "fuzzy width" };
    case kBorderPattern: return { g.patternWidth, "pattern width" };
    case kBorderNeon: return { g.neonWidth, "neon width" };
    case kBorderFrostedGlass: return { g.glowWidth, "glow width" };
    default: return { nullptr, nullptr };
    }
}

// For the types StyleControlsFor lists, this agrees with its color flag; change the two together,
// or the panel offers a colour that is not saved.
bool keepsColor(int type)
{
    return type != kBorderNone && type != kBorderPattern;
}

// Changes both the record and the profile; write below leaves the record as it is.
void save(ProjectSettings& record, const char* section, const char* key, int P::*field, int value)
{
    record.*field = value;
    platform::WriteProfileInt(section, key, value);
}

void write(const ProjectSettings& record, const char* section, const char* key, int P::*field)
{
    platform::WriteProfileInt(section, key, record.*field);
}

} // namespace

// The 0 by 0 of the last entry is not an empty slot: StyleSample::Render takes a zero picture size
// as the photo's own size.
const PictureSizePreset kPictureSizePresets[9] = {
    { "1024 X 768", 1024, 768 }, { "800 X 600", 800, 600 }, { "640 X 480", 640, 480 },
    { "320 X 240", 320, 240 },   { "320 X 234", 320, 234 }, { "800 X 480", 800, 480 },
    { "480 X 234", 480, 234 },   { "1024 X 600", 1024, 600 }, { "Use original photo size", 0, 0 },
};

// The flags follow the member order of StyleControls: size, outerInner, bevel, fuzzy, pattern,
// roundCorner, color. A 3D style thus uses size, outerInner and color.
StyleControls StyleControlsFor(int type)
{
    switch (type) {
    case kBorder3D: return { true, true, false, false, false, false, true };
    case kBorderFlat:
    case kBorderPolaroid:
    case kBorderNeon:
    case kBorderFrostedGlass: return { true, false, false, false, false, false, true };
    case kBorderBevel: return { true, false, true, false, false, false, true };
    case kBorderFuzzy: return { true, false, false, true, false, false, true };
    case kBorderPattern: return { true, false, false, false, true, false, false };
    case kBorderRoundCorners: return { false, false, false, false, false, true, true };
    default: return { false, false, false, false, false, false, false };
    }
}

StyleValues LoadStyleValues(const ProjectSettings& record, bool border)
{
    const GroupFields& g = fieldsOf(border);
    StyleValues v;
    v.type = record.*g.type;
    // A type without a size field leaves v.size at its default of 10.
    if (const SizeKey size = sizeKeyOf(g, v.type); size.field)
        v.size = record.*size.field;
    v.outer = record.*g.outer;
    v.inner = record.*g.inner;
    v.up = record.*g.up;
    v.fuzzy = record.*g.fuzzy;
    v.roundCorner = record.*g.roundCorner;
    v.color = record.*g.color;
    v.pattern = record.*g.pattern;
    return v;
}

void SaveStyleValues(ProjectSettings& record, bool border, const StyleValues& v)
{
    const GroupFields& g = fieldsOf(border);
    save(record, g.section, "type", g.type, v.type);
    // Only the current type's width is written. Going from flat at 20 to neon at 5 stores 5 in the
    // neon width and leaves the plain width at 20.
    if (const SizeKey size = sizeKeyOf(g, v.type); size.field)
        save(record, g.section, size.key, size.field, v.size);
    switch (v.type) {
    case kBorder3D:
        save(record, g.section, "inner", g.inner, v.inner);
        save(record, g.section, "outner", g.outer, v.outer);
        break;
    case kBorderBevel: save(record, g.section, "up", g.up, v.up); break;
    case kBorderFuzzy: save(record, g.section, "fuzzy", g.fuzzy, v.fuzzy); break;
    case kBorderPattern: save(record, g.section, "pattern", g.pattern, v.pattern); break;
    case kBorderRoundCorners: save(record, g.section, "round corner", g.roundCorner, v.roundCorner); break;
    default: break;
    }
    if (keepsColor(v.type))
        save(record, g.section, "color", g.color, v.color);
}

// Equality still fits: inner 3 and outer 3 need a size of at least 6, so 5 fails. Other types do
// not use the two values and pass.
bool StyleSizesFit(const StyleValues& v)
{
    return v.type != kBorder3D || v.inner + v.outer <= v.size;
}

void SaveLayoutPanel(const ProjectSettings& record)
{
    write(record, "Layout", "type", &P::layoutType);
}

void SaveBackgroundPanel(const ProjectSettings& record)
{
    write(record, "Background", "scale", &P::backgroundScale);
    write(record, "Background", "pattern", &P::backgroundPattern);
    write(record, "Background", "type", &P::backgroundType);
    write(record, "Background", "opacity", &P::backgroundOpacity);
    write(record, "Background", "color", &P::backgroundColor);
    platform::WriteProfileString("Background", "image file", record.backgroundImage);
}

void SavePicturePanel(const ProjectSettings& record)
{
    write(record, "Picture", "x", &P::pictureX);
    write(record, "Picture", "y", &P::pictureY);
    write(record, "Picture", "ix", &P::pictureIX);
    write(record, "Picture", "iy", &P::pictureIY);
    write(record, "Picture", "pos", &P::picturePos);
}

void SaveShadowPanel(const ProjectSettings& record)
{
    write(record, "Drop shadow", "shadow", &P::shadowOn);
    write(record, "Drop shadow", "opacity", &P::shadowOpacity);
    write(record, "Drop shadow", "x", &P::shadowX);
    write(record, "Drop shadow", "y", &P::shadowY);
    write(record, "Drop shadow", "size", &P::shadowSize);
    write(record, "Drop shadow", "color", &P::shadowColor);
    write(record, "Drop shadow", "background color", &P::shadowBackgroundColor);
}

namespace {

// Has to name each section the savers here write to, since a section left out would be neither
// captured nor restored.
const char* const kStyleSections[] = { "Layout", "Background", "Picture", "Frame", "Border", "Drop shadow" };

} // namespace

StyleProfileValues ReadStyleProfile()
{
    StyleProfileValues values;
    for (const char* section : kStyleSections) {
        // The reference stays valid while the keys are added, because the outer vector grows only
        // on the next turn of the loop.
        auto& kept = values.sections.emplace_back(section, std::vector<std::pair<std::string, std::string>> {});
        for (const std::string& key : platform::GetProfileKeys(section))
            kept.second.emplace_back(key, platform::GetProfileString(section, key));
    }
    return values;
}

// Restores the profile only; the record keeps the edited values.
void RestoreStyleProfile(const StyleProfileValues& values)
{
    for (const auto& [section, keys] : values.sections) {
        // Keys written since go; the others get their old text back.
        for (const std::string& key : platform::GetProfileKeys(section))
            if (std::none_of(keys.begin(), keys.end(), [&](const auto& kept) { return kept.first == key; }))
                platform::DeleteProfileValue(section, key);
        // Values are compared as text and rewritten only when they differ.
        for (const auto& [key, text] : keys)
            if (platform::GetProfileString(section, key) != text)
                platform::WriteProfileString(section, key, text);
    }
}

void SaveStylePanels(ProjectSettings& record)
{
    SaveLayoutPanel(record);
    SaveBackgroundPanel(record);
    // Loading and saving the same group leaves the record's values unchanged; the point is to
    // write the profile keys its type keeps.
    for (const bool border : { false, true })
        SaveStyleValues(record, border, LoadStyleValues(record, border));
    SaveShadowPanel(record);
}

} // namespace app
