// Windows metafiles through libwmf's gd output: the library plays the records into a true-colour
// pixel array, which needs no window system, so plain code (thumbnails, framing, the editor's
// loading) reads the pictures with no display. Every size and count the library would trust is
// checked here first, on a copy of the bytes that the library then reads.
#include "platform/wmf.h"

#include "platform/codecdib.h"
#include "platform/files.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableBytes = 22;
constexpr std::size_t kHeaderBytes = 18;
constexpr std::size_t kRecordHeadBytes = 6;

// A picture drawn from a file stays within these, whatever its header says (the gd image holds
// four bytes a pixel).
constexpr int kLargestSide = 16384;
constexpr std::int64_t kLargestArea = std::int64_t { 1 } << 25;
// A bitmap inside a record is decoded whole by the library: its pixels are bounded like the
// picture's, and uncompressed rows must lie inside the record.
constexpr std::int64_t kLargestBitmapArea = std::int64_t { 1 } << 24;

// The library draws a wide pen by stamping it along the line, so its work grows with the square
// of the pen's width: pens are drawn at most this many pixels wide.
constexpr int kWidestPen = 64;
// The library stretches the records' own bounds over the picture and widens every pen with them:
// a drawing a few units across, stretched thousands of times, has pens hundreds of pixels wide.
// Past this many pixels a logical unit it is drawn smaller and enlarged.
constexpr double kLargestZoom = 32;
// Every record may touch the whole picture; the pixels all records may touch together are capped,
// which stops a file of many large fills long before it could hold a window.
constexpr std::int64_t kPixelBudget = std::int64_t { 1 } << 36;

// The library keeps state of its own (fonts, the gd layer) that is not made for threads, and
// thumbnails are made on several at once.
std::mutex g_libraryLock;

std::uint16_t ReadU16(const std::uint8_t* at)
{
    return std::uint16_t(at[0] | at[1] << 8);
}
std::int16_t ReadI16(const std::uint8_t* at)
{
    return static_cast<std::int16_t>(ReadU16(at));
}
std::uint32_t ReadU32(const std::uint8_t* at)
{
    return std::uint32_t(ReadU16(at)) | std::uint32_t(ReadU16(at + 2)) << 16;
}
std::int32_t ReadI32(const std::uint8_t* at)
{
    return static_cast<std::int32_t>(ReadU32(at));
}

void PutU16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}

void PutU32(std::uint8_t* at, std::uint32_t value)
{
    PutU16(at, std::uint16_t(value));
    PutU16(at + 2, std::uint16_t(value >> 16));
}

bool HasPlaceableHeader(std::span<const std::uint8_t> picture)
{
    return picture.size() >= kPlaceableBytes && ReadU32(picture.data()) == kPlaceableKey;
}

bool IsPlainHeader(const std::uint8_t* at)
{
    const std::uint16_t type = ReadU16(at), words = ReadU16(at + 2), version = ReadU16(at + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

// Where the standard header starts, or nothing when the bytes do not begin as a metafile.
std::optional<std::size_t> HeaderOffset(std::span<const std::uint8_t> picture)
{
    const std::size_t at = HasPlaceableHeader(picture) ? kPlaceableBytes : 0;
    if (picture.size() < at + kHeaderBytes || !IsPlainHeader(picture.data() + at))
        return std::nullopt;
    return at;
}

// The offset of the bitmap (its information header) inside the parameters of a record that
// carries one, or nothing for a record without a bitmap.
std::optional<std::size_t> BitmapOffset(std::uint16_t function, std::size_t recordWords)
{
    // A blit record carries no bitmap when its size is the function's parameter count plus 3.
    const bool withBitmap = recordWords != std::size_t(function >> 8) + 3;
    switch (function) {
    case 0x0940: // META_DIBBITBLT
        return withBitmap ? std::optional<std::size_t>(16) : std::nullopt;
    case 0x0B41: // META_DIBSTRETCHBLT
        return withBitmap ? std::optional<std::size_t>(20) : std::nullopt;
    case 0x0F43: // META_STRETCHDIB
        return 22;
    case 0x0D33: // META_SETDIBTODEV
        return 18;
    case 0x0142: // META_DIBCREATEPATTERNBRUSH
        return 4;
    default:
        return std::nullopt;
    }
}

// A bitmap whose decoded pixels stay within bounds and whose uncompressed rows lie in the bytes
// the record holds after its header.
bool SoundBitmap(const std::uint8_t* at, std::size_t bytes)
{
    if (bytes < 12)
        return false;
    const std::uint32_t headerSize = ReadU32(at);
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = 0;
    if (headerSize == 12) {
        width = ReadU16(at + 4), height = ReadU16(at + 6), bits = ReadU16(at + 10);
    } else {
        if (headerSize < 40 || headerSize > bytes)
            return false;
        width = ReadI32(at + 4), height = std::abs(std::int64_t(ReadI32(at + 8))), bits = ReadU16(at + 14),
        compression = ReadU32(at + 16);
    }
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || width * height > kLargestBitmapArea)
        return false;
    if (bits == 0 || bits > 32)
        return false;
    if (compression == 1 || compression == 2)
        return true; // run-length rows: the pixel bound above holds the decoded size
    const std::int64_t stride = (width * bits + 31) / 32 * 4;
    return stride * height <= std::int64_t(bytes - std::min<std::size_t>(headerSize, bytes));
}

// The records from the standard header up to the end-of-file record, each whole within the
// bytes and each bitmap sound; the copy the library reads, its header's file size and largest
// record set to what the walk found. Empty when the picture is not sound.
std::vector<std::uint8_t> SoundCopy(std::span<const std::uint8_t> picture)
{
    const std::optional<std::size_t> start = HeaderOffset(picture);
    if (!start)
        return {};
    std::size_t at = *start + kHeaderBytes;
    std::size_t largest = 0;
    bool ended = false;
    while (picture.size() - at >= kRecordHeadBytes) {
        const std::uint32_t words = ReadU32(picture.data() + at);
        const std::uint16_t function = ReadU16(picture.data() + at + 4);
        if (words < 3 || words > (picture.size() - at) / 2)
            return {};
        const std::size_t bytes = std::size_t(words) * 2;
        if (const std::optional<std::size_t> bitmap = BitmapOffset(function, words)) {
            const std::size_t parameters = bytes - kRecordHeadBytes;
            if (*bitmap >= parameters
                || !SoundBitmap(picture.data() + at + kRecordHeadBytes + *bitmap, parameters - *bitmap))
                return {};
        }
        largest = std::max<std::size_t>(largest, words);
        at += bytes;
        if (function == 0) {
            ended = true;
            break;
        }
    }
    if (!ended)
        return {};
    std::vector<std::uint8_t> copy(picture.begin(), picture.begin() + std::ptrdiff_t(at));
    std::uint8_t* header = copy.data() + *start;
    PutU32(header + 6, std::uint32_t((at - *start) / 2));
    PutU32(header + 12, std::uint32_t(largest));
    return copy;
}

// The placeable header's size at 96 dots per inch; 0 by 0 (and so refused) for one without units
// or with empty bounds.
std::pair<std::int64_t, std::int64_t> PlaceableSize(std::span<const std::uint8_t> picture)
{
    const std::uint8_t* head = picture.data();
    const std::int64_t units = ReadU16(head + 14);
    const std::int64_t across = std::llabs(std::int64_t(ReadI16(head + 10)) - ReadI16(head + 6));
    const std::int64_t down = std::llabs(std::int64_t(ReadI16(head + 12)) - ReadI16(head + 8));
    if (units == 0)
        return { 0, 0 };
    return { across * 96 / units, down * 96 / units };
}

// Pens of the copy narrowed to what is drawn at most at width by height: the logical size the
// pictures' units map onto is the last window extent set before anything is drawn, else the
// placeable header's bounds.
void NarrowPens(std::vector<std::uint8_t>& copy, int width, int height)
{
    const std::size_t start = HasPlaceableHeader(copy) ? kPlaceableBytes : 0;
    std::int64_t logicalWidth = 0, logicalHeight = 0;
    if (start) {
        logicalWidth = std::llabs(std::int64_t(ReadI16(copy.data() + 10)) - ReadI16(copy.data() + 6));
        logicalHeight = std::llabs(std::int64_t(ReadI16(copy.data() + 12)) - ReadI16(copy.data() + 8));
    }
    std::vector<std::size_t> pens;
    for (std::size_t at = start + kHeaderBytes; copy.size() - at >= kRecordHeadBytes;) {
        const std::size_t bytes = std::size_t(ReadU32(copy.data() + at)) * 2;
        const std::uint16_t function = ReadU16(copy.data() + at + 4);
        if (function == 0x020C && bytes >= 10 && pens.empty()) { // META_SETWINDOWEXT: height, width
            logicalHeight = std::abs(ReadI16(copy.data() + at + 6));
            logicalWidth = std::abs(ReadI16(copy.data() + at + 8));
        } else if (function == 0x02FA && bytes >= 12) { // META_CREATEPENINDIRECT: style, width
            pens.push_back(at + 8);
        }
        at += bytes;
    }
    // Logical units a pixel, in the direction that makes the fewest units a pixel.
    const double unitsPerPixel = logicalWidth > 0 && logicalHeight > 0
        ? std::min(double(logicalWidth) / width, double(logicalHeight) / height)
        : 1.0;
    const auto widest = std::int16_t(std::clamp<double>(kWidestPen * unitsPerPixel, 1, 32767));
    for (const std::size_t at : pens)
        if (std::abs(ReadI16(copy.data() + at)) > widest)
            PutU16(copy.data() + at, std::uint16_t(widest));
}

// The library fills an ellipse as a chord from its rightmost point round to that same point,
// which encloses nothing: every ellipse would show its outline only. Pies it fills whole. Each
// ellipse of the copy becomes a full pie drawn with no pen, between a saved and a restored
// device context, and then a full arc drawn with the pen of the picture; the pie's pen needs a
// place of its own in the object table, which grows by one for it.
void FillableEllipses(std::vector<std::uint8_t>& copy)
{
    constexpr std::uint16_t kEllipse = 0x0418, kDeleteObject = 0x01F0;
    constexpr std::uint16_t kCreatesObject[] = { 0x00F7, 0x01F9, 0x02FA, 0x02FB, 0x02FC, 0x06FF, 0x0142 };
    const std::size_t header = HasPlaceableHeader(copy) ? kPlaceableBytes : 0;
    const std::uint16_t objects = ReadU16(copy.data() + header + 10);
    if (objects == 0xFFFF)
        return; // no room for one more
    const std::size_t slots = std::size_t(objects) + 1;
    std::vector<bool> taken(slots, false);
    const auto lowestFree
        = [&taken] { return std::size_t(std::find(taken.begin(), taken.end(), false) - taken.begin()); };
    std::vector<std::uint8_t> out(copy.begin(), copy.begin() + std::ptrdiff_t(header + kHeaderBytes));
    const auto add = [&out](std::uint16_t function, std::initializer_list<std::int16_t> parameters) {
        std::uint8_t head[kRecordHeadBytes];
        PutU32(head, std::uint32_t(3 + parameters.size()));
        PutU16(head + 4, function);
        out.insert(out.end(), head, head + kRecordHeadBytes);
        for (const std::int16_t value : parameters) {
            out.push_back(std::uint8_t(std::uint16_t(value)));
            out.push_back(std::uint8_t(std::uint16_t(value) >> 8));
        }
    };
    bool changed = false;
    for (std::size_t at = header + kHeaderBytes; copy.size() - at >= kRecordHeadBytes;) {
        const std::size_t bytes = std::size_t(ReadU32(copy.data() + at)) * 2;
        const std::uint16_t function = ReadU16(copy.data() + at + 4);
        const std::uint8_t* parameters = copy.data() + at + kRecordHeadBytes;
        const std::size_t free = lowestFree();
        if (function == kEllipse && bytes >= kRecordHeadBytes + 8 && free < slots) {
            const std::int16_t bottom = ReadI16(parameters), right = ReadI16(parameters + 2);
            const std::int16_t top = ReadI16(parameters + 4), left = ReadI16(parameters + 6);
            const auto middle = std::int16_t((std::int32_t(top) + bottom) / 2);
            add(0x001E, {}); // META_SAVEDC
            add(0x02FA, { 5, 0, 0, 0, 0 }); // META_CREATEPENINDIRECT: PS_NULL
            add(0x012D, { std::int16_t(free) }); // META_SELECTOBJECT
            // META_PIE and META_ARC: end point, start point (both the rightmost: all the way round), box.
            add(0x081A, { middle, right, middle, right, bottom, right, top, left });
            add(0x0127, { -1 }); // META_RESTOREDC: the picture's pen again
            add(0x01F0, { std::int16_t(free) }); // META_DELETEOBJECT
            add(0x0817, { middle, right, middle, right, bottom, right, top, left });
            changed = true;
        } else {
            out.insert(out.end(), copy.begin() + std::ptrdiff_t(at), copy.begin() + std::ptrdiff_t(at + bytes));
            if (std::find(std::begin(kCreatesObject), std::end(kCreatesObject), function) != std::end(kCreatesObject)) {
                if (free < slots)
                    taken[free] = true;
            } else if (function == kDeleteObject && bytes >= kRecordHeadBytes + 2) {
                const std::size_t index = ReadU16(parameters);
                if (index < slots)
                    taken[index] = false;
            }
        }
        at += bytes;
    }
    if (!changed)
        return;
    std::uint8_t* head = out.data() + header;
    PutU16(head + 10, std::uint16_t(slots));
    PutU32(head + 6, std::uint32_t((out.size() - header) / 2));
    PutU32(head + 12, std::max<std::uint32_t>(ReadU32(head + 12), 11));
    copy = std::move(out);
}

bool WithinPictureBounds(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide && width * height <= kLargestArea;
}

// One library instance drawing through the gd output; everything it set aside goes with it.
class Player {
public:
    explicit Player(std::vector<std::uint8_t>& bytes)
    {
        wmfAPI_Options options {};
        options.function = wmf_gd_function;
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&api_, flags, &options) != wmf_E_None) {
            if (api_)
                wmf_api_destroy(api_);
            api_ = nullptr;
            return;
        }
        if (wmf_mem_open(api_, bytes.data(), long(bytes.size())) != wmf_E_None
            || wmf_scan(api_, 0, &bounds_) != wmf_E_None) {
            wmf_api_destroy(api_);
            api_ = nullptr;
        }
    }
    ~Player()
    {
        if (api_)
            wmf_api_destroy(api_);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool Ready() const { return api_ != nullptr; }
    // The size the library draws the records at for a picture of width by height: that size, or
    // a smaller one of the same shape where the records would be stretched past the largest zoom.
    // The library's bounds are in points; `unitsPerPoint` turns them into logical units.
    std::pair<int, int> DrawingSize(int width, int height, double unitsPerPoint) const
    {
        const double across = std::max(1e-3, (double(bounds_.BR.x) - bounds_.TL.x) * unitsPerPoint);
        const double down = std::max(1e-3, (double(bounds_.BR.y) - bounds_.TL.y) * unitsPerPoint);
        const double zoom = std::max(width / across, height / down);
        if (!std::isfinite(zoom) || zoom <= kLargestZoom)
            return { width, height };
        const double shrink = kLargestZoom / zoom;
        return { std::max(1, int(width * shrink)), std::max(1, int(height * shrink)) };
    }

    // The logical size the records span.
    std::optional<SIZE> LogicalSize()
    {
        float width = 0, height = 0;
        if (wmf_size(api_, &width, &height) != wmf_E_None || !std::isfinite(width) || !std::isfinite(height))
            return std::nullopt;
        if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
            return std::nullopt;
        return SIZE { LONG(std::lround(width)), LONG(std::lround(height)) };
    }

    // The picture drawn at width by height as PNG bytes; empty when the library fails. The gd
    // output keeps no pixel array it would hand back for good: it encodes and lets go of it.
    std::vector<char> Play(int width, int height, const int* continueFlag)
    {
        std::vector<char> png;
        wmf_gd_t* device = WMF_GD_GetData(api_);
        if (!(device->flags & WMF_GD_SUPPORTS_PNG))
            return {};
        device->type = wmf_gd_png;
        device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
        device->sink.context = &png;
        device->sink.function = [](void* context, char* buffer, int length) {
            if (length > 0)
                static_cast<std::vector<char>*>(context)->insert(
                    static_cast<std::vector<char>*>(context)->end(), buffer, buffer + length);
            return length;
        };
        device->bbox = bounds_;
        device->width = unsigned(width);
        device->height = unsigned(height);
        budget_ = { continueFlag, kPixelBudget / (std::int64_t(width) * height) };
        wmf_status_function(api_, &budget_, [](void* context, float) {
            auto* budget = static_cast<Budget*>(context);
            const bool stopped = budget->continueFlag && *budget->continueFlag == 0;
            return stopped || budget->records-- <= 0 ? 1 : 0;
        });
        const bool played = wmf_play(api_, 0, &bounds_) == wmf_E_None;
        std::free(device->memory);
        device->memory = nullptr;
        return played ? png : std::vector<char> {};
    }

private:
    // What may still be played: the caller's stop flag, and the records left.
    struct Budget {
        const int* continueFlag = nullptr;
        std::int64_t records = 0;
    };
    wmfAPI* api_ = nullptr;
    wmfD_Rect bounds_ {};
    Budget budget_;
};

std::span<const std::uint8_t> AsBytes(const std::string& bytes)
{
    return { reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() };
}

} // namespace

bool LooksLikeWindowsMetafile(std::span<const std::uint8_t> picture)
{
    return HeaderOffset(picture).has_value();
}

SIZE WindowsMetafileSize(std::span<const std::uint8_t> picture)
{
    std::vector<std::uint8_t> copy = SoundCopy(picture);
    if (copy.empty())
        return {};
    if (HasPlaceableHeader(picture)) {
        const auto [width, height] = PlaceableSize(picture);
        return WithinPictureBounds(width, height) ? SIZE { LONG(width), LONG(height) } : SIZE {};
    }
    std::lock_guard lock(g_libraryLock);
    Player player(copy);
    if (!player.Ready())
        return {};
    return player.LogicalSize().value_or(SIZE {});
}

HGLOBAL RenderWindowsMetafile(std::span<const std::uint8_t> picture, int width, int height, const int* continueFlag)
{
    if (!WithinPictureBounds(width, height))
        return nullptr;
    std::vector<std::uint8_t> copy = SoundCopy(picture);
    if (copy.empty())
        return nullptr;
    if (HasPlaceableHeader(picture)) {
        const auto [ownWidth, ownHeight] = PlaceableSize(picture);
        if (ownWidth <= 0 || ownHeight <= 0)
            return nullptr;
    }
    NarrowPens(copy, width, height);
    FillableEllipses(copy);
    std::vector<char> png;
    int drawnWidth = width, drawnHeight = height;
    {
        std::lock_guard libraryLock(g_libraryLock);
        Player player(copy);
        if (player.Ready()) {
            // A placeable header gives its units to the inch, the library's points are 72 to it; the
            // library takes a plain file's units as points.
            const double unitsPerPoint = HasPlaceableHeader(picture) ? ReadU16(picture.data() + 14) / 72.0 : 1.0;
            std::tie(drawnWidth, drawnHeight) = player.DrawingSize(width, height, unitsPerPoint);
            png = player.Play(drawnWidth, drawnHeight, continueFlag);
        }
    }
    if (png.empty() || (continueFlag && *continueFlag == 0))
        return nullptr;
    // Clear parts come out on white, in the DIB's byte order.
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return nullptr;
    if (image.width != unsigned(drawnWidth) || image.height != unsigned(drawnHeight)) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGR;
    std::vector<std::uint8_t> drawn(std::size_t(drawnWidth) * std::size_t(drawnHeight) * 3);
    const png_color white { 255, 255, 255 };
    if (!png_image_finish_read(&image, &white, drawn.data(), png_int_32(drawnWidth) * 3, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    HGLOBAL dib = NewCodecDib(width, height, 24);
    GlobalLockGuard lock(dib);
    if (!lock) {
        GlobalFree(dib);
        return nullptr;
    }
    // A drawing made smaller is enlarged to the size asked for, each pixel repeated.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source
            = drawn.data() + std::size_t(std::int64_t(y) * drawnHeight / height) * std::size_t(drawnWidth) * 3;
        std::uint8_t* row = CodecDibRow(lock.data(), y);
        if (drawnWidth == width) {
            std::memcpy(row, source, std::size_t(width) * 3);
            continue;
        }
        for (int x = 0; x < width; ++x)
            std::memcpy(row + 3 * std::size_t(x), source + 3 * std::size_t(std::int64_t(x) * drawnWidth / width), 3);
    }
    return dib;
}

HGLOBAL ReadWindowsMetafileFile(const std::string& path)
{
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    const SIZE size = WindowsMetafileSize(AsBytes(*bytes));
    if (size.cx <= 0 || size.cy <= 0)
        return nullptr;
    return RenderWindowsMetafile(AsBytes(*bytes), size.cx, size.cy);
}

} // namespace platform
