// Filters: the 7 x 7 filter and the colour distance, and the picture's filters against their
// hand-computed values and direct evaluations of their formulas.
#include "app/document/CImageDoc.h"
#include "app/image/ImageUndo.h"
#include "app/image/PixelFilters.h"
#include "tests/app/image/image_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>

using namespace app;
using namespace imagetest;

namespace {

// Gives the colour of a 24-bit picture but the palette index of an indexed one. The result is 0 if
// GetPixel stores nothing.
DWORD at(const CDibImage& image, int x, int y)
{
    DWORD v = 0;
    image.GetPixel(x, y, v);
    return v;
}

COLORREF grey(unsigned v)
{
    return platform::RGB(v, v, v);
}

void fillGrey(CDibImage& image, int w, int h, unsigned v)
{
    Fill(image, w, h, 24, [v](int, int) { return grey(v); });
}

void randomAlpha(CDibImage& image, std::uint32_t seed)
{
    Lcg rng(seed);
    image.CreateAlpha(255);
    for (int y = 0; y < image.GetSize().cy; ++y)
        for (int x = 0; x < image.GetSize().cx; ++x) {
            // Bytes below 40 become 0, so the plane has a good share of fully transparent pixels
            // beside the graded ones.
            std::uint8_t a = rng.next();
            image.SetAlphaAt(x, y, a < 40 ? 0 : a);
        }
}

// Convolution written out from its definition: every tap with wrap-around, then rounding.
void referenceConvolve(const CDibImage& image, int size, const double* kernel, std::vector<std::uint8_t>& rgb,
    std::vector<std::uint8_t>& alpha)
{
    // f is the number of taps on each side of the centre, so a size of 5 reaches from -2 to 2.
    const int w = image.GetSize().cx, h = image.GetSize().cy, f = size / 2;
    rgb.clear();
    alpha.clear();
    // Clamping comes before the cast, so the result fits a byte: -3.2 gives 0, 254.6 gives 255 and
    // 300 gives 255.
    auto round = [](double v) { return v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s[4] = { 0, 0, 0, 0 }, ws = 0;
            for (int r = -f; r <= f; ++r)
                for (int c = -f; c <= f; ++c) {
                    // Adding the width before the remainder keeps the left operand from going
                    // negative: x = 0, c = -2, w = 23 gives column 21. This holds as long as f is
                    // no larger than the picture.
                    int px = (x + c + w) % w, py = (y + r + h) % h;
                    // The kernel is stored row by row, and r and c are shifted by f to start at 0.
                    double k = kernel[(r + f) * size + c + f];
                    COLORREF p = at(image, px, py);
                    s[0] += k * platform::GetRValue(p);
                    s[1] += k * platform::GetGValue(p);
                    s[2] += k * platform::GetBValue(p);
                    s[3] += k * image.GetAlpha(px, py);
                    ws += k;
                }
            for (int ch = 0; ch < 4; ++ch) {
                // A kernel whose weights sum to 0 cannot be normalised, so its raw sum is used.
                // Alpha is weighted like the colours but goes to its own list.
                double v = ws != 0 ? s[ch] / ws : s[ch];
                (ch < 3 ? rgb : alpha).push_back(std::uint8_t(round(v)));
            }
        }
}

} // namespace

TEST(PixelFilter, SevenBySevenRowsEqualThePixelDefinition)
{
    CDibImage image;
    FillRandom24(image, 11, 9, 21);
    randomAlpha(image, 22);
    C7By7Filter filter;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(filter.Apply(image, nullptr, x, y), at(image, x, y)); // the kernel as made

    Lcg rng(5);
    // The remainder 0 to 8 less 3 gives weights from -3 to 5, so negative ones take part as well.
    for (auto& column : filter.m_kernel)
        for (auto& weight : column)
            weight = int(rng.next() % 9) - 3;
    filter.m_bias = 4;
    // Both calls get the same locked bits, while the loop above passed null. The row version must
    // agree with the single pixel one in each column, edges included.
    std::uint8_t* bits = image.LockBits();
    std::vector<COLORREF> row(11);
    for (int y = 0; y < 9; ++y) {
        filter.ApplyRow(image, bits, y, row.data());
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(row[std::size_t(x)], filter.Apply(image, bits, x, y)) << x << "," << y;
    }
    image.UnlockBits();

    // At the corner only the 4 x 4 positions inside count: all ones give their plain mean.
    CDibImage plain;
    FillRandom24(plain, 8, 8, 7);
    for (auto& column : filter.m_kernel)
        for (auto& weight : column)
            weight = 1;
    // The bias of 4 from the part above would otherwise shift the mean.
    filter.m_bias = 0;
    unsigned sum = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            sum += platform::GetRValue(at(plain, x, y));
    // From the corner the kernel reaches columns and rows 0 to 3, which makes 16 pixels. The
    // integer division expects the mean to be cut off, not rounded.
    EXPECT_EQ(platform::GetRValue(filter.Apply(plain, nullptr, 0, 0)), sum / 16);

    // Weights summing to 0 over the pixels taking part give the pixel back; other depths give 0.
    C7By7Filter zero;
    // The first index is the column, so the second weight falls on the right neighbour (3, 2).
    // That pixel lies inside the picture, so both weights count and sum to 0.
    zero.m_kernel[3][3] = 1;
    zero.m_kernel[4][3] = -1;
    EXPECT_EQ(zero.Apply(plain, nullptr, 2, 2), at(plain, 2, 2));
    CDibImage indexed;
    Fill(indexed, 3, 3, 8, [](int, int) { return DWORD(7); });
    // The pixel under the filter holds 7, so the 0 is the filter's answer to an 8-bit picture and
    // not a copied value.
    EXPECT_EQ(C7By7Filter().Apply(indexed, nullptr, 1, 1), 0u);
}

TEST(PixelFilter, ColorDistance)
{
    const std::uint8_t base[4] = { 100, 100, 100, 9 };
    struct Case {
        int d, soft, tolerance, expected;
    };
    // With soft set, the result falls from 255 at the tolerance 40 to 0 at 60, and 50 lies halfway
    // with 128. Without it there is a hard step, and a distance equal to the tolerance still
    // counts as a match.
    for (Case c : { Case { 40, 1, 40, 255 }, { 50, 1, 40, 128 }, { 60, 1, 40, 0 }, { 0, 1, 40, 255 }, { 41, 0, 40, 0 },
             { 40, 0, 40, 255 }, { 1, 0, 0, 0 }, { 0, 0, 0, 255 } }) {
        // One channel alone differs, so a distance averaged over the three would come to about 14
        // for 41 and wrongly pass the tolerance of 40.
        std::uint8_t other[4] = { 100, std::uint8_t(100 + c.d), 100, 9 };
        EXPECT_EQ(ColorDistanceMax(other, base, 0, c.soft, c.tolerance, 3, 0), c.expected) << c.d;
    }
    // The colours are equal here, so the results depend on byte 3 alone. It is compared with the
    // third argument: 30 against 90 is 60 apart and exceeds 50, while 30 against 60 passes. A
    // reference of 0 gives 0 although 30 would be within the tolerance.
    std::uint8_t other[4] = { 100, 100, 100, 30 };
    EXPECT_EQ(ColorDistanceMax(other, base, 0, 0, 50, 3, 1), 0); // reference byte 0
    EXPECT_EQ(ColorDistanceMax(other, base, 90, 0, 50, 3, 1), 0); // byte 3 differs by 60
    EXPECT_EQ(ColorDistanceMax(other, base, 60, 0, 50, 3, 1), 255);
}

TEST(Filters, BlurWipesOutALonePixelAndAppliesItsKernel)
{
    CDibImage dark, light;
    Fill(dark, 5, 5, 24, [](int x, int y) { return x == 2 && y == 2 ? grey(0) : grey(255); });
    Fill(light, 5, 5, 24, [](int x, int y) { return x == 2 && y == 2 ? grey(255) : grey(0); });
    ASSERT_EQ(dark.Blur(), 1);
    ASSERT_EQ(light.Blur(), 1);
    // The blur's weights sum to 16 with -4 in the centre. The white neighbours give 20 x 255 / 16
    // = 318, clamped to 255; the lone white pixel gives -4 x 255 / 16, clamped to 0.
    EXPECT_EQ(at(dark, 2, 2), grey(255));
    EXPECT_EQ(at(light, 2, 2), grey(0));

    CDibImage image;
    FillRandom24(image, 13, 6, 3);
    randomAlpha(image, 4);
    // Blur works in place, so the expected values have to be computed from an untouched copy.
    CDibImage original(image, 1);
    C7By7Filter filter;
    const int k[3][3] = { { 1, 4, 1 }, { 4, -4, 4 }, { 1, 4, 1 } };
    // The 3 x 3 weights go into the middle of the 7 x 7 kernel, at indices 2 to 4, and -4 replaces
    // the centre weight. The comparison below also covers the borders, where fewer neighbours take
    // part.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            filter.m_kernel[dx + 3][dy + 3] = k[dy + 1][dx + 1];
    ASSERT_EQ(image.Blur(), 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(at(image, x, y), filter.Apply(original, nullptr, x, y)) << x << "," << y;
}

TEST(Filters, NegativeAndBlackAndWhite)
{
    CDibImage image;
    Fill(image, 2, 1, 24, [](int x, int) { return x ? platform::RGB(10, 20, 30) : grey(40); });
    // With the flag set only pixels with equal channels are inverted: 40 becomes 215 and the
    // coloured pixel stays. With 0 both are inverted.
    ASSERT_EQ(image.Negative(nullptr, 1), 1);
    EXPECT_EQ(at(image, 0, 0), grey(215));
    EXPECT_EQ(at(image, 1, 0), platform::RGB(10, 20, 30));
    ASSERT_EQ(image.Negative(nullptr, 0), 1);
    EXPECT_EQ(at(image, 1, 0), platform::RGB(245, 235, 225));
    ASSERT_EQ(image.BlackAndWhite(nullptr), 1);
    // The weights give 73.5 + 138.65 + 24.75 = 236.9, and the cast cuts this to 236.
    EXPECT_EQ(at(image, 1, 0), grey(unsigned(0.3 * 245 + 0.59 * 235 + 0.11 * 225)));

    // On a palette picture both filters report success and change nothing, whereas a picture
    // without pixels gives 0.
    CDibImage indexed;
    Fill(indexed, 3, 2, 8, [](int x, int) { return DWORD(x * 40); });
    auto before = Rgb(indexed);
    EXPECT_EQ(indexed.Negative(nullptr, 0), 1);
    EXPECT_EQ(indexed.BlackAndWhite(nullptr), 1);
    EXPECT_EQ(Rgb(indexed), before);
    CDibImage empty;
    EXPECT_EQ(empty.Negative(nullptr, 0), 0);
}

TEST(Filters, NoiseReductionWindows)
{
    CDibImage low;
    // Four rows are too few for the filter, which still returns 1 and leaves the picture as it
    // was.
    FillRandom24(low, 8, 4, 1);
    auto lowBefore = Rgb(low);
    EXPECT_EQ(low.ReduceNoise(), 1);
    EXPECT_EQ(Rgb(low), lowBefore);

    CDibImage image;
    FillRandom24(image, 10, 10, 2);
    // Smooth half the picture so that neighbours pass the colour test.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            image.SetPixel(x, y, platform::RGB(100 + (x * x * 5) % 23, 120 + y, 90));
    CDibImage original(image, 1);
    ASSERT_EQ(image.ReduceNoise(), 1);
    // Two columns at each side have no full window and keep their old pixels.
    for (int y = 0; y < 10; ++y)
        for (int x : { 0, 1, 8, 9 })
            EXPECT_EQ(at(image, x, y), at(original, x, y));
    // The top rows and the bottom row have no full window either, but they take the result of the
    // nearest filtered row: rows 0 and 1 that of row 2, and row 9 that of row 7.
    for (int x = 2; x < 8; ++x) {
        EXPECT_EQ(at(image, x, 0), at(image, x, 2));
        EXPECT_EQ(at(image, x, 1), at(image, x, 2));
        EXPECT_EQ(at(image, x, 9), at(image, x, 7));
    }
    EXPECT_NE(at(image, 3, 4), at(original, 3, 4)); // the smooth half is averaged

    CDibImage flat;
    fillGrey(flat, 6, 6, 77);
    ASSERT_EQ(flat.ReduceNoise(), 1);
    // Averaging equal pixels must return the same value, without drift from rounding.
    EXPECT_EQ(at(flat, 3, 3), grey(77));
}

TEST(Filters, AutomaticContrast)
{
    CDibImage image;
    Fill(image, 4, 2, 24, [](int, int y) { return grey(y ? 230 : 20); });
    ASSERT_EQ(image.AutoContrast(nullptr), 1);
    // The range 20 to 230 is spread so that the darkest level becomes 0 and the brightest 254, not
    // 255.
    EXPECT_EQ(at(image, 0, 0), grey(0));
    EXPECT_EQ(at(image, 0, 1), grey(254));

    CDibImage flat;
    fillGrey(flat, 3, 3, 99);
    // A single grey level leaves no range to stretch, so the call reports 0 and keeps the pixels.
    EXPECT_EQ(flat.AutoContrast(nullptr), 0);
    EXPECT_EQ(at(flat, 1, 1), grey(99));

    // A palette picture has its colour table stretched; its indices stay.
    CDibImage indexed;
    Fill(indexed, 2, 1, 8, [](int x, int) { return DWORD(x); });
    {
        // The colour table follows the 40-byte header with four bytes an entry; three are written
        // and the fourth stays. The inner scope releases the lock before AutoContrast needs the
        // picture.
        platform::GlobalLockGuard lock(indexed.GetHandle());
        std::uint8_t* table = lock.bytes() + sizeof(platform::BITMAPINFOHEADER);
        std::memset(table, 50, 3);
        std::memset(table + 4, 150, 3);
    }
    ASSERT_EQ(indexed.AutoContrast(nullptr), 1);
    EXPECT_EQ(TableColor(indexed, 0), grey(0));
    EXPECT_EQ(TableColor(indexed, 1), grey(254));
    EXPECT_EQ(at(indexed, 1, 0), 1u);
    // The GDI palette is separate from the colour table in the DIB, so it must have been brought
    // up to date too.
    PALETTEENTRY entry;
    platform::GetPaletteEntries(indexed.GetPalette(), 1, 1, &entry);
    EXPECT_EQ(entry.peRed, 254);
}

TEST(Filters, ConvolutionEqualsItsDefinition)
{
    CDibImage image;
    FillRandom24(image, 23, 17, 8);
    randomAlpha(image, 9);
    CDibImage original(image, 1);
    Lcg rng(3);
    std::vector<double> kernel(25);
    // Subtracting 100 lets weights go negative, which can push sums out of the byte range and
    // bring the clamp into play.
    for (double& k : kernel)
        k = (int(rng.next()) - 100) / 37.0;
    std::vector<std::uint8_t> rgb, alpha;
    referenceConvolve(original, 5, kernel.data(), rgb, alpha);
    ASSERT_EQ(image.Convolve(5, kernel.data(), nullptr), 1);
    EXPECT_EQ(Rgb(image), rgb);
    EXPECT_EQ(Alpha(image), alpha);

    // The keep-alpha flag leaves the plane; a kernel wider than the picture changes nothing.
    CDibImage kept(original, 1);
    // The colours are still convolved with this flag; only the alpha plane is left out.
    kept.SetKeepAlpha(1);
    ASSERT_EQ(kept.Convolve(5, kernel.data(), nullptr), 1);
    EXPECT_EQ(Alpha(kept), Alpha(original));
    CDibImage small;
    FillRandom24(small, 4, 9, 1);
    auto before = Rgb(small);
    // The kernel is 5 wide and the picture 4, so the call is refused although the height of 9
    // would do.
    EXPECT_EQ(small.Convolve(5, kernel.data(), nullptr), 0);
    EXPECT_EQ(Rgb(small), before);
    // An even size has no centre tap.
    EXPECT_EQ(image.Convolve(4, kernel.data(), nullptr), 0);
}

TEST(Filters, SeparableKernelsRunAsTwoPassesWithTheSameResult)
{
    // Integer weights with negative ones: the exact sums are multiples of 1/81, never halfway
    // between two bytes, so any difference in the summing would show. The picture is large
    // enough to be split among workers, whose slices meet and wrap around.
    const double line[9] = { 1, -1, 2, 3, 5, 3, 2, -1, 1 };
    // Row weight times column weight is what makes the kernel separable. The line sums to 15 and
    // the kernel to 225, and a whole number divided by the odd 225 never ends in exactly one half.
    std::vector<double> kernel;
    for (double r : line)
        for (double c : line)
            kernel.push_back(r * c);
    CDibImage original;
    FillRandom24(original, 301, 157, 31);
    randomAlpha(original, 32);
    std::vector<std::uint8_t> rgb, alpha;
    referenceConvolve(original, 9, kernel.data(), rgb, alpha);
    ForEachVectorTarget([&] {
        // Convolve works in place, so each vector target starts from a fresh copy and must give
        // the same bytes as the plain reference.
        CDibImage image(original, 1);
        ASSERT_EQ(image.Convolve(9, kernel.data(), nullptr), 1);
        EXPECT_EQ(Rgb(image), rgb);
        EXPECT_EQ(Alpha(image), alpha);
    });
    // With a progress control the rows are worked on this thread and reported one by one.
    CDibImage reported(original, 1);
    RecordingProgress progress;
    ASSERT_EQ(reported.Convolve(9, kernel.data(), &progress), 1);
    EXPECT_EQ(Rgb(reported), rgb);
    // The upper limit is the height, and one report for each of the 157 rows brings the position
    // up to it.
    EXPECT_EQ(progress.upper, 157);
    EXPECT_EQ(progress.position, 157);
    EXPECT_EQ(progress.calls, 157);
}

TEST(Filters, GaussianKernelSizes)
{
    // Radius 3 makes a 7 x 7 kernel and 1.2 a 3 x 3 one. A picture of just that size is accepted;
    // one column less is refused even with 20 rows.
    for (auto [radius, fits, tooSmall] : { std::tuple { 3.0, 7, 6 }, { 1.2, 3, 2 } }) {
        CDibImage image, narrow;
        FillRandom24(image, fits, fits, 1);
        FillRandom24(narrow, tooSmall, 20, 1);
        EXPECT_EQ(image.GaussianBlur(radius, 1.0, nullptr), 1) << radius;
        EXPECT_EQ(narrow.GaussianBlur(radius, 1.0, nullptr), 0) << radius;
    }
    // Radius 3, sigma 1: the 7 x 7 kernel of weights exp(-(r r + c c)).
    CDibImage image;
    FillRandom24(image, 12, 9, 12);
    CDibImage original(image, 1);
    std::vector<double> kernel;
    double total = 0;
    for (int r = -3; r <= 3; ++r)
        for (int c = -3; c <= 3; ++c)
            total += kernel.emplace_back(std::exp(-(r * r + c * c)));
    // Scales the weights to a sum of 1. referenceConvolve divides by the sum anyway, so this
    // changes at most the last bits.
    for (double& k : kernel)
        k /= total;
    std::vector<std::uint8_t> rgb, alpha;
    referenceConvolve(original, 7, kernel.data(), rgb, alpha);
    ForEachVectorTarget([&] {
        CDibImage blurred(original, 1);
        ASSERT_EQ(blurred.GaussianBlur(3.0, 1.0, nullptr), 1);
        EXPECT_EQ(Rgb(blurred), rgb);
    });
    // From sigma alone: sigma 1 stops at i = 3, which gives the smallest kernel.
    CDibImage three;
    FillRandom24(three, 3, 3, 2);
    EXPECT_EQ(three.GaussianBlur(0.0, 1.0, nullptr), 1);
    // With neither radius nor sigma there is no size to derive. A sigma of 1e-200 is above 0, but
    // its square underflows to 0 in a double, so it has to be refused as well.
    EXPECT_EQ(three.GaussianBlur(0.0, 0.0, nullptr), 0);
    EXPECT_EQ(three.GaussianBlur(0.0, 1e-200, nullptr), 0);
}

TEST(Filters, SharpeningBlendAndUnsharpMask)
{
    CDibImage image, blurred;
    Fill(image, 2, 1, 24, [](int x, int) { return grey(x ? 250 : 100); });
    Fill(blurred, 2, 1, 24, [](int x, int) { return grey(x ? 200 : 90); });
    CDibImage sharpened(image, 1);
    // The text holds the amount, an x and the threshold. The difference to the blur is added: 100
    // + 10 = 110, and 250 + 50 = 300 is clamped to 255.
    ASSERT_EQ(sharpened.BlendImage("1.00x0.00", 21, blurred, nullptr), 1);
    EXPECT_EQ(at(sharpened, 0, 0), grey(110));
    EXPECT_EQ(at(sharpened, 1, 0), grey(255));
    // Defaults: amount 0.5, threshold 0.05 x 255 = 12.75 against twice the difference.
    CDibImage defaults(image, 1);
    ASSERT_EQ(defaults.BlendImage(nullptr, 21, blurred, nullptr), 1);
    // Twice the difference of 10 is 20, above 12.75, so half of the 10 is added. The other pixel
    // reaches 250 + 25 and is clamped.
    EXPECT_EQ(at(defaults, 0, 0), grey(105));
    EXPECT_EQ(at(defaults, 1, 0), grey(255));
    CDibImage mixed(image, 1);
    // Mode 17 mixes towards the second picture with a weight out of 256: (-10 x 128 + 25600) >> 8
    // = 95. Mode 5 below is not supported and gives 0.
    ASSERT_EQ(mixed.BlendImage("128", 17, blurred, nullptr), 1);
    EXPECT_EQ(at(mixed, 0, 0), grey(((90 - 100) * 128 + 100 * 256) >> 8));
    EXPECT_EQ(mixed.BlendImage(nullptr, 5, blurred, nullptr), 0);
    // Parameter texts that are no sane numbers stay inside the channel range.
    EXPECT_EQ(mixed.BlendImage("nanx0", 21, blurred, nullptr), 1);
    EXPECT_EQ(mixed.BlendImage("99999999999999999", 17, blurred, nullptr), 1);

    // Unsharp masking blends against the radius 3, sigma 1 blur and records an unnamed step.
    CImageDoc doc;
    // The picture belongs to the document, which is why the mask below can record its undo step
    // there.
    CDibImage& photo = *doc.GetImage();
    FillRandom24(photo, 12, 10, 77);
    CDibImage expected(photo, 1), blur(photo, 1);
    ASSERT_EQ(blur.GaussianBlur(3.0, 1.0, nullptr), 1);
    ASSERT_EQ(expected.BlendImage("1.00x0.00", 21, blur, nullptr), 1);
    // The result equals the blend above, with amount 1 and threshold 0, although 9.0 is passed for
    // all four numbers.
    ASSERT_EQ(photo.UnsharpMask(9.0, 9.0, 9.0, 9.0, nullptr), 1);
    EXPECT_EQ(Rgb(photo), Rgb(expected));
    ASSERT_EQ(doc.UndoList().size(), 1u);
    EXPECT_EQ(doc.UndoList().back().name, "");
    EXPECT_EQ(doc.UndoList().back().kind, kImageUndoKind);
}
