// The engine's neighbourhood filters and its curves on a 12-megapixel photo, each beside
// ImageMagick's equivalent on the same pixels, ImageMagick held to one thread.
#include "bench_photo.h"
#include "engine/core/DibImage.h"
#include "engine/pixel/curves.h"

#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The photo as an engine image, and its bytes to put back before each run.
struct EnginePhoto {
    // Attaches the generated photo and then copies its whole memory block, GlobalSize bytes and
    // not just the pixels, so that restore() can put everything back with a single copy.
    EnginePhoto()
    {
        image.Attach(benchphoto::MakePhoto());
        platform::GlobalLockGuard lock(image.dib);
        pristine.assign(lock.bytes(), lock.bytes() + platform::GlobalSize(image.dib));
    }
    // Overwrites the block with the saved bytes. The filters work on the image in place, so
    // without this each run would start from the previous run's output. The handle is locked
    // afresh on every call, and its block must still hold at least pristine.size() bytes.
    void restore()
    {
        platform::GlobalLockGuard lock(image.dib);
        std::memcpy(lock.bytes(), pristine.data(), pristine.size());
    }
    engine::CDibImage image;
    // Filled once by the constructor and only read afterwards; its length is the block's size at
    // that moment.
    std::vector<std::uint8_t> pristine;
};

// Built on first use and shared by the engine benchmarks, which call restore() with the clock
// stopped before each timed run.
EnginePhoto& enginePhoto()
{
    static EnginePhoto photo;
    return photo;
}

// The same pixels as an ImageMagick image (rows from the top, red first).
Image* magickPhoto()
{
    // The lambda runs once, on the first call, which also makes it the place to set up the
    // library.
    static Image* image = [] {
        // The library has to be initialized before its other functions are used; MagickFalse
        // leaves its signal handlers uninstalled.
        MagickCoreGenesis(nullptr, MagickFalse);
        SetMagickResourceLimit(ThreadResource, 1);
        EnginePhoto& photo = enginePhoto();
        std::vector<std::uint8_t> rgb;
        // Three bytes per pixel, about 36 MB for 12 million pixels, reserved at once so that the
        // vector does not regrow while it is filled.
        rgb.reserve(static_cast<std::size_t>(benchphoto::kWidth) * benchphoto::kHeight * 3);
        for (int y = 0; y < benchphoto::kHeight; ++y)
            for (int x = 0; x < benchphoto::kWidth; ++x) {
                platform::COLORREF c = 0;
                // In parentheses: ImageMagick defines a macro of the same name.
                (photo.image.GetPixelRGB)(x, y, &c, nullptr);
                // Red, green, blue is the order that the "RGB" map with CharPixel tells
                // ConstituteImage to expect.
                rgb.insert(rgb.end(), { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c) });
            }
        ExceptionInfo* exception = AcquireExceptionInfo();
        // ConstituteImage copies the pixels into the new image, so rgb may go out of scope when
        // the lambda returns.
        Image* made = ConstituteImage(
            benchphoto::kWidth, benchphoto::kHeight, "RGB", CharPixel, rgb.data(), exception);
        DestroyExceptionInfo(exception);
        return made;
    }();
    return image;
}

// Times a filter that changes the shared photo in place. The filter reports success with a nonzero
// result; zero marks the benchmark as failed.
void runEngine(benchmark::State& state, const std::function<int(engine::CDibImage&)>& filter)
{
    EnginePhoto& photo = enginePhoto();
    for (auto _ : state) {
        // The clock stands still while the pixels are put back, so that copying the whole block is
        // not charged to the filter.
        state.PauseTiming();
        photo.restore();
        state.ResumeTiming();
        if (!filter(photo.image))
            state.SkipWithError("filter failed");
    }
}

// Times a filter that returns a new image. The source is left as it was, so nothing is restored
// between runs, but each result belongs to this loop and is destroyed inside the timed part. One
// exception object serves all iterations.
void runMagick(benchmark::State& state, const std::function<Image*(Image*, ExceptionInfo*)>& filter)
{
    Image* source = magickPhoto();
    ExceptionInfo* exception = AcquireExceptionInfo();
    for (auto _ : state) {
        Image* result = filter(source, exception);
        if (!result) {
            state.SkipWithError("ImageMagick failed");
            // Leaves before DestroyImage can be given the null result, while still reaching the
            // release of the exception object.
            break;
        }
        DestroyImage(result);
    }
    DestroyExceptionInfo(exception);
}

void Engine_Median3x3(benchmark::State& state)
{
    runEngine(state, [](engine::CDibImage& i) { return i.MedianFilter(2); });
}
void Magick_Median3x3(benchmark::State& state)
{
    // The window is 3 wide and 3 high, so the median is the fifth of nine sorted values.
    runMagick(state, [](Image* i, ExceptionInfo* e) { return StatisticImage(i, MedianStatistic, 3, 3, e); });
}

void Engine_Smooth3x3(benchmark::State& state)
{
    runEngine(state, [](engine::CDibImage& i) { return i.Smooth(2); });
}
void Magick_Nonpeak3x3(benchmark::State& state)
{
    // The same 3 x 3 window call as the median peer, with only the statistic changed.
    runMagick(state, [](Image* i, ExceptionInfo* e) { return StatisticImage(i, NonpeakStatistic, 3, 3, e); });
}

void Engine_Despeckle(benchmark::State& state)
{
    runEngine(state, [](engine::CDibImage& i) { return i.Despeckle(); });
}
void Magick_Despeckle(benchmark::State& state)
{
    runMagick(state, [](Image* i, ExceptionInfo* e) { return DespeckleImage(i, e); });
}

void Engine_ReduceNoise(benchmark::State& state)
{
    runEngine(state, [](engine::CDibImage& i) { return i.ReduceNoise(); });
}
void Magick_Enhance(benchmark::State& state)
{
    runMagick(state, [](Image* i, ExceptionInfo* e) { return EnhanceImage(i, e); });
}

void Engine_OilPaint3(benchmark::State& state)
{
    runEngine(state, [](engine::CDibImage& i) { return i.OilPaint(3); });
}
void Magick_OilPaint3(benchmark::State& state)
{
    runMagick(state, [](Image* i, ExceptionInfo* e) { return OilPaintImage(i, 3, e); });
}

void Engine_Emboss3D(benchmark::State& state)
{
    runEngine(state, [](engine::CDibImage& i) { return i.Emboss3D(0, 30, 45, 20); });
}
void Magick_Shade(benchmark::State& state)
{
    // Azimuth 30 and elevation 45 repeat the two middle arguments of the engine's Emboss3D call.
    runMagick(state, [](Image* i, ExceptionInfo* e) { return ShadeImage(i, MagickTrue, 30, 45, e); });
}

void Engine_SobelEdges(benchmark::State& state)
{
    runEngine(state, [](engine::CDibImage& i) {
        engine::DetectEdgesSobel(nullptr, &i, 2.0, 1, 0);
        // runEngine takes nonzero as success, and this lambda takes no result from the edge
        // detector, so it reports success itself.
        return 1;
    });
}
// ImageMagick has no Sobel magnitude operator; one 3x3 convolution with the x kernel is half
// of the work, so this peer is flattered.
void Magick_SobelX(benchmark::State& state)
{
    // The weights add up to zero, so flat areas give 0. Where the left column is 10 and the right
    // column 20, the sum is (20 - 10) x (1 + 2 + 1) = 40. Being static, the array can be used in
    // the lambda without a capture.
    static const double kernel[9] = { -1, 0, 1, -2, 0, 2, -1, 0, 1 };
    runMagick(state, [](Image* i, ExceptionInfo* e) { return ConvolveImage(i, 3, kernel, e); });
}

} // namespace

// Benchmarks run and report in the order they are registered, so each engine filter is followed
// directly by its peer.
BENCHMARK(Engine_Median3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(Magick_Median3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_Smooth3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(Magick_Nonpeak3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_Despeckle)->Unit(benchmark::kMillisecond);
BENCHMARK(Magick_Despeckle)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_ReduceNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(Magick_Enhance)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_OilPaint3)->Unit(benchmark::kMillisecond);
BENCHMARK(Magick_OilPaint3)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_Emboss3D)->Unit(benchmark::kMillisecond);
BENCHMARK(Magick_Shade)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_SobelEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(Magick_SobelX)->Unit(benchmark::kMillisecond);

namespace {

// An S-shaped curve on the value channel and a lift of red: every colour byte changes.
engine::CurvesState benchCurves()
{
    engine::CurvesState curves;
    engine::CurvesStateInit(&curves);
    // Pairs of input and output: 64 falls to 40 and 192 rises to 215 while both ends stay put,
    // which gives the S shape.
    const int value[][2] = { { 0, 0 }, { 64, 40 }, { 192, 215 }, { 255, 255 } };
    const int red[][2] = { { 0, 20 }, { 255, 255 } };
    // Empties every slot in every channel first, so that only the points written below shape the
    // curves.
    for (auto& channel : curves.points)
        for (auto& point : channel)
            point[0] = point[1] = engine::kCurveNoPoint;
    // The four points go into slots 0, 5, 10 and 15, spread out but still in order of rising
    // input.
    for (int i = 0; i < 4; ++i) {
        curves.points[0][i * 5][0] = value[i][0];
        curves.points[0][i * 5][1] = value[i][1];
    }
    // Red's two points go into slots 0 and 16, so a channel needs at least 17 slots.
    for (int i = 0; i < 2; ++i) {
        curves.points[1][i * 16][0] = red[i][0];
        curves.points[1][i * 16][1] = red[i][1];
    }
    // Turns points into curves for the two channels given points here; the others keep the curves
    // that CurvesStateInit left.
    engine::CurvesCalculate(&curves, 0);
    engine::CurvesCalculate(&curves, 1);
    return curves;
}

// Curves on the whole layer: a table lookup per colour byte, row by row.
void Engine_Curves(benchmark::State& state)
{
    EnginePhoto& photo = enginePhoto();
    const engine::CurvesState curves = benchCurves();
    engine::LookupTable lut;
    engine::CurvesLutSetup(&lut, &curves, 3);
    engine::PixelRegion region;
    // Set up once for the whole photo: restore() only rewrites bytes within the image's block, so
    // the same region serves every iteration.
    engine::PixelRegionInit(&region, &photo.image, 0, 0, benchphoto::kWidth, benchphoto::kHeight, true);
    for (auto _ : state) {
        state.PauseTiming();
        photo.restore();
        state.ResumeTiming();
        engine::LookupTableProcessInPlace(&lut, &region);
    }
    // The tables are released by hand, and only after the last iteration has used them.
    engine::TempBufRelease(lut.tables);
}

// The same curves as a 256 x 1 colour lookup image through -clut with integer interpolation.
void Magick_Clut(benchmark::State& state)
{
    Image* source = magickPhoto();
    const engine::CurvesState curves = benchCurves();
    std::vector<std::uint8_t> table(256 * 3);
    // Each entry joins two lookups: the colour's own curve first, then the value curve on its
    // result. Red input 0 is lifted to 20 by the red point { 0, 20 }, and entry 20 of the value
    // curve gives the final byte. The entry for input 2, green, is at 2 * 3 + 1 = 7.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            table[i * 3 + c] = curves.curve[0][curves.curve[1 + c][i]];
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* clut = ConstituteImage(256, 1, "RGB", CharPixel, table.data(), exception);
    for (auto _ : state) {
        state.PauseTiming();
        // ClutImage changes the image it is given, so every iteration needs a new clone of the
        // shared source; zero for both sizes keeps the source's dimensions.
        Image* image = CloneImage(source, 0, 0, MagickTrue, exception);
        image->interpolate = IntegerInterpolatePixel;
        state.ResumeTiming();
        if (!image || !ClutImage(image, clut)) {
            state.SkipWithError("ImageMagick failed");
            break;
        }
        // Stopped again so that freeing the clone is not counted.
        state.PauseTiming();
        DestroyImage(image);
        state.ResumeTiming();
    }
    DestroyImage(clut);
    DestroyExceptionInfo(exception);
}

} // namespace

BENCHMARK(Engine_Curves)->Unit(benchmark::kMillisecond);
BENCHMARK(Magick_Clut)->Unit(benchmark::kMillisecond);
