// Copy, move and trash on temporary trees, and the jobs that run them on worker threads.
#include "engine/browser/FileOperations.h"

#include "engine/core/BrowserSettings.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;
using browsertest::readAll;
using browsertest::Scratch;

namespace {

// The view's thread as the tests see it: done calls queue up until the test runs them.
struct DoneQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> calls;
    // The returned callable keeps a bare pointer to this queue, so the queue must outlive every
    // worker that may still post. The tests declare it before the jobs object for that reason.
    BrowserJobs::Post post()
    {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex);
            calls.push_back(std::move(call));
            // Notifying under the lock keeps a woken runOne from going on, and its test from
            // ending, while the condition variable is still in use here.
            ready.notify_all();
        };
    }
    // Runs one done call, waiting for it when none is there yet.
    void runOne()
    {
        std::unique_lock lock(mutex);
        // The time limit turns a lost done call into a failure instead of a hang. The assertion
        // leaves only runOne, so the calling test goes on and fails at its own checks.
        ASSERT_TRUE(ready.wait_for(lock, std::chrono::seconds(30), [this] { return !calls.empty(); }));
        auto call = std::move(calls.front());
        calls.pop_front();
        // The call runs unlocked because it may take long or post again, and the mutex is not
        // recursive.
        lock.unlock();
        call();
    }
};

// Gives one fixed answer to every collision and logs the targets it was asked about. Tests change
// the answer between runs, while the log keeps growing across them.
struct Answering : FileOperationMonitor {
    CollisionAnswer answer = CollisionAnswer::Skip;
    std::vector<std::string> asked;
    CollisionAnswer AskCollision(const std::string& target) override
    {
        asked.push_back(target);
        return answer;
    }
};

// Lists one level only, hidden names included. Directory order is unspecified, so the names are
// sorted to make lists comparable.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the same three sources (a file, a folder tree and a symbolic link) first through a copy and
// then through a move, so the copy can serve as the reference once the sources are gone.
TEST(FileOperations, CopiesAreEqualAndMovesLeaveNothingBehind)
{
    Scratch s;
    // The name holds a quote, a semicolon and a command substitution, which a shell would
    // interpret but a file call takes literally. The content is 3,145,728 bytes plus 3, so it does
    // not end on a round block size.
    const std::string a = s.write("src/a\";touch X;$(id).jpg", std::string(3 << 20, 'a') + "end");
    s.write("src/album/inner/deep.png", "deep");
    s.write("src/album/.hidden", "h");
    fs::create_symlink("album/inner/deep.png", s.path / "src" / "link");
    fs::create_directories(s.path / "copy");
    fs::create_directories(s.path / "moved");
    Answering monitor;
    const std::vector<std::string> sources
        = { a, (s.path / "src" / "album").string(), (s.path / "src" / "link").string() };
    FileOperationResult copied = RunFileOperation(FileOperation::Copy, sources, (s.path / "copy").string(), false, monitor);
    EXPECT_TRUE(copied.ok()) << (copied.failures.empty() ? "" : copied.failures.front());
    // Counts the sources given, not the files inside them: album holds two files but adds one.
    EXPECT_EQ(copied.done, 3);
    EXPECT_EQ(readAll((s.path / "copy" / fs::path(a).filename()).string()), readAll(a));
    EXPECT_EQ(readAll((s.path / "copy/album/inner/deep.png").string()), "deep");
    // Compares the text stored in the link. A copy that followed the link would leave a regular
    // file here, and read_symlink would throw.
    EXPECT_EQ(fs::read_symlink(s.path / "copy" / "link"), "album/inner/deep.png");
    EXPECT_EQ(fs::last_write_time(s.path / "copy" / fs::path(a).filename()), fs::last_write_time(a));

    const FileOperationResult moved
        = RunFileOperation(FileOperation::Move, sources, (s.path / "moved").string(), false, monitor);
    EXPECT_TRUE(moved.ok());
    EXPECT_TRUE(fs::is_empty(s.path / "src"));
    // The sources no longer exist after the move, so the earlier copy tells which names must have
    // arrived.
    EXPECT_EQ(namesIn(s.path / "moved"), namesIn(s.path / "copy"));
    EXPECT_EQ(readAll((s.path / "moved/album/.hidden").string()), "h");
    // Both target folders started empty, so neither run had a reason to ask.
    EXPECT_TRUE(monitor.asked.empty());
    EXPECT_FALSE(fs::exists(s.path / "X"));
}

// Sends the same file at an occupied name once for each answer. The order matters: Skip must leave
// "old" in place for Rename, and Replace comes after both since it overwrites that content.
TEST(FileOperations, CollisionsAskAndNeverTruncate)
{
    Scratch s;
    const std::string a = s.write("src/a.jpg", "new");
    s.write("dst/a.jpg", "old");
    const std::string dst = (s.path / "dst").string();
    Answering monitor;
    monitor.answer = CollisionAnswer::Skip;
    // A skipped source is not counted as done.
    EXPECT_EQ(RunFileOperation(FileOperation::Copy, { a }, dst, false, monitor).done, 0);
    EXPECT_EQ(readAll(dst + "/a.jpg"), "old");
    monitor.answer = CollisionAnswer::Rename;
    RunFileOperation(FileOperation::Copy, { a }, dst, false, monitor);
    EXPECT_EQ(readAll(dst + "/Copy of a.jpg"), "new");
    monitor.answer = CollisionAnswer::Replace;
    RunFileOperation(FileOperation::Copy, { a }, dst, false, monitor);
    EXPECT_EQ(readAll(dst + "/a.jpg"), "new");
    monitor.answer = CollisionAnswer::Cancel;
    EXPECT_TRUE(RunFileOperation(FileOperation::Copy, { a }, dst, false, monitor).cancelled);
    // One question for each of the four runs. The renamed copy found "Copy of a.jpg" free, so it
    // did not ask a second time.
    EXPECT_EQ(monitor.asked.size(), 4u);

    // A plain drop onto the file's own folder: replacing it by itself is refused, never emptied.
    monitor.answer = CollisionAnswer::Replace;
    const FileOperationResult self = RunFileOperation(FileOperation::Copy, { a }, (s.path / "src").string(), false, monitor);
    EXPECT_EQ(self.done, 0);
    // The refusal is recorded as a failure, which sets it apart from a skip, where done is also 0.
    EXPECT_EQ(self.failures.size(), 1u);
    EXPECT_EQ(readAll(a), "new");
    // The exact list also rules out a renamed copy or a leftover temporary file.
    EXPECT_EQ(namesIn(s.path / "src"), std::vector<std::string> { "a.jpg" });
    monitor.answer = CollisionAnswer::Replace;
    // For a move the stakes are higher: clearing the target first would destroy the only copy of
    // the file.
    EXPECT_FALSE(RunFileOperation(FileOperation::Move, { a }, (s.path / "src").string(), false, monitor).ok());
    EXPECT_EQ(readAll(a), "new");
}

TEST(FileOperations, FailuresAreReportedAndLeaveNoPartialTarget)
{
    Scratch s;
    const std::string a = s.write("src/a.jpg", "a");
    const std::string folder = (s.path / "src").string();
    FileOperationMonitor quiet;
    // Both sources fail, each for its own reason, and the two entries in failures show that the
    // run goes on after the first one.
    const FileOperationResult missing = RunFileOperation(
        FileOperation::Copy, { (s.path / "src/gone.jpg").string(), a }, (s.path / "out").string(), false, quiet);
    EXPECT_EQ(missing.done, 0);
    EXPECT_EQ(missing.failures.size(), 2u) << "no such source, no such target folder";
    // The operation must not create a missing target folder on its own.
    EXPECT_FALSE(fs::exists(s.path / "out"));
    // A file that vanishes while the job runs is reported; what went before it is whole.
    const std::string b = s.write("src/b.jpg", "b");
    fs::create_directories(s.path / "out");
    // Deletes the victim as soon as the copy reports progress. Later calls find nothing to delete,
    // which fs::remove accepts without an error.
    struct RemoveOnProgress : FileOperationMonitor {
        std::string victim;
        void Progress(const std::string&, std::uint64_t, std::uint64_t) override { fs::remove(victim); }
    } vanishing;
    vanishing.victim = b;
    // The order of the sources matters: a is copied first, and its progress removes b before b's
    // turn comes.
    const FileOperationResult gone
        = RunFileOperation(FileOperation::Copy, { a, b }, (s.path / "out").string(), false, vanishing);
    EXPECT_EQ(gone.done, 1);
    ASSERT_EQ(gone.failures.size(), 1u);
    // rfind with position 0 tests for a prefix, so the message has to begin with the path of the
    // source that failed.
    EXPECT_EQ(gone.failures[0].rfind(b, 0), 0u) << gone.failures[0];
    EXPECT_EQ(namesIn(s.path / "out"), std::vector<std::string> { "a.jpg" });
    // A folder into itself.
    fs::create_directories(s.path / "src" / "sub");
    // The target lies inside the source, so a naive recursive copy would keep finding its own
    // output.
    EXPECT_FALSE(RunFileOperation(FileOperation::Copy, { folder }, (s.path / "src" / "sub").string(), false, quiet).ok());
    EXPECT_EQ(namesIn(s.path / "src" / "sub"), std::vector<std::string> {});
    EXPECT_EQ(readAll(a), "a");
}

TEST(FileOperations, AFullFileSystemLeavesNoPartialTarget)
{
    Scratch s;
    const std::string source = s.write("src/big.raw", std::string(3 << 20, 'b'));
    const fs::path small = s.path / "small";
    fs::create_directories(small);
    // A 1 MiB file system of its own, mounted in a private mount namespace of a child process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit on every path. Returning would run the remaining tests a
    // second time and let the Scratch destructor delete the folder the parent still uses.
    if (child == 0) {
        // The order is essential: unshare gives the child its own mount table, making it private
        // stops changes from spreading to the parent, and only then is the small file system
        // mounted. Where the process lacks the rights for this, exit code 77 tells the parent to
        // skip.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(77);
        FileOperationMonitor quiet;
        const FileOperationResult result
            = RunFileOperation(FileOperation::Copy, { source }, small.string(), false, quiet);
        // Checked in the child because the mount is visible only there. A source of 3 MiB cannot
        // fit into 1 MiB, so the one copy must fail, and the source must keep its 3,145,728 bytes.
        const bool clean = result.done == 0 && result.failures.size() == 1 && fs::is_empty(small)
            && fs::file_size(source) == (3u << 20);
        ::_exit(clean ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this has to hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace for a small file system here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy must fail whole, leaving the small file system empty";
}

TEST(FileOperations, CancelInAGigabyteCopyLeavesNoPartialFile)
{
    Scratch s;
    const std::string big = (s.path / "src" / "big.raw").string();
    fs::create_directories(s.path / "src");
    fs::create_directories(s.path / "dst");
    {
        const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(1) << 30), 0); // sparse: no gigabyte of disk needed
        ::close(fd);
    }
    // Asks for cancellation once three progress reports have come in, so the copy is stopped
    // partway through the data and not before it starts.
    struct CancelAfter : FileOperationMonitor {
        int progress = 0;
        std::uint64_t total = 0;
        void Progress(const std::string&, std::uint64_t, std::uint64_t all) override { ++progress, total = all; }
        bool Cancelled() override { return progress >= 3; }
    } monitor;
    const FileOperationResult result = RunFileOperation(FileOperation::Copy, { big }, (s.path / "dst").string(), false, monitor);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.done, 0);
    EXPECT_EQ(monitor.total, std::uint64_t(1) << 30);
    EXPECT_TRUE(fs::is_empty(s.path / "dst")) << "neither the target nor its temporary";
    EXPECT_EQ(fs::file_size(big), std::uint64_t(1) << 30);
}

// Runs four jobs one after another, handling each done call before the next start, so results[n]
// belongs to the job started at that position.
TEST(BrowserJobsRun, CopyHereRenamesAndSendToTheTrashTrashes)
{
    Scratch s;
    DoneQueue queue;
    BrowserJobs jobs(queue.post());
    std::vector<FileOperationResult> results;
    jobs.onJobDone = [&](const FileOperationJob& job) { results.push_back(job.result); };
    std::vector<std::string> files;
    // The last name has a space and a dash, which would become a separate option if the name were
    // ever split into words. Each file contains its own name, so mixed-up files show.
    for (const char* name : { "one.jpg", "two.jpg", "three -x.jpg" })
        files.push_back(s.write(std::string("photos/") + name, name));
    const std::string photos = (s.path / "photos").string();
    // The target is the folder the files already lie in, so every one of them collides and is
    // copied under a new name.
    ASSERT_TRUE(jobs.StartMenuDropJob(files, photos, FileOperation::Copy));
    queue.runOne();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].done, 3);
    for (const std::string& file : files) {
        const std::string copy = photos + "/Copy of " + fs::path(file).filename().string();
        EXPECT_EQ(readAll(copy), readAll(file)) << copy;
    }
    // A plain drop there asks nobody and keeps every file as it was.
    ASSERT_TRUE(jobs.StartDropJob({ files[0] }, photos, FileOperation::Copy));
    queue.runOne();
    EXPECT_EQ(results[1].done, 0);
    EXPECT_EQ(readAll(files[0]), "one.jpg");

    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    fs::create_directories(trash / "files");
    // The target is the trash's own files folder, which makes the job trash the files: each also
    // gets a .trashinfo record, checked below, which a plain move would not write.
    ASSERT_TRUE(jobs.StartSendToJob({ files[1], files[2] }, (trash / "files").string()));
    queue.runOne();
    EXPECT_TRUE(results[2].ok());
    EXPECT_FALSE(fs::exists(files[1]) || fs::exists(files[2]));
    EXPECT_EQ(readAll((trash / "files" / "two.jpg").string()), "two.jpg");
    EXPECT_TRUE(fs::exists(trash / "info" / "three -x.jpg.trashinfo"));

    // The delete verb takes no target and also ends in the trash, not in an unlink.
    ASSERT_TRUE(jobs.StartShellCommandJob({ files[0] }, kVerbDelete));
    queue.runOne();
    EXPECT_TRUE(fs::exists(trash / "files" / "one.jpg"));
    EXPECT_TRUE(jobs.Idle());
}

TEST(BrowserJobsRun, IdleOnlyAfterEveryDoneCall)
{
    Scratch s;
    DoneQueue queue;
    BrowserJobs jobs(queue.post());
    const std::string a = s.write("a.jpg"), b = s.write("b.jpg");
    fs::create_directories(s.path / "out");
    ASSERT_TRUE(jobs.StartDropJob({ a }, (s.path / "out").string(), FileOperation::Copy));
    ASSERT_TRUE(jobs.StartDropJob({ b }, (s.path / "out").string(), FileOperation::Copy));
    // Not a race, even if both workers have finished: a job counts as pending until its done call
    // has run, and those run only in runOne on this thread.
    EXPECT_EQ(jobs.PendingJobs(), 2);
    queue.runOne();
    EXPECT_FALSE(jobs.Idle());
    queue.runOne();
    EXPECT_TRUE(jobs.Idle());
}

TEST(BrowserJobsRun, AFailedThreadStartIsUndone)
{
    DoneQueue queue;
    // The second argument replaces the thread starter. Returning false reports that no thread was
    // started, and the work is dropped without being run.
    BrowserJobs jobs(queue.post(), [](std::function<void()>) { return false; });
    // A weak pointer watches the job's control without keeping it alive.
    std::weak_ptr<JobControl> control;
    jobs.onJobStarted = [&](FileOperationJob& job) { control = job.control; };
    EXPECT_FALSE(jobs.StartSendToJob({ "/nothing" }, "/tmp"));
    EXPECT_EQ(jobs.PendingJobs(), 0);
    EXPECT_TRUE(jobs.Idle());
    EXPECT_TRUE(control.expired()) << "the job is freed";
}

// Destroys the jobs object while its job may still be running or its done call waiting, then runs
// that call.
TEST(BrowserJobsRun, ALateDoneCallFreesTheJobAndTouchesNothing)
{
    Scratch s;
    DoneQueue queue;
    std::weak_ptr<JobControl> control;
    int doneCalls = 0;
    std::thread worker;
    {
        // The worker is joined, not detached, so the test ends only after it has.
        BrowserJobs jobs(queue.post(), [&](std::function<void()> work) {
            worker = std::thread(std::move(work));
            return true;
        });
        jobs.onJobStarted = [&](FileOperationJob& job) { control = job.control; };
        jobs.onJobDone = [&](const FileOperationJob&) { ++doneCalls; };
        ASSERT_TRUE(jobs.StartDropJob({ s.write("a.jpg") }, s.path.string(), FileOperation::Copy));
    }
    queue.runOne();
    // The callback belonged to the destroyed jobs object, so the late call must not reach it.
    EXPECT_EQ(doneCalls, 0);
    // Whatever the worker still does, the done call was the job's last owner.
    EXPECT_TRUE(control.expired());
    // Destroying a joinable std::thread ends the program, and the worker may still be leaving the
    // queue's post function, so the join comes before both go out of scope.
    worker.join();
}

} // namespace
