// The browser's file-operation jobs under ThreadSanitizer: several workers copying at once while
// the view's thread reads their progress, cancels one and handles the done calls.
#include "engine/browser/FileOperations.h"

#include "engine/browser/ShellItems.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <unistd.h>

namespace fs = std::filesystem;

// The jobs ask only this of the item toolkit; these folders are never a trash.
bool engine::IsRecycleBinFolder(const std::string&)
{
    return false;
}

namespace {

// The one place where workers and the view's thread meet in this test: workers push, the view's
// thread takes out and runs.
struct DoneQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> calls;
    void push(std::function<void()> call)
    {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
        ready.notify_all();
    }
    // Returns false when nothing arrives in time, so the caller can go back to polling progress.
    // The call itself runs without the lock, leaving the workers free to push meanwhile.
    bool runOne(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex);
        if (!ready.wait_for(lock, wait, [this] { return !calls.empty(); }))
            return false;
        auto call = std::move(calls.front());
        calls.pop_front();
        lock.unlock();
        call();
        return true;
    }
};

TEST(FileOperationsTsan, ManyJobsAtOnceWithProgressAndCancel)
{
    const fs::path root = fs::temp_directory_path() / ("tess-jobs-tsan-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(root);
    constexpr int kJobs = 6;
    for (int j = 0; j < kJobs; ++j) {
        fs::create_directories(root / ("src" + std::to_string(j)));
        fs::create_directories(root / ("dst" + std::to_string(j)));
        // Four files of 3 MiB make 12 MiB for each job, which gives the copies time to overlap.
        for (int f = 0; f < 4; ++f)
            std::ofstream((root / ("src" + std::to_string(j)) / ("f" + std::to_string(f))).string())
                << std::string(3 << 20, char('a' + f));
    }
    DoneQueue queue;
    int finished = 0, cancelled = 0;
    std::vector<std::shared_ptr<engine::JobControl>> controls;
    {
        engine::BrowserJobs jobs([&queue](std::function<void()> call) { queue.push(std::move(call)); });
        // Keeps a share of each control, so progress can still be read after a job has finished.
        // Collisions are answered with Rename.
        jobs.onJobStarted = [&](engine::FileOperationJob& job) {
            controls.push_back(job.control);
            job.control->asker = [](const std::string&) { return engine::CollisionAnswer::Rename; };
        };
        jobs.onJobDone = [&](const engine::FileOperationJob& job) {
            ++finished;
            cancelled += job.result.cancelled;
        };
        for (int j = 0; j < kJobs; ++j) {
            std::vector<std::string> sources;
            for (int f = 0; f < 4; ++f)
                sources.push_back((root / ("src" + std::to_string(j)) / ("f" + std::to_string(f))).string());
            ASSERT_TRUE(jobs.StartDropJob(sources, (root / ("dst" + std::to_string(j))).string(),
                engine::FileOperation::Copy));
        }
        // Job 0 may be running or already finished at this point, so either outcome is valid and
        // the check below allows zero or one cancelled job.
        controls.front()->Cancel();
        // Reads every control while the workers update them, which is the access the sanitizer is
        // to watch. The short wait keeps the polling frequent.
        while (!jobs.Idle()) {
            for (const auto& control : controls)
                (void)control->Progress().done;
            queue.runOne(std::chrono::milliseconds(5));
        }
        // One more job whose done call comes after the jobs object is gone.
        ASSERT_TRUE(jobs.StartDropJob({ (root / "src0" / "f0").string() }, (root / "dst1").string(),
            engine::FileOperation::Copy));
    }
    EXPECT_TRUE(queue.runOne(std::chrono::seconds(30)));
    // The seventh job's done call has just run, but its jobs object is gone, so the count stays at
    // six.
    EXPECT_EQ(finished, kJobs);
    EXPECT_LE(cancelled, 1);
    fs::remove_all(root);
}

} // namespace
