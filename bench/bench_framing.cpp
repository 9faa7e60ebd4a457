// Framing a 12-megapixel JPEG as the Create and Fix run does: decoded, fitted into 1600 x 1200
// with Lanczos, given a 20-pixel white border and a drop shadow through the engine, and written
// as a JPEG of quality 85. One photo on one core beside ImageMagick doing the same with one
// thread, and a run of 100 photos on every core beside ImageMagick on every core.
//
// Run the one-core cases pinned to one processor, for example
//   taskset -c 3 bench_framing --benchmark_filter=OnePhoto
#include "bench_photo.h"

#include "app/image/FileTypeTable.h"
#include "app/shell/projectsettings.h"
#include "app/wizard/CreateFixRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

const fs::path& outputFolder()
{
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / "tess-bench-framing";
        fs::remove_all(f);
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// The photo fits 1600 x 1200 exactly once the frame leaves room for the border (20 on each
// side) and the shadow (blur 10 moved by 15, 15: 25 more in each direction).
app::ProjectSettings framingSettings()
{
    app::ProjectSettings s;
    app::ResetProjectSettings(s, app::kDefaultPatternIndex);
    s.resizeFolder = outputFolder().string();
    s.layoutType = app::kLayoutMatchPhoto;
    s.resolutionX = 1600 + 40 + 25;
    s.resolutionY = 1200 + 40 + 25;
    s.borderType = app::kBorderFlat;
    s.borderWidth = 20;
    s.borderColor = 0xFFFFFF;
    s.frameType = 0;
    s.shadowOn = 1;
    s.shadowSize = 10;
    s.shadowOpacity = 60;
    s.shadowX = 15;
    s.shadowY = 15;
    s.shadowColor = 0;
    s.shadowBackgroundColor = 0xBEBEBE; // ImageMagick's grey
    s.jpegOnly = 1;
    return s;
}

void clearOutput()
{
    for (const auto& entry : fs::directory_iterator(outputFolder()))
        fs::remove(entry.path());
}

// Frames `count` photos (all read from the one JPEG) with the given workers; false on a failure.
bool frame(int count, unsigned workers)
{
    std::vector<app::FramingRun::Photo> photos;
    for (int i = 0; i < count; ++i)
        photos.push_back({"/photos/photo" + std::to_string(i) + ".jpg", benchphoto::JpegPath()});
    app::FramingRun run(framingSettings(), workers, 85);
    run.Start(std::move(photos));
    app::FramingRun::Outcome outcome;
    int framed = 0;
    while (run.Next(outcome, {}))
        framed += outcome.record && outcome.workDone ? 1 : 0;
    return framed == count;
}

// Frames `count` photos per iteration into an emptied folder (framed files left there would
// only be taken again).
void frameRepeatedly(benchmark::State& state, int count, unsigned workers)
{
    app::BuildFileTypeTable();
    benchphoto::JpegPath();
    for (auto _ : state) {
        state.PauseTiming();
        clearOutput();
        state.ResumeTiming();
        if (!frame(count, workers))
            state.SkipWithError("framing failed");
    }
}

void BM_FrameOnePhoto(benchmark::State& state)
{
    frameRepeatedly(state, 1, 1);
}
BENCHMARK(BM_FrameOnePhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

std::string imageMagickCommand(const std::string& out)
{
    return "/usr/bin/convert '" + benchphoto::JpegPath()
        + "' -filter Lanczos -resize 1600x1200 -bordercolor white -border 20 \\( +clone -background black "
          "-shadow 60x10+15+15 \\) +swap -background grey -layers merge -quality 85 '"
        + out + "'";
}

void BM_FrameOnePhotoImageMagick(benchmark::State& state)
{
    const std::string command = "MAGICK_THREAD_LIMIT=1 " + imageMagickCommand((outputFolder() / "magick.jpg").string());
    benchphoto::JpegPath();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("convert failed");
}
BENCHMARK(BM_FrameOnePhotoImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

unsigned cores()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

// 100 photos on every core; the counter is the time per photo.
void BM_Frame100Photos(benchmark::State& state)
{
    frameRepeatedly(state, 100, 0);
    state.counters["s/photo"] = benchmark::Counter(100.0 * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame100Photos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The peer on every core: 100 single-threaded ImageMagick processes, as many at once as cores.
void BM_Frame100PhotosImageMagick(benchmark::State& state)
{
    benchphoto::JpegPath();
    const std::string out = (outputFolder() / "magick").string();
    std::string command = "seq 100 | xargs -P " + std::to_string(cores()) + " -I{} sh -c \"MAGICK_THREAD_LIMIT=1 "
        + imageMagickCommand(out + "{}.jpg") + "\"";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("convert failed");
    state.counters["s/photo"] = benchmark::Counter(100.0 * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame100PhotosImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
