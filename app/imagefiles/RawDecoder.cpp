// The camera raw driver around LibRaw. LibRaw identifies the file, picks the camera's loader,
// scales, demosaics, rotates and converts the colours; this driver fixes its settings, hands
// its output over in movable memory and builds the pictures.
#include "app/imagefiles/RawDecoder.h"

#include "app/base/AppGlobals.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/PixelRegion.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace app {

using namespace platform;

namespace {

// The thumbnail (or photo) block as a picture, row by row; null when the continue flag drops.
CDibImage* PictureFromRows(HGLOBAL block, int width, int height, const int* continueFlag)
{
    // The unique_ptr owns the picture until release() at the end, so a failed lock or a stop
    // between rows frees it. The block stays the caller's.
    auto image = std::make_unique<CDibImage>();
    if (!image->CreateForWriting(width, height, 24))
        return nullptr;
    GlobalLockGuard lock(block);
    if (!lock)
        return nullptr;
    const auto* rows = static_cast<const std::uint8_t*>(lock.data());
    PixelRegion region;
    PixelRegionInit(&region, image.get(), 0, 0, width, height, 1);
    // Rows follow each other without padding: at width 3 a row takes 9 bytes and row 2 starts at
    // byte 18. The size_t cast keeps the offsets out of int arithmetic.
    const std::size_t rowBytes = std::size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        if (continueFlag && *continueFlag == 0)
            return nullptr;
        PixelRegionSetRectReversed(&region, 0, y, width, 1, rows + rowBytes * y);
    }
    return image.release();
}

} // namespace

HGLOBAL RunRawDecoder(RawDecoder& decoder, const std::string& path, const int* /*continueFlag*/)
{
    return DecodeRawFile(decoder, path, [](const std::uint8_t* bytes, std::size_t size) {
        // The lock is held only while an embedded JPEG is decoded, not for the whole raw decode.
        std::lock_guard guard(DecoderLock);
        return DecodeJpegMemory(bytes, size);
    });
}

CDibImage* LoadRawImage(RawDecoder& decoder, const std::string& path)
{
    // Set before each run, because a decoder used earlier for a thumbnail would still ask for one.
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
    // The decode itself does not look at the flag, so a stop requested meanwhile is first noticed
    // here, with the block still to be freed.
    if (continueFlag && *continueFlag == 0) {
        GlobalFree(block);
        return nullptr;
    }
    if (decoder.outputKind == kRawOutputJpegThumbnail) {
        image = std::make_unique<CDibImage>();
        // An attached block belongs to the picture and must not be freed here; a refused one is
        // still ours.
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
    // Reached only on success, so a null result leaves both outputs untouched.
    if (rawSize)
        *rawSize = { decoder.rawWidth, decoder.rawHeight };
    if (shotTime)
        *shotTime = RawShotTime(decoder);
    return image.release();
}

// A cubic in 1/kelvin gives the chromaticity x, a quadratic gives y, and a matrix turns XYZ at Y =
// 1 into linear RGB. 6500 gives x 0.3128 and y 0.3292, hence factors of about 0.999, 1 and 0.998.
// The temperature must be above zero, as it is a divisor.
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
    // Without a positive factor there is nothing to scale by, and the values stay as computed.
    if (largest > 0)
        for (int i = 0; i < 3; ++i)
            rgb[i] /= largest;
}

} // namespace app
