// Compositing two 12-megapixel layers with alpha, the hot path under every layer stack and paint stroke.
#include "engine/pixel/combine.h"
#include "engine/pixel/paint_funcs.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace engine;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

struct Layer {
    std::vector<std::uint8_t> color;
    std::vector<std::uint8_t> alpha;
    PixelRegion region;

    explicit Layer(std::uint32_t seed)
        : color(static_cast<std::size_t>(kWidth) * kHeight * 3)
        , alpha(static_cast<std::size_t>(kWidth) * kHeight)
    {
        std::uint32_t state = seed;
        for (auto& v : color) {
            state = state * 1664525u + 1013904223u;
            v = static_cast<std::uint8_t>(state >> 24);
        }
        for (auto& v : alpha) {
            state = state * 1664525u + 1013904223u;
            v = static_cast<std::uint8_t>(state >> 24);
        }
        PixelRegionInitBuffer(&region, color.data(), 0, 0, kWidth, kHeight, 3, false);
        region.alpha = alpha.data();
    }
};

void Composite(benchmark::State& state, int mode)
{
    static Layer lower(1), upper(2), dest(3);
    const int affect[4] = { 1, 1, 1, 1 };
    for (auto _ : state) {
        const bool ok = CombineRegions(
            &lower.region, &upper.region, &dest.region, nullptr, nullptr, 255, mode, affect, kCombineAlphaAlpha);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWidth) * kHeight);
}

void BM_CompositeNormal12MP(benchmark::State& state)
{
    Composite(state, kPaintNormal);
}
void BM_CompositeMultiply12MP(benchmark::State& state)
{
    Composite(state, kPaintMultiply);
}

} // namespace

BENCHMARK(BM_CompositeNormal12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeMultiply12MP)->Unit(benchmark::kMillisecond);
