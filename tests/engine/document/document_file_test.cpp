// The engine's layered file: files built by an independent script open with their content,
// what the engine writes parses field by field and saves back byte for byte, every lying or cut
// file is refused with no document left open, and the document's named blocks and auto-save.
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/SaveFormats.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/tools.h"
#include "platform/saveformats.h"
#include "engine/res/resource.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "tests/crashers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/command_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

const std::string kInvalidFormat = "Invalid Image Quillory file format";
const std::string kOpenFailed = "Failed to open document.";

std::string Script()
{
    return (fs::path(TESS_TEST_DATA).parent_path() / "engine/document/vka_struct.py").string();
}

bool HavePython()
{
    static const bool have = testsupport::CommandOutput("python3 -c 'print(1)' 2>/dev/null") == "1\n";
    return have;
}

void WritePlain(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RunScript(const std::string& arguments)
{
    return testsupport::CommandOutput("python3 '" + Script() + "' " + arguments + " 2>&1");
}

// The script's pixel rule, for checking the pixels it wrote.
std::array<std::uint8_t, 3> ScriptPixel(int seed, int x, int y)
{
    return { std::uint8_t((x * 13 + y * 7 + seed) & 255), std::uint8_t((x * 5 + y * 11 + seed * 3) & 255),
        std::uint8_t((x * 17 + y * 3 + seed * 7) & 255) };
}
std::uint8_t ScriptAlpha(int seed, int x, int y) { return std::uint8_t((x * 29 + y * 23 + seed) & 255); }

class DocumentFileTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (!HavePython())
            GTEST_SKIP() << "python3 is not installed";
        folder_ = fs::temp_directory_path() / ("vka-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        ASSERT_TRUE(StartEngine());
        app_ = TheEngineApp();
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string Built(const std::string& command, const std::string& name, const std::string& fault = "")
    {
        const std::string path = (folder_ / name).string();
        const std::string output = RunScript(command + " '" + path + "' " + fault);
        EXPECT_EQ(output, "");
        return path;
    }
    std::size_t OpenCount() const { return app_->docTemplate()->GetDocumentCount(); }
    static std::string Bytes(const std::string& path) { return platform::ReadFileBytes(path).value_or(""); }

    fs::path folder_;
    CEngineApp* app_ = nullptr;
};

CSprite* LayerAt(CImageDoc* doc, int position)
{
    return *std::next(doc->layers.layers.begin(), position);
}

TEST_F(DocumentFileTest, ScriptBuiltFileOpensWithItsContentAndSavesBackByteForByte)
{
    // A document path of 255 characters or more takes the string's longer length prefix.
    const fs::path deep = folder_ / std::string(100, 'd') / std::string(100, 'e');
    fs::create_directories(deep);
    const std::string path = Built("build", (deep / (std::string(90, 'f') + ".vka")).lexically_relative(folder_).string());
    ASSERT_GE(path.size(), 255u);
    const std::string written = Bytes(path);
    ASSERT_FALSE(written.empty());

    CImageDoc* doc = app_->OpenImageFile(path, 200);
    ASSERT_NE(doc, nullptr) << testing::PrintToString(messages_);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(doc->fileVersion, 4);
    EXPECT_EQ(doc->canvasWidth, 8);
    EXPECT_EQ(doc->canvasHeight, 6);
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->webName, "web" + path);
    EXPECT_EQ(doc->fileSize, 1234);
    EXPECT_EQ(doc->formatParameter, 7);
    EXPECT_EQ(doc->resolutionX, 150);
    EXPECT_FALSE(doc->IsModified());

    ASSERT_EQ(doc->layers.layers.size(), 4u);
    const char* names[] = { "Floating", "Caption", "Texture", "Background" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(LayerAt(doc, i)->name, names[i]);
    CSprite* floating = LayerAt(doc, 0);
    CSprite* texture = LayerAt(doc, 2);
    EXPECT_EQ(doc->floatingLayer, floating);
    EXPECT_EQ(floating->base, texture->image);
    EXPECT_EQ(doc->activeLayer, LayerAt(doc, 1));
    EXPECT_EQ(texture->GetPosition().x, 2);
    EXPECT_EQ(texture->GetPosition().y, 1);
    EXPECT_EQ(texture->opacity, 70);
    EXPECT_EQ(texture->paintMode, 3);
    EXPECT_EQ(floating->GetPosition().x, 4);
    EXPECT_EQ(LayerAt(doc, 1)->text, "Hello");
    ASSERT_NE(LayerAt(doc, 1)->textImage, nullptr);

    struct PixelCase {
        int layer, seed, x, y;
    };
    for (const PixelCase& c : { PixelCase { 3, 1, 0, 0 }, PixelCase { 3, 1, 7, 5 }, PixelCase { 2, 2, 4, 3 },
             PixelCase { 0, 4, 2, 1 } }) {
        CDibImage* image = LayerAt(doc, c.layer)->image;
        const std::uint8_t* p = image->GetPixelAddress(c.x, c.y);
        ASSERT_NE(p, nullptr);
        const auto expected = ScriptPixel(c.seed, c.x, c.y);
        EXPECT_EQ(std::vector<int>(p, p + 3), std::vector<int>(expected.begin(), expected.end()))
            << "layer " << c.layer << " at " << c.x << "," << c.y;
        if (image->alpha)
            EXPECT_EQ(image->alpha[c.y * image->width + c.x], ScriptAlpha(c.seed, c.x, c.y));
    }

    ASSERT_NE(doc->selection, nullptr);
    EXPECT_EQ(*doc->selection->mask->GetPixelAddress(2, 2), 255);
    EXPECT_EQ(*doc->selection->mask->GetPixelAddress(0, 0), 0);
    ASSERT_EQ(doc->savedChannels.size(), 1u);
    EXPECT_STREQ(doc->savedChannels[0]->name, "Alpha 1");
    EXPECT_EQ(*doc->savedChannels[0]->mask->GetPixelAddress(3, 2), 92);
    EXPECT_EQ(doc->savedChannels[0]->mask->document, doc);

    int size = 0;
    const std::uint8_t* comment = doc->FindDataBlock("Comment", &size);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(comment)), "Made by the struct script");
    ASSERT_NE(doc->pathRecord, nullptr);
    ASSERT_EQ(doc->pathRecord->points.size(), 3u);
    EXPECT_EQ(doc->pathRecord->closed, 1);
    EXPECT_EQ(doc->pathRecord->state, 4);
    EXPECT_EQ(doc->pathRecord->points[2].type, 3);
    EXPECT_EQ(doc->pathRecord->points[0].y, 2.25);

    // Save, open, save: the engine writes what the script wrote, byte for byte.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(Bytes(path), written);
    ASSERT_TRUE(app_->CloseDocument(doc));
    doc = app_->OpenImageFile(path, 200);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(Bytes(path), written);
    EXPECT_NE(RunScript("parse '" + path + "'").find("\nend "), std::string::npos);
}

// A layer's opacity is a percentage: a file that says more or less opens with the nearest one,
// so that no composite weighs the layer past full or below none.
TEST_F(DocumentFileTest, AnOpacityBeyondAPercentageOpensAsTheNearestOne)
{
    const struct {
        const char* fault;
        int opacity;
    } rows[] = { { "opacity300", 100 }, { "opacity-40", 0 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        const std::string path = Built("build", std::string(row.fault) + ".vka", row.fault);
        CImageDoc* doc = app_->OpenImageFile(path, 200);
        ASSERT_NE(doc, nullptr) << testing::PrintToString(messages_);
        ASSERT_EQ(LayerAt(doc, 2)->name, "Texture");
        EXPECT_EQ(LayerAt(doc, 2)->opacity, row.opacity);
        ASSERT_TRUE(app_->CloseDocument(doc));
    }
}

TEST_F(DocumentFileTest, WhatTheEngineWritesParsesFieldByField)
{
    EngineSettings& settings = GetEngineSettings();
    settings.newCanvasWidth = 30;
    settings.newCanvasHeight = 20;
    settings.newDocumentSource = 2;
    CImageDoc* doc = app_->NewImageDocument();
    ASSERT_NE(doc, nullptr);
    doc->AddDataBlock(platform::NewMetadataBlock("Notes", 3, "abc", 3));
    doc->savedChannels.push_back(NewChannel(30, 20, "Kept", 60, nullptr, doc));
    doc->pathRecord = std::make_unique<PathRecord>();
    doc->pathRecord->points = { { 1, 0.5, 1.0 }, { 2, 10.0, 12.5 } };
    const std::string path = (folder_ / "engine.vka").string();
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->fileSize, static_cast<std::int32_t>(fs::file_size(path)));

    const std::string parsed = RunScript("parse '" + path + "'");
    for (const char* line : { "marker 11570\n", "canvas 30 20\n", "active 0\n", "layers 1\n",
             "layer0 image 30x20x24 palette 0 alpha 0 offset 0 0 role 0 depth 24\n", "layer0 name 'Background'\n",
             "selection channel 'Selection' opacity 127", "channels 1\n", "channel0 channel 'Kept' opacity 60",
             // A new document carries the default comment before the blocks added to it.
             "blocks 2\n",
             "block0 'comment\\x00' length 8 flags 1 data 43726561746564207769746820496d616765205175696c6c6f727900\n",
             "block1 'Notes\\x00' length 6 flags 3 data 616263\n",
             "path kind 1 closed 0 state 0 reserved 0 points 2\n", "point1 2 10.0 12.5\n", "base -1\n", "\nend " })
        EXPECT_NE(parsed.find(line), std::string::npos) << line << "\n" << parsed;
}

// A path point two thousand million pixels out is of no use to any canvas: the file is refused.
TEST_F(DocumentFileTest, APathPointFarBeyondAnyCanvasRefusesTheFile)
{
    EngineSettings& settings = GetEngineSettings();
    settings.newCanvasWidth = 30;
    settings.newCanvasHeight = 20;
    settings.newDocumentSource = 2;
    const std::string path = (folder_ / "far.vka").string();
    for (const double x : { 130000.0, 2000000000.0 }) {
        SCOPED_TRACE(x);
        CImageDoc* doc = app_->NewImageDocument();
        ASSERT_NE(doc, nullptr);
        doc->pathRecord = std::make_unique<PathRecord>();
        doc->pathRecord->points = { { 1, 0.5, 1.0 }, { 2, x, 12.5 } };
        ASSERT_TRUE(doc->OnSaveDocument(path));
        app_->CloseDocument(doc);
        messages_.clear();
        CImageDoc* read = app_->OpenImageFile(path, 200);
        if (x < kPathCoordinateLimit) {
            ASSERT_NE(read, nullptr) << testing::PrintToString(messages_);
            ASSERT_NE(read->pathRecord, nullptr);
            EXPECT_EQ(read->pathRecord->points[1].x, x);
            app_->CloseDocument(read);
        } else {
            EXPECT_EQ(read, nullptr);
            EXPECT_FALSE(messages_.empty());
        }
    }
}

// Files written before the floating layer's own position followed its base's float their top
// layer; saved again they carry that position.
TEST_F(DocumentFileTest, AFileWithoutTheFloatingLayersPositionFloatsItsTopLayer)
{
    const std::string path = Built("build", "old.vka", "old");
    CImageDoc* doc = app_->OpenImageFile(path, 200);
    ASSERT_NE(doc, nullptr) << testing::PrintToString(messages_);
    ASSERT_EQ(doc->layers.layers.size(), 4u);
    EXPECT_EQ(doc->floatingLayer, LayerAt(doc, 0));
    EXPECT_EQ(LayerAt(doc, 0)->name, "Floating");
    EXPECT_EQ(doc->floatingLayer->base, LayerAt(doc, 2)->image);
    const std::string again = (folder_ / "again.vka").string();
    ASSERT_TRUE(doc->OnSaveDocument(again));
    const std::string parsed = RunScript("parse '" + again + "'");
    EXPECT_NE(parsed.find("\nbase 2\nfloating 0\nend "), std::string::npos) << parsed;
}

TEST_F(DocumentFileTest, VersionThreeOpensAsTheLockedBackground)
{
    CImageDoc* doc = app_->OpenImageFile(Built("v3", "old.vka"), 200);
    ASSERT_NE(doc, nullptr) << testing::PrintToString(messages_);
    EXPECT_EQ(doc->fileVersion, 3);
    ASSERT_EQ(doc->layers.layers.size(), 1u);
    CSprite* background = doc->layers.layers.front();
    EXPECT_EQ(background->name, "Background");
    EXPECT_EQ(background->locked, 1);
    EXPECT_EQ(background->opacity, 100);
    EXPECT_EQ(doc->activeLayer, background);
    EXPECT_EQ(doc->canvasWidth, 8);
    const auto expected = ScriptPixel(5, 6, 4);
    EXPECT_EQ(std::vector<int>(background->image->GetPixelAddress(6, 4), background->image->GetPixelAddress(6, 4) + 3),
        std::vector<int>(expected.begin(), expected.end()));
}

TEST_F(DocumentFileTest, AnOldObjectLayerOpensWithoutItsPictureAndSavesBackReadable)
{
    CImageDoc* doc = app_->OpenImageFile(Built("object", "object.vka"), 200);
    ASSERT_NE(doc, nullptr) << testing::PrintToString(messages_);
    ASSERT_EQ(doc->layers.layers.size(), 2u);
    CSprite* old = LayerAt(doc, 0);
    EXPECT_EQ(old->kind, kLayerObject);
    EXPECT_EQ(old->name, "Old picture");
    EXPECT_EQ(old->GetImage(), nullptr);
    EXPECT_EQ(LayerAt(doc, 1)->name, "Background");
    // The export settings the file brought become the defaults of the next export.
    EXPECT_EQ(platform::GetProfileInt("image optimize", "lossy", -1), 80);
    EXPECT_EQ(platform::GetProfileInt("image optimize", "interlace", -1), 1);
    const std::string again = (folder_ / "again.vka").string();
    ASSERT_TRUE(doc->OnSaveDocument(again));
    app_->CloseDocument(doc);
    CImageDoc* reread = app_->OpenImageFile(again, 200);
    ASSERT_NE(reread, nullptr) << testing::PrintToString(messages_);
    ASSERT_EQ(reread->layers.layers.size(), 2u);
    EXPECT_EQ(LayerAt(reread, 0)->name, "Old picture");

    // A second record that points back at the dropped picture is refused, not followed.
    messages_.clear();
    EXPECT_EQ(app_->OpenImageFile(Built("object", "shared.vka", "shared"), 200), nullptr);
    EXPECT_EQ(messages_, std::vector<std::string> { kOpenFailed });
    EXPECT_EQ(OpenCount(), 1u);
}

TEST_F(DocumentFileTest, FileWithNothingInItOpensWithAnEmptyCanvasSizeSelection)
{
    CImageDoc* doc = app_->OpenImageFile(Built("empty", "empty.vka"), 200);
    ASSERT_NE(doc, nullptr) << testing::PrintToString(messages_);
    EXPECT_TRUE(doc->layers.layers.empty());
    EXPECT_EQ(doc->activeLayer, nullptr);
    ASSERT_NE(doc->selection, nullptr);
    EXPECT_EQ(doc->selection->mask->width, 40);
    EXPECT_EQ(doc->selection->mask->height, 30);
    EXPECT_TRUE(doc->selection->IsEmpty());
    EXPECT_TRUE(doc->savedChannels.empty());
    EXPECT_TRUE(doc->dataBlocks.Blocks().empty());
    EXPECT_EQ(doc->pathRecord, nullptr);
}

TEST_F(DocumentFileTest, OpenImageFileReportsMissingFilesAndReusesOpenDocuments)
{
    const std::string missing = (folder_ / "gone.vka").string();
    EXPECT_EQ(app_->OpenImageFile(missing, 200), nullptr);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "This file or folder " + missing + " does not exist.");
    EXPECT_EQ(OpenCount(), 0u);

    const std::string path = Built("empty", "twice.vka");
    CImageDoc* first = app_->OpenImageFile(path, 200);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(app_->OpenImageFile(path, 200), first);
    EXPECT_EQ(OpenCount(), 1u);
}

TEST_F(DocumentFileTest, LyingFilesAreRefusedWithNoDocumentLeftOpen)
{
    struct Fault {
        const char* name;
        const std::string& message;
    };
    const Fault faults[] = {
        { "marker", kInvalidFormat },
        { "palette1031", kInvalidFormat },
        { "palette5000", kInvalidFormat },
        { "active99", kInvalidFormat },
        { "active-5", kInvalidFormat },
        { "base99", kInvalidFormat },
        { "base-5", kInvalidFormat },
        { "baseself", kInvalidFormat },
        { "floating99", kInvalidFormat },
        // One past the last of the four layers, and the text layer, which has no picture to float.
        { "floating4", kInvalidFormat },
        { "floating-5", kInvalidFormat },
        { "floatingbase", kInvalidFormat },
        { "floatingtext", kInvalidFormat },
        { "channelname", kOpenFailed },
        { "layers2^31", kOpenFailed },
        { "textlength", kOpenFailed },
        { "block-1", kOpenFailed },
        { "path10^9", kOpenFailed },
        { "kind7", kOpenFailed },
    };
    EXPECT_EQ(RunScript("faults '" + folder_.string() + "'"), "");
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        messages_.clear();
        const std::string path = (folder_ / (std::string(fault.name) + ".vka")).string();
        const auto largest = testsupport::LargestAllocation([&] { EXPECT_EQ(app_->OpenImageFile(path, 200), nullptr); });
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], fault.message);
        EXPECT_EQ(OpenCount(), 0u);
        if (largest)
            EXPECT_LT(*largest, testsupport::kCrasherAllocationLimit);
    }
}

TEST_F(DocumentFileTest, EveryTruncationIsRefusedWithNoDocumentLeftOpen)
{
    const std::string whole = Bytes(Built("build", "whole.vka"));
    const std::string path = (folder_ / "cut.vka").string();
    // Cut just before the floating layer's own position, the file is one written before it
    // followed the base's, and opens.
    const std::size_t writtenBefore = whole.size() - sizeof(std::int32_t);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        if (length == writtenBefore)
            continue;
        WritePlain(path, std::string_view(whole).substr(0, length));
        messages_.clear();
        ASSERT_EQ(app_->OpenImageFile(path, 200), nullptr) << length;
        ASSERT_EQ(messages_.size(), 1u) << length;
        ASSERT_TRUE(messages_[0] == kOpenFailed || messages_[0] == kInvalidFormat) << length << messages_[0];
        ASSERT_EQ(OpenCount(), 0u) << length;
    }
}

TEST_F(DocumentFileTest, CrashersAreRefusedCleanly)
{
    for (const std::string& file : testsupport::CrasherFiles("vka")) {
        SCOPED_TRACE(file);
        messages_.clear();
        EXPECT_EQ(app_->OpenImageFile(file, 200), nullptr);
        EXPECT_EQ(OpenCount(), 0u);
    }
}

using DataBlockTest = enginetest::EngineFixture;

TEST_F(DataBlockTest, LookupsTakeTheFirstOfTheNameAndChangeOnlyBlocksOfTheName)
{
    CImageDoc doc;
    doc.AddDataBlock(platform::NewMetadataBlock("comment", 0, "first", 5));
    doc.AddDataBlock(platform::NewMetadataBlock("COMMENT", 0, "second", 6));
    doc.AddDataBlock(platform::NewMetadataBlock("Other", 0, "x", 1));
    int size = 0;
    const std::uint8_t* found = doc.FindDataBlock("Comment", &size);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found), size), "first");
    EXPECT_EQ(doc.FindDataBlock("Missing"), nullptr);

    doc.SetDataBlockData("Absent", "zz", 2);
    EXPECT_EQ(doc.dataBlocks.Blocks().size(), 3u);
    EXPECT_EQ(doc.dataBlocks.Blocks()[2]->data, std::vector<std::uint8_t> { 'x' });

    doc.SetDataBlockData("comment", "new", 3);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::string(doc.dataBlocks.Blocks()[i]->data.begin(), doc.dataBlocks.Blocks()[i]->data.end()), "new");
    EXPECT_EQ(doc.dataBlocks.Blocks()[2]->data, std::vector<std::uint8_t> { 'x' });

    platform::NamedBlockList copies;
    doc.CopyDataBlocksTo(copies);
    ASSERT_EQ(copies.Blocks().size(), 3u);
    EXPECT_EQ(copies.Blocks()[1]->name, "COMMENT");
    EXPECT_NE(copies.Blocks()[1].get(), doc.dataBlocks.Blocks()[1].get());
}

TEST_F(DataBlockTest, DuplicateCopiesTheChannelEditableFlags)
{
    ASSERT_TRUE(StartEngine());
    GetEngineSettings().newCanvasWidth = 4;
    GetEngineSettings().newCanvasHeight = 3;
    CImageDoc* doc = TheEngineApp()->NewImageDocument();
    ASSERT_NE(doc, nullptr);
    doc->channelEditable = { 1, 0, 1, 0 };
    std::unique_ptr<CImageDoc> copy(doc->DuplicateDocument());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->channelEditable, doc->channelEditable);
}

TEST_F(DocumentFileTest, AutoSaveWritesOnlyTheFileAndIsRemovedOnSaveAndClose)
{
    const std::string home = (folder_ / "home").string();
    fs::create_directories(home);
    const char* oldHome = std::getenv("HOME");
    const std::string keptHome = oldHome ? oldHome : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string keptConfig = oldConfig ? oldConfig : "";
    setenv("HOME", home.c_str(), 1);
    const std::string config = (folder_ / "config").string();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    CImageDoc* doc = app_->OpenImageFile(Built("build", "auto.vka"), 200);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    const std::string pathBefore = doc->GetPathName(), titleBefore = doc->GetTitle();
    ASSERT_TRUE(doc->AutoSave());
    const std::string autoSaved = doc->AutoSavePath();
    EXPECT_EQ(fs::path(autoSaved).filename().string(), "QuillAuto" + std::to_string(doc->documentNumber) + ".vka");
    EXPECT_EQ(fs::path(autoSaved).parent_path().string(), GetAutoSaveFolder());
    EXPECT_TRUE(fs::exists(autoSaved));
    EXPECT_EQ(doc->GetPathName(), pathBefore);
    EXPECT_EQ(doc->GetTitle(), titleBefore);
    EXPECT_TRUE(doc->IsModified());

    // The auto-saved file opens as the same document.
    CImageDoc* reopened = app_->OpenImageFile(autoSaved, 200);
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->layers.layers.size(), doc->layers.layers.size());
    EXPECT_EQ(reopened->layers.layers.front()->name, "Floating");
    ASSERT_TRUE(app_->CloseDocument(reopened));

    ASSERT_TRUE(doc->OnSaveDocument((folder_ / "saved.vka").string()));
    EXPECT_FALSE(fs::exists(autoSaved));
    ASSERT_TRUE(doc->AutoSave());
    EXPECT_TRUE(fs::exists(autoSaved));
    // A save in another format is a save as well.
    GetEngineSettings().saveFormat = platform::kSaveBmp;
    ASSERT_TRUE(doc->SaveWithPreparation(kSaveTrueColour, (folder_ / "saved.bmp").string(), true));
    EXPECT_FALSE(fs::exists(autoSaved));
    ASSERT_TRUE(doc->AutoSave());
    ASSERT_TRUE(app_->CloseDocument(doc));
    EXPECT_FALSE(fs::exists(autoSaved));

    setenv("HOME", keptHome.c_str(), 1);
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace engine

namespace engine {
namespace {

TEST(FillCommandTest, ModeListIndexGivesItsPaintMode)
{
    const std::pair<int, int> cases[] = { { 0, 0 }, { 3, 3 }, { 4, 15 }, { 5, 4 }, { 15, 14 }, { 16, 0 }, { -1, 0 } };
    for (const auto& [index, mode] : cases)
        EXPECT_EQ(PaintModeFromList(index, kPaintNormal), mode) << index;
}

TEST_F(DataBlockTest, FillPaintsTheSelectionOrTheWholeImage)
{
    ASSERT_TRUE(StartEngine());
    EngineSettings& settings = GetEngineSettings();
    settings.newCanvasWidth = 6;
    settings.newCanvasHeight = 4;
    settings.newDocumentSource = 0;
    CImageDoc* doc = TheEngineApp()->NewImageDocument();
    ASSERT_NE(doc, nullptr);
    CDibImage* image = doc->GetActiveImage();
    CImageDoc::FillChoice custom;
    custom.fill = 2;
    custom.customColour = platform::RGB(10, 20, 30);
    doc->OnFill(custom);
    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 5, 3 } }) {
        const std::uint8_t* p = image->GetPixelAddress(x, y);
        EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int> { 30, 20, 10 })) << x << "," << y;
    }

    // From the optimize mode the fill goes back to editing and paints the layer, not the
    // optimize mode's flattened copy.
    doc->OnOptimizeMode();
    ASSERT_EQ(doc->viewMode, kViewOptimize);
    CImageDoc::FillChoice black;
    black.fill = 1;
    doc->OnFill(black);
    EXPECT_EQ(doc->viewMode, kViewEdit);
    const std::uint8_t* p = image->GetPixelAddress(5, 3);
    EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int> { 0, 0, 0 }));
}

} // namespace
} // namespace engine
