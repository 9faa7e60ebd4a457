// Photo records, their working copies and the in-place turns and mirrors of the Add Photos step.
#include "app/wizard/ProcessedPhoto.h"

#include "app/base/AppGlobals.h"
#include "app/document/CImageDoc.h"
#include "app/document/JpegTransform.h"
#include "app/image/CDibImage.h"
#include "app/image/FileTypeTable.h"
#include "app/image/paths.h"
#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr FileTypeCode kJpegType = 203;

// Gives the replacement the file times of the file it replaces, then renames it over that file.
bool replaceKeepingTimes(const std::string& replacement, const std::string& path)
{
    std::error_code error;
    const auto written = fs::last_write_time(path, error);
    if (!error)
        fs::last_write_time(replacement, written, error);
    fs::rename(replacement, path, error);
    if (error) {
        fs::remove(replacement, error);
        return false;
    }
    return true;
}

bool sameContents(const std::string& a, const std::string& b)
{
    std::error_code error;
    const auto size = fs::file_size(a, error);
    if (error || size != fs::file_size(b, error) || error)
        return false;
    const std::optional<std::string> first = platform::ReadFileBytes(a);
    return first && first == platform::ReadFileBytes(b);
}

PhotoRecordPtr makeRecord(const std::string& workingPath, const std::string& sourcePath)
{
    const PathType type = GetPathType(workingPath);
    if (type == kPathFolder)
        return nullptr;
    auto record = std::make_shared<ProcessedPhoto>();
    record->workingFile = workingPath;
    record->sourcePath = sourcePath;
    // A copy that fails leaves the record without its working copy; it then shows no
    // thumbnail, and Revert tries the copy again.
    if (type == kPathMissing)
        CopyFileReplacing(sourcePath, workingPath);
    return record;
}

} // namespace

platform::HGLOBAL MakePhotoThumbnail(const std::string& path, platform::SIZE* imageSize, platform::SIZE* thumbnailSize)
{
    // Ten jobs run at once: each finds its own type rather than through the shared current type.
    return CreateThumbnailImage(path, nullptr, FindFileTypeCode(path), imageSize, thumbnailSize);
}

bool CopyFileReplacing(const std::string& source, const std::string& target)
{
    std::optional<std::string> bytes = platform::ReadFileBytes(source);
    if (!bytes || !platform::WriteFileReplacing(target, *bytes))
        return false;
    std::error_code error;
    const auto written = fs::last_write_time(source, error);
    if (!error)
        fs::last_write_time(target, written, error);
    return true;
}

PhotoRecordPtr CreatePhotoRecord(const std::string& sourcePath, const std::string& workFolder,
                                 const WorkingNameOwner& owner)
{
    const std::string name = FindFileName(sourcePath);
    if (name.empty())
        return nullptr;
    std::string working = JoinPath(workFolder, name);
    // A working name that a photo from another folder holds already gets a number, so that
    // the two photos keep two working copies. So does a name whose copy is left over from
    // another photo taken out of the list: taking it up would show that photo (and its framed
    // file) in place of the one being added. A copy left over from this very photo, as it
    // came, is taken up again, so that adding it back does not give it a numbered name.
    if (owner) {
        for (int n = 2; n < 10000; ++n) {
            std::optional<std::string> holder = owner(working);
            if (holder ? *holder == sourcePath
                       : GetPathType(working) == kPathMissing || sameContents(working, sourcePath))
                break;
            working = JoinPath(workFolder, NumberedFileName(name, n));
        }
    }
    return makeRecord(working, sourcePath);
}

PhotoRecordPtr CreatePhotoRecordFromLists(const std::string& workingPath, const std::string& sourcePath)
{
    return makeRecord(workingPath, sourcePath);
}

int TransformPhotoFile(const std::string& path, int operation)
{
    if (operation < kMirrorPhoto || operation > kRotatePhotoLeft)
        return 0;
    const FileTypeCode type = FindFileTypeCode(path);
    const std::string temporary = path + "!";
    if (type == kJpegType) {
        if (!ReadJpegHeader(path))
            return 0;
        static constexpr int kCodes[] = {0, kJpegFlipHorizontal, kJpegRotate90, kJpegRotate270};
        const JpegInfo& info = LastJpegInfo();
        // The user turns the photo as it is shown, upright by its orientation; the transform
        // writes no Exif segment, so the turn that the orientation asked for is made here as
        // well and never again.
        const int transform = ComposeJpegTransforms(UprightTransform(info.orientation), kCodes[operation]);
        if (!JpegTransformFile(path, temporary, 0, 0, 0, 0, transform, false, 0, 0, true, false,
                               info.progressive != 0, false))
            return 0;
        return replaceKeepingTimes(temporary, path) ? 1 : 0;
    }
    CImageDoc document;
    CDibImage* image = document.GetImage();
    if (!image->LoadFile(path, std::uint16_t(type), 1))
        return 0;
    bool done = false;
    switch (operation) {
    case kMirrorPhoto: done = image->FlipHorizontal(nullptr) != 0; break;
    case kRotatePhotoRight: done = image->RotateRight(0) != nullptr; break;
    case kRotatePhotoLeft: done = image->RotateLeft(0) != nullptr; break;
    }
    if (!done || !image->SaveKeepingSourceFormat(temporary, SaveFormatForFileType(path, type))) {
        std::error_code error;
        fs::remove(temporary, error);
        return 0;
    }
    return replaceKeepingTimes(temporary, path) ? 1 : 0;
}

} // namespace app
