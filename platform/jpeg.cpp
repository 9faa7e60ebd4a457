// JPEG reading and writing through libjpeg (6b interface), shared by both programs. Fatal library
// errors come back to a recovery point by longjmp, so the functions that set one keep no object
// with a destructor alive between setjmp and the library calls: their callers own every C++ resource.
#include "platform/jpeg.h"

#include "platform/codecdib.h"
#include "platform/exif.h"
#include "platform/files.h"
#include "platform/gdi.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <strings.h>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace platform {

namespace {

constexpr int kRowBatch = 16;

// ---- Errors: fatal ones return to the caller's recovery point; warnings are kept quiet, and data
// that ends early (which libjpeg papers over with a fake end marker and grey rows) is remembered
// as a failure.
struct JpegErrorContext {
    jpeg_error_mgr manager; // first, so the library's pointer converts back
    std::jmp_buf recovery;
    bool endOfData;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrorContext*>(cinfo->err)->recovery, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    auto* context = reinterpret_cast<JpegErrorContext*>(cinfo->err);
    if (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)
        context->endOfData = true;
    cinfo->err->num_warnings++;
}

void JpegOutputMessage(j_common_ptr)
{
}

void InitJpegErrors(JpegErrorContext* context)
{
    jpeg_std_error(&context->manager);
    context->manager.error_exit = JpegErrorExit;
    context->manager.emit_message = JpegEmitMessage;
    context->manager.output_message = JpegOutputMessage;
    context->endOfData = false;
}

[[noreturn]] void FailJpeg(j_common_ptr cinfo, int code)
{
    cinfo->err->msg_code = code;
    (*cinfo->err->error_exit)(cinfo);
    std::abort(); // error_exit never returns
}

// libjpeg takes a segment length below 2 as an empty segment and reads on from inside it; such
// a file is refused before decoding. Only the segments before the first scan are looked at.
bool SegmentLengthsSound(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return true; // not a JPEG stream: libjpeg refuses it itself
    std::size_t i = 2;
    while (i + 1 < size && data[i] == 0xFF) {
        int code = data[i + 1];
        if (code == 0xFF) {
            ++i; // fill byte
            continue;
        }
        if (code == JPEG_EOI)
            return true;
        if (code == 0x01 || code == 0xD8 || (code >= JPEG_RST0 && code <= JPEG_RST0 + 7)) {
            i += 2; // markers without a segment
            continue;
        }
        if (i + 3 >= size)
            return true;
        std::size_t length = (std::size_t { data[i + 2] } << 8) | data[i + 3];
        if (length < 2)
            return false;
        if (code == 0xDA)
            return true;
        i += 2 + length;
    }
    return true;
}


// ---- Decoding into a packed DIB.

struct DecodeJob {
    const std::uint8_t* data;
    std::size_t length;
    HGLOBAL dib; // out: owned by the caller on success
    int width;
    int height;
    int progressive;
    int orientation;
    bool allocationFailed;
    // In: the size the picture is wanted at (0 by 0: its own). The DCT then decodes at the
    // smallest scale that still gives twice that size in both directions.
    int wantedWidth;
    int wantedHeight;
    // Out: the picture's own size (width and height above are the decoded size).
    int fullWidth;
    int fullHeight;
    // Out: the JFIF marker's density, when the stream has one.
    bool sawJfif = false;
    int densityUnit = 0;
    int densityX = 0;
    int densityY = 0;
    double exifDpiX = 0;
    double exifDpiY = 0;
};

// Composites red, green, blue, alpha over black into blue, green, red. Decoded CMYK data comes
// out inverted, so the same sum turns it into RGB.
void CompositeFourChannelRow(const JSAMPLE* in, std::uint8_t* out, int width)
{
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        unsigned a = in[3];
        out[0] = static_cast<std::uint8_t>((in[2] * a + 1) >> 8);
        out[1] = static_cast<std::uint8_t>((in[1] * a + 1) >> 8);
        out[2] = static_cast<std::uint8_t>((in[0] * a + 1) >> 8);
    }
}

void CopyFirstThreeChannelsRow(const JSAMPLE* in, std::uint8_t* out, int width, int channels)
{
    for (int x = 0; x < width; ++x, in += channels, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

// Huffman coding spends at least one bit on every 8 x 8 block of a component that a scan
// carries, so a stream of `length` bytes holds at most 8 x length blocks of its smallest
// component. A header that claims more is refused before the picture's memory is set aside:
// a few hundred bytes must not reach for a gigabyte. (Arithmetic coding can do better than a
// bit a block, so it is only held to the pixel limit.)
bool StreamCanHoldBlocks(const jpeg_decompress_struct& cinfo, std::size_t length)
{
    if (cinfo.arith_code || cinfo.num_components <= 0)
        return true;
    std::uint64_t fewest = UINT64_MAX;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        const jpeg_component_info& component = cinfo.comp_info[ci];
        fewest = std::min<std::uint64_t>(
            fewest, std::uint64_t(component.width_in_blocks) * std::uint64_t(component.height_in_blocks));
    }
    return fewest <= std::uint64_t(length) * 8;
}

// Largest denominator of 1, 2, 4, 8 whose scaled size still reaches twice the wanted size: the
// filtered resize after it then has enough pixels to average.
unsigned ReducedScaleDenominator(unsigned width, unsigned height, int wantedWidth, int wantedHeight)
{
    if (wantedWidth <= 0 || wantedHeight <= 0)
        return 1;
    for (unsigned denominator : { 8u, 4u, 2u }) {
        const unsigned w = (width + denominator - 1) / denominator;
        const unsigned h = (height + denominator - 1) / denominator;
        if (w >= 2u * unsigned(wantedWidth) && h >= 2u * unsigned(wantedHeight))
            return denominator;
    }
    return 1;
}

bool DecodeJpegStream(DecodeJob* job)
{
    jpeg_decompress_struct cinfo;
    JpegErrorContext errors;
    InitJpegErrors(&errors);
    cinfo.err = &errors.manager;
    if (setjmp(errors.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        GlobalFree(job->dib);
        job->dib = nullptr;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, job->data, static_cast<unsigned long>(job->length));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    job->orientation = SavedMarkersOrientation(cinfo.marker_list);

    int channels = cinfo.num_components;
    if (channels == 1 || channels == 3)
        cinfo.out_color_space = JCS_EXT_BGR; // decoded straight into the DIB's rows
    else if (channels == 4)
        cinfo.out_color_space = JCS_CMYK;
    else if (channels > 4)
        cinfo.out_color_space = cinfo.jpeg_color_space;
    else
        FailJpeg(reinterpret_cast<j_common_ptr>(&cinfo), JERR_BAD_J_COLORSPACE);
    if (static_cast<long>(cinfo.image_width) * static_cast<long>(cinfo.image_height) > kMaxPicturePixels)
        FailJpeg(reinterpret_cast<j_common_ptr>(&cinfo), JERR_IMAGE_TOO_BIG);
    if (!StreamCanHoldBlocks(cinfo, job->length))
        FailJpeg(reinterpret_cast<j_common_ptr>(&cinfo), JERR_INPUT_EOF);

    job->fullWidth = static_cast<int>(cinfo.image_width);
    job->fullHeight = static_cast<int>(cinfo.image_height);
    cinfo.scale_num = 1;
    cinfo.scale_denom = ReducedScaleDenominator(cinfo.image_width, cinfo.image_height, job->wantedWidth, job->wantedHeight);
    jpeg_calc_output_dimensions(&cinfo);
    job->width = static_cast<int>(cinfo.output_width);
    job->height = static_cast<int>(cinfo.output_height);
    job->progressive = cinfo.progressive_mode ? 1 : 0;
    job->sawJfif = cinfo.saw_JFIF_marker != 0;
    job->densityUnit = cinfo.density_unit;
    job->densityX = cinfo.X_density;
    job->densityY = cinfo.Y_density;
    SavedMarkersDotsPerInch(cinfo.marker_list, job->exifDpiX, job->exifDpiY);
    // Every row is decoded into its place, or the picture is dropped.
    job->dib = NewCodecDib(job->width, job->height, 24, false);
    if (!job->dib) {
        job->allocationFailed = true;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    jpeg_start_decompress(&cinfo);
    JSAMPARRAY staging = nullptr;
    if (channels != 1 && channels != 3)
        staging = (*cinfo.mem->alloc_sarray)(
            reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, cinfo.output_width * cinfo.output_components, 1);
    void* header = GlobalLock(job->dib);
    if (!header)
        FailJpeg(reinterpret_cast<j_common_ptr>(&cinfo), JERR_OUT_OF_MEMORY);
    while (cinfo.output_scanline < cinfo.output_height && !errors.endOfData) {
        int y = static_cast<int>(cinfo.output_scanline);
        if (!staging) {
            JSAMPROW rows[kRowBatch];
            int count = std::min<int>(kRowBatch, job->height - y);
            for (int i = 0; i < count; ++i)
                rows[i] = CodecDibRow(header, y + i);
            jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
        } else {
            jpeg_read_scanlines(&cinfo, staging, 1);
            if (channels == 4)
                CompositeFourChannelRow(staging[0], CodecDibRow(header, y), job->width);
            else
                CopyFirstThreeChannelsRow(staging[0], CodecDibRow(header, y), job->width, channels);
        }
    }
    GlobalUnlock(job->dib);
    if (errors.endOfData)
        FailJpeg(reinterpret_cast<j_common_ptr>(&cinfo), JERR_INPUT_EOF);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

HGLOBAL DecodeJpegJob(const std::uint8_t* data, std::size_t length, DecodeJob& job, int wantedWidth = 0, int wantedHeight = 0)
{
    job = DecodeJob { data, length, nullptr, 0, 0, 0, 1, false, wantedWidth, wantedHeight, 0, 0 };
    if (!data || length == 0 || !SegmentLengthsSound(data, length))
        return nullptr;
    if (!DecodeJpegStream(&job))
        return nullptr;
    return job.dib;
}

// ---- Headers and markers.

struct MarkerContext {
    NamedBlockStore* store;
    int app2Count; // APP2 segments seen in this read
    std::vector<std::uint8_t> segment; // payload of the segment being read
    int orientation = 1; // of the first Exif segment that names one
};

MarkerContext* ContextOf(j_decompress_ptr cinfo)
{
    return static_cast<MarkerContext*>(cinfo->client_data);
}

bool ReadMarkerByte(j_decompress_ptr cinfo, std::uint8_t* byte)
{
    jpeg_source_mgr* source = cinfo->src;
    if (source->bytes_in_buffer == 0 && !(*source->fill_input_buffer)(cinfo))
        return false;
    --source->bytes_in_buffer;
    *byte = *source->next_input_byte++;
    return true;
}

// The segment's payload length: its length field less the field itself. A field below 2 cannot
// be right and ends the read.
long ReadSegmentLength(j_decompress_ptr cinfo)
{
    std::uint8_t high = 0, low = 0;
    if (!ReadMarkerByte(cinfo, &high) || !ReadMarkerByte(cinfo, &low))
        return -1;
    long length = (long { high } << 8) | low;
    if (length < 2)
        FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), JERR_BAD_LENGTH);
    return length - 2;
}

bool SkipSegmentBytes(j_decompress_ptr cinfo, long count)
{
    std::uint8_t byte = 0;
    for (long i = 0; i < count; ++i) {
        if (!ReadMarkerByte(cinfo, &byte))
            return false;
    }
    return true;
}

// Reads count bytes into the context's segment buffer; false when it cannot be had.
bool ReadSegmentBytes(j_decompress_ptr cinfo, long count)
{
    MarkerContext* context = ContextOf(cinfo);
    try {
        context->segment.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint8_t* out = context->segment.data();
    for (long i = 0; i < count; ++i) {
        if (!ReadMarkerByte(cinfo, out + i))
            return false;
    }
    return true;
}

TaggedBytes TagSegment(const char* tag, const std::vector<std::uint8_t>& segment, std::size_t from)
{
    TaggedBytes tagged;
    tagged.tag = tag;
    tagged.bytes.assign(segment.begin() + static_cast<std::ptrdiff_t>(std::min(from, segment.size())), segment.end());
    return tagged;
}

void AddBlock(MarkerContext* context, std::unique_ptr<NamedDataBlock> block)
{
    if (context->store)
        context->store->AddBlock(std::move(block));
}

NamedDataBlock* FindBlock(MarkerContext* context, const char* name)
{
    return context->store ? context->store->FindBlock(name) : nullptr;
}

// Appends a tagged block holding the segment's bytes from `from` on; FALSE (stop) without memory.
boolean AddSegmentBlock(MarkerContext* context, const std::string& name, const char* tag, std::size_t from)
{
    try {
        AddBlock(context, NewMetadataBlock(name.c_str(), 1, TagSegment(tag, context->segment, from)));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

std::string AppName(int number)
{
    return "APP" + std::to_string(number);
}

boolean SaveCommentMarker(j_decompress_ptr cinfo)
{
    long length = ReadSegmentLength(cinfo);
    if (length < 0 || !ReadSegmentBytes(cinfo, length))
        return FALSE;
    MarkerContext* context = ContextOf(cinfo);
    try {
        const auto* text = context->segment.data();
        std::size_t textLength = std::find(text, text + length, 0) - text;
        std::vector<std::uint8_t> data(text, text + textLength);
        data.push_back(0);
        AddBlock(context, NewMetadataBlock("comment", 1, data.data(), data.size()));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

boolean SaveIptcMarker(j_decompress_ptr cinfo)
{
    long length = ReadSegmentLength(cinfo);
    if (length < 0)
        return FALSE;
    constexpr long kSignatureBytes = 10; // "Photoshop " and then "3.0" with its NUL
    if (length < kSignatureBytes)
        return SkipSegmentBytes(cinfo, length) ? TRUE : FALSE;
    if (!ReadSegmentBytes(cinfo, kSignatureBytes))
        return FALSE;
    MarkerContext* context = ContextOf(cinfo);
    if (strncasecmp(reinterpret_cast<const char*>(context->segment.data()), "Photoshop ", kSignatureBytes) != 0)
        return SkipSegmentBytes(cinfo, length - kSignatureBytes) ? TRUE : FALSE;
    long rest = length - kSignatureBytes;
    long version = std::min(rest, 4L);
    if (!SkipSegmentBytes(cinfo, version))
        return FALSE;
    rest -= version;
    if (rest <= 0)
        return TRUE;
    if (!ReadSegmentBytes(cinfo, rest))
        return FALSE;
    return AddSegmentBlock(context, "jpeg_iptc_profile", "IPTC", 0);
}

boolean SaveAppMarker(j_decompress_ptr cinfo)
{
    long length = ReadSegmentLength(cinfo);
    if (length < 0 || !ReadSegmentBytes(cinfo, length))
        return FALSE;
    MarkerContext* context = ContextOf(cinfo);
    if (cinfo->unread_marker == JPEG_APP0 + 1 && context->orientation == 1)
        context->orientation = ExifOrientation(context->segment.data(), context->segment.size());
    std::string name;
    try {
        name = AppName(cinfo->unread_marker - JPEG_APP0);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return AddSegmentBlock(context, name, name.c_str(), 0);
}

// APP2 segments are joined into one block (an ICC profile split in full-size chunks is written
// back at the same boundaries); from the fifth segment on, the sound data of FlashPix files is
// also gathered into a "Wave" block.
boolean GatherApp2Marker(j_decompress_ptr cinfo)
{
    long length = ReadSegmentLength(cinfo);
    if (length < 0 || !ReadSegmentBytes(cinfo, length))
        return FALSE;
    MarkerContext* context = ContextOf(cinfo);
    int earlier = context->app2Count;
    try {
        if (earlier == 0) {
            AddBlock(context, NewMetadataBlock("APP2", 1, TagSegment("APP2", context->segment, 0)));
        } else if (NamedDataBlock* joined = FindBlock(context, "APP2")) {
            joined->tagged.bytes.insert(joined->tagged.bytes.end(), context->segment.begin(), context->segment.end());
        }
        ++context->app2Count;
        if (earlier == 4) {
            if (length <= 41)
                return FALSE;
            AddBlock(context, NewMetadataBlock("Wave", 1, TagSegment("Wave", context->segment, 41)));
        } else if (earlier >= 5) {
            NamedDataBlock* wave = FindBlock(context, "Wave");
            if (wave && length > 13)
                wave->tagged.bytes.insert(
                    wave->tagged.bytes.end(), context->segment.begin() + 13, context->segment.end());
        }
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

// Reads up to the first scan. With a marker context, COM and APPn segments go to its store.
bool ReadJpegHeaderStream(const std::uint8_t* data, std::size_t length, MarkerContext* markers, JpegStreamFacts* facts)
{
    jpeg_decompress_struct cinfo;
    JpegErrorContext errors;
    InitJpegErrors(&errors);
    cinfo.err = &errors.manager;
    if (setjmp(errors.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    if (markers) {
        cinfo.client_data = markers;
        jpeg_set_marker_processor(&cinfo, JPEG_COM, SaveCommentMarker);
        jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 13, SaveIptcMarker);
        jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 2, GatherApp2Marker);
        for (int n : { 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15 })
            jpeg_set_marker_processor(&cinfo, JPEG_APP0 + n, SaveAppMarker);
    } else {
        jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    }
    // A marker processor that stops (out of memory) leaves the header partly read; what was
    // read still counts.
    jpeg_read_header(&cinfo, TRUE);
    bool complete = !errors.endOfData;
    *facts = JpegStreamFacts { static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height),
        cinfo.progressive_mode ? 1 : 0, cinfo.saw_JFIF_marker != 0, cinfo.density_unit, cinfo.X_density,
        cinfo.Y_density };
    facts->orientation = markers ? markers->orientation : SavedMarkersOrientation(cinfo.marker_list);
    jpeg_destroy_decompress(&cinfo);
    return complete;
}

bool ReadHeaderFromBytes(const std::uint8_t* data, std::size_t length, MarkerContext* markers, JpegStreamFacts& facts)
{
    facts = JpegStreamFacts {};
    if (!data || length == 0 || !SegmentLengthsSound(data, length))
        return false;
    return ReadJpegHeaderStream(data, length, markers, &facts);
}

bool ReadHeaderFromPath(const std::string& path, MarkerContext* markers, JpegStreamFacts& facts)
{
    std::optional<std::string> bytes = ReadFileBytes(path);
    facts = JpegStreamFacts {};
    if (!bytes)
        return false;
    return ReadHeaderFromBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), markers, facts);
}

// ---- Encoding.

struct EncodeJob {
    const void* header; // the locked DIB
    int width;
    int height;
    int bitCount;
    int quality;
    int progressive;
    int densityUnit;
    int densityX;
    int densityY;
    int optimizeCoding;
    std::uint8_t palette[256 * 3]; // red, green, blue of every index; black past the DIB's table
    const std::vector<JpegMarkerPlan::Marker>* markers;
};

// Where a thread's encoder writes: one buffer kept from picture to picture, so that a run of photos
// writes its files from memory already touched. It grows by doubling from the picture store; one
// grown past kKeptEncodedBytes by a huge picture is let go once that picture is written.
constexpr std::size_t kFirstEncodedBytes = std::size_t { 1 } << 20;
constexpr std::size_t kKeptEncodedBytes = std::size_t { 64 } << 20;

struct EncodedBuffer {
    unsigned char* data = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
    ~EncodedBuffer() { FreePictureMemory(data); }
};

EncodedBuffer& threadEncodedBuffer()
{
    thread_local EncodedBuffer buffer;
    return buffer;
}

// The destination manager first, so the library's pointer converts back.
struct EncodedDestination {
    jpeg_destination_mgr manager;
    EncodedBuffer* buffer;
};

void startEncoded(j_compress_ptr cinfo)
{
    EncodedBuffer& buffer = *reinterpret_cast<EncodedDestination*>(cinfo->dest)->buffer;
    if (!buffer.data) {
        buffer.data = static_cast<unsigned char*>(AllocPictureMemory(kFirstEncodedBytes));
        if (!buffer.data)
            FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), JERR_OUT_OF_MEMORY);
        buffer.capacity = kFirstEncodedBytes;
    }
    cinfo->dest->next_output_byte = buffer.data;
    cinfo->dest->free_in_buffer = buffer.capacity;
}

boolean growEncoded(j_compress_ptr cinfo)
{
    EncodedBuffer& buffer = *reinterpret_cast<EncodedDestination*>(cinfo->dest)->buffer;
    // The library calls this only once the buffer is full.
    if (buffer.capacity > SIZE_MAX / 4)
        FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), JERR_OUT_OF_MEMORY);
    void* grown = ReallocPictureMemory(buffer.data, buffer.capacity * 2);
    if (!grown)
        FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), JERR_OUT_OF_MEMORY);
    buffer.data = static_cast<unsigned char*>(grown);
    cinfo->dest->next_output_byte = buffer.data + buffer.capacity;
    cinfo->dest->free_in_buffer = buffer.capacity;
    buffer.capacity *= 2;
    return TRUE;
}

void endEncoded(j_compress_ptr cinfo)
{
    EncodedBuffer& buffer = *reinterpret_cast<EncodedDestination*>(cinfo->dest)->buffer;
    buffer.size = buffer.capacity - cinfo->dest->free_in_buffer;
}

// Lets go of a buffer only a huge picture needed.
void trimEncodedBuffer(EncodedBuffer& buffer)
{
    if (buffer.capacity > kKeptEncodedBytes) {
        FreePictureMemory(buffer.data);
        buffer = EncodedBuffer {};
    }
}

bool EncodeJpegStream(EncodeJob* job)
{
    jpeg_compress_struct cinfo;
    JpegErrorContext errors;
    InitJpegErrors(&errors);
    cinfo.err = &errors.manager;
    if (setjmp(errors.recovery)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    EncodedDestination destination {};
    destination.manager.init_destination = startEncoded;
    destination.manager.empty_output_buffer = growEncoded;
    destination.manager.term_destination = endEncoded;
    destination.buffer = &threadEncodedBuffer();
    destination.buffer->size = 0;
    cinfo.dest = &destination.manager;
    cinfo.image_width = static_cast<JDIMENSION>(job->width);
    cinfo.image_height = static_cast<JDIMENSION>(job->height);
    cinfo.input_components = 3;
    cinfo.in_color_space = job->bitCount == 24 ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job->quality, TRUE);
    cinfo.optimize_coding = job->optimizeCoding ? TRUE : FALSE;
    cinfo.dct_method = JDCT_FLOAT;
    if (job->progressive)
        jpeg_simple_progression(&cinfo);
    if (job->densityUnit) {
        cinfo.density_unit = static_cast<UINT8>(job->densityUnit);
        cinfo.X_density = static_cast<UINT16>(job->densityX & 0xFFFF);
        cinfo.Y_density = static_cast<UINT16>(job->densityY & 0xFFFF);
    }
    jpeg_start_compress(&cinfo, TRUE);
    for (const JpegMarkerPlan::Marker& marker : *job->markers)
        jpeg_write_marker(&cinfo, marker.code, marker.payload.data(), static_cast<unsigned>(marker.payload.size()));

    JSAMPARRAY staging = nullptr;
    if (job->bitCount == 8)
        staging = (*cinfo.mem->alloc_sarray)(
            reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, static_cast<JDIMENSION>(job->width * 3), 1);
    while (cinfo.next_scanline < cinfo.image_height) {
        int y = static_cast<int>(cinfo.next_scanline);
        JSAMPROW row = const_cast<JSAMPROW>(CodecDibRow(job->header, y));
        if (staging) {
            JSAMPLE* out = staging[0];
            for (int x = 0; x < job->width; ++x, out += 3)
                std::memcpy(out, job->palette + row[x] * 3, 3);
            row = staging[0];
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

constexpr std::size_t kMaxMarkerPayload = 65533;
constexpr std::size_t kIccChunkBytes = 65519;
constexpr std::size_t kIptcPortionBytes = 65500;

// The encoded picture in the thread's buffer (until the thread encodes again); empty on failure.
std::string_view EncodeDib(HGLOBAL dib, const JpegEncodeOptions& options, const JpegMarkerPlan& plan)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsPlainCodecDib(lock.data(), GlobalSize(dib)))
        return {};
    const auto* info = static_cast<const BITMAPINFOHEADER*>(lock.data());
    if (info->biBitCount != 24 && info->biBitCount != 8)
        return {};
    EncodeJob job {};
    job.header = lock.data();
    job.width = info->biWidth;
    job.height = info->biHeight;
    job.bitCount = info->biBitCount;
    job.quality = options.quality;
    job.progressive = options.progressive;
    job.densityUnit = options.densityUnit;
    job.densityX = options.densityX;
    job.densityY = options.densityY;
    job.optimizeCoding = options.optimizeCoding;
    job.markers = &plan.Markers();
    if (job.bitCount == 8) {
        const auto* table = reinterpret_cast<const RGBQUAD*>(lock.bytes() + info->biSize);
        for (unsigned i = 0, count = std::min(CodecDibColors(info), 256u); i < count; ++i) {
            job.palette[i * 3] = table[i].rgbRed;
            job.palette[i * 3 + 1] = table[i].rgbGreen;
            job.palette[i * 3 + 2] = table[i].rgbBlue;
        }
    }
    EncodedBuffer& buffer = threadEncodedBuffer();
    if (!EncodeJpegStream(&job)) {
        trimEncodedBuffer(buffer);
        return {};
    }
    return { reinterpret_cast<const char*>(buffer.data), buffer.size };
}

} // namespace

void JpegMarkerPlan::AddIccProfile(const std::vector<std::uint8_t>& profile)
{
    std::size_t chunks = (profile.size() + kIccChunkBytes - 1) / kIccChunkBytes;
    if (chunks == 0 || chunks > 255)
        return; // the sequence numbers are one byte each
    static const char kSignature[12] = "ICC_PROFILE";
    try {
        for (std::size_t i = 0; i < chunks; ++i) {
            std::size_t from = i * kIccChunkBytes;
            std::size_t count = std::min(kIccChunkBytes, profile.size() - from);
            std::vector<std::uint8_t> payload(kSignature, kSignature + sizeof kSignature);
            payload.push_back(static_cast<std::uint8_t>(i + 1));
            payload.push_back(static_cast<std::uint8_t>(chunks));
            payload.insert(payload.end(), profile.begin() + static_cast<std::ptrdiff_t>(from),
                profile.begin() + static_cast<std::ptrdiff_t>(from + count));
            Add(JPEG_APP0 + 2, std::move(payload));
        }
    } catch (const std::bad_alloc&) {
    }
}

void JpegMarkerPlan::AddIptc(const std::vector<std::uint8_t>& iptc)
{
    static const char kSignature[14] = "Photoshop 3.0";
    try {
        for (std::size_t from = 0; from < iptc.size(); from += kIptcPortionBytes) {
            std::size_t count = std::min(kIptcPortionBytes, iptc.size() - from);
            std::vector<std::uint8_t> payload(kSignature, kSignature + sizeof kSignature);
            payload.insert(payload.end(), iptc.begin() + static_cast<std::ptrdiff_t>(from),
                iptc.begin() + static_cast<std::ptrdiff_t>(from + count));
            if (count % 2)
                payload.push_back(0);
            Add(JPEG_APP0 + 13, std::move(payload));
        }
    } catch (const std::bad_alloc&) {
    }
}

void JpegMarkerPlan::AddAppBlock(const NamedDataBlock& block)
{
    // The marker number comes from the tag ("APP1"); anything that is not APP0 to APP15 is skipped.
    const std::string& tag = block.kind == NamedDataBlock::kTagged ? block.tagged.tag : block.name;
    if (tag.size() < 4 || tag.size() > 5 || strncasecmp(tag.c_str(), "APP", 3) != 0
        || !std::all_of(tag.begin() + 3, tag.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    int number = std::atoi(tag.c_str() + 3);
    if (number > 15)
        return;
    const std::vector<std::uint8_t>& bytes = block.Bytes();
    try {
        for (std::size_t from = 0; from < bytes.size(); from += kMaxMarkerPayload) {
            std::size_t count = std::min(kMaxMarkerPayload, bytes.size() - from);
            Add(JPEG_APP0 + number,
                std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(from + count)));
        }
    } catch (const std::bad_alloc&) {
    }
}

void JpegMarkerPlan::AddComment(const std::uint8_t* text, std::size_t size)
{
    std::size_t length = std::find(text, text + size, 0) - text;
    length = std::min(length, kMaxMarkerPayload);
    if (length == 0)
        return;
    try {
        Add(JPEG_COM, std::vector<std::uint8_t>(text, text + length));
    } catch (const std::bad_alloc&) {
    }
}


void JpegMarkerPlan::Add(int code, std::vector<std::uint8_t> payload)
{
    markers_.push_back(Marker { code, std::move(payload) });
}

void JpegMarkerPlan::AddStoredBlocks(const NamedBlockStore& store, bool keepApp2)
{
    if (const NamedDataBlock* comment = store.FindBlock("comment"))
        AddComment(comment->Bytes().data(), comment->Bytes().size());
    if (const NamedDataBlock* icc = store.FindBlock("jpeg_icc_profile"))
        AddIccProfile(icc->Bytes());
    if (const NamedDataBlock* iptc = store.FindBlock("jpeg_iptc_profile"))
        AddIptc(iptc->Bytes());
    for (int n = 1; n <= 15; ++n) {
        if (n == 2 && !keepApp2)
            continue;
        if (const NamedDataBlock* block = store.FindBlock(AppName(n)))
            AddAppBlock(*block);
    }
}

bool SavedMarkersDotsPerInch(const jpeg_marker_struct* markers, double& x, double& y)
{
    for (const jpeg_marker_struct* marker = markers; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length == marker->original_length
            && ExifDotsPerInch(marker->data, marker->data_length, x, y))
            return true;
    return false;
}

int SavedMarkersOrientation(const jpeg_marker_struct* markers)
{
    for (const jpeg_marker_struct* marker = markers; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length == marker->original_length) {
            const int orientation = ExifOrientation(marker->data, marker->data_length);
            if (orientation != kOrientationUpright)
                return orientation;
        }
    return kOrientationUpright;
}

namespace {

// What the decode tells its caller; the facts give the picture's own size.
HGLOBAL reportDecode(const DecodeJob& job, HGLOBAL dib, JpegStreamFacts* facts, bool* allocationFailed)
{
    if (allocationFailed)
        *allocationFailed = job.allocationFailed;
    if (dib && facts) {
        facts->width = job.fullWidth;
        facts->height = job.fullHeight;
        facts->progressive = job.progressive;
        facts->orientation = job.orientation;
        facts->sawJfif = job.sawJfif;
        facts->densityUnit = job.densityUnit;
        facts->densityX = job.densityX;
        facts->densityY = job.densityY;
        facts->exifDpiX = job.exifDpiX;
        facts->exifDpiY = job.exifDpiY;
    }
    return dib;
}

} // namespace

HGLOBAL DecodeJpegBytes(const std::uint8_t* data, std::size_t length, JpegStreamFacts* facts, bool* allocationFailed)
{
    DecodeJob job {};
    HGLOBAL dib = DecodeJpegJob(data, length, job);
    return reportDecode(job, dib, facts, allocationFailed);
}

HGLOBAL DecodeJpegFileReduced(const std::string& path, int wantedWidth, int wantedHeight, JpegStreamFacts* facts,
    bool* allocationFailed)
{
    if (allocationFailed)
        *allocationFailed = false;
    // The file's bytes go into reused memory as well: a fresh buffer for every photo, first
    // touched page by page, would cost a good part of the decode.
    HGLOBAL file = ReadFileBlock(path);
    if (!file)
        return nullptr;
    HGLOBAL dib = nullptr;
    DecodeJob job {};
    {
        GlobalLockGuard bytes(file);
        if (bytes)
            dib = DecodeJpegJob(bytes.bytes(), GlobalSize(file), job, wantedWidth, wantedHeight);
    }
    GlobalFree(file);
    return reportDecode(job, dib, facts, allocationFailed);
}

HGLOBAL DecodeJpegFile(const std::string& path, JpegStreamFacts* facts, bool* allocationFailed)
{
    return DecodeJpegFileReduced(path, 0, 0, facts, allocationFailed);
}

bool ReadJpegHeaderFile(const std::string& path, NamedBlockStore* store, JpegStreamFacts* facts)
{
    MarkerContext context { store, 0, {}, 1 };
    JpegStreamFacts local {};
    bool ok = ReadHeaderFromPath(path, store ? &context : nullptr, local);
    if (facts)
        *facts = local;
    return ok;
}

bool ReadJpegHeaderBytes(const std::uint8_t* data, std::size_t length, NamedBlockStore* store, JpegStreamFacts* facts)
{
    MarkerContext context { store, 0, {}, 1 };
    JpegStreamFacts local {};
    bool ok = ReadHeaderFromBytes(data, length, store ? &context : nullptr, local);
    if (facts)
        *facts = local;
    return ok;
}

bool EncodeJpegBytes(HGLOBAL dib, const JpegEncodeOptions& options, const JpegMarkerPlan& plan, std::string& out)
{
    const std::string_view bytes = EncodeDib(dib, options, plan);
    bool ok = !bytes.empty();
    if (ok) {
        try {
            out.assign(bytes);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    trimEncodedBuffer(threadEncodedBuffer());
    return ok;
}

int EncodeJpegFile(HGLOBAL dib, const std::string& path, const JpegEncodeOptions& options, const JpegMarkerPlan& plan)
{
    const std::string_view bytes = EncodeDib(dib, options, plan);
    const bool ok = !bytes.empty() && WriteFileReplacing(path, bytes);
    trimEncodedBuffer(threadEncodedBuffer());
    return ok ? 1 : 0;
}

} // namespace platform
