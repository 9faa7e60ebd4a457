// Brush masks of the dabs: scaling, hard masks, the 25 sub-pixel kernels, pressure shaping and
// the caches.
#include "engine/pixel/brush_mask.h"

#include "engine/pixel/brush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace engine;

namespace {

using BufPtr = std::unique_ptr<TempBuf, void (*)(TempBuf*)>;
// Builds a mask of one byte per pixel that frees itself through TempBufFree. The copy checks no
// bounds, so values must hold at most w x h bytes.
BufPtr makeMask(int w, int h, const std::vector<std::uint8_t>& values)
{
    BufPtr buf(TempBufNew(w, h, 1, 0, 0, nullptr, false), TempBufFree);
    std::copy(values.begin(), values.end(), buf->data);
    return buf;
}
// Copies width x height bytes, which suits masks of one byte per pixel only. The copy stays valid
// after the mask it came from is replaced or freed, which the last test relies on.
std::vector<std::uint8_t> bytesOf(const TempBuf* b)
{
    return std::vector<std::uint8_t>(b->data, b->data + static_cast<std::size_t>(b->width) * b->height);
}

// The weights each sub-pixel kernel spreads one source pixel over, rows top to bottom; each
// kernel's weights sum to 256, so a dab keeps its total.
const int kWeights[25][9] = {{64, 64, 0, 64, 64, 0, 0, 0, 0}, {25, 102, 0, 25, 102, 0, 0, 0, 0},
    {0, 128, 0, 0, 128, 0, 0, 0, 0}, {0, 102, 25, 0, 102, 25, 0, 0, 0}, {0, 64, 64, 0, 64, 64, 0, 0, 0},
    {25, 25, 0, 102, 102, 0, 0, 0, 0}, {6, 43, 0, 43, 162, 0, 0, 0, 0}, {0, 50, 0, 0, 205, 0, 0, 0, 0},
    {0, 43, 6, 0, 162, 43, 0, 0, 0}, {0, 25, 25, 0, 102, 102, 0, 0, 0}, {0, 0, 0, 128, 128, 0, 0, 0, 0},
    {0, 0, 0, 50, 205, 0, 0, 0, 0}, {0, 0, 0, 0, 256, 0, 0, 0, 0}, {0, 0, 0, 0, 205, 50, 0, 0, 0},
    {0, 0, 0, 0, 128, 128, 0, 0, 0}, {0, 0, 0, 102, 102, 0, 25, 25, 0}, {0, 0, 0, 43, 162, 0, 6, 43, 0},
    {0, 0, 0, 0, 205, 0, 0, 50, 0}, {0, 0, 0, 0, 162, 43, 0, 43, 6}, {0, 0, 0, 0, 102, 102, 0, 25, 25},
    {0, 0, 0, 64, 64, 0, 64, 64, 0}, {0, 0, 0, 25, 102, 0, 25, 102, 0}, {0, 0, 0, 0, 128, 0, 0, 128, 0},
    {0, 0, 0, 0, 102, 25, 0, 102, 25}, {0, 0, 0, 0, 64, 64, 0, 64, 64}};

// Cached masks outlive the call that made them, so the caches are emptied after each test and none
// starts with masks derived from an earlier test's buffers.
class BrushMasks : public ::testing::Test {
protected:
    void TearDown() override { BrushMaskCachesFree(); }
};

} // namespace

TEST_F(BrushMasks, SizesAtAScale)
{
    BufPtr twenty = makeMask(20, 8, std::vector<std::uint8_t>(160, 9));
    int w = 0, h = 0;
    // The scale applies to the area, so each side changes by its square root: 0.25 gives 0.5, and
    // 20 x 8 becomes 10 x 4.
    BrushMaskSize(twenty.get(), 0.25, &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 4);
    BrushMaskSize(twenty.get(), -3.0, &w, &h);
    EXPECT_EQ(w, 1) << "negative scales count as 0, and a side is at least 1";
    // A dab at scale 0 gets no mask, although BrushMaskSize still reports sides of at least 1.
    EXPECT_EQ(BrushMaskForDab(twenty.get(), kBrushMaskSoft, 0.0, 0, 0, 0.5), nullptr);
    EXPECT_EQ(BrushMaskScaled(twenty.get(), 1.0), twenty.get()) << "scale 1 is the brush's own mask";
    TempBuf* quarter = BrushMaskScaled(twenty.get(), 0.25);
    ASSERT_NE(quarter, nullptr);
    EXPECT_EQ(quarter->width, 10);
    // Addresses are compared, not bytes: the second call hands out the same buffer, so a caller
    // must not free what it gets.
    EXPECT_EQ(BrushMaskScaled(twenty.get(), 0.25), quarter) << "cached";
}

TEST_F(BrushMasks, SubPixelPositionsPickTheirKernelAndSumAsItsWeights)
{
    // One pixel spreads over the 3 x 3 neighbourhood by its kernel: (s x w + 128) >> 8.
    const int s = 200;
    BufPtr dot = makeMask(1, 1, {static_cast<std::uint8_t>(s)});
    struct Case {
        double x, y;
        int kernel;
    };
    // The fractions pick the kernel as 5 x row + column, each being floor(5 x fraction). For (0.7,
    // 0.3) the column is 3 and the row 1, hence kernel 8; 0.81 already lies in the last fifth,
    // hence 24 for (2.99, 7.81).
    for (const Case& c : {Case {10.0, 3.0, 0}, Case {10.45, 3.0, 2}, Case {-0.3, 0.0, 3}, Case {0.5, 0.5, 12},
             Case {0.1, 0.9, 20}, Case {2.99, 7.81, 24}, Case {0.7, 0.3, 8}}) {
        TempBuf* mask = BrushMaskSoft(dot.get(), c.x, c.y);
        ASSERT_NE(mask, nullptr);
        ASSERT_EQ(mask->width, 3);
        std::vector<std::uint8_t> expected(9);
        int total = 0;
        for (int i = 0; i < 9; ++i) {
            expected[i] = static_cast<std::uint8_t>((s * kWeights[c.kernel][i] + 128) >> 8);
            total += expected[i];
        }
        EXPECT_EQ(bytesOf(mask), expected) << c.x << "," << c.y;
        // Some kernels' weights sum to 254 or 255, and each product is rounded on its own, so the
        // total may differ from s by a little.
        EXPECT_NEAR(total, s, 2) << "a dab keeps its total at every position";
    }
    // x = -0.3 on a 9-pixel mask is read as 8.7: column 3.
    BufPtr nine = makeMask(9, 1, std::vector<std::uint8_t>(9, 100));
    TempBuf* shifted = BrushMaskSoft(nine.get(), -0.3, 0.0);
    EXPECT_EQ(shifted->data[0], 0);
    EXPECT_EQ(shifted->data[11 + 1], (100 * 102 + 128) >> 8) << "kernel 3: 102 at the centre";
    // The second pixel's centre weight meets the first pixel's spill to the right. Each product is
    // rounded before they are added: 40 + 10 = 50.
    EXPECT_EQ(shifted->data[11 + 2], ((100 * 102 + 128) >> 8) + ((100 * 25 + 128) >> 8));

    // Kernel 12 copies the mask one pixel in, unchanged; kernel 0 spreads up and to the left,
    // sums capped at 255.
    BufPtr block = makeMask(2, 2, {10, 250, 255, 40});
    TempBuf* centred = BrushMaskSoft(block.get(), 0.5, 0.5);
    EXPECT_EQ(bytesOf(centred), (std::vector<std::uint8_t> {0, 0, 0, 0, 0, 10, 250, 0, 0, 255, 40, 0, 0, 0, 0, 0}));
    TempBuf* corner = BrushMaskSoft(block.get(), 0.0, 0.0);
    auto q = [](int v) { return (v * 64 + 128) >> 8; };
    EXPECT_EQ(corner->data[0], q(10));
    // All four source pixels reach this one: 3 + 63 + 64 + 10 = 140.
    EXPECT_EQ(corner->data[1 * 4 + 1], std::min(255, q(10) + q(250) + q(255) + q(40)));
    EXPECT_EQ(corner->data[2 * 4 + 2], q(40));
    EXPECT_EQ(corner->data[3 * 4 + 3], 0);
}

TEST_F(BrushMasks, HardAndPressureMasks)
{
    // The 1 pins the threshold of the hard mask: the faintest non-zero value already becomes 255,
    // and only 0 stays empty.
    BufPtr src = makeMask(3, 1, {0, 1, 130});
    TempBuf* hard = BrushMaskHard(src.get());
    EXPECT_EQ(bytesOf(hard), (std::vector<std::uint8_t> {0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(BrushMaskHard(src.get()), hard);

    TempBuf* soft = BrushMaskSoft(src.get(), 0.5, 0.5);
    EXPECT_EQ(BrushMaskPressure(src.get(), 0.5, 0.5, 0.5), soft) << "pressure 0.5 is the soft mask itself";
    // A pressure this close to 0.5 yields the very same buffer, not just an equal one.
    EXPECT_EQ(BrushMaskPressure(src.get(), 0.5, 0.5, 0.504), soft);
    TempBuf* full = BrushMaskPressure(src.get(), 0.5, 0.5, 1.0);
    // The result is 5 wide, so 5 + 2 is the source's middle pixel: 1 doubled is 2, while its
    // neighbour 130 would reach 260.
    EXPECT_EQ(full->data[5 + 2], 2);
    EXPECT_EQ(full->data[5 + 3], 255) << "doubled, capped at 255";
    TempBuf* none = BrushMaskPressure(src.get(), 0.5, 0.5, 0.0);
    EXPECT_EQ(bytesOf(none), std::vector<std::uint8_t>(15, 0));
}

TEST_F(BrushMasks, ARegeneratedBrushNeverGetsTheOldMasks)
{
    // Same size, other content: the new mask may well reuse the old one's memory.
    std::unique_ptr<CGBrushGenerated> brush(CGBrushGenerated::New(6.0f, 0.0f, 0.0f, 1.0f));
    // The bytes are copied at once, because changing the hardness replaces the brush's mask and
    // this cached one must not be relied on afterwards.
    const auto before = bytesOf(BrushMaskForDab(brush->brush.mask, kBrushMaskSoft, 0.5, 3.0, 3.0, 0.5));
    brush->SetHardness(1.0f);
    const auto after = bytesOf(BrushMaskForDab(brush->brush.mask, kBrushMaskSoft, 0.5, 3.0, 3.0, 0.5));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);

    std::unique_ptr<CGBrushGenerated> fresh(CGBrushGenerated::New(6.0f, 1.0f, 0.0f, 1.0f));
    // With the caches emptied, the mask below is worked out anew, so equality shows that the
    // changed brush got exactly what a brush created with hardness 1 gets.
    BrushMaskCachesFree();
    EXPECT_EQ(after, bytesOf(BrushMaskForDab(fresh->brush.mask, kBrushMaskSoft, 0.5, 3.0, 3.0, 0.5)));
}
