// Lossless JPEG transform through TurboJPEG.
#include "app/document/JpegTransform.h"

#include "platform/files.h"

#include <turbojpeg.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <jpeglib.h>
#include <string>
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

// libjpeg's error manager whose fatal errors come back here instead of ending the program.
struct RecoveringErrors {
    jpeg_error_mgr manager {};
    std::jmp_buf recovery {};
};

[[noreturn]] void jumpBack(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<RecoveringErrors*>(info->err)->recovery, 1);
}

// Writes the coefficients of a JPEG in memory again with the chosen entropy coding, so that no
// sample is decoded or quantised anew. Empty on failure.
std::string recodeCoefficients(const unsigned char* data, unsigned long size, bool arithmetic, bool progressive,
    bool ignoreWarnings)
{
    jpeg_decompress_struct source {};
    jpeg_compress_struct destination {};
    // One manager serves both objects: a fatal error of either comes back to the one recovery.
    RecoveringErrors errors;
    source.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    destination.err = &errors.manager;
    // Filled by libjpeg's memory destination, freed here whatever happens.
    unsigned char* volatile written = nullptr;
    unsigned long writtenSize = 0;
    std::string result;
    if (setjmp(errors.recovery)) {
        jpeg_destroy_compress(&destination);
        jpeg_destroy_decompress(&source);
        std::free(written);
        return {};
    }
    jpeg_create_decompress(&source);
    jpeg_create_compress(&destination);
    jpeg_mem_src(&source, data, size);
    jpeg_read_header(&source, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
    jpeg_copy_critical_parameters(&source, &destination);
    if (arithmetic)
        destination.arith_code = TRUE;
    else
        destination.optimize_coding = TRUE;
    if (progressive)
        jpeg_simple_progression(&destination);
    unsigned char* buffer = nullptr;
    jpeg_mem_dest(&destination, &buffer, &writtenSize);
    jpeg_write_coefficients(&destination, coefficients);
    jpeg_finish_compress(&destination);
    written = buffer;
    jpeg_finish_decompress(&source);
    if (ignoreWarnings || errors.manager.num_warnings == 0)
        result.assign(reinterpret_cast<const char*>(buffer), writtenSize);
    jpeg_destroy_compress(&destination);
    jpeg_destroy_decompress(&source);
    std::free(written);
    return result;
}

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
    // The transform writes the default Huffman tables; any other coding is written from its
    // coefficients once more.
    std::string recoded;
    if (codingOption != 0) {
        recoded = recodeCoefficients(
            out.data, out.size, codingOption == kJpegCodingArithmetic, progressive, ignoreWarnings);
        if (recoded.empty())
            return 0;
    }
    const std::string_view written = codingOption != 0
        ? std::string_view(recoded)
        : std::string_view(reinterpret_cast<const char*>(out.data), out.size);
    if (!platform::WriteFileReplacing(destination, written))
        return 0;
    if (haveTimes) {
        const timespec times[2] = { sourceStatus.st_atim, sourceStatus.st_mtim };
        ::utimensat(AT_FDCWD, destination.c_str(), times, 0);
    }
    return 1;
}

} // namespace app
