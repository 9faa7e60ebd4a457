// The camera raw decoder around LibRaw. LibRaw identifies the file, picks the camera's loader,
// scales, demosaics, rotates and converts the colours; this layer fixes its settings and hands
// its output over in movable memory.
#include "platform/raw.h"

#include <libraw/libraw.h>

#include <cstring>
#include <ctime>
#include <memory>

namespace platform {

namespace {

// LibRaw numbers its demosaicing methods from 0, bilinear.
constexpr int kBilinearQuality = 0;
constexpr int kHighlightClip = 0;
constexpr int kOutputSrgb = 1;
// Use the camera's colour matrix whenever camera white balance is on.
constexpr int kCameraMatrixWithCameraBalance = 1;
// The file's own orientation.
constexpr int kOrientationOfFile = -1;
// LibRaw refuses to allocate more than this for one file, so a lying header cannot ask for
// gigabytes; the largest sensors sold need about a third of it for the working image.
constexpr unsigned kMaxDecoderMemoryMb = 1536;
// The largest picture side the pictures here can hold.
constexpr int kMaxSide = 65535;

struct ProcessedImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

// Reads beyond the end of the file that a decoder's bit reader may make when its data ends
// the file; a cut file asks for far more.
constexpr std::int64_t kReadAheadSlack = 64;

// The file, counting the bytes asked for past its end while counting is on, so that a cut file
// is refused instead of shown with what LibRaw makes up for the missing part.
class CountingFileStream : public LibRaw_file_datastream {
public:
    explicit CountingFileStream(const char* path)
        : LibRaw_file_datastream(path)
    {
    }
    int read(void* out, std::size_t size, std::size_t count) override
    {
        const int got = LibRaw_file_datastream::read(out, size, count);
        if (counting && got >= 0 && std::size_t(got) < count)
            missing += std::int64_t((count - std::size_t(got)) * size);
        return got;
    }
    int get_char() override
    {
        const int c = LibRaw_file_datastream::get_char();
        if (counting && c < 0)
            ++missing;
        return c;
    }
    bool counting = false;
    std::int64_t missing = 0;
};

// LibRaw's data-error handler. Without one LibRaw prints each report on standard error; it stops
// at a file cut short but decodes on through damaged data with values of its own making. Any
// report fails the run.
void NoteDataError(void* flag, const char* /*file*/, const int /*offset*/)
{
    *static_cast<bool*>(flag) = true;
}

// Frees LibRaw's buffers and closes its file however the run ends.
struct KitRecycler {
    LibRaw& kit;
    ~KitRecycler() { kit.recycle(); }
};

HGLOBAL CopyToMovable(const void* bytes, std::size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_NOZEROFILL, size);
    if (!block)
        return nullptr;
    {
        GlobalLockGuard lock(block);
        if (lock) {
            std::memcpy(lock.data(), bytes, size);
            return block;
        }
    }
    GlobalFree(block);
    return nullptr;
}

HGLOBAL WriteJpegThumbnail(LibRaw& kit, RawJpegDecoder decodeJpeg)
{
    const libraw_thumbnail_t& thumb = kit.imgdata.thumbnail;
    if (!thumb.thumb || thumb.tlength < 2)
        return nullptr;
    // Some cameras store a damaged first byte; a JPEG always starts with 0xFF.
    auto* bytes = reinterpret_cast<std::uint8_t*>(thumb.thumb);
    bytes[0] = 0xFF;
    return decodeJpeg ? decodeJpeg(bytes, thumb.tlength) : nullptr;
}

HGLOBAL WriteRgbThumbnail(LibRaw& kit)
{
    const libraw_thumbnail_t& thumb = kit.imgdata.thumbnail;
    const std::size_t expected = std::size_t(thumb.twidth) * thumb.theight * 3;
    if (!thumb.thumb || expected == 0 || thumb.tlength != expected)
        return nullptr;
    return CopyToMovable(thumb.thumb, expected);
}

HGLOBAL WritePhoto(RawDecoder& decoder)
{
    int error = 0;
    ProcessedImage image(decoder.Kit().dcraw_make_mem_image(&error));
    if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 8)
        return nullptr;
    const std::size_t size = std::size_t(image->width) * image->height * 3;
    if (size == 0 || image->data_size != size)
        return nullptr;
    decoder.outputWidth = image->width;
    decoder.outputHeight = image->height;
    return CopyToMovable(image->data, size);
}

// The memory image of the recorded output kind.
HGLOBAL WriteRawOutputByKind(RawDecoder& decoder, RawJpegDecoder decodeJpeg)
{
    switch (decoder.outputKind) {
    case kRawOutputPhoto:
        return WritePhoto(decoder);
    case kRawOutputRgbThumbnail:
        return WriteRgbThumbnail(decoder.Kit());
    case kRawOutputJpegThumbnail:
        return WriteJpegThumbnail(decoder.Kit(), decodeJpeg);
    default:
        return nullptr;
    }
}

// Decodes the thumbnail and records its kind; false when there is none the writers take, or
// when its bytes are not all in the file.
bool UnpackThumbnail(RawDecoder& decoder, CountingFileStream& stream)
{
    LibRaw& kit = decoder.Kit();
    if (kit.imgdata.thumbnail.tlength == 0)
        return false;
    stream.missing = 0;
    stream.counting = true;
    const bool unpacked = kit.unpack_thumb() == LIBRAW_SUCCESS;
    stream.counting = false;
    if (!unpacked || stream.missing > 0)
        return false;
    const libraw_thumbnail_t& thumb = kit.imgdata.thumbnail;
    switch (thumb.tformat) {
    case LIBRAW_THUMBNAIL_JPEG:
        decoder.outputKind = kRawOutputJpegThumbnail;
        break;
    case LIBRAW_THUMBNAIL_BITMAP:
        // LibRaw delivers planar and packed thumbnails as red, green, blue bytes already.
        decoder.outputKind = kRawOutputRgbThumbnail;
        break;
    default:
        return false;
    }
    decoder.outputWidth = thumb.twidth;
    decoder.outputHeight = thumb.theight;
    return true;
}

bool DecodePhoto(RawDecoder& decoder, CountingFileStream& stream)
{
    LibRaw& kit = decoder.Kit();
    const libraw_image_sizes_t& sizes = kit.imgdata.sizes;
    if (sizes.width == 0 || sizes.height == 0 || sizes.width > kMaxSide || sizes.height > kMaxSide)
        return false;
    stream.missing = 0;
    stream.counting = true;
    const bool unpacked = kit.unpack() == LIBRAW_SUCCESS;
    stream.counting = false;
    if (!unpacked || stream.missing > kReadAheadSlack || kit.dcraw_process() != LIBRAW_SUCCESS)
        return false;
    decoder.outputKind = kRawOutputPhoto;
    return true;
}

} // namespace

RawDecoder::RawDecoder()
    : kit_(std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE))
{
    libraw_output_params_t& params = kit_->imgdata.params;
    params.use_camera_wb = 1;
    params.use_auto_wb = 0;
    params.use_camera_matrix = kCameraMatrixWithCameraBalance;
    params.user_qual = kBilinearQuality;
    params.highlight = kHighlightClip;
    params.half_size = 0;
    params.output_color = kOutputSrgb;
    params.output_bps = 8;
    params.use_fuji_rotate = 1;
    params.user_flip = kOrientationOfFile;
    params.max_raw_memory_mb = kMaxDecoderMemoryMb;
    kit_->set_dataerror_handler(NoteDataError, &dataError);
}

RawDecoder::~RawDecoder() = default;

HGLOBAL DecodeRawFile(RawDecoder& decoder, const std::string& path, RawJpegDecoder decodeJpeg)
{
    LibRaw& kit = decoder.Kit();
    decoder.dataError = false;
    decoder.outputKind = -1;
    decoder.outputWidth = decoder.outputHeight = 0;
    // The stream outlives the kit's use of it: the recycler runs first.
    CountingFileStream stream(path.c_str());
    KitRecycler recycler { kit };
    if (!stream.valid())
        return nullptr;
    // LibRaw refuses every file that it does not identify as a camera's raw data. A directory
    // cut short leaves it reading the missing entries as made-up values (the colour matrix, the
    // white level), so any byte asked for past the end refuses the file too.
    stream.counting = true;
    const bool identified = kit.open_datastream(&stream) == LIBRAW_SUCCESS && stream.missing == 0;
    stream.counting = false;
    if (!identified)
        return nullptr;
    decoder.rawWidth = kit.imgdata.sizes.raw_width;
    decoder.rawHeight = kit.imgdata.sizes.raw_height;
    decoder.timestamp = kit.imgdata.other.timestamp;
    const bool decoded = decoder.thumbnailRun ? UnpackThumbnail(decoder, stream) : DecodePhoto(decoder, stream);
    return decoded && !decoder.dataError ? WriteRawOutputByKind(decoder, decodeJpeg) : nullptr;
}

SYSTEMTIME RawShotTime(const RawDecoder& decoder)
{
    // LibRaw turns the camera's clock text into a time stamp as local time; converting back
    // through the same zone gives the clock's own fields in any zone, without touching the
    // process's TZ (which the rest of the program's local-time conversions depend on).
    std::tm fields {};
    const std::time_t stamp = decoder.timestamp;
    if (!localtime_r(&stamp, &fields))
        return {};
    SYSTEMTIME time {};
    time.wYear = static_cast<std::uint16_t>(fields.tm_year + 1900);
    time.wMonth = static_cast<std::uint16_t>(fields.tm_mon + 1);
    time.wDayOfWeek = static_cast<std::uint16_t>(fields.tm_wday);
    time.wDay = static_cast<std::uint16_t>(fields.tm_mday);
    time.wHour = static_cast<std::uint16_t>(fields.tm_hour);
    time.wMinute = static_cast<std::uint16_t>(fields.tm_min);
    time.wSecond = static_cast<std::uint16_t>(fields.tm_sec);
    return time;
}

} // namespace platform
