// The editor's own image record on the clipboard: the image in its stored form, so that a paste
// gets back its alpha plane and the place it was copied from. Any program can put bytes under
// the record's clipboard type, so reading treats them as hostile.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class CDibImage;
class CImageDoc;

// The image's stored form. Memory failures throw.
std::vector<std::uint8_t> StoreClipboardRecord(CDibImage& image);

enum class ClipboardRecordError {
    none,
    damaged, // cut short, or sizes that do not agree with the bytes there
    tooLarge, // more pixels than any picture reader accepts
    unsupported, // an image a layer cannot be made of (only 8 and 24 bits per pixel can)
};

struct ClipboardRecordResult {
    std::unique_ptr<CDibImage> image;
    ClipboardRecordError error = ClipboardRecordError::none;
};

// The image of a record, belonging to the document; nothing and the reason when the bytes are
// not a sound record of an image a layer can be made of. Bad bytes never throw; memory
// failures do.
ClipboardRecordResult LoadClipboardRecord(std::span<const std::uint8_t> bytes, CImageDoc* document);

} // namespace engine
