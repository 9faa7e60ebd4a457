// DIB resampling: contribution weights and filtered results against a reference written in
// Python from the formulas, the weights at the picture's edges and the kernels' zeros, and stepping
// that leaves nothing unfilled.
#include "engine/core/Resample.h"

#include "engine/core/Dib.h"
#include "fixtures.h"
#include "platform/waitcursor.h"
#include "tests/support/coprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

using namespace engine;
using namespace platform;

namespace {

// The reference, started once for the test process and asked every case in turn.
testsupport::Coprocess& reference()
{
    static testsupport::Coprocess python({ "python3",
        (std::filesystem::path(TESS_TEST_DATA).parent_path() / "engine/core/resample_reference.py").string(),
        "serve" });
    return python;
}

bool havePython()
{
    return reference().Ask("weights triangle 1 1").has_value();
}

// Colours of a 24-bit DIB, rows from the top, red, green, blue.
std::vector<std::uint8_t> rgbOf(HGLOBAL dib)
{
    GlobalLockGuard lock(dib);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < DibHeight(lock.data()); ++y)
        for (int x = 0; x < DibWidth(lock.data()); ++x) {
            auto v = static_cast<COLORREF>(GetDibPixel(lock.data(), x, y));
            out.insert(out.end(), { GetRValue(v), GetGValue(v), GetBValue(v) });
        }
    return out;
}

std::string hex(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    char two[3];
    for (auto b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

TEST(EngineResample, WeightsEqualTheReference)
{
    if (!havePython())
        GTEST_SKIP() << "python3 is not installed";
    struct Case {
        const char* kernel;
        ResampleKernel function;
        double support;
        int source, target;
    };
    const Case cases[] = {
        { "triangle", TriangleFilter, 1.0, 4, 4 },
        { "triangle", TriangleFilter, 1.0, 8, 4 },
        { "triangle", TriangleFilter, 1.0, 5, 13 },
        { "lanczos3", Lanczos3Filter, 3.0, 7, 3 },
        { "lanczos3", Lanczos3Filter, 3.0, 3, 10 },
        { "lanczos3", Lanczos3Filter, 3.0, 1, 4 },
        { "lanczos3", Lanczos3Filter, 3.0, 2, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kernel) + " " + std::to_string(c.source) + " -> " + std::to_string(c.target));
        auto answer = reference().Ask(
            std::string("weights ") + c.kernel + " " + std::to_string(c.source) + " " + std::to_string(c.target));
        ASSERT_TRUE(answer);
        std::istringstream expected(*answer);
        auto lists = BuildContributions(c.source, c.target, c.function, c.support);
        ASSERT_EQ(lists.size(), static_cast<std::size_t>(c.target));
        for (const auto& list : lists) {
            std::string line;
            ASSERT_TRUE(std::getline(expected, line));
            std::istringstream items(line);
            std::string item;
            std::size_t n = 0;
            while (items >> item) {
                ASSERT_LT(n, list.size());
                std::size_t colon = item.find(':');
                EXPECT_EQ(list[n].index, std::stoi(item.substr(0, colon)));
                EXPECT_DOUBLE_EQ(list[n].weight, std::stod(item.substr(colon + 1)));
                EXPECT_GE(list[n].index, 0);
                EXPECT_LT(list[n].index, c.source);
                ++n;
            }
            EXPECT_EQ(n, list.size());
        }
    }
}

TEST(EngineResample, HalvingWeightsMirrorAtTheEdgesAndKernelsEndAtZero)
{
    // Half width with the triangle: target i centres on 2i; 5 records 2i-2 .. 2i+2.
    auto half = BuildContributions(8, 4, TriangleFilter, 1.0);
    ASSERT_EQ(half[2].size(), 5u);
    const double expected[5] = { 0, 0.25, 0.5, 0.25, 0 };
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(half[2][k].index, 2 + k);
        EXPECT_DOUBLE_EQ(half[2][k].weight, expected[k]);
    }
    EXPECT_EQ(half[0][0].index, 2); // index -2 reads column 2
    EXPECT_EQ(half[0][1].index, 1);
    EXPECT_EQ(half[3][4].index, 7); // index 8 (the width) reads column 7
    EXPECT_DOUBLE_EQ(Sinc(0.5), std::sin(3.141592 * 0.5) / (3.141592 * 0.5));
    EXPECT_EQ(Lanczos3Filter(3.0), 0.0);
    EXPECT_EQ(TriangleFilter(-1.0), 0.0);
}

TEST(EngineResample, FilteredImagesEqualTheReference)
{
    if (!havePython())
        GTEST_SKIP() << "python3 is not installed";
    struct Case {
        const char* kernel;
        bool triangle;
        int w, h, nw, nh;
    };
    const Case cases[] = {
        { "triangle", true, 4, 4, 4, 4 },
        { "triangle", true, 8, 6, 4, 3 },
        { "lanczos3", false, 5, 4, 3, 7 },
        { "lanczos3", false, 6, 5, 11, 2 },
        { "lanczos3", false, 1, 1, 5, 3 },
        { "triangle", true, 2, 1, 9, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kernel) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " -> "
            + std::to_string(c.nw) + "x" + std::to_string(c.nh));
        auto pixels = enginetest::Pattern(c.w, c.h, static_cast<unsigned>(c.w * 31 + c.nh));
        HGLOBAL source = enginetest::Dib24(c.w, c.h, pixels);
        HGLOBAL result = ResizeDib(source, c.nw, c.nh, kResizeFiltered | (c.triangle ? kResizeTriangle : 0));
        ASSERT_NE(result, nullptr);
        auto answer = reference().Ask(std::string("image ") + c.kernel + " " + std::to_string(c.w) + " "
            + std::to_string(c.h) + " " + std::to_string(c.nw) + " " + std::to_string(c.nh) + " " + hex(pixels));
        ASSERT_TRUE(answer);
        std::string expected = *answer;
        while (!expected.empty() && expected.back() == '\n')
            expected.pop_back();
        EXPECT_EQ(hex(rgbOf(result)), expected);
        if (c.w == c.nw && c.h == c.nh && c.triangle) {
            EXPECT_EQ(rgbOf(result), pixels); // the same size with the triangle reproduces the image
        }
        GlobalFree(result);
        GlobalFree(source);
    }
}

TEST(EngineResample, SumsAboveOneClampAndPaletteImagesKeepTheirTable)
{
    // Lanczos lobes overshoot next to an edge from black to white; channels stay within bytes.
    std::vector<std::uint8_t> edge;
    for (int x = 0; x < 8; ++x)
        edge.insert(edge.end(), 3, x < 4 ? 0 : 255);
    HGLOBAL source = enginetest::Dib24(8, 1, edge);
    HGLOBAL result = ResizeDib(source, 21, 1, kResizeFiltered);
    auto rgb = rgbOf(result);
    // The overshoot on both sides of the edge lands exactly on the byte limits.
    EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 255), 9);
    EXPECT_GT(std::count(rgb.begin(), rgb.end(), 0), 3 * 4);
    GlobalFree(result);
    GlobalFree(source);

    HGLOBAL indexed = CreateDibWithVgaTable(8, 4, 4, 16);
    {
        GlobalLockGuard lock(indexed);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                SetDibPixel(lock.data(), x, y, (x + y) % 2 ? 15u : 9u);
    }
    for (unsigned flags : { 0u, kResizeFiltered | kResizeTriangle, kResizeFiltered }) {
        HGLOBAL out = ResizeDib(indexed, 7, 3, flags);
        ASSERT_NE(out, nullptr);
        {
            GlobalLockGuard lock(out), in(indexed);
            EXPECT_EQ(DibBitCount(lock.data()), 8u);
            EXPECT_EQ(std::memcmp(lock.bytes() + 40, in.bytes() + 40, 16 * 4), 0);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 7; ++x)
                    EXPECT_LT(GetDibPixel(lock.data(), x, y), 16);
        }
        GlobalFree(out);
    }
    GlobalFree(indexed);
}

TEST(EngineResample, SteppingFillsEveryRowAndColumn)
{
    // Rows: 4 to 2 takes rows 0 and 2; 2 to 4 repeats the last row instead of leaving one empty.
    auto rowsOf = [](int sourceRows, int targetRows) {
        std::vector<std::uint8_t> rgb;
        for (int y = 0; y < sourceRows; ++y)
            rgb.insert(rgb.end(), { static_cast<std::uint8_t>(y + 1), 0, 0 });
        HGLOBAL source = enginetest::Dib24(1, sourceRows, rgb);
        HGLOBAL result = ResizeDibStepping(source, 1, targetRows);
        std::vector<int> rows; // the source row each target row shows, both from the top
        auto shown = rgbOf(result);
        for (std::size_t i = 0; i < shown.size(); i += 3)
            rows.push_back(shown[i] - 1);
        GlobalFree(result);
        GlobalFree(source);
        return rows;
    };
    // Stored rows count from the bottom: stored rows 0 and 2 are the image's rows 3 and 1, and
    // stored rows 0, 1, 1, 1 its rows 1, 0, 0, 0 (listed here from the top).
    EXPECT_EQ(rowsOf(4, 2), (std::vector<int> { 1, 3 }));
    EXPECT_EQ(rowsOf(2, 4), (std::vector<int> { 0, 0, 0, 1 }));

    for (auto [w, h, nw, nh] : { std::array { 1, 1, 6, 5 }, { 3, 2, 8, 7 }, { 5, 3, 16, 3 }, { 7, 7, 3, 2 } }) {
        SCOPED_TRACE(
            std::to_string(w) + "x" + std::to_string(h) + " -> " + std::to_string(nw) + "x" + std::to_string(nh));
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3, 0);
        for (std::size_t i = 0; i < rgb.size(); i += 3)
            rgb[i] = static_cast<std::uint8_t>(10 + i / 3); // every source pixel distinct and not black
        HGLOBAL source = enginetest::Dib24(w, h, rgb);
        for (unsigned flags : { 0u, kResizeFiltered, kResizeFiltered | kResizeTriangle }) {
            HGLOBAL result = ResizeDib(source, nw, nh, flags);
            auto out = rgbOf(result);
            for (std::size_t i = 0; i < out.size(); i += 3)
                EXPECT_NE(out[i], 0) << "pixel " << i / 3 << " unfilled, flags " << flags;
            GlobalFree(result);
        }
        GlobalFree(source);
    }

    // One-bit rows step bit by bit.
    const std::uint8_t row[1] = { 0b10110000 };
    std::uint8_t wide[2] = {};
    ScaleDibRow(row, 4, wide, 8, 1);
    EXPECT_EQ(wide[0], 0b10011111); // columns 0, 1, 1, 2, 2, 3, 3 and the repeated 3
}

TEST(EngineResample, BadSourcesAndSizesGiveNull)
{
    HGLOBAL source = CreateEmptyDib(4, 4, 24);
    EXPECT_EQ(ResizeDib(source, 0, 4, 0), nullptr);
    EXPECT_EQ(ResizeDib(source, 4, -1, kResizeFiltered), nullptr);
    {
        GlobalLockGuard lock(source);
        static_cast<BITMAPINFOHEADER*>(lock.data())->biWidth = 400; // rows now lie
    }
    EXPECT_EQ(ResizeDib(source, 2, 2, 0), nullptr);
    EXPECT_EQ(ResizeDib(source, 2, 2, kResizeFiltered), nullptr);
    EXPECT_EQ(ResizeDib(nullptr, 2, 2, 0), nullptr);
    GlobalFree(source);
    HGLOBAL deep = CreateDeepDib(2, 2, 32, BI_RGB);
    EXPECT_EQ(ResizeDib(deep, 4, 4, 0), nullptr);
    GlobalFree(deep);
}

} // namespace

// The filtered resizes show the busy pointer while they work; the stepping one is quick.
TEST(EngineResample, FilteredResizesShowTheBusyPointer)
{
    std::vector<bool> shown;
    auto previous = platform::SetWaitCursorHandler([&](bool waiting) { shown.push_back(waiting); });
    HGLOBAL source = enginetest::Dib24(4, 4, std::vector<std::uint8_t>(48, 128));
    for (unsigned flags : { 0u, kResizeFiltered, kResizeFiltered | kResizeTriangle }) {
        shown.clear();
        HGLOBAL out = ResizeDib(source, 7, 3, flags);
        ASSERT_NE(out, nullptr);
        GlobalFree(out);
        const std::vector<bool> expected = flags ? std::vector<bool>{ true, false } : std::vector<bool>{};
        EXPECT_EQ(shown, expected) << flags;
    }
    GlobalFree(source);
    platform::SetWaitCursorHandler(previous);
}
