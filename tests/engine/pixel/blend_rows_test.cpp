// The blend row kernels against their byte formulas over every input they can meet, and the
// alpha run scans at every offset around the vector widths.
#include "engine/pixel/blend_rows.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// Rows whose length no vector width divides, so that every row also ends in the scalar tail.
constexpr int kPairsPerRow = 65536 / 3 + 1;

} // namespace

TEST(BlendRows, BlendGivesTheByteBlendForEveryTriple)
{
    std::vector<std::uint8_t> lower(3 * kPairsPerRow), upper(3 * kPairsPerRow), weight(kPairsPerRow), out;
    for (int w = 0; w < 256; ++w) {
        for (int i = 0; i < 3 * kPairsPerRow; ++i) {
            upper[i] = static_cast<std::uint8_t>((i & 0xFFFF) >> 8);
            lower[i] = static_cast<std::uint8_t>(i);
        }
        std::fill(weight.begin(), weight.end(), static_cast<std::uint8_t>(w));
        out = lower;
        BlendRow3(out.data(), upper.data(), weight.data(), out.data(), kPairsPerRow); // in place
        for (int i = 0; i < 3 * kPairsPerRow; ++i)
            ASSERT_EQ(out[i], Blend255(upper[i], lower[i], w)) << "upper " << int(upper[i]) << " lower "
                                                                 << int(lower[i]) << " weight " << w;
    }
}

// For every lower alpha and upper strength, each colour byte is the truncated quotient of the
// weighted mix by the coverage: never rounded up, never one short.
TEST(BlendRows, OverGivesTheExactMixForEveryCoverage)
{
    const int count = 65536;
    std::vector<std::uint8_t> lower(3 * count), alpha(count), upper(3 * count), strength(count);
    for (int round = 0; round < 4; ++round) {
        for (int p = 0; p < count; ++p) {
            alpha[p] = static_cast<std::uint8_t>(p >> 8);
            strength[p] = static_cast<std::uint8_t>(p);
            for (int k = 0; k < 3; ++k) {
                // Round 0 mixes the extremes, the others spread the bytes.
                lower[3 * p + k] = static_cast<std::uint8_t>(round == 0 ? (p + k) % 2 * 255 : p * (7 + round) + k * 93);
                upper[3 * p + k] = static_cast<std::uint8_t>(round == 0 ? (p + k + 1) % 2 * 255 : p * 13 + k * round * 41);
            }
        }
        std::vector<std::uint8_t> out(3 * count), coverage(count);
        OverRow3(lower.data(), alpha.data(), upper.data(), strength.data(), out.data(), coverage.data(), count - 1);
        for (int p = 0; p < count - 1; ++p) {
            const int s = strength[p];
            const int n = alpha[p] + Mul255(255 - alpha[p], s);
            ASSERT_EQ(coverage[p], n);
            for (int k = 0; k < 3; ++k) {
                const int got = out[3 * p + k];
                if (n == 0) {
                    ASSERT_EQ(got, lower[3 * p + k]);
                    continue;
                }
                const int mix = lower[3 * p + k] * (n - s) + upper[3 * p + k] * s;
                ASSERT_TRUE(got * n <= mix && mix < (got + 1) * n)
                    << "alpha " << int(alpha[p]) << " strength " << s << " bytes " << int(lower[3 * p + k]) << ", "
                    << int(upper[3 * p + k]) << " gave " << got;
            }
        }
        // In place, without the coverage: the same colours, the alpha row untouched.
        std::vector<std::uint8_t> inPlace = lower, alphaBefore = alpha;
        OverRow3(inPlace.data(), alpha.data(), upper.data(), strength.data(), inPlace.data(), nullptr, count - 1);
        ASSERT_TRUE(std::equal(out.begin(), out.end() - 3, inPlace.begin()));
        ASSERT_EQ(alpha, alphaBefore);
    }
}

TEST(BlendRows, ScansFindTheRunsAtEveryOffset)
{
    // Runs of every length up to past the widest vector, each followed by a partial byte.
    std::vector<std::uint8_t> row;
    std::vector<std::pair<int, int>> runs; // start, end of each run of 255 or 0
    for (int length = 1; length <= 140; length += 3) {
        const std::uint8_t value = length % 2 ? 255 : 0;
        runs.emplace_back(static_cast<int>(row.size()), static_cast<int>(row.size()) + length);
        row.insert(row.end(), length, value);
        row.insert(row.end(), length % 5 + 1, static_cast<std::uint8_t>(1 + length));
    }
    const int end = static_cast<int>(row.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto [start, stop] = runs[r];
        for (const int from : { start, (start + stop) / 2, stop - 1 })
            EXPECT_EQ(RunEnd(row.data(), from, end, row[start]), stop) << "run " << r << " from " << from;
        // From the partial bytes after a run, the next run's start.
        const int next = r + 1 < runs.size() ? runs[r + 1].first : end;
        EXPECT_EQ(NextFullOrClear(row.data(), stop, end), next) << "after run " << r;
        EXPECT_EQ(NextFullOrClear(row.data(), start, end), start);
    }
    // A scan that is cut short stops at its end.
    EXPECT_EQ(RunEnd(row.data(), runs.back().first, runs.back().first + 5, row[runs.back().first]),
        runs.back().first + 5);
    EXPECT_EQ(NextFullOrClear(row.data(), runs[3].second, runs[3].second + 1), runs[3].second + 1);
}
