// A linear gradient over a whole 12-megapixel layer, beside ImageMagick's "gradient:" image of
// the same size made with one thread.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/pixel/blend.h"
#include "engine/pixel/paint_funcs.h"

#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

engine::CDibImage& layer()
{
    static engine::CDibImage image;
    if (!image.HasDib())
        image.Create(kWidth, kHeight, 24);
    return image;
}

// ImageMagick's default gradient runs from white at the top to black at the bottom.
void useMagicksColours()
{
    engine::EngineSettings& s = engine::GetEngineSettings();
    s.foregroundColor = 0xFFFFFF;
    s.backgroundColor = 0x000000;
}

// The gradient laid on the layer: fill, then the composite at full opacity.
void Engine_LinearGradientOnLayer(benchmark::State& state)
{
    useMagicksColours();
    engine::CDibImage& image = layer();
    for (auto _ : state) {
        if (!engine::Blend(&image, nullptr, engine::kBlendForegroundToBackground, engine::kPaintNormal,
                engine::kGradientLinear, 100, 0, engine::kRepeatNone, 0, 3, 0.2, 0, 0, 0, kHeight - 1))
            state.SkipWithError("blend failed");
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The fill of the gradient alone, into a buffer of the layer's size.
void Engine_LinearGradientFill(benchmark::State& state)
{
    useMagicksColours();
    std::vector<std::uint8_t> colour(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(kWidth) * kHeight);
    engine::PixelRegion region;
    engine::PixelRegionInitBuffer(&region, colour.data(), 0, 0, kWidth, kHeight, 3, true);
    region.alpha = alpha.data();
    for (auto _ : state) {
        if (!engine::BlendFillRegion(nullptr, nullptr, &region, kWidth, kHeight, engine::kBlendForegroundToBackground,
                engine::kGradientLinear, 0, engine::kRepeatNone, 0, 3, 0.2, 0, 0, 0, kHeight - 1))
            state.SkipWithError("fill failed");
        benchmark::DoNotOptimize(colour.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Magick_Gradient(benchmark::State& state)
{
    static const bool started = [] {
        MagickCoreGenesis(nullptr, MagickFalse);
        SetMagickResourceLimit(ThreadResource, 1);
        return true;
    }();
    (void)started;
    ImageInfo* info = AcquireImageInfo();
    CloneString(&info->size, "4000x3000");
    std::strcpy(info->filename, "gradient:");
    ExceptionInfo* exception = AcquireExceptionInfo();
    for (auto _ : state) {
        Image* image = ReadImage(info, exception);
        if (!image) {
            state.SkipWithError("ImageMagick failed");
            break;
        }
        DestroyImage(image);
    }
    DestroyExceptionInfo(exception);
    DestroyImageInfo(info);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

} // namespace

BENCHMARK(Engine_LinearGradientOnLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_LinearGradientFill)->Unit(benchmark::kMillisecond);
BENCHMARK(Magick_Gradient)->Unit(benchmark::kMillisecond);
