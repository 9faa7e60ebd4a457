// Palette objects.
#include "platform/gdi.h"

#include <algorithm>

namespace platform {

// Turns a stored palette record into a heap object that the caller holds by pointer and must
// delete; the remaining functions query that object, and null is accepted throughout. The record's
// own count is cut to 256, the room in palPalEntry.
HPALETTE CreatePalette(const LOGPALETTE* record)
{
    if (!record)
        return nullptr;
    auto* palette = new PaletteObject;
    unsigned count = std::min<unsigned>(record->palNumEntries, 256);
    palette->entries.assign(record->palPalEntry, record->palPalEntry + count);
    return palette;
}

void DeletePalette(HPALETTE palette)
{
    delete palette;
}

unsigned GetPaletteEntryCount(HPALETTE palette)
{
    return palette ? static_cast<unsigned>(palette->entries.size()) : 0;
}

unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, PALETTEENTRY* out)
{
    if (!palette || !out || start >= palette->entries.size())
        return 0;
    // start is below the size here, so the subtraction cannot wrap: 256 entries with start 250 and
    // count 10 give 6.
    unsigned n = std::min<unsigned>(count, static_cast<unsigned>(palette->entries.size()) - start);
    std::copy_n(palette->entries.begin() + start, n, out);
    return n;
}

unsigned GetNearestPaletteIndex(HPALETTE palette, COLORREF colour)
{
    if (!palette || palette->entries.empty())
        return 0;
    int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    unsigned best = 0;
    // -1 means no entry measured yet, so the first one is taken whatever its distance.
    long bestDistance = -1;
    for (unsigned i = 0; i < palette->entries.size(); ++i) {
        const PALETTEENTRY& e = palette->entries[i];
        long dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace platform
