// Lossless JPEG transform through TurboJPEG.
#include "app/document/JpegTransform.h"

#include "platform/files.h"

#include <turbojpeg.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace app {

namespace {

struct TransformHandle {
    tjhandle handle = tjInitTransform();
    ~TransformHandle()
    {
        if (handle)
            tjDestroy(handle);
    }
};

struct TurboBuffer {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~TurboBuffer() { tjFree(data); }
};

// Each transform as the matrix it applies to a pixel's place (x to the right, y downwards, about
// the picture's centre), by transform code.
struct PlaceMatrix {
    int xx, xy, yx, yy;
    bool operator==(const PlaceMatrix&) const = default;
};
constexpr PlaceMatrix kPlaceMatrices[] = {
    { 1, 0, 0, 1 },   // none
    { -1, 0, 0, 1 },  // flip horizontal
    { 1, 0, 0, -1 },  // flip vertical
    { 0, 1, 1, 0 },   // transpose
    { 0, -1, -1, 0 }, // transverse
    { 0, -1, 1, 0 },  // rotate 90 clockwise
    { -1, 0, 0, -1 }, // rotate 180
    { 0, 1, -1, 0 },  // rotate 270
};

} // namespace

int UprightTransform(int orientation)
{
    static constexpr int kByOrientation[] = { kJpegTransformNone, kJpegTransformNone, kJpegFlipHorizontal,
        kJpegRotate180, kJpegFlipVertical, kJpegTranspose, kJpegRotate90, kJpegTransverse, kJpegRotate270 };
    return orientation >= 1 && orientation <= 8 ? kByOrientation[orientation] : kJpegTransformNone;
}

int ComposeJpegTransforms(int first, int second)
{
    if (first < kJpegTransformNone || first > kJpegRotate270 || second < kJpegTransformNone
        || second > kJpegRotate270)
        return kJpegTransformNone;
    const PlaceMatrix& a = kPlaceMatrices[first];
    const PlaceMatrix& b = kPlaceMatrices[second];
    const PlaceMatrix product { b.xx * a.xx + b.xy * a.yx, b.xx * a.xy + b.xy * a.yy, b.yx * a.xx + b.yy * a.yx,
        b.yx * a.xy + b.yy * a.yy };
    for (int code = kJpegTransformNone; code <= kJpegRotate270; ++code)
        if (kPlaceMatrices[code] == product)
            return code;
    return kJpegTransformNone;
}

int JpegTransformFile(const std::string& source, const std::string& destination, std::uint32_t cropX,
    std::uint32_t cropY, std::uint32_t cropWidth, std::uint32_t cropHeight, int transform, bool trim, int codingOption,
    int /*copyOption*/, bool ignoreWarnings, bool keepFileTime, bool progressive, bool forceGrayscale)
{
    if (transform < kJpegTransformNone || transform > kJpegRotate270)
        return 0;
    // This TurboJPEG's transform writes Huffman coding only.
    if (codingOption == kJpegCodingArithmetic)
        return 0;

    tjtransform request {};
    // The crop values travel with the request, but its crop switch stays off.
    request.r.x = static_cast<int>(cropX);
    request.r.y = static_cast<int>(cropY);
    request.r.w = static_cast<int>(cropWidth);
    request.r.h = static_cast<int>(cropHeight);
    request.op = transform;
    // No marker of the source reaches the destination, whatever the copy option.
    request.options = TJXOPT_COPYNONE;
    if (trim)
        request.options |= TJXOPT_TRIM;
    if (forceGrayscale)
        request.options |= TJXOPT_GRAY;
    if (progressive)
        request.options |= TJXOPT_PROGRESSIVE;

    struct stat sourceStatus { };
    const bool haveTimes = keepFileTime && ::stat(source.c_str(), &sourceStatus) == 0;

    const auto bytes = platform::ReadFileBytes(source);
    if (!bytes || bytes->empty())
        return 0;
    TransformHandle tj;
    if (!tj.handle)
        return 0;
    TurboBuffer out;
    const int flags = ignoreWarnings ? 0 : TJFLAG_STOPONWARNING;
    const int status = tjTransform(tj.handle, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(), 1,
        &out.data, &out.size, &request, flags);
    if (status != 0) {
        // A warning with ignoreWarnings set still gives a whole image; anything else is a failure.
        const bool warningOnly = tjGetErrorCode(tj.handle) == TJERR_WARNING;
        std::fprintf(stderr, "JPEG transform of %s: %s\n", source.c_str(), tjGetErrorStr2(tj.handle));
        if (!ignoreWarnings || !warningOnly || !out.data || out.size == 0)
            return 0;
    }
    if (!platform::WriteFileReplacing(destination, std::string_view(reinterpret_cast<const char*>(out.data), out.size)))
        return 0;
    if (haveTimes) {
        const timespec times[2] = { sourceStatus.st_atim, sourceStatus.st_mtim };
        ::utimensat(AT_FDCWD, destination.c_str(), times, 0);
    }
    return 1;
}

} // namespace app
