// The picture's geometry: crop, resize, turns, flips, rectangle copies, pasting and compositing.
#include "app/image/CChannel.h"
#include "app/image/CDibImage.h"
#include "app/image/DibImageOps.h"
#include "app/image/DibResample.h"

#include "app/image/ImageDocument.h"
#include "app/res/resource.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace app {

using platform::RECT;

namespace {

// Width of the strips (and side of the blocks) in which the turns walk the picture, so that both
// the rows read and the rows written stay in cache.
constexpr int kTurnBlock = 64;

// left and right exchange the picture's sides while half keeps them, so turnImage picks the
// destination size from this value before turnSource or the row loops use it to find source
// pixels.
enum class Turn { left, right, half };

// Source position (top-down) of destination pixel (nx, ny) of a turned picture of source size w x h.
inline void turnSource(Turn turn, int w, int h, int nx, int ny, int& sx, int& sy)
{
    // The formulas run backwards, from a destination pixel to its source, so each destination
    // pixel is filled exactly once. A left turn of a 3 x 2 picture gives 2 x 3: (0, 0) reads
    // source (2, 0), the old top right corner.
    switch (turn) {
    case Turn::left: // (x, y) went to (y, w - 1 - x)
        sx = w - 1 - ny;
        sy = nx;
        break;
    case Turn::right: // (x, y) went to (h - 1 - y, x)
        sx = ny;
        sy = h - 1 - nx;
        break;
    case Turn::half:
        sx = w - 1 - nx;
        sy = h - 1 - ny;
        break;
    }
}

// Whole pixels of 3 or 1 bytes. A half turn reads each row backwards. A quarter turn goes through
// the picture in strips of kTurnBlock destination columns: each strip reads kTurnBlock source rows
// side by side, front to back, and writes a short run of every destination row, so reads and writes
// both stream through the cache.
template <int Bytes> void turnWholePixels(Turn turn, const LockedRows& from, const LockedRows& to)
{
    const int w = from.width, h = from.height;
    if (turn == Turn::half) {
        for (int ny = 0; ny < to.height; ++ny) {
            // The read pointer starts one pixel past the end of the row and is stepped back before
            // each copy, so the first pixel read is the last of the row and the loop ends on the
            // row's start.
            const std::uint8_t* in = from.row(h - 1 - ny) + std::size_t(w) * Bytes;
            std::uint8_t* out = to.row(ny);
            for (int nx = 0; nx < to.width; ++nx, out += Bytes) {
                in -= Bytes;
                std::memcpy(out, in, Bytes);
            }
        }
        return;
    }
    const std::uint8_t* sourceRows[kTurnBlock];
    for (int bx = 0; bx < to.width; bx += kTurnBlock) {
        // The last strip may be narrower: a destination 100 pixels wide is done as 64 columns and
        // then 36.
        const int count = std::min(kTurnBlock, to.width - bx);
        // In a quarter turn a destination column is one source row, so the row pointers are
        // gathered once per strip and serve all destination rows.
        for (int i = 0; i < count; ++i)
            sourceRows[i] = from.row(turn == Turn::left ? bx + i : h - 1 - (bx + i));
        for (int ny = 0; ny < to.height; ++ny) {
            // The source column depends on ny alone, so one byte offset holds for the whole run. A
            // left turn starts from the last source column, a right turn from the first.
            const std::size_t sx = std::size_t(turn == Turn::left ? w - 1 - ny : ny) * Bytes;
            std::uint8_t* out = to.row(ny) + std::size_t(bx) * Bytes;
            for (int i = 0; i < count; ++i, out += Bytes)
                std::memcpy(out, sourceRows[i] + sx, Bytes);
        }
    }
}

// Sub-byte pixels, block by block through the row accessors.
void turnSubBytePixels(Turn turn, const LockedRows& from, const LockedRows& to, int bitCount)
{
    const int w = from.width, h = from.height;
    for (int by = 0; by < to.height; by += kTurnBlock)
        for (int bx = 0; bx < to.width; bx += kTurnBlock) {
            const int ey = std::min(by + kTurnBlock, to.height), ex = std::min(bx + kTurnBlock, to.width);
            // The destination row stays fixed along a run, but in a quarter turn each step of nx
            // moves to another source row, so from.row is asked again for each pixel.
            for (int ny = by; ny < ey; ++ny) {
                std::uint8_t* out = to.row(ny);
                for (int nx = bx; nx < ex; ++nx) {
                    int sx, sy;
                    turnSource(turn, w, h, nx, ny, sx, sy);
                    DWORD value = 0;
                    ReadRowPixel(sx, value, from.row(sy), bitCount);
                    WriteRowPixel(nx, value, out, bitCount);
                }
            }
        }
}

// Alpha planes are plain bytes, top row first and without padding, so pixel (x, y) lies at y x
// width + x and no row accessor is needed. Nothing is checked here: the caller must make sure that
// both planes hold a byte for each pixel.
void turnAlpha(Turn turn, const std::uint8_t* from, int w, int h, std::uint8_t* to, int nw, int nh)
{
    for (int by = 0; by < nh; by += kTurnBlock)
        for (int bx = 0; bx < nw; bx += kTurnBlock)
            for (int ny = by; ny < std::min(by + kTurnBlock, nh); ++ny)
                for (int nx = bx; nx < std::min(bx + kTurnBlock, nw); ++nx) {
                    int sx, sy;
                    turnSource(turn, w, h, nx, ny, sx, sy);
                    to[std::size_t(ny) * nw + nx] = from[std::size_t(sy) * w + sx];
                }
}

// Exchanges pixel x1 of row1 with pixel x2 of row2.
void swapPixels(std::uint8_t* row1, int x1, std::uint8_t* row2, int x2, int bitCount)
{
    // swap_ranges needs ranges that do not overlap, so within one row x1 and x2 must differ.
    // FlipHorizontal keeps to this by stopping before the middle column.
    if (bitCount == 24) {
        std::swap_ranges(row1 + 3 * std::size_t(x1), row1 + 3 * std::size_t(x1) + 3, row2 + 3 * std::size_t(x2));
        return;
    }
    // Both values are read before either is written. FlipHorizontal passes the same row twice, so
    // at the small depths the two pixels can even share a byte.
    DWORD v1 = 0, v2 = 0;
    ReadRowPixel(x1, v1, row1, bitCount);
    ReadRowPixel(x2, v2, row2, bitCount);
    WriteRowPixel(x1, v2, row1, bitCount);
    WriteRowPixel(x2, v1, row2, bitCount);
}

// Callers index the plane by y x width + x without further checks, so they ask this first. A plane
// larger than the picture passes, and the product is formed in 64 bits so that big sides cannot
// overflow it.
bool alphaCoversPicture(const CDibImage& image)
{
    return image.HasAlpha()
        && std::int64_t(image.GetAlphaSize()) >= std::int64_t(image.GetSize().cx) * image.GetSize().cy;
}

// Colours of palette pictures by index, and the way back to an index.
struct ColorMapper {
    int bitCount = 24;
    HPALETTE palette = nullptr;
    // Starts all zero, which is black, so an index beyond the palette's entries, or any index of a
    // picture without a palette, still gives a defined colour.
    COLORREF colors[256] = {};

    explicit ColorMapper(const CDibImage& image)
        : bitCount(image.GetDepth())
        , palette(image.GetPalette())
    {
        // The handle is only borrowed: the mapper never deletes it, so the palette must stay alive
        // for as long as valueOf may be called.
        if (bitCount <= 8 && palette) {
            PALETTEENTRY entries[256];
            unsigned n = platform::GetPaletteEntries(palette, 0, 256, entries);
            for (unsigned i = 0; i < n; ++i)
                colors[i] = platform::RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
        }
    }
    COLORREF colorOf(DWORD value) const { return bitCount == 24 ? value : colors[value & 0xFF]; }
    DWORD valueOf(COLORREF color) const
    {
        // A palette picture can only store its own colours, so a mixed colour ends as the nearest
        // entry and reading it back may give a different colour.
        return bitCount == 24 ? color : platform::GetNearestPaletteIndex(palette, color);
    }
};

// a x p + (255 - a) x q, over 255, per channel.
COLORREF blendColors(COLORREF p, COLORREF q, unsigned a)
{
    // The sum is divided once, at the end, and the fraction is dropped: x 200, y 100 and a 128
    // give (25600 + 12700) / 255 = 150. Neither the sum nor the result can overflow, as the
    // weights add up to 255.
    auto mix = [a](unsigned x, unsigned y) { return (a * x + (255 - a) * y) / 255; };
    return platform::RGB(mix(platform::GetRValue(p), platform::GetRValue(q)),
        mix(platform::GetGValue(p), platform::GetGValue(q)), mix(platform::GetBValue(p), platform::GetBValue(q)));
}

} // namespace

// The destination takes the full size of the rectangle, even where that reaches past this picture;
// those parts get no pixels from here. A null rectangle means the whole picture, and copying onto
// itself is refused.
int CDibImage::CopyRect(CDibImage& destination, const RECT* rect, int blendOverWhite)
{
    if (!m_hDib || &destination == this)
        return 0;
    const RECT r = rect ? *rect : GetRect();
    const int width = r.right - r.left, height = r.bottom - r.top;
    int created = destination.Create(width, height, static_cast<std::uint16_t>(m_bitCount), m_hPalette);
    if (m_pAlpha)
        destination.CreateAlpha(255);
    if (!created)
        return 0;
    LockedRows from(*this);
    LockedRows to(destination);
    if (!from || !to)
        return 0;
    {
        // The colour table travels unchanged (the palette object may hold fewer entries).
        platform::GlobalLockGuard src(m_hDib), dst(destination.m_hDib);
        // The smaller of the two table sizes bounds the copy, so it neither reads past the
        // source's table nor writes past the destination's.
        std::size_t bytes = std::min<std::size_t>(DibPaletteSize(src.data()), DibPaletteSize(dst.data()));
        // The source table is found through the size its header states in its first field, while
        // the destination's table is taken to follow a BITMAPINFOHEADER directly.
        std::memcpy(
            dst.bytes() + sizeof(platform::BITMAPINFOHEADER), src.bytes() + *static_cast<DWORD*>(src.data()), bytes);
    }
    const bool alpha = alphaCoversPicture(*this);
    // Blending yields new colours, which a palette index cannot express, so pictures of other
    // depths are copied unblended even when it is asked for.
    const bool blend = blendOverWhite && alpha && m_bitCount == 24;
    // Only the part of the rectangle inside this picture is copied.
    const int x0 = std::max(r.left, 0), x1 = std::min(r.right, m_width);
    const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, m_height);
    // Subtracting the rectangle's origin turns source positions into destination ones. With left
    // -2 and right 5, x0 is 0 and x1 is 5, so source columns 0 to 4 land in columns 2 to 6.
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* in = from.row(y);
        std::uint8_t* out = to.row(y - r.top);
        if (!blend && (m_bitCount == 24 || m_bitCount == 8)) {
            const int bytes = m_bitCount / 8;
            if (x1 > x0)
                std::memcpy(
                    out + std::size_t(x0 - r.left) * bytes, in + std::size_t(x0) * bytes, std::size_t(x1 - x0) * bytes);
        } else {
            for (int x = x0; x < x1; ++x) {
                DWORD value = 0;
                ReadRowPixel(x, value, in, m_bitCount);
                if (blend) {
                    unsigned a = m_pAlpha[std::size_t(y) * m_width + x];
                    if (a == 0)
                        value = 0xFFFFFF;
                    else if (a < 255) {
                        // Each share is cut to a whole number on its own: c 100 with a 128 gives
                        // 50 + 127 = 177. For c 255 the shares are a and 255 - a, so the sum never
                        // passes 255.
                        auto over = [a](unsigned c) { return c * a / 255 + 255 * (255 - a) / 255; };
                        value = platform::RGB(over(platform::GetRValue(value)), over(platform::GetGValue(value)),
                            over(platform::GetBValue(value)));
                    }
                }
                WriteRowPixel(x - r.left, value, out, m_bitCount);
            }
        }
        if (alpha && x1 > x0)
            std::memcpy(destination.m_pAlpha + std::size_t(y - r.top) * width + (x0 - r.left),
                m_pAlpha + std::size_t(y) * m_width + x0, std::size_t(x1 - x0));
    }
    return 1;
}

// The destination gets a plane of its own even when this picture has none to copy from, so a
// caller can find it added although no alpha was transferred.
void CDibImage::CopyAlphaRect(CDibImage& destination, const RECT* sourceRect, const RECT* destinationRect)
{
    if (!destination.m_pAlpha)
        destination.CreateAlpha(255);
    if (!m_pAlpha || !destination.m_pAlpha || &destination == this)
        return;
    if (!sourceRect || !destinationRect) {
        // Pictures of the same size: the whole plane, as far as both planes reach.
        std::memcpy(destination.m_pAlpha, m_pAlpha, std::size_t(std::min(m_alphaSize, destination.m_alphaSize)));
        return;
    }
    // Only the top left corner of the destination rectangle counts; the extent comes from the
    // source rectangle and nothing is scaled. Positions for which GetAlphaPtr gives null leave the
    // destination's alpha as it was.
    for (int y = sourceRect->top, dy = destinationRect->top; y < sourceRect->bottom; ++y, ++dy)
        for (int x = sourceRect->left, dx = destinationRect->left; x < sourceRect->right; ++x, ++dx)
            if (const std::uint8_t* a = GetAlphaPtr(x, y))
                destination.SetAlphaAt(dx, dy, *a);
}

// The cropped picture is built apart and its memory block then replaces this one, so an empty
// rectangle or a failed copy returns before this picture has been touched.
int CDibImage::Crop(const RECT& rect)
{
    if (!m_hDib || platform::IsRectEmpty(rect))
        return 0;
    CDibImage part;
    if (!CopyRect(part, &rect, 0))
        return 0;
    const RECT whole = part.GetRect();
    // CopyRect carries alpha over only when the plane covers the whole picture. This second pass
    // goes pixel by pixel, so a shorter plane can still hand on what it holds.
    if (m_pAlpha)
        CopyAlphaRect(part, &rect, &whole);
    // After Detach no object owns the block, so it has to be freed by hand when Attach refuses it.
    HGLOBAL dib = part.Detach();
    if (!Attach(dib)) {
        platform::GlobalFree(dib);
        CancelUndo();
        return 0;
    }
    if (m_pAlpha)
        TakeAlpha(part);
    return 1;
}

namespace {

// One row of the rescaled alpha plane: each new position takes the old value at its old position.
void ScaleAlphaRow(const std::uint8_t* oldRow, std::uint8_t* newRow, const std::vector<int>& positions)
{
    for (std::size_t x = 0; x < positions.size(); ++x)
        newRow[x] = oldRow[positions[x]];
}

} // namespace

int CDibImage::ResizeAlpha(int width, int height)
{
    // The old plane must cover the old picture, because its rows are read in full at multiples of
    // m_width.
    if (!m_pAlpha || width <= 0 || height <= 0 || width > kMaxResizeSide || height > kMaxResizeSide ||
        std::int64_t(m_width) * m_height > m_alphaSize)
        return 0;
    const std::int64_t count = std::int64_t(width) * height;
    // SetAlpha takes the size as an int, so two sides that are each allowed can still be refused
    // for their product.
    if (count > INT_MAX)
        return 0;
    auto* plane = static_cast<std::uint8_t*>(std::calloc(std::size_t(count), 1));
    if (!plane) {
        ShowLowMemoryMessage();
        return 0;
    }
    // Old position of each new one, rounded half up: floor((2 old x + new) / (2 new)). On an
    // enlargement the rounding runs one past the last old row or column; that edge takes the
    // last one, so an opaque picture does not grow a see-through strip along its right and bottom.
    auto positions = [](int oldSize, int newSize) {
        std::vector<int> at(static_cast<std::size_t>(newSize));
        // From 2 old columns to 4 the quotients are 0, 1, 1 and 2, and the last is held at 1. From
        // 4 to 2 they are 0 and 2. The 64-bit products keep large sides from overflowing.
        for (int i = 0; i < newSize; ++i)
            at[std::size_t(i)] = std::min(oldSize - 1,
                int((2 * std::int64_t(oldSize) * i + newSize) / (2 * std::int64_t(newSize))));
        return at;
    };
    // Both tables are worked out once; the column table is then reused for each new row.
    const std::vector<int> xs = positions(m_width, width), ys = positions(m_height, height);
    for (int y = 0; y < height; ++y)
        ScaleAlphaRow(m_pAlpha + std::size_t(ys[std::size_t(y)]) * m_width, plane + std::size_t(y) * width, xs);
    SetAlpha(plane, static_cast<int>(count));
    return 1;
}

int CDibImage::Resize(int width, int height, DWORD flags)
{
    if (!m_hDib)
        return 0;
    // An unchanged size counts as success and leaves the pixels alone, whatever the flags say.
    if (width == m_width && height == m_height)
        return 1;
    HGLOBAL dib = ResizeDib(m_hDib, width, height, flags);
    if (!dib)
        return 0;
    // This must come before Attach, since it reads m_width and m_height as the size of the old
    // plane. Its result does not stop the resize: a picture without alpha gives 0 as well.
    ResizeAlpha(width, height);
    if (!Attach(dib)) {
        platform::GlobalFree(dib);
        return 0;
    }
    return 1;
}

namespace {

// With returnCopy set, the caller receives a new picture that it must delete, and image keeps its
// pixels. Otherwise image itself takes the turned pixels and its own address comes back, which
// must not be deleted as a copy. Null means failure, after cancelling the undo step if the caller
// had recorded one.
CDibImage* turnImage(CDibImage& image, Turn turn, int returnCopy, bool undoRecorded)
{
    auto fail = [&]() -> CDibImage* {
        if (undoRecorded)
            image.CancelUndo();
        return nullptr;
    };
    const int w = image.GetSize().cx, h = image.GetSize().cy, bitCount = image.GetDepth();
    // A quarter turn of 640 x 480 needs a destination of 480 x 640; a half turn keeps the size.
    const int nw = turn == Turn::half ? w : h, nh = turn == Turn::half ? h : w;
    auto turned = std::make_unique<CDibImage>();
    // The turn writes every pixel of the depths it moves, so only those skip the zero fill.
    const bool writesAll = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24;
    const auto depth = static_cast<std::uint16_t>(bitCount);
    if (!(writesAll ? turned->CreateForWriting(nw, nh, depth) : turned->Create(nw, nh, depth)))
        return fail();
    {
        // The inner scope releases both row locks before the turned block is detached and before
        // Attach replaces the block that from refers to.
        LockedRows from(image);
        LockedRows to(*turned);
        if (!from || !to)
            return fail();
        if (image.HasAlpha())
            turned->CreateAlpha(0);
        if (bitCount <= 8) {
            // The colour table of the turned picture takes this picture's palette colours.
            PALETTEENTRY entries[256];
            unsigned count = image.GetPalette() ? platform::GetPaletteEntries(image.GetPalette(), 0, 256, entries) : 0;
            if (count == 0)
                return fail();
            platform::GlobalLockGuard src(image.GetHandle()), dst(turned->GetHandle());
            auto* table = reinterpret_cast<platform::RGBQUAD*>(dst.bytes() + sizeof(platform::BITMAPINFOHEADER));
            // The smallest of three counts, so no palette entry that was not fetched is read and
            // neither picture's table is overrun. The channels are then assigned one by one
            // because the two structures order them differently.
            int n = std::min<int>(int(count), std::min<int>(DibNumColors(src.data()), DibNumColors(dst.data())));
            for (int i = 0; i < n; ++i)
                table[i] = platform::RGBQUAD { entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0 };
        }
        if (bitCount == 24)
            turnWholePixels<3>(turn, from, to);
        else if (bitCount == 8)
            turnWholePixels<1>(turn, from, to);
        else
            turnSubBytePixels(turn, from, to, bitCount);
        if (alphaCoversPicture(image) && turned->HasAlpha())
            turnAlpha(turn, image.GetAlphaBuffer(), w, h, turned->GetAlphaBuffer(), nw, nh);
    }
    if (returnCopy) {
        // The colour table was filled in after the picture had been created, so the palette object
        // is built again from it before the copy is handed out.
        if (bitCount <= 8)
            turned->BuildPalette();
        return turned.release();
    }
    HGLOBAL dib = turned->Detach();
    if (!image.Attach(dib)) {
        platform::GlobalFree(dib);
        return fail();
    }
    // The old plane is laid out for the unturned rows, so it must go even when the turned picture
    // has no alpha to offer.
    image.FreeAlpha();
    image.TakeAlpha(*turned);
    return &image;
}

} // namespace

CDibImage* CDibImage::RotateLeft(int returnCopy)
{
    if (!m_hDib || !PixelsAddressable())
        return nullptr;
    // The step has to be recorded before any pixel moves. Whether that worked is passed on, so a
    // failed turn cancels only a step that this call made.
    bool recorded = RecordUndoStep(*this, res::IDS_ROTATE_LEFT, 1, RECT { 0, 0, 0, 0 }) != nullptr;
    return turnImage(*this, Turn::left, returnCopy, recorded);
}

CDibImage* CDibImage::RotateRight(int returnCopy)
{
    if (!m_hDib || !PixelsAddressable())
        return nullptr;
    bool recorded = RecordUndoStep(*this, res::IDS_ROTATE_RIGHT, 1, RECT { 0, 0, 0, 0 }) != nullptr;
    return turnImage(*this, Turn::right, returnCopy, recorded);
}

CDibImage* CDibImage::Rotate180(int returnCopy)
{
    if (!m_hDib || !PixelsAddressable())
        return nullptr;
    // No undo step is recorded here, hence the false: a failed half turn must not cancel a step
    // that belongs to someone else.
    return turnImage(*this, Turn::half, returnCopy, false);
}

// Works in place on the orientation values 1 to 8 known from Exif. 1 and values outside that range
// need no turn and count as success.
bool TurnPictureUpright(CDibImage& image, int orientation)
{
    // The mirrored orientations are their neighbours' turns followed by a mirror.
    switch (orientation) {
    case 2: return image.FlipHorizontal(nullptr) != 0;
    case 3: return image.Rotate180(0) != nullptr;
    case 4: return image.FlipVertical(nullptr) != 0;
    // The right turn takes (x, y) to (h - 1 - y, x), and the mirror makes that (y, x), which
    // exchanges rows and columns. The order matters: mirroring first would give the result of case
    // 7.
    case 5: return image.RotateRight(0) && image.FlipHorizontal(nullptr);
    case 6: return image.RotateRight(0) != nullptr;
    case 7: return image.RotateRight(0) && image.FlipVertical(nullptr);
    case 8: return image.RotateLeft(0) != nullptr;
    default: return true;
    }
}

// For orientations 2 to 8 the block passes to this function, and the caller must go on with the
// returned handle only, since the old one may be gone even when null comes back. For other values
// the same handle is returned untouched.
HGLOBAL TurnDibUpright(HGLOBAL dib, int orientation)
{
    if (!dib || orientation <= 1 || orientation > 8)
        return dib;
    CDibImage image;
    if (!image.Attach(dib)) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    return TurnPictureUpright(image, orientation) ? image.Detach() : nullptr;
}

int CDibImage::FlipHorizontal(const RECT* rect)
{
    if (!m_hDib)
        return 0;
    LockedRows rows(*this);
    if (!rows)
        return 0;
    const RECT r = rect ? *rect : GetRect();
    const bool alpha = alphaCoversPicture(*this);
    // A column pair changes only when both columns exist.
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, m_height); ++y) {
        std::uint8_t* row = rows.row(y);
        std::uint8_t* a = alpha ? m_pAlpha + std::size_t(y) * m_width : nullptr;
        // The two columns close in from the edges of the rectangle and stop before they meet: with
        // columns 0 to 4, the pairs 0 and 4, then 1 and 3, are exchanged and column 2 stays.
        for (int k = 0; r.left + k < r.right - 1 - k; ++k) {
            const int x1 = r.left + k, x2 = r.right - 1 - k;
            // The mirror axis is that of the rectangle as given, not of its visible part. From
            // left -1 to right 5, the pair -1 and 4 is skipped, so column 4 stays, and the loop
            // goes on because pairs further in can still fit.
            if (x1 < 0 || x2 >= m_width)
                continue;
            swapPixels(row, x1, row, x2, m_bitCount);
            if (a)
                std::swap(a[x1], a[x2]);
        }
    }
    return 1;
}

int CDibImage::FlipVertical(const RECT* rect)
{
    if (!m_hDib)
        return 0;
    LockedRows rows(*this);
    if (!rows)
        return 0;
    const RECT r = rect ? *rect : GetRect();
    const bool alpha = alphaCoversPicture(*this);
    const int x0 = std::max(r.left, 0), x1 = std::min(r.right, m_width);
    for (int k = 0; r.top + k < r.bottom - 1 - k; ++k) {
        const int y1 = r.top + k, y2 = r.bottom - 1 - k;
        // An empty column range must be skipped here, because swap_ranges would run away if its
        // start lay behind its end.
        if (y1 < 0 || y2 >= m_height || x1 <= x0)
            continue;
        std::uint8_t* row1 = rows.row(y1);
        std::uint8_t* row2 = rows.row(y2);
        if (m_bitCount == 24 || m_bitCount == 8) {
            const std::size_t bytes = std::size_t(m_bitCount / 8);
            std::swap_ranges(row1 + x0 * bytes, row1 + x1 * bytes, row2 + x0 * bytes);
        } else {
            for (int x = x0; x < x1; ++x)
                swapPixels(row1, x, row2, x, m_bitCount);
        }
        if (alpha)
            std::swap_ranges(m_pAlpha + std::size_t(y1) * m_width + x0, m_pAlpha + std::size_t(y1) * m_width + x1,
                m_pAlpha + std::size_t(y2) * m_width + x0);
    }
    return 1;
}

int CDibImage::PasteRect(CDibImage& source, const RECT* rect)
{
    if (!m_hDib || !source.m_hDib || &source == this)
        return 0;
    const RECT r = rect ? *rect : GetRect();
    // A plane is added before pasting so that the source's alpha has somewhere to go; a paste
    // between two pictures without alpha adds none.
    if (source.m_pAlpha && !m_pAlpha)
        CreateAlpha(255);
    LockedRows to(*this);
    LockedRows from(source);
    if (!to || !from)
        return 0;
    const int width = r.right - r.left, height = r.bottom - r.top;
    const bool alpha = alphaCoversPicture(*this);
    // Source positions that exist and land inside this picture.
    const int sx0 = std::max({ 0, -r.left }), sx1 = std::min({ width, source.m_width, m_width - r.left });
    // Rows are limited like the columns. With top -3, a rectangle 10 high, a source of 8 rows and
    // a picture of 20, sy0 is 3 and sy1 is the smallest of 10, 8 and 23, so source rows 3 to 7
    // land in rows 0 to 4.
    const int sy0 = std::max({ 0, -r.top }), sy1 = std::min({ height, source.m_height, m_height - r.top });
    for (int y = sy0; y < sy1; ++y) {
        const std::uint8_t* in = from.row(y);
        std::uint8_t* out = to.row(y + r.top);
        if (sx1 <= sx0)
            break;
        if (m_bitCount == source.m_bitCount && (m_bitCount == 24 || m_bitCount == 8)) {
            const std::size_t bytes = std::size_t(m_bitCount / 8);
            std::memcpy(out + (sx0 + r.left) * bytes, in + sx0 * bytes, (sx1 - sx0) * bytes);
        } else {
            for (int x = sx0; x < sx1; ++x) {
                DWORD value = 0;
                ReadRowPixel(x, value, in, source.m_bitCount);
                WriteRowPixel(x + r.left, value, out, m_bitCount);
            }
        }
        // The source's alpha replaces the old value; it is not used to blend the colours, which
        // were written above as they are.
        if (alpha)
            for (int x = sx0; x < sx1; ++x)
                m_pAlpha[std::size_t(y + r.top) * m_width + x + r.left] = source.GetAlpha(x, y);
    }
    return 1;
}

// Draws the area at (sx, sy) of this picture at (dx, dy) of the destination. Opaque pixels are
// written; others show the background picture if there is one, and are otherwise blended with what
// the destination holds. Pixels for which the test gives 0 are skipped. The destination's alpha
// plane is never changed.
void CDibImage::CompositeOnto(CDibImage& destination, int dx, int dy, int width, int height, int sx, int sy,
    CDibImage* background, PointTest test, void* testContext)
{
    if (width == 0 || height == 0 || !m_hDib || !destination.m_hDib || &destination == this)
        return;
    // Cutting off the left part moves the source start along with it: dx -5, sx 0 and width 20
    // become dx 0, sx 5 and width 15, so the visible pixels stay in place.
    if (dx < 0) {
        sx -= dx;
        width += dx;
        dx = 0;
    }
    if (sx < 0) {
        dx -= sx;
        width += sx;
        sx = 0;
    }
    // Only positions inside both pictures are touched.
    width = std::min({ width, m_width - sx, destination.m_width - dx });
    // Rows are clipped by where the loop starts instead of by moving dy and sy, so height stays an
    // end index, not a count. With dy -3, sy 0 and height 10, j runs from 3 to 9 and fills
    // destination rows 0 to 6.
    const int y0 = std::max({ 0, -dy, -sy });
    height = std::min({ height, m_height - sy, destination.m_height - dy });
    if (width <= 0 || height <= y0)
        return;
    LockedRows from(*this);
    LockedRows to(destination);
    if (!from || !to)
        return;
    const bool alpha = alphaCoversPicture(*this);
    // Whole rows can be copied only when no pixel needs a decision: no alpha, no test, equal
    // depths, and pixels that start on a byte.
    if (!alpha && !test && m_bitCount == destination.m_bitCount && m_bitCount >= 8) {
        const std::size_t bytes = std::size_t(m_bitCount / 8);
        for (int j = y0; j < height; ++j)
            std::memcpy(to.row(dy + j) + dx * bytes, from.row(sy + j) + sx * bytes, width * bytes);
        return;
    }
    const ColorMapper source(*this), target(destination);
    std::unique_ptr<LockedRows> under;
    if (background && background->m_hDib) {
        under = std::make_unique<LockedRows>(*background);
        if (!*under)
            return;
    }
    for (int j = y0; j < height; ++j) {
        const std::uint8_t* in = from.row(sy + j);
        std::uint8_t* out = to.row(dy + j);
        for (int i = 0; i < width; ++i) {
            const int x = dx + i, y = dy + j;
            if (test && !test(x, y, testContext))
                continue;
            DWORD value = 0;
            ReadRowPixel(sx + i, value, in, m_bitCount);
            const unsigned a = alpha ? m_pAlpha[std::size_t(sy + j) * m_width + sx + i] : 255;
            DWORD result = 0;
            if (a == 255) {
                result = target.valueOf(source.colorOf(value));
            } else if (under) {
                // The background is addressed by destination coordinates. Where it is too small,
                // the destination keeps its pixel.
                if (x >= background->m_width || y >= background->m_height)
                    continue;
                ReadRowPixel(x, result, under->row(y), background->m_bitCount);
            } else if (a == 0) {
                continue;
            } else {
                DWORD existing = 0;
                ReadRowPixel(x, existing, out, destination.m_bitCount);
                result = target.valueOf(blendColors(source.colorOf(value), target.colorOf(existing), a));
            }
            WriteRowPixel(x, result, out, destination.m_bitCount);
        }
    }
}

// Puts the tile behind the transparent parts by changing colours only. The alpha plane keeps its
// values, so a second call would mix the tile into half-transparent pixels again.
void CDibImage::UnderlayTiledImage(int x, int y, int width, int height, CDibImage& tile)
{
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min(width, m_width - x);
    height = std::min(height, m_height - y);
    // Without a covering alpha plane there is nothing to show the tile through. The tile's sides
    // must be above zero because they serve as divisors below.
    if (!m_hDib || !tile.m_hDib || &tile == this || tile.m_width <= 0 || tile.m_height <= 0 || width <= 0 || height <= 0
        || !alphaCoversPicture(*this))
        return;
    LockedRows rows(*this);
    LockedRows tiles(tile);
    if (!rows || !tiles)
        return;
    const ColorMapper colors(*this), tileColors(tile);
    for (int py = y; py < y + height; ++py) {
        std::uint8_t* row = rows.row(py);
        // The pattern is anchored at the picture's corner, not at x and y, so areas filled by
        // separate calls join without a seam. With a tile 16 high, row 35 takes tile row 3.
        const std::uint8_t* tileRow = tiles.row(py % tile.m_height);
        for (int px = x; px < x + width; ++px) {
            const unsigned a = m_pAlpha[std::size_t(py) * m_width + px];
            if (a == 255)
                continue;
            DWORD under = 0;
            ReadRowPixel(px % tile.m_width, under, tileRow, tile.m_bitCount);
            if (a != 0) {
                DWORD value = 0;
                ReadRowPixel(px, value, row, m_bitCount);
                const COLORREF p = colors.colorOf(value), t = tileColors.colorOf(under);
                // Each share is divided on its own, unlike in blendColors: c 200, d 100 and a 128
                // give 100 + 49 = 149 here and 150 there.
                auto mix = [a](unsigned c, unsigned d) { return a * c / 255 + (255 - a) * d / 255; };
                under = colors.valueOf(platform::RGB(mix(platform::GetRValue(p), platform::GetRValue(t)),
                    mix(platform::GetGValue(p), platform::GetGValue(t)),
                    mix(platform::GetBValue(p), platform::GetBValue(t))));
            } else {
                under = colors.valueOf(tileColors.colorOf(under));
            }
            WriteRowPixel(px, under, row, m_bitCount);
        }
    }
}

int CDibImage::FillColor(const RECT*, DWORD value)
{
    LockedRows rows(*this);
    if (!rows)
        return 0;
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t* row = rows.row(y);
        // The value is stored without any colour mapping, so for a palette picture it has to be an
        // index.
        for (int x = 0; x < m_width; ++x)
            WriteRowPixel(x, value, row, m_bitCount);
    }
    return 1;
}

// Fills in the bounds in this picture's own coordinates and tells whether they come from a
// selection. Without a usable one they span the whole picture and the result is false, so the four
// values can be used either way.
bool CDibImage::GetSelectionBounds(ImageDocument* document, int& left, int& top, int& right, int& bottom)
{
    CChannel* selection = document ? document->GetSelectionChannel() : nullptr;
    // A picture that is itself the selection's mask is treated as if nothing were selected.
    if (selection && selection->GetMask() != this && selection->GetBoundsRaw(left, top, right, bottom)) {
        // The layer offset is taken off and the rest held inside the picture: with m_layerX 10 and
        // a width of 100, a selection from 5 to 50 becomes 0 to 40. One that lies wholly outside
        // gives an empty range but still returns true.
        left = std::clamp(left - m_layerX, 0, m_width);
        right = std::clamp(right - m_layerX, 0, m_width);
        top = std::clamp(top - m_layerY, 0, m_height);
        bottom = std::clamp(bottom - m_layerY, 0, m_height);
        return true;
    }
    left = top = 0;
    right = m_width;
    bottom = m_height;
    return false;
}

} // namespace app
