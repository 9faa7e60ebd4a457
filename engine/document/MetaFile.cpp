// The metafile picture's size, placement and stored form.
#include "engine/document/MetaFile.h"

#include <algorithm>

namespace engine {

using namespace platform;

TESS_IMPLEMENT_SERIAL(CMetaFile, CObject, VERSIONABLE_SCHEMA | 1)

std::int16_t CMetaFile::headerShort(std::size_t at) const
{
    return static_cast<std::int16_t>(header_[at] | (header_[at + 1] << 8));
}

void CMetaFile::setHeaderShort(std::size_t at, std::uint16_t value)
{
    header_[at] = static_cast<std::uint8_t>(value & 0xFF);
    header_[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void CMetaFile::SetBounds(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom)
{
    setHeaderShort(6, static_cast<std::uint16_t>(left));
    setHeaderShort(8, static_cast<std::uint16_t>(top));
    setHeaderShort(10, static_cast<std::uint16_t>(right));
    setHeaderShort(12, static_cast<std::uint16_t>(bottom));
}

void CMetaFile::SetUnitsPerInch(std::uint16_t units)
{
    setHeaderShort(14, units);
}

SIZE* CMetaFile::GetSize(SIZE* out) const
{
    const std::int32_t width = BoundsRight() - BoundsLeft();
    const std::int32_t height = BoundsBottom() - BoundsTop();
    const std::int32_t units = UnitsPerInch();
    if (units != 0)
        *out = SIZE { width * 254 / units, height * 254 / units };
    else if (BoundsRight() != 0 && BoundsBottom() != 0)
        *out = SIZE { width, height };
    else
        *out = SIZE { 0, 0 };
    return out;
}

void CMetaFile::Play(MetafileDevice* dc, const RECT* target, int alignment) const
{
    if (!picture_ || !dc || !target)
        return;
    RECT placed = *target;
    if (UnitsPerInch() != 0 || (BoundsRight() != 0 && BoundsBottom() != 0)) {
        SIZE size {};
        GetSize(&size);
        AlignRect(&placed, &size, static_cast<unsigned>(alignment));
    }
    dc->PlayEnhMetaFile(*picture_, placed);
}

namespace {
// Places a span of the length at the start (0), the middle (1) or the end (2) of [low, high).
void placeSpan(unsigned where, std::int64_t length, std::int64_t& low, std::int64_t& high)
{
    if (where == 0) {
        high = low + length;
    } else if (where == 1) {
        low = (low + high - length) / 2;
        high = low + length;
    } else {
        low = high - length;
    }
}
} // namespace

void CMetaFile::AlignRect(RECT* rect, const SIZE* size, unsigned alignment)
{
    if (alignment == 0 || alignment > 11 || alignment == 10)
        return;
    const RECT entry = *rect;
    // 64-bit sums and products: a picture from a file may be as large as the box allows.
    const std::int64_t w = size->cx, h = size->cy;
    const std::int64_t L = entry.left, T = entry.top, R = entry.right, B = entry.bottom;
    if (alignment == 11) {
        // A picture without width or height has no shape to keep.
        if (w == 0 || h == 0)
            return;
        const std::int64_t W = R - L, H = B - T;
        if (W * h > H * w) {
            const std::int64_t n = H * w / h;
            rect->left = static_cast<LONG>((L + R - n) / 2);
            rect->right = static_cast<LONG>(rect->left + n);
        } else {
            const std::int64_t n = W * h / w;
            rect->top = static_cast<LONG>((T + B - n) / 2);
            rect->bottom = static_cast<LONG>(rect->top + n);
        }
        return;
    }
    std::int64_t left = L, top = T, right = R, bottom = B;
    placeSpan((alignment - 1) / 3, h, top, bottom);
    placeSpan((alignment - 1) % 3, w, left, right);
    rect->left = static_cast<LONG>(std::max(left, L));
    rect->right = static_cast<LONG>(std::min(right, R));
    rect->top = static_cast<LONG>(std::max(top, T));
    rect->bottom = static_cast<LONG>(std::min(bottom, B));
}

bool CMetaFile::PasteFromClipboard()
{
    return false;
}

void CMetaFile::Serialize(CArchive& ar)
{
    SerializeStoredMetafile(ar, header_, picture_);
}

} // namespace engine
