// Lanczos3 fitting and Gaussian blur of the 12-megapixel photo, each beside libvips doing the
// same work in the same run, on one processor and on all that this process may use; the engine's
// recursive blur beside them, whose time should not grow with sigma.
#include "app/image/CDibImage.h"
#include "app/image/DibResample.h"
#include "bench/bench_photo.h"
#include "bench/bench_run.h"
#include "bench/vips_output.h"
#include "engine/core/DibImage.h"
#include "engine/pixel/blur_iir.h"
#include "platform/threads.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

using namespace app;
using benchrun::OneProcessor;

namespace {

constexpr int kFitWidth = 1600;
constexpr int kFitHeight = 1200;

HGLOBAL photo()
{
    static HGLOBAL dib = benchphoto::MakePhoto();
    return dib;
}

// The photo's pixel rows as one block that libvips reads in place.
const std::vector<std::uint8_t>& photoBytes()
{
    static const std::vector<std::uint8_t> bytes = [] {
        platform::GlobalLockGuard lock(photo());
        const std::uint8_t* bits = FindDibBits(lock.data());
        return std::vector<std::uint8_t>(bits, bits + std::size_t(benchphoto::kWidth) * benchphoto::kHeight * 3);
    }();
    return bytes;
}

struct VipsStart {
    VipsStart()
    {
        if (VIPS_INIT("bench_resample"))
            vips_error_exit(nullptr);
        vips_cache_set_max(0); // every iteration computes afresh
    }
};

VipsImage* vipsPhoto()
{
    static VipsStart start;
    const auto& bytes = photoBytes();
    return vips_image_new_from_memory(
        bytes.data(), bytes.size(), benchphoto::kWidth, benchphoto::kHeight, 3, VIPS_FORMAT_UCHAR);
}

// The benchmark's "threads" argument: 1 for one processor, 0 for every usable one.
bool oneThread(const benchmark::State& state, int argument)
{
    return state.range(argument) == 1;
}

void LanczosFitOurs(benchmark::State& state)
{
    std::optional<OneProcessor> pin;
    if (oneThread(state, 0))
        pin.emplace();
    photo();
    for (auto _ : state) {
        HGLOBAL fitted = ResizeDib(photo(), kFitWidth, kFitHeight, RESIZE_FILTERED);
        benchmark::DoNotOptimize(fitted);
        platform::GlobalFree(fitted);
    }
    state.counters["workers"] = platform::UsableProcessorCount();
}

void LanczosFitLibvips(benchmark::State& state)
{
    vips_concurrency_set(oneThread(state, 0) ? 1 : int(platform::UsableProcessorCount()));
    vipsPhoto();
    for (auto _ : state) {
        VipsImage* in = vipsPhoto();
        VipsImage* out = nullptr;
        const int result = vips_resize(in, &out, double(kFitWidth) / benchphoto::kWidth, "vscale",
            double(kFitHeight) / benchphoto::kHeight, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
        benchvips::FinishVipsCall(state, in, out, result);
    }
    state.counters["workers"] = vips_concurrency_get();
}

// The blur both sides do: a Gaussian of standard deviation `sigma` over libvips' own mask (the
// width its gaussblur takes by default), written into fresh memory the size of the photo.
// Ours' sigma argument is the Gaussian's standard deviation times the square root of 2.
struct SameBlur {
    double sigma;
    int halfWidth;
};

SameBlur sameBlur(double sigma)
{
    static VipsStart start;
    VipsImage* mask = nullptr;
    // libvips' gaussblur default smallest amplitude of the mask.
    if (vips_gaussmat(&mask, sigma, 0.2, "separable", TRUE, nullptr))
        vips_error_exit(nullptr);
    const SameBlur blur { sigma, mask->Xsize / 2 };
    g_object_unref(mask);
    return blur;
}

void GaussianBlurOurs(benchmark::State& state)
{
    std::optional<OneProcessor> pin;
    if (oneThread(state, 1))
        pin.emplace();
    const SameBlur blur = sameBlur(double(state.range(0)));
    for (auto _ : state) {
        // The copy is ours' fresh output: libvips writes its result into new memory too.
        CDibImage image;
        image.Attach(DuplicateDib(photo()));
        benchmark::DoNotOptimize(image.GaussianBlur(blur.halfWidth + 0.5, blur.sigma * std::sqrt(2.0), nullptr));
    }
    state.counters["mask"] = 2 * blur.halfWidth + 1;
    state.counters["workers"] = platform::UsableProcessorCount();
}

void GaussianBlurLibvips(benchmark::State& state)
{
    vips_concurrency_set(oneThread(state, 1) ? 1 : int(platform::UsableProcessorCount()));
    const SameBlur blur = sameBlur(double(state.range(0)));
    photoBytes();
    for (auto _ : state) {
        VipsImage* in = vipsPhoto();
        VipsImage* out = nullptr;
        benchvips::FinishVipsCall(state, in, out, vips_gaussblur(in, &out, blur.sigma, nullptr));
    }
    state.counters["mask"] = 2 * blur.halfWidth + 1;
    state.counters["workers"] = vips_concurrency_get();
}

// One thread, like the engine itself; the radius is the one whose Gaussian has the sigma asked for.
// With the alpha argument set the photo carries an alpha plane, as a shadow layer does.
void RecursiveBlurEngine(benchmark::State& state)
{
    OneProcessor pin;
    engine::CDibImage image;
    image.Attach(DuplicateDib(photo()));
    if (state.range(1))
        image.CreateAlpha(200);
    const double radius = double(state.range(0)) * std::sqrt(2 * std::log(255.0)) - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::GaussianBlurIIR(nullptr, &image, radius, radius));
}

} // namespace

BENCHMARK(RecursiveBlurEngine)
    ->ArgNames({ "sigma", "alpha" })
    ->ArgsProduct({ { 3, 10, 30 }, { 0 } })
    ->Args({ 10, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LanczosFitOurs)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LanczosFitLibvips)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GaussianBlurOurs)
    ->ArgNames({ "sigma", "threads" })
    ->ArgsProduct({ { 1, 3, 10 }, { 1, 0 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(GaussianBlurLibvips)
    ->ArgNames({ "sigma", "threads" })
    ->ArgsProduct({ { 1, 3, 10 }, { 1, 0 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
