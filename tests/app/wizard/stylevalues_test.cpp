// Each style type keeps and saves only its own values, into the record and the profile alike,
// and never touches the other group.
#include "app/wizard/FramePipeline.h"
#include "app/wizard/StyleValues.h"

#include "project_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace app;

namespace {

using StyleValuesSaving = ProjectFixture;

// Every value differs from the defaults and from the others, so a wrong field shows.
StyleValues distinct(int type)
{
    StyleValues v;
    v.type = type;
    v.size = 41;
    v.outer = 7;
    v.inner = 9;
    v.up = 1;
    v.fuzzy = 55;
    v.roundCorner = 23;
    v.color = 0x123456;
    v.pattern = 17;
    return v;
}

} // namespace

TEST_F(StyleValuesSaving, EachTypeSavesItsOwnValues)
{
    struct Case {
        int type;
        int ProjectSettings::*sizeField; // null: the size edit stands for nothing
        std::vector<std::string> keys;   // what the profile's "Border" section receives
    };
    using P = ProjectSettings;
    const Case cases[] = {
        { kBorderNone, nullptr, { "type" } },
        { kBorder3D, &P::borderWidth, { "type", "width", "inner", "outner", "color" } },
        { kBorderFlat, &P::borderWidth, { "type", "width", "color" } },
        { kBorderBevel, &P::borderWidth, { "type", "width", "up", "color" } },
        { kBorderFuzzy, &P::borderFuzzyWidth, { "type", "fuzzy width", "fuzzy", "color" } },
        { kBorderPattern, &P::borderPatternWidth, { "type", "pattern width", "pattern" } },
        { kBorderNeon, &P::borderNeonWidth, { "type", "neon width", "color" } },
        { kBorderFrostedGlass, &P::borderGlowWidth, { "type", "glow width", "color" } },
        { kBorderRoundCorners, nullptr, { "type", "round corner", "color" } },
        { kBorderPolaroid, &P::borderWidth, { "type", "width", "color" } },
    };
    const std::vector<std::string> allKeys { "type", "width", "inner", "outner", "up", "fuzzy", "fuzzy width",
        "pattern width", "pattern", "neon width", "glow width", "round corner", "color" };
    for (const Case& c : cases) {
        SCOPED_TRACE(kBorderTypeTexts[c.type]);
        platform::ReloadProfile();
        for (const std::string& key : allKeys)
            platform::WriteProfileInt("Border", key, -1);
        ProjectSettings before;
        ResetProjectSettings(before, kDefaultPatternIndex);
        ProjectSettings record = before;
        SaveStyleValues(record, true, distinct(c.type));

        for (const std::string& key : allKeys) {
            const bool written = std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end();
            EXPECT_EQ(platform::GetProfileInt("Border", key, -1) != -1, written) << key;
        }
        EXPECT_EQ(record.borderType, c.type);
        if (c.sizeField) {
            EXPECT_EQ(record.*c.sizeField, 41);
        }
        // What comes back is what the page shows for that type.
        const StyleValues loaded = LoadStyleValues(record, true);
        EXPECT_EQ(loaded.size, c.sizeField ? 41 : 10);
        EXPECT_EQ(record.borderColor == 0x123456, c.type != kBorderNone && c.type != kBorderPattern);
        // The Frame group stays as it was.
        EXPECT_EQ(LoadStyleValues(record, false).type, before.frameType);
        EXPECT_EQ(record.frameWidth, before.frameWidth);
        EXPECT_EQ(record.frameColor, before.frameColor);
    }
}

TEST(StyleValuesCheck, ThreeDSizesMustFitTheSize)
{
    struct Case {
        int type, size, inner, outer;
        bool fits;
    };
    const Case cases[] = {
        { kBorder3D, 5, 3, 3, false },
        { kBorder3D, 6, 3, 3, true },
        { kBorder3D, 1, 0, 1, true },
        { kBorderFlat, 5, 3, 3, true }, // only 3D draws the two bands
    };
    for (const Case& c : cases) {
        StyleValues v;
        v.type = c.type;
        v.size = c.size;
        v.inner = c.inner;
        v.outer = c.outer;
        EXPECT_EQ(StyleSizesFit(v), c.fits) << c.type << " " << c.size;
    }
}
