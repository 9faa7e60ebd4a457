// Bevels, frames and borders, trimming, cropping to the opaque area, and the alpha and repaint
// helpers of the engine image.
#include "engine/core/DibImage.h"
#include "engine/core/PixelFilters.h"
#include "engine/core/Services.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

namespace engine {

namespace {

// The image takes the other's pixels, palette and alpha buffer; the other is left empty.
void takeOver(CDibImage& image, CDibImage& other)
{
    // Pixels, palette and alpha change hands without copying. The pointers in `other` are cleared
    // so that each buffer ends up with one owner, and the image's own alpha is released before its
    // pointer is overwritten.
    HPALETTE palette = other.palette;
    other.palette = nullptr;
    image.Attach(other.Detach(), palette);
    image.FreeAlpha();
    image.alpha = other.alpha;
    image.alphaSize = other.alphaSize;
    other.alpha = nullptr;
    other.alphaSize = 0;
}

// Shades of one channel.
int bevelLeft(int x) { return (190 * x + 16575) / 255; }
// The top shade lifts 0 to 120 and the left one lifts 0 to 65, while 255 stays 255 in both. The
// results stay within 0 to 255, so narrowing them to a byte loses nothing.
int bevelTop(int x) { return (135 * x + 30600) / 255; }
// The darkening pair scales towards black: 255 becomes 190 on the right and 135 at the bottom, and
// 0 stays 0.
int bevelRight(int x) { return 190 * x / 255; }
int bevelBottom(int x) { return 135 * x / 255; }

// Mixes the frame colour with white or black in parts of 51. light1 is 35 parts colour and 16
// parts white, so 0 becomes 80; light2 has 25 parts white, so 0 becomes 125. dark1 and dark2 keep
// 27 and 22 parts, so 255 becomes 135 and 110.
struct FrameShades {
    explicit FrameShades(COLORREF colour)
    {
        const int rgb[3] = { platform::GetBValue(colour), platform::GetGValue(colour), platform::GetRValue(colour) };
        for (int c = 0; c < 3; ++c) {
            flat[c] = static_cast<std::uint8_t>(rgb[c]);
            light1[c] = static_cast<std::uint8_t>((35 * rgb[c] + 4080) / 51);
            light2[c] = static_cast<std::uint8_t>((26 * rgb[c] + 6375) / 51);
            dark1[c] = static_cast<std::uint8_t>(27 * rgb[c] / 51);
            dark2[c] = static_cast<std::uint8_t>(22 * rgb[c] / 51);
        }
    }
    // Blue, green, red as the rows hold them.
    std::uint8_t flat[3], light1[3], light2[3], dark1[3], dark2[3];
};

// Writes pixels of one colour along a row, advancing the cursor.
class RowWriter {
public:
    explicit RowWriter(std::uint8_t* row) : p_(row) {}
    // A count of zero or less writes nothing, which the mitred rows use for their first corner.
    // The writer does not know the row's length, so the runs of a row must add up to its width.
    void put(const std::uint8_t (&colour)[3], long count)
    {
        for (long i = 0; i < count; ++i, p_ += 3)
            p_[0] = colour[0], p_[1] = colour[1], p_[2] = colour[2];
    }
    void copy(const std::uint8_t* pixels, int count)
    {
        std::memcpy(p_, pixels, static_cast<std::size_t>(count) * 3);
        p_ += static_cast<std::size_t>(count) * 3;
    }

private:
    std::uint8_t* p_;
};

} // namespace

// ---- bevel ----

int CDibImage::Bevel(int sideWidth, int bandHeight, int raised, Progress progress)
{
    if (!dib || !FilterableDepth(*this) || sideWidth < 0 || bandHeight < 0)
        return 0;
    // Opposite bands must leave at least one pixel between them: a width of 10 accepts sides of 4
    // and refuses 5.
    if (2L * sideWidth >= width || 2L * bandHeight >= height)
        return 0;
    FilterLock lock(*this);
    if (!lock)
        return 0;
    // A sunken bevel uses the same four formulas with the opposite sides exchanged, so the light
    // seems to come from the other direction.
    int (*left)(int) = raised ? bevelLeft : bevelRight;
    int (*right)(int) = raised ? bevelRight : bevelLeft;
    int (*top)(int) = raised ? bevelTop : bevelBottom;
    int (*bottom)(int) = raised ? bevelBottom : bevelTop;
    const int channels = FilterChannels(*this);
    // Works on bytes, so pixel positions are scaled by the channel count and each channel is
    // shaded by itself.
    auto shade = [&](std::uint8_t* row, int from, int to, int (*formula)(int)) {
        for (std::size_t i = static_cast<std::size_t>(from) * channels; i < static_cast<std::size_t>(to) * channels; ++i)
            row[i] = static_cast<std::uint8_t>(formula(row[i]));
    };
    // The diagonal corners take up to half the row each, so a band taller than the sides are
    // wide still stays inside the row.
    auto bandRow = [&](int y, int corner, int (*middle)(int)) {
        // In the bottom band the corner can fall below zero: with sides of 4 and a band of 6, the
        // last row asks for 4 - 5 = -1 and gets 0. The upper limit keeps the middle run from
        // having a negative length.
        corner = std::clamp(corner, 0, width / 2);
        std::uint8_t* row = lock.row(y);
        shade(row, 0, corner, left);
        shade(row, corner, width - corner, middle);
        shade(row, width - corner, width, right);
    };
    ProgressRange(progress, height);
    int done = 0;
    for (int i = 0; i < bandHeight; ++i) {
        // The corner grows by one pixel per row, which draws the diagonal joint between side and
        // top.
        bandRow(i, i, top);
        ProgressPosition(progress, ++done);
    }
    for (int y = bandHeight; y < height - bandHeight; ++y) {
        std::uint8_t* row = lock.row(y);
        shade(row, 0, sideWidth, left);
        shade(row, width - sideWidth, width, right);
        ProgressPosition(progress, ++done);
    }
    for (int k = 0; k < bandHeight; ++k) {
        // Here the corner shrinks row by row, so the joint runs outwards to the bottom edge.
        bandRow(height - bandHeight + k, sideWidth - k, bottom);
        ProgressPosition(progress, ++done);
    }
    return 1;
}

// ---- frame ----

namespace {
bool writeFrame(const CDibImage& image, CDibImage& framed, const FrameSpec& spec, COLORREF colour,
    platform::MessageTarget* progress);
}

// Builds the framed picture in a separate image and takes it over as the last step, so a refusal
// or failure on the way returns 0 and leaves this image as it was.
int CDibImage::AddFrame(const FrameSpec& spec, COLORREF colour, Progress progress, RECT* placed)
{
    const long outer = spec.outerBevel, inner = spec.innerBevel, left = spec.left, top = spec.top;
    const long newWidth = spec.newWidth, newHeight = spec.newHeight;
    if (outer < 0 || inner < 0 || !dib)
        return 0;
    // The right and bottom margins must hold both bevels too. For a width of 100 with left 10,
    // outer 2 and inner 3, newWidth has to be at least 115.
    if (newWidth - left - outer - inner < width || newHeight - top - outer - inner < height)
        return 0;
    // Margins narrower than the two bevels would give the flat parts negative lengths.
    if (left < outer + inner || top < outer + inner)
        return 0;
    if (bitsPerPixel != 24 || !PixelsAddressable())
        return 0;
    std::unique_ptr<CDibImage> framed(new (std::nothrow) CDibImage());
    if (!framed || !framed->Create(static_cast<int>(newWidth), static_cast<int>(newHeight), 24, palette))
        return 0;
    // The frame starts fully opaque; writeFrame then copies the picture's own alpha into the
    // middle.
    if (alpha && !framed->CreateAlpha(255))
        return 0;
    if (!writeFrame(*this, *framed, spec, colour, progress))
        return 0;
    // Computed before the takeover, while width and height are still those of the unframed
    // picture.
    const RECT where { spec.left, spec.top, spec.left + width, spec.top + height };
    takeOver(*this, *framed);
    if (placed)
        *placed = where;
    return 1;
}

namespace {

// Writes the framed picture row by row from the top.
bool writeFrame(const CDibImage& image, CDibImage& framed, const FrameSpec& spec, COLORREF colour,
    platform::MessageTarget* progress)
{
    const long outer = spec.outerBevel, inner = spec.innerBevel, left = spec.left, top = spec.top;
    const long newWidth = spec.newWidth, newHeight = spec.newHeight;
    const int width = image.width, height = image.height;
    const std::uint8_t* alpha = image.alpha;
    FilterLock source(image), target(framed);
    if (!source || !target)
        return false;
    const FrameShades s(colour);
    const long band = 2 * inner + width; // the inner bevel's run across the image
    // With newWidth 120, left 10, width 100, outer 2 and inner 3, both flat runs are 5 and band is
    // 106. A row through the inner bevel then adds up to 2 + 5 + 106 + 5 + 2 = 120.
    const long flatLeft = left - outer - inner;
    const long flatRight = newWidth - outer - (left + width + inner);
    int y = 0;
    ProgressRange(progress, static_cast<int>(newHeight));
    // Hands out the target rows from the top down and moves y on. The loops below therefore have
    // to run in picture order and together produce newHeight rows.
    auto nextRow = [&]() {
        RowWriter row(target.row(y));
        ProgressPosition(progress, y + 1);
        ++y;
        return row;
    };
    // Row i gives i pixels to each side colour and the rest to the top colour, which mitres the
    // corners.
    for (long i = 0; i < outer; ++i) {
        RowWriter row = nextRow();
        row.put(s.light2, i);
        row.put(s.light1, newWidth - 2 * i);
        row.put(s.dark1, i);
    }
    for (long i = 0; i < top - outer - inner; ++i) {
        RowWriter row = nextRow();
        row.put(s.light2, outer);
        row.put(s.flat, newWidth - 2 * outer);
        row.put(s.dark1, outer);
    }
    // The inner bevel is shaded the other way round from the outer one, dark at the top and left
    // and light at the bottom and right, so the picture looks set into the frame.
    for (long n = 0; n < inner; ++n) {
        RowWriter row = nextRow();
        row.put(s.light2, outer);
        row.put(s.flat, flatLeft);
        row.put(s.dark1, n);
        row.put(s.dark2, band - 2 * n);
        row.put(s.light2, n);
        row.put(s.flat, flatRight);
        row.put(s.dark1, outer);
    }
    for (int imageRow = 0; imageRow < height; ++imageRow) {
        // The alpha row is copied before nextRow() is called, because that call advances y and the
        // copy would land one row too low. The target has an alpha buffer whenever the source
        // does, as AddFrame creates it.
        if (alpha)
            std::memcpy(framed.alpha + static_cast<std::size_t>(y) * newWidth + left,
                alpha + static_cast<std::size_t>(imageRow) * width, static_cast<std::size_t>(width));
        RowWriter row = nextRow();
        row.put(s.light2, outer);
        row.put(s.flat, flatLeft);
        row.put(s.dark1, inner);
        row.copy(source.row(imageRow), width);
        row.put(s.light2, inner);
        row.put(s.flat, flatRight);
        row.put(s.dark1, outer);
    }
    // Counting n down mirrors the upper inner bevel, so the mitres close towards the outside.
    for (long n = inner - 1; n >= 0; --n) {
        RowWriter row = nextRow();
        row.put(s.light2, outer);
        row.put(s.flat, flatLeft);
        row.put(s.dark1, n);
        row.put(s.light1, band - 2 * n);
        row.put(s.light2, n);
        row.put(s.flat, flatRight);
        row.put(s.dark1, outer);
    }
    // Runs up to the outer bevel instead of counting rows, so any extra height below the picture
    // becomes flat frame. The size check in AddFrame keeps y from being past that point already.
    while (y < newHeight - outer) {
        RowWriter row = nextRow();
        row.put(s.light2, outer);
        row.put(s.flat, newWidth - 2 * outer);
        row.put(s.dark1, outer);
    }
    for (long n = outer - 1; n >= 0; --n) {
        RowWriter row = nextRow();
        row.put(s.light2, n);
        row.put(s.dark2, newWidth - 2 * n);
        row.put(s.dark1, n);
    }
    return true;
}

} // namespace

// ---- trim ----

int CDibImage::Trim(const TrimSpec& spec, int corner, int flags, int tolerance, int, RECT* kept)
{
    if (!dib || !FilterableDepth(*this))
        return 0;
    long left = 0, top = 0, right = 0, bottom = 0;
    // A width or height in the spec selects a fixed rectangle, clipped to the picture. With both
    // zero the content is searched for, and left and top of the spec serve as margins around it.
    if (spec.width != 0 || spec.height != 0) {
        const long l = spec.left, t = spec.top;
        if (l + spec.width < 0 || t + spec.height < 0 || l >= width || t >= height)
            return 0;
        left = std::max(l, 0L);
        top = std::max(t, 0L);
        right = std::min(l + spec.width, static_cast<long>(width));
        bottom = std::min(t + spec.height, static_cast<long>(height));
    } else {
        FilterLock lock(*this);
        if (!lock)
            return 0;
        const int channels = FilterChannels(*this);
        // Corners 0 to 3 are top left, bottom right, top right and bottom left; any other number
        // falls back to top left.
        static constexpr int cornerX[4] = { 0, 1, 1, 0 }, cornerY[4] = { 0, 1, 0, 1 };
        const int c = corner >= 0 && corner < 4 ? corner : 0;
        // The corner's bytes as stored (an 8-bit image's index first), compared over `channels` bytes.
        std::uint8_t reference[3];
        GetPixelTriple(cornerX[c] ? width - 1 : 0, cornerY[c] ? height - 1 : 0, reference, lock.bits());
        // Squared distances are compared, which avoids a root. With tolerance 10 the limit is 100,
        // so a pixel that differs by 6 and 8 in two channels still counts as background.
        const long long limit = static_cast<long long>(tolerance) * tolerance;
        // The box starts inside out, so the first content pixel sets all four sides and a maxX
        // still at -1 means there was none.
        long minX = width, minY = height, maxX = -1, maxY = -1;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* p = lock.row(y);
            const std::uint8_t* a = alpha ? alpha + static_cast<std::size_t>(y) * width : nullptr;
            for (int x = 0; x < width; ++x, p += channels) {
                // Fully transparent pixels count as background whatever colour they hold.
                if (a && a[x] == 0)
                    continue;
                long long distance = 0;
                for (int k = 0; k < channels; ++k)
                    distance += (p[k] - reference[k]) * (p[k] - reference[k]);
                if (tolerance > 0 ? limit < distance : distance != 0) {
                    minX = std::min<long>(minX, x), maxX = std::max<long>(maxX, x);
                    minY = std::min<long>(minY, y), maxY = std::max<long>(maxY, y);
                }
            }
        }
        // Content of only the top-left pixel counts as none.
        if (maxX < 0 || (maxX == 0 && maxY == 0))
            return 0;
        // The margins grow the box on each side, clipped at the picture.
        left = std::max(minX - spec.left, 0L);
        top = std::max(minY - spec.top, 0L);
        // The right and bottom ends are exclusive. Content in columns 10 to 19 with a margin of 2
        // gives left 8 and right 22.
        right = std::min(maxX + 1 + spec.left, static_cast<long>(width));
        bottom = std::min(maxY + 1 + spec.top, static_cast<long>(height));
        // A side without its flag goes back to the picture's edge and is not trimmed.
        if (!(flags & kTrimTop))
            top = 0;
        if (!(flags & kTrimLeft))
            left = 0;
        if (!(flags & kTrimBottom))
            bottom = height;
        if (!(flags & kTrimRight))
            right = width;
    }
    // An empty result or one equal to the whole picture returns 0, so 0 can also mean that there
    // was nothing to cut.
    if (right <= left || bottom <= top || (left == 0 && top == 0 && right == width && bottom == height))
        return 0;
    const RECT area { static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom) };
    std::unique_ptr<CDibImage> cut(new (std::nothrow) CDibImage());
    if (!cut || !CopyRect(*cut, &area, false))
        return 0;
    takeOver(*this, *cut);
    if (kept)
        *kept = area;
    return 1;
}

// ---- opaque area ----

bool CDibImage::GetOpaqueBounds(int* left, int* top, int* right, int* bottom) const
{
    *left = 0, *top = 0, *right = width, *bottom = height;
    // The outputs already hold the whole picture here, so they are usable even when the result is
    // false.
    if (!alpha || width <= 0 || height <= 0)
        return false;
    // If the first and the last pixel both have alpha, the box must span the whole picture and the
    // scan can be skipped.
    if (alpha[0] != 0 && alpha[static_cast<std::size_t>(width) * height - 1] != 0)
        return true;
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* a = alpha + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            if (a[x]) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    }
    if (maxX < 0)
        return false;
    *left = minX, *top = minY, *right = maxX + 1, *bottom = maxY + 1;
    return true;
}

// Returns null when nothing is visible or a step fails, the same pointer when there is nothing to
// cut and no margin, and otherwise a new image that the caller owns. Callers must compare the
// result with the argument before they delete either one.
CDibImage* CropToOpaqueArea(CDibImage* image, unsigned char margin)
{
    if (!image || !image->dib || !image->alpha || !image->PixelsAddressable())
        return nullptr;
    const int w = image->width, h = image->height;
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = image->alpha + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            if (a[x]) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    }
    if (maxX < 0)
        return nullptr;
    const int boxWidth = maxX + 1 - minX, boxHeight = maxY + 1 - minY;
    if (boxWidth == w && boxHeight == h && margin == 0)
        return image;
    std::unique_ptr<CDibImage> out(new (std::nothrow) CDibImage());
    if (!out || !out->Create(boxWidth + 2 * margin, boxHeight + 2 * margin, image->bitsPerPixel, image->palette)
        || !out->CreateAlpha(0))
        return nullptr;
    FilterLock source(*image), target(*out);
    if (!source || !target)
        return nullptr;
    // Fresh rows and alpha are zero: the margins are transparent black already.
    for (int y = 0; y < boxHeight; ++y) {
        for (int x = 0; x < boxWidth; ++x) {
            // Pixels go through GetPixel and SetPixel, so the copy does not depend on how a depth
            // packs them into rows. Alpha has one byte per pixel in each depth and can be copied
            // by the row.
            COLORREF value = 0;
            image->GetPixel(minX + x, minY + y, &value, source.bits());
            out->SetPixel(margin + x, margin + y, value, target.bits());
        }
        std::memcpy(out->alpha + static_cast<std::size_t>(margin + y) * out->width + margin,
            image->alpha + static_cast<std::size_t>(minY + y) * w + minX, static_cast<std::size_t>(boxWidth));
    }
    out->offsetX = minX;
    out->offsetY = minY;
    return out.release();
}

void CDibImage::UnderlayTiledImage(int x, int y, int w, int h, CDibImage* tile)
{
    // The size is reduced before x is reset: x -3 with w 10 becomes x 0 with w 7. In the other
    // order the cut-off part would be lost from the sum.
    if (x < 0)
        w += x, x = 0;
    if (y < 0)
        h += y, y = 0;
    if (w <= 0 || h <= 0 || !tile || !tile->dib || tile->width <= 0 || tile->height <= 0 || !dib)
        return;
    if (bitsPerPixel != 24 || tile->bitsPerPixel != 24 || !alpha)
        return; // without alpha every pixel is opaque
    FilterLock target(*this), source(*tile);
    if (!target || !source)
        return;
    const int right = std::min(x + w, width), bottom = std::min(y + h, height);
    for (int py = y; py < bottom; ++py) {
        std::uint8_t* row = target.row(py);
        // The tile repeats from the picture's origin, not from the area's corner, so areas filled
        // in separate calls join without a seam.
        const std::uint8_t* tileRow = source.row(py % tile->height);
        const std::uint8_t* a = alpha + static_cast<std::size_t>(py) * width;
        for (int px = x; px < right; ++px) {
            const int value = a[px];
            if (value == 255)
                continue;
            std::uint8_t* p = row + static_cast<std::size_t>(px) * 3;
            const std::uint8_t* t = tileRow + static_cast<std::size_t>(px % tile->width) * 3;
            // Blends by alpha: 200 over a tile value of 100 with alpha 51 gives (200*51 + 100*204)
            // / 255 = 120. The alpha buffer is left unchanged, so a second call over the same area
            // would mix the tile in again.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(value == 0 ? t[c] : (p[c] * value + t[c] * (255 - value)) / 255);
        }
    }
}

std::uint8_t* CDibImage::GetAlphaPtr(int x, int y) const
{
    if (!alpha || x < 0 || y < 0 || x >= width || y >= height)
        return nullptr;
    // Alpha rows are exactly width bytes with no padding, unlike DIB rows.
    return alpha + static_cast<std::size_t>(y) * width + x;
}

void CDibImage::AddBlendedColorsToPalette(COLORREF background, LOGPALETTE* out, int maximum) const
{
    if (!alpha || !out || !dib || bitsPerPixel != 24 || maximum <= 0)
        return;
    FilterLock lock(*this);
    if (!lock)
        return;
    const int capacity = static_cast<int>(std::size(out->palPalEntry));
    // Held as red, green, blue, while the pixel rows are blue, green, red; hence p[2] is paired
    // with bg[0] below.
    const int bg[3] = { platform::GetRValue(background), platform::GetGValue(background), platform::GetBValue(background) };
    std::unordered_set<std::uint32_t> seen;
    int added = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = lock.row(y);
        const std::uint8_t* a = alpha + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x, p += 3) {
            if (a[x] == 0 || a[x] == 255)
                continue;
            // Colours are told apart before blending and without their alpha, so the first partly
            // transparent pixel of a colour decides its entry.
            if (!seen.insert(platform::RGB(p[2], p[1], p[0])).second)
                continue;
            // `maximum` limits what this call adds, while the capacity also counts the entries
            // that were already in the palette; new ones are appended after those.
            if (added >= maximum || out->palNumEntries >= capacity)
                return;
            const int v = a[x];
            platform::PALETTEENTRY& e = out->palPalEntry[out->palNumEntries++];
            e.peRed = static_cast<std::uint8_t>((p[2] * v + bg[0] * (255 - v)) / 255);
            e.peGreen = static_cast<std::uint8_t>((p[1] * v + bg[1] * (255 - v)) / 255);
            e.peBlue = static_cast<std::uint8_t>((p[0] * v + bg[2] * (255 - v)) / 255);
            e.peFlags = 0;
            ++added;
        }
    }
}

// ---- repaint ----

void CDibImage::InvalidateArea(int x, int y, int w, int h)
{
    // Turns position and size into exclusive right and bottom edges for the rectangle overload,
    // then drops the cached pictures as well.
    const RECT area { x, y, x + w, y + h };
    InvalidateArea(&area);
    ClearCachedState();
}

void CDibImage::ClearCachedState()
{
    PreviewCacheInvalidate(&previewCache);
    DocumentServices* services = GetDocumentServices();
    // The composite is reset only for an image that belongs to a document while the services are
    // present; the preview cache above is invalidated in either case.
    if (document && services)
        services->ResetCompositeCache(document);
}

} // namespace engine
