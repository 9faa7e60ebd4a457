// The Add Photos step's thumbnails: 500 12-megapixel JPEGs (copies of four photos) made by the
// step's own jobs, answered by a serving thread as the page answers them, on one worker thread
// and on every core. The time is until the last thumbnail is ready.
#include "bench_photo.h"

#include "app/image/FileTypeTable.h"
#include "app/imagefiles/JpegFile.h"
#include "app/shell/WorkQueue.h"
#include "app/shell/messages.h"
#include "app/wizard/ThumbnailWorkItem.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 500;

// 500 files in a temporary folder, made once: four different photos, copied.
const std::vector<std::string>& photoFiles()
{
    static const std::vector<std::string> files = [] {
        const fs::path folder = fs::temp_directory_path() / "tess-bench-add-photos";
        fs::create_directories(folder);
        std::vector<std::string> originals;
        for (int k = 0; k < 4; ++k) {
            const fs::path original = folder / ("original" + std::to_string(k) + ".jpg");
            if (!fs::exists(original)) {
                platform::HGLOBAL dib = benchphoto::MakePhoto();
                // Each original differs: a band of the picture is shifted in brightness.
                {
                    platform::GlobalLockGuard lock(dib);
                    for (int y = k * 500; y < k * 500 + 400; ++y) {
                        std::uint8_t* row = app::DibPixelAddress(lock.data(), 0, y);
                        for (int x = 0; x < benchphoto::kWidth * 3; ++x)
                            row[x] = std::uint8_t(row[x] / 2 + 60);
                    }
                }
                app::WriteJpegToFile(dib, original.string(), 90, 0, nullptr, 0, 0);
                platform::GlobalFree(dib);
            }
            originals.push_back(original.string());
        }
        std::vector<std::string> out;
        for (int i = 0; i < kPhotos; ++i) {
            const fs::path copy = folder / ("photo" + std::to_string(i) + ".jpg");
            if (!fs::exists(copy))
                fs::copy_file(originals[i % 4], copy);
            out.push_back(copy.string());
        }
        return out;
    }();
    return files;
}

// The page's side: each send waits until this thread has taken the answer.
class ServingPage : public platform::MessageTarget {
public:
    bool post(platform::UINT, platform::WPARAM, platform::LPARAM) override { return false; }
    platform::LRESULT send(platform::UINT, platform::WPARAM, platform::LPARAM lParam) override
    {
        std::unique_lock lock(mutex_);
        inbox_.push_back(lParam);
        const long ticket = ++sent_;
        signal_.notify_all();
        signal_.wait(lock, [&] { return served_ >= ticket; });
        return 1;
    }
    // Serves answers until `count` arrived; returns how many carried a thumbnail.
    int Serve(int count)
    {
        int made = 0;
        std::unique_lock lock(mutex_);
        for (int answered = 0; answered < count;) {
            signal_.wait(lock, [&] { return !inbox_.empty(); });
            while (!inbox_.empty()) {
                made += inbox_.front() ? 1 : 0;
                inbox_.pop_front();
                ++answered;
                ++served_;
            }
            signal_.notify_all();
        }
        return made;
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<platform::LPARAM> inbox_;
    long sent_ = 0;
    long served_ = 0;
};

void BM_AddPhotos500Thumbnails(benchmark::State& state)
{
    app::BuildFileTypeTable();
    const std::vector<std::string>& files = photoFiles();
    for (auto _ : state) {
        std::vector<app::PhotoRecordPtr> records;
        for (const std::string& file : files) {
            records.push_back(std::make_shared<app::ProcessedPhoto>());
            records.back()->workingFile = file;
        }
        ServingPage page;
        app::CWorkQueue queue;
        queue.Create(unsigned(state.range(0)));
        for (const app::PhotoRecordPtr& record : records)
            queue.InsertWorkItem(new app::ThumbnailWorkItem(&page, record));
        if (page.Serve(kPhotos) != kPhotos)
            state.SkipWithError("a thumbnail was not made");
        queue.Destroy();
    }
    state.counters["thumbnails/s"] = benchmark::Counter(double(kPhotos) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddPhotos500Thumbnails)
    ->Arg(1)
    ->Arg(10) // the page's own worker count
    ->Arg(int(std::max(1u, std::thread::hardware_concurrency())))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
