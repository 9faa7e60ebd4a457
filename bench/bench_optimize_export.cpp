// Convert and Optimize of the 12-megapixel photo to a 256-colour adaptive GIF, with and without
// dithering, each beside ImageMagick's convert doing the same: both as one whole process per
// photo (JPEG read, colours reduced, GIF written) pinned to one processor. The "RMSE" counter is
// compare's normalised root mean square error of the GIF against the photo.
#include "bench/bench_photo.h"
#include "bench/bench_run.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& outputFolder()
{
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / "tess-bench-optimize";
        fs::remove_all(f);
        fs::create_directories(f / "profile");
        return f;
    }();
    return folder;
}

std::string program(const char* name)
{
    return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// The normalised figure in brackets that compare prints for RMSE; -1 when it cannot be read.
double rmseAgainstPhoto(const std::string& path)
{
    const std::string command = "compare -metric RMSE " + benchrun::Quoted(benchphoto::JpegPath()) + " "
        + benchrun::Quoted(path) + " null: 2>&1";
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    const std::size_t open = out.find('(');
    return open == std::string::npos ? -1 : std::atof(out.c_str() + open + 1);
}

void runEach(benchmark::State& state, const std::string& command, const std::string& out)
{
    const std::string pinned = benchrun::OneProcessorCommand() + command;
    for (auto _ : state)
        if (std::system(pinned.c_str()) != 0)
            state.SkipWithError(("failed: " + command).c_str());
    state.counters["RMSE"] = rmseAgainstPhoto(out);
}

void Ours(benchmark::State& state, bool dither)
{
    const std::string out = (outputFolder() / (dither ? "ours-dither.gif" : "ours.gif")).string();
    const std::string command = "TESSALINE_PROFILE_DIR=" + benchrun::Quoted((outputFolder() / "profile").string()) + " "
        + benchrun::Quoted(program("optimize_once")) + " " + benchrun::Quoted(benchphoto::JpegPath()) + " "
        + benchrun::Quoted(out) + (dither ? " 1" : " 0");
    runEach(state, command, out);
}

void ImageMagick(benchmark::State& state, bool dither)
{
    const std::string out = (outputFolder() / (dither ? "magick-dither.gif" : "magick.gif")).string();
    const std::string command = "MAGICK_THREAD_LIMIT=1 /usr/bin/convert " + benchrun::Quoted(benchphoto::JpegPath())
        + (dither ? " -dither FloydSteinberg" : " +dither") + " -colors 256 " + benchrun::Quoted(out);
    runEach(state, command, out);
}

void BM_OptimizeToGif_Ours(benchmark::State& state)
{
    Ours(state, false);
}
void BM_OptimizeToGif_ImageMagick(benchmark::State& state)
{
    ImageMagick(state, false);
}
void BM_OptimizeToGifDithered_Ours(benchmark::State& state)
{
    Ours(state, true);
}
void BM_OptimizeToGifDithered_ImageMagick(benchmark::State& state)
{
    ImageMagick(state, true);
}
BENCHMARK(BM_OptimizeToGif_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_OptimizeToGif_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_OptimizeToGifDithered_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_OptimizeToGifDithered_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
