// The main program's JPEG entry points over the shared codec (platform/jpeg.h): the memory
// message, the record of the last header, and the photo document's blocks.
#include "app/imagefiles/JpegFile.h"

#include "app/base/AppGlobals.h"
#include "app/image/ImageDocument.h"
#include "app/image/PackedDib.h"
#include "platform/files.h"
#include "platform/jpeg.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

namespace app {

namespace {

constexpr char kMemoryLowText[] = "Computer memory is low. Try to close the program and run it again later";

// Shown once until the next DIB allocation succeeds.
std::atomic<bool> g_memoryLowShown { false };

void StoreJpegInfo(const platform::JpegStreamFacts& facts)
{
    JpegInfo& info = LastJpegInfo();
    info.width = facts.width;
    info.height = facts.height;
    info.progressive = facts.progressive;
    info.orientation = facts.orientation;
}

// The photo document as the codec's block store.
class DocumentBlocks : public platform::NamedBlockStore {
public:
    explicit DocumentBlocks(ImageDocument* document) : document_(document) {}
    void AddBlock(std::unique_ptr<NamedDataBlock> block) override
    {
        if (document_)
            document_->AddMetadataBlock(std::move(block));
    }
    NamedDataBlock* FindBlock(std::string_view name) const override
    {
        return document_ ? document_->FindMetadataBlock(name) : nullptr;
    }

private:
    ImageDocument* document_;
};

// A JFIF density that names a unit becomes the document's resolution in dots per inch; one
// without a unit gives only the pixels' aspect and leaves the resolution as it was.
void TakeJfifDensity(const platform::JpegStreamFacts& facts, ImageDocument* document)
{
    if (!document || !facts.sawJfif || facts.densityUnit == 0)
        return;
    double scale = facts.densityUnit == 2 ? 2.54 : 1.0; // dots per centimetre, else per inch
    document->m_resolutionX = static_cast<int>(facts.densityX * scale);
    document->m_resolutionY = static_cast<int>(facts.densityY * scale);
}

// The density a photo declares: its JFIF density with a unit, else the resolution its camera
// recorded in the Exif segment.
void TakeSourceDensity(const platform::JpegStreamFacts& facts, ImageDocument* document)
{
    if (!document)
        return;
    if (facts.sawJfif && facts.densityUnit != 0) {
        TakeJfifDensity(facts, document);
    } else if (facts.exifDpiX >= 1 && facts.exifDpiY >= 1 && facts.exifDpiX < 65536 && facts.exifDpiY < 65536) {
        document->m_resolutionX = static_cast<int>(std::lround(facts.exifDpiX));
        document->m_resolutionY = static_cast<int>(std::lround(facts.exifDpiY));
    }
}

// The density a written file declares: the resolution in dots per inch when both values are
// known, otherwise no unit at all (the library then writes an aspect of 1:1). A JFIF density
// of 0 is not allowed, and a larger one than its 16 bits hold is kept at their top.
platform::JpegEncodeOptions EncodeOptions(int quality, int progressive, int densityX, int densityY)
{
    if (densityX <= 0 || densityY <= 0)
        return { quality, progressive, 0, 0, 0 };
    return { quality, progressive, 1, std::min(densityX, 0xFFFF), std::min(densityY, 0xFFFF) };
}

} // namespace

// The low-memory message is shown once until a decode succeeds again.
static platform::HGLOBAL FinishDecode(platform::HGLOBAL dib, bool allocationFailed,
    const platform::JpegStreamFacts& facts, int* progressive, int* orientation = nullptr)
{
    if (!dib) {
        if (allocationFailed && !g_memoryLowShown.exchange(true))
            platform::MessageBox(kMemoryLowText, {}, platform::MB_OK);
        return nullptr;
    }
    g_memoryLowShown = false;
    if (progressive)
        *progressive = facts.progressive;
    if (orientation)
        *orientation = facts.orientation;
    return dib;
}

platform::HGLOBAL ReadJpegFile(const std::string& path, int* progressive, int* orientation, ImageDocument* document)
{
    platform::JpegStreamFacts facts;
    bool allocationFailed = false;
    platform::HGLOBAL dib = platform::DecodeJpegFile(path, &facts, &allocationFailed);
    if (dib)
        TakeSourceDensity(facts, document);
    return FinishDecode(dib, allocationFailed, facts, progressive, orientation);
}

platform::HGLOBAL ReadJpegBytes(const std::uint8_t* data, std::size_t length, int* progressive)
{
    platform::JpegStreamFacts facts;
    bool allocationFailed = false;
    platform::HGLOBAL dib = platform::DecodeJpegBytes(data, length, &facts, &allocationFailed);
    return FinishDecode(dib, allocationFailed, facts, progressive);
}

platform::HGLOBAL DecodeJpegMemory(const std::uint8_t* data, std::size_t length)
{
    platform::JpegStreamFacts facts;
    platform::HGLOBAL dib = platform::DecodeJpegBytes(data, length, &facts, nullptr);
    if (dib)
        StoreJpegInfo(facts);
    return dib;
}

bool ReadJpegHeader(const std::string& path)
{
    platform::JpegStreamFacts facts;
    if (!platform::ReadJpegHeaderFile(path, nullptr, &facts))
        return false;
    StoreJpegInfo(facts);
    return true;
}

bool ReadJpegMarkers(const std::string& path, ImageDocument* document)
{
    std::optional<std::string> bytes = platform::ReadFileBytes(path);
    if (!bytes)
        return false;
    return ReadJpegMarkerBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), document);
}

bool ReadJpegMarkerBytes(const std::uint8_t* data, std::size_t length, ImageDocument* document)
{
    DocumentBlocks blocks(document);
    platform::JpegStreamFacts facts;
    if (!platform::ReadJpegHeaderBytes(data, length, &blocks, &facts))
        return false;
    StoreJpegInfo(facts);
    TakeJfifDensity(facts, document);
    return true;
}

int WriteJpegToFile(platform::HGLOBAL dib, const std::string& path, int quality, int progressive, const char* comment,
    int densityX, int densityY)
{
    if (!dib || !IsDibHandleSound(dib))
        return 0;
    {
        platform::GlobalLockGuard lock(dib);
        auto* info = static_cast<platform::BITMAPINFOHEADER*>(lock.data());
        if (!info || info->biSize != sizeof(platform::BITMAPINFOHEADER) || info->biBitCount != 24
            || info->biCompression != platform::BI_RGB)
            return 0;
        info->biSizeImage = static_cast<platform::DWORD>(DibRowLength(info) * info->biHeight);
    }
    platform::JpegMarkerPlan plan;
    if (comment)
        plan.AddComment(reinterpret_cast<const std::uint8_t*>(comment), std::strlen(comment));
    return platform::EncodeJpegFile(dib, path, EncodeOptions(quality, progressive, densityX, densityY), plan);
}

int WriteJpegWithMarkers(const std::string& path, platform::HGLOBAL dib, int quality, int progressive,
    ImageDocument* document, int keepColorProfile)
{
    if (!dib)
        return 0;
    platform::JpegMarkerPlan plan;
    platform::JpegEncodeOptions options = EncodeOptions(quality, progressive, 0, 0);
    if (document) {
        options = EncodeOptions(quality, progressive, document->m_resolutionX, document->m_resolutionY);
        plan.AddStoredBlocks(DocumentBlocks(document), keepColorProfile != 0);
    }
    return platform::EncodeJpegFile(dib, path, options, plan);
}

} // namespace app
