// The engine's save dispatch and its writers: files read back by independent tools (ImageMagick,
// netpbm, libjpeg's djpeg and rdjpgcom), the choice of JPEG writer and its markers, conversions on
// the way, and writes that fail without touching the old file.
#include "engine/core/SaveImage.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/FileTypes.h"
#include "engine/core/GifFile.h"
#include "engine/core/JpegFile.h"
#include "engine/core/PcxTgaFiles.h"
#include "engine/core/Services.h"
#include "fixtures.h"
#include "tests/support/command_output.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

using namespace engine;
using namespace platform;

namespace {

using BlockDocument = enginetest::DocumentDouble;

// Any non-null pointer stands for the document; the services above answer for it.
CImageDoc* const kDocument = reinterpret_cast<CImageDoc*>(0x1000);

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // rows from the top
};

// A binary PPM as the tools write it; empty on anything else.
Rgb ParsePpm(const std::string& bytes)
{
    Rgb out;
    std::istringstream in(bytes);
    std::string magic;
    int max = 0;
    in >> magic >> out.width >> out.height >> max;
    if (magic != "P6" || max != 255)
        return {};
    in.get();
    out.rgb.resize(std::size_t(out.width) * out.height * 3);
    in.read(reinterpret_cast<char*>(out.rgb.data()), static_cast<std::streamsize>(out.rgb.size()));
    return in ? out : Rgb {};
}

// The DIB's colours, through its colour table.
Rgb ColoursOf(HGLOBAL dib)
{
    Rgb out;
    GlobalLockGuard lock(dib);
    out.width = DibWidth(lock.data());
    out.height = DibHeight(lock.data());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            long v = GetDibPixel(lock.data(), x, y);
            COLORREF c = DibBitCount(lock.data()) <= 8 ? DibTableColor(lock.data(), static_cast<unsigned>(v))
                                                        : static_cast<COLORREF>(v);
            out.rgb.insert(out.rgb.end(), { GetRValue(c), GetGValue(c), GetBValue(c) });
        }
    return out;
}

// The mean difference of the channels, in hundredths; -1 when the sizes differ.
int MeanDifference(const Rgb& a, const Rgb& b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty())
        return -1;
    long total = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        total += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return static_cast<int>(total * 100 / static_cast<long>(a.rgb.size()));
}

// The largest difference of any channel; -1 when the sizes differ.
int LargestDifference(const Rgb& a, const Rgb& b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty())
        return -1;
    int worst = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return worst;
}

// A smooth 24-bit picture with a few hard edges.
HGLOBAL Picture(int width, int height)
{
    HGLOBAL dib = CreateEmptyDib(width, height, 24);
    GlobalLockGuard lock(dib);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned r = x * 255 / (width - 1), g = y * 255 / (height - 1), b = (x / 8 + y / 8) % 2 ? 200 : 40;
            SetDibPixel(lock.data(), x, y, RGB(r, g, b));
        }
    return dib;
}

// The JPEG's markers in file order: code and payload.
std::vector<std::pair<int, std::string>> JpegMarkers(const std::string& file)
{
    std::vector<std::pair<int, std::string>> out;
    std::size_t i = 2;
    while (i + 4 <= file.size() && std::uint8_t(file[i]) == 0xFF) {
        int code = std::uint8_t(file[i + 1]);
        if (code == 0xDA)
            break;
        std::size_t length = (std::size_t(std::uint8_t(file[i + 2])) << 8) | std::uint8_t(file[i + 3]);
        out.emplace_back(code, file.substr(i + 4, length - 2));
        i += 2 + length;
    }
    return out;
}

class EngineSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("engine-save-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        previous_ = SetDocumentServices(&document);
    }
    void TearDown() override
    {
        SetDocumentServices(previous_);
        std::filesystem::remove_all(folder_);
    }
    std::string File(const std::string& name) const { return (folder_ / name).string(); }
    static SaveImageParams Record(const std::string& path, int format, int depth)
    {
        SaveImageParams p;
        p.filePath = path;
        p.format = format;
        p.targetDepth = static_cast<std::int16_t>(depth);
        return p;
    }

    // Saves a copy of the picture; the record keeps the image as written.
    int Save(SaveImageParams& p, HGLOBAL source)
    {
        p.image = DuplicateDib(source);
        return SaveImageToFile(p);
    }

    BlockDocument document;
    std::filesystem::path folder_;
    DocumentServices* previous_ = nullptr;
};

TEST_F(EngineSave, EveryWriterIsReadBackByAnIndependentTool)
{
    HGLOBAL picture = Picture(37, 21);
    struct Case {
        const char* name;
        int format, depth;
        const char* tool; // %s is the file
        int tolerance; // the largest channel difference; for JPEG the mean in hundredths
    };
    const Case cases[] = {
        { "a.bmp", kSaveBmp, 24, "convert %s -depth 8 ppm:-", 0 },
        { "a8.bmp", kSaveBmp, 8, "convert %s -depth 8 ppm:-", 0 },
        { "a.gif", kSaveGif, 8, "giftopnm %s | ppmtoppm", 0 },
        { "a4.gif", kSaveGif, 4, "giftopnm %s | ppmtoppm", 0 },
        { "a1.gif", kSaveGif, 1, "giftopnm %s | ppmtoppm", 0 },
        { "a.pcx", kSavePcx, 24, "pcxtoppm %s", 0 },
        { "a8.pcx", kSavePcx, 8, "pcxtoppm %s", 0 },
        { "a4.pcx", kSavePcx, 4, "pcxtoppm %s", 0 },
        { "a1.pcx", kSavePcx, 1, "convert %s -depth 8 ppm:-", 0 },
        { "a.tga", kSaveTga, 24, "tgatoppm %s", 0 },
        { "a8.tga", kSaveTga, 8, "tgatoppm %s", 0 },
        { "a4.tga", kSaveTga, 4, "convert %s -depth 8 ppm:-", 0 },
        { "a1.tga", kSaveTga, 1, "convert %s -depth 8 ppm:-", 0 },
        // A lossy format: libjpeg's own cjpeg at quality 95 is off by 6.51 on average on this
        // picture (its hard colour edges meet halved chroma).
        { "a.jpg", kSaveJpeg, 24, "djpeg -pnm %s", 700 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveImageParams p = Record(File(c.name), c.format, c.depth);
        p.quality = 95;
        ASSERT_EQ(Save(p, picture), 1);
        char command[512];
        std::snprintf(command, sizeof command, c.tool, Quoted(p.filePath).c_str());
        Rgb decoded = ParsePpm(testsupport::CommandOutput(std::string(command) + " 2>/dev/null"));
        int difference = c.format == kSaveJpeg ? MeanDifference(ColoursOf(p.image), decoded)
                                                     : LargestDifference(ColoursOf(p.image), decoded);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.tolerance);
        GlobalFree(p.image);
    }
    GlobalFree(picture);
}

TEST_F(EngineSave, JpegDecoderAgreesWithDjpegAndCommentReachesRdjpgcom)
{
    HGLOBAL picture = Picture(40, 24);
    SaveImageParams p = Record(File("c.jpg"), kSaveJpeg, 24);
    p.quality = 80;
    p.comment = "Framed by Tessaline";
    ASSERT_EQ(Save(p, picture), 1);
    EXPECT_NE(testsupport::CommandOutput("rdjpgcom " + Quoted(p.filePath)).find("Framed by Tessaline"),
        std::string::npos);
    int progressive = -1;
    HGLOBAL ours = ReadJpegFromFile(p.filePath, &progressive);
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(progressive, 0);
    EXPECT_EQ(LargestDifference(ColoursOf(ours), ParsePpm(testsupport::CommandOutput("djpeg -pnm " + Quoted(p.filePath)))), 0);
    // Without a document the density is 72 dots per inch.
    EXPECT_NE(testsupport::CommandOutput("identify -format '%x %U' " + Quoted(p.filePath)).find("72"), std::string::npos);
    GlobalFree(ours);
    GlobalFree(p.image);
    // Progressive without a document: the plain writer writes a progressive stream itself.
    SaveImageParams progressiveSave = Record(File("p.jpg"), kSaveJpeg, 24);
    progressiveSave.interlace = 1;
    ASSERT_EQ(Save(progressiveSave, picture), 1);
    ours = ReadJpegFromFile(progressiveSave.filePath, &progressive);
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(progressive, 1);
    GlobalFree(ours);
    GlobalFree(progressiveSave.image);
    GlobalFree(picture);
}

TEST_F(EngineSave, IccProfileGoesOutInChunksAndComesBackEqual)
{
    HGLOBAL picture = Picture(16, 16);
    for (std::size_t size : { std::size_t(65519), std::size_t(65520) }) {
        SCOPED_TRACE(size);
        // A profile ImageMagick passes on as it is: a header naming its own size, then filler.
        std::vector<std::uint8_t> profile(size);
        for (std::size_t i = 0; i < size; ++i)
            profile[i] = static_cast<std::uint8_t>(i * 7 + 3);
        profile[0] = std::uint8_t(size >> 24), profile[1] = std::uint8_t(size >> 16);
        profile[2] = std::uint8_t(size >> 8), profile[3] = std::uint8_t(size);
        std::memcpy(profile.data() + 36, "acsp", 4);
        document.blocks.Clear();
        document.blocks.AddBlock(NewNamedDataBlock("jpeg_icc_profile", 1, TaggedBytes { "ICC_PROFILE", profile }));

        SaveImageParams p = Record(File("icc.jpg"), kSaveJpeg, 24);
        p.document = kDocument;
        ASSERT_EQ(Save(p, picture), 1);
        std::vector<std::string> chunks;
        for (const auto& [code, payload] : JpegMarkers(FileBytes(p.filePath)))
            if (code == 0xE2)
                chunks.push_back(payload);
        const std::size_t expected = size > 65519 ? 2 : 1;
        ASSERT_EQ(chunks.size(), expected);
        std::string joined;
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            EXPECT_EQ(chunks[k].substr(0, 12), std::string("ICC_PROFILE\0", 12));
            EXPECT_EQ(std::uint8_t(chunks[k][12]), k + 1);
            EXPECT_EQ(std::uint8_t(chunks[k][13]), expected);
            joined += chunks[k].substr(14);
        }
        EXPECT_EQ(joined, std::string(profile.begin(), profile.end()));
        const std::string icc = File("out.icc");
        std::system(("convert " + Quoted(p.filePath) + " " + Quoted(icc) + " 2>/dev/null").c_str());
        EXPECT_EQ(FileBytes(icc), std::string(profile.begin(), profile.end()));
        GlobalFree(p.image);
    }
    GlobalFree(picture);
}

TEST_F(EngineSave, JpegWriterChoiceAndMarkerOrder)
{
    HGLOBAL picture = Picture(16, 8);
    document.blocks.AddBlock(NewNamedDataBlock("comment", 1, 6, "hello", kBlockBytes));
    document.blocks.AddBlock(NewNamedDataBlock("APP1", 1, 6, "Exif\0\0", kBlockMarker));
    document.blocks.AddBlock(NewNamedDataBlock("APP2", 1, 5, "sound", kBlockMarker));
    std::vector<std::uint8_t> iptc(65501, 0x1C);
    document.blocks.AddBlock(NewNamedDataBlock("jpeg_iptc_profile", 1, TaggedBytes { "IPTC", iptc }));
    for (int keep : { 0, 1 }) {
        SCOPED_TRACE(keep);
        SaveImageParams p = Record(File("m.jpg"), kSaveJpeg, 24);
        p.document = kDocument;
        p.keepApp2 = keep;
        ASSERT_EQ(Save(p, picture), 1);
        std::vector<int> codes;
        std::vector<std::string> payloads;
        for (const auto& [code, payload] : JpegMarkers(FileBytes(p.filePath))) {
            if (code == 0xFE || (code & 0xF0) == 0xE0) {
                codes.push_back(code);
                payloads.push_back(payload);
            }
        }
        // JFIF, COM, two APP13 (the second holding one byte and a pad), APP1, then APP2 when kept.
        std::vector<int> expected { 0xE0, 0xFE, 0xED, 0xED, 0xE1 };
        if (keep)
            expected.push_back(0xE2);
        ASSERT_EQ(codes, expected);
        EXPECT_EQ(payloads[1], "hello");
        EXPECT_EQ(payloads[3].size(), 14u + 2u);
        EXPECT_EQ(payloads[4], std::string("Exif\0\0", 6));
        // The document's resolution as JFIF density in dots per inch.
        EXPECT_EQ(payloads[0][7], 1);
        EXPECT_EQ((std::uint8_t(payloads[0][8]) << 8) | std::uint8_t(payloads[0][9]), 150);
        GlobalFree(p.image);
    }

    // Read back: the blocks return, and a density in dots per centimetre becomes dots per inch.
    BlockDocument reread;
    SetDocumentServices(&reread);
    std::system(("convert " + Quoted(File("m.jpg")) + " -density 28 -units PixelsPerCentimeter "
        + Quoted(File("cm.jpg")) + " 2>/dev/null").c_str());
    ASSERT_EQ(ReadJpegMarkers(File("m.jpg"), kDocument), 1);
    ASSERT_NE(reread.blocks.FindBlock("comment"), nullptr);
    EXPECT_EQ(reread.blocks.FindBlock("APP2")->Bytes(), std::vector<std::uint8_t>({ 's', 'o', 'u', 'n', 'd' }));
    // Each APP13 marker is a block of its own; the first holds a full chunk.
    EXPECT_EQ(reread.blocks.FindBlock("jpeg_iptc_profile")->ByteCount(), 65500u);
    ASSERT_EQ(ReadJpegMarkers(File("cm.jpg"), kDocument), 1);
    EXPECT_EQ(reread.x, 71);
    EXPECT_EQ(reread.y, 71);
    SetDocumentServices(&document);
    GlobalFree(picture);
}

TEST_F(EngineSave, ConversionsOnTheWay)
{
    HGLOBAL picture = Picture(20, 10);
    // Write 0 converts only; the converted image stays in the record.
    SaveImageParams p;
    p.write = 0;
    p.targetDepth = 8;
    ASSERT_EQ(Save(p, picture), 1);
    EXPECT_EQ(p.currentDepth, 24);
    EXPECT_EQ(GetDibBitCount(p.image), 8u);
    // Already at the target: the very same handle stays.
    HGLOBAL same = p.image;
    EXPECT_EQ(SaveImageToFile(p), 1);
    EXPECT_EQ(p.image, same);
    GlobalFree(p.image);

    // Flag bit 0: a 16-bit image becomes 24 bits.
    HGLOBAL deep = ConvertDibDepth(picture, BI_RGB, 16, 0, kPaletteOptimized, 0, nullptr);
    ASSERT_NE(deep, nullptr);
    SaveImageParams rounded;
    rounded.write = 0;
    rounded.flags = kSaveRoundDepth;
    rounded.image = deep;
    ASSERT_EQ(SaveImageToFile(rounded), 1);
    EXPECT_EQ(GetDibBitCount(rounded.image), 24u);
    EXPECT_LE(LargestDifference(ColoursOf(rounded.image), ColoursOf(picture)), 4);
    GlobalFree(rounded.image);

    // Flag bit 4: a two-colour picture needs one bit.
    HGLOBAL two = CreateEmptyDib(9, 3, 24);
    {
        GlobalLockGuard lock(two);
        SetDibPixel(lock.data(), 4, 1, RGB(255, 0, 0));
    }
    SaveImageParams fewest;
    fewest.write = 0;
    fewest.flags = kSaveFewestBits;
    fewest.targetDepth = 24;
    fewest.image = two;
    ASSERT_EQ(SaveImageToFile(fewest), 1);
    EXPECT_EQ(GetDibBitCount(fewest.image), 1u);
    EXPECT_EQ(LargestDifference(ColoursOf(fewest.image), ColoursOf(two = ConvertDibTo24(fewest.image))), 0);
    GlobalFree(two);
    GlobalFree(fewest.image);

    // Run-length and back, and a dithered reduction keeps the picture's size and depth asked for.
    HGLOBAL eight = ConvertDibDepth(picture, BI_RGB, 8, 0, kPaletteMedianCut, 0, nullptr);
    HGLOBAL rle = ConvertDibDepth(eight, BI_RLE8, 0, 0, kPaletteOptimized, 0, nullptr);
    ASSERT_NE(rle, nullptr);
    EXPECT_EQ(GetDibCompression(rle), BI_RLE8);
    HGLOBAL back = ConvertDibDepth(rle, BI_RGB, 8, 0, kPaletteOptimized, 0, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(LargestDifference(ColoursOf(back), ColoursOf(eight)), 0);
    for (int kind : { kPaletteHalftone, kPaletteUniform, kPaletteOptimized, kPaletteMedianCut }) {
        HGLOBAL dithered = ConvertDibDepth(picture, BI_RGB, 4, 1, kind, 0, nullptr);
        ASSERT_NE(dithered, nullptr) << kind;
        EXPECT_EQ(GetDibBitCount(dithered), 4u);
        GlobalFree(dithered);
    }
    EXPECT_EQ(ConvertDibDepth(picture, BI_RLE8, 24, 0, 0, 0, nullptr), nullptr);
    for (HGLOBAL h : { eight, rle, back, picture })
        GlobalFree(h);
}

TEST_F(EngineSave, AlphaIsFlattenedOnlyWhereTheTargetHasNoRoomForIt)
{
    HGLOBAL picture = Picture(12, 6);
    std::vector<std::uint8_t> alpha(12 * 6, 255);
    std::fill_n(alpha.begin(), 12, 0); // the top row transparent
    SaveImageParams p = Record(File("t.gif"), kSaveGif, 8);
    p.alpha = alpha.data();
    p.transparency = 1;
    p.transparentColor = RGB(0, 255, 0);
    // As the save dialog does, the palette holds the matte colour: the flattened pixels take it
    // exactly and the GIF finds it to mark.
    LOGPALETTE* web = CreateUniformLogPalette();
    p.paletteKind = kPaletteCustom;
    p.customPalette = web;
    ASSERT_EQ(Save(p, picture), 1);
    FreeIfSet(web);
    Rgb decoded = ParsePpm(testsupport::CommandOutput("giftopnm " + Quoted(p.filePath) + " 2>/dev/null"));
    ASSERT_FALSE(decoded.rgb.empty());
    EXPECT_EQ(decoded.rgb[0], 0);
    EXPECT_EQ(decoded.rgb[1], 255);
    EXPECT_EQ(decoded.rgb[2], 0);
    int index = -5, transparency = -1;
    HGLOBAL read = ReadGifFile(p.filePath.c_str(), &index, &transparency, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(transparency, 1);
    EXPECT_GE(index, 0);
    GlobalFree(read);
    GlobalFree(p.image);

    // At 24 bits with transparency the alpha stays apart from the colours for the PNG writer.
    SaveImageParams keep;
    keep.format = kSavePng;
    keep.write = 0;
    keep.targetDepth = 24;
    keep.alpha = alpha.data();
    keep.transparency = 1;
    keep.transparentColor = RGB(0, 255, 0);
    ASSERT_EQ(Save(keep, picture), 1);
    EXPECT_EQ(LargestDifference(ColoursOf(keep.image), ColoursOf(picture)), 0);
    GlobalFree(keep.image);
    GlobalFree(picture);
}

// The editor's writers that keep no transparency get the picture as it is shown, over white,
// never the colour hidden under its transparent pixels (lime here, which is also the document's
// transparent colour, as the reader of a palette PNG reports it): transparent pixels come out
// white, half transparent ones lime blended onto white, opaque ones lime.
TEST_F(EngineSave, WritersWithoutTransparencyGetThePictureAsShownOverWhite)
{
    constexpr int kWidth = 48, kHeight = 16;
    HGLOBAL picture = CreateEmptyDib(kWidth, kHeight, 24);
    {
        GlobalLockGuard lock(picture);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                SetDibPixel(lock.data(), x, y, RGB(0, 255, 0));
    }
    std::vector<std::uint8_t> alpha(kWidth * kHeight, 255);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 32; ++x)
            alpha[std::size_t(y) * kWidth + x] = x < 16 ? 0 : 128;
    for (const auto& [format, name, tolerance] : { std::tuple { kSaveBmp, "t.bmp", 0 },
             std::tuple { kSavePcx, "t.pcx", 0 }, std::tuple { kSaveTga, "t.tga", 0 },
             std::tuple { kSaveJpeg, "t.jpg", 16 } }) {
        SCOPED_TRACE(name);
        SaveImageParams p = Record(File(name), format, 24);
        p.alpha = alpha.data();
        p.transparency = 1;
        p.transparentColor = RGB(0, 255, 0);
        p.quality = 100;
        ASSERT_EQ(Save(p, picture), 1);
        GlobalFree(p.image);
        const Rgb decoded = ParsePpm(testsupport::CommandOutput("convert " + Quoted(p.filePath) + " -depth 8 ppm:-"));
        ASSERT_EQ(decoded.width, kWidth);
        for (const auto& [x, shown] : { std::pair { 8, std::array<int, 3> { 255, 255, 255 } },
                 std::pair { 24, std::array<int, 3> { 127, 255, 127 } },
                 std::pair { 40, std::array<int, 3> { 0, 255, 0 } } })
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(int(decoded.rgb[(std::size_t(8) * kWidth + x) * 3 + c]) - shown[c]), tolerance)
                    << "x " << x << ", channel " << c;
    }
    GlobalFree(picture);
}

TEST_F(EngineSave, FailedWritesLeaveTheOldFile)
{
    HGLOBAL picture = Picture(8, 8);
    const std::string target = File("old.bin");
    {
        std::ofstream(target, std::ios::binary) << "the user's file";
    }
    struct Case {
        int format, depth;
    };
    // No writer; a GIF of 24 bits; a JPEG of 8 bits through the plain writer.
    for (Case c : { Case { kSaveWmf, 24 }, Case { kSaveEmf, 24 }, Case { 11, 24 }, Case { kSaveGif, 24 },
             Case { kSaveJpeg, 8 } }) {
        SCOPED_TRACE(c.format);
        SaveImageParams p = Record(target, c.format, c.depth);
        EXPECT_EQ(Save(p, picture), 0);
        GlobalFree(p.image);
        EXPECT_EQ(FileBytes(target), "the user's file");
    }
    // A TGA that cannot be written reports 1 from its writer; the dispatcher turns that into 0.
    EXPECT_EQ(WriteTgaImage(target, nullptr), 1);
    SaveImageParams tga = Record(target, kSaveTga, 24);
    EXPECT_EQ(Save(tga, picture), 1);
    EXPECT_NE(FileBytes(target), "the user's file");
    GlobalFree(tga.image);
    // No folder to write into.
    SaveImageParams lost = Record(File("missing/folder/x.pcx"), kSavePcx, 24);
    EXPECT_EQ(Save(lost, picture), 0);
    GlobalFree(lost.image);
    GlobalFree(picture);
}

// GIF, PCX and TGA keep a picture's sides in 16-bit fields: a side they cannot hold fails the
// save and leaves the file as it was, rather than writing a picture of another size.
TEST_F(EngineSave, SidesPastTheFormatsSixteenBitFieldsAreRefused)
{
    const std::string target = File("old.bin");
    struct Case {
        int format, depth, width, height;
    };
    // A PCX line of 65535 pixels of a byte each is 65536 bytes once made even.
    for (Case c : { Case { kSaveGif, 8, 65536, 2 }, Case { kSaveTga, 8, 2, 65536 }, Case { kSavePcx, 24, 65536, 2 },
             Case { kSavePcx, 8, 65535, 2 }, Case { kSavePcx, 24, 65535, 2 } }) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.depth << "-bit " << c.width << "x" << c.height);
        {
            std::ofstream(target, std::ios::binary | std::ios::trunc) << "the user's file";
        }
        HGLOBAL picture = Picture(c.width, c.height);
        SaveImageParams p = Record(target, c.format, c.depth);
        EXPECT_EQ(Save(p, picture), 0);
        GlobalFree(p.image);
        GlobalFree(picture);
        EXPECT_TRUE(FileBytes(target) == "the user's file");
    }
}

TEST_F(EngineSave, JpegStreamsOfTwoChannelsAreRefused)
{
    HGLOBAL picture = Picture(16, 16);
    SaveImageParams p = Record(File("three.jpg"), kSaveJpeg, 24);
    ASSERT_EQ(Save(p, picture), 1);
    GlobalFree(p.image);
    GlobalFree(picture);
    // The same stream declaring two components in its frame and scan headers.
    std::string bytes = FileBytes(p.filePath);
    const std::size_t sof = bytes.find("\xFF\xC0"), sos = bytes.find("\xFF\xDA");
    ASSERT_NE(sof, std::string::npos);
    ASSERT_NE(sos, std::string::npos);
    ASSERT_EQ(bytes[sof + 9], 3);
    bytes.erase(sos + 9, 2); // the third scan component
    bytes[sos + 3] = static_cast<char>(bytes[sos + 3] - 2);
    bytes[sos + 4] = 2;
    bytes.erase(sof + 16, 3); // the third frame component
    bytes[sof + 3] = static_cast<char>(bytes[sof + 3] - 3);
    bytes[sof + 9] = 2;
    const std::string two = File("two.jpg");
    std::ofstream(two, std::ios::binary) << bytes;
    EXPECT_EQ(ReadJpegFromFile(two, nullptr), nullptr);
    EXPECT_EQ(DecodeJpegMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), nullptr);
    // The header pass still reads what the header holds.
    EXPECT_EQ(ReadJpegMarkers(two, kDocument), 1);
}

TEST_F(EngineSave, ImageSaveOperationsFillTheRecordFromTheirDocument)
{
    CDibImage image;
    ASSERT_EQ(image.Attach(Picture(20, 12)), 1);
    image.document = kDocument;
    image.sourceDepth = 24;
    document.values.jpegQuality = 10;
    document.blocks.AddBlock(NewNamedDataBlock("comment", 1, 8, "a frame", kBlockBytes));

    // Saved as it is: a JPEG of the document's quality with its comment.
    ASSERT_EQ(image.SaveFile(File("low.jpg"), kSaveJpeg), 1);
    ASSERT_EQ(image.SaveKeepingSourceFormat(File("high.jpg"), kSaveJpeg), 1);
    EXPECT_LT(FileBytes(File("low.jpg")).size(), FileBytes(File("high.jpg")).size());
    EXPECT_NE(testsupport::CommandOutput("rdjpgcom " + Quoted(File("low.jpg"))).find("a frame"), std::string::npos);
    EXPECT_EQ(testsupport::CommandOutput("identify -format %Q " + Quoted(File("high.jpg"))), "100");

    // Keeping the source format: a true-colour source goes to GIF at 8 bits.
    ASSERT_EQ(image.SaveKeepingSourceFormat(File("k.gif"), kSaveGif), 1);
    int interlace = -1;
    HGLOBAL gif = ReadGifFile(File("k.gif").c_str(), nullptr, nullptr, nullptr, &interlace, nullptr, nullptr);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(GetDibBitCount(gif), 8u);
    GlobalFree(gif);

    // The optimized save takes its depth from the settings block and can hand the result back.
    GetEngineSettings().targetColorDepth = 4;
    HGLOBAL converted = nullptr;
    ASSERT_EQ(image.SaveOptimized(File("never.bmp"), kSaveBmp, 0, kPaletteUniform, 0, 0, &converted), 1);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(GetDibBitCount(converted), 4u);
    EXPECT_FALSE(std::filesystem::exists(File("never.bmp")));
    GlobalFree(converted);
    GetEngineSettings().targetColorDepth = 0;
    // The image itself is never changed by a save.
    EXPECT_EQ(image.GetBitCount(), 24);
    image.document = nullptr;
}

TEST(EngineFormats, AnimationProbeLooksAtTheFirstBlockOnly)
{
    const std::string folder = std::filesystem::temp_directory_path() / ("engine-anim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // A screen with a two-entry table, then the first block: a loop block, or a graphic control
    // extension before one (as ImageMagick writes its animations, which the probe does not see).
    const std::string head("GIF89a\x04\x00\x04\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff", 19);
    const std::string loop("!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    const std::string control("!\xf9\x04\x00\x00\x00\x00\x00", 8);
    struct Case {
        std::string bytes;
        bool animated;
    };
    for (const Case& c : { Case { head + loop, true }, Case { head + control + loop, false }, Case { head, false },
             Case { "GIF89a", false } }) {
        const std::string path = folder + "/probe.gif";
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(IsAnimatedGif(path.c_str()), c.animated) << c.bytes.size();
    }
    EXPECT_FALSE(IsAnimatedGif((folder + "/none.gif").c_str()));
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

constexpr int kWalkWidth = 67, kWalkHeight = 64; // an odd width: rows are padded
constexpr int kReducedToSource = 8; // what a reduction to the source depth moves a channel by, at most

// The table entry of a pixel of the walk's pictures, in blocks of 4 by 4 that between them use
// every entry; in a true-colour picture of a few colours the first is used most, as the paper of
// a page is.
int EntryAt(int bits, int entries, int x, int y)
{
    const int block = x / 4 + (y / 4) * 17;
    if (bits != 24)
        return block % entries;
    const int index = block % (entries + 3);
    return index < entries ? index : 0;
}

// A palette DIB whose table holds just the entries given (biClrUsed), as a colour reduction leaves
// it; or a 24-bit one of the table's colours, or of a dozen colours without a table.
HGLOBAL WalkPicture(int bits, const std::vector<COLORREF>& table)
{
    if (bits == 24) {
        HGLOBAL dib = CreateEmptyDib(kWalkWidth, kWalkHeight, 24);
        GlobalLockGuard lock(dib);
        for (int y = 0; y < kWalkHeight; ++y)
            for (int x = 0; x < kWalkWidth; ++x)
                SetDibPixel(lock.data(), x, y,
                    table.empty() ? RGB((x / 17) * 60, (y / 22) * 90, 30 + (x / 17) * 40)
                                  : table[EntryAt(24, int(table.size()), x, y)]);
        return dib;
    }
    const std::size_t stride = ((std::size_t(kWalkWidth) * bits + 31) / 32) * 4;
    HGLOBAL dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + table.size() * 4 + stride * kWalkHeight);
    GlobalLockGuard lock(dib);
    auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = kWalkWidth;
    header->biHeight = kWalkHeight;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(stride * kWalkHeight);
    header->biClrUsed = static_cast<DWORD>(table.size());
    auto* colours = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
    for (std::size_t i = 0; i < table.size(); ++i)
        colours[i] = RGBQUAD { GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0 };
    // Indices are written straight into the rows.
    for (int y = 0; y < kWalkHeight; ++y) {
        std::uint8_t* row = lock.bytes() + sizeof(BITMAPINFOHEADER) + table.size() * 4 + stride * (kWalkHeight - 1 - y);
        for (int x = 0; x < kWalkWidth; ++x) {
            const unsigned index = unsigned(EntryAt(bits, int(table.size()), x, y));
            const int perByte = 8 / bits;
            const int shift = (perByte - 1 - x % perByte) * bits;
            row[x / perByte] = static_cast<std::uint8_t>(row[x / perByte] | (index << shift));
        }
    }
    return dib;
}

// The pixel's colour, through the colour table of a palette picture.
COLORREF ColourAt(const CDibImage& image, int x, int y)
{
    GlobalLockGuard lock(image.dib);
    const long v = GetDibPixel(lock.data(), x, y);
    return DibBitCount(lock.data()) <= 8 ? DibTableColor(lock.data(), static_cast<unsigned>(v)) : static_cast<COLORREF>(v);
}

int Channel(COLORREF colour, int shift) { return int((colour >> shift) & 0xFF); }

} // namespace

// Every format the engine saves, at every depth its writers take, read back by the engine's own
// loader: what was written must open, with the same size and colours. Both roads are walked (Save
// As keeps the picture's depth; the framing road reduces the picture to the source depth). What a
// format cannot keep is named in its row.
TEST_F(EngineSave, EveryWriterReadsBackWhatItWroteAtEveryDepth)
{
    // A scanned page: a light paper colour and a dark ink, neither of them black or white.
    const std::vector<COLORREF> page = { RGB(250, 246, 232), RGB(70, 40, 110) };
    struct DepthCase {
        const char* name;
        int bits, entries; // for 24 bits the colours painted, 0 for a dozen of its own
        bool grey, alpha;
        std::vector<COLORREF> colours = {}; // the table, when not the generated one
        int sourceDepth = 0; // the depth the photo came in, when not its own
    } depths[] = {
        { "1 bit, 2 colours", 1, 2, false, false },
        { "1 bit, a light page", 1, 2, false, false, page },
        { "4 bits, 2 colours", 4, 2, false, false },
        { "4 bits, 16 colours", 4, 16, false, false },
        { "8 bits, 2 colours", 8, 2, false, false },
        { "8 bits, 16 colours", 8, 16, false, false },
        { "8 bits, 17 colours", 8, 17, false, false },
        { "8 bits, 256 colours", 8, 256, false, false },
        { "8 bits, grey", 8, 256, true, false },
        { "24 bits", 24, 0, false, false },
        { "24 bits with alpha", 24, 0, false, true },
        { "24 bits of a 1-bit page", 24, 2, false, false, page, 1 },
        { "24 bits of 16 colours from 4 bits", 24, 16, false, false, {}, 4 },
    };
    enum Alpha { kFlattened, kKept, kPremultiplied };
    struct FormatCase {
        int format;
        const char* extension;
        Alpha alpha;
        const char* independentDecoder; // JPEG: the decoding must match djpeg's
        int reducedFromTrueColour;      // GIF: a true-colour picture gets a palette, within this much
        // The depths a Save As of the picture as it stands is refused at: the document converts
        // first (its save plan), the writer never writes them wrong.
        std::function<bool(int bits)> refusedOnSaveAs;
    } formats[] = {
        { kSaveBmp, "bmp", kFlattened, nullptr, 0, nullptr },
        { kSaveDib, "dib", kFlattened, nullptr, 0, nullptr },
        { kSaveRle, "rle", kFlattened, nullptr, 0, nullptr },
        { kSavePcx, "pcx", kFlattened, nullptr, 0, nullptr },
        { kSaveTga, "tga", kFlattened, nullptr, 0, nullptr },
        { kSaveGif, "gif", kFlattened, nullptr, 8, [](int bits) { return bits > 8; } },
        { kSaveJpeg, "jpg", kFlattened, "djpeg -pnm", 0, [](int bits) { return bits < 24; } },
        { kSavePng, "png", kKept, nullptr, 0, nullptr },
        { kSaveTiff, "tif", kPremultiplied, nullptr, 0, nullptr },
    };
    BuildFileTypeTables();
    int file = 0;
    for (const FormatCase& f : formats)
        for (const DepthCase& d : depths)
            for (bool keepingSource : { false, true }) {
                SCOPED_TRACE(std::string(f.extension) + ", " + d.name + (keepingSource ? ", framing road" : ", Save As"));
                std::vector<COLORREF> table = d.colours;
                for (int i = int(table.size()); i < d.entries; ++i)
                    table.push_back(d.grey ? RGB(i, i, i)
                                           : RGB((i * 37 + 11) & 0xFF, (i * 91 + 200) & 0xFF, (i * 13 + 60) & 0xFF));
                CDibImage image;
                ASSERT_EQ(image.Attach(WalkPicture(d.bits, table)), 1);
                image.sourceDepth = d.sourceDepth ? d.sourceDepth : d.bits;
                if (d.alpha) {
                    ASSERT_TRUE(image.CreateAlpha(255));
                    for (int y = 0; y < kWalkHeight; ++y)
                        for (int x = 0; x < kWalkWidth; ++x)
                            image.SetAlpha(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % 256));
                }
                const std::string path = File(std::to_string(++file) + "." + f.extension);
                const int written = keepingSource ? image.SaveKeepingSourceFormat(path, f.format) : image.SaveFile(path, f.format);
                if (!keepingSource && f.refusedOnSaveAs && f.refusedOnSaveAs(d.bits)) {
                    EXPECT_EQ(written, 0);
                    EXPECT_FALSE(std::filesystem::exists(path));
                    continue;
                }
                EXPECT_EQ(written, 1);
                if (written != 1)
                    continue;
                CDibImage back;
                back.document = kDocument; // the TIFF reader files extra samples with the document
                const int loaded = back.LoadFile(path, static_cast<std::uint16_t>(FindImageFileType(path)));
                EXPECT_EQ(loaded, 1) << "written, but refused on reading";
                if (loaded != 1)
                    continue;
                EXPECT_EQ(back.width, kWalkWidth);
                EXPECT_EQ(back.height, kWalkHeight);
                if (back.width != kWalkWidth || back.height != kWalkHeight)
                    continue;

                if (f.independentDecoder) {
                    const Rgb reference = ParsePpm(
                        testsupport::CommandOutput(std::string(f.independentDecoder) + " " + Quoted(path) + " 2>/dev/null"));
                    ASSERT_EQ(reference.width, kWalkWidth);
                    // The picture as it is shown: see-through pixels over white.
                    auto shown = [&](int x, int y, int shift) {
                        const int a = d.alpha ? image.GetAlpha(x, y) : 255;
                        return (Channel(ColourAt(image, x, y), shift) * a + 255 * (255 - a)) / 255;
                    };
                    int worst = 0;
                    double sum = 0;
                    for (int y = 0; y < kWalkHeight; ++y)
                        for (int x = 0; x < kWalkWidth; ++x)
                            for (int shift : { 0, 8, 16 }) {
                                const int channel = shift / 8;
                                const int expected = reference.rgb[(std::size_t(y) * kWalkWidth + x) * 3 + channel];
                                worst = std::max(worst, std::abs(Channel(ColourAt(back, x, y), shift) - expected));
                                sum += std::abs(Channel(ColourAt(back, x, y), shift) - shown(x, y, shift));
                            }
                    EXPECT_LE(worst, 3) << "read otherwise than the file holds";
                    EXPECT_LT(sum / (3.0 * kWalkWidth * kWalkHeight), 40.0) << "not the picture that was saved";
                    continue;
                }

                // A true-colour picture reduced to a palette, by the format or to the photo's source
                // depth, keeps each channel within the reduction's rounding.
                const int tolerance = d.bits != 24   ? 0
                    : keepingSource && d.sourceDepth ? kReducedToSource
                                                     : f.reducedFromTrueColour;
                int wrong = 0, worst = 0;
                for (int y = 0; y < kWalkHeight; ++y)
                    for (int x = 0; x < kWalkWidth; ++x) {
                        const int a = d.alpha ? image.GetAlpha(x, y) : 255;
                        if ((a != 255 && f.alpha == kFlattened) || a == 0)
                            continue; // flattened onto the matte, or no colour to keep
                        const COLORREF expected = ColourAt(image, x, y);
                        for (int shift : { 0, 8, 16 }) {
                            int want = Channel(expected, shift);
                            if (f.alpha == kPremultiplied && a != 255)
                                want = std::min(255, (want * a / 255) * 255 / a);
                            const int diff = std::abs(Channel(ColourAt(back, x, y), shift) - want);
                            worst = std::max(worst, diff);
                            wrong += diff > tolerance;
                        }
                    }
                EXPECT_EQ(wrong, 0) << "channels off by more than " << tolerance << ", by up to " << worst;
                if (d.alpha && f.alpha != kFlattened) {
                    EXPECT_TRUE(back.alpha != nullptr) << "the alpha plane was not kept";
                    if (!back.alpha)
                        continue;
                    int alphaWrong = 0;
                    for (int y = 0; y < kWalkHeight; ++y)
                        for (int x = 0; x < kWalkWidth; ++x)
                            alphaWrong += back.GetAlpha(x, y) != image.GetAlpha(x, y);
                    EXPECT_EQ(alphaWrong, 0);
                }
            }
    FreeFileTypeTables();
}
