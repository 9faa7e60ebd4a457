// The engine's JPEG entry points over the shared codec.
#include "engine/core/JpegFile.h"

#include "engine/core/Dib.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/SaveImage.h"
#include "engine/core/Services.h"
#include "platform/gdi.h"
#include "platform/jpeg.h"

#include <cstring>

namespace engine {

namespace {

// Connects the engine's DIBs, documents and settings to the platform JPEG codec, which does the
// coding itself. Reading either yields a DIB and the stream's progressive flag, or runs over the
// header alone and leaves markers and resolution with the document. Writing first checks or
// converts the pixel format, then collects markers in a plan and passes it to the codec with the
// options. Document data is reached through the installed DocumentServices, so without them the
// files are still read and written, only without stored blocks.
platform::NamedBlockStore* BlocksOf(CImageDoc* document)
{
    DocumentServices* services = GetDocumentServices();
    return document && services ? services->DataBlocks(document) : nullptr;
}

// The exact header size is part of the test, so a 24-bit DIB with a longer header is refused as
// well.
bool IsPlain24(HGLOBAL image)
{
    BITMAPINFOHEADER header {};
    return image && GetDibInfoHeader(image, &header) && header.biSize == sizeof(BITMAPINFOHEADER)
        && header.biBitCount == 24 && header.biCompression == platform::BI_RGB;
}

} // namespace

std::unique_ptr<NamedDataBlock> NewNamedDataBlock(
    const char* name, std::uint8_t flags, std::uint32_t size, const void* bytes, int kind)
{
    if (!name)
        return nullptr;
    // Any kind other than kBlockMarker is stored as plain bytes.
    if (kind != kBlockMarker)
        return platform::NewMetadataBlock(name, flags, size ? bytes : nullptr, size);
    TaggedBytes marker { name, {} };
    // A marker with a size but null bytes is still created, with empty contents.
    if (size && bytes)
        marker.bytes.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
    return platform::NewMetadataBlock(name, flags, std::move(marker));
}

std::unique_ptr<NamedDataBlock> NewNamedDataBlock(const char* name, std::uint8_t flags, TaggedBytes marker)
{
    return platform::NewMetadataBlock(name, flags, std::move(marker));
}

HGLOBAL ReadJpegFromFile(const std::string& path, int* progressive)
{
    platform::JpegStreamFacts facts;
    HGLOBAL dib = platform::DecodeJpegFile(path, &facts, nullptr);
    // On failure the caller's variable keeps its old value.
    if (dib && progressive)
        *progressive = facts.progressive;
    return dib;
}

HGLOBAL DecodeJpegMemory(const std::uint8_t* bytes, std::size_t count)
{
    platform::JpegStreamFacts facts;
    HGLOBAL dib = platform::DecodeJpegBytes(bytes, count, &facts, nullptr);
    // The flag goes to the shared settings, so a later successful decode overwrites it and a
    // failed one leaves it alone.
    if (dib)
        GetEngineSettings().progressive = facts.progressive;
    return dib;
}

int EncodeJpegMemory(HGLOBAL image, int quality, int progressive, std::vector<std::uint8_t>& out)
{
    if (!IsPlain24(image))
        return 0;
    std::string bytes;
    // The three zeros are density unit, horizontal and vertical density, so no resolution is
    // passed on. `out` is replaced only after success.
    if (!platform::EncodeJpegBytes(image, { quality, progressive, 0, 0, 0 }, {}, bytes))
        return 0;
    out.assign(bytes.begin(), bytes.end());
    return 1;
}

int ReadJpegMarkers(const std::string& path, CImageDoc* document)
{
    platform::JpegStreamFacts facts;
    if (!platform::ReadJpegHeaderFile(path, BlocksOf(document), &facts))
        return 0;
    DocumentServices* services = GetDocumentServices();
    // A JFIF density unit of 0 gives only a pixel aspect ratio, so the document's resolution is
    // left untouched.
    if (document && services && facts.sawJfif && facts.densityUnit != 0) {
        // The horizontal density stands for both directions.
        int dpi = facts.densityUnit == 2 ? static_cast<int>(facts.densityX * 2.54) : facts.densityX;
        services->SetResolution(document, dpi, dpi);
    }
    return 1;
}

int WriteJpegWithMarkers(const std::string& path, HGLOBAL image, int quality, int progressive, CImageDoc* document,
    int keepApp2, int optimizeCoding)
{
    if (!image)
        return 0;
    // The encoder takes 24-bit rows or 8-bit rows through their colour table; other depths go
    // through 24 bits first.
    HGLOBAL converted = nullptr;
    const unsigned bits = GetDibBitCount(image);
    // Compressed images are converted too, even at 8 or 24 bits.
    if ((bits != 24 && bits != 8) || GetDibCompression(image) != platform::BI_RGB) {
        converted = ConvertDibDepth(image, platform::BI_RGB, 24, 0, kPaletteOptimized, 0, nullptr);
        if (!converted)
            return 0;
    }
    platform::JpegMarkerPlan plan;
    platform::JpegEncodeOptions options { quality, progressive, 0, 0, 0, optimizeCoding };
    if (document) {
        int x = 0, y = 0;
        if (DocumentServices* services = GetDocumentServices())
            services->GetResolution(document, x, y);
        // Unit 1 marks the document's two values as dots per inch.
        options.densityUnit = 1;
        options.densityX = x;
        options.densityY = y;
        if (platform::NamedBlockStore* blocks = BlocksOf(document))
            plan.AddStoredBlocks(*blocks, keepApp2 != 0);
    }
    int result = platform::EncodeJpegFile(converted ? converted : image, path, options, plan);
    // Only the temporary copy is released; the caller's image stays the caller's.
    if (converted)
        platform::GlobalFree(converted);
    return result;
}

int WriteJpegToFile(HGLOBAL image, const std::string& path, int quality, int progressive, const char* comment,
    int horizontalResolution, int verticalResolution, int optimizeCoding)
{
    if (!IsPlain24(image))
        return 0;
    platform::JpegMarkerPlan plan;
    if (comment)
        plan.AddComment(reinterpret_cast<const std::uint8_t*>(comment), std::strlen(comment));
    // With either value zero the unit becomes 0, so 300 by 0 is not written as dots per inch.
    const bool density = horizontalResolution != 0 && verticalResolution != 0;
    return platform::EncodeJpegFile(image, path,
        { quality, progressive, density ? 1 : 0, horizontalResolution, verticalResolution, optimizeCoding }, plan);
}

} // namespace engine
