// The transform tools' resampler on a 12-megapixel RGBA layer (a 30-degree turn and a 1.37 x
// scale, linear), beside libvips' rotate and affine (bilinear) and ImageMagick's distort SRT
// (point filter, bilinear interpolation), all on one thread in the same run. The engine and
// libvips make the whole turned or scaled picture; ImageMagick's -distort keeps the source's size,
// so it makes less.
#include "bench/bench_photo.h"
#include "bench/bench_run.h"
#include "bench/vips_output.h"
#include "engine/core/DibImage.h"
#include "engine/pixel/regions.h"
#include "engine/pixel/scale.h"
#include "engine/pixel/transform.h"

#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>
#include <vips/vips.h>

#include <numbers>
#include <vector>

namespace {

// The turn in degrees and the scale factor that every run shares. A boolean picks one of them:
// true turns at scale 1, false scales without turning. libvips and ImageMagick take the angle in
// degrees as it stands, while the engine's matrix needs it in radians (30 becomes about 0.524).
constexpr double kAngle = 30;
constexpr double kScale = 1.37;

// Holds the same picture twice, as the engine's image with a separate alpha plane and as
// interleaved RGBA. The ramp keeps alpha between 192 and 255: at x = 10, y = 2 it is 255 - 76 % 64
// = 243.
struct Layer {
    Layer()
    {
        image.Attach(benchphoto::MakePhoto());
        image.CreateAlpha(255);
        // A soft alpha ramp, so that coverage weighting has work to do as on a real cut-out.
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                image.alpha[std::size_t(y) * image.width + x] = std::uint8_t(255 - (x * 7 + y * 3) % 64);
        // Four bytes a pixel with no padding between rows, since the other libraries are given no
        // row stride.
        rgba.resize(std::size_t(image.width) * image.height * 4);
        for (int y = 0; y < image.height; ++y) {
            // Asking for each row's address keeps the DIB's row order and padding out of the
            // packed copy.
            const std::uint8_t* p = image.GetPixelAddress(0, y);
            for (int x = 0; x < image.width; ++x) {
                std::uint8_t* o = &rgba[(std::size_t(y) * image.width + x) * 4];
                o[0] = p[x * 3 + 2], o[1] = p[x * 3 + 1], o[2] = p[x * 3];
                o[3] = image.alpha[std::size_t(y) * image.width + x];
            }
        }
    }
    engine::CDibImage image;
    std::vector<std::uint8_t> rgba; // red, green, blue, alpha rows from the top for the other libraries
};

// Built on the first call and kept until the process ends. The runs call it before their timing
// loops, so building it is not timed.
Layer& layer()
{
    static Layer l;
    return l;
}

// Moves the centre to the origin, turns or scales, then moves it back, so the centre stays put: a
// point 100 pixels right of it lands 137 right when scaled. Swapping the two translations would
// fix another point.
engine::Matrix3 engineMatrix(bool rotate)
{
    const double cx = benchphoto::kWidth / 2, cy = benchphoto::kHeight / 2;
    engine::Matrix3 m;
    engine::Matrix3Identity(&m);
    engine::Matrix3Translate(&m, -cx, -cy);
    if (rotate)
        engine::Matrix3Rotate(&m, kAngle * std::numbers::pi / 180);
    else
        engine::Matrix3Scale(&m, kScale, kScale);
    engine::Matrix3Translate(&m, cx, cy);
    return m;
}

void runEngine(benchmark::State& state, bool rotate)
{
    benchrun::OneProcessor pin;
    Layer& l = layer();
    // A global of the engine, which stays set after the run.
    engine::ScaleInterpolation = engine::kInterpolationLinear;
    const engine::TransformBuffer source { 0, 0, l.image.width, l.image.height, &l.image };
    const engine::Matrix3 m = engineMatrix(rotate);
    for (auto _ : state) {
        engine::TransformBuffer* result = engine::TransformResample(nullptr, &l.image, &source, true, &m);
        if (!result) {
            state.SkipWithError("the transform was refused");
            break;
        }
        benchmark::DoNotOptimize(result->image->alpha);
        // Output sizes differ between the libraries, so times compare fairly only beside this
        // figure: 1.37 x both ways gives about 1.88 times the source's pixels.
        state.counters["output Mpx"] = double(result->width) * result->height / 1e6;
        engine::TransformBufferFree(result);
    }
}

void Engine_Rotate30(benchmark::State& state)
{
    runEngine(state, true);
}

void Engine_Scale137(benchmark::State& state)
{
    runEngine(state, false);
}

void runVips(benchmark::State& state, bool rotate)
{
    static const bool started = [] {
        if (VIPS_INIT("bench_transform_resample"))
            vips_error_exit(nullptr);
        // Without this, libvips could answer a repeated identical call from its operation cache.
        vips_cache_set_max(0);
        return true;
    }();
    benchmark::DoNotOptimize(started);
    benchrun::OneProcessor pin;
    // The pin alone would still let several workers share the one processor.
    vips_concurrency_set(1);
    Layer& l = layer();
    VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
    for (auto _ : state) {
        // Wraps the layer's bytes without copying them, so they must outlive the image.
        VipsImage* in = vips_image_new_from_memory(
            l.rgba.data(), l.rgba.size(), benchphoto::kWidth, benchphoto::kHeight, 4, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        const int failed = rotate ? vips_rotate(in, &out, kAngle, "interpolate", bilinear, nullptr)
                                  : vips_affine(in, &out, kScale, 0, 0, kScale, "interpolate", bilinear, nullptr);
        // `out` is set only on success, and its size is read before FinishVipsCall takes it over.
        if (!failed)
            state.counters["output Mpx"] = double(out->Xsize) * out->Ysize / 1e6;
        if (!benchvips::FinishVipsCall(state, in, out, failed))
            break;
    }
    // Reached after a failed iteration too, as the break leaves only the loop.
    g_object_unref(bilinear);
}

void Vips_Rotate30(benchmark::State& state)
{
    runVips(state, true);
}

void Vips_Affine137(benchmark::State& state)
{
    runVips(state, false);
}

void runMagick(benchmark::State& state, bool rotate)
{
    benchrun::OneProcessor pin;
    MagickCoreGenesis(nullptr, MagickFalse);
    // Comes after MagickCoreGenesis, which sets up the default limits.
    SetMagickResourceLimit(ThreadResource, 1);
    Layer& l = layer();
    ExceptionInfo* exception = AcquireExceptionInfo();
    // Copies the pixels into ImageMagick's own image, once and outside the timing.
    Image* source = ConstituteImage(benchphoto::kWidth, benchphoto::kHeight, "RGBA", CharPixel, l.rgba.data(), exception);
    // The point filter turns off distort's area resampling, so the interpolation set next decides
    // each pixel.
    source->filter = PointFilter;
    source->interpolate = BilinearInterpolatePixel;
    // -distort SRT: centre, scale, angle.
    const double args[4] = { benchphoto::kWidth / 2.0, benchphoto::kHeight / 2.0, rotate ? 1.0 : kScale, rotate ? kAngle : 0 };
    for (auto _ : state) {
        Image* out = DistortImage(source, ScaleRotateTranslateDistortion, 4, args, MagickFalse, exception);
        benchmark::DoNotOptimize(out);
        if (out) {
            state.counters["output Mpx"] = double(out->columns) * out->rows / 1e6;
            DestroyImage(out);
        }
    }
    DestroyImage(source);
    DestroyExceptionInfo(exception);
}

void Magick_DistortSRT30(benchmark::State& state)
{
    runMagick(state, true);
}

void Magick_DistortSRT137(benchmark::State& state)
{
    runMagick(state, false);
}

} // namespace

// Processor time covers all the process's threads, library workers included, while wall time
// decides the iteration count.
BENCHMARK(Engine_Rotate30)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Vips_Rotate30)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Magick_DistortSRT30)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Engine_Scale137)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Vips_Affine137)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Magick_DistortSRT137)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
