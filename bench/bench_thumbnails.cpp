// Thumbnails of a 12-megapixel JPEG: ours in-process, ImageMagick's as a process, and 500
// thumbnails through the work queue on one thread and on every core.
#include "bench_photo.h"

#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "app/shell/WorkQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

const std::string& photoPath()
{
    return benchphoto::JpegPath();
}

void BM_Thumbnail12MpJpeg(benchmark::State& state)
{
    const std::string& path = photoPath();
    for (auto _ : state) {
        platform::SIZE full {}, thumb {};
        platform::HGLOBAL dib = app::CreateThumbnailImage(path, nullptr, 203, &full, &thumb);
        benchmark::DoNotOptimize(dib);
        platform::GlobalFree(dib);
    }
}
BENCHMARK(BM_Thumbnail12MpJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decode alone, at the DCT scale the thumbnail uses (1/8 for this photo).
void BM_Jpeg12MpReducedDecode(benchmark::State& state)
{
    const std::string& path = photoPath();
    for (auto _ : state) {
        platform::SIZE full {};
        platform::HGLOBAL dib = app::ReadJpegReduced(path, 182, 182, &full);
        benchmark::DoNotOptimize(dib);
        platform::GlobalFree(dib);
    }
}
BENCHMARK(BM_Jpeg12MpReducedDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: ImageMagick's reduced-size JPEG decode and thumbnail, timed as the process it is.
void BM_Thumbnail12MpJpegImageMagick(benchmark::State& state)
{
    const std::string& path = photoPath();
    const std::string out = (std::filesystem::temp_directory_path() / "tess-bench-thumb.ppm").string();
    const std::string command
        = "convert -define jpeg:size=372x372 '" + path + "' -thumbnail 186x186 '" + out + "' 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("convert failed");
}
BENCHMARK(BM_Thumbnail12MpJpegImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();

class ThumbnailItem : public app::WorkItemBase {
public:
    ThumbnailItem(const std::string& path, std::atomic<int>& done)
        : m_path(path)
        , m_done(done)
    {
    }
    void Run(int) override
    {
        platform::SIZE full {}, thumb {};
        platform::GlobalFree(app::CreateThumbnailImage(m_path, nullptr, 203, &full, &thumb));
        m_done.fetch_add(1, std::memory_order_release);
        delete this;
    }
    void Abort() override { delete this; }

private:
    const std::string& m_path;
    std::atomic<int>& m_done;
};

// 500 thumbnails through the queue; the argument is the number of worker threads.
void BM_Queue500Thumbnails(benchmark::State& state)
{
    const std::string& path = photoPath();
    constexpr int kItems = 500;
    for (auto _ : state) {
        app::CWorkQueue queue;
        queue.Create(unsigned(state.range(0)));
        std::atomic<int> done { 0 };
        for (int i = 0; i < kItems; ++i)
            queue.InsertWorkItem(new ThumbnailItem(path, done));
        while (done.load(std::memory_order_acquire) < kItems)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        queue.Destroy();
    }
    state.counters["thumbnails/s"]
        = benchmark::Counter(double(kItems) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Queue500Thumbnails)
    ->Arg(1)
    ->Arg(int(std::max(1u, std::thread::hardware_concurrency())))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
