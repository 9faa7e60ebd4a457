// The channels window's plain rules: opacity against percent, the thumbnail box and the solo eye.
#include "engine/dialogs/document/ChannelRows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

TEST(ChannelRows, OpacityAndPercentRoundToTheNearestWholeNumber)
{
    struct Row {
        int percent, opacity;
    };
    // 50 % lies on a half (127.5): it must go up, which percent x 2.55 in floating point misses.
    for (const Row& row : { Row { 0, 0 }, Row { 50, 128 }, Row { 90, 230 }, Row { 100, 255 }, Row { 1, 3 } })
        EXPECT_EQ(ChannelOpacityFromPercent(row.percent), row.opacity) << row.percent;
    for (const Row& row : { Row { 100, 255 }, Row { 50, 128 }, Row { 0, 0 }, Row { 50, 127 }, Row { 0, 1 } })
        EXPECT_EQ(ChannelPercentFromOpacity(row.opacity), row.percent) << row.opacity;
    // Every percent survives the way to the stored opacity and back.
    for (int percent = 0; percent <= 100; ++percent) {
        const int opacity = ChannelOpacityFromPercent(percent);
        EXPECT_EQ(opacity, static_cast<int>(std::floor(percent * 255 / 100.0 + 0.5))) << percent;
        EXPECT_EQ(ChannelPercentFromOpacity(opacity), percent);
    }
}

TEST(ChannelRows, PreviewBoxGivesTheLargerSide32)
{
    struct Row {
        int width, height, boxWidth, boxHeight;
    };
    const Row rows[] = {
        { 400, 200, 32, 16 },
        { 200, 400, 16, 32 },
        { 49, 7, 32, 4 }, // 49 x (32.0 / 49) in floating point falls just short of 32
        { 5000, 10, 32, 1 }, // never below one pixel
        { 16, 16, 32, 32 },
        { 0, 0, 1, 1 },
    };
    for (const Row& row : rows) {
        const ChannelPreviewBox box = ChannelPreviewBoxOf(row.width, row.height);
        EXPECT_EQ(box.width, row.boxWidth) << row.width << "x" << row.height;
        EXPECT_EQ(box.height, row.boxHeight) << row.width << "x" << row.height;
    }
}

TEST(ChannelRows, SoloShowsOneRowOrEveryRowAgain)
{
    using V = std::vector<bool>;
    EXPECT_EQ(SoloVisibility(V { true, true, false, true }, 1), (V { false, true, false, false }));
    // The only shown eye: every row comes back.
    EXPECT_EQ(SoloVisibility(V { false, true, false, false }, 1), (V { true, true, true, true }));
    // A hidden row alone: it becomes the one shown.
    EXPECT_EQ(SoloVisibility(V { true, false, false }, 2), (V { false, false, true }));
    EXPECT_EQ(SoloVisibility(V { true, false }, 5), (V { true, false }));
}

} // namespace
} // namespace engine
