// The entry point on a 12-megapixel photo: op 7 composing a mat canvas, the four borders, and
// the plain copy of the same pixels they are measured against.
#include "bench_photo.h"

#include "engine/document/Process.h"
#include "platform/memory.h"
#include "platform/process_params.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

platform::HGLOBAL copyOf(platform::HGLOBAL dib)
{
    const std::size_t size = platform::GlobalSize(dib);
    platform::HGLOBAL copy = platform::GlobalAlloc(platform::GMEM_MOVEABLE, size);
    std::memcpy(platform::GlobalLock(copy), platform::GlobalLock(dib), size);
    platform::GlobalUnlock(copy);
    platform::GlobalUnlock(dib);
    return copy;
}

void runProcess(benchmark::State& state, int op, int value1, int value2 = 0)
{
    static platform::HGLOBAL photo = benchphoto::MakePhoto();
    platform::HGLOBAL params = platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT,
        sizeof(platform::ProcessParams));
    for (auto _ : state) {
        state.PauseTiming();
        auto* p = static_cast<platform::ProcessParams*>(platform::GlobalLock(params));
        *p = {};
        p->Op = op;
        p->Value1 = value1;
        p->Value2 = value2;
        p->Color = platform::RGB(200, 30, 40);
        p->BackColor = platform::RGB(240, 235, 220);
        p->CanvasWidth = benchphoto::kWidth;
        p->CanvasHeight = benchphoto::kHeight;
        p->Image = copyOf(photo);
        platform::GlobalUnlock(params);
        state.ResumeTiming();
        platform::HGLOBAL result = Process(params);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        platform::GlobalFree(result);
        state.ResumeTiming();
    }
    platform::GlobalFree(params);
    state.SetBytesProcessed(state.iterations() * std::int64_t(benchphoto::kWidth) * benchphoto::kHeight * 3);
}

void BM_ProcessMatCanvas(benchmark::State& state)
{
    runProcess(state, platform::kProcessMatCanvas, 0);
}
BENCHMARK(BM_ProcessMatCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessUnknownOp(benchmark::State& state)
{
    runProcess(state, 0, 0);
}
BENCHMARK(BM_ProcessUnknownOp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The borders as the framing pipeline asks for them: width 16 (the fuzzy one with softness 4).
void BM_ProcessFuzzyBorder(benchmark::State& state)
{
    runProcess(state, platform::kProcessFuzzyBorder, 16, 4);
}
BENCHMARK(BM_ProcessFuzzyBorder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessBorder3D(benchmark::State& state)
{
    runProcess(state, platform::kProcessBorder3D, 16, 0);
}
BENCHMARK(BM_ProcessBorder3D)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessNeonBorder(benchmark::State& state)
{
    runProcess(state, platform::kProcessNeonBorder, 16);
}
BENCHMARK(BM_ProcessNeonBorder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessGlowBorder(benchmark::State& state)
{
    runProcess(state, platform::kProcessGlowBorder, 16);
}
BENCHMARK(BM_ProcessGlowBorder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one copy of the photo's pixels into memory already touched.
void BM_CopyPhotoPixels(benchmark::State& state)
{
    const std::size_t size = std::size_t(benchphoto::kWidth) * benchphoto::kHeight * 3;
    std::vector<std::uint8_t> from(size, 7), to(size, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(size));
}
BENCHMARK(BM_CopyPhotoPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
