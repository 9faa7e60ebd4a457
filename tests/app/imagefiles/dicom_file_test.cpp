// DICOM: files written by dcmtk (img2dcm, dump2dcm, dcmconv, dcmcjpeg) against dcm2pnm's and
// dcmj2pnm's decode, the reader's own rules on hand-made data sets, and hostile files.
#include "app/imagefiles/DicomFile.h"
#include "app/imagefiles/LosslessJpeg.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/NamedDataBlock.h"
#include "app/image/PackedDib.h"
#include "image_file_test_support.h"
#include "image_test_support.h"
#include "platform/files.h"
#include "tests/crashers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

// The elements of a data set in dcmtk's dump form, with the pixel data last.
struct DataSet {
    std::string syntax = "+te"; // dump2dcm's option for the transfer syntax written
    // One dump line for each element, without its newline, which Make adds. The order matters to
    // the tests: some replace a line by its tag, and one replaces the last line Grey added.
    std::vector<std::string> elements;
    // Also sets the digits Make writes for each pixel value: two for OB, four for anything else.
    std::string pixelVr = "OB";
    std::vector<unsigned> pixels; // bytes for OB, words for OW

    // Returns the set itself so that calls can be chained.
    DataSet& Add(const std::string& element)
    {
        elements.push_back(element);
        return *this;
    }
};

// A grey data set of the size with the given pixel description.
DataSet Grey(int columns, int rows, int bitsAllocated, int bitsStored, const std::string& photometric = "MONOCHROME2")
{
    DataSet set;
    set.Add("(0008,0016) UI =SecondaryCaptureImageStorage").Add("(0008,0018) UI [1.2.3.4]");
    set.Add("(0028,0002) US 1").Add("(0028,0004) CS [" + photometric + "]");
    set.Add("(0028,0010) US " + std::to_string(rows)).Add("(0028,0011) US " + std::to_string(columns));
    set.Add("(0028,0100) US " + std::to_string(bitsAllocated)).Add("(0028,0101) US " + std::to_string(bitsStored));
    // The high bit is one below the bits stored, so samples sit in the lowest bits of their word:
    // 12 stored gives high bit 11. The pixel representation (0, unsigned) stays the last element
    // added, because SignedSamplesKeepTheirOrder replaces elements.back().
    set.Add("(0028,0102) US " + std::to_string(bitsStored - 1)).Add("(0028,0103) US 0");
    // Twelve bits allocated also gets OW here; the packed test sets OB again so that it can write
    // single bytes.
    set.pixelVr = bitsAllocated > 8 ? "OW" : "OB";
    return set;
}

class DicomFileTest : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test's body from running, so a machine without dcmtk reports
    // these tests as skipped, not failed.
    void SetUp() override
    {
        if (!HaveTool("dump2dcm") || !HaveTool("dcm2pnm") || !HaveTool("img2dcm"))
            GTEST_SKIP() << "dcmtk is not installed (scripts/deps installs it)";
    }

    // Writes the data set with dump2dcm and returns the file.
    std::string Make(const DataSet& set, const std::string& name = "made.dcm")
    {
        std::string dump;
        for (const std::string& e : set.elements)
            dump += e + "\n";
        // The pixel data go last, after the elements in their given order, as one list of hex
        // values with backslashes between them: OB values 0, 17 and 34 become 00\11\22.
        dump += "(7fe0,0010) " + set.pixelVr + " ";
        // Room for seven digits and the terminator; the values used here need at most four digits.
        char hex[8];
        for (std::size_t i = 0; i < set.pixels.size(); ++i) {
            std::snprintf(hex, sizeof hex, set.pixelVr == "OB" ? "%02x" : "%04x", set.pixels[i]);
            dump += (i ? "\\" : "") + std::string(hex);
        }
        const std::string text = scratch_.File(name + ".txt"), file = scratch_.File(name);
        WriteBytes(text, dump + "\n");
        // EXPECT and not ASSERT, because a function that returns a value can't use gtest's fatal
        // checks. The path is returned even when the tool failed, and the test then goes on with a
        // missing or partial file.
        EXPECT_EQ(std::system(("dump2dcm -q " + set.syntax + " " + Quoted(text) + " " + Quoted(file)).c_str()), 0);
        return file;
    }
    // dcmconv's copy of the file with other options.
    std::string Convert(const std::string& file, const std::string& options, const std::string& name)
    {
        const std::string out = scratch_.File(name);
        EXPECT_EQ(std::system(("dcmconv -q " + options + " " + Quoted(file) + " " + Quoted(out)).c_str()), 0);
        return out;
    }
    // dcm2pnm's decode of a frame (1 for the first).
    RgbImage Reference(const std::string& file, int frame = 1)
    {
        RgbImage image;
        // A failed decode is reported here and the image is returned as it stands, so the caller's
        // comparison normally reports a second failure.
        EXPECT_TRUE(DecodeWithTool("dcm2pnm +F " + std::to_string(frame) + " " + Quoted(file), image));
        return image;
    }
    // Every page against dcm2pnm's frames.
    void ExpectMatchesDcmtk(const std::string& file, int frames)
    {
        // No document is passed, so only the pages are checked. The last argument 0 asks for all
        // frames; a number asks for that frame alone.
        Chain chain { ReadDicomFile(file, nullptr, 0) };
        ASSERT_NE(chain.first, nullptr) << file;
        // Checked before the loop, so that dcm2pnm isn't asked for frames the file doesn't have. A
        // fatal failure leaves only this helper, and the calling test goes on.
        ASSERT_EQ(chain.Count(), frames);
        int frame = 1;
        for (CDibImage* page = chain.first; page; page = page->GetNextPage(), ++frame)
            EXPECT_TRUE(SamePixels(page->GetHandle(), Reference(file, frame))) << file << " frame " << frame;
    }

    ScratchFolder scratch_;
};

// Opens NAME.dcm as the program opens a picture: the page's indices are the samples of
// dcm2pnm's NAME.pgm (automatic contrast changes only the page's colours).
void ExpectIndicesAreTheSamples(const std::string& name)
{
    // The document's own image loads the file, so this goes through the general load operation
    // with type 215 and not straight to ReadDicomFile.
    CImageDoc document;
    ASSERT_EQ(document.GetImage()->LoadFile(DataFile(name + ".dcm"), 215, 0), 1);
    const RgbImage reference = ReadRgbPnm(DataFile(name + ".pgm"));
    ASSERT_EQ(document.GetImage()->GetSize().cx, reference.width);
    ASSERT_EQ(document.GetImage()->GetSize().cy, reference.height);
    // One byte a pixel is what lets the loop below read an index through the pixel's address.
    ASSERT_EQ(document.GetImage()->GetDepth(), 8);
    GlobalLockGuard lock(document.GetImage()->GetHandle());
    // The reference is grey, so its red component is the sample. The indices are compared and not
    // the colours, since the colours have been through automatic contrast.
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x)
            EXPECT_EQ(*DibPixelAddress(lock.data(), x, y), GetRValue(reference.At(x, y))) << x << "," << y;
}

// Values rise by the step and wrap at the modulo: Ramp(45, 17, 256) gives 0, 17, 34 up to 255 at
// index 15, then 16 at index 16. Rows and frames therefore differ, and a shifted or repeated one
// shows.
std::vector<unsigned> Ramp(std::size_t count, unsigned step, unsigned modulo)
{
    std::vector<unsigned> v(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = unsigned(i * step % modulo);
    return v;
}

TEST_F(DicomFileTest, ToolFilesMatchDcmtksDecodeInEveryLittleEndianSyntax)
{
    // RGB from a BMP by img2dcm (explicit VR), and a grey multi-frame set by dump2dcm.
    const std::string bmp = scratch_.File("picture.bmp");
    ASSERT_EQ(std::system(("convert -size 13x7 plasma:red-blue -type truecolor BMP3:" + Quoted(bmp)).c_str()), 0);
    const std::string rgb = scratch_.File("rgb.dcm");
    ASSERT_EQ(std::system(("img2dcm -q -i BMP " + Quoted(bmp) + " " + Quoted(rgb)).c_str()), 0);
    DataSet grey = Grey(5, 3, 8, 8);
    grey.Add("(0028,0008) IS [3]");
    // 5 x 3 pixels in 3 frames make 45 bytes.
    grey.pixels = Ramp(45, 17, 256);
    const std::string greyFile = Make(grey);

    // The second file's conversions overwrite the first's under the same names, which is fine
    // because each is compared before the next is written.
    for (const auto& [file, frames] : { std::pair { rgb, 1 }, std::pair { greyFile, 3 } }) {
        ExpectMatchesDcmtk(file, frames);
        ExpectMatchesDcmtk(Convert(file, "+ti", "implicit.dcm"), frames);
        // A bare data set: no preamble, no "DICM", no file meta elements.
        ExpectMatchesDcmtk(Convert(file, "+ti -F", "bare.dcm"), frames);
    }
}

TEST_F(DicomFileTest, PlanarAndInterleavedRgbGiveTheSamePage)
{
    // Builds the same 3 x 2 RGB description for both layouts; only the planar configuration
    // differs, 0 for samples interleaved by pixel and 1 for whole planes.
    auto colour = [](int planar) {
        DataSet set;
        set.Add("(0028,0002) US 3").Add("(0028,0004) CS [RGB]").Add("(0028,0006) US " + std::to_string(planar));
        set.Add("(0028,0010) US 2").Add("(0028,0011) US 3").Add("(0028,0100) US 8").Add("(0028,0101) US 8");
        set.Add("(0028,0102) US 7").Add("(0028,0103) US 0");
        return set;
    };
    const unsigned r[6] = { 255, 200, 0, 10, 20, 30 }, g[6] = { 0, 100, 255, 40, 50, 60 }, b[6] = { 7, 8, 9, 250, 128, 1 };
    DataSet interleaved = colour(0), planar = colour(1);
    // Pixel by pixel: 255, 0, 7, then 200, 100, 8. The planar set below holds the same samples as
    // six reds, six greens and six blues.
    for (int i = 0; i < 6; ++i)
        interleaved.pixels.insert(interleaved.pixels.end(), { r[i], g[i], b[i] });
    planar.pixels.assign(r, r + 6);
    planar.pixels.insert(planar.pixels.end(), g, g + 6);
    planar.pixels.insert(planar.pixels.end(), b, b + 6);
    const std::string planarFile = Make(planar, "planar.dcm");
    ExpectMatchesDcmtk(planarFile, 1);
    Chain a { ReadDicomFile(Make(interleaved, "interleaved.dcm"), nullptr, 0) }, p { ReadDicomFile(planarFile, nullptr, 0) };
    ASSERT_TRUE(a.first && p.first);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(DibColourAt(a.first->GetHandle(), x, y), DibColourAt(p.first->GetHandle(), x, y));
            // Comparing the two pages alone would pass if both were wrong in the same way, so the
            // source values are checked too: x 1, y 1 is index 4, which is RGB(20, 50, 128).
            EXPECT_EQ(DibColourAt(a.first->GetHandle(), x, y), RGB(r[3 * y + x], g[3 * y + x], b[3 * y + x]));
        }
}

TEST_F(DicomFileTest, FourSamplesGiveColourAndAnInvertedAlphaPlane)
{
    // Interleaved data take their fourth sample as planar data do, not as the next pixel's red.
    auto four = [](int planar) {
        DataSet set;
        // The set stops at the bits stored and gives neither a high bit nor a pixel
        // representation; the reader has to manage without them.
        set.Add("(0028,0002) US 4").Add("(0028,0004) CS [ARGB]").Add("(0028,0006) US " + std::to_string(planar));
        set.Add("(0028,0010) US 1").Add("(0028,0011) US 2").Add("(0028,0100) US 8").Add("(0028,0101) US 8");
        return set;
    };
    DataSet interleaved = four(0), planar = four(1);
    // Two pixels of four samples each, (10, 20, 30, 0) and (40, 50, 60, 200). The planar form
    // below lists the same samples plane by plane: 10, 40, then 20, 50, then 30, 60, then 0, 200.
    interleaved.pixels = { 10, 20, 30, 0, 40, 50, 60, 200 };
    planar.pixels = { 10, 40, 20, 50, 30, 60, 0, 200 };
    for (const DataSet& set : { interleaved, planar }) {
        Chain chain { ReadDicomFile(Make(set), nullptr, 0) };
        ASSERT_NE(chain.first, nullptr);
        EXPECT_EQ(DibColourAt(chain.first->GetHandle(), 0, 0), RGB(10, 20, 30));
        EXPECT_EQ(DibColourAt(chain.first->GetHandle(), 1, 0), RGB(40, 50, 60));
        ASSERT_TRUE(chain.first->HasAlpha());
        EXPECT_EQ(chain.first->GetAlpha(0, 0), 255);
        // The stored fourth sample is turned round: 0 becomes 255 and 200 becomes 255 - 200 = 55.
        EXPECT_EQ(chain.first->GetAlpha(1, 0), 55);
    }
}

TEST_F(DicomFileTest, PaletteColourTablesBecomeTheColourTable)
{
    DataSet set;
    set.Add("(0028,0002) US 1").Add("(0028,0004) CS [PALETTE COLOR]").Add("(0028,0010) US 4").Add("(0028,0011) US 4");
    set.Add("(0028,0100) US 8").Add("(0028,0101) US 8").Add("(0028,0102) US 7").Add("(0028,0103) US 0");
    for (int c = 0; c < 3; ++c) {
        // The descriptor gives 256 entries, the first one for sample value 0, with 16 bits in each
        // entry.
        set.Add("(0028,110" + std::to_string(c + 1) + ") US 256\\0\\16");
        std::string table;
        char hex[8];
        for (unsigned i = 0; i < 256; ++i) {
            // Each channel gets its own slope and offset, so swapped channels show. Entry 1 of the
            // first table is 1 * 3 * 97 = 291, written as 0123.
            std::snprintf(hex, sizeof hex, "%04x", (i * (c + 3) * 97 + c * 1000) % 65536);
            table += (i ? "\\" : "") + std::string(hex);
        }
        set.Add("(0028,120" + std::to_string(c + 1) + ") OW " + table);
    }
    set.pixels = Ramp(16, 37, 256);
    const std::string file = Make(set);
    Chain chain { ReadDicomFile(file, nullptr, 0) };
    ASSERT_NE(chain.first, nullptr);
    ASSERT_EQ(chain.first->GetDepth(), 8);
    {
        GlobalLockGuard lock(chain.first->GetHandle());
        // The colour table starts directly after the info header in the packed bitmap.
        const auto* table = reinterpret_cast<const RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
        // Entries 1, 200 and 255 are used by no pixel of this picture, so this checks that the
        // whole table is carried over and not only the colours in use.
        for (unsigned i : { 0u, 1u, 37u, 200u, 255u }) {
            // Dividing by 257 takes 65535 to exactly 255 and drops the fraction: entry 200 of the
            // third table is (200 * 5 * 97 + 2000) % 65536 = 33464, which becomes 130.
            auto entry = [&](int c) { return (i * (c + 3) * 97 + c * 1000) % 65536 / 257; };
            EXPECT_EQ(RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue), RGB(entry(0), entry(1), entry(2))) << i;
        }
    }
    // dcmtk scales 16-bit entries by their top byte, not by 257: allow one step.
    RgbImage reference = Reference(file);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int shift : { 0, 8, 16 }) {
                const int ours = (DibColourAt(chain.first->GetHandle(), x, y) >> shift) & 0xFF;
                EXPECT_NEAR(ours, int((reference.At(x, y) >> shift) & 0xFF), 1);
            }
}

TEST_F(DicomFileTest, TwelveBitSamplesAreScaledThenAutoContrasted)
{
    // Bits stored 12 in 16-bit words: 4095 scales to 255, then automatic contrast stretches the
    // page (its top grey stays one step below white).
    DataSet set = Grey(30, 10, 16, 12);
    // A hundred samples of each value in rows of 30: pixel 0 of row 0 is sample 0 (value 0), of
    // row 4 sample 120 (2048) and of row 9 sample 270 (4095). Those are the three pixels checked
    // below.
    for (int i = 0; i < 300; ++i)
        set.pixels.push_back(i < 100 ? 0 : i < 200 ? 2048 : 4095);
    Chain chain { ReadDicomFile(Make(set), nullptr, 0) };
    ASSERT_NE(chain.first, nullptr);
    EXPECT_EQ(DibColourAt(chain.first->GetHandle(), 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(DibColourAt(chain.first->GetHandle(), 0, 4), RGB(126, 126, 126));
    EXPECT_EQ(DibColourAt(chain.first->GetHandle(), 0, 9), RGB(254, 254, 254));
}

// Eight bits stored in 16-bit words, with other bits set above them in some words: each word is
// one sample, masked to its stored bits, as dcm2pnm shows it.
TEST_F(DicomFileTest, EightStoredBitsInWordsAreOneSampleAWord)
{
    ExpectIndicesAreTheSamples("dicom/grey8-in-words");
}

// A 16-bit picture whose lookup table lies in a Modality or a VOI LUT sequence of undefined
// length (its elements then read as if at the top level), with samples that reach the table's
// last entry: every entry maps its samples as dcm2pnm maps them.
TEST(DicomLookupTables, EveryEntryOfTheTableMapsItsSamples)
{
    for (const std::string name : { "modality-lut-in-undefined-sequence", "voi-lut-in-undefined-sequence" }) {
        // The helper's failures would point only at its own lines; the trace adds the name of the
        // file.
        SCOPED_TRACE(name);
        ExpectIndicesAreTheSamples("dicom/" + name);
    }
}

TEST_F(DicomFileTest, PackedTwelveBitSamplesReadAsTheirWords)
{
    // 0x000, 0xFFF, 0x080, 0x400 and a lone 0x9AB, packed from the lowest bit on as dcm2pnm
    // unpacks them; the same samples in 16-bit words give the same page.
    DataSet packed = Grey(5, 1, 12, 12), words = Grey(5, 1, 16, 12);
    // Grey chose OW for 12 allocated bits, but the packed samples cross byte borders and are
    // written here as single bytes.
    packed.pixelVr = "OB";
    // Two samples share three bytes: 00 F0 FF gives 0x00 with the low half of F0 above it, 0x000,
    // then the high half of F0 with FF above it, 0xFFF. The lone fifth sample takes AB and the low
    // half of 09; its upper half is padding.
    packed.pixels = { 0x00, 0xF0, 0xFF, 0x80, 0x00, 0x40, 0xAB, 0x09 };
    words.pixels = { 0x000, 0xFFF, 0x080, 0x400, 0x9AB };
    Chain a { ReadDicomFile(Make(packed, "packed.dcm"), nullptr, 0) }, b { ReadDicomFile(Make(words, "words.dcm"), nullptr, 0) };
    ASSERT_TRUE(a.first && b.first);
    // Both pages go through the same scaling and contrast, so equal samples must end as equal
    // colours whatever those colours are.
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(DibColourAt(a.first->GetHandle(), x, 0), DibColourAt(b.first->GetHandle(), x, 0)) << x;
}

TEST_F(DicomFileTest, SignedSamplesKeepTheirOrder)
{
    // -1000, 0 and 1000 in 16-bit two's complement: dark, middle, light.
    DataSet set = Grey(3, 1, 16, 16);
    // Replaces the unsigned pixel representation that Grey added last; adding a line instead would
    // leave the tag in the dump twice.
    set.elements.back() = "(0028,0103) US 1";
    // 0x10000 - 1000 is 64536, or fc18 in the dump. Read as unsigned it would be the largest of
    // the three samples, and the first comparison below would fail.
    set.pixels = { 0x10000u - 1000, 0, 1000 };
    const std::string file = Make(set);
    Chain chain { ReadDicomFile(file, nullptr, 0) };
    ASSERT_NE(chain.first, nullptr);
    const auto grey = [&](int x) { return int(DibColourAt(chain.first->GetHandle(), x, 0) & 0xFF); };
    EXPECT_LT(grey(0), grey(1));
    EXPECT_LT(grey(1), grey(2));
}

TEST_F(DicomFileTest, MonochromeOneKeepsItsStoredValues)
{
    DataSet set = Grey(4, 1, 8, 8, "MONOCHROME1");
    set.pixels = { 0, 50, 200, 255 };
    Chain chain { ReadDicomFile(Make(set), nullptr, 0) };
    ASSERT_NE(chain.first, nullptr);
    // The reader must not turn the greys round for this photometric interpretation: inverted, the
    // samples would come out as 255, 205, 55 and 0.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(DibColourAt(chain.first->GetHandle(), x, 0) & 0xFF, set.pixels[std::size_t(x)]);
}

TEST_F(DicomFileTest, FramesBecomePagesAndThePageCount)
{
    DataSet set = Grey(2, 2, 8, 8);
    set.Add("(0028,0008) IS [3]");
    set.pixels = Ramp(12, 20, 256);
    const std::string file = Make(set);
    {
        CImageDoc document;
        // Nine is a count this file can't give, so the check below shows whether the reader wrote
        // the field.
        document.m_pageCount = 9;
        Chain chain { ReadDicomFile(file, &document, 0) };
        EXPECT_EQ(chain.Count(), 3);
        EXPECT_EQ(document.m_pageCount, 3);
        // Page indices start at 0, so the third page has index 2.
        EXPECT_EQ(chain.first->GetNextPage()->GetNextPage()->GetPageIndex(), 2);
    }
    {
        CImageDoc document;
        document.m_pageCount = 9;
        Chain chain { ReadDicomFile(file, &document, 1) };
        EXPECT_EQ(chain.Count(), 1);
        // Asking for a single frame must leave the document's page count as it was.
        EXPECT_EQ(document.m_pageCount, 9);
    }
    // A last frame cut short is not made up: the whole frames stay.
    set.pixels.resize(10);
    Chain cut { ReadDicomFile(Make(set, "cut.dcm"), nullptr, 0) };
    EXPECT_EQ(cut.Count(), 2);

    std::int32_t size[2] = {};
    ASSERT_TRUE(ReadDicomSize(file, size));
    EXPECT_EQ(size[0], 2);
    EXPECT_EQ(size[1], 2);
}

TEST_F(DicomFileTest, EmbeddedJpegIsDecodedFromMemoryWithItsMarkers)
{
    ASSERT_TRUE(HaveTool("cjpeg") && HaveTool("djpeg") && HaveTool("wrjpgcom"));
    const std::string ppm = scratch_.File("picture.ppm"), jpeg = scratch_.File("picture.jpg");
    ASSERT_EQ(std::system(("convert -size 24x16 plasma:green-yellow " + Quoted(ppm)).c_str()), 0);
    ASSERT_EQ(std::system(("cjpeg " + Quoted(ppm) + " | wrjpgcom -comment 'from the scanner' > " + Quoted(jpeg)).c_str()), 0);
    const std::string file = scratch_.File("jpeg.dcm");
    ASSERT_EQ(std::system(("img2dcm -q " + Quoted(jpeg) + " " + Quoted(file)).c_str()), 0);

    CImageDoc document;
    // Set beforehand, so that the 0 expected later can only come from the reader.
    document.m_interlaced = 1;
    Chain chain { ReadDicomFile(file, &document, 0) };
    ASSERT_NE(chain.first, nullptr);
    RgbImage reference;
    // The reference is decoded from the JPEG itself and not from the DICOM file, so the page has
    // to equal what the embedded stream holds.
    ASSERT_TRUE(DecodeWithTool("djpeg -pnm " + Quoted(jpeg), reference));
    EXPECT_TRUE(SamePixels(chain.first->GetHandle(), reference));
    EXPECT_EQ(document.m_interlaced, 0); // baseline: the JPEG's progressive flag
    const NamedDataBlock* comment = document.FindMetadataBlock("comment");
    ASSERT_NE(comment, nullptr);
    // Only the 16 characters of the text are compared, so bytes after them in the block don't
    // matter.
    EXPECT_EQ(std::string(comment->data.begin(), comment->data.end()).substr(0, 16), "from the scanner");

    // The load operation reads it as type 215.
    CDibImage image;
    EXPECT_EQ(image.LoadFile(file, 215, 0), 1);
    EXPECT_EQ(image.GetSize().cx, 24);
}

TEST_F(DicomFileTest, RefusedAndBadFilesGiveNothing)
{
    // The valid set that the bad ones start from; most cases below change one thing in it.
    DataSet good = Grey(4, 2, 8, 8);
    good.pixels = Ramp(8, 30, 256);
    const std::string file = Make(good, "good.dcm");
    const std::string bytes = *platform::ReadFileBytes(file);

    struct Case {
        const char* name;
        std::string path;
    };
    std::vector<Case> cases;
    cases.push_back({ "big endian", Convert(file, "+tb", "big.dcm") });
    // Only the path is noted here. The file is written by dcmcrle further down, which must happen
    // before the loop that reads the cases.
    if (HaveTool("dcmcrle"))
        cases.push_back({ "RLE", scratch_.File("rle.dcm") });
    // Replaces the element whose dump line starts with the given tag and writes the result under
    // the case's name; rfind with position 0 serves as a starts-with test. A tag that matches no
    // line would leave the set valid, and the case would then fail.
    auto variant = [&](const char* name, const std::string& element, const std::string& with) {
        DataSet set = good;
        for (std::string& e : set.elements)
            if (e.rfind(element, 0) == 0)
                e = with;
        cases.push_back({ name, Make(set, std::string(name) + ".dcm") });
    };
    variant("bits stored 0", "(0028,0101)", "(0028,0101) US 0");
    variant("no rows", "(0028,0010)", "(0028,0010) US 0");
    variant("no columns", "(0028,0011)", "(0028,0011) US 0");
    variant("two samples", "(0028,0002)", "(0028,0002) US 2");
    // The three-entry table takes the place of the pixel representation line, so this variant has
    // no (0028,0103) in its dump.
    variant("grey table too short", "(0028,0103)", "(0028,1200) US 1\\2\\3");
    variant("32-bit samples", "(0028,0100)", "(0028,0100) US 32");
    variant("1-bit samples", "(0028,0100)", "(0028,0100) US 1");
    {
        DataSet set = good;
        // 4 x 2 pixels need 8 bytes. With only 6 there isn't one whole frame to keep, unlike the
        // cut file in FramesBecomePagesAndThePageCount.
        set.pixels.resize(6);
        cases.push_back({ "first frame short", Make(set, "short.dcm") });
    }
    // Writes the first bytes of the good file, up to the given length; a length of 0 gives an
    // empty file.
    auto cutAt = [&](const char* name, std::size_t length) {
        const std::string path = scratch_.File(std::string(name) + ".cut");
        WriteBytes(path, bytes.substr(0, length));
        cases.push_back({ name, path });
    };
    cutAt("header cut", bytes.size() / 2);
    cutAt("empty", 0);
    {
        // The first element of the data set claims more bytes than the file holds.
        std::string lying = bytes;
        // The search starts past the 128-byte preamble, the four letters "DICM" and 8 bytes more,
        // so it can't match inside those.
        const std::size_t at = lying.find("UI", 132 + 8);
        ASSERT_NE(at, std::string::npos);
        // The two bytes after the VR letters are the value's length, low byte first: F0 FF is
        // 65520.
        lying[at + 2] = '\xF0';
        lying[at + 3] = '\xFF';
        const std::string path = scratch_.File("lying.dcm");
        WriteBytes(path, lying);
        cases.push_back({ "length beyond the file", path });
    }
    // A compression this reader does not decode (JPEG-LS) leaves encapsulated pixel data; the
    // bytes are not taken for samples.
    if (HaveTool("dcmcjpls")) {
        cases.push_back({ "encapsulated", scratch_.File("jpegls.dcm") });
        ASSERT_EQ(std::system(("dcmcjpls -q " + Quoted(file) + " " + Quoted(cases.back().path)).c_str()), 0);
    }
    if (HaveTool("dcmcrle")) {
        ASSERT_EQ(std::system(("dcmcrle -q " + Quoted(file) + " " + Quoted(scratch_.File("rle.dcm"))).c_str()), 0);
    }
    for (const Case& c : cases) {
        CImageDoc document;
        Chain chain { ReadDicomFile(c.path, &document, 0) };
        EXPECT_EQ(chain.first, nullptr) << c.name;
        // A refused file must leave the count a new document starts with.
        EXPECT_EQ(document.m_pageCount, 1) << c.name;
    }
    std::int32_t size[2] = {};
    // The first case is the big-endian file, so the size reader must refuse it as well. Keep that
    // case first in the list.
    EXPECT_FALSE(ReadDicomSize(cases.front().path, size));
    EXPECT_FALSE(ReadDicomSize(scratch_.File("missing.dcm"), size));
}

// Lossless JPEG files made by dcmcjpeg, with dcmj2pnm's decodes beside them
// (tests/data/dicom/lossless/make_fixtures.sh).
std::string Lossless(const std::string& name) { return DataFile("dicom/lossless/" + name); }

TEST(DicomLosslessJpeg, EightBitPagesMatchDcmj2pnm)
{
    // First-order prediction (.70) grey and RGB, and process 14 (.57, predictor 7) in three frames
    // that each span several fragments.
    struct Case {
        std::string name;
        int frames;
        std::string reference; // the frame number goes before it when there are several
    };
    for (const Case& c : { Case { "grey8-sv1", 1, ".pgm" }, Case { "rgb-sv1", 1, ".ppm" },
             Case { "frames8-p14-fragments", 3, ".pgm" } }) {
        CImageDoc document;
        document.m_interlaced = 1;
        Chain chain { ReadDicomFile(Lossless(c.name + ".dcm"), &document, 0) };
        ASSERT_NE(chain.first, nullptr) << c.name;
        ASSERT_EQ(chain.Count(), c.frames) << c.name;
        EXPECT_EQ(document.m_pageCount, c.frames) << c.name;
        EXPECT_EQ(document.m_interlaced, 0) << c.name;
        int frame = 1;
        for (CDibImage* page = chain.first; page; page = page->GetNextPage(), ++frame) {
            // A single frame has no number in its reference's name; the second of several reads
            // NAME.2.pgm.
            const std::string number = c.frames > 1 ? "." + std::to_string(frame) : "";
            EXPECT_TRUE(SamePixels(page->GetHandle(), ReadRgbPnm(Lossless(c.name + number + c.reference))))
                << c.name << " frame " << frame;
        }
    }
    CImageDoc document;
    // The file has three frames, but asking for one gives one page and leaves the new document's
    // count at 1.
    Chain first { ReadDicomFile(Lossless("frames8-p14-fragments.dcm"), &document, 1) };
    EXPECT_EQ(first.Count(), 1);
    EXPECT_EQ(document.m_pageCount, 1);
}

// The JPEG stream of a file whose pixel data are one fragment.
std::string OnlyStream(const std::string& file)
{
    const std::string bytes = ReadBytes(file);
    const std::size_t start = bytes.find(std::string("\xFF\xD8\xFF", 3));
    // The last end marker is taken, searching from the back, so that an FF D9 pair earlier in the
    // file doesn't cut the stream short. Anything after it, such as a padding byte, is left out.
    const std::size_t end = bytes.rfind(std::string("\xFF\xD9", 2));
    EXPECT_TRUE(start != std::string::npos && end != std::string::npos && end > start) << file;
    // Two is added to keep the end marker itself. If either marker is missing the result is empty,
    // after the failure reported above.
    return start != std::string::npos && end != std::string::npos ? bytes.substr(start, end + 2 - start) : std::string();
}

TEST(DicomLosslessJpeg, WideSamplesMatchDcmj2pnmAndMapAsUncompressedOnes)
{
    // 16 bits stored (process 14, the 16-bit decoder) and 12 bits stored (first order, the 12-bit
    // decoder), both 24 x 16 in 16-bit words.
    for (const std::string name : { "grey16-p14", "grey12-sv1" }) {
        const std::string stream = OnlyStream(Lossless(name + ".dcm"));
        const Pnm reference = ReadPnm(Lossless(name + ".pgm"));
        std::vector<std::uint8_t> samples;
        // The shape is columns, rows, samples a pixel and bytes a sample. Calling the decoder
        // directly gives the raw samples, before the page's scaling and contrast.
        ASSERT_TRUE(DecodeLosslessJpegFrame(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(),
            LosslessJpegShape { 24, 16, 1, 2 }, samples))
            << name;
        ASSERT_EQ(samples.size(), 2 * reference.samples.size()) << name;
        // Samples come out as two bytes, the low one first: BC 0A is 0x0ABC.
        for (std::size_t i = 0; i < reference.samples.size(); ++i)
            ASSERT_EQ(samples[2 * i] | samples[2 * i + 1] << 8, reference.samples[i]) << name << " sample " << i;

        // The page: the samples scaled and auto-contrasted as the same picture stored uncompressed.
        const std::string plain = name.substr(0, name.find('-')) + "-uncompressed.dcm";
        Chain lossless { ReadDicomFile(Lossless(name + ".dcm"), nullptr, 0) };
        Chain uncompressed { ReadDicomFile(Lossless(plain), nullptr, 0) };
        ASSERT_TRUE(lossless.first && uncompressed.first) << name;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(DibColourAt(lossless.first->GetHandle(), x, y),
                    DibColourAt(uncompressed.first->GetHandle(), x, y))
                    << name << " " << x << "," << y;
    }
}

TEST(DicomLosslessJpeg, StreamsOfAnotherShapeAreNotDecoded)
{
    const std::string stream = OnlyStream(Lossless("grey8-sv1.dcm"));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    std::vector<std::uint8_t> samples;
    // The stream decodes with its true shape first, so the refusals that follow come from the
    // shape and not from the stream.
    ASSERT_TRUE(DecodeLosslessJpegFrame(bytes, stream.size(), { 32, 24, 1, 1 }, samples));
    // Each shape differs from the true one in a single field: a column more, a row fewer, three
    // samples, or two bytes a sample.
    for (const LosslessJpegShape& shape : { LosslessJpegShape { 33, 24, 1, 1 }, LosslessJpegShape { 32, 23, 1, 1 },
             LosslessJpegShape { 32, 24, 3, 1 }, LosslessJpegShape { 32, 24, 1, 2 } })
        EXPECT_FALSE(DecodeLosslessJpegFrame(bytes, stream.size(), shape, samples))
            << shape.columns << "x" << shape.rows << " " << shape.samples << " " << shape.sampleBytes;

    // A frame header claiming 4000 x 4000 over a few hundred bytes is refused before anything is
    // made: every sample takes at least one bit of the stream.
    std::string lying = stream;
    const std::size_t sof = lying.find(std::string("\xFF\xC3", 2));
    ASSERT_NE(sof, std::string::npos);
    // After the two marker bytes come a two-byte length and one byte of precision, so the height
    // starts at offset 5 and the width follows. 0F A0 is 4000, high byte first.
    lying.replace(sof + 5, 4, std::string("\x0F\xA0\x0F\xA0", 4));
    std::vector<std::uint8_t> none;
    // The shape asked for agrees with the changed header, so only the stream's length can give the
    // lie away: 16,000,000 samples need at least 2,000,000 bytes.
    EXPECT_FALSE(DecodeLosslessJpegFrame(reinterpret_cast<const std::uint8_t*>(lying.data()), lying.size(),
        { 4000, 4000, 1, 1 }, none));
    // The capacity and not just the size is checked, since a buffer reserved and then emptied
    // would still show here.
    EXPECT_EQ(none.capacity(), 0u);
}

TEST(DicomLosslessJpeg, DamagedStreamsAreRefusedSilently)
{
    // Each of an 8-bit and a 16-bit file, changed in one way; nothing may reach standard error.
    struct Damage {
        const char* name;
        // Changes the file in place, given the offset where the JPEG stream starts and the
        // stream's length in bytes.
        std::function<void(std::string& file, std::size_t stream, std::size_t length)> apply;
    };
    // The length of the item holding the stream is the four bytes just before it, low byte first.
    // Damage that shortens the stream must rewrite it, or the file would fail as a broken item and
    // the JPEG decoder would not be tested.
    auto setLength = [](std::string& file, std::size_t stream, std::size_t length) {
        for (int i = 0; i < 4; ++i)
            file[stream - 4 + std::size_t(i)] = char(length >> (8 * i) & 0xFF);
    };
    // Gives the second byte of the lossless frame marker, FF C3, so that a damage can turn it into
    // another marker. The search starts at the stream and not at the file's header.
    auto frameMarker = [](std::string& file, std::size_t stream) -> char& {
        return file[file.find(std::string("\xFF\xC3", 2), stream) + 1];
    };
    const std::vector<Damage> damages = {
        { "file cut inside the stream",
            [](std::string& file, std::size_t stream, std::size_t length) { file.resize(stream + length / 2); } },
        { "stream cut, items whole",
            [&](std::string& file, std::size_t stream, std::size_t length) {
                // Rounded down to an even number, since DICOM items have even lengths: a stream of
                // 1003 bytes keeps 500, not 501.
                const std::size_t kept = (length / 2) & ~std::size_t(1);
                file.erase(stream + kept, length - kept);
                setLength(file, stream, kept);
            } },
        { "scan ends early",
            [&](std::string& file, std::size_t stream, std::size_t length) {
                const std::size_t kept = length / 2 & ~std::size_t(1);
                // The stream still closes with a proper end marker, but half or so of its data are
                // gone, so the decoder runs out of samples and not out of bytes.
                file.replace(stream + kept, length - kept, std::string("\xFF\xD9", 2));
                setLength(file, stream, kept + 2);
            } },
        { "rows not the stream's",
            [](std::string& file, std::size_t, std::size_t) {
                // The rows element as stored: its tag low byte first, the VR "US" and a length of
                // 2. The explicit length 8 is needed because the text holds zero bytes. The value
                // follows at offset 8, and raising its low byte makes the data set disagree with
                // the JPEG header.
                const std::size_t rows = file.find(std::string("\x28\x00\x10\x00US\x02\x00", 8));
                file[rows + 8] = char(file[rows + 8] + 1);
            } },
        { "a DCT frame", [&](std::string& file, std::size_t stream, std::size_t) { frameMarker(file, stream) = '\xC1'; } },
        { "no frame header",
            [&](std::string& file, std::size_t stream, std::size_t) { frameMarker(file, stream) = '\xC4'; } },
    };
    ScratchFolder scratch;
    for (const char* name : { "grey8-sv1.dcm", "grey16-p14.dcm" }) {
        const std::string bytes = ReadBytes(Lossless(name));
        const std::size_t stream = bytes.find(std::string("\xFF\xD8\xFF", 3));
        ASSERT_NE(stream, std::string::npos);
        // Only the low two of the length's four bytes are read, which holds for streams below
        // 65536 bytes. The masks undo the sign extension of a char of 0x80 or more.
        const std::size_t length = bytes[stream - 4] & 0xFF | (bytes[stream - 3] & 0xFF) << 8;
        for (const Damage& damage : damages) {
            std::string file = bytes;
            damage.apply(file, stream, length);
            const std::string path = scratch.File("damaged.dcm");
            WriteBytes(path, file);
            // The capture surrounds only the read and ends before the checks, so it holds what the
            // reader and the JPEG library print and nothing from the test itself.
            testing::internal::CaptureStderr();
            Chain chain { ReadDicomFile(path, nullptr, 0) };
            const std::string printed = testing::internal::GetCapturedStderr();
            EXPECT_EQ(chain.first, nullptr) << name << ": " << damage.name;
            EXPECT_EQ(printed, "") << name << ": " << damage.name;
        }
    }
}

TEST(DicomCrashers, FailCleanly)
{
    for (const std::string& path : CrasherFiles("dicom")) {
        // A new document for each file, so that nothing one file left behind can affect the next.
        CImageDoc document;
        Chain chain { ReadDicomFile(path, &document, 0) };
        EXPECT_EQ(chain.first, nullptr) << path;
    }
}

TEST(MakeGrayRamp, RampsTheFirstEntriesOfAtLeast256)
{
    struct Case {
        std::size_t count;
        std::size_t entries;
        std::size_t probe;
        std::uint8_t value;
    };
    // The first count entries run evenly from 0 to 255, rounded down: entry 5 of 16 is 5 * 255 /
    // 15 = 85, and entry 150 of 300 is 150 * 255 / 299 = 127. A count of 1 has no step to divide
    // by and must still give 0.
    for (const Case& c : { Case { 1, 256, 0, 0 }, Case { 2, 256, 1, 255 }, Case { 16, 256, 15, 255 },
             Case { 16, 256, 5, 85 }, Case { 300, 300, 299, 255 }, Case { 300, 300, 150, 127 } }) {
        // Starts with the wrong size and nonzero bytes, so the checks show that the palette is
        // resized and its old contents overwritten.
        std::vector<std::uint8_t> palette(5, 9);
        ASSERT_TRUE(MakeGrayRamp(palette, c.count));
        ASSERT_EQ(palette.size(), c.entries * 3);
        EXPECT_EQ(palette[3 * c.probe], c.value) << c.count;
        EXPECT_EQ(palette[3 * c.probe + 2], c.value) << c.count;
    }
}

} // namespace
