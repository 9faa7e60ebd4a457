// The main program's PNG files over the shared codec (platform/png.h).
#include "app/imagefiles/PngFile.h"

#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "app/image/PackedDib.h"
#include "platform/png.h"

#include <memory>

namespace app {

namespace {

// Decodes straight into the picture's rows, which start unfilled: the codec writes every byte.
class PictureSink : public platform::PngPixelSink {
public:
    bool CreatePicture(int width, int height, bool alpha) override
    {
        image_ = std::make_unique<CDibImage>();
        return image_->CreateForWriting(width, height, 24) && (!alpha || image_->CreateAlpha(255));
    }
    std::uint8_t* ColorRow(int y) override { return image_->GetPixelAddress(0, y); }
    std::uint8_t* AlphaRow(int y) override { return image_->GetAlphaPtr(0, y); }
    CDibImage* Take() { return image_.release(); }

private:
    std::unique_ptr<CDibImage> image_;
};

} // namespace

CDibImage* ReadPngFile(const std::string& path, int* interlaced, platform::COLORREF* transparentColor, int* sourceDepth,
    ImageDocument* document)
{
    if (transparentColor)
        *transparentColor = platform::COLORREF(-1);
    PictureSink sink;
    platform::PngFileFacts facts;
    if (!platform::ReadPngPicture(path, sink, facts)) {
        if (facts.outOfMemory)
            ShowLowMemoryMessage();
        return nullptr;
    }
    if (document && facts.hasDensity)
        document->m_resolutionX = document->m_resolutionY = facts.DotsPerInch();
    facts.Report(interlaced, transparentColor, sourceDepth);
    return sink.Take();
}

int WritePngFile(const std::string& path, platform::HGLOBAL dib, const std::uint8_t* alpha, int interlace,
    int transparency, platform::COLORREF transparentColor, ImageDocument* document)
{
    // A document that knows no density (a photo without one starts at 0) declares none: a pHYs
    // chunk of 0 pixels a metre would give every reader a resolution of 0.
    const int density = document && document->m_resolutionX > 0 ? document->m_resolutionX : -1;
    return platform::WritePngPicture(path, dib, alpha, interlace, transparency, transparentColor, density);
}

} // namespace app
