// GIF files: the first image of a file into a 1-, 4- or 8-bit packed DIB, and single-image writing.
#pragma once

#include "platform/continueflag.h"
#include "platform/gdi.h"
#include "platform/memory.h"

namespace platform {

// Reads the first image of a GIF file. The interlace flag is written once the image descriptor
// has been read, the comment (buffer of at least 256 bytes, or null) and the transparent colour
// while the file is parsed; the transparent index (-1 when no table entry matched) and the
// transparency flag only on success. A continue flag that reads 0 after a row abandons the read.
// Returns a packed DIB owned by the caller, or null.
HGLOBAL ReadGifFile(const char* path, int* transparentIndex, int* transparency, ContinueFlag continueFlag,
    int* interlace, char* comment, COLORREF* transparentColour);

// True when the first block after the global colour table is an application extension of 11
// bytes, as an animation's loop block is.
bool IsAnimatedGif(const char* path);

// Writes a 1-, 4- or 8-bit packed DIB as a single-image GIF. The transparent colour names the
// palette entry to mark transparent when the transparency flag is set; a comment of 1 to 239
// characters is stored. Returns 1 when the file was written, 0 otherwise (the target is untouched).
int WriteGifFile(const char* path, HGLOBAL dib, int interlace, int transparency, COLORREF transparentColour,
    const char* comment);

} // namespace platform
