// Framing the project's photos into the Resize folder, several at once around the engine.
#include "app/wizard/CreateFixRun.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/DibResample.h"
#include "app/image/FileTypeTable.h"
#include "app/image/PackedDib.h"
#include "app/image/paths.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/saveformats.h"
#include "platform/threads.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <set>

namespace app {

namespace {

// The photo as the user knows it: by the file they added, else by its working copy.
const std::string& shownPathOf(const FramingRun::Photo& photo)
{
    return photo.sourcePath.empty() ? photo.workingFile : photo.sourcePath;
}

// Only the characters of a are lowered, so b must be given in lower case: "DIB" matches "dib", but
// nothing would match a b of "Dib". The cast keeps tolower defined for bytes above 127.
bool equalsNoCase(const std::string& a, const char* b)
{
    const std::string lower(b);
    return a.size() == lower.size()
        && std::equal(a.begin(), a.end(), lower.begin(),
            [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
}

bool openPicture(CImageDoc& document, const std::string& path)
{
    LookupFileTypeByExtension(path);
    return document.OnOpenDocument(path);
}

// Where a Resize folder's framed files as last saved are kept: a folder beside it, out of the
// way of everything that reads the Resize folder. A file that did not exist at the save is noted
// by an empty file of its name with this ending (framed names end in a picture's extension).
std::string savedFramesFolder(const std::string& resizeFolder)
{
    return resizeFolder + " as saved";
}
constexpr const char* kNoSavedFrame = ".none";

} // namespace

// Keeps the state a framed file had at the last save, and must be called before the file is
// changed or removed. For "Resize/a.jpg" that is either "Resize as saved/a.jpg" with the old
// contents, or the empty "Resize as saved/a.jpg.none" when there was no such file.
void KeepSavedFrame(const std::string& framedPath)
{
    namespace fs = std::filesystem;
    const std::string resizeFolder = GetFolderPart(framedPath);
    if (resizeFolder.empty())
        return;
    const fs::path kept = fs::path(savedFramesFolder(resizeFolder)) / FindFileName(framedPath);
    fs::path none = kept;
    none += kNoSavedFrame;
    std::error_code error;
    // Only the first change since the save counts. A second call would find contents written after
    // the save and must not put them in place of the saved ones.
    if (fs::exists(kept, error) || fs::exists(none, error))
        return; // kept already since the last save
    fs::create_directories(kept.parent_path(), error);
    if (!fs::is_regular_file(framedPath, error)) {
        platform::WriteFileReplacing(none.string(), {});
        return;
    }
    // Framed files are replaced by renaming a new file over them, so a second link keeps the old
    // contents; a copy where the file system has no links.
    fs::create_hard_link(framedPath, kept, error);
    if (error)
        fs::copy_file(framedPath, kept, error);
}

// Puts each kept file back over its framed file and removes the framed files that a marker notes
// as not existing at the save. Every entry leaves the folder as it is dealt with, so a call that
// failed halfway can be repeated.
void RestoreSavedFrames(const std::string& resizeFolder)
{
    namespace fs = std::filesystem;
    if (resizeFolder.empty())
        return;
    const fs::path folder = savedFramesFolder(resizeFolder);
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return;
    // The entries are listed first because the loop below renames and removes files in the very
    // folder being read.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    // A listing that broke off counts as incomplete, so the folder stays even if every entry found
    // is put back.
    bool whole = !error;
    for (const fs::path& entry : entries) {
        std::string name = entry.filename().string();
        const std::string none = kNoSavedFrame;
        // The name must be longer than the ending itself: "a.jpg.none" has 10 characters, matches
        // in its last 5 and is cut to "a.jpg".
        const bool wasNone
            = name.size() > none.size() && name.compare(name.size() - none.size(), none.size(), none) == 0;
        if (wasNone)
            name.resize(name.size() - none.size());
        const fs::path framed = fs::path(resizeFolder) / name;
        std::error_code step;
        if (wasNone) {
            // Removing a file that is already gone sets no error. The marker goes only after the
            // framed file, so a failure leaves it for the next try.
            fs::remove(framed, step);
            if (!step)
                fs::remove(entry, step);
        } else {
            fs::rename(entry, framed, step);
        }
        whole = whole && !step;
    }
    // What could not be put back stays kept, to be put back the next time.
    if (whole)
        fs::remove(folder, error);
}

// Forgets the kept files, so that the next KeepSavedFrame starts from the framed files as they are
// now. A folder that does not exist is no error.
void DropSavedFrames(const std::string& resizeFolder)
{
    if (resizeFolder.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(savedFramesFolder(resizeFolder), error);
}

bool WriteFramedFile(CImageDoc& document, const std::string& path, int format, int jpegQuality)
{
    // This has to come before either save below, while the file still has its old contents.
    KeepSavedFrame(path);
    CDibImage& image = *document.GetImage();
    // A quality above 0 is set on the document before saving; 0 or less leaves the document's
    // value alone and saves by way of the source format. The document must have an image in both
    // cases.
    if (jpegQuality > 0) {
        document.m_jpegQuality = jpegQuality;
        return image.SaveFile(path, format) != 0;
    }
    return image.SaveKeepingSourceFormat(path, format) != 0;
}

// Chooses the save format from the file type code of the path. Code 201 covers three formats, told
// apart by the extension, and a code without a case of its own gives JPEG.
int GetOutputFileType(const std::string& path)
{
    const std::string extension = FindExtension(path);
    switch (FindFileTypeCode(path)) {
    case 201:
        if (equalsNoCase(extension, "dib"))
            return platform::kSaveDib;
        if (equalsNoCase(extension, "rle"))
            return platform::kSaveRle;
        return platform::kSaveBmp;
    case 202: return platform::kSaveGif;
    case 203: return platform::kSaveJpeg;
    case 205: return platform::kSavePcx;
    case 207: return platform::kSaveTga;
    case 208: return platform::kSaveTiff;
    case 209: return platform::kSavePng;
    default: return platform::kSaveJpeg;
    }
}

// The extension is passed with its dot. A dot counts only after the last slash: "a.b/photo"
// becomes "a.b/photo.jpg", where cutting at the dot would have damaged the folder name.
std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasDot ? path.substr(0, dot) : path) + extension;
}

// The path depends only on the photo's file name and the settings, so two photos can get the same
// one; AssignFramedFiles sorts that out.
FramedTarget FramedFileFor(const ProjectSettings& settings, const std::string& photoPath)
{
    FramedTarget target;
    target.path = JoinPath(settings.resizeFolder, FindFileName(photoPath));
    target.format = settings.jpegOnly ? platform::kSaveJpeg : GetOutputFileType(FindFileName(photoPath));
    // This also covers types that fall back to JPEG, so that the extension agrees with the
    // contents; "x.jpeg" becomes "x.jpg" too.
    if (target.format == platform::kSaveJpeg)
        target.path = ReplaceExtension(target.path, ".jpg");
    return target;
}

// Each entry ends with a bar, and text after the last bar is dropped: "a|b|" gives a and b. Empty
// entries are kept, since the working and source lists are matched by position.
std::vector<std::string> SplitPhotoList(const std::string& list)
{
    std::vector<std::string> entries;
    std::size_t from = 0;
    for (std::size_t bar; (bar = list.find('|', from)) != std::string::npos; from = bar + 1)
        entries.push_back(list.substr(from, bar - from));
    return entries;
}

// Puts photos of the earlier lists that were neither listed again nor framed back into the
// project's lists. With a|b|c| earlier, a|c| written and b not framed, b is filed under a and the
// result is a|b|c|. A photo in framed that is no longer listed stays out.
void KeepSkippedPhotos(ProjectSettings& project, const std::string& earlierWorking, const std::string& earlierSources,
    const std::set<std::string>& framed)
{
    const std::vector<std::string> written = SplitPhotoList(project.workingFileList);
    const std::vector<std::string> writtenSources = SplitPhotoList(project.sourcePathList);
    const std::set<std::string> listed(written.begin(), written.end());
    const std::vector<std::string> working = SplitPhotoList(earlierWorking);
    const std::vector<std::string> sources = SplitPhotoList(earlierSources);
    // Each photo to keep goes back after the listed photo it followed in the earlier lists (the
    // empty key: before all of them), so that a reopened project lists its photos as they stood.
    std::map<std::string, std::vector<std::size_t>> following;
    std::string previous;
    bool keeping = false;
    for (std::size_t i = 0; i < working.size(); ++i) {
        if (working[i].empty())
            continue;
        // Only listed photos move the anchor, so several kept photos in a row share one key and
        // keep their order.
        if (listed.count(working[i]))
            previous = working[i];
        else if (!framed.count(working[i])) {
            following[previous].push_back(i);
            keeping = true;
        }
    }
    if (!keeping)
        return;
    std::string workingList;
    std::string sourceList;
    const auto keepFollowing = [&](const std::string& photo) {
        const auto kept = following.find(photo);
        if (kept == following.end())
            return;
        for (std::size_t i : kept->second) {
            workingList += working[i] + "|";
            // A missing source becomes an empty entry, which keeps both lists the same length.
            sourceList += (i < sources.size() ? sources[i] : std::string()) + "|";
        }
        following.erase(kept); // a photo listed twice is followed once
    };
    keepFollowing({});
    for (std::size_t j = 0; j < written.size(); ++j) {
        workingList += written[j] + "|";
        sourceList += (j < writtenSources.size() ? writtenSources[j] : std::string()) + "|";
        if (!written[j].empty())
            keepFollowing(written[j]);
    }
    project.workingFileList = std::move(workingList);
    project.sourcePathList = std::move(sourceList);
}

// Gives each photo a framed path of its own. The files are sorted first, so the names depend on
// which photos there are and not on their order. With jpegOnly, x.png and x.tif both want x.jpg:
// x.png comes first and gets it, x.tif gets a numbered name.
std::map<std::string, FramedTarget> AssignFramedFiles(const ProjectSettings& settings,
    std::vector<std::string> workingFiles)
{
    std::sort(workingFiles.begin(), workingFiles.end());
    // A photo listed twice would otherwise clash with itself and be given a number.
    workingFiles.erase(std::unique(workingFiles.begin(), workingFiles.end()), workingFiles.end());
    std::map<std::string, FramedTarget> targets;
    // Every name a photo takes by itself is held first, so that a numbered name never lands on
    // the plain name of another photo.
    std::set<std::string> taken;
    std::vector<std::string> clashing;
    for (const std::string& working : workingFiles) {
        const FramedTarget target = FramedFileFor(settings, working);
        if (taken.insert(target.path).second)
            targets.emplace(working, target);
        else
            clashing.push_back(working);
    }
    for (const std::string& working : clashing) {
        FramedTarget target = FramedFileFor(settings, working);
        const std::string folder = GetFolderPart(target.path);
        const std::string name = FindFileName(target.path);
        // Numbers count up from 2 until a name is free; insert both tests the name and reserves it
        // for the clashes still to come.
        for (int n = 2;; ++n) {
            std::string numbered = JoinPath(folder, NumberedFileName(name, n));
            if (taken.insert(numbered).second) {
                target.path = std::move(numbered);
                break;
            }
        }
        targets.emplace(working, target);
    }
    return targets;
}

// Works out the path through the same assignment as the run, so a numbered name is found as well.
// The lists must therefore hold the same photos.
bool HasFramedFile(const ProjectSettings& settings, std::vector<std::string> workingFiles, const std::string& workingFile)
{
    if (settings.resizeFolder.empty())
        return false;
    // Adding the photo makes sure that at() finds it; if it was in the list already, the duplicate
    // is dropped.
    workingFiles.push_back(workingFile);
    std::error_code error;
    return std::filesystem::is_regular_file(AssignFramedFiles(settings, std::move(workingFiles)).at(workingFile).path, error);
}

void ForgetFramedFile(ProjectSettings& settings, std::vector<std::string> workingFiles, const std::string& workingFile)
{
    if (settings.resizeFolder.empty())
        return; // no project: no framed files
    workingFiles.push_back(workingFile);
    const std::string framed = AssignFramedFiles(settings, std::move(workingFiles)).at(workingFile).path;
    // A photo not framed yet has nothing to forget.
    std::error_code error;
    if (!std::filesystem::is_regular_file(framed, error))
        return;
    // The file is kept before it is removed, so that RestoreSavedFrames can bring it back.
    KeepSavedFrame(framed);
    if (!std::filesystem::remove(framed, error))
        return;
    // No framing settings give an empty fingerprint.
    settings.framedWith[framed].clear();
}

int AskSkipRetryCancel(const std::string& message)
{
    platform::TaskDialogRequest request;
    request.title = "Tessaline";
    request.instruction = message;
    request.content = "Please click one of the options or click Cancel to stop.";
    request.links = {{100, "&Skip it"}, {101, "Skip &All (Do not display this message again)"}, {102, "&Retry"}};
    request.cancelButton = true;
    request.defaultButton = 100;
    switch (platform::TaskDialog(request)) {
    case 100: return kSkipPhoto;
    case 101: return kSkipAllPhotos;
    case 102: return kRetryPhoto;
    // Any answer other than the three links, the Cancel button included, stops the run.
    default: return kCancelRun;
    }
}

// Fills the thumbnail and both sizes of the record, or returns false and leaves the record as it
// was: the old thumbnail is freed only once the new one exists.
bool MakeFramedThumbnail(const CDibImage& image, ProcessedPhoto& record)
{
    const platform::SIZE size = image.GetSize();
    if (!image.GetHandle() || size.cx <= 0 || size.cy <= 0)
        return false;
    const platform::SIZE fitted = FitSizeToThumbnail(size.cx, size.cy);
    if (fitted.cx <= 0 || fitted.cy <= 0)
        return false;
    // A picture that already has the fitted size is duplicated without resampling.
    platform::HGLOBAL thumbnail = fitted.cx == size.cx && fitted.cy == size.cy
        ? DuplicateDib(image.GetHandle())
        : ResizeDib(image.GetHandle(), fitted.cx, fitted.cy, RESIZE_FILTERED);
    if (!thumbnail)
        return false;
    if (record.thumbnail)
        platform::GlobalFree(record.thumbnail);
    record.thumbnail = thumbnail;
    record.thumbnailSize = fitted;
    record.imageSize = size;
    return true;
}

PhotoStatus::PhotoStatus(FramingStatus* status, const std::string& photoPath)
    : status_(status), name_(FindFileName(photoPath))
{
}

void PhotoStatus::SetText(const std::string& text)
{
    // Without a status the text is dropped; otherwise "Open..." for "p/a.jpg" shows as "a.jpg:
    // Open...".
    if (status_)
        status_->SetText(name_ + ": " + text);
}

// --- The run.

struct FramingRun::Job {
    // A photo normally passes through these states in order: fill() starts the opening, a worker
    // hands it to the engine thread, and that thread passes it back to a worker for saving.
    // Failures and framed files that are reused go straight to kDone. The state changes under the
    // run's lock.
    enum State { kWaiting, kOpening, kForEngine, kAtEngine, kSaving, kDone };
    Photo photo;
    FramedTarget target;
    State state = kWaiting;
    std::unique_ptr<CImageDoc> document;
    FramingState framing;
    PhotoRecordPtr record;
    int workDone = 0;
    bool ok = false;
    // The framing steps the photo went through, for the driving thread to show once the photo
    // is the one waited for: the status line belongs to its window, and workers frame photos
    // ahead of it.
    std::vector<std::string> steps;
    std::size_t stepsShown = 0;
};

// Keeps the texts of one photo's framing steps, whichever thread frames it.
class FramingRun::StepLog : public FramingStatus {
public:
    StepLog(FramingRun& run, Job& job) : run_(run), job_(job) {}
    void SetText(const std::string& text) override
    {
        // The run's lock is taken here, so framing code that reports steps must be called without
        // it.
        std::lock_guard guard(run_.lock_);
        job_.steps.push_back(text);
        run_.changed_.notify_all();
    }

private:
    FramingRun& run_;
    Job& job_;
};

FramingRun::FramingRun(const ProjectSettings& settings, unsigned workers, int jpegQuality)
    : settings_(settings), jpegQuality_(jpegQuality)
{
    // The record's photo pointers belong to the page, never to the run.
    settings_.photos.clear();
    // A count of 0 means one worker per usable processor; either way the queue's thread limit
    // applies.
    if (workers == 0)
        workers = platform::UsableProcessorCount();
    workers = std::min(workers, CWorkQueue::kMaxThreads);
    // A few photos ahead keep every worker busy while the engine works; more would only hold
    // pictures in memory.
    window_ = workers + 2;
    queue_.Create(workers);
    // The engine thread starts last because its loop uses the lock, the jobs and the queue at
    // once.
    engine_ = std::thread([this] { engineLoop(); });
}

// The order matters: Stop() keeps new work from starting, closing_ ends the engine loop, and the
// queue goes only after the join, since the engine thread may still submit a save to it.
FramingRun::~FramingRun()
{
    Stop();
    {
        std::lock_guard guard(lock_);
        closing_ = true;
        changed_.notify_all();
    }
    // An engine call under way completes first: the engine cannot be interrupted.
    engine_.join();
    queue_.Destroy();
}

void FramingRun::Start(std::vector<Photo> photos)
{
    // Names are assigned over the project's photos together with those of this run, so a clash
    // with a photo outside the run is numbered too.
    std::vector<std::string> project = SplitPhotoList(settings_.workingFileList);
    for (const Photo& photo : photos)
        project.push_back(photo.workingFile);
    const std::map<std::string, FramedTarget> targets = AssignFramedFiles(settings_, std::move(project));
    std::lock_guard guard(lock_);
    for (Photo& photo : photos) {
        jobs_.push_back(std::make_unique<Job>());
        // A framed file named by the photo itself is used as given, with the format taken from its
        // name. The photo is moved into the job only after these reads.
        jobs_.back()->target = photo.framedFile.empty()
            ? targets.at(photo.workingFile)
            : FramedTarget { photo.framedFile, GetOutputFileType(photo.framedFile) };
        jobs_.back()->photo = std::move(photo);
    }
    fill();
}

void FramingRun::submit(std::function<void()> work)
{
    auto* item = new FunctionWorkItem(std::move(work));
    if (!queue_.InsertWorkItem(item))
        item->Abort();
}

// Starts photos up to window_ places past the one Next waits for; the caller holds the lock. With
// 4 workers the window is 6: photos 0 to 5 start at once, and photo 6 when Next has handed out
// photo 0.
void FramingRun::fill()
{
    while (!stopped_ && started_ < jobs_.size() && started_ < next_ + window_) {
        // The plain pointer stays good while jobs_ grows, because each job is allocated on its
        // own.
        Job* job = jobs_[started_++].get();
        job->state = Job::kOpening;
        submit([this, job] { CreateProcessedPhoto(*job); });
    }
}

// Ends a job and wakes the waiting threads. It takes the lock itself, so callers must not hold it.
// The document is released here, so a finished photo waiting for its turn does not keep its
// picture in memory.
void FramingRun::finish(Job& job, bool ok)
{
    std::lock_guard guard(lock_);
    job.ok = ok;
    job.state = Job::kDone;
    job.document.reset();
    job.framing = FramingState();
    changed_.notify_all();
}

// Runs on a worker and does the first part of a photo: it either reuses an existing framed file,
// fails, or frames the pixels and leaves the photo for the engine thread.
void FramingRun::CreateProcessedPhoto(Job& job)
{
    {
        std::lock_guard guard(lock_);
        // The job ends with ok still false, so NextSaved passes over it.
        if (stopped_) {
            job.state = Job::kDone;
            changed_.notify_all();
            return;
        }
    }
    auto record = std::make_shared<ProcessedPhoto>();
    record->sourcePath = job.photo.sourcePath;
    record->workingFile = job.photo.workingFile;
    const FramedTarget& target = job.target;
    record->outputPath = target.path;
    // This is set without the lock: Next and NextSaved look at the record only after seeing kDone
    // under the lock.
    job.record = record;
    const PathType type = GetPathType(target.path);
    if (type == kPathFolder)
        return finish(job, false);
    // A file without an entry counts as made with the present settings; only an entry that does
    // not match them forces new framing.
    const auto made = settings_.framedWith.find(target.path);
    const bool madeWithOthers = made != settings_.framedWith.end() && !FramedAlike(made->second, settings_);
    // A photo that names its own framed file is always framed anew. An existing file that cannot
    // be opened falls through to new framing as well.
    if (type == kPathFile && !madeWithOthers && job.photo.framedFile.empty()) {
        // A framed file of an earlier run is taken as it is.
        CImageDoc framed;
        if (openPicture(framed, target.path)) {
            record->framed = 1;
            MakeFramedThumbnail(*framed.GetImage(), *record);
            // Tells the caller of Next that this photo was taken over and not framed; from the
            // attempt to open the working copy on it is 1, even on failure.
            job.workDone = 0;
            return finish(job, true);
        }
    }
    job.workDone = 1;
    auto document = std::make_unique<CImageDoc>();
    if (!openPicture(*document, job.photo.workingFile))
        return finish(job, false);
    StepLog steps(*this, job);
    if (!FramePhotoPixels(settings_, *document, &steps, job.framing))
        return finish(job, false);
    // The document and the new state are set under one lock, so the engine thread never sees
    // kForEngine without a document.
    std::lock_guard guard(lock_);
    job.document = std::move(document);
    job.state = Job::kForEngine;
    changed_.notify_all();
}

void FramingRun::saveAndThumbnail(Job& job)
{
    {
        std::lock_guard guard(lock_);
        // Once stopped, a photo that has not begun saving writes no file.
        if (stopped_) {
            job.state = Job::kDone;
            job.document.reset();
            changed_.notify_all();
            return;
        }
    }
    ProcessedPhoto& record = *job.record;
    StepLog log(*this, job);
    log.SetText("Save...");
    if (!WriteFramedFile(*job.document, record.outputPath, GetOutputFileType(record.outputPath), jpegQuality_))
        return finish(job, false);
    log.SetText("Create Thumbnail...");
    record.framed = 1;
    // The thumbnail is made before finish() is entered, which releases the document it is made
    // from. If it fails, the photo counts as failed although its file is written.
    finish(job, MakeFramedThumbnail(*job.document->GetImage(), record));
}

// One thread runs this loop, so the effects are applied to one photo at a time. The lock is held
// except during the engine call and while waiting.
void FramingRun::engineLoop()
{
    std::unique_lock lock(lock_);
    for (;;) {
        if (closing_)
            return;
        // The earliest photo waiting for the engine: the one Next waits for comes first.
        Job* job = nullptr;
        // After a stop no photo is picked, and those left in kForEngine stay there; the loop then
        // only waits for closing_.
        for (std::size_t i = next_; i < started_ && !job && !stopped_; ++i)
            if (jobs_[i]->state == Job::kForEngine)
                job = jobs_[i].get();
        if (!job) {
            changed_.wait(lock);
            continue;
        }
        job->state = Job::kAtEngine;
        // Without the lock, workers and Next carry on during the engine call, and the step log can
        // take it.
        lock.unlock();
        StepLog steps(*this, *job);
        const bool ok = FramePhotoEffects(settings_, *job->document, &steps, job->framing) != 0;
        if (!ok) {
            // finish() takes the lock itself, so it comes before locking again.
            finish(*job, false);
            lock.lock();
            continue;
        }
        lock.lock();
        job->state = Job::kSaving;
        // Saving goes back to a worker, which frees the engine thread for the next photo.
        submit([this, job] { saveAndThumbnail(*job); });
    }
}

// Hands out the photos in list order, even when later ones are ready first, and shows each one's
// steps meanwhile. It returns false when stopped or when no photo is left.
bool FramingRun::Next(Outcome& outcome, const std::function<void()>& idle, FramingStatus* status)
{
    std::unique_lock lock(lock_);
    for (;;) {
        if (stopped_ || next_ >= jobs_.size())
            return false;
        Job& job = *jobs_[next_];
        if (status && named_ != next_) {
            // Once per photo: the texts of its framing steps follow.
            named_ = next_;
            PhotoStatus named(status, shownPathOf(job.photo));
            // The status and idle callbacks run without the lock, so they may call Stop().
            // Afterwards the loop starts over, because the state may have changed.
            lock.unlock();
            named.SetText("Open...");
            lock.lock();
            continue;
        }
        if (status && job.stepsShown < job.steps.size()) {
            // The text is copied because a worker may add steps, and so move the strings, once the
            // lock is released. Steps are shown before kDone is tested, so none is lost.
            const std::string text = job.steps[job.stepsShown++];
            PhotoStatus named(status, shownPathOf(job.photo));
            lock.unlock();
            named.SetText(text);
            lock.lock();
            continue;
        }
        if (job.state == Job::kDone) {
            outcome.index = next_;
            // A failed photo is still an outcome, with an empty record.
            outcome.record = job.ok ? job.record : nullptr;
            outcome.workDone = job.workDone;
            ++next_;
            fill();
            return true;
        }
        // The wait is limited so that idle keeps being called during a long engine call.
        changed_.wait_for(lock, std::chrono::milliseconds(15));
        if (idle) {
            lock.unlock();
            idle();
            lock.lock();
        }
    }
}

// Runs the photo last handed out by Next once more; before the first outcome, or after a stop, it
// does nothing.
void FramingRun::Retry()
{
    std::lock_guard guard(lock_);
    if (next_ == 0 || stopped_)
        return;
    Job* job = jobs_[--next_].get();
    // No photo has this index, so Next shows "Open..." for the photo again.
    named_ = SIZE_MAX;
    job->steps.clear();
    job->stepsShown = 0;
    job->record.reset();
    job->ok = false;
    job->workDone = 0;
    job->state = Job::kOpening;
    // The job is submitted here because started_ is already past it and fill() would not start it
    // again.
    submit([this, job] { CreateProcessedPhoto(*job); });
}

// Only sets the flag and returns at once; steps already running finish by themselves.
void FramingRun::Stop()
{
    std::lock_guard guard(lock_);
    stopped_ = true;
    changed_.notify_all();
}

// After Stop(), hands out the photos that were finished but not yet given by Next, so that their
// records are not lost. With photo 3 done, 4 waiting for the engine and 5 saving, it returns 3,
// passes over 4 and waits for 5.
bool FramingRun::NextSaved(Outcome& outcome)
{
    std::unique_lock lock(lock_);
    for (;;) {
        if (!stopped_ || next_ >= started_)
            return false;
        Job& job = *jobs_[next_];
        // Opening, the engine and saving each end in a state of rest once stopped.
        if (job.state == Job::kOpening || job.state == Job::kAtEngine || job.state == Job::kSaving) {
            changed_.wait(lock);
            continue;
        }
        const std::size_t index = next_++;
        if (job.state == Job::kDone && job.ok) {
            outcome.index = index;
            outcome.record = job.record;
            outcome.workDone = job.workDone;
            return true;
        }
    }
}

} // namespace app
