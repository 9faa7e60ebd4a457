// Bringing a 12-megapixel photo to 256 colours (median cut and the two-pass quantizer), and
// writing and reading the result as GIF.
#include "app/image/MedianCut.h"
#include "app/image/PackedDib.h"
#include "app/image/TwoPassQuantizer.h"
#include "app/imagefiles/DepthConversion.h"
#include "app/imagefiles/GifFile.h"

#include "bench_photo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using benchphoto::MakePhoto;

// Reduces one shared photo to 8 bits per pixel through ConvertDibDepth, once with each of two
// palette methods, and then times a GIF write followed by a read. The photo is built on the first
// call and its handle is reused from then on, so the callers here never free it. Each conversion
// or read hands back a handle of its own, which the benchmark that asked for it frees.
platform::HGLOBAL Photo()
{
    static platform::HGLOBAL photo = MakePhoto();
    return photo;
}

void BM_MedianCutTo8Bits(benchmark::State& state)
{
    for (auto _ : state) {
        platform::HGLOBAL reduced = app::ConvertDibDepth(Photo(), platform::BI_RGB, 8, 0, app::kPaletteMedianCut, 0, nullptr);
        benchmark::DoNotOptimize(reduced);
        // Freed on each pass, since an 8-bit result of 12 million pixels takes about 12 MB and
        // would otherwise pile up.
        platform::GlobalFree(reduced);
    }
}
BENCHMARK(BM_MedianCutTo8Bits)->Unit(benchmark::kMillisecond);

void BM_TwoPassQuantizerWithDithering(benchmark::State& state)
{
    for (auto _ : state) {
        platform::HGLOBAL reduced = app::ConvertDibDepth(Photo(), platform::BI_RGB, 8, 0, app::kPaletteTwoPass, 0, nullptr);
        benchmark::DoNotOptimize(reduced);
        platform::GlobalFree(reduced);
    }
}
BENCHMARK(BM_TwoPassQuantizerWithDithering)->Unit(benchmark::kMillisecond);

void BM_GifWriteAndRead(benchmark::State& state)
{
    // Reduced once, ahead of the loop, so that the conversion is not counted in the file times.
    platform::HGLOBAL reduced = app::ConvertDibDepth(Photo(), platform::BI_RGB, 8, 0, app::kPaletteMedianCut, 0, nullptr);
    // The process id keeps two runs at the same time from writing to, or removing, each other's
    // folder.
    std::string folder = (std::filesystem::temp_directory_path() / ("tess-bench-gif-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    std::string path = folder + "/photo.gif";
    for (auto _ : state) {
        app::WriteGifFile(path.c_str(), reduced, 0, 0, 0, nullptr);
        platform::HGLOBAL read = app::ReadGifFile(path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(read);
        platform::GlobalFree(read);
    }
    std::filesystem::remove_all(folder);
    platform::GlobalFree(reduced);
}
BENCHMARK(BM_GifWriteAndRead)->Unit(benchmark::kMillisecond);

} // namespace
