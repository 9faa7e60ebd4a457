// One photo of the project: its working copy, its source, its thumbnail and its framed file.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app {

struct ProcessedPhoto {
    ProcessedPhoto() = default;
    ProcessedPhoto(const ProcessedPhoto&) = delete;
    ProcessedPhoto& operator=(const ProcessedPhoto&) = delete;
    // The thumbnail goes with the record.
    ~ProcessedPhoto()
    {
        if (thumbnail)
            platform::GlobalFree(thumbnail);
    }

    std::string workingFile;
    int thumbnailQueued = 0;
    platform::HGLOBAL thumbnail = nullptr; // packed DIB
    platform::SIZE imageSize {};
    platform::SIZE thumbnailSize {};
    int framed = 0;
    std::string sourcePath;
    std::string outputPath;
};

// Records are shared: a list holds each one, and so does a thumbnail job still running for it.
using PhotoRecordPtr = std::shared_ptr<ProcessedPhoto>;

// A record for the source photo whose working copy is the working folder joined with the
// source's name; the copy is made unless that file exists already (the same photo added again,
// or a working copy of an earlier run). When another photo of the
// same name but a different source already owns that working name, or a copy lies there that
// is not this photo as it came (left by a photo taken out of the list), the copy gets a free
// name "name (2).ext", "name (3).ext", ... so both photos stay. Null when the working path is a
// folder. A copy that fails still gives the record (its working copy is then missing).
// `owner` gives the source of the list's photo that holds a working path, or nothing.
using WorkingNameOwner = std::function<std::optional<std::string>(const std::string& workingPath)>;
PhotoRecordPtr CreatePhotoRecord(const std::string& sourcePath, const std::string& workFolder,
                                 const WorkingNameOwner& owner = {});
// The same with a stored working path; a missing working copy is copied again from the source.
PhotoRecordPtr CreatePhotoRecordFromLists(const std::string& workingPath, const std::string& sourcePath);

// Operations of TransformPhotoFile.
enum PhotoTransform : int { kMirrorPhoto = 1, kRotatePhotoRight = 2, kRotatePhotoLeft = 3 };
// Mirrors or turns the photo file in place: JPEGs losslessly, other pictures through the
// picture object, saved in their own format and keeping their file times. 1 when done, 0 when
// the file is unchanged.
int TransformPhotoFile(const std::string& path, int operation);

// The thumbnail job's picture: the working copy's type found from its name for this job alone,
// decoded and fitted to the thumbnail box. Null when it cannot be read.
platform::HGLOBAL MakePhotoThumbnail(const std::string& path, platform::SIZE* imageSize, platform::SIZE* thumbnailSize);

// Copies the file over the target through a temporary beside it; false leaves the target as it was.
bool CopyFileReplacing(const std::string& source, const std::string& target);

} // namespace app
