// Each document's convert-and-optimize settings and colour table: the set-up every document
// gets, the profile, the bit depth rules, script files and undo steps.
#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/SaveImage.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorTable.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/Sprite.h"
#include "engine/res/resource.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/command_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine {
namespace {

using OptimizeTest = enginetest::EngineFixture;

// A document built as the entry point builds one around a photo: the request names a DIB,
// every other field of it is 0.
CImageDoc* BuildAroundPhoto(int width, int height)
{
    EngineSettings& settings = GetEngineSettings();
    // Source 99 makes the new document take the picture in `newDocumentDib`. The test does not
    // free that handle afterwards.
    settings.newDocumentSource = 99;
    settings.newDocumentDib = CreateEmptyDib(width, height, 24);
    // The settings are shared, so fields left over from elsewhere are zeroed by hand. Type 0 is
    // what later makes the output format the document's own kind.
    settings.imageFileType = 0;
    settings.transparencyFlag = 0;
    settings.transparentColor = 0;
    settings.resolution = 0;
    settings.sourceFileSize = 0;
    // Works only after StartEngine, as the application object creates the document. Callers check
    // the result for null.
    return TheEngineApp()->NewImageDocument();
}

// Makes sure the folder exists but does not create the file, which is why a name such as
// `missing.opt` can serve as a file that is not there. The folder is shared by the tests of this
// process, so each needs its own file names.
std::string TempPath(const std::string& name)
{
    auto folder = std::filesystem::temp_directory_path() / ("optimize_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

TEST_F(OptimizeTest, DocumentBuiltAroundAPhotoCarriesTheNewDocumentSettings)
{
    ASSERT_TRUE(StartEngine());
    // Profile values reach every member but those the new document sets itself.
    platform::WriteProfileInt(kOptimizeSection, "lossy", 40);
    platform::WriteProfileInt(kOptimizeSection, "num color", 4);
    platform::WriteProfileInt(kOptimizeSection, "palette type", 0);
    platform::WriteProfileInt(kOptimizeSection, "format", 0);
    platform::WriteProfileInt(kOptimizeSection, "trans", 1);
    platform::WriteProfileInt(kOptimizeSection, "interlace", 1);
    platform::WriteProfileInt(kOptimizeSection, "trans color", 0x123456);
    platform::WriteProfileInt(kOptimizeSection, "index", 1);
    platform::WriteProfileString(kOptimizeSection, "mask", "copy %n of %f");

    CImageDoc* doc = BuildAroundPhoto(5, 4);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->optimize, nullptr);
    ASSERT_NE(doc->colorTable, nullptr);
    const OptimizeSettings& o = *doc->optimize;
    EXPECT_EQ(o.document, doc);
    EXPECT_EQ(doc->colorTable->document, doc);
    // The profile said 0, but a document with file type 0 sets its own kind. Palette type,
    // transparency, interlace and matte colour are likewise decided by the new document and not by
    // the stored values.
    EXPECT_EQ(o.format, kOptimizeOwnKind);
    EXPECT_EQ(o.paletteType, kPaletteOptimized);
    EXPECT_EQ(o.transparency, 0);
    EXPECT_EQ(o.interlace, 0);
    EXPECT_EQ(o.matteColor, 0);
    EXPECT_FALSE(o.customPalette);
    EXPECT_EQ(o.quality, 40);
    EXPECT_EQ(o.colorCountChoice, 4);
    // The count follows from the stored choice as a power of two: choice 4 gives 2^4 = 16, and
    // choice 3 gives 8 in a later test. Choice 0 stands for 256.
    EXPECT_EQ(o.colorCount, 16);
    EXPECT_EQ(o.indexMode, 1);
    // 16 colours in index mode need 4 bits.
    EXPECT_EQ(o.bitDepth, 4);
    EXPECT_EQ(o.namingMask, "copy %n of %f");
    EXPECT_EQ(doc->GetTransparentColor(), 0u);
    // Nothing is written back.
    EXPECT_EQ(platform::GetProfileInt(kOptimizeSection, "format", 99), 0);
}

TEST_F(OptimizeTest, EmptyProfileGivesTheDefaultsAndBadValuesAreRefused)
{
    // What the constructor alone sets. Format -1 and an empty mask mark settings that neither a
    // profile nor a document has filled in.
    OptimizeSettings fresh;
    EXPECT_EQ(fresh.quality, 75);
    EXPECT_EQ(fresh.format, -1);
    EXPECT_EQ(fresh.paletteType, kPaletteOptimized);
    EXPECT_EQ(fresh.colorCount, 256);
    EXPECT_EQ(fresh.namingMask, "");

    OptimizeSettings o;
    // Loading from an empty profile is not the same as a fresh object: it brings the format to PNG
    // and supplies a naming mask and a white matte.
    o.LoadProfileSettings();
    EXPECT_EQ(o.quality, 75);
    EXPECT_EQ(o.format, kOptimizePng);
    EXPECT_EQ(o.namingMask, "%f (%n)");
    EXPECT_EQ(o.matteColor, 0xFFFFFF);
    EXPECT_EQ(o.colorCount, 256);

    // Text where a number belongs, then numbers outside their ranges. Each of these fields ends at
    // its default and not at the nearest allowed value: format 12 becomes PNG and not the last
    // format.
    platform::WriteProfileString(kOptimizeSection, "lossy", "high");
    platform::WriteProfileInt(kOptimizeSection, "format", 12);
    platform::WriteProfileInt(kOptimizeSection, "num color", 9);
    platform::WriteProfileInt(kOptimizeSection, "force", -2);
    platform::WriteProfileInt(kOptimizeSection, "trans color", -1);
    o.LoadProfileSettings();
    EXPECT_EQ(o.quality, 75);
    EXPECT_EQ(o.format, kOptimizePng);
    EXPECT_EQ(o.colorCountChoice, 0);
    EXPECT_EQ(o.addColors, 0);
    EXPECT_EQ(o.matteColor, -1); // no matte colour stays none

    // What is saved loads back.
    o.quality = 12, o.format = kOptimizeGif, o.colorCountChoice = 3, o.matteColor = 0x00FF00, o.namingMask = "m";
    // The choice was set to 3 while `colorCount` was left at 256. The 8 read back below shows that
    // loading works the count out from the choice.
    o.SaveProfileSettings();
    OptimizeSettings back;
    back.LoadProfileSettings();
    EXPECT_EQ(back.quality, 12);
    EXPECT_EQ(back.format, kOptimizeGif);
    EXPECT_EQ(back.colorCount, 8);
    EXPECT_EQ(back.matteColor, 0x00FF00);
    EXPECT_EQ(back.namingMask, "m");
}

TEST_F(OptimizeTest, SourceFormatFollowsTheFileType)
{
    struct Case {
        ImageFileType type;
        std::int32_t format;
    };
    // The types without an output format of their own, 0 among them, fall back to the own kind.
    for (Case c : { Case { 203, kOptimizeJpg }, { 209, kOptimizePng }, { 202, kOptimizeGif }, { 201, kOptimizeBmp },
             { 208, kOptimizeTiff }, { 205, kOptimizePcx }, { 207, kOptimizeTga }, { 204, kOptimizeOwnKind },
             { 200, kOptimizeOwnKind }, { 0, kOptimizeOwnKind } }) {
        OptimizeSettings o;
        // Both flags go in as 1, so a 0 found in transparency or progressive afterwards is the
        // decision of SetSourceFormat for that type.
        o.SetSourceFormat(nullptr, c.type, 1, 1, 0xABCDEF);
        EXPECT_EQ(o.format, c.format) << c.type;
        EXPECT_EQ(o.interlace, 1);
        EXPECT_EQ(o.matteColor, 0xABCDEF);
        // Only PNG, GIF and TIFF keep transparency; only JPEG takes progressive from interlace.
        bool keeps = c.format == kOptimizePng || c.format == kOptimizeGif || c.format == kOptimizeTiff;
        EXPECT_EQ(o.transparency, keeps ? 1 : 0) << c.type;
        EXPECT_EQ(o.progressive, c.type == 203 ? 1 : 0) << c.type;
    }
    // A palette makes the custom palette; without one it is the adaptive palette again.
    platform::LOGPALETTE palette {};
    palette.palVersion = 0x300;
    palette.palNumEntries = 3;
    // Only the last of the three entries carries a colour, which checks the copy up to its end.
    palette.palPalEntry[2] = { 9, 8, 7, 0 };
    OptimizeSettings o;
    o.SetSourceFormat(&palette, 202, 0, 0, 0);
    EXPECT_EQ(o.paletteType, kPaletteCustom);
    ASSERT_TRUE(o.customPalette);
    EXPECT_EQ(o.customPalette->palNumEntries, 3);
    EXPECT_EQ(o.customPalette->palPalEntry[2].peRed, 9);
    // The first entry past the count reads as zero in the stored copy.
    EXPECT_EQ(o.customPalette->palPalEntry[3].peRed, 0);
    // The same object is used again, so this tests the way back from a custom palette and not the
    // initial state.
    o.SetSourceFormat(nullptr, 202, 0, 0, 0);
    EXPECT_EQ(o.paletteType, kPaletteOptimized);
}

TEST(OptimizeBitDepth, FollowsFormatIndexModeAndColourCount)
{
    struct Case {
        std::int32_t format, indexMode, colorCount, depth;
    };
    // The depths in use are 1, 4, 8 and 24, so 3 colours take 4 bits although 2 would hold them. A
    // count of 1 gives 8 and not 1. Index mode off, or a format without a palette such as JPEG,
    // gives 24 whatever the count.
    for (Case c : { Case { kOptimizeGif, 1, 256, 8 }, { kOptimizeGif, 1, 12, 4 }, { kOptimizeGif, 1, 3, 4 },
             { kOptimizeGif, 1, 2, 1 }, { kOptimizeGif, 1, 1, 8 }, { kOptimizeGif, 0, 2, 24 },
             { kOptimizeJpg, 1, 2, 24 }, { kOptimizeBmp, 1, 16, 4 } }) {
        OptimizeSettings o;
        o.format = c.format, o.indexMode = c.indexMode, o.colorCount = c.colorCount;
        // Both flags start at 1 so that the update can be seen to clear them. Dithering goes at 24
        // bits, where no palette is left to dither to, and transparency goes for the formats that
        // cannot keep it, here JPEG and BMP.
        o.dithering = 1;
        o.transparency = 1;
        o.UpdateBitDepth();
        EXPECT_EQ(o.bitDepth, c.depth) << c.format << " " << c.indexMode << " " << c.colorCount;
        EXPECT_EQ(o.dithering, c.depth == 24 ? 0 : 1);
        EXPECT_EQ(o.transparency, c.format == kOptimizeGif ? 1 : 0);
    }
}

TEST_F(OptimizeTest, ScriptsHaveTheirSizesAndLoadBack)
{
    OptimizeSettings o;
    o.namingMask.clear();
    // The smallest script: three lengths of 4 bytes for palette, path and mask, then twelve
    // numbers of 4 bytes, 12 + 48 = 60.
    EXPECT_EQ(o.ScriptBytes().size(), 60u);
    o.paletteFile = "/data/Color Tables/warm.pal";
    o.namingMask = "%f-%n";
    platform::LOGPALETTE palette {};
    palette.palVersion = 0x300;
    palette.palNumEntries = 2;
    palette.palPalEntry[1] = { 1, 2, 3, 0 };
    ASSERT_TRUE(o.SetCustomPalette(palette));
    o.quality = 33, o.format = kOptimizeGif, o.indexMode = 1, o.colorCountChoice = 1, o.matteColor = -1;
    o.paletteType = 6, o.dithering = 1, o.transparency = 1, o.interlace = 1, o.addColors = 3, o.progressive = 1;
    const std::string bytes = o.ScriptBytes();
    // The 60 bytes from above plus a palette block of 1032, then the two strings.
    EXPECT_EQ(bytes.size(), 1092u + o.paletteFile.size() + o.namingMask.size());
    // The numbers stand little-endian after the strings, in the file's order.
    const std::size_t numbers = 1092 + o.paletteFile.size() + o.namingMask.size() - 48;
    std::int32_t quality = 0;
    std::memcpy(&quality, bytes.data() + numbers + 4, 4);
    EXPECT_EQ(quality, 33);

    const std::string path = TempPath("settings.opt");
    ASSERT_TRUE(o.WriteScript(path));
    OptimizeSettings back;
    // A GIF in index mode with 2 colours has 1 bit, the depth expected after reading.
    back.colorCount = 2;
    ASSERT_TRUE(back.ReadScript(path));
    // Writing the settings out again compares all the fields a script carries in one step.
    EXPECT_EQ(back.ScriptBytes(), bytes);
    EXPECT_EQ(back.bitDepth, 1); // the depth follows what was read
    EXPECT_TRUE(messages_.empty());

    // A script without a palette leaves the custom palette in place.
    OptimizeSettings plain;
    // The script of fresh settings has a palette length of 0. Its other values are taken over, so
    // quality goes from 33 back to 75 while the palette stays.
    ASSERT_TRUE(back.TakeScriptBytes(plain.ScriptBytes()));
    ASSERT_TRUE(back.customPalette);
    EXPECT_EQ(back.customPalette->palPalEntry[1].peBlue, 3);
    EXPECT_EQ(back.quality, 75);
}

TEST_F(OptimizeTest, CraftedScriptsAreRefusedWhole)
{
    OptimizeSettings good;
    good.namingMask = "ab";
    const std::string sound = good.ScriptBytes();
    // Overwrites four bytes in a copy of the sound script, so each case differs from an accepted
    // one in a single number.
    auto withNumber = [&](std::size_t at, std::int32_t value) {
        std::string s = sound;
        std::memcpy(s.data() + at, &value, 4);
        return s;
    };
    // With no palette, no path and the two letters `ab` the numbers start at 14, which puts
    // quality at 18 and format at 38.
    const std::size_t numbers = 4 + 4 + 4 + 2; // palette length, path length, mask length and text
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The sound script has 62 bytes. The length cases therefore point past its end or below zero,
    // and the first ones miss the exact size by one byte either way. The rest break the range of
    // one number each; for the matte colour, -1 would be allowed but a value above 24 bits is not.
    const Case cases[] = {
        { "empty", "" },
        { "cut short", sound.substr(0, sound.size() - 1) },
        { "one byte more", sound + "x" },
        { "palette length neither 0 nor 1032", withNumber(0, 16) },
        { "negative path length", withNumber(4, -1) },
        { "path longer than the file", withNumber(4, 1 << 20) },
        { "mask length past the end", withNumber(8, 200) },
        { "quality above 100", withNumber(numbers + 4, 101) },
        { "colour count choice 9", withNumber(numbers + 8, 9) },
        { "negative palette type", withNumber(numbers + 12, -1) },
        { "dithering 2", withNumber(numbers + 16, 2) },
        { "format 8", withNumber(numbers + 24, 8) },
        { "matte colour with high bits", withNumber(numbers + 40, 0x01000000) },
        { "add colours 4", withNumber(numbers, 4) },
    };
    for (const Case& c : cases) {
        OptimizeSettings o;
        // Marks set before the call. They must survive each refusal, so a script has to be checked
        // to its end before the first field is assigned.
        o.quality = 9;
        o.namingMask = "keep";
        EXPECT_FALSE(o.TakeScriptBytes(c.bytes)) << c.what;
        EXPECT_EQ(o.quality, 9) << c.what;
        EXPECT_EQ(o.namingMask, "keep") << c.what;
    }
    // A palette block must be a palette record.
    OptimizeSettings withPalette;
    platform::LOGPALETTE palette {};
    palette.palVersion = 0x300;
    withPalette.SetCustomPalette(palette);
    std::string block = withPalette.ScriptBytes();
    // The palette block starts behind its 4 byte length, with two bytes of version and then two of
    // count. 0x0101 is 257, one more than a palette can hold.
    block[4 + 2] = 0x01, block[4 + 3] = 0x01; // 257 entries
    OptimizeSettings o;
    EXPECT_FALSE(o.TakeScriptBytes(block));
    EXPECT_FALSE(o.customPalette);

    // Files: a missing one and a huge one, each with its message.
    OptimizeSettings reader;
    EXPECT_FALSE(reader.ReadScript(TempPath("missing.opt")));
    const std::string big = TempPath("big.opt");
    // A file of 20000 bytes is far larger than a script with short strings needs.
    std::ofstream(big, std::ios::binary) << std::string(20000, '\0');
    EXPECT_FALSE(reader.ReadScript(big));
    // Exactly two messages: ReadScript reports its failures, while the refusals of TakeScriptBytes
    // above stayed silent.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "Unable to open file for reading");
    EXPECT_EQ(messages_[1], "Error during reading");
}

TEST_F(OptimizeTest, DocumentFileOrderRoundTripsAndRefusesUnsoundValues)
{
    OptimizeSettings o;
    o.quality = 61, o.format = kOptimizeTiff, o.matteColor = -1, o.bitDepth = 8, o.namingMask = "n%n";
    o.paletteFile = "warm.pal";
    o.colorCountChoice = 3;
    platform::LOGPALETTE palette {};
    palette.palVersion = 0x300;
    palette.palNumEntries = 1;
    palette.palPalEntry[0] = { 4, 5, 6, 0 };
    o.SetCustomPalette(palette);
    std::vector<std::uint8_t> bytes;
    {
        // The inner block ends the archive before the bytes are looked at.
        platform::CArchive out(bytes);
        o.Serialize(out);
    }
    // 13 numbers, the palette length and block, then two strings with one-byte lengths.
    ASSERT_EQ(bytes.size(), 13 * 4 + 4 + 1032 + 1 + 8 + 1 + 3);
    std::int32_t first = 0, depth = 0;
    // Quality is the first number and the bit depth the thirteenth and last, at offset 48. This
    // order differs from that of a script, where quality comes second.
    std::memcpy(&first, bytes.data(), 4);
    std::memcpy(&depth, bytes.data() + 12 * 4, 4);
    EXPECT_EQ(first, 61);
    EXPECT_EQ(depth, 8);

    OptimizeSettings back;
    platform::CArchive in(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    back.Serialize(in);
    EXPECT_EQ(back.ScriptBytes(), o.ScriptBytes());
    EXPECT_EQ(back.bitDepth, 8);
    // Choice 3 was written while the count was left at 256, so the 8 is derived on reading.
    EXPECT_EQ(back.colorCount, 8) << "the count the colour list shows";

    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    // The offsets follow from the layout: format is the fifth number at 16, the depth stands at 48
    // and the palette length right behind the numbers at 52. A depth of 16 is refused because it
    // is none of 1, 4, 8 and 24, and a length of 12 because a palette block has 1032 bytes or is
    // absent.
    for (Case c : { Case { "quality", 0, 300 }, { "format", 16, -3 }, { "format 8", 16, 8 }, { "bit depth", 48, 16 },
             { "palette length", 52, 12 } }) {
        std::vector<std::uint8_t> bad = bytes;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        OptimizeSettings target;
        target.quality = 5;
        platform::CArchive badIn(std::span<const std::uint8_t>(bad.data(), bad.size()));
        EXPECT_THROW(target.Serialize(badIn), platform::ArchiveException) << c.what;
        // The object has to be unchanged after the exception, even when the bad value comes late
        // in the data, so values are taken over only once all have passed.
        EXPECT_EQ(target.quality, 5) << c.what;
    }
    // The palette block starts at 56, so a cut at 100 leaves 44 of its 1032 bytes. No half read
    // palette may remain.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 100);
    platform::CArchive cutIn(std::span<const std::uint8_t>(cut.data(), cut.size()));
    OptimizeSettings target;
    EXPECT_THROW(target.Serialize(cutIn), platform::ArchiveException);
    EXPECT_FALSE(target.customPalette);
}

TEST_F(OptimizeTest, UndoAndRedoSwapTheSettings)
{
    GetEngineSettings().undoMode = 0; // unlimited steps
    CImageDoc doc;
    doc.optimize->quality = 10;
    doc.optimize->namingMask = "before";
    // The snapshot holds the state before the change, so it must be pushed before quality and mask
    // are altered.
    doc.optimize->PushUndoSnapshot(res::IDS_UNDO_OPTIMIZE);
    doc.optimize->quality = 90;
    doc.optimize->namingMask = "after";
    ASSERT_TRUE(doc.CanUndo());
    EXPECT_EQ(doc.GetUndoText(), "Optimize");
    // Undo exchanges the present settings with the stored ones, which is what lets Redo bring back
    // 90 and `after`.
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc.optimize->quality, 10);
    EXPECT_EQ(doc.optimize->namingMask, "before");
    doc.Redo();
    EXPECT_EQ(doc.optimize->quality, 90);
    EXPECT_EQ(doc.optimize->namingMask, "after");

    // While the document records nothing, the snapshot is freed at once.
    const std::size_t steps = doc.undoRecords().size();
    // With recording off the push must leave the number of undo steps as it was.
    doc.recording = false;
    doc.optimize->PushUndoSnapshot(res::IDS_UNDO_OPTIMIZE);
    doc.recording = true;
    EXPECT_EQ(doc.undoRecords().size(), steps);
    // The settings are shared, so the undo mode is set back for the tests that follow.
    GetEngineSettings().undoMode = 1;
}

TEST(OptimizeMatte, AddsTheColourOrGivesUpTheLastEntry)
{
    platform::LOGPALETTE palette {};
    palette.palNumEntries = 100;
    // The third argument is the largest count allowed. 100 is below 256, so the colour is appended
    // at index 100.
    AddMatteColorToPalette(nullptr, platform::RGB(1, 2, 3), 256, &palette);
    EXPECT_EQ(palette.palNumEntries, 101);
    EXPECT_EQ(palette.palPalEntry[100].peBlue, 3);
    AddMatteColorToPalette(nullptr, platform::RGB(1, 2, 3), 256, &palette); // present: nothing
    EXPECT_EQ(palette.palNumEntries, 101);

    platform::LOGPALETTE full {};
    full.palNumEntries = 16;
    // -1 stands for no matte colour and is treated as white. The palette already has the 16
    // entries allowed, so its last one is overwritten and the count stays.
    AddMatteColorToPalette(nullptr, static_cast<platform::COLORREF>(-1), 16, &full);
    EXPECT_EQ(full.palNumEntries, 16);
    EXPECT_EQ(full.palPalEntry[15].peRed, 255); // white took the last place
    EXPECT_EQ(full.palPalEntry[15].peGreen, 255);

    // With a half-transparent image, blended colours follow the matte colour.
    CImageDoc doc;
    // The image goes to the layer and the layer to the document, so the test frees neither.
    auto* image = new CDibImage;
    image->Create(2, 1, 24);
    image->CreateAlpha(255);
    image->SetPixel(0, 0, platform::RGB(200, 0, 0));
    // Alpha 51 of 255 is one fifth, so the pixel blends with the matte. The second pixel stays
    // opaque and adds no entry, which leaves the matte colour and one blend.
    image->SetAlpha(0, 0, 51);
    doc.AddLayer(CreateLayer(image, "Background", 100, 0, &doc), -1);
    platform::LOGPALETTE blended {};
    AddMatteColorToPalette(&doc, platform::RGB(0, 0, 255), 256, &blended);
    ASSERT_EQ(blended.palNumEntries, 2);
    // One fifth of red 200 is 40, and the remaining four fifths of the blue matte give 204.
    EXPECT_EQ(blended.palPalEntry[1].peRed, 200 * 51 / 255);
    EXPECT_EQ(blended.palPalEntry[1].peBlue, 255 * 204 / 255);
}

TEST_F(OptimizeTest, ThumbnailsOfEveryLayerAreMarkedForRebuilding)
{
    ASSERT_TRUE(StartEngine());
    CImageDoc* doc = BuildAroundPhoto(40, 30);
    ASSERT_NE(doc, nullptr);
    // A second layer makes sure that the loop over all layers is tested and not only the active
    // one.
    doc->AddLayer(CreateLayer(NewLayerImage(40, 30, 24, false).release(), doc->MakeNewLayerName(), 100, 0, doc), -1);
    for (CSprite* layer : doc->layers.layers) {
        // Asking for a thumbnail fills the cache of the layer's image. Without this step the later
        // null check would hold trivially.
        ASSERT_NE(layer->GetThumbnail(8, 6), nullptr);
        EXPECT_NE(layer->GetImage()->previewCache, nullptr);
    }
    InvalidateLayerThumbnails(doc);
    for (CSprite* layer : doc->layers.layers)
        EXPECT_EQ(layer->GetImage()->previewCache, nullptr);
    // A null document has to be accepted.
    InvalidateLayerThumbnails(nullptr);
}

TEST_F(OptimizeTest, ColourTableHandsItsColoursToTheDocument)
{
    CImageDoc doc;
    // A reference into the shared settings, from which LoadPalette takes its colours.
    platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
    master = {};
    master.palVersion = 0x300;
    master.palNumEntries = 100;
    // Red equals the index, so after entries are inserted or removed it still tells where each one
    // came from.
    for (int i = 0; i < 100; ++i)
        master.palPalEntry[i] = { static_cast<std::uint8_t>(i), 0, 0, 0 };
    CColorTable& table = *doc.colorTable;
    table.LoadPalette();
    EXPECT_EQ(table.entryCount, 100u);
    EXPECT_EQ(table.currentEntry, -1);

    // "More >" offers the reductions below the count.
    auto commands = [&] {
        std::vector<unsigned> out;
        for (auto item : table.MoreMenuItems())
            out.push_back(item.command);
        return out;
    };
    // A 0 is a separator. With 100 entries, 10822 and 10823 are on offer; at 20 entries both are
    // gone together with their separator, so 10814 follows the first one directly.
    EXPECT_EQ(commands(),
        (std::vector<unsigned> {
            10813, 0, 10822, 10823, 0, 10814, 10815, 10816, 10817, 0, 38001, 38002, 0, 10808, 10809, 10810 }));
    table.TruncateEntries(20);
    EXPECT_EQ(commands().at(1), 0u);
    EXPECT_EQ(commands().at(2), 10814u);
    // Each edit of the table goes straight to the document's settings as its custom palette, with
    // no separate step to apply it.
    ASSERT_TRUE(doc.optimize->customPalette);
    EXPECT_EQ(doc.optimize->paletteType, kPaletteCustom);
    EXPECT_EQ(doc.optimize->customPalette->palNumEntries, 20);

    // Adding the foreground colour puts it in front, once.
    GetEngineSettings().foregroundColor = platform::RGB(7, 8, 9);
    table.AddForegroundColor();
    // The second call finds the colour already present, so the count goes from 20 to 21 only once.
    // The former first entry, with red 0, moves to index 1.
    table.AddForegroundColor();
    EXPECT_EQ(table.entryCount, 21u);
    EXPECT_EQ(table.entries[0].peBlue, 9);
    EXPECT_EQ(table.entries[1].peRed, 0);

    // Web: a web-safe selected entry goes, another one snaps.
    table.entries[2] = { 51, 102, 0, 0 };
    // Web-safe components are multiples of 51. 60 goes to 51, 100 to 102 and 240 to 255. The entry
    // before it, (51, 102, 0), already is web-safe and is removed, so the snapped one moves from
    // index 3 to 2 and 21 entries become 20.
    table.entries[3] = { 60, 100, 240, 0 };
    table.marks[2] = table.marks[3] = true;
    table.SnapMarkedToWebSafe();
    EXPECT_EQ(table.entryCount, 20u);
    EXPECT_EQ(table.entries[2].peRed, 51);
    EXPECT_EQ(table.entries[2].peGreen, 102);
    EXPECT_EQ(table.entries[2].peBlue, 255);
    EXPECT_EQ(doc.optimize->customPalette->palNumEntries, 20);

    table.SelectWebSafeColors(true);
    EXPECT_TRUE(table.marks[2]);
    EXPECT_FALSE(table.marks[0]);
    table.SelectAllColors();
    // The current entry becomes the last one of the 20.
    EXPECT_EQ(table.currentEntry, 19);
    table.SetForegroundFromEntry(2);
    EXPECT_EQ(GetEngineSettings().foregroundColor, platform::RGB(51, 102, 255));

    // Picks: the nearest entry joins the marks; an exact pick selects only its entry.
    table.DeselectAllColors();
    table.marks[0] = true;
    // No entry matches exactly. (51, 102, 255) at index 2 is nearest, and it joins the mark set on
    // entry 0 without clearing it.
    table.SelectColor(platform::RGB(50, 100, 250));
    EXPECT_EQ(table.currentEntry, 2);
    EXPECT_TRUE(table.marks[0]);
    EXPECT_TRUE(table.marks[2]);
    table.SelectExactColor(platform::RGB(7, 8, 9));
    EXPECT_EQ(table.currentEntry, 0);
    EXPECT_FALSE(table.marks[2]);
    // An exact pick without a match clears the marks too and leaves no current entry.
    table.SelectExactColor(platform::RGB(1, 1, 1));
    EXPECT_EQ(table.currentEntry, -1);
    EXPECT_FALSE(table.marks[0]);

    // Palette files: saved and loaded back; a missing file leaves the table alone.
    const std::string path = TempPath("table.pal");
    ASSERT_TRUE(table.SaveColorTable(path));
    table.SelectAllColors();
    // With all entries marked the table becomes empty, so the 20 found after loading can only come
    // from the file.
    table.DeleteMarkedColors();
    EXPECT_EQ(table.entryCount, 0u);
    EXPECT_EQ(table.LoadColorTable(path), PaletteFileStatus::Ok);
    EXPECT_EQ(table.entryCount, 20u);
    EXPECT_EQ(table.entries[2].peBlue, 255);
    EXPECT_EQ(table.LoadColorTable(TempPath("none.pal")), PaletteFileStatus::OpenFailed);
    EXPECT_EQ(table.entryCount, 20u);
}

TEST_F(OptimizeTest, SavingALayerImageTakesTheDocumentsQualityAndMatte)
{
    ASSERT_TRUE(StartEngine());
    CImageDoc* doc = BuildAroundPhoto(40, 30);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->activeLayer && doc->activeLayer->image);
    doc->optimize->quality = 30;
    doc->optimize->matteColor = 0x0000FF;
    const std::string path = TempPath("quality.jpg");
    // No quality is passed here. The image has to get the 30 from the settings of the document it
    // belongs to, which the services then confirm for the matte colour.
    ASSERT_EQ(doc->activeLayer->image->SaveFile(path, kSaveJpeg), 1);
    EXPECT_EQ(testsupport::CommandOutput("identify -format %Q '" + path + "'"), "30");
    DocumentSaveValues values = GetDocumentServices()->SaveValues(doc);
    EXPECT_EQ(values.transparentColor, 0x0000FFu);
    EXPECT_EQ(values.optimizeTransparentColor, 0x0000FFu);
    doc->optimize->matteColor = -1; // none: white
    EXPECT_EQ(GetDocumentServices()->SaveValues(doc).transparentColor, 0xFFFFFFu);
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// Looks only at the entries within the count and ignores their flags, so colours left in the
// unused tail do not count as present.
bool PaletteHas(const platform::LOGPALETTE& palette, platform::COLORREF colour)
{
    for (int i = 0; i < palette.palNumEntries; ++i) {
        const platform::PALETTEENTRY& e = palette.palPalEntry[i];
        if (platform::RGB(e.peRed, e.peGreen, e.peBlue) == colour)
            return true;
    }
    return false;
}

TEST_F(OptimizeTest, PaletteOfEachTypeGoesToTheMasterPalette)
{
    EngineSettings& settings = GetEngineSettings();
    // Keeps a full copy of the shared settings and puts it back on leaving the test, also when an
    // ASSERT returns early. `to` is declared before `saved`, so it is bound when the copy is made.
    // Declared ahead of the document, the object is destroyed after it.
    struct Restore {
        EngineSettings& to;
        EngineSettings saved = to;
        ~Restore() { to = saved; }
    } restore { settings };
    settings.newDocumentSource = 2;
    settings.backgroundColor = platform::RGB(10, 120, 230);
    settings.newCanvasWidth = 32, settings.newCanvasHeight = 16;
    CImageDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // A reference, so it shows the new palette after each build without being fetched again.
    const platform::LOGPALETTE& master = settings.masterPalette;
    // Sets the count first, as BuildPaletteByType reads it from the settings and takes only the
    // type as an argument.
    auto build = [&](int type, int count) {
        doc.optimize->colorCount = count;
        return doc.BuildPaletteByType(type);
    };
    // The standard palettes, the web cube cut to the count.
    ASSERT_TRUE(build(kPaletteHalftone, 4));
    // The standard palette has 16 entries even though 4 were asked for.
    EXPECT_EQ(master.palNumEntries, 16);
    ASSERT_TRUE(build(kPaletteUniform, 100));
    // The web cube has 6 * 6 * 6 = 216 colours, of which 100 remain.
    EXPECT_EQ(master.palNumEntries, 100);
    // A picture of one colour gives that colour; one of many an optimised palette of the count.
    ASSERT_TRUE(build(kPaletteOptimized, 256));
    ASSERT_EQ(master.palNumEntries, 1);
    EXPECT_TRUE(PaletteHas(master, platform::RGB(10, 120, 230)));
    CDibImage* image = doc.GetActiveImage();
    // Gives 512 different colours without overflow: red ends at 31 * 8 = 248 and green at 15 * 16
    // = 240.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            image->SetPixelRGB(x, y, platform::RGB(x * 8, y * 16, (x * y) & 255));
    ASSERT_TRUE(build(kPaletteOptimized, 50));
    EXPECT_GT(master.palNumEntries, 1);
    EXPECT_LE(master.palNumEntries, 50);
    // The stored palette, cut to the count.
    platform::LOGPALETTE stored {};
    stored.palVersion = 0x300;
    stored.palNumEntries = 100;
    for (int i = 0; i < 100; ++i)
        stored.palPalEntry[i] = { static_cast<std::uint8_t>(i), 1, 2, 0 };
    ASSERT_TRUE(doc.optimize->SetCustomPalette(stored));
    ASSERT_TRUE(build(kPaletteCustom, 40));
    ASSERT_EQ(master.palNumEntries, 40);
    // Red equals the index in the stored palette, so 39 in the last place shows that the first 40
    // entries were kept in order.
    EXPECT_EQ(master.palPalEntry[39].peRed, 39);
    EXPECT_TRUE(messages_.empty());
    // With alpha one entry is kept for the transparency colour, which the palette then holds.
    ASSERT_TRUE(image->CreateAlpha(255));
    doc.optimize->matteColor = static_cast<std::int32_t>(platform::RGB(1, 2, 3));
    ASSERT_TRUE(build(kPaletteUniform, 256));
    EXPECT_LE(master.palNumEntries, 255);
    // (1, 2, 3) is no colour of the web cube, so it can only be here because it was added.
    EXPECT_TRUE(PaletteHas(master, platform::RGB(1, 2, 3)));

    // A palette file that is not there, or none named, fails with the message.
    doc.optimize->paletteFile.clear();
    EXPECT_FALSE(build(kPaletteFromFile, 256));
    // A single message in the list also shows that the builds since the last check raised none.
    EXPECT_EQ(messages_, std::vector<std::string> { "Failed to create palette" });
}

} // namespace
} // namespace engine
