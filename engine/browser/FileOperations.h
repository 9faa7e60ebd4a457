// The browser's copy, move and trash operations, run on worker threads of their own, and the
// per-view count of unfinished jobs whose done messages come back to the view's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

enum class FileOperation { Move = 1, Copy = 2, Trash = 3 };
enum class CollisionAnswer { Replace, Skip, Rename, Cancel };

// What the operation tells and asks while it runs (on the worker's thread).
class FileOperationMonitor {
public:
    virtual ~FileOperationMonitor() = default;
    virtual void Progress(const std::string& /*file*/, std::uint64_t /*done*/, std::uint64_t /*total*/) { }
    virtual bool Cancelled() { return false; }
    // A target of that name exists already.
    virtual CollisionAnswer AskCollision(const std::string& /*target*/) { return CollisionAnswer::Skip; }
};

struct FileOperationResult {
    FileOperation operation = FileOperation::Copy; // what was run (a send to a trash trashes)
    int done = 0;         // items copied, moved or trashed
    bool cancelled = false;
    // "path: reason" for each item that failed; the item itself is where it was.
    std::vector<std::string> failures;
    bool ok() const { return failures.empty() && !cancelled; }
};

// Copies or moves the sources into the folder, or trashes them. A file is written to a
// temporary name beside its target and renamed into place only when whole, so a failure or a
// Cancel leaves no partial file, and a move deletes its source only after the copy is whole.
// With renameOnCollision a taken name gets a free "Copy of ..." name instead of a question.
FileOperationResult RunFileOperation(FileOperation operation, const std::vector<std::string>& sources,
    const std::string& targetFolder, bool renameOnCollision, FileOperationMonitor& monitor);

// The free name a copy of the file gets in the folder: "Copy of a.jpg", "Copy (2) of a.jpg", ...
std::string FreeCopyName(const std::string& folder, const std::string& name);

// ---- jobs ----

// What a running job shares with the view: Cancel, the progress so far, the collision question.
class JobControl : public FileOperationMonitor {
public:
    struct Snapshot {
        std::string file;
        std::uint64_t done = 0;
        std::uint64_t total = 0;
    };
    void Cancel() { cancel_ = true; }
    bool Cancelled() override { return cancel_; }
    void Progress(const std::string& file, std::uint64_t done, std::uint64_t total) override;
    Snapshot Progress() const;
    CollisionAnswer AskCollision(const std::string& target) override;
    // Set before the job starts; called on the worker's thread, it gets the answer from the user.
    std::function<CollisionAnswer(const std::string&)> asker;

private:
    std::atomic<bool> cancel_ { false };
    mutable std::mutex mutex_;
    Snapshot snapshot_;
};

struct FileOperationJob {
    // 0 send to a folder, 1 an operation chosen in the drop menu, 2 a plain drop, 3 one of the
    // menus' verbs on the items (command: its ShellVerb slot).
    int kind = 0;
    std::vector<std::string> sources;
    std::string target;
    FileOperation operation = FileOperation::Copy;
    int command = 0;
    std::shared_ptr<JobControl> control = std::make_shared<JobControl>();
    // Written by the worker, read by the view once the job is done.
    FileOperationResult result;
    bool outcome = false;
};

// Runs the job as its kind says (on the worker's thread): a folder that is a trash receives by
// trashing; a copy by menu into the sources' own folder renames on collision.
void FileOperationThreadProc(FileOperationJob& job);

// One view's jobs. Start calls and OnBrowserJobDone run on the view's thread; each job runs on
// a thread of its own and its done message comes back through `post`, which runs the call on
// the view's thread (or, when that is no longer possible, drops it: the job is then freed and
// nothing of the jobs object is touched).
class BrowserJobs {
public:
    using Post = std::function<void(std::function<void()>)>;
    // Runs the work on a new thread; false when no thread could be started.
    using StartThread = std::function<bool(std::function<void()>)>;
    explicit BrowserJobs(Post post, StartThread startThread = {});
    ~BrowserJobs();
    BrowserJobs(const BrowserJobs&) = delete;
    BrowserJobs& operator=(const BrowserJobs&) = delete;
    // Where the next jobs' threads come from; null: a new system thread each.
    void SetStartThread(StartThread startThread);

    bool StartSendToJob(const std::vector<std::string>& sources, const std::string& target);
    bool StartMenuDropJob(const std::vector<std::string>& sources, const std::string& target, FileOperation operation);
    bool StartDropJob(const std::vector<std::string>& sources, const std::string& target, FileOperation operation);
    bool StartShellCommandJob(const std::vector<std::string>& items, int command);
    // Counts the job and starts its thread. When the thread cannot start, the count is put
    // back, the job freed and false returned.
    bool StartJob(std::unique_ptr<FileOperationJob> job);

    int PendingJobs() const;
    bool Idle() const { return PendingJobs() == 0; }
    // Told (on the view's thread) about every job that ends, before it is freed.
    std::function<void(const FileOperationJob&)> onJobDone;
    // Told about every job as it starts (progress display, collision questions).
    std::function<void(FileOperationJob&)> onJobStarted;

private:
    struct State;
    void OnBrowserJobDone(const FileOperationJob& job);
    std::shared_ptr<State> state_;
    Post post_;
    StartThread startThread_;
};

} // namespace engine
