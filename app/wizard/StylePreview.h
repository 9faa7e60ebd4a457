// The sample of the Layout and Style page: the project's first photo, shrunk once to the sample
// area, framed on every change with the settings scaled down to that area.
#pragma once

#include "app/shell/projectsettings.h"
#include "platform/gdi.h"

#include <memory>
#include <string>

namespace app {

class CImageDoc;

// How much the frame resolution is larger than a (viewWidth x viewHeight) view; 1 when it fits.
float PreviewScaleFactor(const ProjectSettings& current, int viewWidth, int viewHeight);
// The built-in record with the size and style of the current one, every size divided by the factor.
ProjectSettings PreviewSettings(const ProjectSettings& current, float factor);
// Where a framed sample of that size goes in the placed rectangle: centred in each direction the
// rectangle is larger in, at its top or left edge where the picture is larger.
platform::RECT PlacePreview(const platform::RECT& placed, int imageWidth, int imageHeight);

class StyleSample {
public:
    StyleSample();
    ~StyleSample();
    StyleSample(const StyleSample&) = delete;
    StyleSample& operator=(const StyleSample&) = delete;

    // Holds the first photo of the list (each entry ends with '|'), shrunk to fit inside the
    // area; the one already held for the same area stays. 1 when a sample is held, 0 otherwise.
    int LoadSample(const std::string& workingFileList, int areaWidth, int areaHeight);
    bool HasSample() const { return document_ != nullptr; }
    const std::string& path() const { return path_; }
    const CImageDoc* document() const { return document_.get(); }

    enum RenderResult { kNoSample, kNoCopy, kFramingFailed, kFramed };
    // Frames a copy of the sample with the settings scaled for the view; on kFramed the framed
    // picture is in `framed`. The held sample itself never changes.
    RenderResult Render(const ProjectSettings& current, int viewWidth, int viewHeight,
                        std::unique_ptr<CImageDoc>& framed) const;

private:
    // What tells the file held from another one put in its place under the same name: a photo
    // turned or reverted on Add Photos is replaced keeping its modification time.
    struct FileStamp {
        unsigned long long device = 0, inode = 0, size = 0, changeSeconds = 0, changeNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const std::string& path);

    std::string path_;
    FileStamp stamp_;
    // The photo's own size before it was shrunk for the area.
    platform::SIZE photoSize_ {};
    int areaWidth_ = 0;
    int areaHeight_ = 0;
    std::unique_ptr<CImageDoc> document_;
};

} // namespace app
