// The engine image on screen: drawing and the clipboard.
#pragma once

#include "engine/core/DibImage.h"

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace engine {

// Paints the image: null rectangles mean the whole image, an empty one paints nothing and
// gives 0; scaled when the two differ in size. A null palette means the image's own.
int Draw(const CDibImage& image, QPainter& dc, const RECT* dest = nullptr, const RECT* source = nullptr,
    HPALETTE palette = nullptr);
// Puts the image on the clipboard; false without pixels or without a running application.
bool CopyToClipboard(const CDibImage& image);
// The same with the editor's own record of the image beside the picture, both in one step: the
// clipboard is only replaced once everything to put on it has been made.
bool CopyToClipboard(const CDibImage& image, const std::vector<std::uint8_t>& record);
// Replaces the image by the clipboard's picture, made 24-bit, with the picture's alpha (255
// where it has none); false when there is none.
bool PasteFromClipboard(CDibImage& image);
// Whether the clipboard holds a picture, or the editor's own record; false without a running
// application.
bool ClipboardHasImage();
bool ClipboardHasImageRecord();
// The bytes of the editor's own record; nothing when the clipboard holds none.
std::optional<std::vector<std::uint8_t>> ClipboardImageRecord();

} // namespace engine
