// Lossless JPEG decoding through dcmtk's IJG codecs (libjpeg-turbo 2.1 has no lossless decoder).
// The stream's frame header is read here first, so that nothing is allocated or decoded for a
// stream whose size disagrees with the file's, and dcmtk's warnings, which mean it has filled in
// samples the stream does not hold, fail the frame instead of reaching its logger.
#include "app/imagefiles/LosslessJpeg.h"

#include "dcmtk/config/osconfig.h"

#include "dcmtk/dcmjpeg/djcparam.h"
#include "dcmtk/dcmjpeg/djdijg12.h"
#include "dcmtk/dcmjpeg/djdijg16.h"
#include "dcmtk/dcmjpeg/djdijg8.h"

#include <bit>
#include <limits>
#include <new>
#include <optional>
#include <utility>

namespace app {

namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kLosslessFrame = 0xC3; // SOF3: lossless, Huffman coded
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;

struct FrameHeader {
    std::uint8_t marker = 0;
    unsigned precision = 0;
    unsigned rows = 0;
    unsigned columns = 0;
    unsigned components = 0;
    bool fullResolution = true; // every component sampled 1 x 1
};

bool IsFrameMarker(std::uint8_t m)
{
    // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) share the range.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// The first frame header, found by walking the marker segments that lead to it.
std::optional<FrameHeader> ReadFrameHeader(const std::uint8_t* p, std::size_t n)
{
    if (n < 2 || p[0] != 0xFF || p[1] != kStartOfImage)
        return std::nullopt;
    std::size_t i = 2;
    while (i + 2 <= n) {
        if (p[i] != 0xFF)
            return std::nullopt;
        const std::uint8_t m = p[i + 1];
        if (m == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) { // markers without a segment
            i += 2;
            continue;
        }
        if (m == kStartOfScan || m == kEndOfImage || m == kStartOfImage || i + 4 > n)
            return std::nullopt;
        const std::size_t length = std::size_t(p[i + 2]) << 8 | p[i + 3];
        if (length < 2 || length > n - i - 2)
            return std::nullopt;
        const std::uint8_t* s = p + i + 4;
        if (IsFrameMarker(m)) {
            if (length < 8)
                return std::nullopt;
            FrameHeader h;
            h.marker = m;
            h.precision = s[0];
            h.rows = unsigned(s[1]) << 8 | s[2];
            h.columns = unsigned(s[3]) << 8 | s[4];
            h.components = s[5];
            if (length != 8 + 3 * std::size_t(h.components))
                return std::nullopt;
            for (unsigned c = 0; c < h.components; ++c)
                h.fullResolution = h.fullResolution && s[6 + 3 * c + 1] == 0x11;
            return h;
        }
        i += 2 + length;
    }
    return std::nullopt;
}

// The stream must be lossless JPEG of the expected shape; its samples must also fit what the
// stream can code, at least one bit each, so that a few bytes cannot claim a huge picture.
bool Agrees(const FrameHeader& h, std::size_t size, const LosslessJpegShape& shape)
{
    if (h.marker != kLosslessFrame || !h.fullResolution || h.columns != shape.columns || h.rows != shape.rows
        || h.components != shape.samples || h.precision < 2 || h.precision > 16
        || (h.precision <= 8) != (shape.sampleBytes == 1))
        return false;
    const std::uint64_t samples = std::uint64_t(h.columns) * h.rows * h.components;
    return samples != 0 && samples <= std::uint64_t(size) * 8
        && samples * shape.sampleBytes <= std::uint64_t(std::numeric_limits<std::int32_t>::max());
}

// dcmtk reports damage it has patched over (data ending inside the scan, a missing restart
// marker) as warnings and then fills the gap; here a warning fails the frame and prints nothing.
template <class Decoder>
class StrictDecoder : public Decoder {
public:
    using Decoder::Decoder;
    void emitMessage(int level) const override
    {
        if (level <= 0)
            warned_ = true;
    }
    bool Warned() const { return warned_; }

private:
    mutable bool warned_ = false;
};

template <class Decoder>
bool DecodeWith(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out)
{
    // Samples come out as coded: no colour conversion, as the uncompressed pixels are read.
    const DJCodecParameter parameters(ECC_lossyYCbCr, EDC_never, EUC_never, EPC_default);
    StrictDecoder<Decoder> decoder(parameters, OFFalse);
    if (decoder.init().bad())
        return false;
    // dcmtk only reads the compressed bytes; its interface predates const.
    auto* compressed = const_cast<Uint8*>(data);
    const OFCondition result = decoder.decode(
        compressed, static_cast<Uint32>(size), out.data(), static_cast<Uint32>(out.size()), OFFalse);
    return result.good() && !decoder.Warned();
}

} // namespace

bool DecodeLosslessJpegFrame(
    const std::uint8_t* data, std::size_t size, const LosslessJpegShape& shape, std::vector<std::uint8_t>& out)
{
    if (!data || size > std::numeric_limits<Uint32>::max())
        return false;
    const std::optional<FrameHeader> header = ReadFrameHeader(data, size);
    if (!header || !Agrees(*header, size, shape))
        return false;
    try {
        out.assign(std::size_t(shape.columns) * shape.rows * shape.samples * shape.sampleBytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool decoded = header->precision <= 8 ? DecodeWith<DJDecompressIJG8Bit>(data, size, out)
        : header->precision <= 12               ? DecodeWith<DJDecompressIJG12Bit>(data, size, out)
                                                : DecodeWith<DJDecompressIJG16Bit>(data, size, out);
    if (!decoded)
        return false;
    // The 12- and 16-bit decoders write native words; the samples are read as little-endian ones.
    if constexpr (std::endian::native == std::endian::big)
        if (shape.sampleBytes == 2)
            for (std::size_t i = 0; i + 1 < out.size(); i += 2)
                std::swap(out[i], out[i + 1]);
    return true;
}

} // namespace app
