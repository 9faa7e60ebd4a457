// PNG reading and writing. libpng reports fatal errors by longjmp to the recovery point set in
// the functions below, which keep no object with a destructor alive meanwhile: their callers own
// every C++ resource.
#include "platform/png.h"

#include "platform/codecdib.h"
#include "platform/files.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include <png.h>

namespace platform {

namespace {

// Larger pictures are refused before anything is allocated for them.
constexpr png_uint_32 kMaxDimension = 1u << 17;
// Deflate packs at most about 1032 bytes into one, so a file cannot hold more pixel data than this.
constexpr std::uint64_t kMaxInflation = 1100;
// The largest single allocation libpng may make while reading: its usual limit for a chunk, or the
// file's length when that is more. libpng allocates a chunk's declared length before reading the
// chunk, so a length field alone must not reach for gigabytes.
constexpr std::uint64_t kMinAllocationLimit = 8000000;

struct ReadJob {
    png_structp png;
    png_infop info;
    std::FILE* file;
    png_uint_32 width;
    png_uint_32 height;
    std::uint64_t storedBytes; // the filtered pixel data as the file holds it
    int colorType; // after the conversions
    std::size_t rowBytes;
    int interlaced;
    bool paletteTransparency;
    std::uint8_t alphas[256];
    int paletteCount;
    std::uint8_t palette[256 * 3];
    bool hasDensity;
    png_uint_32 pixelsPerMetre;
    int fileColorType; // as stored, before the conversions
    bool hasTrns;
    COLORREF trnsColor; // of a grey or RGB file
    COLORREF background; // the bKGD colour, -1 without one
};

// A sample of the file's bit depth as 8 bits.
std::uint8_t EightBits(png_uint_16 value, int bitDepth)
{
    if (bitDepth == 16)
        return static_cast<std::uint8_t>(value >> 8);
    const unsigned most = (1u << bitDepth) - 1;
    return static_cast<std::uint8_t>(std::min<unsigned>(value, most) * 255 / most);
}

bool ReadPngInfo(ReadJob* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_init_io(job->png, job->file);
    png_set_user_limits(job->png, kMaxDimension, kMaxDimension);
    png_read_info(job->png, job->info);

    job->width = png_get_image_width(job->png, job->info);
    job->height = png_get_image_height(job->png, job->info);
    int colorType = png_get_color_type(job->png, job->info);
    int bitDepth = png_get_bit_depth(job->png, job->info);
    int channels = png_get_channels(job->png, job->info);
    job->storedBytes = ((std::uint64_t { job->width } * channels * bitDepth + 7) / 8 + 1) * job->height;

    if (bitDepth == 16)
        png_set_scale_16(job->png); // rounded to the nearest 8-bit value, not cut to the high byte
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(job->png);
    if (colorType == PNG_COLOR_TYPE_PALETTE && bitDepth < 8)
        png_set_packing(job->png);
    png_set_bgr(job->png);
    // Grey comes out as three equal colour bytes, so grey pictures decode straight into the rows.
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(job->png);
    bool hasTrns = png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0;
    job->fileColorType = colorType;
    job->hasTrns = hasTrns;
    job->trnsColor = COLORREF(-1);
    job->background = COLORREF(-1);
    if (hasTrns && colorType != PNG_COLOR_TYPE_PALETTE) {
        png_color_16p colour = nullptr;
        if (png_get_tRNS(job->png, job->info, nullptr, nullptr, &colour) && colour) {
            const bool grey = (colorType & PNG_COLOR_MASK_COLOR) == 0;
            job->trnsColor = grey ? RGB(EightBits(colour->gray, bitDepth), EightBits(colour->gray, bitDepth),
                                     EightBits(colour->gray, bitDepth))
                                  : RGB(EightBits(colour->red, bitDepth), EightBits(colour->green, bitDepth),
                                      EightBits(colour->blue, bitDepth));
        }
    }
    png_color_16p background = nullptr;
    if (png_get_bKGD(job->png, job->info, &background) && background) {
        png_colorp entries = nullptr;
        int entryCount = 0;
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            if (png_get_PLTE(job->png, job->info, &entries, &entryCount) && background->index < entryCount)
                job->background = RGB(entries[background->index].red, entries[background->index].green,
                    entries[background->index].blue);
        } else if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
            const std::uint8_t v = EightBits(background->gray, bitDepth);
            job->background = RGB(v, v, v);
        } else {
            job->background = RGB(EightBits(background->red, bitDepth), EightBits(background->green, bitDepth),
                EightBits(background->blue, bitDepth));
        }
    }
    if (hasTrns && colorType != PNG_COLOR_TYPE_PALETTE)
        png_set_tRNS_to_alpha(job->png);
    job->interlaced = png_get_interlace_type(job->png, job->info) != PNG_INTERLACE_NONE;
    png_set_interlace_handling(job->png);

    std::memset(job->alphas, 255, sizeof job->alphas);
    if (hasTrns && colorType == PNG_COLOR_TYPE_PALETTE) {
        png_bytep alphas = nullptr;
        int count = 0;
        png_get_tRNS(job->png, job->info, &alphas, &count, nullptr);
        if (alphas && count > 0) {
            std::memcpy(job->alphas, alphas, std::size_t(count > 256 ? 256 : count));
            job->paletteTransparency = true;
        }
    }
    png_read_update_info(job->png, job->info);
    job->colorType = png_get_color_type(job->png, job->info);
    // The rows as the conversions deliver them (a tRNS chunk adds an alpha byte to each pixel).
    job->rowBytes = png_get_rowbytes(job->png, job->info);

    if (png_get_valid(job->png, job->info, PNG_INFO_pHYs)) {
        job->hasDensity = true;
        job->pixelsPerMetre = png_get_x_pixels_per_meter(job->png, job->info); // 0 unless in metres
    }
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(job->png, job->info, &palette, &count) && palette) {
        job->paletteCount = count > 256 ? 256 : count;
        for (int i = 0; i < job->paletteCount; ++i) {
            job->palette[i * 3] = palette[i].red;
            job->palette[i * 3 + 1] = palette[i].green;
            job->palette[i * 3 + 2] = palette[i].blue;
        }
    }
    return true;
}

bool ReadPngRows(ReadJob* job, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_read_image(job->png, rows);
    png_read_end(job->png, nullptr);
    return true;
}

// Where decoded rows of a palette or alpha picture go: colour bytes into the picture's row, alpha
// into its alpha plane, and the transparent colour noted from fully transparent palette pixels.
struct RowConverter {
    PngPixelSink* sink;
    int width;
    int colorType;
    bool alpha;
    const std::uint8_t* alphas; // tRNS alpha of each palette index
    std::uint8_t table[256 * 3]; // blue, green, red of each palette entry
    COLORREF transparent;

    void Convert(int y, const std::uint8_t* in)
    {
        std::uint8_t* out = sink->ColorRow(y);
        std::uint8_t* alphaRow = alpha ? sink->AlphaRow(y) : nullptr;
        if (colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
            for (int x = 0; x < width; ++x, in += 4, out += 3) {
                std::memcpy(out, in, 3);
                alphaRow[x] = in[3];
            }
            return;
        }
        for (int x = 0; x < width; ++x) {
            int index = in[x];
            std::memcpy(out + x * 3, table + index * 3, 3);
            if (alphaRow) {
                alphaRow[x] = alphas[index];
                if (alphas[index] == 0)
                    transparent = RGB(table[index * 3 + 2], table[index * 3 + 1], table[index * 3]);
            }
        }
    }
};

// A picture that is not interlaced, one row at a time through a single row buffer.
bool ReadPngRowByRow(ReadJob* job, png_bytep row, RowConverter* converter)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    for (png_uint_32 y = 0; y < job->height; ++y) {
        png_read_row(job->png, row, nullptr);
        converter->Convert(int(y), row);
    }
    png_read_end(job->png, nullptr);
    return true;
}

// Called by libpng after each row of every pass; a stop becomes a libpng error, which ends the
// read at its recovery point.
void StopBetweenRows(png_structp png, png_uint_32, int)
{
    if (static_cast<const PngPixelSink*>(png_get_error_ptr(png))->Stopped())
        png_error(png, "stopped");
}

// libpng's allocations, refused beyond the limit that the read's memory pointer names; libpng
// then skips the chunk or fails the read.
png_voidp LimitedMalloc(png_structp png, png_alloc_size_t size)
{
    const auto* limit = static_cast<const png_alloc_size_t*>(png_get_mem_ptr(png));
    return size > *limit ? nullptr : std::malloc(size);
}

void LimitedFree(png_structp, png_voidp pointer)
{
    std::free(pointer);
}

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

int BytesPerDecodedPixel(int colorType)
{
    // Grey types do not come out of the conversions: they are widened to colour.
    switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 0;
    }
}

// ---- Writing.

struct MemorySink {
    std::vector<std::uint8_t>* bytes;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<MemorySink*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed)
        png_error(png, "out of memory");
}

void FlushMemory(png_structp)
{
}

struct WriteJob {
    png_structp png;
    png_infop info;
    MemorySink* sink;
    const void* header; // the locked DIB
    int width;
    int height;
    int bitCount;
    const std::uint8_t* alpha;
    int colorType;
    int bitDepth;
    int interlace;
    png_color palette[256];
    int paletteCount;
    png_byte trns[256];
    int trnsCount;
    bool density;
    png_uint_32 pixelsPerMetre;
    std::uint8_t* rowBuffer; // width x 4 bytes
};

bool WritePngStream(WriteJob* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_set_write_fn(job->png, job->sink, WriteToMemory, FlushMemory);
    png_set_compression_level(job->png, 6);
    png_set_IHDR(job->png, job->info, png_uint_32(job->width), png_uint_32(job->height), job->bitDepth, job->colorType,
        job->interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (job->paletteCount > 0)
        png_set_PLTE(job->png, job->info, job->palette, job->paletteCount);
    if (job->trnsCount > 0)
        png_set_tRNS(job->png, job->info, job->trns, job->trnsCount, nullptr);
    if (job->density)
        png_set_pHYs(job->png, job->info, job->pixelsPerMetre, job->pixelsPerMetre, PNG_RESOLUTION_METER);
    png_set_bgr(job->png);
    png_write_info(job->png, job->info);
    // An 8-bit DIB holds one index a byte; the file may hold them in fewer bits.
    if (job->colorType == PNG_COLOR_TYPE_PALETTE && job->bitCount == 8 && job->bitDepth < 8)
        png_set_packing(job->png);
    int passes = job->interlace ? png_set_interlace_handling(job->png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < job->height; ++y) {
            auto* row = const_cast<png_bytep>(CodecDibRow(job->header, y));
            if (job->colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
                const std::uint8_t* alpha = job->alpha + std::int64_t(y) * job->width;
                for (int x = 0; x < job->width; ++x) {
                    std::memcpy(job->rowBuffer + x * 4, row + x * 3, 3);
                    job->rowBuffer[x * 4 + 3] = alpha[x];
                }
                row = job->rowBuffer;
            }
            png_write_row(job->png, row);
        }
    }
    png_write_end(job->png, job->info);
    return true;
}

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

int PaletteBitDepth(int entries)
{
    return entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
}

} // namespace

bool ReadPngPicture(const std::string& path, PngPixelSink& sink, PngFileFacts& facts)
{
    facts = PngFileFacts {};
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    std::fseek(file.get(), 0, SEEK_END);
    long fileLength = std::ftell(file.get());
    std::rewind(file.get());

    png_alloc_size_t allocationLimit
        = static_cast<png_alloc_size_t>(std::max<std::uint64_t>(kMinAllocationLimit, fileLength > 0 ? fileLength : 0));
    ReadStructs structs;
    // The sink rides on the error pointer, which the default error handling leaves alone, so the
    // row callback can ask it whether to go on.
    structs.png = png_create_read_struct_2(
        PNG_LIBPNG_VER_STRING, &sink, nullptr, nullptr, &allocationLimit, LimitedMalloc, LimitedFree);
    if (!structs.png)
        return false;
    png_set_read_status_fn(structs.png, StopBetweenRows);
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info)
        return false;
    auto job = std::make_unique<ReadJob>();
    *job = ReadJob {};
    job->png = structs.png;
    job->info = structs.info;
    job->file = file.get();
    if (!ReadPngInfo(job.get()))
        return false;

    int bpp = BytesPerDecodedPixel(job->colorType);
    std::uint64_t pixels = std::uint64_t { job->width } * job->height;
    // Rows longer than the conversion expects (a chunk that widened them) are refused rather
    // than read past the buffers sized from the pixel layout.
    if (bpp == 0 || pixels == 0 || pixels > std::uint64_t(kMaxPicturePixels) || job->rowBytes != std::size_t(job->width) * bpp
        || job->storedBytes > std::uint64_t(fileLength > 0 ? fileLength : 0) * kMaxInflation)
        return false;

    int width = int(job->width), height = int(job->height);
    bool alpha = job->colorType == PNG_COLOR_TYPE_RGB_ALPHA
        || (job->colorType == PNG_COLOR_TYPE_PALETTE && job->paletteTransparency);
    if (!sink.CreatePicture(width, height, alpha))
        return false;

    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> decoded;
    bool direct = job->colorType == PNG_COLOR_TYPE_RGB;
    auto converter = std::make_unique<RowConverter>();
    converter->sink = &sink;
    converter->width = width;
    converter->colorType = job->colorType;
    converter->alpha = alpha;
    converter->alphas = job->alphas;
    std::memset(converter->table, 0, sizeof converter->table);
    for (int i = 0; i < job->paletteCount; ++i) {
        converter->table[i * 3] = job->palette[i * 3 + 2];
        converter->table[i * 3 + 1] = job->palette[i * 3 + 1];
        converter->table[i * 3 + 2] = job->palette[i * 3];
    }
    converter->transparent = COLORREF(-1);
    try {
        if (direct || job->interlaced)
            rows.resize(job->height);
        // Interlaced pictures with a palette or alpha need all rows at hand until the last pass.
        decoded.resize(direct ? 0 : job->interlaced ? job->rowBytes * job->height : job->rowBytes);
    } catch (const std::bad_alloc&) {
        facts.outOfMemory = true;
        return false;
    }
    bool read = false;
    if (direct) {
        for (int y = 0; y < height; ++y)
            rows[std::size_t(y)] = sink.ColorRow(y);
        read = ReadPngRows(job.get(), rows.data());
    } else if (!job->interlaced) {
        read = ReadPngRowByRow(job.get(), decoded.data(), converter.get());
    } else {
        for (png_uint_32 y = 0; y < job->height; ++y)
            rows[y] = decoded.data() + job->rowBytes * y;
        read = ReadPngRows(job.get(), rows.data());
        for (int y = 0; read && y < height; ++y)
            converter->Convert(y, rows[std::size_t(y)]);
    }
    if (!read)
        return false;
    facts.interlaced = job->interlaced != 0;
    facts.transparentColor = converter->transparent;
    facts.sourceDepth = job->colorType == PNG_COLOR_TYPE_PALETTE ? 8 : 24;
    facts.hasDensity = job->hasDensity;
    facts.pixelsPerMetre = job->pixelsPerMetre;
    facts.fileColorType = job->fileColorType;
    facts.hasTransparency = job->hasTrns;
    facts.trnsColor = job->trnsColor;
    facts.backgroundColor = job->background;
    return true;
}

int WritePngPicture(const std::string& path, HGLOBAL dib, const std::uint8_t* alpha, int interlace, int transparency,
    COLORREF transparentColor, int dotsPerInch)
{
    if (!dib)
        return 0;
    GlobalLockGuard lock(dib);
    // Only palette DIBs and 24-bit DIBs have a PNG form here; compressed rows cannot be walked.
    if (!lock || !IsPlainCodecDib(lock.data(), GlobalSize(dib)))
        return 0;
    const auto* info = static_cast<const BITMAPINFOHEADER*>(lock.data());
    int bitCount = info->biBitCount;

    auto job = std::make_unique<WriteJob>();
    *job = WriteJob {};
    job->header = lock.data();
    job->width = info->biWidth;
    job->height = info->biHeight;
    job->bitCount = bitCount;
    job->interlace = interlace;

    if (bitCount <= 8) {
        int colors = int(CodecDibColors(info));
        const auto* table = reinterpret_cast<const RGBQUAD*>(lock.bytes() + info->biSize);
        for (int i = 0; i < colors; ++i)
            job->palette[i] = png_color { table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue };
        job->paletteCount = colors;
        job->colorType = PNG_COLOR_TYPE_PALETTE;
        // 1- and 4-bit rows are already packed at their own depth.
        job->bitDepth = bitCount < 8 ? bitCount : PaletteBitDepth(colors);

        COLORREF key = transparentColor == COLORREF(-1) ? 0xFFFFFF : transparentColor;
        auto logical = std::make_unique<LOGPALETTE>();
        logical->palVersion = kPaletteVersion;
        logical->palNumEntries = WORD(colors);
        for (int i = 0; i < colors; ++i)
            logical->palPalEntry[i] = { table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0 };
        HPALETTE gdiPalette = colors > 0 ? CreatePalette(logical.get()) : nullptr;
        if (gdiPalette) {
            const auto& nearest = logical->palPalEntry[GetNearestPaletteIndex(gdiPalette, key)];
            key = RGB(nearest.peRed, nearest.peGreen, nearest.peBlue);
            DeletePalette(gdiPalette);
            if (transparency) {
                for (int k = 0; k < colors; ++k) {
                    if (RGB(table[k].rgbRed, table[k].rgbGreen, table[k].rgbBlue) == key) {
                        std::memset(job->trns, 255, std::size_t(k));
                        job->trns[k] = 0;
                        job->trnsCount = k + 1;
                        break;
                    }
                }
            }
        }
    } else {
        job->colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        job->bitDepth = 8;
        job->alpha = alpha;
    }
    if (dotsPerInch >= 0) {
        job->density = true;
        job->pixelsPerMetre = png_uint_32(PixelsPerMetreFromDpi(dotsPerInch));
    }

    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> rowBuffer;
    try {
        rowBuffer.resize(std::size_t(job->width) * 4);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    job->rowBuffer = rowBuffer.data();
    MemorySink sink { &bytes };
    job->sink = &sink;
    WriteStructs structs;
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!structs.png)
        return 0;
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info)
        return 0;
    job->png = structs.png;
    job->info = structs.info;
    if (!WritePngStream(job.get()))
        return 0;
    return WriteFileReplacing(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) ? 1
                                                                                                               : 0;
}

namespace {

constexpr std::uint8_t kPngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

// Walks the chunks from the signature on. `header` fills 8 bytes at an offset and says whether
// it could; `size` is the whole length.
template <typename ReadHeader> bool ChunksFit(std::uint64_t size, ReadHeader header)
{
    std::uint8_t head[8];
    if (size < 8 || !header(0, head) || std::memcmp(head, kPngSignature, 8) != 0)
        return true;
    std::uint64_t at = 8;
    // A header cut short ends the walk: libpng then fails on the missing bytes without first
    // setting aside anything for them.
    while (size - at >= 8) {
        if (!header(at, head))
            return false;
        const std::uint64_t length = std::uint64_t { head[0] } << 24 | std::uint64_t { head[1] } << 16
            | std::uint64_t { head[2] } << 8 | head[3];
        // Length, type, data and check value.
        if (length > 0x7FFFFFFFu || length + 12 > size - at)
            return false;
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            return true;
        at += length + 12;
    }
    return true;
}

} // namespace

bool PngChunksFit(std::span<const std::uint8_t> bytes)
{
    return ChunksFit(bytes.size(), [bytes](std::uint64_t at, std::uint8_t* head) {
        std::memcpy(head, bytes.data() + at, 8);
        return true;
    });
}

bool PngChunksFitFile(const std::string& path)
{
    // Only a regular file: a pipe would hold the walk until something writes to it.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::uint64_t size = 0;
    if (fseeko(file, 0, SEEK_END) == 0)
        if (const off_t end = ftello(file); end > 0)
            size = static_cast<std::uint64_t>(end);
    const bool fit = ChunksFit(size, [file](std::uint64_t at, std::uint8_t* head) {
        return fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0 && std::fread(head, 1, 8, file) == 8;
    });
    std::fclose(file);
    return fit;
}

} // namespace platform
