// The thumbnail view's plain side: where a picture sits in its thumbnail, the readers chosen by
// file type and the preview stored in old layered files.
#pragma once

#include "engine/browser/ThumbnailWorkers.h"
#include "engine/core/EngineSettings.h"
#include "platform/gdi.h"
#include "platform/memory.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace engine {

// The sizes the view offers, and the commands that choose them.
struct ThumbnailSizeChoice {
    unsigned command;
    int width;
    int height;
};
inline constexpr ThumbnailSizeChoice kThumbnailSizes[] = {
    { 43840, 64, 64 },
    { 43841, 100, 100 },
    { 43842, 130, 130 },
    { 43843, 180, 130 },
};

// Where a picture of this size is drawn in a thumbnail: a picture larger than the box (the
// thumbnail less 4 pixels each way) is scaled down by the larger of the two ratios, keeping its
// aspect, at least 1 pixel each way; either way it is centred in the thumbnail.
platform::RECT FitThumbnailRect(int pictureWidth, int pictureHeight, int thumbnailWidth, int thumbnailHeight);

// The background stored at the head of a layered file of the older version (marker 11564) as a
// new packed DIB; null for the current version, any other file, a short or lying one, or a
// picture too large for a preview.
platform::HGLOBAL ReadOwnFormatPreview(const std::string& path);
// The same for a file's bytes.
platform::HGLOBAL ReadOwnFormatPreviewBytes(const std::uint8_t* data, std::size_t size);

// The picture of a file by its type through the engine's readers, as a new packed DIB, or null
// (a type without a reader, a file that is no regular file, one that cannot be decoded, or a
// cancel flag that read 0). JPEGs are decoded at the smallest DCT scale that still gives twice
// the wanted size.
platform::HGLOBAL ReadThumbnailDib(const std::string& path, ImageFileType type,
    const std::atomic<std::int32_t>* cancel, int wantedWidth = 0, int wantedHeight = 0);
// The reader of the type under way: every reader that reads row by row stops at the next row
// once the run flag reads 0, and gives null.
platform::HGLOBAL ReadThumbnailPicture(const std::string& path, ImageFileType type,
    const std::atomic<std::int32_t>& run, int wantedWidth = 0, int wantedHeight = 0);

} // namespace engine
