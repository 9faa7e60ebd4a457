// The engine's camera raw driver: the shared decoder's rows of red, green and blue turned into a
// 24-bit image.
#include "engine/core/RawFile.h"

#include "engine/core/DibImage.h"
#include "engine/core/JpegFile.h"
#include "engine/core/PixelRegions.h"
#include "engine/core/Services.h"
#include "platform/codecdib.h"

#include <memory>
#include <mutex>

namespace engine {

namespace {

// An embedded JPEG thumbnail is decoded while no other thumbnail decode runs.
HGLOBAL DecodeThumbnailJpeg(const std::uint8_t* bytes, std::size_t size)
{
    std::lock_guard guard(ThumbnailCriticalSection());
    return DecodeJpegMemory(bytes, size);
}

bool Stopped(const std::atomic<std::int32_t>* runFlag)
{
    return runFlag && runFlag->load(std::memory_order_relaxed) == 0;
}

// Rows of red, green, blue bytes into a new 24-bit DIB, stored blue first by a region over its
// rows (top row first, each the stride below in memory); null without memory or when the run flag
// reads 0 before a row.
HGLOBAL DibFromRows(HGLOBAL block, int width, int height, const std::atomic<std::int32_t>* runFlag = nullptr)
{
    platform::GlobalLockGuard rowsLock(block);
    if (!rowsLock || platform::GlobalSize(block) < std::size_t(width) * std::size_t(height) * 3)
        return nullptr;
    HGLOBAL dib = platform::NewCodecDib(width, height, 24, false);
    if (!dib)
        return nullptr;
    {
        platform::GlobalLockGuard lock(dib);
        const auto* rows = static_cast<const std::uint8_t*>(rowsLock.data());
        int y = 0;
        if (lock) {
            std::uint8_t* top = platform::CodecDibRow(lock.data(), 0);
            PixelRegion region;
            PixelRegionInitBuffer(&region, top, 0, 0, width, height, 3, false);
            region.stride = -static_cast<std::int32_t>(platform::DibRowBytes(width, 24));
            for (; y < height && !Stopped(runFlag); ++y)
                PixelRegionSetRectReversed(&region, 0, y, width, 1, rows + std::size_t(y) * std::size_t(width) * 3);
        }
        if (lock && y == height)
            return dib;
    }
    platform::GlobalFree(dib);
    return nullptr;
}

// A packed DIB as a new image; the image owns the block whether or not it takes it.
CDibImage* ImageFromDib(HGLOBAL dib)
{
    auto image = std::make_unique<CDibImage>();
    return image->Attach(dib) ? image.release() : nullptr;
}

} // namespace

CDibImage* LoadRawImage(RawDecoderObject& decoder, const std::string& path)
{
    decoder.thumbnailRun = false;
    HGLOBAL block = platform::DecodeRawFile(decoder, path, DecodeThumbnailJpeg);
    if (!block)
        return nullptr;
    HGLOBAL dib = DibFromRows(block, decoder.outputWidth, decoder.outputHeight);
    platform::GlobalFree(block);
    return dib ? ImageFromDib(dib) : nullptr;
}

CDibImage* LoadRawImageEx(RawDecoderObject& decoder, const std::string& path, const std::atomic<std::int32_t>* runFlag,
    platform::SIZE* rawSize, platform::SYSTEMTIME* shotTime)
{
    decoder.thumbnailRun = true;
    HGLOBAL block = platform::DecodeRawFile(decoder, path, DecodeThumbnailJpeg);
    if (!block)
        return nullptr;
    // The decode itself is not interrupted; a browser that moved on in the meantime gets nothing.
    if (Stopped(runFlag)) {
        platform::GlobalFree(block);
        return nullptr;
    }
    HGLOBAL dib = block;
    if (decoder.outputKind != platform::kRawOutputJpegThumbnail) {
        dib = DibFromRows(block, decoder.outputWidth, decoder.outputHeight, runFlag);
        platform::GlobalFree(block);
    }
    CDibImage* image = dib ? ImageFromDib(dib) : nullptr;
    if (!image)
        return nullptr;
    if (rawSize)
        *rawSize = { decoder.rawWidth, decoder.rawHeight };
    if (shotTime)
        *shotTime = platform::RawShotTime(decoder);
    return image;
}

} // namespace engine
