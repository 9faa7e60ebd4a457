// The engine's PNG entry points over the shared codec.
#include "engine/core/PngFile.h"

#include "engine/core/DibImage.h"
#include "engine/core/Services.h"
#include "platform/png.h"

#include <functional>
#include <memory>

namespace engine {

namespace {

// Reads PNG files into 24-bit engine images and passes DIBs on to be written, leaving the coding
// to the platform codec. For a read the codec gets an ImageSink, which creates the image and then
// gives out the addresses of its rows. The readers take the image from the sink after success; on
// an earlier return the sink still owns it and frees it. The two public thumbnail readers differ
// in the kind of stop flag they wrap.
class ImageSink : public platform::PngPixelSink {
public:
    bool CreatePicture(int width, int height, bool alpha) override
    {
        image_ = std::make_unique<CDibImage>();
        // Alpha starts opaque at 255.
        if (!image_->Create(width, height, 24) || (alpha && !image_->CreateAlpha(255)))
            return false;
        width_ = width;
        return true;
    }
    std::uint8_t* ColorRow(int y) override { return image_->GetPixelAddress(0, y); }
    // Alpha rows are packed without padding: in a picture 100 wide, row 3 starts at byte 300.
    std::uint8_t* AlphaRow(int y) override { return image_->alpha + std::size_t(y) * std::size_t(width_); }
    // ReadPngFile leaves the function empty, which means no stop.
    bool Stopped() const override { return stopped && stopped(); }
    CDibImage* Take() { return image_.release(); }

    std::function<bool()> stopped;

private:
    std::unique_ptr<CDibImage> image_;
    int width_ = 0;
};

} // namespace

CDibImage* ReadPngFile(const std::string& path, int* interlace, platform::COLORREF* transparentColor,
    int* sourceDepth, CImageDoc* document)
{
    // Set before the read, so a failed one also leaves -1 here.
    if (transparentColor)
        *transparentColor = platform::COLORREF(-1);
    ImageSink sink;
    platform::PngFileFacts facts;
    if (!platform::ReadPngPicture(path, sink, facts))
        return nullptr;
    DocumentServices* services = GetDocumentServices();
    // Only a density in metres has a resolution to give.
    if (document && services && facts.hasDensity && facts.pixelsPerMetre)
        services->SetResolution(document, facts.DotsPerInch(), facts.DotsPerInch());
    facts.Report(interlace, transparentColor, sourceDepth);
    return sink.Take();
}

namespace {

// A stop asked for while the file is read ends it at the next row.
HGLOBAL readPngThumbnail(
    const std::string& path, COLORREF* colour, int* interlace, int* transparency, const std::function<bool()>& stopped)
{
    if (colour)
        *colour = COLORREF(-1);
    if (stopped())
        return nullptr;
    ImageSink sink;
    sink.stopped = stopped;
    platform::PngFileFacts facts;
    // Asked once more because a stop may come after the last row.
    if (!platform::ReadPngPicture(path, sink, facts) || stopped())
        return nullptr;
    constexpr int kRgb = 2, kPalette = 3;
    // Tested after decoding, since the colour type is known from the facts the read fills in.
    if (facts.fileColorType != kRgb && facts.fileColorType != kPalette)
        return nullptr;
    std::unique_ptr<CDibImage> image(sink.Take());
    // Palette entries made clear show the background colour when the file names one.
    if (facts.fileColorType == kPalette && image->alpha && facts.backgroundColor != COLORREF(-1))
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                if (image->GetAlpha(x, y) == 0)
                    image->SetPixelRGB(x, y, facts.backgroundColor);
    // A transparent colour counts for RGB files alone; backgroundColor is itself -1 when the file
    // names none.
    if (colour)
        *colour = facts.fileColorType == kRgb && facts.trnsColor != COLORREF(-1) ? facts.trnsColor
                                                                               : facts.backgroundColor;
    if (interlace)
        *interlace = facts.interlaced ? 1 : 0;
    if (transparency)
        *transparency = facts.hasTransparency ? 1 : 0;
    // The handle is taken out before the unique_ptr deletes the image object, and passes to the
    // caller.
    return image->Detach();
}

} // namespace

HGLOBAL ReadPngThumbnail(const std::string& path, COLORREF* colour, int* interlace, int* transparency, const int* stop)
{
    // A null pointer means the read cannot be stopped.
    return readPngThumbnail(path, colour, interlace, transparency, [stop] { return stop && *stop == 0; });
}

HGLOBAL ReadPngThumbnail(
    const std::string& path, COLORREF* colour, int* interlace, int* transparency, const std::atomic<std::int32_t>& stop)
{
    // Loaded anew at each call, so another thread can clear the flag during the read.
    return readPngThumbnail(path, colour, interlace, transparency, [&stop] { return stop.load() == 0; });
}

int WritePngFile(const std::string& path, platform::HGLOBAL image, const std::uint8_t* alpha, int interlace,
    int transparency, platform::COLORREF transparentColor, CImageDoc* document)
{
    // The codec gets -1 without a document, and 0 when there is a document but no services to ask.
    int x = -1, y = 0;
    if (document) {
        x = 0;
        if (DocumentServices* services = GetDocumentServices())
            services->GetResolution(document, x, y);
    }
    return platform::WritePngPicture(path, image, alpha, interlace, transparency, transparentColor, x);
}

} // namespace engine
