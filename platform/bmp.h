// BMP files and bare packed DIBs read into a new packed DIB: the file header is optional, the
// header may be any of the Windows forms (a core header becomes an information header), rows
// come out bottom-up and run-length data stays compressed. Also the file header that turns a
// packed DIB into a BMP file.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Reads what stands before the pixel rows at the file's position: an optional 14-byte file
// header, the header (12 bytes widened to 40, or 40, 52, 56, 108 or 124) and the colour table
// (widened to 4 bytes an entry), into a new fixed block with room for three colour masks behind
// the table. The file is left at the first byte after the table. Null when a read fails, the
// header size is unknown or the table would hold more than 256 entries.
HGLOBAL ReadPackedDibHeader(std::FILE* file);

// The picture of a BMP file (or bare packed DIB) as a new packed DIB, bottom-up, with
// run-length rows kept compressed; the header's compression and bit count go to the outputs.
// Rows start after the colour table, or at the file header's offset when that leaves a gap and
// the file still holds them. Null for a file that cannot be opened, an unknown layout, a picture
// past 131072 pixels a side or 2^28 pixels, or rows the file does not hold whole.
HGLOBAL ReadBmpPicture(const std::string& path, std::uint32_t* compression, std::uint32_t* bitCount);

// The sizes a BMP file header needs, told from a packed DIB's header alone. Each reads only
// the header's own bytes (as many as its first field says), so the caller's block must hold
// the whole header. Only the 12, 40, 108 and 124-byte headers are known; the others, and sizes
// past what a file header can state, give 0.
// The header's size when it is one of the known four, else 0.
DWORD BmpHeaderKnownSize(const void* header);
// Where the rows start, counted from the start of the header.
DWORD BmpBitsOffset(const void* header);
// The whole packed DIB: header, colour table (and masks or profile) and rows. 0 also for a
// compressed picture whose header does not state its size.
DWORD BmpImageSize(const void* header);
// Fills the 14-byte file header that stands before the packed DIB in a BMP file; 1, or 0 (the
// output untouched) when the sizes cannot be told.
int MakeBmpFileHeader(const void* header, BITMAPFILEHEADER* fileHeader);

} // namespace platform
