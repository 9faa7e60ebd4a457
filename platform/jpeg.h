// JPEG through libjpeg (6b interface), shared by both programs: decoding into 24-bit packed DIBs,
// the header pass that keeps COM and APPn segments as named blocks, and encoding with markers.
#pragma once

#include "platform/memory.h"
#include "platform/namedblock.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct jpeg_marker_struct; // libjpeg's kept marker

namespace platform {

// What a stream's header says.
struct JpegStreamFacts {
    int width = 0;
    int height = 0;
    int progressive = 0;
    bool sawJfif = false;
    int densityUnit = 0; // 0 none, 1 dots per inch, 2 dots per centimetre
    int densityX = 0;
    int densityY = 0;
    int orientation = 1; // the Exif orientation (platform/exif.h); 1 without one
    // The Exif resolution in dots per inch, 0 by 0 without one (only a decode reports it).
    double exifDpiX = 0;
    double exifDpiY = 0;
};

// Decodes a complete stream into a new 24-bit packed DIB, or null. Grey and YCbCr streams come
// out as they are, four channels composited over black, five and more by their first three;
// other channel counts and streams that end early are refused. `allocationFailed` tells a
// missing DIB apart from a bad stream. The pixels are left as stored: the facts carry the
// stream's orientation for callers that show the picture upright.
HGLOBAL DecodeJpegBytes(const std::uint8_t* data, std::size_t length, JpegStreamFacts* facts, bool* allocationFailed);
// The same for a file, read into reused memory.
HGLOBAL DecodeJpegFile(const std::string& path, JpegStreamFacts* facts, bool* allocationFailed);

// A file decoded at the smallest DCT scale (1/8, 1/4, 1/2 or 1) that still gives at least twice
// the wanted size in both directions; 0 by 0 decodes at full scale. The facts carry the
// picture's own size, not the decoded one; the pixels are left as stored, as above.
HGLOBAL DecodeJpegFileReduced(const std::string& path, int wantedWidth, int wantedHeight, JpegStreamFacts* facts,
    bool* allocationFailed);

// The orientation of the first Exif segment, with one, among the APP1 markers a libjpeg decoder
// kept whole (jpeg_save_markers); 1 without one.
int SavedMarkersOrientation(const jpeg_marker_struct* markers);
// The resolution of the first Exif segment that has one, in dots per inch; false without one.
bool SavedMarkersDotsPerInch(const jpeg_marker_struct* markers, double& x, double& y);

// Reads the file's header up to the first scan, its Exif orientation included. With a store, COM segments become "comment"
// blocks, APP13 segments with the Photoshop signature a "jpeg_iptc_profile" block, all APP2
// segments one joined "APP2" block (and the sound of the fifth and later ones a "Wave" block),
// and APP1, APP3 to APP12 and APP15 an "APPn" block each. False when the file cannot be read
// or is no JPEG; blocks found before an error stay in the store.
bool ReadJpegHeaderFile(const std::string& path, NamedBlockStore* store, JpegStreamFacts* facts);
// The same for a stream held in memory.
bool ReadJpegHeaderBytes(const std::uint8_t* data, std::size_t length, NamedBlockStore* store, JpegStreamFacts* facts);

// The markers an encoder writes after the JFIF marker, in the order they were added.
class JpegMarkerPlan {
public:
    struct Marker {
        int code;
        std::vector<std::uint8_t> payload;
    };

    void Add(int code, std::vector<std::uint8_t> payload);
    // One COM marker of the text up to its first NUL (at most one marker's worth).
    void AddComment(const std::uint8_t* text, std::size_t size);
    // APP2 markers in the ICC chunk layout, numbered from 1.
    void AddIccProfile(const std::vector<std::uint8_t>& profile);
    // APP13 markers behind the "Photoshop 3.0" signature, odd chunks padded with a 0.
    void AddIptc(const std::vector<std::uint8_t>& iptc);
    // The block's bytes as markers APPn, n from the block's tag ("APP1"); other tags are skipped.
    void AddAppBlock(const NamedDataBlock& block);
    // The store's "comment", "jpeg_icc_profile", "jpeg_iptc_profile" and "APP1" to "APP15"
    // blocks, in that order; "APP2" only with keepApp2.
    void AddStoredBlocks(const NamedBlockStore& store, bool keepApp2);

    const std::vector<Marker>& Markers() const { return markers_; }

private:
    std::vector<Marker> markers_;
};

struct JpegEncodeOptions {
    int quality = 75;
    int progressive = 0;
    int densityUnit = 0; // 0: no density written
    int densityX = 0;
    int densityY = 0;
    // Huffman tables fitted to the picture (smaller file) rather than the standard ones.
    int optimizeCoding = 1;
};

// Encodes an uncompressed 24-bit DIB, or an 8-bit one through its colour table, with a
// 40-byte header. False for any other image or a library error.
bool EncodeJpegBytes(HGLOBAL dib, const JpegEncodeOptions& options, const JpegMarkerPlan& plan, std::string& out);
// Encodes into the file by way of a temporary beside it, so a failure leaves the old file. 1 or 0.
int EncodeJpegFile(HGLOBAL dib, const std::string& path, const JpegEncodeOptions& options, const JpegMarkerPlan& plan);

} // namespace platform
