// A vector picture (an enhanced metafile's bytes) with the placeable-metafile header that gives
// its bounds, how such a picture is placed in a rectangle, and its stored form.
#pragma once

#include "platform/archive.h"
#include "platform/gdi.h"
#include "platform/storedmetafile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace engine {

// What a metafile is played onto: the window side draws the enhanced metafile's bytes scaled
// to the rectangle.
class MetafileDevice {
public:
    virtual ~MetafileDevice() = default;
    virtual void PlayEnhMetaFile(std::span<const std::uint8_t> picture, const platform::RECT& rect) = 0;
};

class CMetaFile : public platform::CObject {
    TESS_DECLARE_SERIAL(CMetaFile)

public:
    using RECT = platform::RECT;
    using SIZE = platform::SIZE;
    // Only the bounding box and the units per inch are read or written; the rest of the header
    // is carried through.
    using PlaceableHeader = platform::PlaceableHeader;

    CMetaFile() = default;

    // The picture's size: tenths of a millimetre with units per inch, else the box's own units
    // when its right and bottom are both set, else 0 x 0.
    SIZE* GetSize(SIZE* out) const;
    // Draws the picture into the target, placed by the alignment when the header gives a size
    // and stretched over the whole target when it does not; nothing without a picture.
    void Play(MetafileDevice* dc, const RECT* target, int alignment) const;
    // Places a picture of the size inside the rectangle: 1 to 9 a 3 x 3 grid at the picture's
    // own size (cut to the rectangle), 10 the whole rectangle, 11 fitted keeping the aspect
    // ratio; any other code leaves the rectangle as it is.
    static void AlignRect(RECT* rect, const SIZE* size, unsigned alignment);
    // Linux clipboards carry no Windows metafile picture, so nothing is ever taken: false, and
    // the object is unchanged.
    bool PasteFromClipboard();

    // Stored form: the 22 header bytes, the picture's byte count (0 without one), its bytes. A
    // count beyond the data throws the archive's end-of-file exception before anything is
    // allocated; a count of 0 leaves the picture held.
    void Serialize(platform::CArchive& ar) override;

    const PlaceableHeader& header() const { return header_; }
    std::int16_t BoundsLeft() const { return headerShort(6); }
    std::int16_t BoundsTop() const { return headerShort(8); }
    std::int16_t BoundsRight() const { return headerShort(10); }
    std::int16_t BoundsBottom() const { return headerShort(12); }
    std::uint16_t UnitsPerInch() const { return static_cast<std::uint16_t>(headerShort(14)); }
    void SetBounds(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
    void SetUnitsPerInch(std::uint16_t units);

    // The enhanced metafile's bytes, or null without a picture.
    const std::vector<std::uint8_t>* picture() const { return picture_ ? &*picture_ : nullptr; }
    void SetPicture(std::vector<std::uint8_t> bits) { picture_ = std::move(bits); }

private:
    std::int16_t headerShort(std::size_t at) const;
    void setHeaderShort(std::size_t at, std::uint16_t value);

    PlaceableHeader header_ {};
    std::optional<std::vector<std::uint8_t>> picture_;
};

} // namespace engine
