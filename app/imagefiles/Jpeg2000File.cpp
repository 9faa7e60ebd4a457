// JPEG 2000 reader over OpenJPEG, decoding strictly so that a truncated file fails.
#include "app/imagefiles/Jpeg2000File.h"

#include "app/image/PackedDib.h"
#include "platform/codecdib.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <openjpeg.h>

namespace app {

using namespace platform;

namespace {

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

void Quiet(const char*, void*) { }

// JP2 files start with a signature box; a bare codestream with its SOC and SIZ markers.
bool DetectCodec(const std::string& path, OPJ_CODEC_FORMAT& format)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    std::uint8_t head[12] = {};
    if (std::fread(head, 1, sizeof head, file.get()) < 4)
        return false;
    static constexpr std::uint8_t kJp2[12] = { 0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A };
    if (std::memcmp(head, kJp2, sizeof kJp2) == 0) {
        format = OPJ_CODEC_JP2;
        return true;
    }
    if (head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51) {
        format = OPJ_CODEC_J2K;
        return true;
    }
    return false;
}

// A component sample scaled to 0..255.
std::uint8_t Sample(const opj_image_comp_t& c, std::size_t i)
{
    std::int64_t v = c.data[i];
    if (c.sgnd)
        v += std::int64_t(1) << (c.prec - 1);
    if (c.prec > 8)
        v >>= c.prec - 8;
    else if (c.prec < 8)
        v = v * 255 / ((std::int64_t(1) << c.prec) - 1);
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

HGLOBAL ReadJpeg2000File(const std::string& path)
{
    OPJ_CODEC_FORMAT format;
    if (!DetectCodec(path, format))
        return nullptr;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format));
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE));
    if (!codec || !stream)
        return nullptr;
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE))
        return nullptr;

    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw))
        return nullptr;
    std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
    std::int64_t width = std::int64_t(image->x1) - image->x0, height = std::int64_t(image->y1) - image->y0;
    if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels || image->numcomps == 0)
        return nullptr;
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return nullptr;

    int components = image->numcomps >= 3 ? 3 : 1;
    for (int c = 0; c < components; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // Subsampled components are not supported: every component must cover the whole grid.
        if (!comp.data || comp.w != static_cast<OPJ_UINT32>(width) || comp.h != static_cast<OPJ_UINT32>(height)
            || comp.prec == 0 || comp.prec > 31)
            return nullptr;
    }
    int depth = components == 3 ? 24 : 8;
    HGLOBAL dib = CreateDib(static_cast<int>(width), static_cast<int>(height), depth);
    GlobalLockGuard lock(dib);
    if (!lock) {
        GlobalFree(dib);
        return nullptr;
    }
    void* header = lock.data();
    if (depth == 8) {
        auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD { static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0 };
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibPixelAddress(header, 0, y);
        std::size_t base = static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (depth == 8) {
                row[x] = Sample(image->comps[0], base + x);
            } else {
                row[x * 3] = Sample(image->comps[2], base + x);
                row[x * 3 + 1] = Sample(image->comps[1], base + x);
                row[x * 3 + 2] = Sample(image->comps[0], base + x);
            }
        }
    }
    return dib;
}

} // namespace app
