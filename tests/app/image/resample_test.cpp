// Resampling: contributor weights against the formula, tiny sources, whole pictures against a
// direct per-pixel evaluation, palette depths and the stepping resize.
#include "app/image/DibResample.h"
#include "platform/waitcursor.h"
#include "tests/app/image/image_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace app;
using namespace imagetest;

namespace {

// The filter written out again from its definition (pi as 3.141592).
double refLanczos(double t)
{
    auto sinc = [](double x) { return x == 0.0 ? 1.0 : std::sin(3.141592 * x) / (3.141592 * x); };
    t = std::fabs(t);
    return t < 3.0 ? sinc(t) * sinc(t / 3.0) : 0.0;
}

struct RefPair {
    int j;
    double weight;
};

// Contributors of output position i for source length L and new length N, j unreflected.
std::vector<RefPair> refContributors(int i, int L, int N)
{
    std::vector<RefPair> out;
    double scale = double(N) / double(L);
    double center = i / scale;
    if (scale < 1.0) {
        double width = 3.0 / scale, fscale = 1.0 / scale;
        for (int j = int(std::ceil(center - width)); j <= int(std::floor(center + width)); ++j)
            out.push_back({ j, refLanczos((center - j) / fscale) / fscale });
    } else {
        for (int j = int(std::ceil(center - 3.0)); j <= int(std::floor(center + 3.0)); ++j)
            out.push_back({ j, refLanczos(center - j) });
    }
    return out;
}

int refReflect(int j, int L)
{
    int r = j < 0 ? -j : j >= L ? (L - j) + L - 1 : j;
    return std::clamp(r, 0, L - 1);
}

void expectListsMatch(int L, int N)
{
    ContributorLists lists = BuildContributorLists(L, N, LanczosFilter, kLanczosSupport);
    ASSERT_EQ(lists.count.size(), std::size_t(N));
    for (int i = 0; i < N; ++i) {
        auto ref = refContributors(i, L, N);
        ASSERT_EQ(lists.count[i], int(ref.size())) << "L=" << L << " N=" << N << " i=" << i;
        for (std::size_t k = 0; k < ref.size(); ++k) {
            EXPECT_EQ(lists.index[lists.first[i] + k], refReflect(ref[k].j, L));
            EXPECT_DOUBLE_EQ(lists.weight[lists.first[i] + k], ref[k].weight);
        }
    }
}

std::uint8_t refClamp(double v)
{
    return v < 0 ? 0 : v > 255 ? 255 : std::uint8_t(v);
}

// The picture's colour of each stored row (bottom first) as doubles r, g, b.
struct Plane {
    int w, h;
    std::vector<double> c; // (row * w + x) * 3 + channel (r, g, b)
};

Plane planeOf(const CDibImage& image)
{
    Plane p { image.GetSize().cx, image.GetSize().cy, {} };
    auto rgb = Rgb(image);
    p.c.resize(rgb.size());
    for (int s = 0; s < p.h; ++s)
        for (int x = 0; x < p.w; ++x)
            for (int ch = 0; ch < 3; ++ch)
                p.c[(std::size_t(s) * p.w + x) * 3 + ch] = rgb[(std::size_t(p.h - 1 - s) * p.w + x) * 3 + ch];
    return p;
}

// Channel order of the sums: the stored byte order (b, g, r) for direct colour.
void quantize(std::vector<double>& c, const std::vector<COLORREF>* palette)
{
    for (std::size_t i = 0; i < c.size(); i += 3) {
        double r = refClamp(c[i]), g = refClamp(c[i + 1]), b = refClamp(c[i + 2]);
        if (palette) {
            long best = -1;
            COLORREF pick = 0;
            for (COLORREF e : *palette) {
                long d = long(platform::GetRValue(e) - r) * (platform::GetRValue(e) - r)
                    + long(platform::GetGValue(e) - g) * (platform::GetGValue(e) - g)
                    + long(platform::GetBValue(e) - b) * (platform::GetBValue(e) - b);
                if (best < 0 || d < best) {
                    best = d;
                    pick = e;
                }
            }
            r = platform::GetRValue(pick), g = platform::GetGValue(pick), b = platform::GetBValue(pick);
        }
        c[i] = r, c[i + 1] = g, c[i + 2] = b;
    }
}

// Rows to the new width, then columns (stored rows) to the new height, pixel by pixel.
std::vector<std::uint8_t> referenceResize(const CDibImage& image, int N, int M, const std::vector<COLORREF>* palette)
{
    Plane src = planeOf(image);
    Plane mid { N, src.h, std::vector<double>(std::size_t(N) * src.h * 3) };
    for (int s = 0; s < src.h; ++s)
        for (int i = 0; i < N; ++i)
            for (int ch = 2; ch >= 0; --ch) {
                double sum = 0;
                for (auto [j, w] : refContributors(i, src.w, N))
                    sum += w * src.c[(std::size_t(s) * src.w + refReflect(j, src.w)) * 3 + ch];
                mid.c[(std::size_t(s) * N + i) * 3 + ch] = sum;
            }
    quantize(mid.c, palette);
    Plane out { N, M, std::vector<double>(std::size_t(N) * M * 3) };
    for (int s = 0; s < M; ++s)
        for (int x = 0; x < N; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                double sum = 0;
                for (auto [j, w] : refContributors(s, src.h, M))
                    sum += w * mid.c[(std::size_t(refReflect(j, src.h)) * N + x) * 3 + ch];
                out.c[(std::size_t(s) * N + x) * 3 + ch] = sum;
            }
    quantize(out.c, palette);
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < M; ++y)
        for (int x = 0; x < N; ++x)
            for (int ch = 0; ch < 3; ++ch)
                rgb.push_back(std::uint8_t(out.c[(std::size_t(M - 1 - y) * N + x) * 3 + ch]));
    return rgb;
}

std::unique_ptr<CDibImage> resized(const CDibImage& image, int w, int h, DWORD flags = RESIZE_FILTERED)
{
    auto out = std::make_unique<CDibImage>();
    HGLOBAL dib = ResizeDib(image.GetHandle(), w, h, flags);
    EXPECT_NE(dib, nullptr);
    if (dib) {
        EXPECT_EQ(out->Attach(dib), 1);
    }
    return out;
}

} // namespace

TEST(Resample, ContributorWeightsFollowTheFormulaForEnlargingAndReducing)
{
    for (auto [L, N] : { std::pair { 5, 10 }, { 7, 16 }, { 10, 4 }, { 12, 5 }, { 9, 9 }, { 4000, 1600 } })
        expectListsMatch(L, N);
}

TEST(Resample, ContributorListsOfDoublingAndHalving)
{
    // Doubling: output 0 is centred on 0 with -3..3 reflected; the last is centred on L - 0.5.
    ContributorLists up = BuildContributorLists(6, 12, LanczosFilter, kLanczosSupport);
    std::vector<int> first(up.index.begin(), up.index.begin() + up.count[0]);
    EXPECT_EQ(first, (std::vector<int> { 3, 2, 1, 0, 1, 2, 3 }));
    EXPECT_DOUBLE_EQ(up.weight[up.first[1] + 3], LanczosFilter(0.5)); // j = 0 of centre 0.5
    EXPECT_EQ(up.count[11], 6); // centre 5.5: j from 3 to 8
    // Halving: width 6, j from ceil(2i - 6) to floor(2i + 6), weights f((2i - j) / 2) / 2.
    ContributorLists down = BuildContributorLists(20, 10, LanczosFilter, kLanczosSupport);
    EXPECT_EQ(down.count[4], 13);
    EXPECT_DOUBLE_EQ(down.weight[down.first[4]], LanczosFilter((8.0 - 2.0) / 2.0) / 2.0);
    // Same size: the crude pi leaves tiny non-zero neighbour weights.
    ContributorLists same = BuildContributorLists(5, 5, LanczosFilter, kLanczosSupport);
    EXPECT_NE(same.weight[same.first[2] + 2], 0.0);
    EXPECT_LT(std::fabs(same.weight[same.first[2] + 2]), 1e-5);
}

TEST(Resample, TinySourcesNeverIndexOutsideThePicture)
{
    for (int L = 1; L <= 3; ++L)
        for (int N = 1; N <= 12; ++N) {
            ContributorLists lists = BuildContributorLists(L, N, LanczosFilter, kLanczosSupport);
            for (int idx : lists.index)
                ASSERT_TRUE(idx >= 0 && idx < L) << L << " -> " << N;
            ContributorLists back = BuildContributorLists(N, L, LanczosFilter, kLanczosSupport);
            for (int idx : back.index)
                ASSERT_TRUE(idx >= 0 && idx < N) << N << " -> " << L;
        }
    // Whole pictures of every depth (run under AddressSanitizer).
    for (int depth : { 1, 4, 8, 24 })
        for (int w = 1; w <= 3; ++w) {
            CDibImage image;
            Fill(image, w, 2, depth,
                [&](int x, int y) { return depth == 24 ? platform::RGB(x * 90, y * 50, 7) : DWORD(x + y) % 2; });
            auto big = resized(image, 7, 5);
            EXPECT_EQ(big->GetSize().cx, 7);
            auto small = resized(*big, 1, 1);
            EXPECT_EQ(small->GetDepth(), depth);
        }
}

TEST(Resample, PicturesEqualADirectEvaluationOfBothPasses)
{
    struct Case {
        int w, h, nw, nh;
    };
    // Every instruction set of the vector code gives the same sums.
    ForEachVectorTarget([] {
        for (Case c : { Case { 13, 7, 29, 5 }, Case { 31, 17, 8, 11 }, Case { 6, 6, 12, 3 }, Case { 40, 3, 40, 3 },
                 Case { 97, 23, 41, 9 }, Case { 9, 5, 14, 13 } }) {
            CDibImage image;
            FillRandom24(image, c.w, c.h, std::uint32_t(c.w * 100 + c.h));
            auto out = resized(image, c.nw, c.nh);
            ASSERT_EQ(out->GetDepth(), 24);
            ASSERT_EQ(out->GetSize().cx, c.nw);
            ASSERT_EQ(out->GetSize().cy, c.nh);
            EXPECT_EQ(Rgb(*out), referenceResize(image, c.nw, c.nh, nullptr))
                << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh;
        }
    });
    // Large enough for several workers, whose slices each make the source rows they read.
    CDibImage large;
    FillRandom24(large, 400, 301, 5);
    EXPECT_EQ(Rgb(*resized(large, 170, 131)), referenceResize(large, 170, 131, nullptr));
}

TEST(Resample, PaletteDepthsKeepTheirTableAndEqualTheDirectEvaluation)
{
    ForEachVectorTarget([] {
        for (int depth : { 1, 4, 8 }) {
            CDibImage image;
            Lcg rng(depth);
            int colors = 1 << depth;
            Fill(image, 9, 6, depth, [&](int, int) { return DWORD(rng.next() % colors); });
            std::vector<COLORREF> palette;
            for (int i = 0; i < colors; ++i)
                palette.push_back(TableColor(image, DWORD(i)));
            auto out = resized(image, 17, 4);
            ASSERT_EQ(out->GetDepth(), depth);
            for (int i = 0; i < colors; ++i)
                EXPECT_EQ(TableColor(*out, DWORD(i)), palette[std::size_t(i)]);
            EXPECT_EQ(Rgb(*out), referenceResize(image, 17, 4, &palette)) << depth;
        }
    });
    // A 1-bit picture 9 wide enlarged to 17: output column 8 is bit 7 of the row's second byte.
    CDibImage mono;
    Fill(mono, 9, 2, 1, [](int x, int) { return DWORD(x >= 6); });
    auto wide = resized(mono, 17, 2);
    DWORD at8 = 0;
    wide->GetPixel(8, 0, at8);
    std::uint8_t* row = wide->GetPixelAddress(8, 0);
    EXPECT_EQ((*row >> 7) & 1, int(at8));
}

TEST(Resample, TriangleFlagAndSteppingResize)
{
    CDibImage image;
    Fill(image, 4, 4, 24, [](int x, int y) { return platform::RGB(x * 10, y * 10, 0); });
    // Triangle at the same size has zero weight at whole neighbours: the picture is unchanged.
    EXPECT_EQ(Rgb(*resized(image, 4, 4, RESIZE_FILTERED | RESIZE_TRIANGLE)), Rgb(image));
    // Stepping keeps every other source column and row when halving.
    auto half = resized(image, 2, 2, 0);
    COLORREF c = 0;
    half->GetPixel(1, 0, c);
    // Source column 2; rows step in storage order, so output stored row 1 is source stored row 2.
    EXPECT_EQ(c, platform::RGB(20, 10, 0));
    // Enlarging 2 to 4 steps to source positions 0, 1, 1, 2; the last lies beyond the source and
    // repeats its last column instead of staying black.
    CDibImage two;
    Fill(two, 2, 1, 8, [](int x, int) { return DWORD(x + 5); });
    auto four = resized(two, 4, 1, 0);
    std::vector<DWORD> values;
    for (int x = 0; x < 4; ++x) {
        DWORD v = 99;
        four->GetPixel(x, 0, v);
        values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<DWORD> { 5, 6, 6, 6 }));
}

TEST(Resample, FilteredResizeShowsTheWaitCursorAndSteppingDoesNot)
{
    std::vector<bool> calls;
    platform::WaitCursorHandler previous
        = platform::SetWaitCursorHandler([&calls](bool waiting) { calls.push_back(waiting); });
    CDibImage image;
    Fill(image, 4, 4, 24, [](int x, int y) { return platform::RGB(x * 10, y * 10, 0); });
    ASSERT_TRUE(resized(image, 2, 2, 0));
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(resized(image, 8, 8, RESIZE_FILTERED));
    EXPECT_EQ(calls, (std::vector<bool> { true, false }));
    platform::SetWaitCursorHandler(std::move(previous));
}

namespace {
// Source position of each output position by the stepping error term, held to the source's end.
std::vector<int> refStepping(int sourceSize, int targetSize)
{
    std::vector<int> out;
    long error = 2L * sourceSize - targetSize;
    int index = 0;
    for (int t = 0; t < targetSize; ++t) {
        out.push_back(std::min(index, sourceSize - 1));
        for (; error >= 0; error -= 2L * targetSize)
            ++index;
        error += 2L * sourceSize;
    }
    return out;
}
} // namespace

TEST(Resample, SteppingEnlargementFillsTheLastRowsAndColumns)
{
    struct Case {
        int depth, w, h, nw, nh;
    };
    for (Case c : { Case { 24, 3, 2, 8, 7 }, { 24, 1, 1, 5, 4 }, { 8, 5, 3, 16, 3 }, { 8, 4, 4, 4, 9 },
             { 4, 3, 3, 10, 7 }, { 1, 9, 2, 17, 5 }, { 24, 7, 7, 3, 2 } }) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits " << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh);
        const DWORD colours = c.depth == 24 ? 0x1000000 : DWORD(1) << c.depth;
        // Every source pixel differs from its neighbours and none is black (index 0, RGB 0).
        auto value = [&](int x, int y) {
            DWORD v = DWORD(1 + x + y * c.w) % colours;
            return c.depth == 24 ? platform::RGB(40 + x * 20, 40 + y * 20, 7) : (c.depth == 1 ? DWORD((x + y) % 2) : v);
        };
        CDibImage source;
        Fill(source, c.w, c.h, c.depth, value);
        auto out = resized(source, c.nw, c.nh, 0);
        ASSERT_EQ(out->GetSize().cx, c.nw);
        ASSERT_EQ(out->GetSize().cy, c.nh);
        auto columns = refStepping(c.w, c.nw);
        auto rows = refStepping(c.h, c.nh); // in storage order, from the bottom
        for (int y = 0; y < c.nh; ++y)
            for (int x = 0; x < c.nw; ++x) {
                int sy = c.h - 1 - rows[std::size_t(c.nh - 1 - y)];
                DWORD got = 0;
                out->GetPixel(x, y, got);
                ASSERT_EQ(got, value(columns[std::size_t(x)], sy)) << "at " << x << "," << y;
            }
        if (c.nw < c.w || c.nh < c.h)
            continue;
        // Enlarged, the corner farthest from the stepping's start shows the source's own corner.
        DWORD corner = 0;
        out->GetPixel(c.nw - 1, 0, corner);
        EXPECT_EQ(corner, value(c.w - 1, 0));
    }
}

TEST(Resample, RefusesWhatItCannotAddress)
{
    CDibImage image;
    FillRandom24(image, 4, 4, 1);
    EXPECT_EQ(ResizeDib(nullptr, 2, 2, RESIZE_FILTERED), nullptr);
    EXPECT_EQ(ResizeDib(image.GetHandle(), 0, 2, RESIZE_FILTERED), nullptr);
    EXPECT_EQ(ResizeDib(image.GetHandle(), 2, -1, 0), nullptr);
    EXPECT_EQ(ResizeDib(image.GetHandle(), 2000000000, 1, RESIZE_FILTERED), nullptr);
    EXPECT_EQ(ResizeDib(image.GetHandle(), 1, 2000000000, 0), nullptr);
    HGLOBAL sixteen = CreateDib(4, 4, 16);
    EXPECT_EQ(ResizeDib(sixteen, 2, 2, RESIZE_FILTERED), nullptr);
    FreeGlobalHandle(sixteen);
    // A header that promises more rows than the block holds.
    HGLOBAL lying = DuplicateDib(image.GetHandle());
    {
        platform::GlobalLockGuard lock(lying);
        static_cast<platform::BITMAPINFOHEADER*>(lock.data())->biHeight = 4000;
    }
    EXPECT_EQ(ResizeDib(lying, 8, 8, RESIZE_FILTERED), nullptr);
    FreeGlobalHandle(lying);
}

TEST(Resample, HermiteFilterCurve)
{
    // (2|t| - 3) t^2 + 1 inside its support of 1, 0 beyond.
    const std::pair<double, double> points[] = { { 0.0, 1.0 }, { 0.5, 0.5 }, { -0.5, 0.5 }, { 0.25, 0.84375 },
        { 0.999, 0.000002998 }, { 1.0, 0.0 }, { -2.0, 0.0 } };
    for (auto [t, value] : points)
        EXPECT_NEAR(HermiteFilter(t), value, 1e-9) << t;
    EXPECT_EQ(kHermiteSupport, 1.0);
}
