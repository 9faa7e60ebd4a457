// A serializable holder of one enhanced metafile and its placeable-metafile header. Nothing here
// plays metafiles: the metafile's bits are kept as they came and stored again unchanged.
#pragma once

#include "platform/archive.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace app {

class CMetaFile : public platform::CObject {
    TESS_DECLARE_SERIAL(CMetaFile)

public:
    // Key, handle, bounding box, units per inch, reserved and checksum: only carried through.
    using PlaceableHeader = std::array<std::uint8_t, 22>;

    CMetaFile() = default;

    // Stored form: the 22 header bytes, the metafile's byte count (0 without one), its bytes.
    // Loading a count of 0 keeps the metafile held; a count beyond the data throws the
    // archive's end-of-file exception before anything is allocated.
    void Serialize(platform::CArchive& ar) override;

    const PlaceableHeader& GetPlaceableHeader() const { return m_header; }
    // The metafile's bits, or null when none is held.
    const std::vector<std::uint8_t>* GetEnhMetaFileBits() const { return m_metafile ? &*m_metafile : nullptr; }

private:
    PlaceableHeader m_header {};
    std::optional<std::vector<std::uint8_t>> m_metafile;
};

} // namespace app
