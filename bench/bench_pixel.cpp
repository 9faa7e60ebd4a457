// Compositing two 12-megapixel layers with alpha, the hot path under every layer stack and paint stroke,
// and the bump map that shades a 12-megapixel layer by another.
#include "engine/core/DibImage.h"
#include "engine/pixel/bump_map.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/paint_funcs.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace engine;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Noise pixels with their own alpha plane: 36 MB of colour and 12 MB of alpha. `region.alpha`
// points into the `alpha` vector, so the vector must not be resized, and a copied Layer would
// still refer to the first one's alpha.
struct Layer {
    std::vector<std::uint8_t> color;
    std::vector<std::uint8_t> alpha;
    PixelRegion region;

    explicit Layer(std::uint32_t seed)
        : color(static_cast<std::size_t>(kWidth) * kHeight * 3)
        , alpha(static_cast<std::size_t>(kWidth) * kHeight)
    {
        std::uint32_t state = seed;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods. Seed 1 gives 1015568748 at the first step, and shifting that by 24 leaves 60.
        for (auto& v : color) {
            state = state * 1664525u + 1013904223u;
            v = static_cast<std::uint8_t>(state >> 24);
        }
        // The generator runs on from the colour loop instead of restarting, so alpha does not
        // repeat the colour bytes. Transparent, partial and opaque pixels come mixed.
        for (auto& v : alpha) {
            state = state * 1664525u + 1013904223u;
            v = static_cast<std::uint8_t>(state >> 24);
        }
        PixelRegionInitBuffer(&region, color.data(), 0, 0, kWidth, kHeight, 3, false);
        // The initialiser is handed only the colour buffer, so the alpha plane is attached
        // afterwards.
        region.alpha = alpha.data();
    }
};

void Composite(benchmark::State& state, int mode)
{
    // Static, so both modes share the three layers and the noise is made once, outside the timed
    // loop.
    static Layer lower(1), upper(2), dest(3);
    const int affect[4] = { 1, 1, 1, 1 };
    for (auto _ : state) {
        const bool ok = CombineRegions(
            &lower.region, &upper.region, &dest.region, nullptr, nullptr, 255, mode, affect, kCombineAlphaAlpha);
        benchmark::DoNotOptimize(ok);
        // Makes the compiler treat the written pixels as observed, so the stores cannot be
        // dropped.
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

// A layer with alpha shaded by a map of the same size, at the settings of the 3D pattern border.
void BM_BumpMap12MP(benchmark::State& state)
{
    auto image = [](std::uint32_t seed) {
        auto made = std::make_unique<CDibImage>();
        made->Create(kWidth, kHeight, 24);
        std::uint32_t noise = seed;
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = made->GetPixelAddress(0, y);
            for (int x = 0; x < kWidth * 3; ++x) {
                noise = noise * 1664525u + 1013904223u;
                // Diagonal bands 16 pixels wide: x / 3 is the pixel column, so in row 0 columns 0
                // to 15 are 60 and columns 16 to 31 are 180 plus a grain of 0 to 7.
                row[x] = static_cast<std::uint8_t>((x / 3 + y) / 16 % 2 ? 180 + (noise >> 29) : 60);
            }
        }
        return made;
    };
    auto layer = image(7);
    layer->CreateAlpha(255);
    auto map = image(9);
    // These settings are global and must be set before the loop; after it they go back to the
    // defaults, not to whatever they held before.
    BumpMapSettings.azimuth = 110.0;
    BumpMapSettings.depth = 4;
    for (auto _ : state)
        BumpMap(layer.get(), nullptr, map.get(), 1);
    BumpMapSettings = BumpMapValues {};
}

} // namespace

// Without UseRealTime the benchmarks here are reported by the main thread's CPU time.
BENCHMARK(BM_BumpMap12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeNormal12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeMultiply12MP)->Unit(benchmark::kMillisecond);
