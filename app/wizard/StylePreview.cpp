// The style page's sample, framed by the one framing pipeline.
#include "app/wizard/StylePreview.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/DibResample.h"
#include "app/image/FileTypeTable.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/Patterns.h"
#include "app/wizard/FramePipeline.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace app {

float PreviewScaleFactor(const ProjectSettings& current, int viewWidth, int viewHeight)
{
    const int W = current.resolutionX;
    const int H = current.resolutionY;
    if (viewWidth <= 0 || viewHeight <= 0 || !(viewWidth < W || viewHeight < H))
        return 1.0f;
    int width = 0;
    int height = 0;
    return FitSizeInFrame(W, H, viewWidth, viewHeight, width, height);
}

ProjectSettings PreviewSettings(const ProjectSettings& current, float factor)
{
    ProjectSettings scaled;
    ResetProjectSettings(scaled, g_currentPatternIndex);
    CopyProjectSettings(current, scaled, true, true, false, false, false);
    if (factor != 0.0f && factor != 1.0f)
        ScaleProjectSettings(scaled, factor);
    return scaled;
}

platform::RECT PlacePreview(const platform::RECT& placed, int imageWidth, int imageHeight)
{
    const int dx = std::max(0, (placed.right - placed.left - imageWidth) / 2);
    const int dy = std::max(0, (placed.bottom - placed.top - imageHeight) / 2);
    const int left = placed.left + dx;
    const int top = placed.top + dy;
    return { left, top, left + imageWidth, top + imageHeight };
}

StyleSample::FileStamp StyleSample::stampOf(const std::string& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return { static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
        static_cast<unsigned long long>(info.st_size), static_cast<unsigned long long>(info.st_ctim.tv_sec),
        static_cast<unsigned long long>(info.st_ctim.tv_nsec) };
}

StyleSample::StyleSample() = default;
StyleSample::~StyleSample() = default;

int StyleSample::LoadSample(const std::string& workingFileList, int areaWidth, int areaHeight)
{
    const std::size_t bar = workingFileList.find('|');
    if (bar == std::string::npos)
        return 0;
    const std::string first = workingFileList.substr(0, bar);
    // A sample shrunk for another area would be framed blurred (a larger area) or wastefully;
    // one whose file was replaced since (turned, reverted) shows the photo as it was.
    const FileStamp stamp = stampOf(first);
    if (!path_.empty() && path_ == first && document_ && areaWidth == areaWidth_ && areaHeight == areaHeight_
        && stamp == stamp_)
        return 1;
    // Reading and shrinking a whole photo keeps the window waiting.
    const platform::WaitCursor wait;
    if (document_)
        document_->DeleteContents();
    document_.reset();
    path_ = first;
    stamp_ = stamp;
    areaWidth_ = areaWidth;
    areaHeight_ = areaHeight;

    auto document = std::make_unique<CImageDoc>();
    LookupFileTypeByExtension(first);
    if (!document->OnOpenDocument(first, 1))
        return 0;
    CDibImage& image = *document->GetImage();
    const platform::SIZE size = image.GetSize();
    photoSize_ = size;
    const int width = areaWidth - 4;
    const int height = areaHeight - 4;
    if (width <= 0 || height <= 0)
        return 0;
    if (size.cx > width || size.cy > height) {
        int fittedWidth = 0;
        int fittedHeight = 0;
        FitSizeInFrame(size.cx, size.cy, width, height, fittedWidth, fittedHeight);
        if (fittedWidth <= 0 || fittedHeight <= 0 || !ScalePhoto(image, fittedWidth, fittedHeight))
            return 0;
    }
    document_ = std::move(document);
    return 1;
}

StyleSample::RenderResult StyleSample::Render(const ProjectSettings& current, int viewWidth, int viewHeight,
                                              std::unique_ptr<CImageDoc>& framed) const
{
    if (!document_)
        return kNoSample;
    // The framing may read and scale a whole background picture.
    const platform::WaitCursor wait;
    const float factor = PreviewScaleFactor(current, viewWidth, viewHeight);
    ProjectSettings settings = PreviewSettings(current, factor);
    auto copy = std::make_unique<CImageDoc>();
    platform::HGLOBAL dib = DuplicateDib(document_->GetImage()->GetHandle());
    if (!dib)
        return kNoCopy;
    if (!copy->GetImage()->Attach(dib)) {
        platform::GlobalFree(dib);
        return kNoCopy;
    }
    // The framing shows the mat through a transparent photo; without its alpha the copy's clear
    // parts would be framed as the black the shrinking left under them.
    const CDibImage& shrunk = *document_->GetImage();
    if (shrunk.HasAlpha() && shrunk.GetAlphaSize() > 0) {
        auto* plane = static_cast<std::uint8_t*>(std::malloc(std::size_t(shrunk.GetAlphaSize())));
        if (!plane)
            return kNoCopy;
        std::memcpy(plane, shrunk.GetAlphaBuffer(), std::size_t(shrunk.GetAlphaSize()));
        copy->GetImage()->SetAlpha(plane, shrunk.GetAlphaSize());
    }
    // A picture size of 0 frames the photo at its own size, which on a mat smaller than the photo
    // shows a part of it. The sample shows that part too: its copy stands for the whole photo at
    // the scale of every other size, and the picture size is that size.
    if (current.layoutType == kLayoutPictureFrame && (current.pictureX == 0 || current.pictureY == 0)
        && current.resolutionX != 0 && current.resolutionY != 0 && photoSize_.cx > 0 && photoSize_.cy > 0) {
        const float divisor = factor > 0.0f ? factor : 1.0f;
        const int width = std::max(1, static_cast<int>(static_cast<float>(photoSize_.cx) / divisor));
        const int height = std::max(1, static_cast<int>(static_cast<float>(photoSize_.cy) / divisor));
        settings.pictureX = width;
        settings.pictureY = height;
        const platform::SIZE held = copy->GetImage()->GetSize();
        if ((held.cx != width || held.cy != height) && !ScalePhoto(*copy->GetImage(), width, height))
            return kNoCopy;
    }
    if (!FramePhoto(settings, *copy, nullptr))
        return kFramingFailed;
    framed = std::move(copy);
    return kFramed;
}

} // namespace app
