// Enhanced metafiles drawn for both programs: libemf2svg turns the records into SVG and Qt's SVG
// renderer draws that, so a picture looks the same wherever either program shows it.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstdint>
#include <span>
#include <string>

class QPainter;
class QRectF;

namespace platform {

// Draws the picture stretched into the target rectangle. False, with nothing drawn, when the
// converter cannot read it.
bool PaintEnhMetafile(QPainter& painter, std::span<const std::uint8_t> picture, const QRectF& target);

// The picture's own size in pixels at 96 dots per inch, from its header's frame (its bounds when
// the frame is empty); 0 by 0 when the bytes are no enhanced metafile.
SIZE EnhMetafileSize(std::span<const std::uint8_t> picture);

// An enhanced metafile file drawn at its own size on white into a new 24-bit packed DIB. Null for
// a file that is no enhanced metafile (a Windows metafile among them), that the converter cannot
// read, or whose size is past what a picture may have.
HGLOBAL ReadEnhMetafileFile(const std::string& path);

} // namespace platform
