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
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace app {

class CDibImage;
class CImageDoc;

// The save format of a framed file of that name.
int GetOutputFileType(const std::string& path);
// The path cut before its last '.' (when its name has one) with the extension (dot included) after it.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
// Where the photo's framed file goes and in which format: its source's name in the Resize
// folder, made a ".jpg" when it is written as JPEG.
struct FramedTarget {
    std::string path;
    int format = 0;
};
FramedTarget FramedFileFor(const ProjectSettings& settings, const std::string& sourcePath);

// Answers of AskSkipRetryCancel.
enum SkipRetryCancel : int { kSkipPhoto = 0, kSkipAllPhotos = 1, kCancelRun = 2, kRetryPhoto = 3 };
int AskSkipRetryCancel(const std::string& message);

// Writes the document's picture to the path; like every picture writer it writes beside the path
// and renames into place, so nothing half written ever carries the framed file's name.
// `jpegQuality` 0 keeps the picture's own depth and quality 100. False leaves the old file as it was.
bool WriteFramedFile(CImageDoc& document, const std::string& path, int format, int jpegQuality = 0);

// The record's thumbnail and sizes from the framed picture; false when none could be made.
bool MakeFramedThumbnail(const CDibImage& image, ProcessedPhoto& record);

// Frames the working file into the output path and makes the thumbnail; 1 when the record got
// its thumbnail. The file is written beside its place and renamed into it, so a failed save
// leaves no part of a picture there.
int ProcessOnePhoto(const std::string& workingFile, const std::string& outputPath, const ProjectSettings& settings,
    ProcessedPhoto& record, FramingStatus* status);

// Frames many photos at once: opening, scaling, saving and thumbnails run on worker threads,
// while every engine call is made on the thread that drives the run (the only one that calls
// Next), one at a time. Photos come back in the order they were given.
class FramingRun {
public:
    struct Photo {
        std::string sourcePath;
        std::string workingFile;
    };
    struct Outcome {
        std::size_t index = 0;    // position in the list given to Start
        PhotoRecordPtr record;    // null when the photo could not be processed
        int workDone = 0;         // 1 framed now, 0 an earlier framed file taken again
    };

    // The settings are copied. `workers` 0 takes one per usable processor. `jpegQuality` 0
    // saves as the program does (the photo's own depth, quality 100); else JPEGs at that quality.
    FramingRun(const ProjectSettings& settings, unsigned workers = 0, int jpegQuality = 0);
    ~FramingRun();
    FramingRun(const FramingRun&) = delete;
    FramingRun& operator=(const FramingRun&) = delete;

    void Start(std::vector<Photo> photos);
    // The next photo in order; while it is not ready, makes the engine calls of photos that wait
    // for them and calls `idle` between waits. False once every photo came back or after Stop.
    bool Next(Outcome& outcome, const std::function<void()>& idle, FramingStatus* status = nullptr);
    // The photo Next gave last is framed again and comes back from the next Next.
    void Retry();
    // No photo starts any more and none is saved from now on; a save under way completes.
    void Stop();

private:
    struct Job;
    void fill();
    void submit(std::function<void()> work);
    void openAndScale(Job& job);
    void saveAndThumbnail(Job& job);
    void finish(Job& job, bool ok);

    ProjectSettings settings_;
    int jpegQuality_;
    unsigned window_;
    CWorkQueue queue_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::size_t next_ = 0;    // the photo Next returns next
    std::size_t started_ = 0; // photos handed to the workers
    bool stopped_ = false;
};

} // namespace app
