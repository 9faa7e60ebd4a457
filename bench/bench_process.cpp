// The entry point on a 12-megapixel photo: op 7 composing a mat canvas, the four borders, the
// round corners and the drop shadow, the plain copy of the same pixels, and ImageMagick's shadow of the same
// photo, with its file reading and writing timed alone beside it. Then every op on a 1600x1200 photo at
// the largest values the style page offers, on one processor, and the borders far wider than a small
// photo with the memory they take.
#include "bench_photo.h"
#include "bench_run.h"

#include "engine/document/Process.h"
#include "platform/memory.h"
#include "platform/process_params.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The fields an op reads besides the photo; a canvas size of 0 is the photo's.
struct OpFields {
    int op = 0;
    int value1 = 0, value2 = 0, value3 = 0, value4 = 0;
    platform::COLORREF colour = 0;
    int canvasWidth = 0, canvasHeight = 0;
};

// Writes the record for one call on a copy of the photo.
void fillParams(platform::HGLOBAL params, const OpFields& fields, platform::HGLOBAL photo, int width, int height)
{
    auto* p = static_cast<platform::ProcessParams*>(platform::GlobalLock(params));
    *p = {};
    p->Op = fields.op;
    p->Value1 = fields.value1, p->Value2 = fields.value2, p->Value3 = fields.value3, p->Value4 = fields.value4;
    p->Color = fields.colour;
    p->BackColor = platform::RGB(240, 235, 220);
    p->CanvasWidth = fields.canvasWidth ? fields.canvasWidth : width;
    p->CanvasHeight = fields.canvasHeight ? fields.canvasHeight : height;
    p->Image = benchphoto::CopyOf(photo);
    platform::GlobalUnlock(params);
}

void runProcessOn(benchmark::State& state, const OpFields& fields, platform::HGLOBAL photo, int width, int height)
{
    platform::HGLOBAL params = platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT,
        sizeof(platform::ProcessParams));
    // One call untimed: the engine's start and what it builds once (the pattern list) are not the op's.
    fillParams(params, fields, photo, width, height);
    platform::GlobalFree(Process(params));
    for (auto _ : state) {
        state.PauseTiming();
        fillParams(params, fields, photo, width, height);
        state.ResumeTiming();
        platform::HGLOBAL result = Process(params);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        if (!result)
            state.SkipWithError("the op was refused");
        platform::GlobalFree(result);
        state.ResumeTiming();
    }
    platform::GlobalFree(params);
    state.SetBytesProcessed(state.iterations() * std::int64_t(width) * height * 3);
}

void runProcess(benchmark::State& state, const OpFields& fields)
{
    static platform::HGLOBAL photo = benchphoto::MakePhoto();
    runProcessOn(state, fields, photo, benchphoto::kWidth, benchphoto::kHeight);
}

void BM_ProcessMatCanvas(benchmark::State& state)
{
    runProcess(state, { platform::kProcessMatCanvas, 0 });
}
BENCHMARK(BM_ProcessMatCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessUnknownOp(benchmark::State& state)
{
    runProcess(state, { 0 });
}
BENCHMARK(BM_ProcessUnknownOp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The borders as the framing pipeline asks for them: width 16 (the fuzzy one with softness 4).
void BM_ProcessFuzzyBorder(benchmark::State& state)
{
    runProcess(state, { platform::kProcessFuzzyBorder, 16, 4, 0, 0, platform::RGB(200, 30, 40) });
}
BENCHMARK(BM_ProcessFuzzyBorder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessBorder3D(benchmark::State& state)
{
    runProcess(state, { platform::kProcessBorder3D, 16, 0 });
}
BENCHMARK(BM_ProcessBorder3D)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessNeonBorder(benchmark::State& state)
{
    runProcess(state, { platform::kProcessNeonBorder, 16, 0, 0, 0, platform::RGB(200, 30, 40) });
}
BENCHMARK(BM_ProcessNeonBorder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessGlowBorder(benchmark::State& state)
{
    runProcess(state, { platform::kProcessGlowBorder, 16, 0, 0, 0, platform::RGB(200, 30, 40) });
}
BENCHMARK(BM_ProcessGlowBorder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessRoundCorners(benchmark::State& state)
{
    runProcess(state, { platform::kProcessRoundCorners, 40 });
}
BENCHMARK(BM_ProcessRoundCorners)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same shadow as ImageMagick's below: black, radius 8, 60 %, offset (8, 8).
void BM_ProcessDropShadow(benchmark::State& state)
{
    runProcess(state, { platform::kProcessDropShadow, 8, 60, 8, 8 });
}
BENCHMARK(BM_ProcessDropShadow)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- every op at the style page's largest values on a 1600x1200 photo, one processor ----

void runLargest(benchmark::State& state, const OpFields& fields)
{
    static platform::HGLOBAL photo = benchphoto::MakePhoto(1600, 1200);
    benchrun::OneProcessor one;
    runProcessOn(state, fields, photo, 1600, 1200);
}

// Border widths, corner radius and fuzziness at 100; the shadow at size 500 and full opacity beside
// the photo as a framed picture holds it, and at the offsets' ends, where the canvas grows to 36
// megapixels; the photo at half opacity on a pattern mat 200 pixels larger on each axis.
const platform::COLORREF kRed = platform::RGB(200, 30, 40);
struct NamedOp {
    const char* name;
    OpFields fields;
};
const NamedOp kLargest[] = {
    { "FuzzyBorder", { platform::kProcessFuzzyBorder, 100, 100, 0, 0, kRed } },
    { "Border3D", { platform::kProcessBorder3D, 100, 0 } },
    { "NeonBorder", { platform::kProcessNeonBorder, 100, 0, 0, 0, kRed } },
    { "GlowBorder", { platform::kProcessGlowBorder, 100, 0, 0, 0, kRed } },
    { "RoundCorners", { platform::kProcessRoundCorners, 100 } },
    { "DropShadow", { platform::kProcessDropShadow, 500, 100, 20, 20 } },
    { "DropShadowFarOffset", { platform::kProcessDropShadow, 500, 100, 4096, 4096 } },
    { "PatternMat", { platform::kProcessMatCanvas, 2, 50, 0, 0, 0, 1800, 1400 } },
};

// ---- borders of width 5000 on a 400x300 photo ----

// A line of /proc/self/status in kB.
long statusKilobytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, length, key) == 0)
            return std::atol(line.c_str() + length);
    return -1;
}

// Each call's time, and as a counter the most memory resident during a call beyond what the process
// held before it: the kernel's peak is reset before each call, so earlier benchmarks do not hide it.
// Pages an earlier call freed but the process kept are not counted again: run one of these alone
// (--benchmark_filter) for the figure of a fresh process, its first call starting the engine.
void runWide(benchmark::State& state, const OpFields& fields)
{
    static platform::HGLOBAL photo = benchphoto::MakePhoto(400, 300);
    benchrun::OneProcessor one;
    platform::HGLOBAL params = platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT,
        sizeof(platform::ProcessParams));
    long peak = 0;
    bool refused = false;
    for (auto _ : state) {
        state.PauseTiming();
        fillParams(params, fields, photo, 400, 300);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKilobytes("VmRSS:");
        state.ResumeTiming();
        platform::HGLOBAL result = Process(params);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        peak = std::max(peak, statusKilobytes("VmHWM:") - before);
        refused = !result;
        platform::GlobalFree(result);
        state.ResumeTiming();
    }
    platform::GlobalFree(params);
    state.counters["peak_MB"] = double(peak) / 1024;
    state.counters["refused"] = refused ? 1 : 0;
}

const NamedOp kWide[] = {
    { "FuzzyBorder", { platform::kProcessFuzzyBorder, 5000, 100, 0, 0, kRed } },
    { "NeonBorder", { platform::kProcessNeonBorder, 5000, 0, 0, 0, kRed } },
    { "GlowBorder", { platform::kProcessGlowBorder, 5000, 0, 0, 0, kRed } },
};

const bool registered = [] {
    for (const NamedOp& op : kLargest)
        benchmark::RegisterBenchmark((std::string("ProcessLargest/") + op.name).c_str(),
            [fields = op.fields](benchmark::State& state) { runLargest(state, fields); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    for (const NamedOp& op : kWide)
        benchmark::RegisterBenchmark((std::string("ProcessWidth5000/") + op.name).c_str(),
            [fields = op.fields](benchmark::State& state) { runWide(state, fields); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

// The photo as a PNG file for ImageMagick (written once, through a PPM).
const std::string& photoPng()
{
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path();
        const std::string ppm = (dir / "tess-bench-process.ppm").string();
        const std::string png = (dir / "tess-bench-process.png").string();
        platform::HGLOBAL dib = benchphoto::MakePhoto();
        {
            platform::GlobalLockGuard lock(dib);
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << benchphoto::kWidth << ' ' << benchphoto::kHeight << "\n255\n";
            std::vector<char> row(std::size_t(benchphoto::kWidth) * 3);
            for (int y = 0; y < benchphoto::kHeight; ++y) {
                const std::uint8_t* bgr = app::DibPixelAddress(lock.data(), 0, y);
                for (int x = 0; x < benchphoto::kWidth; ++x) {
                    row[x * 3] = char(bgr[x * 3 + 2]);
                    row[x * 3 + 1] = char(bgr[x * 3 + 1]);
                    row[x * 3 + 2] = char(bgr[x * 3]);
                }
                out.write(row.data(), std::streamsize(row.size()));
            }
        }
        platform::GlobalFree(dib);
        const std::string command = "convert '" + ppm + "' '" + png + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return std::string();
        std::remove(ppm.c_str());
        return png;
    }();
    return path;
}

// ImageMagick on one thread, timed as the process it is.
void runMagick(benchmark::State& state, const std::string& operations)
{
    const std::string& png = photoPng();
    if (png.empty()) {
        state.SkipWithError("convert is not available");
        return;
    }
    const std::string out = (std::filesystem::temp_directory_path() / "tess-bench-process-out.png").string();
    const std::string command
        = "MAGICK_THREAD_LIMIT=1 convert '" + png + "' " + operations + " '" + out + "' 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("convert failed");
    std::remove(out.c_str());
}

void BM_MagickDropShadow(benchmark::State& state)
{
    runMagick(state, "\\( +clone -background black -shadow 60x8+8+8 \\) +swap -layers merge");
}
BENCHMARK(BM_MagickDropShadow)->Unit(benchmark::kMillisecond)->UseRealTime();

// What of the above is reading and writing the files.
void BM_MagickReadWrite(benchmark::State& state)
{
    runMagick(state, "");
}
BENCHMARK(BM_MagickReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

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
