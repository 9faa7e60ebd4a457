// Loading by type code: the reader chosen, the depth the picture arrives at, the document fields
// a load writes, the JPEG tries under the decoder lock and the page chain.
#include "app/imagefiles/LoadDispatcher.h"

#include "app/base/AppGlobals.h"
#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/GifFile.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "image_file_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

// The expected pixels lie in the test data as PPM, PGM or PBM files, and all three are read into
// the same RGB form for comparison.
RgbImage Reference(const std::string& name)
{
    return ReadRgbPnm(DataFile(name));
}

} // namespace

TEST(LoadFile, EachCodeReachesItsReaderAndArrivesAtAPlainDepth)
{
    struct Case {
        const char* file;
        std::uint16_t code;
        int depth; // of the picture after the load
        // The compression the file was stored with, remembered even though the picture arrives
        // unpacked. Formats other than BMP report 0, which is also the value of BI_RGB.
        std::uint32_t sourceCompression;
        // Null where only the depth and the recorded fields are checked, not the pixels.
        const char* reference;
    } cases[] = {
        { "imagefiles/bmp24.bmp", 201, 24, BI_RGB, "imagefiles/bmp24.ppm" },
        { "imagefiles/bmp16.bmp", 201, 24, BI_BITFIELDS, "imagefiles/bmp16.ppm" },
        { "imagefiles/bmp32.bmp", 201, 24, BI_RGB, "imagefiles/bmp32.ppm" },
        { "imagefiles/bmp8rle.bmp", 201, 8, BI_RLE8, "imagefiles/bmp8rle.ppm" },
        { "imagefiles/bmp4rle.bmp", 201, 4, BI_RLE4, "imagefiles/bmp4rle.ppm" },
        { "imagefiles/bmp1.bmp", 201, 1, BI_RGB, "imagefiles/bmp1.ppm" },
        { "bmp/v2_masks52.bmp", 201, 24, BI_BITFIELDS, "bmp/v2_masks52.ppm" },
        { "bmp/v3_alpha56.bmp", 201, 24, BI_BITFIELDS, "bmp/v3_alpha56.ppm" },
        { "bmp/v5_alpha.bmp", 201, 24, BI_BITFIELDS, "bmp/v5_alpha.ppm" },
        { "bmp/v5_palette.bmp", 201, 8, BI_RGB, "bmp/v5_palette.ppm" },
        { "bmp/rle8_short_size.bmp", 201, 8, BI_RLE8, "bmp/rle8_short_size.ppm" },
        { "imagefiles/jpeg_progressive.jpg", 203, 24, 0, nullptr },
        { "gif/gradient16.gif", 202, 4, 0, "gif/gradient16.ppm" },
        { "gif/interlaced.gif", 202, 4, 0, "gif/interlaced.ppm" },
        { "jpeg2000/photo.jp2", 211, 24, 0, "jpeg2000/photo.ppm" },
        { "jpeg2000/grey.j2k", 211, 8, 0, "jpeg2000/grey.ref.pgm" },
        { "wbmp/lines.wbmp", 214, 1, 0, "wbmp/lines.pbm" },
        { "imagefiles/png_interlaced.png", 209, 24, 0, nullptr },
        { "imagefiles/png_palette_trns.png", 209, 24, 0, nullptr },
    };
    // A new document for each case keeps fields written by one load from satisfying the checks of
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CImageDoc document;
        CDibImage* image = document.GetImage();
        ASSERT_EQ(image->LoadFile(DataFile(c.file), c.code, 0), 1);
        EXPECT_EQ(image->GetDepth(), c.depth);
        // The source depth is that of the picture as it arrived, not of the file: bmp16.bmp gives
        // 24 here. The file's own 16 bits are reported by GetSourceBitCount, which the next test
        // checks.
        EXPECT_EQ(image->GetSourceDepth(), c.depth);
        // Run-length data is expanded by the load. For bmp8rle.bmp this is false while the source
        // compression still says BI_RLE8.
        EXPECT_FALSE(image->IsRleCompressed());
        EXPECT_EQ(image->GetSourceCompression(), c.sourceCompression);
        EXPECT_EQ(document.m_fileType, c.code);
        if (c.reference) {
            EXPECT_TRUE(SamePixels(image->GetHandle(), Reference(c.reference)));
        }
    }
}

TEST(LoadFile, BitmapDetailsReachTheDocument)
{
    ScratchFolder scratch;
    // 3780 pixels per metre across and 2835 down: both resolutions become 96.
    std::vector<std::uint8_t> bytes = AsBytes(ReadBytes(DataFile("imagefiles/bmp24.bmp")));
    // Writes the value low byte first, the order of BMP header fields, whatever the byte order of
    // the machine.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // Offsets 38 and 42 are the horizontal and vertical pixels per metre: the file header takes 14
    // bytes, and the fields lie 24 and 28 bytes into the info header. 3780 per metre is 96 per
    // inch. 2835 would be 72, so a vertical result of 96 shows that the horizontal value serves
    // for both.
    put32(38, 3780);
    put32(42, 2835);
    WriteBytes(scratch.File("dpi.bmp"), AsString(bytes));
    CImageDoc document;
    ASSERT_EQ(document.GetImage()->LoadFile(scratch.File("dpi.bmp"), 201, 0), 1);
    EXPECT_EQ(document.m_resolutionX, 96);
    EXPECT_EQ(document.m_resolutionY, 96);
    EXPECT_EQ(document.GetImage()->GetSourceBitCount(), 24u);

    CImageDoc sixteen;
    ASSERT_EQ(sixteen.GetImage()->LoadFile(DataFile("imagefiles/bmp16.bmp"), 201, 0), 1);
    // The bit count is the file's own, although the picture itself is widened to 24 bits by the
    // load.
    EXPECT_EQ(sixteen.GetImage()->GetSourceBitCount(), 16u);
}

TEST(LoadFile, GifTransparencyAndComment)
{
    CImageDoc document;
    // A marker no reader uses here, so the check below can tell a type code left alone from one
    // written again.
    document.m_fileType = 77;
    CDibImage* image = document.GetImage();
    ASSERT_EQ(image->LoadFile(DataFile("gif/transparent_abc.gif"), 202, 0), 1);
    // Transparent white: its pixels have alpha 0; the document's type code is left alone.
    EXPECT_EQ(image->GetAlpha(0, 0), 0);
    EXPECT_EQ(image->GetAlpha(2, 2), 255);
    EXPECT_EQ(image->GetAlpha(8, 6), 255);
    EXPECT_EQ(document.m_transparent, 1);
    // The transparent colour is kept as a colour value, not as a palette index; -1 stands for no
    // such colour, as the plain GIF below shows.
    EXPECT_EQ(document.m_transparentValue, static_cast<int>(RGB(255, 255, 255)));
    EXPECT_EQ(document.m_fileType, 77);
    EXPECT_EQ(image->GetSourceDepth(), image->GetDepth());
    const NamedDataBlock* comment = document.FindMetadataBlock("comment");
    ASSERT_NE(comment, nullptr);
    // The text is stored with its closing zero, so "abc" takes four bytes.
    EXPECT_EQ(comment->data, (std::vector<std::uint8_t> { 'a', 'b', 'c', 0 }));
    EXPECT_EQ(comment->flags, 1);
    EXPECT_EQ(document.MetadataBlocks().size(), 1u);

    // Without transparency the document says so and gets the type code.
    CImageDoc plain;
    // A leftover value the load has to overwrite: without transparency it must become -1 and not
    // stay 5.
    plain.m_transparentValue = 5;
    ASSERT_EQ(plain.GetImage()->LoadFile(DataFile("gif/interlaced.gif"), 202, 0), 1);
    EXPECT_EQ(plain.m_transparentValue, -1);
    EXPECT_EQ(plain.m_transparent, 0);
    EXPECT_EQ(plain.m_interlaced, 1);
    EXPECT_EQ(plain.m_fileType, 202);
    EXPECT_FALSE(plain.GetImage()->HasAlpha());

    // A picture without a document loads and makes no block.
    CDibImage loose;
    // With no document there is nowhere to store the comment or the transparent colour, yet the
    // load still succeeds and the alpha plane is still made.
    EXPECT_EQ(loose.LoadFile(DataFile("gif/transparent_abc.gif"), 202, 0), 1);
    EXPECT_EQ(loose.GetAlpha(0, 0), 0);
}

TEST(LoadFile, PngTransparencyReachesTheDocument)
{
    CImageDoc document;
    ASSERT_EQ(document.GetImage()->LoadFile(DataFile("imagefiles/png_rgba.png"), 209, 0), 1);
    EXPECT_TRUE(document.GetImage()->HasAlpha());
    EXPECT_EQ(document.m_transparent, 1);
    // Transparency comes from an alpha plane here, so the flag is set while no single colour is
    // named.
    EXPECT_EQ(document.m_transparentValue, -1);
    CImageDoc interlaced;
    ASSERT_EQ(interlaced.GetImage()->LoadFile(DataFile("imagefiles/png_interlaced.png"), 209, 0), 1);
    EXPECT_EQ(interlaced.m_interlaced, 1);
    EXPECT_EQ(interlaced.m_transparent, 0);

    // Named .jpg, it is read by the general picture decoders, its transparent parts on white.
    ScratchFolder scratch;
    // copy_file without options refuses to overwrite, so the target must not exist yet; the
    // scratch folder provides that.
    std::filesystem::copy_file(DataFile("imagefiles/png_rgba.png"), scratch.File("png.jpg"));
    CImageDoc renamed;
    ASSERT_EQ(renamed.GetImage()->LoadFile(scratch.File("png.jpg"), 203, 0), 1);
    EXPECT_EQ(renamed.GetImage()->GetDepth(), 24);
    EXPECT_FALSE(renamed.GetImage()->HasAlpha());
    Pnm reference = ReadPnm(DataFile("imagefiles/png_rgba.pam"));
    ASSERT_EQ(reference.depth, 4);
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            // Samples lie row by row, four to a pixel, with alpha last. Pixel (1, 0) therefore
            // starts at sample 4 and has its alpha at sample 7.
            const std::uint16_t* p = &reference.samples[(std::size_t(y) * reference.width + x) * 4];
            // Only fully clear pixels are compared: these must be pure white whatever colour the
            // file stores under them.
            if (p[3] == 0) {
                EXPECT_EQ(DibColourAt(renamed.GetImage()->GetHandle(), x, y), RGB(255, 255, 255));
            }
        }
}

TEST(LoadFile, CodesWithoutAReaderFailCleanly)
{
    struct Case {
        std::uint16_t code;
        bool documentTakesCode; // the final step runs and stores the code
    } cases[] = { { 209, true }, { 212, true }, { 213, true }, { 215, true }, { 219, true }, { 100, true },
        { 204, true }, { 200, true }, { 1, false }, { 21, false }, { 22, false }, { 0, false } };
    for (const Case& c : cases) {
        CImageDoc document;
        CDibImage* image = document.GetImage();
        // A good picture is loaded first, so that the handle check below can show that a failed
        // load leaves it in place.
        ASSERT_EQ(image->LoadFile(DataFile("imagefiles/bmp8.bmp"), 201, 0), 1);
        HGLOBAL before = image->GetHandle();
        // The load above stored 201, which must be cleared before the next load can show whether
        // it writes its own code.
        document.m_fileType = 0;
        // The file is a sound bitmap, but the reader is chosen by the code alone, so its content
        // does not rescue a wrong code.
        EXPECT_EQ(image->LoadFile(DataFile("imagefiles/bmp8.bmp"), c.code, 0), 0) << c.code;
        EXPECT_EQ(image->GetHandle(), before) << c.code;
        // For the codes marked false the load ends before the final step, and the 0 set above
        // remains. For the others the code is stored even though the result is 0.
        EXPECT_EQ(document.m_fileType, c.documentTakesCode ? c.code : 0) << c.code;
    }
    // Code 200 takes another path when there is no document, so its refusal of a bitmap is checked
    // separately.
    CDibImage loose;
    EXPECT_EQ(loose.LoadFile(DataFile("imagefiles/bmp8.bmp"), 200, 0), 0);
}

// Mean difference per channel between a DIB and a picture of the same size.
double MeanDifference(HGLOBAL dib, const RgbImage& image)
{
    // A missing picture or one of another size gives a value far above any limit used, so callers
    // need no size check of their own.
    if (!dib || DibHandleWidth(dib) != image.width || DibHandleHeight(dib) != image.height)
        return 1e9;
    double sum = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int shift : { 0, 8, 16 })
                sum += std::abs(int(DibColourAt(dib, x, y) >> shift & 0xFF) - int(image.At(x, y) >> shift & 0xFF));
    // The sum runs over three channels per pixel, hence the 3. If one channel is off by 6
    // everywhere and the other two match, the mean is 2.
    return sum / (double(image.width) * image.height * 3);
}

TEST(LoadFile, VideoFirstFrames)
{
    // The reference frame is a PNG decoded by an outside tool, which keeps it independent of the
    // readers under test. Without the tool the test is skipped, not failed.
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed (scripts/deps installs it)";
    RgbImage first;
    ASSERT_TRUE(DecodeWithTool("convert " + Quoted(DataFile("thumbnail/first.png")) + " -depth 8 ppm:-", first));
    CImageDoc raw;
    ASSERT_EQ(raw.GetImage()->LoadFile(DataFile("thumbnail/raw24.avi"), 100, 0), 1);
    EXPECT_TRUE(SamePixels(raw.GetImage()->GetHandle(), first));
    EXPECT_EQ(raw.m_fileType, 100);
    EXPECT_EQ(raw.GetImage()->GetSourceDepth(), 24);
    CDibImage mjpeg;
    ASSERT_EQ(mjpeg.LoadFile(DataFile("thumbnail/mjpeg.avi"), 100, 0), 1);
    // Motion JPEG is lossy, so the frame may only come close to the reference, while the raw video
    // above must match it exactly.
    EXPECT_LT(MeanDifference(mjpeg.GetHandle(), first), 6.0);
    // Other codecs and cut files give nothing, and the picture stays as it was.
    HGLOBAL before = mjpeg.GetHandle();
    EXPECT_EQ(mjpeg.LoadFile(DataFile("thumbnail/mpeg4.avi"), 100, 0), 0);
    EXPECT_EQ(mjpeg.LoadFile(DataFile("thumbnail/raw24-truncated.avi"), 100, 0), 0);
    EXPECT_EQ(mjpeg.GetHandle(), before);
}

// A video whose one stream holds bottom-up 24-bit frames, the way the older capture programs
// store them: a 2 by 2 frame, bottom row first in the file.
static std::string BottomUpVideo()
{
    // RIFF stores its numbers low byte first.
    auto le32 = [](std::uint32_t v) { return std::string { char(v), char(v >> 8), char(v >> 16), char(v >> 24) }; };
    // A chunk is a four-character id, the size of the body, and the body. An odd body is followed
    // by one zero byte that the size does not count: 5 bytes of body are announced as 5 but take
    // up 6.
    auto chunk = [&](const std::string& id, const std::string& body) {
        return id + le32(std::uint32_t(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
    };
    // A list is a chunk whose body begins with a four-character type, so its size includes those 4
    // bytes.
    auto list = [&](const std::string& type, const std::string& body) { return chunk("LIST", type + body); };
    std::string strh = "vids" + std::string(4, '\0') + std::string(48, '\0');
    // A 40-byte bitmap header: width 2, height 2, one plane, 24 bits, no compression, 16 bytes of
    // pixels, and zeros for the rest. The positive height is what marks the rows as bottom-up.
    std::string strf
        = le32(40) + le32(2) + le32(2) + std::string { 1, 0, 24, 0 } + le32(0) + le32(16) + std::string(16, '\0');
    // Rows of 2 pixels padded to 8 bytes; blue, green, red.
    const std::string bottom = std::string { 0, 0, char(255), 0, char(255), 0 } + std::string(2, '\0');
    // Left to right this row is blue, then white, and the bottom row is red, then green. With four
    // different colours, a flip in either direction would show.
    const std::string top = std::string { char(255), 0, 0, char(255), char(255), char(255) } + std::string(2, '\0');
    // The header list has to describe the stream before the movie list brings its frame. The one
    // frame is two rows of 8 bytes.
    const std::string body = "AVI "
        + list("hdrl", chunk("avih", std::string(56, '\0')) + list("strl", chunk("strh", strh) + chunk("strf", strf)))
        + list("movi", chunk("00db", bottom + top));
    // The outer size counts the "AVI " type and both lists, but not the 8 bytes of id and size in
    // front of them.
    return "RIFF" + le32(std::uint32_t(body.size())) + body;
}

TEST(LoadFile, BottomUpVideoFrameArrivesUpright)
{
    ScratchFolder folder;
    const std::string path = folder.File("bottom-up.avi");
    {
        // The inner block closes the stream, so all bytes are on disk before the load opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << BottomUpVideo();
    }
    CImageDoc document;
    ASSERT_EQ(document.GetImage()->LoadFile(path, 100, 0), 1);
    HGLOBAL dib = document.GetImage()->GetHandle();
    EXPECT_EQ(document.GetImage()->GetSize().cx, 2);
    EXPECT_EQ(document.GetImage()->GetSize().cy, 2);
    // Blue comes from the row stored last in the file. Had the rows been taken in file order, red
    // would be here.
    EXPECT_EQ(DibColourAt(dib, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(DibColourAt(dib, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(DibColourAt(dib, 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(DibColourAt(dib, 1, 1), RGB(0, 255, 0));
    // A frame shorter than its rows is refused, not read beyond its end.
    std::string cut = BottomUpVideo();
    // The size field follows the four-character id. It now claims 8 bytes, one row, where the
    // header's 2 x 2 picture needs 16. The rest of the file stays as it was, so the reader has to
    // notice the short frame by its announced size.
    cut.replace(cut.find("00db") + 4, 4, std::string { 8, 0, 0, 0 });
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << cut;
    }
    CDibImage image;
    EXPECT_EQ(image.LoadFile(path, 100, 0), 0);
}

TEST(LoadFile, LayeredFilesThroughTheDocumentAndWithoutOne)
{
    const RgbImage reference = Reference("layered/picture.ppm");
    // With a document, the document reads the whole file: its fields arrive with the picture.
    CImageDoc document;
    // The document starts empty, so the resolution of 150 checked below can only have come out of
    // the file.
    ASSERT_EQ(document.GetImage()->LoadFile(DataFile("layered/picture.vka"), 200, 0), 1);
    EXPECT_TRUE(SamePixels(document.GetImage()->GetHandle(), reference));
    EXPECT_EQ(document.m_resolutionX, 150);
    EXPECT_EQ(document.m_fileType, 200);
    // Filling the document from the file must not cut the tie between the picture and the document
    // that owns it.
    EXPECT_EQ(document.GetImage()->GetDocument(), &document);

    // Without one, the picture alone is read.
    CDibImage loose;
    // The same code and the same file, but no document fields are expected, only equal pixels.
    ASSERT_EQ(loose.LoadFile(DataFile("layered/picture.vka"), 200, 0), 1);
    EXPECT_TRUE(SamePixels(loose.GetHandle(), reference));

    // Files cut inside the picture, or inside the document's fields after it, and an empty one
    // fail and leave the document's picture alone.
    ScratchFolder scratch;
    const std::string whole = ReadBytes(DataFile("layered/picture.vka"));
    WriteBytes(scratch.File("cut.vka"), whole.substr(0, whole.size() / 2));
    // Taking off the last 30 bytes leaves the picture whole and cuts the fields behind it. This
    // file is tried only through the document, because a loose picture does not read those fields.
    WriteBytes(scratch.File("fields-cut.vka"), whole.substr(0, whole.size() - 30));
    // The document must take over nothing until the whole file has been read: here the picture
    // itself is readable and the failure comes after it.
    HGLOBAL kept = document.GetImage()->GetHandle();
    EXPECT_EQ(document.GetImage()->LoadFile(scratch.File("fields-cut.vka"), 200, 0), 0);
    EXPECT_EQ(document.GetImage()->GetHandle(), kept);
    WriteBytes(scratch.File("empty.vka"), "");
    // The file absent.vka is never written, so it stands for a path that cannot be opened.
    for (const char* name : { "cut.vka", "empty.vka", "absent.vka" }) {
        HGLOBAL before = document.GetImage()->GetHandle();
        EXPECT_EQ(document.GetImage()->LoadFile(scratch.File(name), 200, 0), 0) << name;
        EXPECT_EQ(document.GetImage()->GetHandle(), before) << name;
        // Still the value from the first, successful load: a failed one must not reset the fields.
        EXPECT_EQ(document.m_resolutionX, 150) << name;
        EXPECT_EQ(loose.LoadFile(scratch.File(name), 200, 0), 0) << name;
    }
}

TEST(LoadFile, ALayeredFileKeepsAnAlphaPlaneOnlyWhenItCoversThePicture)
{
    // The 37 x 21 picture of the sample file, given a stored alpha plane of a chosen byte count.
    const std::string whole = ReadBytes(DataFile("layered/picture.vka"));
    std::uint32_t dibBytes = 0;
    // The byte count of the stored DIB lies at offset 23 and its data begins at 27. The alpha
    // plane's own count follows 8 bytes after the data ends, so a DIB of 1000 bytes would put it
    // at 1035.
    std::memcpy(&dibBytes, whole.data() + 23, 4);
    const std::size_t alphaCount = 27 + std::size_t(dibBytes) + 8;
    // The sample has no alpha plane, so its count is overwritten and the new bytes are inserted
    // right after it. The fields behind move back by that many bytes and are otherwise unchanged.
    auto withAlpha = [&](std::uint32_t count) {
        std::string bytes = whole;
        bytes.replace(alphaCount, 4, reinterpret_cast<const char*>(&count), 4);
        bytes.insert(alphaCount + 4, std::string(count, char(128)));
        return bytes;
    };
    struct Case {
        const char* name;
        // The picture needs 37 * 21 = 777 bytes, one per pixel. The refused counts are 1, 740 and
        // 778, so a plane that is too large fails just like one that is too small.
        std::uint32_t count;
        bool reads;
    } cases[] = {
        { "covering.vka", 37 * 21, true },
        { "one-byte.vka", 1, false },
        { "one-row-short.vka", 37 * 20, false },
        { "one-byte-over.vka", 37 * 21 + 1, false },
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        WriteBytes(scratch.File(c.name), withAlpha(c.count));
        CImageDoc document;
        // The plain sample is loaded first, which gives the refused cases a picture without alpha
        // that has to survive.
        ASSERT_EQ(document.GetImage()->LoadFile(DataFile("layered/picture.vka"), 200, 0), 1);
        HGLOBAL before = document.GetImage()->GetHandle();
        EXPECT_EQ(document.GetImage()->LoadFile(scratch.File(c.name), 200, 0), c.reads ? 1 : 0) << c.name;
        // The thumbnail path has its own entry point and must accept and refuse the same files as
        // the load above.
        std::unique_ptr<CDibImage> thumbnailSource = ReadVkaArchiveImage(scratch.File(c.name));
        EXPECT_EQ(thumbnailSource != nullptr, c.reads) << c.name;
        if (c.reads) {
            // The corner farthest from (0, 0): it can only be read properly if the plane covers
            // all 37 columns and 21 rows.
            EXPECT_EQ(document.GetImage()->GetAlpha(36, 20), 128) << c.name;
            EXPECT_EQ(document.GetImage()->GetAlphaSize(), 37 * 21) << c.name;
        } else {
            // Every pixel walk indexes the plane by the picture's size: a plane of another size
            // would be read and written past its end.
            EXPECT_EQ(document.GetImage()->GetHandle(), before) << c.name;
            EXPECT_FALSE(document.GetImage()->HasAlpha()) << c.name;
        }
    }
}

TEST(LoadFile, BrokenFilesFailWithoutHarm)
{
    ScratchFolder scratch;
    // Working samples are cut at different depths below: deep inside the data, inside the first 40
    // bytes, or just before the end. Even a single missing byte of the WBMP must fail the load.
    std::vector<std::uint8_t> jp2 = AsBytes(ReadBytes(DataFile("jpeg2000/photo.jp2")));
    std::vector<std::uint8_t> j2k = AsBytes(ReadBytes(DataFile("jpeg2000/grey.j2k")));
    std::vector<std::uint8_t> wbmp = AsBytes(ReadBytes(DataFile("wbmp/lines.wbmp")));
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint16_t code;
    } cases[] = {
        { std::vector<std::uint8_t>(jp2.begin(), jp2.begin() + jp2.size() * 2 / 3), 211 },
        { std::vector<std::uint8_t>(jp2.begin(), jp2.begin() + 40), 211 },
        { std::vector<std::uint8_t>(j2k.begin(), j2k.end() - 20), 211 },
        { { 'n', 'o', 't', ' ', 'j', 'p', '2' }, 211 },
        { std::vector<std::uint8_t>(wbmp.begin(), wbmp.end() - 1), 214 },
        { { 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1 }, 214 }, // width past the limit
        { { 1, 0, 2, 2, 0, 0 }, 214 }, // type 1
        { { 'G', 'I', 'F', '8', '9', 'a' }, 202 },
        { { 'B', 'M', 1, 2 }, 201 },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string path = scratch.File("broken" + std::to_string(i));
        // The names carry no extension, so the code alone decides which reader sees the bytes.
        WriteBytes(path, AsString(cases[i].bytes));
        CImageDoc document;
        EXPECT_EQ(document.GetImage()->LoadFile(path, cases[i].code, 0), 0) << i;
        // The document was new, so a null handle shows that no half-read picture was left in it.
        EXPECT_EQ(document.GetImage()->GetHandle(), nullptr) << i;
    }
    CImageDoc missing;
    EXPECT_EQ(missing.GetImage()->LoadFile(scratch.File("absent.jpg"), 203, 0), 0);
    EXPECT_EQ(missing.m_fileType, 0); // a JPEG that cannot be opened ends the load at once
}

TEST(LoadFile, JpegTriesOtherDecodersAndKeepsTheProgressiveFlag)
{
    CImageDoc progressive;
    ASSERT_EQ(progressive.GetImage()->LoadFile(DataFile("imagefiles/jpeg_progressive.jpg"), 203, 0), 1);
    // The interlace field also records that a JPEG is progressive.
    EXPECT_EQ(progressive.m_interlaced, 1);
    EXPECT_EQ(progressive.GetImage()->GetSize().cx, Reference("imagefiles/jpeg_progressive.ppm").width);

    // A bitmap and a GIF that carry a .jpg name are read by the general picture decoders, on white.
    ScratchFolder scratch;
    std::filesystem::copy_file(DataFile("imagefiles/bmp8.bmp"), scratch.File("bitmap.jpg"));
    // This is the file that gives an alpha plane under code 202. Under code 203 the same bytes are
    // laid on white instead and the plane is missing.
    std::filesystem::copy_file(DataFile("gif/transparent_abc.gif"), scratch.File("gif.jpg"));
    CImageDoc bitmap;
    ASSERT_EQ(bitmap.GetImage()->LoadFile(scratch.File("bitmap.jpg"), 203, 0), 1);
    EXPECT_EQ(bitmap.GetImage()->GetDepth(), 24);
    EXPECT_TRUE(SamePixels(bitmap.GetImage()->GetHandle(), Reference("imagefiles/bmp8.ppm")));
    CImageDoc gif;
    ASSERT_EQ(gif.GetImage()->LoadFile(scratch.File("gif.jpg"), 203, 0), 1);
    EXPECT_EQ(gif.GetImage()->GetDepth(), 24);
    EXPECT_TRUE(SamePixels(gif.GetImage()->GetHandle(), Reference("gif/transparent_abc.ppm")));
    EXPECT_FALSE(gif.GetImage()->HasAlpha());
    // So is a TIFF, whose alpha comes out on white as well.
    std::filesystem::copy_file(DataFile("tiff/rgb_lzw.tif"), scratch.File("tiff.jpg"));
    std::filesystem::copy_file(DataFile("tiff/rgba.tif"), scratch.File("alpha.jpg"));
    CImageDoc tiff;
    ASSERT_EQ(tiff.GetImage()->LoadFile(scratch.File("tiff.jpg"), 203, 0), 1);
    // The file has no lossy step, so its pixels must match the reference exactly even on this
    // detour.
    EXPECT_TRUE(SamePixels(tiff.GetImage()->GetHandle(), Reference("tiff/rgb_lzw.ppm")));
    CImageDoc alpha;
    ASSERT_EQ(alpha.GetImage()->LoadFile(scratch.File("alpha.jpg"), 203, 0), 1);
    EXPECT_FALSE(alpha.GetImage()->HasAlpha());
    EXPECT_EQ(DibColourAt(alpha.GetImage()->GetHandle(), 0, 0), RGB(255, 255, 255)); // clear there
}

TEST(LoadFile, OnlyTheGeneralDecodersWaitForTheDecoderLock)
{
    ScratchFolder scratch;
    std::filesystem::copy_file(DataFile("imagefiles/bmp24.bmp"), scratch.File("bitmap.jpg"));
    // One promise reports that the lock is held, the other tells the holder to let go. Together
    // they fix the order of events without relying on timing.
    std::promise<void> locked, release;
    std::thread holder([&] {
        // The guard lives until the lambda returns, so the lock stays held while the thread waits
        // for the release.
        std::lock_guard guard(DecoderLock);
        locked.set_value();
        release.get_future().wait();
    });
    // The loads may start only once the lock is held. Otherwise the misnamed bitmap could take it
    // first and finish, and the test would fail by chance.
    locked.get_future().wait();
    // The path is taken by value and the picture is local, so the three threads share nothing but
    // what LoadFile itself uses.
    auto load = [](std::string path, std::uint16_t code) {
        CDibImage image;
        return image.LoadFile(path, code, 0);
    };
    // The async policy forces a thread for each load. A deferred task would not run until get, and
    // wait_for would report deferred instead of ready.
    auto jpeg = std::async(std::launch::async, load, DataFile("imagefiles/jpeg_progressive.jpg"), std::uint16_t(203));
    auto bitmap = std::async(std::launch::async, load, DataFile("imagefiles/bmp24.bmp"), std::uint16_t(201));
    auto named = std::async(std::launch::async, load, scratch.File("bitmap.jpg"), std::uint16_t(203));
    // A JPEG decodes, and other readers read, while another thread holds the lock; a file that
    // only carries a JPEG name reaches the general decoders and waits for it.
    EXPECT_EQ(jpeg.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The 30 seconds are only an upper limit; the wait ends as soon as the load is done.
    EXPECT_EQ(bitmap.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Timing out is the expected result here: the load is still waiting for the lock after 200
    // milliseconds.
    EXPECT_EQ(named.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // The release has to come before the get calls, because the third load cannot finish while the
    // lock is held and its get would wait forever.
    release.set_value();
    holder.join();
    EXPECT_EQ(jpeg.get(), 1);
    EXPECT_EQ(bitmap.get(), 1);
    EXPECT_EQ(named.get(), 1);
}

TEST(LoadFile, ObjectResultsBringTheirPagesAlong)
{
    // Each page is a 3 x 2 picture of one grey, so its colour tells later which page it is.
    auto page = [](int shade, int index) {
        auto* image = new CDibImage;
        image->Attach(MakeDib(8, 3, 2, { RGB(shade, shade, shade) }, [](int, int) { return 0u; }));
        image->SetPageIndex(index);
        return image;
    };
    CDibImage* first = page(10, 0);
    CDibImage* second = page(20, 1);
    CDibImage* third = page(30, 2);
    // The chain is linked in both directions by hand. The first page has no previous one.
    first->SetNextPage(second);
    second->SetPrevPage(first);
    second->SetNextPage(third);
    third->SetPrevPage(second);
    // Only the first page gets alpha, and the value 7 shows later that the plane moved to the
    // target with the pixels.
    first->CreateAlpha(7);

    CImageDoc document;
    CDibImage* target = document.GetImage();
    // The target takes the first page's place: it receives the pixels, the alpha and the link to
    // the second page. The first object is given up here and not touched again.
    ASSERT_EQ(AdoptLoadedImage(*target, first), 1);
    EXPECT_EQ(target->GetDepth(), 8);
    EXPECT_EQ(target->GetSourceDepth(), 8);
    EXPECT_EQ(target->GetAlpha(1, 1), 7);
    ASSERT_EQ(target->GetNextPage(), second);
    // The second page's back link has to be turned from the first page to the target, or it would
    // still lead to the object given up. The links further down stay as they were.
    EXPECT_EQ(second->GetPrevPage(), target);
    EXPECT_EQ(second->GetNextPage(), third);
    EXPECT_EQ(third->GetPageIndex(), 2);
    EXPECT_EQ(DibColourAt(second->GetHandle(), 0, 0), RGB(20, 20, 20));
    // The adopted pages are freed from the second one on, because the target itself belongs to the
    // document. Its link is then cleared so that it does not point to freed pages.
    FreeDibImageChain(target->GetNextPage());
    target->SetNextPage(nullptr);

    // An object without pixels is no picture.
    CDibImage* empty = new CDibImage;
    // A following page does not make up for missing pixels: the first object decides, and the
    // result is 0.
    empty->SetNextPage(page(40, 1));
    EXPECT_EQ(AdoptLoadedImage(*target, empty), 0);
    EXPECT_EQ(AdoptLoadedImage(*target, nullptr), 0);
}
