// JPEG reading and writing through libjpeg (6b interface). Fatal library errors come back to a
// recovery point by longjmp, so the functions that set one keep no object with a destructor alive
// between setjmp and the library calls: their callers own every C++ resource.
#include "app/imagefiles/JpegFile.h"

#include "app/base/AppGlobals.h"
#include "app/image/ImageDocument.h"
#include "app/image/PackedDib.h"
#include "platform/files.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace app {

namespace {

// Larger pictures are refused before anything is allocated for them.
constexpr long kMaxPixels = 1L << 28;
constexpr int kRowBatch = 16;
constexpr char kMemoryLowText[] = "Computer memory is low. Try to close the program and run it again later";

// Shown once until the next DIB allocation succeeds.
std::atomic<bool> g_memoryLowShown { false };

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

void StoreJpegInfo(int width, int height, int progressive)
{
    if (AppGlobalBlock* block = GetAppGlobalBlock()) {
        block->imageInfo.jpegWidth = width;
        block->imageInfo.jpegHeight = height;
        block->imageInfo.jpegProgressive = progressive;
    }
}

// ---- Decoding into a packed DIB.

struct DecodeJob {
    const std::uint8_t* data;
    std::size_t length;
    platform::HGLOBAL dib; // out: owned by the caller on success
    int width;
    int height;
    int progressive;
    bool allocationFailed;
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

bool DecodeJpegStream(DecodeJob* job)
{
    jpeg_decompress_struct cinfo;
    JpegErrorContext errors;
    InitJpegErrors(&errors);
    cinfo.err = &errors.manager;
    if (setjmp(errors.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        FreeGlobalHandle(job->dib);
        job->dib = nullptr;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, job->data, static_cast<unsigned long>(job->length));
    jpeg_read_header(&cinfo, TRUE);

    int channels = cinfo.num_components;
    if (channels == 1 || channels == 3)
        cinfo.out_color_space = JCS_EXT_BGR; // decoded straight into the DIB's rows
    else if (channels == 4)
        cinfo.out_color_space = JCS_CMYK;
    else if (channels > 4)
        cinfo.out_color_space = cinfo.jpeg_color_space;
    else
        FailJpeg(reinterpret_cast<j_common_ptr>(&cinfo), JERR_BAD_J_COLORSPACE);
    if (static_cast<long>(cinfo.image_width) * static_cast<long>(cinfo.image_height) > kMaxPixels)
        FailJpeg(reinterpret_cast<j_common_ptr>(&cinfo), JERR_IMAGE_TOO_BIG);

    job->width = static_cast<int>(cinfo.image_width);
    job->height = static_cast<int>(cinfo.image_height);
    job->progressive = cinfo.progressive_mode ? 1 : 0;
    // Every row is decoded into its place, or the picture is dropped.
    job->dib = CreateDibForWriting(job->width, job->height, 24);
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
    void* header = platform::GlobalLock(job->dib);
    if (!header)
        FailJpeg(reinterpret_cast<j_common_ptr>(&cinfo), JERR_OUT_OF_MEMORY);
    while (cinfo.output_scanline < cinfo.output_height && !errors.endOfData) {
        int y = static_cast<int>(cinfo.output_scanline);
        if (!staging) {
            JSAMPROW rows[kRowBatch];
            int count = std::min<int>(kRowBatch, job->height - y);
            for (int i = 0; i < count; ++i)
                rows[i] = DibPixelAddress(header, 0, y + i);
            jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
        } else {
            jpeg_read_scanlines(&cinfo, staging, 1);
            if (channels == 4)
                CompositeFourChannelRow(staging[0], DibPixelAddress(header, 0, y), job->width);
            else
                CopyFirstThreeChannelsRow(staging[0], DibPixelAddress(header, 0, y), job->width, channels);
        }
    }
    platform::GlobalUnlock(job->dib);
    if (errors.endOfData)
        FailJpeg(reinterpret_cast<j_common_ptr>(&cinfo), JERR_INPUT_EOF);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

platform::HGLOBAL DecodeJpegBytes(const std::uint8_t* data, std::size_t length, DecodeJob& job)
{
    job = DecodeJob { data, length, nullptr, 0, 0, 0, false };
    if (!data || length == 0 || !SegmentLengthsSound(data, length))
        return nullptr;
    if (!DecodeJpegStream(&job))
        return nullptr;
    return job.dib;
}

// ---- Headers and markers.

struct MarkerContext {
    ImageDocument* document;
    int app2Count; // APP2 segments seen in this read
    std::vector<std::uint8_t> segment; // payload of the segment being read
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
    if (context->document)
        context->document->AddMetadataBlock(std::move(block));
}

NamedDataBlock* FindBlock(MarkerContext* context, const char* name)
{
    return context->document ? context->document->FindMetadataBlock(name) : nullptr;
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
    std::string name;
    try {
        name = AppName(cinfo->unread_marker - JPEG_APP0);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return AddSegmentBlock(ContextOf(cinfo), name, name.c_str(), 0);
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

struct HeaderFacts {
    int width;
    int height;
    int progressive;
    bool sawJfif;
    int densityUnit;
    int densityX;
    int densityY;
};

// Reads up to the first scan. With a marker context, COM and APPn segments go to its document.
bool ReadJpegHeaderStream(const std::uint8_t* data, std::size_t length, MarkerContext* markers, HeaderFacts* facts)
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
    }
    // A marker processor that stops (out of memory) leaves the header partly read; what was
    // read still counts.
    jpeg_read_header(&cinfo, TRUE);
    bool complete = !errors.endOfData;
    *facts = HeaderFacts { static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height),
        cinfo.progressive_mode ? 1 : 0, cinfo.saw_JFIF_marker != 0, cinfo.density_unit, cinfo.X_density,
        cinfo.Y_density };
    jpeg_destroy_decompress(&cinfo);
    return complete;
}

bool ReadHeaderFromPath(const std::string& path, MarkerContext* markers, HeaderFacts& facts)
{
    std::optional<std::string> bytes = platform::ReadFileBytes(path);
    facts = HeaderFacts {};
    if (!bytes || bytes->empty())
        return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    if (!SegmentLengthsSound(data, bytes->size()))
        return false;
    return ReadJpegHeaderStream(data, bytes->size(), markers, &facts);
}

// ---- Encoding.

struct MarkerSegment {
    int code;
    const std::uint8_t* data;
    unsigned length;
};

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
    std::uint8_t palette[256 * 3]; // red, green, blue of every index; black past the DIB's table
    const MarkerSegment* markers;
    std::size_t markerCount;
    unsigned char* output; // out: malloc'd by libjpeg, freed by the caller
    unsigned long outputSize;
};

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
    jpeg_mem_dest(&cinfo, &job->output, &job->outputSize);
    cinfo.image_width = static_cast<JDIMENSION>(job->width);
    cinfo.image_height = static_cast<JDIMENSION>(job->height);
    cinfo.input_components = 3;
    cinfo.in_color_space = job->bitCount == 24 ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job->quality, TRUE);
    cinfo.optimize_coding = TRUE;
    cinfo.dct_method = JDCT_FLOAT;
    if (job->progressive)
        jpeg_simple_progression(&cinfo);
    if (job->densityUnit) {
        cinfo.density_unit = static_cast<UINT8>(job->densityUnit);
        cinfo.X_density = static_cast<UINT16>(job->densityX & 0xFFFF);
        cinfo.Y_density = static_cast<UINT16>(job->densityY & 0xFFFF);
    }
    jpeg_start_compress(&cinfo, TRUE);
    for (std::size_t i = 0; i < job->markerCount; ++i)
        jpeg_write_marker(&cinfo, job->markers[i].code, job->markers[i].data, job->markers[i].length);

    JSAMPARRAY staging = nullptr;
    if (job->bitCount == 8)
        staging = (*cinfo.mem->alloc_sarray)(
            reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, static_cast<JDIMENSION>(job->width * 3), 1);
    while (cinfo.next_scanline < cinfo.image_height) {
        int y = static_cast<int>(cinfo.next_scanline);
        JSAMPROW row = const_cast<JSAMPROW>(DibPixelAddress(job->header, 0, y));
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

// Payloads of the markers to write, built before the encoder starts.
struct MarkerPlan {
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<MarkerSegment> segments;

    void Add(int code, std::vector<std::uint8_t> payload)
    {
        payloads.push_back(std::move(payload));
        segments.push_back({ code, nullptr, 0 });
    }
    void Finish()
    {
        for (std::size_t i = 0; i < segments.size(); ++i) {
            segments[i].data = payloads[i].data();
            segments[i].length = static_cast<unsigned>(payloads[i].size());
        }
    }
};

constexpr std::size_t kMaxMarkerPayload = 65533;
constexpr std::size_t kIccChunkBytes = 65519;
constexpr std::size_t kIptcPortionBytes = 65500;

const std::vector<std::uint8_t>* BlockBytes(const NamedDataBlock* block)
{
    if (!block)
        return nullptr;
    return block->kind == NamedDataBlock::kTagged ? &block->tagged.bytes : &block->data;
}

void PlanIccProfile(MarkerPlan& plan, const std::vector<std::uint8_t>& profile)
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
            plan.Add(JPEG_APP0 + 2, std::move(payload));
        }
    } catch (const std::bad_alloc&) {
    }
}

void PlanIptc(MarkerPlan& plan, const std::vector<std::uint8_t>& iptc)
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
            plan.Add(JPEG_APP0 + 13, std::move(payload));
        }
    } catch (const std::bad_alloc&) {
    }
}

void PlanAppBlock(MarkerPlan& plan, const NamedDataBlock& block)
{
    // The marker number comes from the tag ("APP1"); anything that is not APP0 to APP15 is skipped.
    const std::string& tag = block.kind == NamedDataBlock::kTagged ? block.tagged.tag : block.name;
    if (tag.size() < 4 || tag.size() > 5 || strncasecmp(tag.c_str(), "APP", 3) != 0
        || !std::all_of(tag.begin() + 3, tag.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    int number = std::atoi(tag.c_str() + 3);
    if (number > 15)
        return;
    const std::vector<std::uint8_t>& bytes = *BlockBytes(&block);
    try {
        for (std::size_t from = 0; from < bytes.size(); from += kMaxMarkerPayload) {
            std::size_t count = std::min(kMaxMarkerPayload, bytes.size() - from);
            plan.Add(JPEG_APP0 + number,
                std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(from + count)));
        }
    } catch (const std::bad_alloc&) {
    }
}

void PlanComment(MarkerPlan& plan, const std::uint8_t* text, std::size_t size)
{
    std::size_t length = std::find(text, text + size, 0) - text;
    length = std::min(length, kMaxMarkerPayload);
    if (length == 0)
        return;
    try {
        plan.Add(JPEG_COM, std::vector<std::uint8_t>(text, text + length));
    } catch (const std::bad_alloc&) {
    }
}

int EncodeDibToPath(platform::HGLOBAL dib, const std::string& path, int quality, int progressive, int densityUnit,
    int densityX, int densityY, MarkerPlan& plan)
{
    if (!dib || !IsDibHandleSound(dib))
        return 0;
    platform::GlobalLockGuard lock(dib);
    if (!lock)
        return 0;
    const auto* info = static_cast<const platform::BITMAPINFOHEADER*>(lock.data());
    if (info->biSize != sizeof(platform::BITMAPINFOHEADER) || info->biCompression != platform::BI_RGB
        || (info->biBitCount != 24 && info->biBitCount != 8) || info->biWidth <= 0 || info->biHeight <= 0)
        return 0;
    plan.Finish();
    EncodeJob job {};
    job.header = lock.data();
    job.width = info->biWidth;
    job.height = info->biHeight;
    job.bitCount = info->biBitCount;
    job.quality = quality;
    job.progressive = progressive;
    job.densityUnit = densityUnit;
    job.densityX = densityX;
    job.densityY = densityY;
    job.markers = plan.segments.data();
    job.markerCount = plan.segments.size();
    if (job.bitCount == 8) {
        const auto* table = reinterpret_cast<const platform::RGBQUAD*>(lock.bytes() + info->biSize);
        for (int i = 0, count = std::min<int>(DibNumColors(info), 256); i < count; ++i) {
            job.palette[i * 3] = table[i].rgbRed;
            job.palette[i * 3 + 1] = table[i].rgbGreen;
            job.palette[i * 3 + 2] = table[i].rgbBlue;
        }
    }
    bool ok = EncodeJpegStream(&job);
    if (ok)
        ok = platform::WriteFileReplacing(
            path, std::string_view(reinterpret_cast<const char*>(job.output), job.outputSize));
    std::free(job.output);
    return ok ? 1 : 0;
}

} // namespace

std::unique_ptr<NamedDataBlock> NewMetadataBlock(
    const char* name, std::uint8_t flags, const void* bytes, std::size_t count)
{
    if (!name)
        return nullptr;
    auto block = std::make_unique<NamedDataBlock>();
    block->name = name;
    block->flags = flags;
    block->kind = NamedDataBlock::kPlain;
    if (bytes && count)
        block->data.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + count);
    return block;
}

std::unique_ptr<NamedDataBlock> NewMetadataBlock(const char* name, std::uint8_t flags, TaggedBytes tagged)
{
    if (!name)
        return nullptr;
    auto block = std::make_unique<NamedDataBlock>();
    block->name = name;
    block->flags = flags;
    block->kind = NamedDataBlock::kTagged;
    block->tagged = std::move(tagged);
    return block;
}

platform::HGLOBAL ReadJpegFile(const std::string& path, int* progressive)
{
    // The file's bytes go into reused memory as well: a fresh buffer for every photo, first
    // touched page by page, would cost a good part of the decode.
    platform::HGLOBAL file = platform::ReadFileBlock(path);
    if (!file)
        return nullptr;
    platform::HGLOBAL dib = nullptr;
    {
        platform::GlobalLockGuard bytes(file);
        dib = ReadJpegBytes(bytes.bytes(), platform::GlobalSize(file), progressive);
    }
    platform::GlobalFree(file);
    return dib;
}

platform::HGLOBAL ReadJpegBytes(const std::uint8_t* data, std::size_t length, int* progressive)
{
    DecodeJob job {};
    platform::HGLOBAL dib = DecodeJpegBytes(data, length, job);
    if (!dib) {
        if (job.allocationFailed && !g_memoryLowShown.exchange(true))
            platform::MessageBox(kMemoryLowText, {}, platform::MB_OK);
        return nullptr;
    }
    g_memoryLowShown = false;
    if (progressive)
        *progressive = job.progressive;
    return dib;
}

platform::HGLOBAL DecodeJpegMemory(const std::uint8_t* data, std::size_t length)
{
    DecodeJob job {};
    platform::HGLOBAL dib = DecodeJpegBytes(data, length, job);
    if (dib)
        StoreJpegInfo(job.width, job.height, job.progressive);
    return dib;
}

bool ReadJpegHeader(const std::string& path)
{
    HeaderFacts facts {};
    if (!ReadHeaderFromPath(path, nullptr, facts))
        return false;
    StoreJpegInfo(facts.width, facts.height, facts.progressive);
    return true;
}

bool ReadJpegMarkers(const std::string& path, ImageDocument* document)
{
    std::optional<std::string> bytes = platform::ReadFileBytes(path);
    if (!bytes)
        return false;
    return ReadJpegMarkerBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), document);
}

bool ReadJpegMarkerBytes(const std::uint8_t* data, std::size_t length, ImageDocument* document)
{
    MarkerContext context { document, 0, {} };
    HeaderFacts facts {};
    if (!data || length == 0 || !SegmentLengthsSound(data, length)
        || !ReadJpegHeaderStream(data, length, &context, &facts))
        return false;
    StoreJpegInfo(facts.width, facts.height, facts.progressive);
    if (document && facts.sawJfif && facts.densityUnit != 0) {
        double scale = facts.densityUnit == 2 ? 2.54 : 1.0; // dots per centimetre, else per inch
        document->m_resolutionX = static_cast<int>(facts.densityX * scale);
        document->m_resolutionY = static_cast<int>(facts.densityY * scale);
    }
    return true;
}

int WriteJpegToFile(platform::HGLOBAL dib, const std::string& path, int quality, int progressive, const char* comment,
    int densityX, int densityY)
{
    if (!dib || !IsDibHandleSound(dib))
        return 0;
    {
        platform::GlobalLockGuard lock(dib);
        auto* info = static_cast<platform::BITMAPINFOHEADER*>(lock.data());
        if (!info || info->biSize != sizeof(platform::BITMAPINFOHEADER) || info->biBitCount != 24
            || info->biCompression != platform::BI_RGB)
            return 0;
        info->biSizeImage = static_cast<platform::DWORD>(DibRowLength(info) * info->biHeight);
    }
    MarkerPlan plan;
    if (comment)
        PlanComment(plan, reinterpret_cast<const std::uint8_t*>(comment), std::strlen(comment));
    bool density = densityX != 0 && densityY != 0;
    return EncodeDibToPath(dib, path, quality, progressive, density ? 1 : 0, densityX, densityY, plan);
}

int WriteJpegWithMarkers(const std::string& path, platform::HGLOBAL dib, int quality, int progressive,
    ImageDocument* document, int keepColorProfile)
{
    if (!dib)
        return 0;
    MarkerPlan plan;
    int densityUnit = 0, densityX = 0, densityY = 0;
    if (document) {
        densityUnit = 1;
        densityX = document->m_resolutionX;
        densityY = document->m_resolutionY;
        if (const NamedDataBlock* comment = document->FindMetadataBlock("comment")) {
            const auto& text = *BlockBytes(comment);
            PlanComment(plan, text.data(), text.size());
        }
        if (const auto* icc = BlockBytes(document->FindMetadataBlock("jpeg_icc_profile")))
            PlanIccProfile(plan, *icc);
        if (const auto* iptc = BlockBytes(document->FindMetadataBlock("jpeg_iptc_profile")))
            PlanIptc(plan, *iptc);
        for (int n = 1; n <= 15; ++n) {
            if (n == 2 && !keepColorProfile)
                continue;
            if (const NamedDataBlock* block = document->FindMetadataBlock(AppName(n)))
                PlanAppBlock(plan, *block);
        }
    }
    return EncodeDibToPath(dib, path, quality, progressive, densityUnit, densityX, densityY, plan);
}

} // namespace app
