// Per-photo image operations on a 12-megapixel picture: fitting resize, rotation and blur.
#include "app/image/CDibImage.h"
#include "app/image/DibResample.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// Times resizing, rotation and blurring on one generated 24-bit picture of 4000 x 3000. The
// benchmarks call photo() ahead of their loops, so generating the picture is never timed. Resizing
// and the right turn produce new pictures, the half turn works on the shared one, and each blur
// gets an image of its own built from it. The results are wall-clock times.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A photo-like picture: smooth gradients with a little deterministic texture.
void makePhoto(app::CDibImage& image)
{
    image.Create(kWidth, kHeight, 24);
    std::uint8_t* bits = image.LockBits();
    // A fixed seed gives the same picture on every run, which keeps timings comparable.
    std::uint32_t state = 12345;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* p = image.GetPixelAddress(0, y, bits);
        for (int x = 0; x < kWidth; ++x, p += 3) {
            state = state * 1664525u + 1013904223u;
            // The top four bits of the state give noise from 0 to 15.
            int noise = int(state >> 28);
            // Rises from left to right: x = 2000 gives 127 before noise. Near the right edge the
            // sum can wrap: 254 + 15 = 269 becomes 13.
            p[0] = std::uint8_t((x * 255 / kWidth + noise) & 0xFF);
            p[1] = std::uint8_t((y * 255 / kHeight + noise) & 0xFF);
            p[2] = std::uint8_t(((x + y) * 127 / (kWidth + kHeight) + noise) & 0xFF);
        }
    }
    image.UnlockBits();
}

app::CDibImage& photo()
{
    static app::CDibImage image;
    if (!image.GetHandle())
        makePhoto(image);
    return image;
}

void BM_ResizeToFit1600x1200(benchmark::State& state)
{
    app::CDibImage& image = photo();
    for (auto _ : state) {
        // Both sides shrink by the same factor, 4000 / 1600 = 3000 / 1200 = 2.5, so the
        // proportions are kept.
        platform::HGLOBAL out = app::ResizeDib(image.GetHandle(), 1600, 1200, app::RESIZE_FILTERED);
        benchmark::DoNotOptimize(out);
        platform::GlobalFree(out);
    }
}
BENCHMARK(BM_ResizeToFit1600x1200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotateRight(benchmark::State& state)
{
    app::CDibImage& image = photo();
    for (auto _ : state) {
        app::CDibImage* turned = image.RotateRight(1);
        benchmark::DoNotOptimize(turned);
        // The turned picture is a new object that the caller must delete, unlike the resize
        // result, which is a global handle.
        delete turned;
    }
}
BENCHMARK(BM_RotateRight)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rotate180InPlace(benchmark::State& state)
{
    app::CDibImage& image = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(image.Rotate180(0));
}
BENCHMARK(BM_Rotate180InPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

// The quick-fix blur: the 3 x 3 weights of the 7 x 7 filter over the unfiltered copy.
void BM_Blur(benchmark::State& state)
{
    app::CDibImage image(photo(), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.Blur());
}
BENCHMARK(BM_Blur)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Gaussian blur that sharpening uses: radius 3, sigma 1, a 7 x 7 kernel.
void BM_GaussianBlur(benchmark::State& state)
{
    app::CDibImage image(photo(), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.GaussianBlur(3.0, 1.0, nullptr));
}
BENCHMARK(BM_GaussianBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
