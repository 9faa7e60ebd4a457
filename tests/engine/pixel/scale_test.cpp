// Region scaling, subsampling and convolution.
#include "engine/pixel/scale.h"

#include "pixel_test_util.h"

#include <gtest/gtest.h>

using namespace engine;
using pixeltest::Planes;

namespace {

// Holds the global ScaleInterpolation at one kind for the life of the object. The destructor puts
// the old value back, so a test that leaves early through a failed ASSERT does not pass its kind
// on to the next test in the process.
struct InterpolationScope {
    explicit InterpolationScope(int kind)
        : saved(ScaleInterpolation)
    {
        // The initialiser of `saved` has already run here, so the old kind is kept before it is
        // overwritten.
        ScaleInterpolation = kind;
    }
    ~InterpolationScope() { ScaleInterpolation = saved; }
    int saved;
};

// Fills colour first and alpha second from one generator, so the same arguments give the same
// picture on each run.
Planes Random(int w, int h, int bytes, bool alpha, std::uint32_t seed)
{
    Planes p(w, h, bytes, alpha);
    pixeltest::TestRandom random { seed };
    for (auto& v : p.color)
        v = std::uint8_t(random.Byte());
    // Setting the lowest bit keeps alpha between 1 and 255. An alpha of 0 would lose the pixel's
    // colour in scaling, and the tolerance in the same-size test divides by alpha.
    for (auto& v : p.alpha)
        v = std::uint8_t(random.Byte() | 1);
    return p;
}

} // namespace

TEST(ScaleRegion, SameSizeCopiesAndHalvingAverages)
{
    for (int kind : { kInterpolationLinear, kInterpolationCubic }) {
        InterpolationScope scope(kind);
        Planes src = Random(9, 7, 3, true, 5);
        Planes dest(9, 7, 3, true);
        PixelRegion rs = src.region(), rd = dest.region();
        ASSERT_TRUE(ScaleRegion(&rs, &rd));
        EXPECT_EQ(dest.alpha, src.alpha);
        for (std::size_t i = 0; i < src.color.size(); ++i) {
            // Premultiplying by alpha and dividing back costs at most the rounding of a small alpha.
            const int a = src.alpha[i / 3];
            // Three colour bytes share one alpha, hence i / 3 above. The tolerance widens as alpha
            // falls: alpha 255 allows a difference of 2, alpha 51 allows 6, and alpha 1 allows any
            // value.
            ASSERT_NEAR(dest.color[i], src.color[i], 255.0 / a + 1) << i;
        }
    }
    InterpolationScope scope(kInterpolationLinear);
    // Each direction of the stripes puts the averaging on a different axis. Both have the mean (0
    // + 255 + 0 + 255) / 4 = 127.5, which must round up to 128.
    for (bool vertical : { true, false }) {
        Planes stripes(2, 2, 1, false);
        stripes.color
            = vertical ? std::vector<std::uint8_t> { 0, 255, 0, 255 } : std::vector<std::uint8_t> { 0, 0, 255, 255 };
        Planes one(1, 1, 1, false);
        PixelRegion rs = stripes.region(), rd = one.region();
        ASSERT_TRUE(ScaleRegion(&rs, &rd));
        EXPECT_EQ(one.color[0], 128);
    }
    // A fully transparent pixel becomes all zeros, colour and alpha.
    Planes clear(2, 2, 3, true);
    // The alpha plane starts at zero, so these pixels are clear although their colour is 200. The
    // 9s put into the destination below show that the zeros are really written.
    std::fill(clear.color.begin(), clear.color.end(), 200);
    Planes big(5, 5, 3, true);
    std::fill(big.color.begin(), big.color.end(), 9);
    PixelRegion rc = clear.region(), rb = big.region();
    ASSERT_TRUE(ScaleRegion(&rc, &rb));
    EXPECT_EQ(big.color, std::vector<std::uint8_t>(75, 0));
    EXPECT_EQ(big.alpha, std::vector<std::uint8_t>(25, 0));
}

TEST(ScaleRegion, EnlargeAndShrinkStayWithinTheSourceRange)
{
    for (int kind : { kInterpolationLinear, kInterpolationCubic }) {
        InterpolationScope scope(kind);
        // Values run from 0 to 15 * 16 = 240 in steps of 16, the same in each row, so only the
        // horizontal scaling shapes the results.
        Planes ramp(16, 3, 1, false);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 16; ++x)
                ramp.px(x, y)[0] = std::uint8_t(x * 16);
        Planes wide(40, 7, 1, false), narrow(5, 2, 1, false);
        PixelRegion rr = ramp.region(), rw = wide.region(), rn = narrow.region();
        ASSERT_TRUE(ScaleRegion(&rr, &rw));
        ASSERT_TRUE(ScaleRegion(&rr, &rn));
        for (int x = 1; x < 40; ++x)
            EXPECT_GE(wide.px(x, 3)[0], wide.px(x - 1, 3)[0]) << "a ramp stays monotonic at " << x;
        EXPECT_EQ(wide.px(0, 0)[0], 0);
        EXPECT_NEAR(wide.px(39, 6)[0], 240, 1);
        // Narrowing averages whole spans: 16 / 5 pixels each.
        EXPECT_NEAR(narrow.px(0, 0)[0], 16 * (16 / 5.0 - 1) / 2, 2);
        // The plain mean of the first span is (0 + 16 + 32 + 0.2 * 48) / 3.2 = 18, close to the
        // formula's 17.6. The last span mirrors it at 222.4, and the tolerance of 2 has to cover
        // both kinds of interpolation.
        EXPECT_NEAR(narrow.px(4, 1)[0], 240 - 16 * (16 / 5.0 - 1) / 2, 2);
    }
    // Both have three colour bytes and differ only in the alpha plane, which is enough for a
    // refusal.
    Planes three(3, 3, 3, false), four(4, 4, 3, true);
    PixelRegion r3 = three.region(), r4 = four.region();
    EXPECT_FALSE(ScaleRegion(&r3, &r4)) << "channels must match";
}

// Nearest-neighbour doubling against ImageMagick's -sample.
TEST(ScaleRegion, NearestDoublingMatchesImageMagickSample)
{
    const std::string convert = pixeltest::FindConvert();
    if (convert.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    Planes src = Random(7, 5, 3, false, 11);
    // The folder is emptied first, so an out.pam read below cannot be left from an earlier run.
    const auto dir = pixeltest::TempDir("sample");
    pixeltest::WritePam(dir / "in.pam", src);
    ASSERT_TRUE(pixeltest::Run(pixeltest::Quote(convert) + " " + pixeltest::Quote(dir / "in.pam") + " -sample 200% "
        + pixeltest::Quote(dir / "out.pam")));
    Planes want = pixeltest::ReadPam(dir / "out.pam");
    // ReadPam answers width 0 for a file it cannot read, so this also stops the test before the
    // planes are compared.
    ASSERT_EQ(want.width, 14);
    ASSERT_EQ(want.height, 10);

    InterpolationScope scope(kInterpolationNone);
    Planes dest(14, 10, 3, false);
    PixelRegion rs = src.region(), rd = dest.region();
    ASSERT_TRUE(ScaleRegion(&rs, &rd));
    EXPECT_EQ(dest.color, want.color);
    // Checks the doubling without the tool's picture: columns 12 and 13 must both come from source
    // column 6.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 14; ++x)
            ASSERT_EQ(dest.px(x, y)[1], src.px(x / 2, y / 2)[1]);
}

TEST(SubsampleRegion, AreaAverages)
{
    Planes src(8, 4, 1, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            src.px(x, y)[0] = std::uint8_t(x < 4 ? 10 : 50);
    Planes dest(2, 2, 1, false);
    PixelRegion rs = src.region(), rd = dest.region();
    // With step 1 each destination pixel averages a block of 4 x 2 source pixels, and no block
    // straddles the change from 10 to 50.
    ASSERT_TRUE(SubsampleRegion(&rs, &rd, 1));
    EXPECT_EQ(dest.color, (std::vector<std::uint8_t> { 10, 50, 10, 50 }));
    // Every second pixel of every second row: 4 x 2 samples, two by two into each of 2 x 1.
    src.px(0, 0)[0] = 90;
    Planes half(2, 1, 1, false);
    PixelRegion rh = half.region();
    // The samples for the left pixel are at x 0 and 2, y 0 and 2, giving 30. Averaging its whole 4
    // x 4 block would give (90 + 15 * 10) / 16 = 15.
    ASSERT_TRUE(SubsampleRegion(&rs, &rh, 2));
    EXPECT_EQ(half.color, (std::vector<std::uint8_t> { (90 + 10 + 10 + 10) / 4, 50 }));
}

TEST(ConvolveRegion, KernelsModesAndBorders)
{
    Planes src(5, 5, 1, true);
    for (int i = 0; i < 25; ++i)
        src.color[i] = std::uint8_t(i * 10);
    std::fill(src.alpha.begin(), src.alpha.end(), 90);
    Planes dest(5, 5, 1, true);
    PixelRegion rs = src.region(), rd = dest.region();
    const int ones[9] = { 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    // The value at (x, y) is 10 * (5 * y + x), a linear ramp, so the mean of nine neighbours
    // equals the centre: 120 at (2, 2) and 160 at (1, 3).
    ASSERT_TRUE(ConvolveRegion(&rs, &rd, ones, 3, 9, kConvolveNormal));
    EXPECT_EQ(dest.px(2, 2)[0], 120);
    EXPECT_EQ(dest.px(1, 3)[0], 160);
    EXPECT_EQ(dest.px(0, 2)[0], 100) << "border pixels are copied";
    EXPECT_EQ(dest.px(3, 4)[0], 230);
    EXPECT_EQ(dest.a(2, 2), 90);

    // Right neighbour minus left neighbour: 0 on a flat picture, which the negative mode moves to
    // 128, and 130 - 110 = 20 at the ramp's centre. The `falling` kernel swaps the signs and gives
    // -20.
    const int edge[9] = { 0, 0, 0, -1, 0, 1, 0, 0, 0 };
    Planes flat(4, 4, 1, false);
    std::fill(flat.color.begin(), flat.color.end(), 77);
    Planes out(4, 4, 1, false);
    PixelRegion rf = flat.region(), ro = out.region();
    ASSERT_TRUE(ConvolveRegion(&rf, &ro, edge, 3, 1, kConvolveNegative));
    EXPECT_EQ(out.px(1, 1)[0], 128);
    // Falling values: negative sums, clamped to 0 or made positive.
    ASSERT_TRUE(ConvolveRegion(&rs, &rd, edge, 3, 1, kConvolveNormal));
    EXPECT_EQ(dest.px(2, 2)[0], 20);
    const int falling[9] = { 0, 0, 0, 1, 0, -1, 0, 0, 0 };
    ASSERT_TRUE(ConvolveRegion(&rs, &rd, falling, 3, 1, kConvolveNormal));
    EXPECT_EQ(dest.px(2, 2)[0], 0);
    ASSERT_TRUE(ConvolveRegion(&rs, &rd, falling, 3, 1, kConvolveAbsolute));
    EXPECT_EQ(dest.px(2, 2)[0], 20);

    // In place gives the same as into another buffer.
    Planes copy = src;
    PixelRegion rc = copy.region();
    // `dest` still holds the last edge result, so the box mean is made again before the
    // comparison.
    ASSERT_TRUE(ConvolveRegion(&rs, &rd, ones, 3, 9, kConvolveNormal));
    ASSERT_TRUE(ConvolveRegion(&rc, &rc, ones, 3, 9, kConvolveNormal));
    EXPECT_EQ(copy.color, dest.color);

    // A region smaller than the kernel leaves the destination alone.
    Planes tiny(2, 2, 1, false), tinyOut(2, 2, 1, false);
    std::fill(tinyOut.color.begin(), tinyOut.color.end(), 5);
    PixelRegion rt = tiny.region(), rto = tinyOut.region();
    // An all-zero kernel over an all-zero source: either convolving or copying border pixels would
    // replace the 5s. The call still returns true, so a region that is too small does not count as
    // a failure.
    const int big[25] = {};
    ASSERT_TRUE(ConvolveRegion(&rt, &rto, big, 5, 1, kConvolveNormal));
    EXPECT_EQ(tinyOut.color, std::vector<std::uint8_t>(4, 5));
}
