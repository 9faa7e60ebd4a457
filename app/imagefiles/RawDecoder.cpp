// The camera raw driver around LibRaw. LibRaw identifies the file, picks the camera's loader,
// scales, demosaics, rotates and converts the colours; this driver fixes its settings, hands
// its output over in movable memory and builds the pictures.
#include "app/imagefiles/RawDecoder.h"

#include "app/base/AppGlobals.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/PixelRegion.h"

#include <libraw/libraw.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace app {

using namespace platform;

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

HGLOBAL WriteJpegThumbnail(LibRaw& kit)
{
    const libraw_thumbnail_t& thumb = kit.imgdata.thumbnail;
    if (!thumb.thumb || thumb.tlength < 2)
        return nullptr;
    // Some cameras store a damaged first byte; a JPEG always starts with 0xFF.
    auto* bytes = reinterpret_cast<std::uint8_t*>(thumb.thumb);
    bytes[0] = 0xFF;
    std::lock_guard guard(DecoderLock);
    return DecodeJpegMemory(bytes, thumb.tlength);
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
HGLOBAL WriteRawOutputByKind(RawDecoder& decoder)
{
    switch (decoder.outputKind) {
    case kRawOutputPhoto:
        return WritePhoto(decoder);
    case kRawOutputRgbThumbnail:
        return WriteRgbThumbnail(decoder.Kit());
    case kRawOutputJpegThumbnail:
        return WriteJpegThumbnail(decoder.Kit());
    default:
        return nullptr;
    }
}

// Decodes the thumbnail and records its kind; false when there is none the writers take.
bool UnpackThumbnail(RawDecoder& decoder)
{
    LibRaw& kit = decoder.Kit();
    if (kit.imgdata.thumbnail.tlength == 0 || kit.unpack_thumb() != LIBRAW_SUCCESS)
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

bool DecodePhoto(RawDecoder& decoder)
{
    LibRaw& kit = decoder.Kit();
    const libraw_image_sizes_t& sizes = kit.imgdata.sizes;
    if (sizes.width == 0 || sizes.height == 0 || sizes.width > kMaxSide || sizes.height > kMaxSide)
        return false;
    if (kit.unpack() != LIBRAW_SUCCESS || kit.dcraw_process() != LIBRAW_SUCCESS)
        return false;
    decoder.outputKind = kRawOutputPhoto;
    return true;
}

// The thumbnail (or photo) block as a picture, row by row; null when the continue flag drops.
CDibImage* PictureFromRows(HGLOBAL block, int width, int height, const int* continueFlag)
{
    auto image = std::make_unique<CDibImage>();
    if (!image->CreateForWriting(width, height, 24))
        return nullptr;
    GlobalLockGuard lock(block);
    if (!lock)
        return nullptr;
    const auto* rows = static_cast<const std::uint8_t*>(lock.data());
    PixelRegion region;
    PixelRegionInit(&region, image.get(), 0, 0, width, height, 1);
    const std::size_t rowBytes = std::size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        if (continueFlag && *continueFlag == 0)
            return nullptr;
        PixelRegionSetRectReversed(&region, 0, y, width, 1, rows + rowBytes * y);
    }
    return image.release();
}

SYSTEMTIME SystemTimeFrom(const std::tm& fields)
{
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
}

RawDecoder::~RawDecoder() = default;

HGLOBAL RunRawDecoder(RawDecoder& decoder, const std::string& path, const int* /*continueFlag*/)
{
    LibRaw& kit = decoder.Kit();
    KitRecycler recycler { kit };
    decoder.outputKind = -1;
    decoder.outputWidth = decoder.outputHeight = 0;
    // LibRaw refuses every file that it does not identify as a camera's raw data.
    if (kit.open_file(path.c_str()) != LIBRAW_SUCCESS)
        return nullptr;
    decoder.rawWidth = kit.imgdata.sizes.raw_width;
    decoder.rawHeight = kit.imgdata.sizes.raw_height;
    decoder.timestamp = kit.imgdata.other.timestamp;
    const bool decoded = decoder.thumbnailRun ? UnpackThumbnail(decoder) : DecodePhoto(decoder);
    return decoded ? WriteRawOutputByKind(decoder) : nullptr;
}

CDibImage* LoadRawImage(RawDecoder& decoder, const std::string& path)
{
    decoder.thumbnailRun = false;
    HGLOBAL block = RunRawDecoder(decoder, path);
    if (!block)
        return nullptr;
    CDibImage* image = PictureFromRows(block, decoder.outputWidth, decoder.outputHeight, nullptr);
    GlobalFree(block);
    return image;
}

CDibImage* LoadRawThumbnail(
    RawDecoder& decoder, const std::string& path, const int* continueFlag, SIZE* rawSize, SYSTEMTIME* shotTime)
{
    decoder.thumbnailRun = true;
    HGLOBAL block = RunRawDecoder(decoder, path, continueFlag);
    if (!block)
        return nullptr;
    std::unique_ptr<CDibImage> image;
    if (continueFlag && *continueFlag == 0) {
        GlobalFree(block);
        return nullptr;
    }
    if (decoder.outputKind == kRawOutputJpegThumbnail) {
        image = std::make_unique<CDibImage>();
        if (!image->Attach(block)) {
            GlobalFree(block);
            return nullptr;
        }
    } else {
        image.reset(PictureFromRows(block, decoder.outputWidth, decoder.outputHeight, continueFlag));
        GlobalFree(block);
        if (!image)
            return nullptr;
    }
    if (rawSize)
        *rawSize = { decoder.rawWidth, decoder.rawHeight };
    if (shotTime) {
        // LibRaw reads the camera's clock text as local time; converting back through the same
        // zone gives the clock's own fields in any zone, without touching the process's TZ.
        std::tm fields {};
        const std::time_t stamp = decoder.timestamp;
        *shotTime = localtime_r(&stamp, &fields) ? SystemTimeFrom(fields) : SYSTEMTIME {};
    }
    return image.release();
}

void ColorTemperatureToRgb(double kelvin, double rgb[3])
{
    const double t = kelvin, t2 = t * t, t3 = t2 * t;
    double x;
    if (t <= 4000)
        x = 2.7475e8 / t3 - 985980 / t2 + 1174.44 / t + 0.145986;
    else if (t <= 7000)
        x = -4.607e9 / t3 + 2.9678e6 / t2 + 99.11 / t + 0.244063;
    else
        x = -2.0064e9 / t3 + 1.9018e6 / t2 + 247.48 / t + 0.237040;
    const double y = -3 * x * x + 2.87 * x - 0.275;
    const double X = x / y, Y = 1, Z = (1 - x - y) / y;
    rgb[0] = 3.24071 * X - 1.53726 * Y - 0.498571 * Z;
    rgb[1] = -0.969258 * X + 1.87599 * Y + 0.0415557 * Z;
    rgb[2] = 0.0556352 * X - 0.203996 * Y + 1.05707 * Z;
    double largest = 0;
    for (int i = 0; i < 3; ++i)
        if (rgb[i] > largest)
            largest = rgb[i];
    if (largest > 0)
        for (int i = 0; i < 3; ++i)
            rgb[i] /= largest;
}

} // namespace app
