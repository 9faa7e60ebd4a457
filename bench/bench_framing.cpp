// Framing a 12-megapixel JPEG as the Create and Fix run does: decoded, fitted into 1600 x 1200
// with Lanczos, given a 20-pixel white border and a drop shadow, and written as a JPEG of
// quality 85. Each case of ours stands beside its peers doing the same framing the same way:
//   InProcess_*  warm, in this process, on one processor: ours beside the libvips pipeline.
//   Process_*    one whole process per photo pinned to one processor: frame_once beside
//                frame_once_vips (the libvips pipeline) and ImageMagick's convert.
//   50Photos*    50 photos on every core: one frame_once process beside one single-threaded
//                process per photo of the peers, as many at once as cores (xargs -P).
#include "bench/bench_photo.h"
#include "bench/bench_run.h"
#include "bench/framing_run.h"
#include "bench/vips_framing.h"

#include "app/image/FileTypeTable.h"
#include "platform/threads.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBatch = 50;

const fs::path& outputFolder()
{
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / "tess-bench-framing";
        fs::remove_all(f);
        fs::create_directories(f / "ours");
        return f;
    }();
    return folder;
}

// Ours writes into an emptied folder: framed files left there would only be taken again.
std::string oursFolder()
{
    const fs::path f = outputFolder() / "ours";
    for (const auto& entry : fs::directory_iterator(f))
        fs::remove(entry.path());
    return f.string();
}

// The one-shot programs are built beside this benchmark.
std::string program(const char* name)
{
    return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
}

using benchrun::childProcessorSeconds;

// Runs the command once per iteration; the "cores busy" counter is the processor time of the
// processes over the time they took.
void runEach(benchmark::State& state, const std::function<std::string()>& command)
{
    double processor = 0, wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string line = command();
        const double before = childProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        if (std::system(line.c_str()) != 0)
            state.SkipWithError(("failed: " + line).c_str());
        state.PauseTiming();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        processor += childProcessorSeconds() - before;
        state.ResumeTiming();
    }
    state.counters["cores busy"] = wall > 0 ? processor / wall : 0;
}

void perPhoto(benchmark::State& state, int photos)
{
    state.counters["s/photo"] = benchmark::Counter(
        double(photos) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void startVips()
{
    static const bool started = [] {
        if (VIPS_INIT("bench_framing"))
            vips_error_exit(nullptr);
        vips_cache_set_max(0); // every iteration loads and computes afresh
        return true;
    }();
    (void)started;
}

// ---- In-process, one processor ----

void BM_FrameOnePhotoInProcess_Ours(benchmark::State& state)
{
    benchrun::OneProcessor pin;
    app::BuildFileTypeTable();
    const std::vector<std::string> photo { benchphoto::JpegPath() };
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = oursFolder();
        state.ResumeTiming();
        if (!benchframing::Frame(photo, folder, 1))
            state.SkipWithError("framing failed");
    }
    state.counters["workers"] = platform::UsableProcessorCount();
}
BENCHMARK(BM_FrameOnePhotoInProcess_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_FrameOnePhotoInProcess_Libvips(benchmark::State& state)
{
    benchrun::OneProcessor pin;
    startVips();
    vips_concurrency_set(1);
    const std::string photo = benchphoto::JpegPath();
    const std::string out = (outputFolder() / "vips.jpg").string();
    for (auto _ : state)
        if (benchframing::FrameWithVips(photo.c_str(), out.c_str()))
            state.SkipWithError(vips_error_buffer());
    state.counters["workers"] = vips_concurrency_get();
}
BENCHMARK(BM_FrameOnePhotoInProcess_Libvips)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// ---- Whole processes, one processor ----

std::string oursCommand(const std::string& folder, const std::vector<std::string>& photos)
{
    std::string command = benchrun::Quoted(program("frame_once")) + " " + benchrun::Quoted(folder);
    for (const std::string& photo : photos) {
        command += ' ';
        command += benchrun::Quoted(photo);
    }
    return command;
}

std::string vipsCommand(const std::string& photo, const std::string& out)
{
    return "VIPS_CONCURRENCY=1 " + benchrun::Quoted(program("frame_once_vips")) + " " + benchrun::Quoted(photo) + " "
        + benchrun::Quoted(out);
}

std::string imageMagickCommand(const std::string& photo, const std::string& out)
{
    return "MAGICK_THREAD_LIMIT=1 /usr/bin/convert " + benchrun::Quoted(photo)
        + " -filter Lanczos -resize 1600x1200 -bordercolor white -border 20 \\( +clone -background black "
          "-shadow 60x10+15+15 \\) +swap -background grey -layers merge -quality 85 "
        + benchrun::Quoted(out);
}

void BM_FrameOnePhotoProcess_Ours(benchmark::State& state)
{
    benchphoto::JpegPath();
    runEach(
        state, [] { return benchrun::OneProcessorCommand() + oursCommand(oursFolder(), { benchphoto::JpegPath() }); });
}
BENCHMARK(BM_FrameOnePhotoProcess_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_FrameOnePhotoProcess_Libvips(benchmark::State& state)
{
    benchphoto::JpegPath();
    const std::string command
        = benchrun::OneProcessorCommand() + vipsCommand(benchphoto::JpegPath(), (outputFolder() / "vips.jpg").string());
    runEach(state, [&] { return command; });
}
BENCHMARK(BM_FrameOnePhotoProcess_Libvips)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_FrameOnePhotoProcess_ImageMagick(benchmark::State& state)
{
    benchphoto::JpegPath();
    const std::string command = benchrun::OneProcessorCommand()
        + imageMagickCommand(benchphoto::JpegPath(), (outputFolder() / "magick.jpg").string());
    runEach(state, [&] { return command; });
}
BENCHMARK(BM_FrameOnePhotoProcess_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// ---- Whole processes, 50 photos on every core ----

// The batch's photos: photo1.jpg .. photo50.jpg, each the benchmark's JPEG under its own name so
// that every photo is read and framed into its own file.
std::string batchPhoto(const std::string& number)
{
    return (outputFolder() / "in" / ("photo" + number + ".jpg")).string();
}

void makeBatch()
{
    static const bool made = [] {
        fs::create_directories(outputFolder() / "in");
        for (int i = 1; i <= kBatch; ++i)
            fs::copy_file(benchphoto::JpegPath(), batchPhoto(std::to_string(i)), fs::copy_options::overwrite_existing);
        return true;
    }();
    (void)made;
}

// The peers run one single-threaded process per photo, as many at once as usable processors.
std::string batchCommand(const std::string& perPhotoCommand)
{
    return "seq " + std::to_string(kBatch) + " | xargs -P " + std::to_string(platform::UsableProcessorCount())
        + " -I{} sh -c \"" + perPhotoCommand + "\"";
}

void BM_Frame50PhotosProcess_Ours(benchmark::State& state)
{
    makeBatch();
    std::vector<std::string> photos;
    for (int i = 1; i <= kBatch; ++i)
        photos.push_back(batchPhoto(std::to_string(i)));
    runEach(state, [&] { return oursCommand(oursFolder(), photos); });
    perPhoto(state, kBatch);
}
BENCHMARK(BM_Frame50PhotosProcess_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Frame50PhotosProcess_Libvips(benchmark::State& state)
{
    makeBatch();
    const std::string command = batchCommand(vipsCommand(batchPhoto("{}"), (outputFolder() / "vips{}.jpg").string()));
    runEach(state, [&] { return command; });
    perPhoto(state, kBatch);
}
BENCHMARK(BM_Frame50PhotosProcess_Libvips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Frame50PhotosProcess_ImageMagick(benchmark::State& state)
{
    makeBatch();
    const std::string command
        = batchCommand(imageMagickCommand(batchPhoto("{}"), (outputFolder() / "magick{}.jpg").string()));
    runEach(state, [&] { return command; });
    perPhoto(state, kBatch);
}
BENCHMARK(BM_Frame50PhotosProcess_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
