// Copy, move and trash with whole-or-nothing targets, and the jobs that run them on threads.
#include "engine/browser/FileOperations.h"

#include "engine/browser/ShellItems.h"
#include "engine/core/BrowserSettings.h"
#include "platform/trash.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Also sets how soon a Cancel is noticed inside a large file: copyFile asks once per chunk, so at
// most 1048576 more bytes are copied after it.
constexpr std::size_t kCopyChunk = 1 << 20;
// Deep enough for any real tree; a deeper one is refused rather than followed without end.
constexpr int kMaxDepth = 256;

// Trailing slashes go first, so "/a/b/" gives "b" and not an empty name, which would make the
// target the folder itself.
std::string nameOf(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Uses lstat, so a symbolic link whose own target is gone still counts as a taken name.
bool exists(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0;
}

// Renames without ever replacing what is at the target.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Just these two errors mean that the flag is not supported. Any other, such as EEXIST or
    // EXDEV, goes back with errno untouched, because transfer and copyFile read it to choose their
    // next step or the reason they report.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails on a taken name just the same.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// Adds up the bytes of regular files for the progress total. Links, devices and anything that
// cannot be read count as 0, so an unreadable folder lowers the total but does not stop the
// operation. Links are not followed, which keeps the walk inside the tree.
std::uint64_t treeSize(const std::string& path, int depth)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0)
        return 0;
    if (!S_ISDIR(info.st_mode))
        return S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    if (depth >= kMaxDepth)
        return 0;
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        total += treeSize(it->path().string(), depth + 1);
    return total;
}

// Carries one RunFileOperation call over all its sources. The result and the byte count are shared
// by them, so progress runs on from one source to the next, and a Cancel met in one source also
// ends the loop over the rest.
class Operation {
public:
    Operation(FileOperationMonitor& monitor, bool renameOnCollision, std::uint64_t total)
        : monitor_(monitor), renameOnCollision_(renameOnCollision), total_(total)
    {
    }

    FileOperationResult result;

    // Copies (or moves) one source into the folder; a failure is noted in the result.
    void transfer(const std::string& source, const std::string& folder, bool move)
    {
        struct stat info { };
        if (::lstat(source.c_str(), &info) != 0) {
            fail(source, errno);
            return;
        }
        const std::string name = nameOf(source);
        std::string target = joined(folder, name);
        // A folder into itself or below itself would never end.
        std::error_code ec;
        // Both paths are resolved first so that a link or ".." cannot hide that the folder lies
        // below the source. The added slash makes whole names compare: "/a/b/c/" starts with
        // "/a/b/" and is refused, while "/a/bc/" does not and is allowed.
        const fs::path sourceReal = fs::weakly_canonical(source, ec);
        const fs::path folderReal = fs::weakly_canonical(folder, ec);
        if (S_ISDIR(info.st_mode) && !ec) {
            const std::string s = sourceReal.string() + "/", f = folderReal.string() + "/";
            if (f.compare(0, s.size(), s) == 0) {
                fail(source, EINVAL);
                return;
            }
        }
        bool replace = false;
        if (exists(target)) {
            // Compares device and inode through stat, which follows links, so a target that is a
            // link to the source, or another hard link of it, also counts as the same file.
            struct stat there { }, here { };
            const bool same = ::stat(target.c_str(), &there) == 0 && ::stat(source.c_str(), &here) == 0
                && there.st_dev == here.st_dev && there.st_ino == here.st_ino;
            CollisionAnswer answer = renameOnCollision_ ? CollisionAnswer::Rename : monitor_.AskCollision(target);
            if (answer == CollisionAnswer::Cancel) {
                // Setting the flag is what stops the remaining sources, as RunFileOperation asks
                // cancelled() before each one.
                result.cancelled = true;
                return;
            }
            // A skipped source is neither done nor failed, so a run with skips can still be ok().
            if (answer == CollisionAnswer::Skip)
                return;
            if (answer == CollisionAnswer::Rename) {
                // The name is free at this moment only. If something takes it before the item is
                // in place, the later steps fail with EEXIST instead of overwriting it.
                target = FreeCopyName(folder, name);
            } else if (same) {
                // Replacing a file by itself would change nothing but could lose it.
                fail(source, EEXIST);
                return;
            } else {
                replace = true;
            }
        }
        // A rename within one file system needs no copying, so it is tried first. A move that
        // replaces does not come here: it goes through the copy below, which swaps the new file in
        // whole and then deletes the source.
        if (move && !replace) {
            if (renameNoReplace(source, target)) {
                // The size is measured at the target because the source path is gone after the
                // rename. The whole tree is added at once, which keeps the count in step with a
                // total that was taken beforehand.
                monitor_.Progress(source, done_ += treeSize(target, 0), total_);
                ++result.done;
                return;
            }
            // EXDEV means that the folder is on another file system, where a rename is impossible;
            // only then does the move go on as copy and delete.
            if (errno != EXDEV) {
                fail(source, errno);
                return;
            }
        }
        if (replace && S_ISDIR(info.st_mode)) {
            // Folders are not merged into or over one another.
            fail(source, EEXIST);
            return;
        }
        if (!copyItem(source, target, info, replace, 0))
            return;
        // Reached only when copyItem returned true, so the source is deleted after its whole copy
        // stands under the final name. For a link, remove_all deletes the link and not what it
        // points to.
        if (move) {
            std::error_code removeError;
            fs::remove_all(source, removeError);
            if (removeError) {
                fail(source, removeError.value());
                return;
            }
        }
        ++result.done;
    }

    // No bytes are counted for the trash, so the progress call serves to name the item just
    // handled, whether it was moved or failed.
    void trash(const std::string& source)
    {
        const platform::TrashResult moved = platform::MoveToTrash(source);
        if (moved.status == platform::TrashStatus::Moved)
            ++result.done;
        else
            fail(source, moved.error ? moved.error : ENOENT);
        monitor_.Progress(source, done_, total_);
    }

    // Latches the monitor's answer into the result: once true it stays true for this run, and the
    // monitor is not asked again.
    bool cancelled()
    {
        if (!result.cancelled && monitor_.Cancelled())
            result.cancelled = true;
        return result.cancelled;
    }

private:
    void fail(const std::string& path, int error)
    {
        result.failures.push_back(path + ": " + std::strerror(error));
    }

    // Picks the copy by the type that lstat gave, so links are copied as links and not followed.
    // False means that the item did not become whole; the reason is already in the failures,
    // except after a Cancel, which adds none.
    bool copyItem(const std::string& source, const std::string& target, const struct stat& info, bool replace, int depth)
    {
        if (cancelled())
            return false;
        if (S_ISLNK(info.st_mode))
            return copyLink(source, target);
        if (S_ISDIR(info.st_mode))
            return copyFolder(source, target, info, depth);
        // Pipes, sockets and devices are refused, as reading one could block or never end. Inside
        // a folder this fails the whole folder copy.
        if (!S_ISREG(info.st_mode)) {
            fail(source, ENOTSUP);
            return false;
        }
        return copyFile(source, target, info, replace);
    }

    bool copyLink(const std::string& source, const std::string& target)
    {
        std::error_code ec;
        // The link's text is taken as it is, so a relative link is afterwards read from its new
        // place. Creating it fails when the name is taken.
        const fs::path to = fs::read_symlink(source, ec);
        if (!ec)
            fs::create_symlink(to, target, ec);
        if (ec)
            fail(source, ec.value());
        return !ec;
    }

    // Builds the folder and copies its children through copyItem, which comes back here for
    // subfolders with the depth raised by one. The first child that fails ends the loop and takes
    // the whole new folder with it.
    bool copyFolder(const std::string& source, const std::string& target, const struct stat& info, int depth)
    {
        if (depth >= kMaxDepth) {
            fail(source, ELOOP);
            return false;
        }
        std::error_code ec;
        // The source is opened before the target is made, so an unreadable folder leaves nothing
        // behind.
        fs::directory_iterator it(source, ec);
        if (ec) {
            fail(source, ec.value());
            return false;
        }
        // Owner rights are added so that the children can be written: a source of mode 0555 is
        // made with at most 0755 and gets 0555 back at the end. mkdir fails on a name that exists,
        // which guarantees that the removal further down hits only a folder made here.
        if (::mkdir(target.c_str(), (info.st_mode & 07777) | S_IRWXU) != 0) {
            fail(source, errno);
            return false;
        }
        bool ok = true;
        for (; ok && it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) {
                fail(source, ec.value());
                ok = false;
                break;
            }
            const std::string child = it->path().string();
            struct stat childInfo { };
            if (::lstat(child.c_str(), &childInfo) != 0) {
                fail(child, errno);
                ok = false;
                break;
            }
            ok = copyItem(child, joined(target, nameOf(child)), childInfo, false, depth + 1);
        }
        // A failed increment turns the iterator into the end iterator, so the loop stops as if the
        // folder were finished. Without this check a partly read folder would pass as whole, and a
        // move would then delete its source.
        if (ok && ec) {
            fail(source, ec.value());
            ok = false;
        }
        if (!ok) {
            // The folder was made by this copy: nothing half-done of it stays.
            std::error_code ignored;
            fs::remove_all(target, ignored);
            return false;
        }
        ::chmod(target.c_str(), info.st_mode & 07777);
        return true;
    }

    // Writes to a temporary in the target's own folder and renames it at the end. Being in the
    // same folder keeps both names on one file system, so the rename cannot fail with EXDEV and
    // the final name shows either no new file or a whole one.
    bool copyFile(const std::string& source, const std::string& target, const struct stat& info, bool replace)
    {
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            fail(source, errno);
            return false;
        }
        // The temporary is a hidden name beside the target, made exclusively.
        std::string temp = joined(fs::path(target).parent_path().string(), "." + nameOf(target) + ".tess-XXXXXX");
        const int out = ::mkostemp(temp.data(), O_CLOEXEC);
        if (out < 0) {
            fail(source, errno);
            ::close(in);
            return false;
        }
        std::vector<char> buffer(kCopyChunk);
        bool ok = true;
        // Stays 0 after a Cancel, which is recorded by the flag and not as a failure.
        int error = 0;
        while (ok) {
            if (cancelled()) {
                ok = false;
                break;
            }
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                error = errno;
                ok = false;
                break;
            }
            if (got == 0)
                break;
            // write may take fewer bytes than asked, so the rest of the chunk is offered again
            // from where it stopped. A return of 0 sets no errno and is reported as a full disk.
            for (ssize_t written = 0; written < got;) {
                const ssize_t n = ::write(out, buffer.data() + written, std::size_t(got - written));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    error = n < 0 ? errno : ENOSPC;
                    ok = false;
                    break;
                }
                written += n;
            }
            done_ += std::uint64_t(got);
            monitor_.Progress(source, done_, total_);
        }
        if (ok) {
            ::fchmod(out, info.st_mode & 07777);
            // Set after the last write, as each write would move the modification time to now.
            const struct timespec times[2] = { info.st_atim, info.st_mtim };
            ::futimens(out, times);
            // Forces the data to disk before the rename, so that errors held back until then
            // surface while the old target, and the source of a move, still exist.
            if (::fsync(out) != 0) {
                error = errno;
                ok = false;
            }
        }
        // Some file systems report a write error only at close. An error found earlier is kept, as
        // it is the one to report.
        if (::close(out) != 0 && ok) {
            error = errno;
            ok = false;
        }
        ::close(in);
        if (ok) {
            // Without replace the name was free when the copy began, but may have been taken
            // since; the exclusive rename then fails and leaves the newcomer alone.
            ok = replace ? ::rename(temp.c_str(), target.c_str()) == 0 : renameNoReplace(temp, target);
            if (!ok)
                error = errno;
        }
        if (!ok) {
            ::unlink(temp.c_str());
            if (!result.cancelled)
                fail(source, error ? error : EIO);
        }
        return ok;
    }

    FileOperationMonitor& monitor_;
    bool renameOnCollision_;
    std::uint64_t total_;
    // Bytes handled so far over all sources of the run, not just the current one.
    std::uint64_t done_ = 0;
};

// Compares the folders themselves and not their spelling, so a path through a link matches too; a
// missing folder gives false.
bool sameFolder(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

} // namespace

std::string FreeCopyName(const std::string& folder, const std::string& name)
{
    // With "a.jpg" the first try is "Copy of a.jpg"; if that exists, counting starts at 2 with
    // "Copy (2) of a.jpg".
    std::string candidate = joined(folder, "Copy of " + name);
    for (int n = 2; exists(candidate); ++n)
        candidate = joined(folder, "Copy (" + std::to_string(n) + ") of " + name);
    return candidate;
}

FileOperationResult RunFileOperation(FileOperation operation, const std::vector<std::string>& sources,
    const std::string& targetFolder, bool renameOnCollision, FileOperationMonitor& monitor)
{
    std::uint64_t total = 0;
    // Trashing reports no bytes, so the walk through the trees is spared and the total stays 0.
    if (operation != FileOperation::Trash)
        for (const std::string& source : sources)
            total += treeSize(source, 0);
    Operation run(monitor, renameOnCollision, total);
    for (const std::string& source : sources) {
        if (run.cancelled())
            break;
        if (operation == FileOperation::Trash)
            run.trash(source);
        else
            run.transfer(source, targetFolder, operation == FileOperation::Move);
    }
    run.result.operation = operation;
    return run.result;
}

// ---- jobs ----

void JobControl::Progress(const std::string& file, std::uint64_t done, std::uint64_t total)
{
    // The worker writes while the view's thread reads, so the name and both counts change together
    // under the lock.
    std::lock_guard lock(mutex_);
    snapshot_ = { file, done, total };
}

JobControl::Snapshot JobControl::Progress() const
{
    std::lock_guard lock(mutex_);
    return snapshot_;
}

CollisionAnswer JobControl::AskCollision(const std::string& target)
{
    // With nobody to ask, the existing file is kept.
    return asker ? asker(target) : CollisionAnswer::Skip;
}

void FileOperationThreadProc(FileOperationJob& job)
{
    FileOperationMonitor& monitor = *job.control;
    // Of the menu verbs only delete does work here. For another command the result stays as it was
    // made and outcome stays false.
    if (job.kind == 3) {
        if (job.command == kVerbDelete) {
            job.result = RunFileOperation(FileOperation::Trash, job.sources, {}, false, monitor);
            job.outcome = job.result.ok();
        }
        return;
    }
    FileOperation operation = job.kind == 0 ? FileOperation::Copy : job.operation;
    // Whatever is sent or dropped into a trash is trashed, with the record that restores it.
    if (IsRecycleBinFolder(job.target))
        operation = FileOperation::Trash;
    // Only the first source's folder is compared. For example, copying /p/a.jpg into /p by the
    // drop menu gives "Copy of a.jpg" without a question, while a plain drop, kind 2, asks.
    const bool rename = job.kind == 1 && operation == FileOperation::Copy && !job.sources.empty()
        && sameFolder(job.target, fs::path(job.sources.front()).parent_path().string());
    job.result = RunFileOperation(operation, job.sources, job.target, rename, monitor);
    job.outcome = job.result.ok();
}

// Held by the jobs object alone and reached by done calls through a weak pointer, so a call that
// arrives late can tell that the object is gone.
struct BrowserJobs::State {
    BrowserJobs* owner = nullptr;
    int pending = 0;
};

BrowserJobs::BrowserJobs(Post post, StartThread startThread)
    : state_(std::make_shared<State>()), post_(std::move(post))
{
    state_->owner = this;
    SetStartThread(std::move(startThread));
}

void BrowserJobs::SetStartThread(StartThread startThread)
{
    startThread_ = std::move(startThread);
    if (!startThread_)
        startThread_ = [](std::function<void()> work) {
            // The thread is detached, so nobody waits for it and it may outlive this object. A
            // system that has no thread left throws, which becomes the false that StartJob
            // handles.
            try {
                std::thread(std::move(work)).detach();
                return true;
            } catch (const std::system_error&) {
                return false;
            }
        };
}

BrowserJobs::~BrowserJobs()
{
    // Running jobs are neither cancelled nor awaited; their done calls find no owner and just free
    // the job.
    state_->owner = nullptr;
}

bool BrowserJobs::StartSendToJob(const std::vector<std::string>& sources, const std::string& target)
{
    auto job = std::make_unique<FileOperationJob>();
    job->kind = 0;
    job->sources = sources;
    job->target = target;
    return StartJob(std::move(job));
}

bool BrowserJobs::StartMenuDropJob(
    const std::vector<std::string>& sources, const std::string& target, FileOperation operation)
{
    auto job = std::make_unique<FileOperationJob>();
    job->kind = 1;
    job->sources = sources;
    job->target = target;
    job->operation = operation;
    return StartJob(std::move(job));
}

bool BrowserJobs::StartDropJob(const std::vector<std::string>& sources, const std::string& target, FileOperation operation)
{
    auto job = std::make_unique<FileOperationJob>();
    job->kind = 2;
    job->sources = sources;
    job->target = target;
    job->operation = operation;
    return StartJob(std::move(job));
}

bool BrowserJobs::StartShellCommandJob(const std::vector<std::string>& items, int command)
{
    auto job = std::make_unique<FileOperationJob>();
    job->kind = 3;
    job->sources = items;
    job->command = command;
    return StartJob(std::move(job));
}

bool BrowserJobs::StartJob(std::unique_ptr<FileOperationJob> job)
{
    if (!job)
        return false;
    // Counted before the thread starts, so that its done call finds the job in the count.
    // onJobStarted also runs first, as it may set the asker that the worker reads.
    ++state_->pending;
    if (onJobStarted)
        onJobStarted(*job);
    // std::function needs work that can be copied, which a unique_ptr inside it would prevent.
    std::shared_ptr<FileOperationJob> shared(std::move(job));
    std::weak_ptr<State> weak = state_;
    Post post = post_;
    const bool started = startThread_([shared, weak, post]() mutable {
        FileOperationThreadProc(*shared);
        // The done call owns the job from here, the worker keeps no share of it: run on the
        // view's thread it frees it after the view has seen it; dropped (the view gone), it
        // frees it all the same.
        post([shared = std::move(shared), weak]() {
            if (const auto state = weak.lock(); state && state->owner)
                state->owner->OnBrowserJobDone(*shared);
        });
    });
    if (!started) {
        --state_->pending;
        return false;
    }
    return true;
}

void BrowserJobs::OnBrowserJobDone(const FileOperationJob& job)
{
    // The count falls before the listener is told, so Idle() is already true inside onJobDone for
    // the last job.
    if (state_->pending > 0)
        --state_->pending;
    if (onJobDone)
        onJobDone(job);
}

int BrowserJobs::PendingJobs() const
{
    return state_->pending;
}

} // namespace engine
