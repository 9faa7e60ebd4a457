// Run-length coding: the exact codes of runs, absolute stretches and odd pixels, round trips of
// awkward rows at both depths, and hostile data that must stay inside the picture.
#include "platform/runlength.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using platform::DecodeRle;
using platform::EncodeRle;

namespace {

std::vector<std::uint8_t> encoded(const std::vector<std::uint8_t>& indices, int width, int height, bool four)
{
    std::vector<std::uint8_t> out;
    EncodeRle(indices.data(), width, height, four, out);
    return out;
}

TEST(RunLength, RunsStretchesAndOddPixelsGiveTheirExactCodes)
{
    // RLE8: a run of three, an absolute stretch of four; the second row's two odd pixels are
    // too short for an absolute run.
    EXPECT_EQ(encoded({ 7, 7, 7, 1, 2, 3, 4, /**/ 5, 6, 9, 9, 9, 9, 9 }, 7, 2, false),
        (std::vector<std::uint8_t> { 3, 7, 0, 4, 1, 2, 3, 4, 0, 0, 1, 5, 1, 6, 5, 9, 0, 1 }));
    // RLE4: a run of four nibbles, then three different pixels as an absolute run padded to a
    // 16-bit boundary; two odd pixels share one encoded pair of alternating nibbles.
    EXPECT_EQ(encoded({ 2, 2, 2, 2, 1, 5, 3, /**/ 4, 6, 0, 0, 0, 0, 0 }, 7, 2, true),
        (std::vector<std::uint8_t> { 4, 0x22, 0, 3, 0x15, 0x30, 0, 0, 2, 0x46, 5, 0x00, 0, 1 }));
}

TEST(RunLength, AwkwardRowsRoundTrip)
{
    auto row = [](int width, auto value) {
        std::vector<std::uint8_t> out;
        for (int x = 0; x < width; ++x)
            out.push_back(static_cast<std::uint8_t>(value(x)));
        return out;
    };
    struct Case {
        const char* name;
        int width;
        std::vector<std::uint8_t> indices; // one row
    } cases[] = {
        { "one pixel", 1, { 3 } },
        { "two equal", 2, { 3, 3 } },
        { "run longer than one code", 600, row(600, [](int) { return 9; }) },
        { "stretch longer than one code", 601, row(601, [](int x) { return x % 13; }) },
        { "pairs", 41, row(41, [](int x) { return x / 2 % 3; }) },
        { "runs of three between singles", 40, row(40, [](int x) { return x % 4 == 3 ? 1 : x / 4 % 2 + 5; }) },
        { "ends in a short stretch", 9, { 1, 1, 1, 1, 1, 1, 1, 2, 3 } },
    };
    for (const Case& c : cases)
        for (bool four : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (four ? " RLE4" : " RLE8"));
            std::vector<std::uint8_t> picture;
            for (int y = 0; y < 3; ++y) // three rows, each shifted, so rows differ
                for (int x = 0; x < c.width; ++x)
                    picture.push_back(
                        static_cast<std::uint8_t>((c.indices[std::size_t(x)] + y) & (four ? 0x0F : 0xFF)));
            auto data = encoded(picture, c.width, 3, four);
            ASSERT_GE(data.size(), 2u);
            EXPECT_EQ(data[data.size() - 2], 0);
            EXPECT_EQ(data.back(), 1); // end of bitmap
            std::vector<std::uint8_t> back(picture.size(), 0xEE);
            EXPECT_TRUE(DecodeRle(data.data(), data.size(), four, c.width, 3, back.data()));
            EXPECT_EQ(back, picture);
        }
}

TEST(RunLength, HostileDataStaysInsideThePicture)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> expected; // 4 x 2 indices, bottom row first; 0xEE untouched
        bool whole; // false: the data ran out while pixels were still owed
    } cases[] = {
        { "run past the row's end is cut", { 200, 7, 0, 0, 1, 3 }, { 7, 7, 7, 7, 3, 0xEE, 0xEE, 0xEE }, false },
        { "absolute run past the row's end is cut", { 0, 6, 1, 2, 3, 4, 5, 6, 1, 9 },
            { 1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE }, false },
        { "absolute run beyond the data ends it", { 1, 4, 0, 9, 1, 2 },
            { 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE }, false },
        { "delta past the last row ends it", { 1, 4, 0, 2, 250, 250, 3, 9 },
            { 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE }, true },
        { "rows past the last are ignored", { 0, 0, 0, 0, 0, 0, 4, 8 },
            { 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE }, true },
        { "truncated delta", { 2, 5, 0, 2, 1 }, { 5, 5, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE }, false },
        { "cut in the last row", { 4, 1, 0, 0, 1, 2 }, { 1, 1, 1, 1, 2, 0xEE, 0xEE, 0xEE }, false },
        { "every row filled, no end code", { 4, 1, 0, 0, 4, 2 }, { 1, 1, 1, 1, 2, 2, 2, 2 }, true },
        { "every row closed, no end code", { 4, 1, 0, 0, 3, 2, 0, 0 }, { 1, 1, 1, 1, 2, 2, 2, 0xEE }, true },
        { "end of bitmap early", { 4, 1, 0, 1 }, { 1, 1, 1, 1, 0xEE, 0xEE, 0xEE, 0xEE }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Buffers of exactly the picture's and the data's size: any stray access is reported.
        std::vector<std::uint8_t> indices(8, 0xEE);
        auto data = std::make_unique<std::uint8_t[]>(c.data.size());
        std::copy(c.data.begin(), c.data.end(), data.get());
        EXPECT_EQ(DecodeRle(data.get(), c.data.size(), false, 4, 2, indices.data()), c.whole);
        EXPECT_EQ(indices, c.expected);
    }
}

} // namespace
