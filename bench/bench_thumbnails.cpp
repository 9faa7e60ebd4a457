// Thumbnails of a 12-megapixel JPEG beside ImageMagick's, like with like: in this process on
// one processor (ours beside MagickCore's reduced-size decode and thumbnail), and as a whole
// process on one processor writing a BMP (thumbnail_once beside `convert`); then 500 thumbnails
// through the work queue on one thread and on every core.
#include "bench_photo.h"
#include "bench_run.h"

#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "app/shell/WorkQueue.h"

#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

const std::string& photoPath()
{
    return benchphoto::JpegPath();
}

// ImageMagick's box and reduced-decode hint for the thumbnail ours makes.
constexpr const char* kMagickBox = "186x186";
constexpr const char* kMagickDecodeSize = "372x372";

void BM_Thumbnail12MpJpegInProcess_Ours(benchmark::State& state)
{
    benchrun::OneProcessor pin;
    const std::string& path = photoPath();
    for (auto _ : state) {
        platform::SIZE full {}, thumb {};
        platform::HGLOBAL dib = app::CreateThumbnailImage(path, nullptr, 203, &full, &thumb);
        benchmark::DoNotOptimize(dib);
        platform::GlobalFree(dib);
    }
}
BENCHMARK(BM_Thumbnail12MpJpegInProcess_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer through its library: the JPEG decoded at the reduced size `-define jpeg:size` asks
// for, then `-thumbnail` into the box, in one thread as ours.
void BM_Thumbnail12MpJpegInProcess_ImageMagick(benchmark::State& state)
{
    benchrun::OneProcessor pin;
    static const bool started = [] {
        MagickCoreGenesis(nullptr, MagickFalse);
        SetMagickResourceLimit(ThreadResource, 1);
        return true;
    }();
    (void)started;
    const std::string& path = photoPath();
    ExceptionInfo* exception = AcquireExceptionInfo();
    ImageInfo* info = CloneImageInfo(nullptr);
    CopyMagickString(info->filename, path.c_str(), MaxTextExtent);
    SetImageOption(info, "jpeg:size", kMagickDecodeSize);
    for (auto _ : state) {
        Image* image = ReadImage(info, exception);
        if (!image) {
            state.SkipWithError("ReadImage failed");
            break;
        }
        RectangleInfo box {};
        box.width = image->columns, box.height = image->rows;
        ParseMetaGeometry(kMagickBox, &box.x, &box.y, &box.width, &box.height);
        Image* thumb = ThumbnailImage(image, box.width, box.height, exception);
        benchmark::DoNotOptimize(thumb);
        if (thumb)
            DestroyImage(thumb);
        DestroyImage(image);
    }
    DestroyImageInfo(info);
    DestroyExceptionInfo(exception);
}
BENCHMARK(BM_Thumbnail12MpJpegInProcess_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();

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

void runPinned(benchmark::State& state, const std::string& command)
{
    photoPath();
    const std::string pinned = benchrun::OneProcessorCommand() + command;
    for (auto _ : state)
        if (std::system(pinned.c_str()) != 0)
            state.SkipWithError(("failed: " + command).c_str());
}

std::string thumbnailOut(const char* name)
{
    return benchrun::Quoted((fs::temp_directory_path() / name).string());
}

// Whole processes, each reading the JPEG and writing its thumbnail as a 24-bit BMP.
void BM_Thumbnail12MpJpegProcess_Ours(benchmark::State& state)
{
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "thumbnail_once";
    runPinned(state,
        benchrun::Quoted(program.string()) + " " + benchrun::Quoted(photoPath()) + " "
            + thumbnailOut("tess-bench-thumb-ours.bmp"));
}
BENCHMARK(BM_Thumbnail12MpJpegProcess_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Thumbnail12MpJpegProcess_ImageMagick(benchmark::State& state)
{
    runPinned(state,
        "MAGICK_THREAD_LIMIT=1 convert -define jpeg:size=" + std::string(kMagickDecodeSize) + " "
            + benchrun::Quoted(photoPath()) + " -thumbnail " + kMagickBox
            + " BMP3:" + thumbnailOut("tess-bench-thumb-magick.bmp"));
}
BENCHMARK(BM_Thumbnail12MpJpegProcess_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();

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
