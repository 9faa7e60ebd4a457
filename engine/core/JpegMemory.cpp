// JPEG in memory through libjpeg. No C++ object with a destructor lives between a setjmp and
// the library calls that may jump back to it.
#include "engine/core/JpegMemory.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace engine {

namespace {

// Converts between packed DIBs and JPEG streams in memory, one scanline at a time through an RGB
// row buffer. Libjpeg reports fatal errors through a handler that must not return, so the handler
// jumps back to the setjmp in encode or decode, which releases the library's state and reports
// failure. The public functions own the row vector and the output buffer, so a jump passes over no
// destructor. Both directions turn the rows over and swap red and blue, because a DIB here is
// stored bottom row first with blue first.
struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    // The cast holds because `manager` is the first member of ErrorManager, so both share one
    // address.
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->recovery, 1);
}

// Replaces libjpeg's default message output, which prints to stderr.
void silent(j_common_ptr) { }

// Decoded pictures larger than this are refused before any memory is taken for them.
constexpr long long kMaxPixels = 1LL << 28;

// Encodes into `out` (malloc'd by libjpeg); false on any library error.
bool encode(HGLOBAL dib, int quality, bool progressive, unsigned char** out, unsigned long* outSize,
    std::vector<std::uint8_t>& row)
{
    BITMAPINFOHEADER* header = nullptr;
    std::uint8_t* colors = nullptr;
    std::uint8_t* bits = nullptr;
    if (!LockDibParts(dib, &header, &colors, &bits))
        return false;
    const int width = header->biWidth, height = header->biHeight;
    const int bitCount = header->biBitCount;
    if (width <= 0 || height <= 0 || (bitCount != 24 && bitCount != 8)) {
        platform::GlobalUnlock(dib);
        return false;
    }
    // Sized before the setjmp, so an allocation exception cannot leave a compressor behind.
    row.resize(static_cast<std::size_t>(width) * 3);
    jpeg_compress_struct cinfo {};
    ErrorManager errors {};
    // jpeg_std_error fills in the whole handler table, so the two replacements must come after it.
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = errorExit;
    errors.manager.output_message = silent;
    // Set before jpeg_create_compress, since that call can already raise an error. The zeroed
    // cinfo lets the destroy call work even then.
    if (setjmp(errors.recovery)) {
        jpeg_destroy_compress(&cinfo);
        platform::GlobalUnlock(dib);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality is held to 1..100, so 0 becomes 1 and 150 becomes 100. TRUE keeps the quantization
    // tables within baseline limits.
    jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    // Must follow jpeg_set_defaults, which would reset the scan script.
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = DibStride(header);
    while (cinfo.next_scanline < cinfo.image_height) {
        // JPEG runs from the top, the DIB from the bottom: with height 3, scanline 0 reads stored
        // row 2 and scanline 2 reads row 0.
        const std::uint8_t* source = bits + stride * (height - 1 - static_cast<int>(cinfo.next_scanline));
        for (int x = 0; x < width; ++x) {
            // An 8-bit pixel is an index into four-byte colour entries, which also begin with
            // blue, green, red, so one swap serves both depths.
            const std::uint8_t* p = bitCount == 24 ? source + 3 * x : colors + 4 * source[x];
            row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    platform::GlobalUnlock(dib);
    return true;
}

// Decodes into a new DIB (null on failure); the DIB is made only after the header passed.
HGLOBAL decode(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& row)
{
    jpeg_decompress_struct cinfo {};
    ErrorManager errors {};
    // Volatile because it is assigned after setjmp and read after a jump; otherwise its value
    // there would be indeterminate.
    HGLOBAL volatile made = nullptr;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = errorExit;
    errors.manager.output_message = silent;
    if (setjmp(errors.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        platform::GlobalFree(made);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    // Must be set between reading the header, which picks a default, and starting. A conversion
    // libjpeg lacks, such as CMYK to RGB, raises an error and ends in null.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The output size is valid only once decompression has started. The 64-bit type keeps the
    // product from overflowing: 65535 by 65535 exceeds a 32-bit int.
    const long long width = cinfo.output_width, height = cinfo.output_height;
    // A picture of exactly the limit, such as 16384 by 16384, still passes.
    if (width <= 0 || height <= 0 || width * height > kMaxPixels || cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    made = CreateEmptyDib(static_cast<int>(width), static_cast<int>(height), 24);
    if (!made) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    // The vector belongs to the caller, so a later jump does not leak it.
    row.resize(static_cast<std::size_t>(width) * 3);
    auto* header = static_cast<BITMAPINFOHEADER*>(platform::GlobalLock(made));
    std::uint8_t* bits = FindDibBits(header);
    const std::size_t stride = DibStride(header);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW rows[1] = { row.data() };
        jpeg_read_scanlines(&cinfo, rows, 1);
        std::uint8_t* target = bits + stride * static_cast<std::size_t>(height - 1 - y);
        for (long long x = 0; x < width; ++x)
            target[3 * x] = row[3 * x + 2], target[3 * x + 1] = row[3 * x + 1], target[3 * x + 2] = row[3 * x];
    }
    platform::GlobalUnlock(made);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return made;
}

} // namespace

std::vector<std::uint8_t> EncodeJpegMemory(HGLOBAL dib, int quality, bool progressive)
{
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> bytes;
    // The result stays empty when encoding fails, which is the caller's only sign of failure.
    if (encode(dib, quality, progressive, &out, &outSize, row) && out)
        bytes.assign(out, out + outSize);
    std::free(out);
    return bytes;
}

HGLOBAL DecodeJpegMemory(const std::uint8_t* data, std::size_t size)
{
    if (!data || size == 0)
        return nullptr;
    std::vector<std::uint8_t> row;
    return decode(data, size, row);
}

} // namespace engine
