// The entry point on a 12-megapixel photo: op 7 composing a mat canvas, the four borders, the
// round corners and the drop shadow, the plain copy of the same pixels, and ImageMagick's shadow of the same
// photo, with its file reading and writing timed alone beside it.
#include "bench_photo.h"

#include "engine/document/Process.h"
#include "platform/memory.h"
#include "platform/process_params.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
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

// The fields an op reads besides the photo.
struct OpFields {
    int op = 0;
    int value1 = 0, value2 = 0, value3 = 0, value4 = 0;
    platform::COLORREF colour = 0;
};

void runProcess(benchmark::State& state, const OpFields& fields)
{
    static platform::HGLOBAL photo = benchphoto::MakePhoto();
    platform::HGLOBAL params = platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT,
        sizeof(platform::ProcessParams));
    for (auto _ : state) {
        state.PauseTiming();
        auto* p = static_cast<platform::ProcessParams*>(platform::GlobalLock(params));
        *p = {};
        p->Op = fields.op;
        p->Value1 = fields.value1, p->Value2 = fields.value2, p->Value3 = fields.value3, p->Value4 = fields.value4;
        p->Color = fields.colour;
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
