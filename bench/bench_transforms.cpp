// Rotate Canvas and Flip Canvas of a one-layer 12-megapixel document, beside libvips' rot and
// flip (in-process, one worker and libvips' own choice, its output written to fresh memory as the engine's turn is) and
// ImageMagick's -rotate 90 and -flip held to one thread, in the same run. The engine's commands
// are timed with and without the undo step that keeps the old pixels.
#include "bench/bench_photo.h"
#include "bench/bench_run.h"
#include "bench/vips_output.h"
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/regions.h"

#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>
#include <vips/vips.h>

#include <cstring>
#include <vector>

namespace {

struct PhotoDocument {
    PhotoDocument()
    {
        engine::EngineSettings& s = engine::GetEngineSettings();
        s.newDocumentSource = 2;
        s.newCanvasWidth = benchphoto::kWidth, s.newCanvasHeight = benchphoto::kHeight;
        doc.OnNewDocument();
        engine::CDibImage* layer = doc.layers.layers.front()->GetImage();
        photo.Attach(benchphoto::MakePhoto());
        engine::PixelRegion from, to;
        engine::PixelRegionInit(&from, &photo, 0, 0, benchphoto::kWidth, benchphoto::kHeight, false);
        engine::PixelRegionInit(&to, layer, 0, 0, benchphoto::kWidth, benchphoto::kHeight, true);
        engine::CopyRegion(&from, &to);
        platform::GlobalLockGuard lock(photo.dib);
        const std::uint8_t* bits = engine::FindDibBits(lock.data());
        bytes.assign(bits, bits + std::size_t(benchphoto::kWidth) * benchphoto::kHeight * 3);
    }
    engine::CImageDoc doc;
    engine::CDibImage photo;
    std::vector<std::uint8_t> bytes; // the photo's rows for the other libraries
};

PhotoDocument& photoDocument()
{
    static PhotoDocument d;
    return d;
}

// The "undo" argument: 1 keeps every step (cleared outside the timing), 0 keeps none.
void keepUndo(bool keep)
{
    engine::EngineSettings& s = engine::GetEngineSettings();
    s.undoMode = keep ? 0 : 1;
    s.undoLevels = 0;
}

void runEngine(benchmark::State& state, void (engine::CImageDoc::*command)())
{
    benchrun::OneProcessor pin;
    PhotoDocument& d = photoDocument();
    keepUndo(state.range(0) == 1);
    for (auto _ : state) {
        (d.doc.*command)();
        state.PauseTiming();
        d.doc.ClearHistory();
        state.ResumeTiming();
    }
    keepUndo(true);
}

void Engine_RotateCanvas(benchmark::State& state)
{
    runEngine(state, &engine::CImageDoc::OnRotateCanvas90);
}

void Engine_FlipCanvas(benchmark::State& state)
{
    runEngine(state, &engine::CImageDoc::OnFlipCanvas);
}

void runVips(benchmark::State& state, bool rotate)
{
    static const bool started = [] {
        if (VIPS_INIT("bench_transforms"))
            vips_error_exit(nullptr);
        vips_cache_set_max(0); // every iteration computes afresh
        return true;
    }();
    benchmark::DoNotOptimize(started);
    // The "threads" argument: 1 for one worker, 0 for libvips' own choice.
    vips_concurrency_set(state.range(0) == 1 ? 1 : 0);
    PhotoDocument& d = photoDocument();
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(
            d.bytes.data(), d.bytes.size(), benchphoto::kWidth, benchphoto::kHeight, 3, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        const int failed = rotate ? vips_rot(in, &out, VIPS_ANGLE_D90, nullptr)
                                  : vips_flip(in, &out, VIPS_DIRECTION_VERTICAL, nullptr);
        if (!benchvips::FinishVipsCall(state, in, out, failed))
            break;
    }
}

void Vips_Rot90(benchmark::State& state)
{
    runVips(state, true);
}

void Vips_Flip(benchmark::State& state)
{
    runVips(state, false);
}

void runMagick(benchmark::State& state, bool rotate)
{
    MagickCoreGenesis(nullptr, MagickFalse);
    SetMagickResourceLimit(ThreadResource, 1);
    PhotoDocument& d = photoDocument();
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* source = ConstituteImage(benchphoto::kWidth, benchphoto::kHeight, "BGR", CharPixel, d.bytes.data(), exception);
    for (auto _ : state) {
        Image* out = rotate ? RotateImage(source, 90, exception) : FlipImage(source, exception);
        benchmark::DoNotOptimize(out);
        if (out)
            DestroyImage(out);
    }
    DestroyImage(source);
    DestroyExceptionInfo(exception);
}

void Magick_Rotate90(benchmark::State& state)
{
    runMagick(state, true);
}

void Magick_Flip(benchmark::State& state)
{
    runMagick(state, false);
}

} // namespace

BENCHMARK(Engine_RotateCanvas)->ArgName("undo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Vips_Rot90)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Magick_Rotate90)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Engine_FlipCanvas)->ArgName("undo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Vips_Flip)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Magick_Flip)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
