// Metafile pictures on screen: enhanced metafiles drawn through an SVG rendering of them, and a
// metafile turned into a packed DIB.
#pragma once

#include "engine/document/MetaFile.h"
#include "platform/memory.h"

class QPainter;

namespace engine {

// Plays pictures onto a painter. A picture the converter cannot read draws nothing.
class PainterMetafileDevice : public MetafileDevice {
public:
    explicit PainterMetafileDevice(QPainter& painter) : painter_(painter) {}
    void PlayEnhMetaFile(std::span<const std::uint8_t> picture, const platform::RECT& rect) override;

private:
    QPainter& painter_;
};

// A new 24-bit packed DIB of the rectangle's size: a black diagonal-cross hatch on white under
// the picture fitted into it with its aspect ratio kept. Null for an empty rectangle or when the
// memory cannot be had.
platform::HGLOBAL RenderMetafileToDib(const CMetaFile* metafile, const platform::RECT& rect);

} // namespace engine
