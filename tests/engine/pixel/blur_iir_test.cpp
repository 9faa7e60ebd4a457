// The recursive Gaussian blur against a direct convolution, and what it keeps: flat areas, transparent
// colour, pixels outside the selection, directions left alone.
#include "engine/pixel/blur_iir.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/regions.h"
#include "tests/engine/selection_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <sched.h>

using namespace engine;

namespace {

// An engine image of 8 or 24 bits filled from value(x, y, channel), alpha from alpha(x, y) when given.
std::unique_ptr<CDibImage> MakeImage(int w, int h, int bits, const std::function<int(int, int, int)>& value,
    const std::function<int(int, int)>& alpha = {})
{
    auto image = std::make_unique<CDibImage>();
    EXPECT_TRUE(bits == 8 ? image->CreateGray8(w, h) : image->Create(w, h, 24));
    if (alpha)
        image->CreateAlpha(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image->GetPixelAddress(x, y);
            for (int c = 0; c < bits / 8; ++c)
                p[c] = static_cast<std::uint8_t>(value(x, y, c));
            if (alpha)
                image->alpha[y * w + x] = static_cast<std::uint8_t>(alpha(x, y));
        }
    return image;
}

int At(CDibImage& image, int x, int y, int channel)
{
    return image.GetPixelAddress(x, y)[channel];
}

// Every colour byte, then every alpha byte.
std::vector<int> Bytes(CDibImage& image)
{
    std::vector<int> out;
    const int n = image.bitsPerPixel / 8;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < n; ++c)
                out.push_back(At(image, x, y, c));
    if (image.alpha)
        out.insert(out.end(), image.alpha, image.alpha + image.width * image.height);
    return out;
}

// Busy content: hard edges and noise in each channel.
int Busy(int x, int y, int c)
{
    unsigned v = unsigned(x * 7919 + y * 104729 + c * 31337);
    v = (v ^ (v >> 7)) * 2654435761u;
    return ((x / 9 + y / 7 + c) % 2 ? 200 : 30) + int(v >> 27) - 16;
}

} // namespace

// The sigma a radius stands for is computed here on its own: the Gaussian of radius + 1 falls to
// 1/255 there.
TEST(GaussianBlurIIR, MatchesADirectGaussianAwayFromTheEdges)
{
    struct Case {
        double radius;
        int bits;
    };
    for (const Case& k : { Case { 1, 24 }, Case { 5, 24 }, Case { 12, 8 }, Case { 30, 24 } }) {
        const double r = k.radius + 1;
        const double sigma = r / std::sqrt(2 * std::log(255.0));
        const int margin = int(std::ceil(5 * sigma)) + 2;
        const int w = 2 * margin + 24, h = 2 * margin + 17;
        auto image = MakeImage(w, h, k.bits, Busy);
        ASSERT_TRUE(GaussianBlurIIR(nullptr, image.get(), k.radius, k.radius));

        const int reach = int(std::ceil(5 * sigma));
        std::vector<double> g;
        double total = 0;
        for (int i = -reach; i <= reach; ++i)
            total += g.emplace_back(std::exp(-i * i / (2 * sigma * sigma)));
        double worst = 0;
        for (int c = 0; c < k.bits / 8; ++c)
            for (int y = margin; y < h - margin; ++y)
                for (int x = margin; x < w - margin; ++x) {
                    double sum = 0;
                    for (int j = -reach; j <= reach; ++j)
                        for (int i = -reach; i <= reach; ++i)
                            sum += g[i + reach] * g[j + reach] * Busy(x + i, y + j, c);
                    worst = std::max(worst, std::abs(sum / (total * total) - At(*image, x, y, c)));
                }
        EXPECT_LE(worst, 2) << "radius " << k.radius << " sigma " << sigma;
    }
}

// The recursions start from their lines' end values, so a flat line comes out as it went in. With alpha,
// each blurred direction multiplies the colour by alpha and divides it back out, truncating both times.
TEST(GaussianBlurIIR, FlatImagesStayFlat)
{
    struct Case {
        int w, h, bits;
        int value;
        int alpha; // -1: no alpha plane
        double horizontal, vertical;
    };
    for (const Case& k :
        { Case { 37, 23, 24, 0, -1, 4, 4 }, Case { 37, 23, 24, 255, -1, 40, 2 }, Case { 37, 23, 24, 137, 90, 7, 7 },
            Case { 37, 23, 8, 200, -1, 0, 60 }, Case { 37, 23, 8, 255, 255, 3, 0 }, Case { 37, 23, 24, 99, 0, 3, 3 },
            Case { 1, 1, 24, 77, 140, 5, 5 }, Case { 1, 40, 24, 77, -1, 9, 9 }, Case { 40, 2, 8, 77, -1, 9, 9 },
            // Radii far past the picture, where a recursion run with the radius as it stands loses
            // all precision.
            Case { 40, 30, 24, 255, -1, 65536, 65536 }, Case { 40, 30, 24, 200, 255, 20000, 30000 },
            Case { 40, 30, 8, 137, -1, 1e7, 1e7 } }) {
        const int w = k.w, h = k.h;
        std::function<int(int, int)> alpha;
        int colour = k.value;
        if (k.alpha >= 0) {
            const int a = k.alpha;
            alpha = [a](int, int) { return a; };
            for (double radius : { k.horizontal, k.vertical }) {
                if (radius < 1)
                    continue;
                colour = int(a / 255.0 * colour);
                if (a > 0 && a < 255)
                    colour = std::min(255, int(255.0 / a * colour));
            }
        }
        auto image = MakeImage(
            w, h, k.bits, [&](int, int, int) { return k.value; }, alpha);
        ASSERT_TRUE(GaussianBlurIIR(nullptr, image.get(), k.horizontal, k.vertical));
        const std::vector<int> out = Bytes(*image);
        const std::size_t colours = std::size_t(w) * h * (k.bits / 8);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i < colours ? colour : k.alpha) << "byte " << i << " of " << w << " x " << h;
    }
}

// The larger the radius, the more faded a picture: at radii far past its size, a step from dark to light
// stays a step up, between its two tones, and never less faded than at a smaller radius.
TEST(GaussianBlurIIR, HugeRadiiFadeAtLeastAsMuchAsSmallerOnes)
{
    const int w = 300, h = 20;
    auto step = [](int x, int, int) { return x < 150 ? 30 : 200; };
    int lastSpread = 256;
    for (const double radius : { 1000.0, 5000.0, 12000.0, 20000.0, 40000.0, 65536.0, 1e9 }) {
        SCOPED_TRACE(radius);
        auto image = MakeImage(w, h, 24, step);
        ASSERT_TRUE(GaussianBlurIIR(nullptr, image.get(), radius, radius));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = At(*image, x, y, 0);
                ASSERT_TRUE(v >= 30 && v <= 200) << x << "," << y << ": " << v;
                if (x > 0)
                    ASSERT_GE(v, At(*image, x - 1, y, 0)) << x << "," << y;
            }
        const int spread = At(*image, w - 1, h / 2, 0) - At(*image, 0, h / 2, 0);
        EXPECT_LE(spread, lastSpread);
        EXPECT_LT(spread, 170);
        lastSpread = spread;
    }
}

// Colour is blurred premultiplied: a transparent pixel's colour never leaks into its neighbours, and a
// half-covered pixel keeps the colour of what covers it.
TEST(GaussianBlurIIR, TransparentColourContributesNothing)
{
    const int w = 40, h = 6;
    auto image = MakeImage(
        w, h, 24, [](int x, int, int c) { return x < 20 ? (c == 0 ? 255 : 0) : (c == 1 ? 255 : 0); },
        [](int x, int) { return x < 20 ? 255 : 0; });
    ASSERT_TRUE(GaussianBlurIIR(nullptr, image.get(), 6, 6));
    bool sawPartial = false;
    for (int x = 0; x < w; ++x) {
        const int a = image->alpha[2 * w + x];
        if (a == 0) {
            EXPECT_EQ(At(*image, x, 2, 0), 0) << x;
            continue;
        }
        sawPartial |= a < 250;
        EXPECT_EQ(At(*image, x, 2, 1), 0) << "no green from the transparent half at " << x;
        if (a > 8) {
            EXPECT_GE(At(*image, x, 2, 0), 240) << "blue divided back out at " << x << " alpha " << a;
        }
    }
    EXPECT_TRUE(sawPartial);
    EXPECT_GT(image->alpha[2 * w + 22], 0);
    EXPECT_LT(image->alpha[2 * w + 17], 255);
}

// Each direction alone, each depth and the alpha layout give the same numbers: a column blurred down
// equals the same values laid out as a row blurred across, and a 24-bit channel equals an 8-bit image.
TEST(GaussianBlurIIR, DirectionsAndLayoutsAgree)
{
    const int w = 45, h = 33;
    auto across = MakeImage(w, h, 24, Busy);
    auto down = MakeImage(h, w, 8, [](int x, int y, int) { return Busy(y, x, 1); });
    auto withAlpha = MakeImage(w, h, 24, Busy, [](int, int) { return 255; });
    ASSERT_TRUE(GaussianBlurIIR(nullptr, across.get(), 7, 0.5));
    ASSERT_TRUE(GaussianBlurIIR(nullptr, down.get(), -3, 7));
    ASSERT_TRUE(GaussianBlurIIR(nullptr, withAlpha.get(), 7, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(At(*across, x, y, 1), At(*down, y, x, 0)) << x << "," << y;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(At(*across, x, y, c), At(*withAlpha, x, y, c)) << x << "," << y;
        }
    // Below 1 in both directions nothing moves.
    for (double radius : { 0.99, 0.0, -8.0 }) {
        auto still = MakeImage(w, h, 24, Busy);
        const std::vector<int> before = Bytes(*still);
        ASSERT_TRUE(GaussianBlurIIR(nullptr, still.get(), radius, radius));
        EXPECT_EQ(Bytes(*still), before) << radius;
    }
}

// A large picture is blurred in slices on several threads: each slice gives the same bytes as one
// thread going through the whole picture, with and without alpha, in both directions.
TEST(GaussianBlurIIR, ThreadsGiveTheBytesOfOneThread)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one processor: nothing runs side by side";
    struct Case {
        int w, h, bits;
        bool alpha;
        double across, down;
    };
    for (const Case& k : { Case { 500, 400, 24, true, 10, 10 }, Case { 500, 400, 24, false, 6, 0 },
             Case { 300, 700, 8, false, 0, 9 } }) {
        std::function<int(int, int)> alpha;
        if (k.alpha)
            alpha = [](int x, int y) { return (x / 13 + y / 11) % 3 ? 255 : (x * y) % 256; };
        auto threaded = MakeImage(k.w, k.h, k.bits, Busy, alpha);
        auto alone = MakeImage(k.w, k.h, k.bits, Busy, alpha);
        ASSERT_TRUE(GaussianBlurIIR(nullptr, threaded.get(), k.across, k.down));
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        const bool blurred = GaussianBlurIIR(nullptr, alone.get(), k.across, k.down);
        sched_setaffinity(0, sizeof all, &all);
        ASSERT_TRUE(blurred);
        EXPECT_TRUE(Bytes(*threaded) == Bytes(*alone)) << k.w << "x" << k.h;
    }
}

// A black layer (a shadow) keeps its colour and gets the very transparency the same shape gets
// in any colour, at 24 and 8 bits.
TEST(GaussianBlurIIR, BlackLayersBlurTheirTransparencyAlike)
{
    const int w = 57, h = 41;
    auto shape = [](int x, int y) { return (x > 10 && x < 45 && y > 8 && y < 30) ? 255 : Busy(x, y, 3) / 4; };
    for (int bits : { 24, 8 }) {
        for (double radius : { 1.0, 4.5, 12.0 }) {
            auto black = MakeImage(w, h, bits, [](int, int, int) { return 0; }, shape);
            // One colour byte off zero takes the whole-colour road; transparency is worked lane by lane.
            auto coloured = MakeImage(
                w, h, bits, [](int x, int y, int) { return x == 3 && y == 4 ? 1 : 0; }, shape);
            ASSERT_TRUE(GaussianBlurIIR(nullptr, black.get(), radius, radius));
            ASSERT_TRUE(GaussianBlurIIR(nullptr, coloured.get(), radius, radius / 2));
            auto reference = MakeImage(
                w, h, bits, [](int x, int y, int) { return x == 3 && y == 4 ? 1 : 0; }, shape);
            ASSERT_TRUE(GaussianBlurIIR(nullptr, reference.get(), radius, radius));
            EXPECT_TRUE(std::equal(black->alpha, black->alpha + w * h, reference->alpha)) << bits << " " << radius;
            EXPECT_FALSE(std::equal(black->alpha, black->alpha + w * h, coloured->alpha)) << bits << " " << radius;
            bool stillBlack = true;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < bits / 8; ++c)
                        stillBlack = stillBlack && At(*black, x, y, c) == 0;
            EXPECT_TRUE(stillBlack) << bits << " " << radius;
        }
    }
}

// A grey picture (three alike colour bytes) blurs to the bytes its grey lane gets beside other
// colours, with and without transparency: the grey road works one lane for the three.
TEST(GaussianBlurIIR, GreyPicturesBlurAsTheirLaneAmongColours)
{
    const int w = 53, h = 37;
    auto grey = [](int x, int y, int) { return Busy(x, y, 0); };
    // The same first lane; the other two differ, so the picture is not grey.
    auto mixed = [](int x, int y, int c) { return c == 0 ? Busy(x, y, 0) : Busy(x, y, c) / 2; };
    auto shape = [](int x, int y) { return Busy(x, y, 3); };
    for (bool withAlpha : { false, true }) {
        for (double radius : { 1.0, 6.5 }) {
            auto greyImage = withAlpha ? MakeImage(w, h, 24, grey, shape) : MakeImage(w, h, 24, grey);
            auto mixedImage = withAlpha ? MakeImage(w, h, 24, mixed, shape) : MakeImage(w, h, 24, mixed);
            ASSERT_TRUE(GaussianBlurIIR(nullptr, greyImage.get(), radius, radius));
            ASSERT_TRUE(GaussianBlurIIR(nullptr, mixedImage.get(), radius, radius));
            bool same = true;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c)
                        same = same && At(*greyImage, x, y, c) == At(*mixedImage, x, y, 0);
            EXPECT_TRUE(same) << withAlpha << " " << radius;
            if (withAlpha)
                EXPECT_TRUE(std::equal(greyImage->alpha, greyImage->alpha + w * h, mixedImage->alpha)) << radius;
        }
    }
}

// An opaque layer blurs its colour as the same picture without an alpha plane does, and stays
// opaque, grey or not.
// One byte off grey anywhere in a row (each byte of the eight-pixel groups the check reads at
// once, and of the pixels after them) keeps the picture's three lanes apart.
TEST(GaussianBlurIIR, OneByteOffGreyIsNotGrey)
{
    const int w = 19, h = 5;
    for (int offByte = 0; offByte < 3 * w; ++offByte) {
        auto image = MakeImage(w, h, 24, [&](int x, int y, int c) {
            return Busy(x, y, 0) / 2 + (y == 2 && 3 * x + c == offByte ? 100 : 0);
        });
        ASSERT_TRUE(GaussianBlurIIR(nullptr, image.get(), 3, 3));
        bool lanesApart = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                lanesApart |= At(*image, x, y, 0) != At(*image, x, y, 1) || At(*image, x, y, 0) != At(*image, x, y, 2);
        EXPECT_TRUE(lanesApart) << "byte " << offByte;
    }
}

TEST(GaussianBlurIIR, OpaqueLayersBlurAsPicturesWithoutAlpha)
{
    const int w = 47, h = 31;
    const auto opaque = [](int, int) { return 255; };
    const std::function<int(int, int, int)> contents[] = {
        Busy,
        [](int x, int y, int) { return Busy(x, y, 0); },
    };
    for (const auto& content : contents) {
        for (double radius : { 1.0, 9.0 }) {
            auto layer = MakeImage(w, h, 24, content, opaque);
            auto plain = MakeImage(w, h, 24, content);
            ASSERT_TRUE(GaussianBlurIIR(nullptr, layer.get(), radius, radius / 3));
            ASSERT_TRUE(GaussianBlurIIR(nullptr, plain.get(), radius, radius / 3));
            std::vector<int> bytes = Bytes(*layer);
            EXPECT_TRUE(std::all_of(bytes.end() - w * h, bytes.end(), [](int a) { return a == 255; })) << radius;
            bytes.resize(bytes.size() - std::size_t(w) * h);
            EXPECT_TRUE(bytes == Bytes(*plain)) << radius;
            // One clear pixel takes the colour road with alpha, and the result is another.
            auto nearly = MakeImage(w, h, 24, content, [](int x, int y) { return x == 20 && y == 15 ? 0 : 255; });
            ASSERT_TRUE(GaussianBlurIIR(nullptr, nearly.get(), radius, radius / 3));
            std::vector<int> nearlyBytes = Bytes(*nearly);
            nearlyBytes.resize(nearlyBytes.size() - std::size_t(w) * h);
            EXPECT_FALSE(nearlyBytes == Bytes(*plain)) << radius;
        }
    }
}

using enginetest::SelectionDocument;

// The selection rectangle (in document coordinates, moved by the layer offset) is blurred as an image of
// its own; nothing outside it changes.
TEST(GaussianBlurIIR, OnlyTheSelectionBoundsChange)
{
    SelectionDocument document;
    DocumentServices* previous = SetDocumentServices(&document);
    auto* doc = reinterpret_cast<CImageDoc*>(&document); // only passed through to the services
    const int w = 30, h = 20;
    auto alpha = [](int x, int y) { return (x * 13 + y * 5) % 256; };
    auto image = MakeImage(w, h, 24, Busy, alpha);
    image->document = doc;
    image->offsetX = 100;
    image->offsetY = 50;
    document.selection = { 105, 53, 121, 64 };
    const int x1 = 5, y1 = 3, sw = 16, sh = 11;
    auto alone = MakeImage(
        sw, sh, 24, [&](int x, int y, int c) { return Busy(x + x1, y + y1, c); },
        [&](int x, int y) { return alpha(x + x1, y + y1); });
    const std::vector<int> before = Bytes(*image);

    ASSERT_TRUE(GaussianBlurIIR(doc, image.get(), 4, 3));
    ASSERT_TRUE(GaussianBlurIIR(nullptr, alone.get(), 4, 3));
    SetDocumentServices(previous);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= x1 && x < x1 + sw && y >= y1 && y < y1 + sh;
            for (int c = 0; c < 3; ++c) {
                const int expected = inside ? At(*alone, x - x1, y - y1, c) : before[(y * w + x) * 3 + c];
                ASSERT_EQ(At(*image, x, y, c), expected) << x << "," << y << " channel " << c;
            }
            const int a = image->alpha[y * w + x];
            ASSERT_EQ(a, inside ? alone->alpha[(y - y1) * sw + x - x1] : alpha(x, y)) << x << "," << y;
        }
    ASSERT_EQ(document.invalidated.size(), 1u);
    EXPECT_EQ(document.invalidated[0].left, 105);
    EXPECT_EQ(document.invalidated[0].bottom, 64);
}

TEST(GaussianBlurIIR, WithoutWorkMemoryTheImageIsUntouched)
{
    auto image = MakeImage(20, 10, 24, Busy, [](int x, int) { return x * 10; });
    const std::vector<int> before = Bytes(*image);
    TempBufFailAllocation(2);
    EXPECT_FALSE(GaussianBlurIIR(nullptr, image.get(), 5, 5));
    TempBufFailAllocation(-1);
    EXPECT_EQ(Bytes(*image), before);
}

// Columns (rows) equal to their neighbours are blurred once and copied: each still comes out as
// that line blurred on its own, also where neighbours differ only in alpha, where a run of alike
// lines crosses from one block of lines to the next, and for grey, black and colour pictures.
TEST(GaussianBlurIIR, AlikeLinesBlurAsEachLineAlone)
{
    // Down the columns: 20 busy columns, runs of alike ones, three that differ only in alpha and
    // three only in one colour lane.
    const auto layout = [](int kind) {
        return std::pair<std::function<int(int, int, int)>, std::function<int(int, int)>> {
            [kind](int x, int y, int c) {
                if (kind == 2)
                    return 0;
                const int v = x < 20 ? Busy(x, y, c) : (y > 8 && y < 30) == (x < 48) ? 230 : 25;
                if (kind == 1)
                    return v;
                // Three columns apart from their neighbours in green alone.
                return v - 20 * c + (c == 1 && x >= 60 && x < 63 && y > 3 ? 9 : 0);
            },
            [kind](int x, int y) {
                if (kind == 3)
                    return 255;
                return x >= 45 && x < 48 ? 128 : (y > 12 && y < 25) && x >= 20 ? 40 : 255;
            },
        };
    };
    const int w = 70, h = 40;
    for (int kind : { 0, 1, 2, 3 }) { // colour, grey, black (its alpha alone), opaque colour
        for (bool down : { true, false }) {
            const auto [value, alpha] = layout(kind);
            // Across the rows, the same picture turned on its side.
            const auto valueAt = [&, value = value](int x, int y, int c) { return down ? value(x, y, c) : value(y, x, c); };
            const auto alphaAt = [&, alpha = alpha](int x, int y) { return down ? alpha(x, y) : alpha(y, x); };
            const int iw = down ? w : h, ih = down ? h : w;
            auto image = MakeImage(iw, ih, 24, valueAt, alphaAt);
            ASSERT_TRUE(GaussianBlurIIR(nullptr, image.get(), down ? 0 : 9, down ? 9 : 0));
            for (int line = 0; line < (down ? iw : ih); ++line) {
                auto alone = down ? MakeImage(
                                        1, ih, 24, [&](int, int y, int c) { return valueAt(line, y, c); },
                                        [&](int, int y) { return alphaAt(line, y); })
                                  : MakeImage(
                                        iw, 1, 24, [&](int x, int, int c) { return valueAt(x, line, c); },
                                        [&](int x, int) { return alphaAt(x, line); });
                ASSERT_TRUE(GaussianBlurIIR(nullptr, alone.get(), down ? 0 : 9, down ? 9 : 0));
                for (int i = 0; i < (down ? ih : iw); ++i) {
                    const int x = down ? line : i, y = down ? i : line;
                    const int ax = down ? 0 : i, ay = down ? i : 0;
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(At(*image, x, y, c), At(*alone, ax, ay, c))
                            << "kind " << kind << (down ? " column " : " row ") << line << " at " << i;
                    ASSERT_EQ(image->alpha[y * iw + x], alone->alpha[ay * alone->width + ax])
                        << "kind " << kind << (down ? " column " : " row ") << line << " at " << i;
                }
            }
        }
    }
}

TEST(BilinearRgba, WeighsColourByAlpha)
{
    const RgbaColor corners[4] = { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 0 }, { 0.5, 0.5, 0.5, 0.5 } };
    struct Case {
        double x, y;
        RgbaColor expected;
    };
    for (const Case& k : {
             Case { 0, 0, { 1, 0, 0, 1 } }, Case { 3.5, 0, { 0.5, 0.5, 0, 1 } },
             Case { -0.5, 7, { 0.5, 0.5, 0, 1 } }, // fractions of negative positions count from below
             Case { 0, 0.5, { 1, 0, 0, 0.5 } }, // the transparent corner adds no blue
             Case { 1, 1, { 1, 0, 0, 1 } }, // whole numbers fall on the top-left corner
         }) {
        const RgbaColor c = BilinearRgba(k.x, k.y, corners);
        EXPECT_DOUBLE_EQ(c.r, k.expected.r) << k.x << "," << k.y;
        EXPECT_DOUBLE_EQ(c.g, k.expected.g) << k.x << "," << k.y;
        EXPECT_DOUBLE_EQ(c.b, k.expected.b) << k.x << "," << k.y;
        EXPECT_DOUBLE_EQ(c.a, k.expected.a) << k.x << "," << k.y;
    }
    const RgbaColor clear[4] = { { 1, 1, 1, 0 }, { 1, 1, 1, 0 }, { 1, 1, 1, 0 }, { 1, 1, 1, 0 } };
    const RgbaColor c = BilinearRgba(0.3, 0.6, clear);
    EXPECT_EQ(c.r + c.g + c.b + c.a, 0);
}
