// The document's optimized export as outside decoders read it: colour counts of GIF exports,
// the transparent index, the preview against the written file, the browser preview's private
// files, and the names "Save Optimized As" proposes.
#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/MasterPalette.h"
#include "engine/core/SaveImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/OptimizeExport.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/ServiceWindows.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/picture_compare.h"
#include "tests/support/command_output.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

namespace engine {
namespace {

namespace fs = std::filesystem;
using testsupport::CommandOutput;

// Records what the export asks of the windows and answers the save dialog with its start
// name in its folder.
class RecordingWindows : public ServiceWindows {
public:
    // The request is stored before the cancel check, so a dialog that is called off still counts
    // as asked. The answer is the proposed folder joined with the proposed name, which means a
    // wrong proposal shows up both in the request and in where the file lands.
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override
    {
        requests.push_back(request);
        if (cancel)
            return std::nullopt;
        return (fs::path(request.folder) / request.startName).string();
    }
    bool IsPanelVisible(PanelKind) override { return false; }
    void ShowPanel(PanelKind, bool) override { }
    void SetClipboardText(const std::string&) override { }
    void ShowColorTableWindow(CImageDoc&) override { ++colorTableShown; }
    // Takes ownership of the picture. The handle from the previous call is freed first, and the
    // new one stays readable through `shown` until the next call or the destructor, so a test may
    // read it but must not free it.
    void ShowOptimizedPicture(CImageDoc&, platform::HGLOBAL dib, bool transparentPicture) override
    {
        platform::GlobalFree(shown);
        shown = dib;
        transparent = transparentPicture;
    }
    // Stands in for the palette of the optimize view. With no palette set it returns false and
    // leaves the caller's structure untouched; otherwise it copies the whole structure, entries
    // beyond the count included.
    bool GetOptimizedPalette(CImageDoc&, platform::LOGPALETTE& palette) override
    {
        if (!viewPalette)
            return false;
        palette = *viewPalette;
        return true;
    }
    ~RecordingWindows() override { platform::GlobalFree(shown); }

    // When true, ChooseSaveFile answers as a dialog that was called off.
    bool cancel = false;
    std::vector<SaveFileRequest> requests;
    int colorTableShown = 0;
    // Owned by this object and null until the first picture arrives.
    platform::HGLOBAL shown = nullptr;
    bool transparent = false;
    // Borrowed, not owned: the palette a test points this at has to outlive each command that asks
    // for it.
    const platform::LOGPALETTE* viewPalette = nullptr;
};

// Gives each test an engine whose window calls go to a RecordingWindows, plus an empty folder of
// its own for the files it writes.
class OptimizeExportTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The object in force before the test is kept so that TearDown can put it back. `windows_`
        // dies with the test, and the engine must not keep pointing at it.
        previous_ = SetServiceWindows(&windows_);
        // The process id keeps test processes that run side by side apart. A folder left by an
        // earlier process with the same id is removed first, because some tests compare the
        // complete content of the folder.
        folder_ = fs::temp_directory_path() / ("optimize_export_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        // Done before the base class tears the engine down and before `windows_` is destroyed.
        SetServiceWindows(previous_);
        fs::remove_all(folder_);
        EngineFixture::TearDown();
    }

    // A 48 x 40 picture of about 1900 colours on a plain document.
    static void Paint(CImageDoc& doc)
    {
        // OnNewDocument takes its request from these shared settings and not from arguments, so
        // all of them have to stand before the call.
        EngineSettings& settings = GetEngineSettings();
        settings.newDocumentSource = 2;
        settings.backgroundColor = platform::RGB(200, 100, 50);
        settings.newCanvasWidth = 48, settings.newCanvasHeight = 40;
        settings.imageFileType = 0;
        settings.documentPath[0] = 0;
        ASSERT_TRUE(doc.OnNewDocument());
        CDibImage* image = doc.GetActiveImage();
        // Red and green alone tell each pixel apart, which gives 48 * 40 = 1920 different colours.
        // Red ends at 47 * 5 = 235 and green at 39 * 6 = 234, so neither overflows a byte; blue
        // wraps through the mask. Pixel (10, 20) becomes (50, 120, 130), a value another test
        // checks.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x)
                image->SetPixelRGB(x, y, platform::RGB(x * 5, y * 6, (x * 7 + y * 3) & 255));
    }

    // A `colours` of 0 asks for true colour: index mode goes off and the count rests at 256. A
    // positive value turns index mode on with that count.
    void SetOutput(CImageDoc& doc, int format, int colours, int paletteType)
    {
        OptimizeSettings& o = *doc.optimize;
        o.format = format;
        o.indexMode = colours > 0 ? 1 : 0;
        o.colorCount = colours > 0 ? colours : 256;
        o.paletteType = paletteType;
        // Has to come last, as the depth follows from format, index mode and count; a 16 colour
        // BMP gets 4 bits, for example. The call may also set dithering and transparency back to
        // 0, so tests that want those set them after SetOutput.
        o.UpdateBitDepth();
    }

    RecordingWindows windows_;
    // The windows object to restore in TearDown.
    ServiceWindows* previous_ = nullptr;
    fs::path folder_;
};

using enginetest::DifferingPixels;
using enginetest::WritePpm;
// Used wherever a path goes into a shell command, also in the script that FakeOpener writes, so
// that spaces and quotes in it stay part of one word.
const auto Quote = enginetest::ShellWord;

// Runs three counts against four palette types, writing the same file anew each time, and lets
// ImageMagick count the colours that really occur in the decoded picture.
TEST_F(OptimizeExportTest, GifHoldsAtMostTheColourCountForEveryPaletteType)
{
    CImageDoc doc;
    Paint(doc);
    for (int colours : { 2, 16, 256 })
        for (int type : { kPaletteHalftone, kPaletteUniform, kPaletteOptimized, kPaletteMedianCut }) {
            SCOPED_TRACE(std::to_string(colours) + " colours, palette type " + std::to_string(type));
            SetOutput(doc, kOptimizeGif, colours, type);
            const std::string path = (folder_ / "out.gif").string();
            // The returned handle belongs to the caller. Only the file matters here, so it is
            // freed at once after the null check.
            platform::HGLOBAL converted = doc.SaveOptimized(path, false);
            ASSERT_NE(converted, nullptr);
            platform::GlobalFree(converted);
            // `%k` prints the number of different colours. Empty output means the command gave no
            // answer, and it is caught before std::stoi, which would throw on it.
            const std::string counted = CommandOutput("identify -format %k " + Quote(path));
            ASSERT_FALSE(counted.empty());
            EXPECT_LE(std::stoi(counted), colours);
            // The adaptive palettes use what they are given on a picture of many colours.
            if (type == kPaletteOptimized || type == kPaletteMedianCut) {
                // Half the count is the floor: 256 allowed colours must yield at least 128. The
                // halftone and uniform palettes are exempt, since their entries do not follow the
                // picture and many may go unused.
                EXPECT_GE(std::stoi(counted), colours / 2);
            }
        }
    EXPECT_TRUE(messages_.empty());
}

// The graphic control extension's transparent index, or -1 when the GIF names none.
int GifTransparentIndex(const std::string& bytes)
{
    // Starts behind the 6 byte signature and the 7 byte screen descriptor, and looks for the
    // introducer 0x21, the label 0xF9 and the block size 4 in a row. From there offset 3 holds the
    // flags, whose lowest bit says whether an index is given, offsets 4 and 5 the delay, and
    // offset 6 the index. The loop bound keeps all of these inside the string.
    for (std::size_t at = 13; at + 7 < bytes.size(); ++at)
        if (std::uint8_t(bytes[at]) == 0x21 && std::uint8_t(bytes[at + 1]) == 0xF9 && bytes[at + 2] == 4)
            return (bytes[at + 3] & 1) ? std::uint8_t(bytes[at + 6]) : -1;
    return -1;
}

TEST_F(OptimizeExportTest, TransparentGifKeepsOneOf256EntriesForTheTransparentIndex)
{
    CImageDoc doc;
    Paint(doc);
    CDibImage* image = doc.GetActiveImage();
    // Starts fully opaque, so that only the pixels cleared below are transparent: 12 of 48
    // columns.
    ASSERT_TRUE(image->CreateAlpha(255));
    // The left quarter is transparent.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 12; ++x)
            image->SetAlpha(x, y, 0);
    SetOutput(doc, kOptimizeGif, 256, kPaletteOptimized);
    doc.optimize->transparency = 1;
    // Pure green does not occur in the painted picture, where green ends at 234, so the matte
    // cannot be mistaken for a picture colour.
    doc.optimize->matteColor = static_cast<std::int32_t>(platform::RGB(0, 255, 0));
    const std::string path = (folder_ / "alpha.gif").string();
    platform::HGLOBAL converted = doc.SaveOptimized(path, false);
    ASSERT_NE(converted, nullptr);
    platform::GlobalFree(converted);

    const std::optional<std::string> bytes = platform::ReadFileBytes(path);
    ASSERT_TRUE(bytes);
    const int transparentIndex = GifTransparentIndex(*bytes);
    ASSERT_GE(transparentIndex, 0);
    // Byte 10 is the packed field of the screen descriptor. Its low three bits hold n for a table
    // of 2^(n+1) entries, so 7 stands for 256. The transparent index must name an entry inside
    // that table.
    EXPECT_LT(transparentIndex, 1 << ((std::uint8_t((*bytes)[10]) & 7) + 1));
    // Decoded with alpha: the transparent quarter is see-through and the rest opaque, in at most
    // 255 colours.
    const std::string rgba = CommandOutput("convert " + Quote(path) + " -depth 8 rgba:-");
    // Raw RGBA has no header, so a size of 48 * 40 * 4 = 7680 bytes also confirms the dimensions
    // before the loop indexes into the string.
    ASSERT_EQ(rgba.size(), std::size_t(48 * 40 * 4));
    // Collects only opaque pixels, packed to 24 bits. Whatever colour is stored behind the
    // transparent index must not add to the count.
    std::set<std::uint32_t> opaque;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
            const std::size_t at = (std::size_t(y) * 48 + x) * 4;
            const std::uint8_t alpha = std::uint8_t(rgba[at + 3]);
            ASSERT_EQ(alpha, x < 12 ? 0 : 255) << x << "," << y;
            if (alpha)
                opaque.insert(std::uint32_t(std::uint8_t(rgba[at])) << 16
                    | std::uint32_t(std::uint8_t(rgba[at + 1])) << 8 | std::uint8_t(rgba[at + 2]));
        }
    // One of the 256 entries goes to the transparent index, which leaves 255.
    EXPECT_LE(opaque.size(), 255u);
    // The opaque part has 36 * 40 = 1440 different source colours, so a palette made for the
    // picture should fill well over half of its entries.
    EXPECT_GT(opaque.size(), 128u);
}

// Each case makes one preview and turns it into two PPM files: one from the picture handed to the
// windows, one from the written file through an outside decoder. They have to agree pixel for
// pixel, lossy and dithered output included.
TEST_F(OptimizeExportTest, PreviewEqualsTheDecodeOfTheWrittenFile)
{
    CImageDoc doc;
    Paint(doc);
    doc.SetPathName((folder_ / "photo.vka").string());
    struct Case {
        int format;
        int colours; // 0: true colour
        const char* decoder; // a shell command that writes a PPM; empty: ImageMagick
    };
    // JPEG decoders may round differently, so an exact comparison holds only against a particular
    // one, and that case names djpeg. The other formats store pixel values that decode to the same
    // result everywhere.
    const Case cases[] = {
        { kOptimizeJpg, 0, "djpeg -pnm" },
        { kOptimizePng, 16, "" },
        { kOptimizePng, 0, "" },
        { kOptimizeGif, 256, "" },
        { kOptimizeBmp, 16, "" },
        { kOptimizeBmp, 0, "" },
        { kOptimizeTiff, 256, "" },
        { kOptimizeTiff, 0, "" },
        { kOptimizePcx, 256, "" },
        { kOptimizeTga, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + ", " + std::to_string(c.colours) + " colours");
        SetOutput(doc, c.format, c.colours, kPaletteOptimized);
        // Quality and dithering are set after SetOutput, because the depth update in it puts
        // dithering back to 0 at 24 bits. The true colour cases therefore also run with the flag
        // on.
        doc.optimize->quality = 60;
        doc.optimize->dithering = 1;
        // One call both writes the file and passes the picture to ShowOptimizedPicture. The handle
        // in `windows_.shown` stays owned by `windows_`.
        const std::string path = doc.SaveOptimizedPreviewFile(true);
        ASSERT_FALSE(path.empty());
        ASSERT_NE(windows_.shown, nullptr);
        const std::string ours = (folder_ / "preview.ppm").string();
        ASSERT_TRUE(WritePpm(windows_.shown, ours));
        const std::string theirs = (folder_ / "decoded.ppm").string();
        // djpeg writes to standard output, which the shell sends to the file, while convert writes
        // the file itself; its `ppm:` prefix fixes the format and `-depth 8` keeps one byte per
        // sample.
        if (*c.decoder)
            CommandOutput(std::string(c.decoder) + " " + Quote(path) + " > " + Quote(theirs));
        else
            CommandOutput("convert " + Quote(path) + " -depth 8 " + Quote("ppm:" + theirs));
        // The comparison returns its count as text, hence the string "0".
        EXPECT_EQ(DifferingPixels(ours, theirs), "0");
    }
}

// Puts a program named xdg-open first on PATH that writes its argument count and arguments,
// each ended by a zero byte, to a file.
class FakeOpener {
public:
    // Copies PATH into a string before changing it, since the pointer from getenv need not stay
    // valid after setenv.
    explicit FakeOpener(const fs::path& folder)
        : record_(folder / "opened")
        , path_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        fs::create_directories(folder / "bin");
        const fs::path script = folder / "bin" / "xdg-open";
        // The script writes to `opening` and then renames it to `opened`. A rename within one
        // folder happens in one step, so once `opened` exists it is complete. For one argument
        // `/t/a b.png` the content is `1`, a zero byte, `/t/a b.png` and another zero byte. The
        // temporary stream closes at the end of the statement, before the script can be run.
        std::ofstream(script) << "#!/bin/sh\n{ printf '%s\\0' \"$#\"; for a; do printf '%s\\0' \"$a\"; done; } > "
                              << Quote((folder / "opening").string()) << "\nmv " << Quote((folder / "opening").string())
                              << " " << Quote(record_.string()) << "\n";
        // Without the execute permission the search along PATH would pass over the script.
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("PATH", ((folder / "bin").string() + ":" + path_).c_str(), 1);
    }
    // The environment belongs to the whole process, so later tests would otherwise still find the
    // script.
    ~FakeOpener() { ::setenv("PATH", path_.c_str(), 1); }
    // The words it recorded: the argument count, then each argument.
    std::vector<std::string> Wait() const
    {
        // The opener runs as a process of its own, so its record is polled for, up to 500 times 10
        // ms, about five seconds. If it never appears, the result is an empty list, which the
        // caller's size check reports.
        for (int i = 0; i < 500 && !fs::exists(record_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> words;
        const std::optional<std::string> bytes = platform::ReadFileBytes(record_.string());
        if (!bytes)
            return words;
        std::size_t start = 0;
        // Each word ends with a zero byte, so an empty argument still counts as a word, and spaces
        // or line breaks inside an argument do not split it.
        for (std::size_t end; (end = bytes->find('\0', start)) != std::string::npos; start = end + 1)
            words.push_back(bytes->substr(start, end - start));
        return words;
    }

private:
    // Path of the finished record; it does not exist until the script has renamed its output.
    fs::path record_;
    std::string path_;
};

TEST_F(OptimizeExportTest, BrowserGetsThePreviewFileAsOneArgumentAndItGoesWithItsDocument)
{
    ASSERT_TRUE(StartEngine());
    // Has to exist before the preview is asked for, because a child process takes over PATH as it
    // stands when it starts.
    FakeOpener opener(folder_);
    EngineSettings& settings = GetEngineSettings();
    settings.newDocumentSource = 2;
    settings.newCanvasWidth = 8, settings.newCanvasHeight = 6;
    // Spaces, both kinds of quote and a dollar sign: a shell would split, unquote or expand this
    // name. It has to reach the opener unchanged.
    const std::string name = (folder_ / "my \"holiday\" 'photo' $HOME.png").string();
    std::snprintf(settings.documentPath, sizeof settings.documentPath, "%s", name.c_str());
    CImageDoc* doc = TheEngineApp()->NewImageDocument();
    ASSERT_NE(doc, nullptr);
    SetOutput(*doc, kOptimizePng, 0, kPaletteOptimized);

    doc->OnPreviewInBrowser();
    const std::vector<std::string> words = opener.Wait();
    // Two words are the argument count and the single path. A name broken at its spaces would give
    // more.
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], "1");
    const fs::path preview = words[1];
    EXPECT_EQ(preview.filename(), "my \"holiday\" 'photo' $HOME.png");
    ASSERT_TRUE(fs::is_regular_file(preview));
    struct stat file = {}, folder = {};
    ASSERT_EQ(::stat(preview.c_str(), &file), 0);
    ASSERT_EQ(::stat(preview.parent_path().c_str(), &folder), 0);
    // Only the user may read the file or enter its folder. The mask leaves out the file type bits
    // that st_mode also carries.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_NE(preview.parent_path(), folder_);
    // Each preview sits in a folder of its own directly below the engine's work folder, which lets
    // the file keep the document's plain name and lets the clean-up remove the folder too.
    EXPECT_EQ(preview.parent_path().parent_path(), fs::path(GetTempWorkFolder()));

    ASSERT_TRUE(TheEngineApp()->CloseDocument(doc));
    EXPECT_FALSE(fs::exists(preview));
    EXPECT_FALSE(fs::exists(preview.parent_path()));
}

TEST_F(OptimizeExportTest, EngineExitRemovesPreviewsOfDocumentsStillOpen)
{
    ASSERT_TRUE(StartEngine());
    CImageDoc doc;
    Paint(doc);
    SetOutput(doc, kOptimizeGif, 16, kPaletteOptimized);
    const std::string path = doc.SaveOptimizedPreviewFile(false);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(fs::exists(path));
    // `doc` is a local that is still alive here, so the file can only go through the engine's own
    // exit and not through the document's destructor.
    StopEngine();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(fs::path(path).parent_path()));
}

TEST_F(OptimizeExportTest, SaveOptimizedAsProposesAMaskedNameInTheExportFolderOnly)
{
    CImageDoc doc;
    Paint(doc);
    const fs::path exports = folder_ / "exports";
    fs::create_directories(exports);
    // The save dialog takes its starting folder from this profile entry.
    platform::WriteProfileString("save", "optimized folder", exports.string());
    // Occupies the plain name. That is what brings the mask into play for the JPEG cases.
    std::ofstream(exports / "photo.jpg") << "taken";
    struct Case {
        const char* mask;
        int format;
        const char* proposed;
    };
    // `%f` stands for the name without extension and `%n` for a number, here 2, so `copy %n of %f`
    // gives `copy 2 of photo`. A mask with a slash in it ends in the same name as `%f (%n)`. Two
    // leading dots without a slash cannot leave the folder, so they stay in `..photo2.jpg`.
    const Case cases[] = {
        { "%f (%n)", kOptimizeJpg, "photo (2).jpg" },
        { "copy %n of %f", kOptimizeJpg, "copy 2 of photo.jpg" },
        // The engine's own layered file goes out as PNG; the name is free, so no mask applies.
        { "%f (%n)", kOptimizeOwnKind, "photo.png" },
        // Masks that would reach out of the folder name a file in it.
        { "../%f%n", kOptimizeJpg, "photo (2).jpg" },
        { "%f%n/../../x", kOptimizeJpg, "photo (2).jpg" },
        { "..%f%n", kOptimizeJpg, "..photo2.jpg" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Each export becomes the document's path; the next starts from the photo again.
        doc.SetPathName((folder_ / "photo.vka").string());
        doc.optimize->namingMask = c.mask;
        SetOutput(doc, c.format, 0, kPaletteOptimized);
        // Emptied so that the count below covers this case's dialog alone.
        windows_.requests.clear();
        ASSERT_TRUE(doc.SaveOptimizedImage());
        ASSERT_EQ(windows_.requests.size(), 1u);
        const SaveFileRequest& asked = windows_.requests[0];
        EXPECT_EQ(asked.startName, c.proposed);
        EXPECT_EQ(asked.folder, exports.string());
        EXPECT_EQ(asked.title, "Save Optimized Image As");
        EXPECT_EQ(asked.filter, "All files (*.*)|*.*|");
        // Written where chosen, remembered as the optimized path and the export folder.
        const fs::path written = exports / c.proposed;
        EXPECT_TRUE(fs::is_regular_file(written));
        EXPECT_EQ(doc.optimizedPath, written.string());
        EXPECT_EQ(doc.GetPathName(), written.string());
        EXPECT_EQ(doc.optimizedFileSize, fs::file_size(written));
        // Keeps the cases independent: the first and the fourth both expect `photo (2).jpg`, which
        // has to be free each time.
        fs::remove(written);
    }
    // Nothing landed beside the exports folder.
    std::set<std::string> beside;
    for (const auto& entry : fs::directory_iterator(folder_))
        beside.insert(entry.path().filename().string());
    // `photo.vka` is absent because SetPathName only names the document and creates no file.
    EXPECT_EQ(beside, (std::set<std::string> { "exports" }));
    // Cancel writes nothing.
    windows_.cancel = true;
    doc.optimize->namingMask = "%f (%n)";
    EXPECT_FALSE(doc.SaveOptimizedImage());
    // The one entry left is `photo.jpg`, and its text shows that it was not overwritten either.
    EXPECT_EQ(std::distance(fs::directory_iterator(exports), fs::directory_iterator()), 1);
    EXPECT_EQ(platform::ReadFileBytes((exports / "photo.jpg").string()), "taken");
}

TEST_F(OptimizeExportTest, CommandsRunThroughTheDocumentCommandMap)
{
    CImageDoc doc;
    Paint(doc);
    DocumentCommandTarget target(doc);
    // Checks two things: the command map must know the id at all, and the returned state says
    // whether the command is available at this moment. It asks anew on each call.
    auto enabled = [&](unsigned id) {
        CCmdUI ui;
        EXPECT_TRUE(target.OnUpdateCommand(id, ui)) << id;
        return ui.enabled;
    };
    SetOutput(doc, kOptimizeGif, 16, kPaletteOptimized);
    // Save Optimized needs a path and the optimize mode; Save Optimized As the mode.
    EXPECT_FALSE(enabled(43802));
    EXPECT_FALSE(enabled(43801));
    // Entering the mode is enough for 43801. Command 43802 stays disabled, since no export has set
    // `optimizedPath` yet.
    doc.OnOptimizeMode();
    ASSERT_EQ(doc.viewMode, kViewOptimize);
    EXPECT_FALSE(enabled(43802));
    ASSERT_TRUE(enabled(43801));
    platform::WriteProfileString("save", "optimized folder", folder_.string());
    target.OnCommand(43801);
    ASSERT_FALSE(doc.optimizedPath.empty());
    ASSERT_TRUE(enabled(43802));
    // With the file gone but its path remembered, the check after 43802 proves that the command
    // wrote it again.
    fs::remove(doc.optimizedPath);
    target.OnCommand(43802);
    EXPECT_TRUE(fs::is_regular_file(doc.optimizedPath));

    // Add To Master Palette gathers the optimize image's colours.
    ClearMasterPalette();
    ASSERT_TRUE(enabled(43805));
    target.OnCommand(43805);
    EXPECT_TRUE(GetMasterPalette().added);
    ClearMasterPalette();

    // Color Table copies the view's palette into the master palette and shows the window.
    platform::LOGPALETTE viewPalette {};
    viewPalette.palVersion = 0x300;
    viewPalette.palNumEntries = 3;
    // Only the last of the three entries has a colour, so finding 9 there afterwards shows that
    // the entries were copied and not just the count.
    viewPalette.palPalEntry[2] = { 9, 8, 7, 0 };
    windows_.viewPalette = &viewPalette;
    ASSERT_TRUE(enabled(43687));
    target.OnCommand(43687);
    EXPECT_EQ(windows_.colorTableShown, 1);
    const platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
    ASSERT_EQ(master.palNumEntries, 3);
    EXPECT_EQ(master.palPalEntry[2].peRed, 9);
    // Without a palette in the view nothing is shown.
    windows_.viewPalette = nullptr;
    target.OnCommand(43687);
    EXPECT_EQ(windows_.colorTableShown, 1);
    // The palette of the present type, shown; a palette that cannot be made shows nothing.
    ASSERT_TRUE(doc.ShowColorTableByType());
    EXPECT_EQ(windows_.colorTableShown, 2);
    // A palette from a file cannot be built when no file is named.
    doc.optimize->paletteType = kPaletteFromFile;
    doc.optimize->paletteFile.clear();
    EXPECT_FALSE(doc.ShowColorTableByType());
    EXPECT_EQ(windows_.colorTableShown, 2);
    // Comparing the whole list also shows that none of the earlier commands reported anything.
    EXPECT_EQ(messages_, std::vector<std::string> { "Failed to create palette" });
}

// Whether the file's first Huffman table (luminance DC) holds the standard code counts that a
// JPEG writer uses unless it fits the tables to the picture.
bool WritesStandardDcTable(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 0xFF 0xC4 is the marker for Huffman tables. Two length bytes follow, then the class and
    // number of the table at offset 4, then from offset 5 the 16 counts of codes per length.
    const std::size_t at = bytes.find("\xFF\xC4");
    // An EXPECT with a return of its own, since the ASSERT macros can only be used in functions
    // that return void.
    EXPECT_NE(at, std::string::npos) << path;
    if (at == std::string::npos || at + 5 + 16 > bytes.size())
        return false;
    const unsigned char standard[16] = { 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(static_cast<unsigned char>(bytes[at + 4]), 0x00) << "luminance DC first";
    // Only the counts are compared, not the symbols after them.
    return std::equal(standard, standard + 16, reinterpret_cast<const unsigned char*>(bytes.data() + at + 5));
}

// Image Map, then Optimize: the optimize view gets the flattened picture of the layers (one layer
// and two), and Save Optimized Image As writes it.
TEST_F(OptimizeExportTest, OptimizeFromTheImageMapModeShowsAndWritesThePicture)
{
    for (bool twoLayers : { false, true }) {
        SCOPED_TRACE(twoLayers ? "two layers" : "one layer");
        CImageDoc doc;
        Paint(doc);
        // The copy shows the same picture as the layer below it, so the flattened result and the
        // pixel checked later are the same in both passes.
        if (twoLayers)
            doc.OnDuplicateLayer();
        ASSERT_EQ(doc.layers.layers.size(), twoLayers ? 2u : 1u);
        DocumentCommandTarget target(doc);
        SetOutput(doc, kOptimizeGif, 16, kPaletteOptimized);
        // 10848 switches to the image map and 10846 to the optimize view, as the mode checks
        // confirm.
        target.OnCommand(10848);
        ASSERT_EQ(doc.viewMode, kViewImageMap);
        target.OnCommand(10846);
        ASSERT_EQ(doc.viewMode, kViewOptimize);
        const CDibImage* shown = doc.GetActiveImage();
        ASSERT_NE(shown, nullptr) << "the optimize view shows nothing";
        ASSERT_EQ(shown->width, 48);
        ASSERT_EQ(shown->height, 40);
        platform::COLORREF pixel = 0;
        shown->GetPixelRGB(10, 20, &pixel);
        // Pixel (10, 20) still has its exact painted colour although the output is set to 16
        // colours, so the active image here is the flattened source and not the reduced result.
        EXPECT_EQ(pixel, platform::RGB(50, 120, (70 + 60) & 255));
        platform::WriteProfileString("save", "optimized folder", folder_.string());
        // Cleared so that a path found afterwards must come from this export.
        doc.optimizedPath.clear();
        target.OnCommand(43801);
        ASSERT_FALSE(doc.optimizedPath.empty());
        EXPECT_TRUE(fs::is_regular_file(doc.optimizedPath));
        // Signature, screen descriptor and a 16 entry colour table take 13 + 48 = 61 bytes, so a
        // file of more than 100 has room for picture data.
        EXPECT_GT(fs::file_size(doc.optimizedPath), 100u);
        fs::remove(doc.optimizedPath);
    }
}

TEST_F(OptimizeExportTest, TheOptimizedChoiceDecidesTheTablesOfTheJpegExportAlone)
{
    CImageDoc doc;
    Paint(doc);
    SetOutput(doc, kOptimizeJpg, 0, kPaletteOptimized);
    doc.OnOptimizeMode();
    ASSERT_EQ(doc.viewMode, kViewOptimize);
    DocumentCommandTarget target(doc);
    platform::WriteProfileString("save", "optimized folder", folder_.string());
    for (int optimized : { 0, 1 }) {
        doc.optimize->optimized = optimized;
        doc.optimizedPath.clear();
        target.OnCommand(43801);
        ASSERT_TRUE(fs::is_regular_file(doc.optimizedPath)) << optimized;
        // The standard counts must appear exactly when the choice is off, so both directions are
        // tested.
        EXPECT_EQ(WritesStandardDcTable(doc.optimizedPath), optimized == 0) << optimized;
        fs::remove(doc.optimizedPath);
    }
    // A save that is no export, after one without "Optimized", still fits its tables.
    doc.optimize->optimized = 0;
    target.OnCommand(43801);
    // Makes sure the last export really ran with standard tables; otherwise the next save would
    // not show whether the choice carries over.
    ASSERT_TRUE(WritesStandardDcTable(doc.optimizedPath));
    const fs::path own = folder_ / "own.jpg";
    ASSERT_TRUE(doc.optimizeImage->SaveFile(own.string(), kSaveJpeg));
    EXPECT_FALSE(WritesStandardDcTable(own));
}

TEST_F(OptimizeExportTest, SaveOptionsFollowTheOutputFormat)
{
    CImageDoc doc;
    Paint(doc);
    doc.SetPathName((folder_ / "photo.vka").string());
    EngineSettings& settings = GetEngineSettings();
    struct Case {
        int format;
        int saveFormat;
    };
    // The last pair holds because Paint leaves the document without a file type of its own, and
    // its own kind then goes out as PNG.
    for (const Case& c : { Case { kOptimizeJpg, kSaveJpeg }, Case { kOptimizePng, kSavePng },
             Case { kOptimizeGif, kSaveGif }, Case { kOptimizeBmp, kSaveBmp }, Case { kOptimizeTiff, kSaveTiff },
             Case { kOptimizePcx, kSavePcx }, Case { kOptimizeTga, kSaveTga }, Case { kOptimizeOwnKind, kSavePng } }) {
        doc.optimize->format = c.format;
        // The result arrives in the shared engine settings, which the save code reads, and not as
        // a return value.
        doc.PrepareOptimizeSave(doc.GetPathName());
        EXPECT_EQ(settings.saveFormat, c.saveFormat) << c.format;
    }
    SetOutput(doc, kOptimizeJpg, 0, kPaletteOptimized);
    doc.optimize->quality = 33;
    doc.optimize->progressive = 1;
    doc.PrepareOptimizeSave(doc.GetPathName());
    // The JPEG quality travels in the field called `resolution`.
    EXPECT_EQ(settings.resolution, 33);
    EXPECT_EQ(settings.progressive, 1);
    EXPECT_EQ(settings.targetColorDepth, 24);
    // A document whose own kind is JPEG gets the JPEG options when exported in its own kind.
    doc.fileType = 203;
    doc.optimize->format = kOptimizeOwnKind;
    doc.optimize->quality = 21;
    doc.PrepareOptimizeSave(doc.GetPathName());
    EXPECT_EQ(settings.saveFormat, kSaveJpeg);
    EXPECT_EQ(settings.resolution, 21);
    doc.fileType = 0;
    doc.optimize->format = kOptimizeJpg;
    doc.optimize->quality = 33;
    // The JPEG is written with that quality and progressive coding.
    const std::string path = (folder_ / "q.jpg").string();
    platform::GlobalFree(doc.SaveOptimized(path, false));
    // ImageMagick estimates `%Q` from the quantisation tables in the file, and it reports `JPEG`
    // as the interlace kind of a progressive file. This checks the written bytes and not only the
    // settings.
    EXPECT_EQ(CommandOutput("identify -format %Q:%[interlace] " + Quote(path)), "33:JPEG");
}

} // namespace
} // namespace engine
