// Save As of an engine document and the format options asked before the write: the format the
// file dialog's entry or the name gives, what the options dialogs are shown and what their
// answers do to the document and to the file outside tools read.
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/ImageComment.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/ServiceWindows.h"
#include "platform/profile.h"
#include "platform/saveformats.h"
#include "platform/waitcursor.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/support/command_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <unistd.h>

namespace engine {
namespace {

// The file dialog answers with a path and a filter entry; the options dialog records what it
// was shown and answers as the test says.
class RecordedSaveWindows : public ServiceWindows {
public:
    RecordedSaveWindows() { previous_ = SetServiceWindows(this); }
    ~RecordedSaveWindows() override { SetServiceWindows(previous_); }
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override
    {
        plainAsked.push_back(request.title);
        return std::nullopt;
    }
    bool IsPanelVisible(PanelKind) override { return false; }
    void ShowPanel(PanelKind, bool) override {}
    void SetClipboardText(const std::string&) override {}
    std::optional<std::string> ChooseSaveImageAs(const SaveFileRequest& request, int& filterEntry) override
    {
        asked = request;
        offeredEntry = filterEntry;
        if (!path)
            return std::nullopt;
        filterEntry = entry;
        return path;
    }
    bool RunSaveOptionsDialog(SaveOptionValues& values) override
    {
        shown.push_back(values);
        if (answer)
            answer(values);
        return optionsOk;
    }

    std::optional<std::string> path;
    int entry = 0;
    std::vector<std::string> plainAsked;
    SaveFileRequest asked;
    int offeredEntry = 0;
    std::vector<SaveOptionValues> shown;
    std::function<void(SaveOptionValues&)> answer;
    bool optionsOk = true;

private:
    ServiceWindows* previous_ = nullptr;
};

class SaveAs : public layertest::CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("tess-saveas-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        newCanvas(24, 16, platform::RGB(30, 120, 200));
    }
    void TearDown() override
    {
        GetEngineSettings().saveFormat = saved_.saveFormat;
        std::filesystem::remove_all(dir_);
        CanvasFixture::TearDown();
    }
    // Save As to the name with the filter entry, the options answered by the function.
    bool saveAs(const std::string& name, int entry, std::function<void(SaveOptionValues&)> answer = {})
    {
        windows.path = (dir_ / name).string();
        windows.entry = entry;
        windows.answer = std::move(answer);
        return OnFileSaveAs(doc);
    }
    std::string tool(const std::string& command, const std::string& name)
    {
        return testsupport::CommandOutput(command + " '" + (dir_ / name).string() + "' 2>/dev/null");
    }

    RecordedSaveWindows windows;
    std::filesystem::path dir_;
};

TEST_F(SaveAs, TheOptionsChosenReachTheFile)
{
    struct Case {
        const char* name;
        int entry; // of the Save As filter list
        std::function<void(SaveOptionValues&)> answer;
        const char* command;
        const char* expected; // found in the tool's output
    };
    const auto tiff = [](int index) { return [index](SaveOptionValues& v) { v.compressionIndex = index; }; };
    const Case cases[] = {
        { "none.tif", 8, tiff(0), "tiffdump", "Compression (259) SHORT (3) 1<1>" },
        { "lzw.tif", 8, tiff(1), "tiffdump", "Compression (259) SHORT (3) 1<5>" },
        { "packbits.tif", 8, tiff(2), "tiffdump", "Compression (259) SHORT (3) 1<32773>" },
        { "deflate.tif", 8, tiff(3), "tiffdump", "Compression (259) SHORT (3) 1<32946>" },
        { "jpeg.tif", 8, tiff(4), "tiffdump", "Compression (259) SHORT (3) 1<7>" },
        { "q37.jpg", 5, [](SaveOptionValues& v) { v.quality = 37, v.progressive = true; },
            "identify -format '%Q %[interlace]'", "37 JPEG" },
        { "q90.jpg", 5, [](SaveOptionValues& v) { v.quality = 90, v.progressive = false; },
            "identify -format '%Q %[interlace]'", "90 None" },
        { "said.jpg", 5, [](SaveOptionValues& v) { v.comment = "dawn light"; }, "rdjpgcom", "dawn light" },
        { "laced.png", 9, [](SaveOptionValues& v) { v.interlace = true; }, "identify -format '%[interlace]'", "PNG" },
        { "plain.png", 9, [](SaveOptionValues& v) { v.interlace = false; }, "identify -format '%[interlace]'", "None" },
        { "laced.gif", 10, [](SaveOptionValues& v) { v.interlace = true; }, "identify -format '%[interlace]'", "GIF" },
        { "said.gif", 10, [](SaveOptionValues& v) { v.comment = "dusk"; }, "identify -format '%c'", "dusk" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(saveAs(c.name, c.entry, c.answer));
        EXPECT_NE(tool(c.command, c.name).find(c.expected), std::string::npos) << tool(c.command, c.name);
    }
    // The answers stay with the document for the next save.
    EXPECT_EQ(doc.optimize->quality, 90);
    EXPECT_EQ(doc.optimize->progressive, 0);
    EXPECT_EQ(ReadImageComment(doc), "dusk");
    EXPECT_EQ(doc.tiffCompression, 7);
}

TEST_F(SaveAs, EachDialogStartsFromTheDocumentAndTiffFromNone)
{
    doc.optimize->quality = 64, doc.optimize->progressive = 1, doc.optimize->interlace = 0;
    StoreImageComment(doc, "kept");
    ASSERT_TRUE(saveAs("first.tif", 8, [](SaveOptionValues& v) { v.compressionIndex = 3; }));
    ASSERT_TRUE(saveAs("second.tif", 8));
    ASSERT_TRUE(saveAs("a.jpg", 5, [](SaveOptionValues& v) { v.saveSound = false; }));
    ASSERT_EQ(windows.shown.size(), 3u);
    EXPECT_EQ(windows.shown[1].format, platform::kSaveTiff);
    EXPECT_EQ(windows.shown[1].compressionIndex, 0) << "TIFF starts on None whatever was chosen before";
    EXPECT_EQ(windows.shown[1].comment, "kept");
    const SaveOptionValues& jpeg = windows.shown[2];
    EXPECT_EQ(jpeg.quality, 64);
    EXPECT_TRUE(jpeg.progressive);
    // Without a sound the choice is neither offered nor taken.
    EXPECT_FALSE(jpeg.hasSound);
    EXPECT_EQ(doc.keepSound, 1);

    // An empty comment leaves a block holding only the terminator.
    ASSERT_TRUE(saveAs("b.gif", 10, [](SaveOptionValues& v) { v.comment.clear(); }));
    int size = -1;
    ASSERT_TRUE(doc.FindDataBlock("comment", &size));
    EXPECT_EQ(size, 1);
    // Formats without options ask nothing.
    ASSERT_TRUE(saveAs("c.bmp", 2));
    EXPECT_EQ(windows.shown.size(), 4u);
}

TEST_F(SaveAs, CancelWritesNothingAndChangesNothing)
{
    doc.SetModifiedFlag(true);
    windows.optionsOk = false;
    EXPECT_FALSE(saveAs("x.png", 9, [](SaveOptionValues& v) { v.interlace = true; }));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x.png"));
    EXPECT_EQ(doc.optimize->interlace, 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().empty());
    // A cancelled file dialog asks nothing further.
    windows.optionsOk = true;
    windows.path.reset();
    EXPECT_FALSE(OnFileSaveAs(doc));
    EXPECT_EQ(windows.shown.size(), 1u);
}

TEST_F(SaveAs, InTheOptimizeViewItIsTheOptimizedExport)
{
    doc.viewMode = kViewOptimize;
    windows.path = (dir_ / "never.png").string();
    EXPECT_FALSE(OnFileSaveAs(doc));
    EXPECT_EQ(windows.plainAsked, std::vector<std::string> { "Save Optimized Image As" });
    EXPECT_TRUE(windows.asked.title.empty()) << "the image's own Save As is not asked";
}

TEST_F(SaveAs, TheFormatComesFromTheEntryOrTheName)
{
    // The dialog starts on the entry of the document's type, in the folder of the last Save As.
    platform::WriteProfileString("save", "original folder", "/somewhere");
    ASSERT_TRUE(saveAs("photo", 10));
    EXPECT_EQ(windows.asked.title, "Save Image As");
    EXPECT_EQ(windows.asked.folder, "/somewhere");
    EXPECT_EQ(platform::GetProfileString("save", "original folder"), dir_.string());
    // A name without an extension takes the format's; the document becomes a GIF document.
    EXPECT_EQ(doc.GetPathName(), (dir_ / "photo.gif").string());
    EXPECT_EQ(doc.fileType, 202);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_GT(doc.fileSize, 0);
    EXPECT_NE(tool("identify -format '%m'", "photo.gif").find("GIF"), std::string::npos);
    ASSERT_TRUE(saveAs("again", 10));
    EXPECT_EQ(windows.offeredEntry, 10) << "a GIF document starts on the GIF entry";

    // The own format's entry and the last entry go by the name: a known extension picks its
    // writer, anything else the engine's own layered file. The engine knows the extensions
    // once it runs.
    ASSERT_TRUE(StartEngine());
    ASSERT_TRUE(saveAs("named.png", 1));
    EXPECT_EQ(doc.fileType, 209);
    EXPECT_NE(tool("identify -format '%m'", "named.png").find("PNG"), std::string::npos);
    ASSERT_TRUE(saveAs("layered.vka", 11));
    EXPECT_EQ(doc.fileType, 200);
    EXPECT_EQ(doc.GetPathName(), (dir_ / "layered.vka").string());
    EXPECT_TRUE(std::filesystem::file_size(dir_ / "layered.vka") > 0);
}

TEST_F(SaveAs, WritingShowsTheBusyPointerButNotOverTheOptionsDialog)
{
    int waits = 0, depth = 0;
    const platform::WaitCursorHandler kept = platform::SetWaitCursorHandler([&](bool on) {
        waits += on;
        depth += on ? 1 : -1;
    });
    const std::pair<const char*, int> saves[] = { { "busy.gif", 10 }, { "busy.vka", 11 } };
    for (const auto& [name, entry] : saves) {
        waits = 0;
        int depthInDialog = -1;
        EXPECT_TRUE(saveAs(name, entry, [&](SaveOptionValues&) { depthInDialog = depth; }));
        EXPECT_GE(waits, 1) << name;
        EXPECT_TRUE(depthInDialog <= 0) << name << ": the options are asked with the normal pointer";
    }
    waits = 0;
    windows.path.reset();
    EXPECT_FALSE(OnFileSaveAs(doc));
    platform::SetWaitCursorHandler(kept);
    EXPECT_EQ(waits, 0);
}

} // namespace
} // namespace engine
