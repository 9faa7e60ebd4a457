// The thumbnail view's workers over a folder of 500 12-megapixel JPEGs at 100 x 100, on every
// core through the shared pool and on one core, beside `vipsthumbnail -s 96x96` over the same
// files with one single-threaded process per core (xargs -P), in the same run.
#include "bench_photo.h"
#include "bench_run.h"

#include "engine/browser/ThumbnailWorkers.h"
#include "tests/engine/browser/view_thread.h"
#include "engine/browser/ui/CThumbnailView.h"
#include "engine/core/FileTypes.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
constexpr int kPhotos = 500;

// The folder of photos: links to one photo-like JPEG, so that every decode reads the same bytes
// from the page cache for both sides.
const fs::path& photoFolder()
{
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "tess-bench-thumbnail-folder";
        fs::create_directories(path);
        for (int i = 0; i < kPhotos; ++i) {
            const fs::path link = path / ("photo" + std::to_string(1000 + i) + ".jpg");
            if (!fs::exists(link))
                fs::create_hard_link(benchphoto::JpegPath(), link);
        }
        engine::BuildFileTypeTables();
        return path;
    }();
    return folder;
}

using browsertest::ViewThread;

// Every photo's thumbnail made and delivered through the view's workers.
void makeFolderThumbnails(benchmark::State& state)
{
    const fs::path& folder = photoFolder();
    std::vector<std::string> paths;
    for (int i = 0; i < kPhotos; ++i)
        paths.push_back((folder / ("photo" + std::to_string(1000 + i) + ".jpg")).string());
    for (auto _ : state) {
        ViewThread view;
        std::vector<QImage> images;
        int drawn = 0;
        engine::ThumbnailWorkers workers([&](std::function<void()> call) { view.Post(std::move(call)); },
            [&](engine::ThumbnailJob& job, const engine::ThumbnailWorkers::Deliver& deliver,
                const std::atomic<std::int32_t>& run) {
                QImage thumbnail = engine::MakeBlankFrame(job.width, job.height);
                if (engine::DrawThumbnail(job.path, thumbnail, &run))
                    deliver([&] { images.push_back(std::move(thumbnail)); });
            },
            [&] { view.Pump(); });
        for (int i = 0; i < kPhotos; ++i) {
            auto job = std::make_unique<engine::ThumbnailJob>();
            job->path = paths[std::size_t(i)];
            job->index = i;
            job->width = 100;
            job->height = 100;
            workers.Start(std::move(job));
        }
        while (workers.Pending() > 0)
            view.Pump();
        drawn = int(images.size());
        if (drawn != kPhotos)
            state.SkipWithError("a thumbnail was not drawn");
    }
    state.counters["thumbnails/s"] = benchmark::Counter(double(kPhotos) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ThumbnailView500Jpegs_AllCores(benchmark::State& state)
{
    makeFolderThumbnails(state);
}
BENCHMARK(BM_ThumbnailView500Jpegs_AllCores)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pool's threads all pinned to one processor, with the process.
void BM_ThumbnailView500Jpegs_OneCore(benchmark::State& state)
{
    photoFolder();
    const std::string command = benchrun::OneProcessorCommand();
    cpu_set_t saved, one;
    sched_getaffinity(0, sizeof saved, &saved);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    // Every thread of the process, the pool's included.
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
        sched_setaffinity(pid_t(std::stoi(task.path().filename().string())), sizeof one, &one);
    makeFolderThumbnails(state);
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
        sched_setaffinity(pid_t(std::stoi(task.path().filename().string())), sizeof saved, &saved);
}
BENCHMARK(BM_ThumbnailView500Jpegs_OneCore)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: one single-threaded vipsthumbnail process per core, the files shared out among them.
void BM_Vipsthumbnail500Jpegs_AllCores(benchmark::State& state)
{
    const fs::path& folder = photoFolder();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const fs::path out = fs::temp_directory_path() / "tess-bench-vipsthumbnail";
    fs::create_directories(out);
    const std::string perProcess = std::to_string((kPhotos + cores - 1) / cores);
    const std::string command = "cd " + benchrun::Quoted(folder.string()) + " && ls *.jpg | VIPS_CONCURRENCY=1 xargs -P "
        + std::to_string(cores) + " -n " + perProcess + " vipsthumbnail -s 96x96 -o "
        + benchrun::Quoted((out / "%s.jpg").string());
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("vipsthumbnail failed");
    state.counters["thumbnails/s"] = benchmark::Counter(double(kPhotos) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Vipsthumbnail500Jpegs_AllCores)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
