// The engine's PNG entry points over the shared codec.
#include "engine/core/PngFile.h"

#include "engine/core/DibImage.h"
#include "engine/core/Services.h"
#include "platform/png.h"

#include <memory>

namespace engine {

namespace {

class ImageSink : public platform::PngPixelSink {
public:
    bool CreatePicture(int width, int height, bool alpha) override
    {
        image_ = std::make_unique<CDibImage>();
        if (!image_->Create(width, height, 24) || (alpha && !image_->CreateAlpha(255)))
            return false;
        width_ = width;
        return true;
    }
    std::uint8_t* ColorRow(int y) override { return image_->GetPixelAddress(0, y); }
    std::uint8_t* AlphaRow(int y) override { return image_->alpha + std::size_t(y) * std::size_t(width_); }
    CDibImage* Take() { return image_.release(); }

private:
    std::unique_ptr<CDibImage> image_;
    int width_ = 0;
};

} // namespace

CDibImage* ReadPngFile(const std::string& path, int* interlace, platform::COLORREF* transparentColor,
    int* sourceDepth, CImageDoc* document)
{
    if (transparentColor)
        *transparentColor = platform::COLORREF(-1);
    ImageSink sink;
    platform::PngFileFacts facts;
    if (!platform::ReadPngPicture(path, sink, facts))
        return nullptr;
    DocumentServices* services = GetDocumentServices();
    if (document && services && facts.hasDensity && facts.pixelsPerMetre) {
        const int dpi = static_cast<int>(facts.pixelsPerMetre * 0.0254);
        services->SetResolution(document, dpi, dpi);
    }
    if (interlace && facts.interlaced)
        *interlace = 1;
    if (transparentColor)
        *transparentColor = facts.transparentColor;
    if (sourceDepth)
        *sourceDepth = facts.sourceDepth;
    return sink.Take();
}

int WritePngFile(const std::string& path, platform::HGLOBAL image, const std::uint8_t* alpha, int interlace,
    int transparency, platform::COLORREF transparentColor, CImageDoc* document)
{
    platform::PngWriteOptions options;
    options.interlace = interlace;
    options.transparency = transparency;
    options.transparentColor = transparentColor;
    if (document) {
        int x = 0, y = 0;
        if (DocumentServices* services = GetDocumentServices())
            services->GetResolution(document, x, y);
        options.density = true;
        options.dotsPerInch = x;
    }
    return platform::WritePngPicture(path, image, alpha, options);
}

} // namespace engine
