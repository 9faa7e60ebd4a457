// The thumbnail workers while the view switches folders and sizes every few milliseconds: each
// folder's pictures have their own colour, and no picture of another folder or size ever
// reaches the view. Runs under ThreadSanitizer (and in the sanitized suite, for leaks).
#include "engine/browser/ShellItems.h"
#include "engine/browser/ThumbnailWorkers.h"
#include "tests/engine/browser/view_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <random>
#include <thread>
#include <vector>

using namespace engine;

namespace {

using browsertest::ViewThread;

// A picture filled with a single colour, so its first pixel tells which folder it was made for.
struct Picture {
    unsigned colour;
    int width, height;
    std::vector<unsigned> pixels;
};

// The number runs from position 7 to the next slash: for /folder12/ that slash is at 9, so two
// digits are read. Folder 3 gives 0x100000 + 0x030609 = 0x130609. A path without the second slash
// or the number does not fit.
unsigned colourOfFolder(const std::string& path)
{
    // "/folder<n>/..." : each folder's own colour.
    return 0x100000u + unsigned(std::stoi(path.substr(7, path.find('/', 1) - 7))) * 0x010203u;
}

// Goes through 40 folders, stopping the workers at each switch. Each picture that arrives is
// compared with the colour and size shown at that moment.
TEST(ThumbnailWorkers, SwitchingFoldersAndSizesNeverShowsAnotherFoldersPicture)
{
    ViewThread view;
    std::vector<Picture> images; // under ThumbnailLock()
    std::vector<std::unique_ptr<ShellListItem>> items;
    unsigned shownColour = 0;
    int shownWidth = 0, shownHeight = 0;
    int delivered = 0, wrong = 0, rendered = 0;
    // This counter is raised on the worker threads and must be atomic; the plain counters above
    // are changed only in calls posted to the view.
    std::atomic<int> renders { 0 };

    auto workers = std::make_unique<ThumbnailWorkers>(
        [&](std::function<void()> call) { view.Post(std::move(call)); },
        [&](ThumbnailJob& job, const ThumbnailWorkers::Deliver& deliver, const std::atomic<std::int32_t>& run) {
            // A decode: the item's record is read while the job is counted.
            Picture picture { colourOfFolder(job.item->path), job.width, job.height, {} };
            picture.pixels.assign(std::size_t(job.width) * std::size_t(job.height), picture.colour);
            // The pause varies with the index from 50 to 290 microseconds, so jobs finish out of
            // order.
            std::this_thread::sleep_for(std::chrono::microseconds(50 + (job.index % 7) * 40));
            renders.fetch_add(1);
            // A job stopped while it was decoding leaves without delivering.
            if (run.load() == 0)
                return;
            const int row = job.index;
            deliver([&] {
                images.push_back(std::move(picture));
                // The posted call carries the index and not a reference, since later pictures may
                // move the vector's storage. Index and row are copied because the worker's frame
                // is gone when the call runs.
                const int index = int(images.size()) - 1;
                view.Post([&, index, row] {
                    Picture copy;
                    {
                        std::lock_guard lock(ThumbnailLock());
                        copy = images[std::size_t(index)];
                    }
                    ++delivered;
                    const bool right = copy.colour == shownColour && copy.width == shownWidth
                        && copy.height == shownHeight && copy.pixels.front() == shownColour
                        && row < int(items.size());
                    if (!right)
                        ++wrong;
                });
            });
        },
        [&] { view.Pump(); });
    EXPECT_LE(ThumbnailWorkers::PoolThreads(), std::max(1u, std::thread::hardware_concurrency()));

    const int sizes[][2] = { { 64, 64 }, { 100, 100 }, { 130, 130 }, { 180, 130 } };
    // The fixed seed repeats the same sizes and counts in each run; only the thread timing varies.
    std::mt19937 random(7);
    int folder = 0;
    while (folder < 40) {
        // A new folder, perhaps at a new size: stop, then the old items go, then the new ones.
        workers->Stop();
        // Nothing may be pending before the pictures and items are cleared: jobs hold plain
        // pointers to the items, and posted calls index into images.
        EXPECT_EQ(workers->Pending(), 0);
        {
            std::lock_guard lock(ThumbnailLock());
            images.clear();
        }
        items.clear();
        ++folder;
        shownColour = colourOfFolder("/folder" + std::to_string(folder) + "/");
        const auto& size = sizes[random() % 4];
        shownWidth = size[0], shownHeight = size[1];
        for (int i = 0; i < 300; ++i) {
            auto item = std::make_unique<ShellListItem>();
            item->path = "/folder" + std::to_string(folder) + "/picture" + std::to_string(i) + ".jpg";
            items.push_back(std::move(item));
        }
        // The items in sight ask for their pictures.
        const int visible = 20 + int(random() % 280);
        for (int i = 0; i < visible; ++i) {
            auto job = std::make_unique<ThumbnailJob>();
            job->item = items[std::size_t(i)].get();
            job->path = items[std::size_t(i)]->path;
            job->index = i;
            job->width = shownWidth;
            job->height = shownHeight;
            workers->Start(std::move(job));
        }
        // The view works for only 1 to 5 ms before the next switch, so folders change while jobs
        // are still under way.
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(1 + random() % 5);
        while (std::chrono::steady_clock::now() < next)
            view.Pump();
    }
    // Closing while workers run waits for them.
    EXPECT_GT(workers->Pending(), 0);
    // Taken just before closing; jobs already running may still add to the counter while the
    // workers shut down.
    rendered = renders.load();
    // Destroying the workers here, with jobs pending, is part of the test; view, images and items
    // must outlive them because the callbacks use them.
    workers.reset();
    EXPECT_GT(delivered, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(renders.load(), rendered);
    // Nothing is left to arrive.
    view.Pump();
}

// The counterpart without any stop: each of the 500 jobs must reach the view exactly once.
TEST(ThumbnailWorkers, EveryJobOfAFinishedFolderIsDelivered)
{
    ViewThread view;
    int ready = 0;
    std::vector<std::unique_ptr<ShellListItem>> items(500);
    {
        ThumbnailWorkers workers([&](std::function<void()> call) { view.Post(std::move(call)); },
            [&](ThumbnailJob&, const ThumbnailWorkers::Deliver& deliver, const std::atomic<std::int32_t>&) {
                deliver([&] { view.Post([&] { ++ready; }); });
            },
            [&] { view.Pump(); });
        for (int i = 0; i < 500; ++i) {
            auto job = std::make_unique<ThumbnailJob>();
            job->index = i;
            workers.Start(std::move(job));
        }
        // The view has to keep pumping while it waits, because the deliveries run as calls posted
        // to it.
        while (workers.Pending() > 0)
            view.Pump();
    }
    EXPECT_EQ(ready, 500);
}

TEST(ThumbnailWorkers, AStopSkipsTheQueuedJobsAndWaitsForTheRunningOnes)
{
    ViewThread view;
    std::atomic<int> renders { 0 }, running { 0 };
    int ready = 0;
    ThumbnailWorkers workers([&](std::function<void()> call) { view.Post(std::move(call)); },
        [&](ThumbnailJob&, const ThumbnailWorkers::Deliver& deliver, const std::atomic<std::int32_t>&) {
            running.fetch_add(1);
            renders.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            running.fetch_sub(1);
            deliver([&] { view.Post([&] { ++ready; }); });
        },
        [&] { view.Pump(); });
    // At 20 ms a job, 300 jobs cannot all have run when Stop follows at once, unless there were as
    // many threads.
    for (int i = 0; i < 300; ++i)
        workers.Start(std::make_unique<ThumbnailJob>());
    workers.Stop();
    // A job still inside the render function would leave this above 0, so Stop has waited for it.
    EXPECT_EQ(running.load(), 0);
    EXPECT_EQ(workers.Pending(), 0);
    EXPECT_LT(renders.load(), 300);
    // Nothing that was stopped is delivered.
    view.Pump();
    // Jobs that ran to their end did call deliver, yet their results must not reach the view after
    // the stop.
    EXPECT_EQ(ready, 0);
}

} // namespace
