// The Create and Fix run without its window: each photo of the project framed into the Resize
// folder, or its framed file of an earlier run taken again, with its thumbnail.
#pragma once

#include "app/shell/WorkQueue.h"
#include "app/shell/projectsettings.h"
#include "app/wizard/FramePipeline.h"
#include "app/wizard/ProcessedPhoto.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace app {

class CDibImage;
class CImageDoc;

// The save format of a framed file of that name.
int GetOutputFileType(const std::string& path);
// The path cut before its last '.' (when its name has one) with the extension (dot included) after it.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
// Where a photo's framed file goes and in which format: the photo file's name in the Resize
// folder, made a ".jpg" when it is written as JPEG.
struct FramedTarget {
    std::string path;
    int format = 0;
};
FramedTarget FramedFileFor(const ProjectSettings& settings, const std::string& photoPath);

// The entries of one of the project's photo lists, where each entry ends in '|'.
std::vector<std::string> SplitPhotoList(const std::string& list);

// Puts back into the project's working and source lists the photos of the earlier lists that the
// lists just written do not hold: photos skipped as unreadable by a run stay in the project
// (and on Add Photos), each after the photo it followed before, so the project keeps the order
// the user gave its photos. Photos among `framed` (framed, then taken out of the sequence) are
// not brought back. photoCount still counts only the framed photos.
void KeepSkippedPhotos(ProjectSettings& project, const std::string& earlierWorking, const std::string& earlierSources,
    const std::set<std::string>& framed = {});

// The framed file of each of the project's photos, given by their working copies. Each is named
// after its working copy, whose name no other photo of the project holds, so two photos of one
// name from two folders get two framed files. Copies that differ only in their extension can
// still meet in one framed name (IMG_1.PNG and IMG_1.JPG, both framed as IMG_1.jpg): the first
// of them in the order of their working paths keeps it and the others take the next free
// "IMG_1 (2).jpg". That order does not follow the photo sequence, so reordering the photos
// never hands one photo the framed file of another. The same working copies always get the
// same framed files, which lets a later run take up the files an earlier one made.
std::map<std::string, FramedTarget> AssignFramedFiles(const ProjectSettings& settings,
    std::vector<std::string> workingFiles);

// The photo's working copy was turned, mirrored or reverted: the framed file made from it before
// shows the photo as it was. The file is removed and marked as made with other settings, so that
// Create and Fix frames the photo again, in this run of the program and in later ones. The
// framed name is the one the photo holds among the project's working files given.
void ForgetFramedFile(ProjectSettings& settings, std::vector<std::string> workingFiles, const std::string& workingFile);

// Whether the photo of that working copy has its framed file, which Create and Fix may have fixed.
bool HasFramedFile(const ProjectSettings& settings, std::vector<std::string> workingFiles, const std::string& workingFile);

// The status line's texts prefixed with the photo they are about ("Beach.jpg: Create Mat..."), so
// that the user sees which photo is in hand.
class PhotoStatus : public FramingStatus {
public:
    // The photo is named by the file name of its path.
    PhotoStatus(FramingStatus* status, const std::string& photoPath);
    void SetText(const std::string& text) override;

private:
    FramingStatus* status_;
    std::string name_;
};

// Answers of AskSkipRetryCancel.
enum SkipRetryCancel : int { kSkipPhoto = 0, kSkipAllPhotos = 1, kCancelRun = 2, kRetryPhoto = 3 };
int AskSkipRetryCancel(const std::string& message);

// The framed files as the project file last saved knows them are kept until the project is saved
// again, so that No to saving gives them back, fixes and all. `KeepSavedFrame` is called before a
// framed file is written or removed: the first time since the save it keeps the file as it is (a
// second link to it, beside the Resize folder), or notes that there was none. `RestoreSavedFrames`
// puts every kept file back and removes the framed files that were new since; `DropSavedFrames`
// lets go of them once the project is saved. Both take the project's Resize folder.
void KeepSavedFrame(const std::string& framedPath);
void RestoreSavedFrames(const std::string& resizeFolder);
void DropSavedFrames(const std::string& resizeFolder);

// Writes the document's picture to the path; like every picture writer it writes beside the path
// and renames into place, so nothing half written ever carries the framed file's name.
// `jpegQuality` 0 keeps the picture's own depth and quality 100. False leaves the old file as it was.
bool WriteFramedFile(CImageDoc& document, const std::string& path, int format, int jpegQuality = 0);

// The record's thumbnail and sizes from the framed picture; false when none could be made.
bool MakeFramedThumbnail(const CDibImage& image, ProcessedPhoto& record);

// Frames many photos at once: opening, scaling, saving and thumbnails run on worker threads,
// while every engine call is made on the run's own engine thread, one at a time, so the thread
// that drives the run (the only one that calls Next) stays free to answer its window. Photos
// come back in the order they were given.
class FramingRun {
public:
    struct Photo {
        Photo() = default;
        Photo(std::string source, std::string working, std::string framed = {})
            : sourcePath(std::move(source)), workingFile(std::move(working)), framedFile(std::move(framed))
        {
        }
        std::string sourcePath;
        std::string workingFile;
        // The framed file the photo has already, framed anew over whatever is there (Recreate);
        // empty: the run names the framed file and takes up one an earlier run made.
        std::string framedFile;
    };
    struct Outcome {
        std::size_t index = 0;    // position in the list given to Start
        PhotoRecordPtr record;    // null when the photo could not be processed
        int workDone = 0;         // 1 framed now, 0 an earlier framed file taken again
    };

    // The settings are copied. Framed names are kept apart across the photos of their working
    // file list and those given to Start. A framed file already there is taken as it is, unless
    // the settings record it as framed with others (`framedWith`): then it is framed again. `workers` 0 takes one per usable processor.
    // `jpegQuality` 0 saves as the program does (the photo's own depth, quality 100); else
    // JPEGs at that quality.
    FramingRun(const ProjectSettings& settings, unsigned workers = 0, int jpegQuality = 0);
    ~FramingRun();
    FramingRun(const FramingRun&) = delete;
    FramingRun& operator=(const FramingRun&) = delete;

    void Start(std::vector<Photo> photos);
    // The next photo in order; while it is not ready, calls `idle` between short waits. False
    // once every photo came back or after Stop. The status line, set from this thread only,
    // names the photo waited for and then follows its framing steps in order.
    bool Next(Outcome& outcome, const std::function<void()>& idle, FramingStatus* status = nullptr);
    // The photo Next gave last is framed again and comes back from the next Next.
    void Retry();
    // No photo starts any more and none is saved from now on; a save under way completes.
    void Stop();
    // After Stop: the photos whose framed file stands all the same (framed and saved, or an
    // earlier run's taken up, before Stop and not yet given by Next, or saved while it came), in
    // order, each once; waits for the work under way. False when no more are left.
    bool NextSaved(Outcome& outcome);

private:
    struct Job;
    void fill();
    void submit(std::function<void()> work);
    // Makes the photo's record: takes up the framed file of an earlier run when there is one,
    // else opens the working file and frames its pixels up to the engine's part.
    void CreateProcessedPhoto(Job& job);
    void saveAndThumbnail(Job& job);
    void finish(Job& job, bool ok);
    // The engine thread: the engine's part of the earliest photo waiting for it, photo after
    // photo, until the run closes.
    void engineLoop();
    class StepLog;

    ProjectSettings settings_;
    int jpegQuality_;
    unsigned window_;
    CWorkQueue queue_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::size_t next_ = 0;    // the photo Next returns next
    std::size_t started_ = 0; // photos handed to the workers
    std::size_t named_ = SIZE_MAX; // the photo the status line last said was waited for
    bool stopped_ = false;
    bool closing_ = false; // the engine thread ends
    std::thread engine_;   // last: it starts once everything it reads is made
};

} // namespace app
