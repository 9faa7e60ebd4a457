// The document's service commands through a scripted stand-in for the editor's windows.
#include "engine/core/EngineSettings.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/SaveFormats.h"
#include "engine/document/ServiceWindows.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Runs the sound, panel, code, frame, print and reload commands against a window object that opens
// nothing. ScriptedWindows answers from fields a test sets beforehand and records what it was
// asked. ServiceCommandTest installs it before a test and puts the previous windows back
// afterwards. A test sets the answers, runs the command on a document, then reads the recorded
// calls, the stored profile values and the files in a temporary folder.
class ScriptedWindows : public ServiceWindows {
public:
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override
    {
        // The request is kept before answering, so a cancelled dialog leaves its record too.
        requests.push_back(request);
        // An empty optional stands for a cancelled dialog.
        return answer;
    }
    // Looking up a kind that is not in the map yet adds it as false, so panels start out hidden.
    bool IsPanelVisible(PanelKind kind) override { return visible[kind]; }
    bool panelless = false; // no panel window can be made
    void ShowPanel(PanelKind kind, bool show) override
    {
        // A failed show is silent: the caller can notice it only by asking IsPanelVisible again.
        if (!panelless)
            visible[kind] = show;
    }
    void SetClipboardText(const std::string& text) override { clipboard = text; }
    std::optional<std::string> RunAddImageCode(CImageDoc&, const std::string& path) override
    {
        // Recorded whether or not there is a code to return, so cancelled dialogs can be counted
        // as well.
        asked.push_back("image code " + path);
        return code;
    }
    std::optional<std::string> RunAddColorCode(CImageDoc&, platform::COLORREF colour) override
    {
        asked.push_back("colour code " + std::to_string(colour));
        return code;
    }
    void ShowImageInformation(CImageDoc&) override { asked.push_back("information"); }
    // Nothing in this class sets the flag back, so once shown the dialog counts as open until a
    // test changes the field.
    void ShowFrameDialog(CImageDoc&) override { frameOpen = true; }
    bool IsFrameDialogOpen(const CImageDoc&) override { return frameOpen; }
    bool RunPrintSheet(CImageDoc&) override { return printOk; }
    void PrintImageWithOptions(const CDibImage& image, const std::string& path) override
    {
        // The bare address is kept for comparing identity. It does not keep the image alive.
        printed = &image;
        printedPath = path;
    }

    std::optional<std::string> code;
    std::vector<std::string> asked;
    bool frameOpen = false;
    bool printOk = false;
    const CDibImage* printed = nullptr;
    std::string printedPath;
    std::optional<std::string> answer;
    std::vector<SaveFileRequest> requests;
    std::map<PanelKind, bool> visible;
    std::string clipboard;
};

class ServiceCommandTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        folder_ = fs::temp_directory_path() / ("tess-services-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        // The replaced windows are remembered so that TearDown can hand them back.
        previousWindows_ = SetServiceWindows(&windows_);
    }
    void TearDown() override
    {
        // windows_ dies with the fixture, so the global pointer has to leave it before then.
        SetServiceWindows(previousWindows_);
        fs::remove_all(folder_);
        EngineFixture::TearDown();
    }
    // Adds a block named "Wave" holding exactly the given bytes; an empty vector makes a block of
    // size 0.
    static void addWave(CImageDoc& doc, std::vector<std::uint8_t> bytes)
    {
        doc.AddDataBlock(platform::NewMetadataBlock("Wave", 1, bytes.data(), bytes.size()));
    }
    static std::string fileText(const fs::path& path)
    {
        // Binary mode keeps zero bytes and line ends as they are. A file that cannot be opened
        // reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    // A started engine's new 4 x 3 document with a second layer over its background.
    CImageDoc* twoLayerDocument()
    {
        // A null result means the engine did not start or made no document, so callers assert on
        // it before use.
        if (!StartEngine())
            return nullptr;
        // The size has to be in the settings before NewImageDocument, which is given none of its
        // own.
        EngineSettings& settings = GetEngineSettings();
        settings.newCanvasWidth = 4;
        settings.newCanvasHeight = 3;
        settings.newDocumentSource = 0;
        CImageDoc* doc = TheEngineApp()->NewImageDocument();
        // The image is released from its smart pointer into CreateLayer. The new layer ends up at
        // the front of the list, where the reload test looks for "Top".
        if (doc)
            doc->AddLayer(CreateLayer(NewLayerImage(4, 3, 24, true).release(), "Top", 100, 0, doc), -1);
        return doc;
    }
    void answerMessages(int answer)
    {
        // Replaces the previous handler, so a test can change the reply halfway. Texts are
        // appended to messages_, which is not cleared here.
        platform::SetMessageBoxHandler([this, answer](const std::string& text, const std::string&, unsigned) {
            messages_.push_back(text);
            return answer;
        });
    }

    fs::path folder_;
    ScriptedWindows windows_;
    ServiceWindows* previousWindows_ = nullptr;
};

TEST_F(ServiceCommandTest, ExtractSoundWritesTheBlocksBytesAndRemembersTheFolder)
{
    platform::WriteProfileString("wav", "dir", "/earlier");
    CImageDoc doc;
    // 18 bytes, with a zero in the middle and a value above 127, so that a copy treating the sound
    // as text would show.
    addWave(doc, { 'R', 'I', 'F', 'F', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 200 });
    EXPECT_TRUE(doc.OnUpdateExtractSound());
    const fs::path target = folder_ / "sound.wav";
    windows_.answer = target.string();
    doc.OnExtractSound();

    ASSERT_EQ(windows_.requests.size(), 1u);
    const SaveFileRequest& asked = windows_.requests[0];
    EXPECT_EQ(asked.title, "Get List File Name");
    EXPECT_EQ(asked.filter, "Wave (*.wav)|*.wav|");
    EXPECT_EQ(asked.startName, "*.wav");
    EXPECT_EQ(asked.folder, "/earlier");
    EXPECT_EQ(asked.defaultExtension, "wav");
    // The explicit length 18 is needed because the literal contains a zero byte. The escapes are
    // octal: \10 is 8, \14 is 12 and \310 is 200.
    EXPECT_EQ(fileText(target), std::string("RIFF\0\1\2\3\4\5\6\7\10\11\12\13\14\310", 18));
    // What is remembered is the folder of the chosen file, not its full path.
    EXPECT_EQ(platform::GetProfileString("wav", "dir"), folder_.string());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ServiceCommandTest, ExtractSoundWithoutASoundOnlyRemembersTheFolder)
{
    // An older file's record in place of the sound: a count of 5000 and a stale address.
    std::vector<std::uint8_t> record(12, 0);
    const std::uint32_t count = 5000, address = 0x0804A000;
    // The count goes to bytes 4 to 7 and the address to bytes 8 to 11. The block has just 12
    // bytes, so taking 5000 from it would read far past its end.
    std::memcpy(record.data() + 4, &count, 4);
    std::memcpy(record.data() + 8, &address, 4);
    struct Case {
        const char* what;
        std::optional<std::vector<std::uint8_t>> block;
    };
    // No value adds no block at all, which is a different case from a block that is present with
    // no bytes.
    const Case cases[] = { { "no block", std::nullopt }, { "stale record", record }, { "empty block", std::vector<std::uint8_t> {} } };
    for (const Case& c : cases) {
        CImageDoc doc;
        if (c.block)
            addWave(doc, *c.block);
        EXPECT_FALSE(doc.OnUpdateExtractSound()) << c.what;
        const fs::path target = folder_ / "none.wav";
        windows_.answer = target.string();
        // Set back in each round, otherwise the folder stored by the previous round would satisfy
        // the check below.
        platform::WriteProfileString("wav", "dir", "/earlier");
        // Called although the command is not offered: the dialog still runs and its folder is
        // stored, but no file is made.
        doc.OnExtractSound();
        EXPECT_FALSE(fs::exists(target)) << c.what;
        EXPECT_EQ(platform::GetProfileString("wav", "dir"), folder_.string()) << c.what;
    }
}

TEST_F(ServiceCommandTest, ExtractSoundStopsOnCancelAndOnAFileThatCannotBeMade)
{
    CImageDoc doc;
    addWave(doc, { 1, 2, 3 });
    platform::WriteProfileString("wav", "dir", "/earlier");
    // No answer plays a cancelled dialog, after which the old folder must still be stored.
    windows_.answer.reset();
    doc.OnExtractSound();
    EXPECT_EQ(platform::GetProfileString("wav", "dir"), "/earlier");

    // The folder "missing" is not created, so opening a file inside it for writing fails.
    const std::string target = (folder_ / "missing" / "sound.wav").string();
    windows_.answer = target;
    doc.OnExtractSound();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Unable to open file " + target);
    // A failed open does not store the folder, unlike the case without a sound, where the folder
    // is stored though nothing is written.
    EXPECT_EQ(platform::GetProfileString("wav", "dir"), "/earlier");
}

TEST_F(ServiceCommandTest, PanelTogglesStoreTheNewStateAndFlipThePanel)
{
    struct Case {
        void (CImageDoc::*toggle)();
        PanelKind kind;
        const char* key;
    };
    const Case cases[] = { { &CImageDoc::OnToggleHistoryWindow, kPanelHistory, "undo history" },
        { &CImageDoc::OnToggleLayerWindow, kPanelLayers, "layer window" },
        { &CImageDoc::OnToggleChannelWindow, kPanelChannels, "channel window" } };
    CImageDoc doc;
    // The visibility map starts empty, so the first toggle shows the panel and stores 1, and the
    // second hides it and stores 0.
    for (const Case& c : cases) {
        (doc.*c.toggle)();
        EXPECT_TRUE(windows_.visible[c.kind]) << c.key;
        EXPECT_EQ(platform::GetProfileInt("Default", c.key, -1), 1) << c.key;
        (doc.*c.toggle)();
        EXPECT_FALSE(windows_.visible[c.kind]) << c.key;
        EXPECT_EQ(platform::GetProfileInt("Default", c.key, -1), 0) << c.key;
    }
    // A panel that cannot be shown, or no windows at all: the stored state stays.
    windows_.panelless = true;
    // The panel is hidden and 0 is stored. The toggle asks to show it, nothing appears, and the
    // stored value must not become 1 for a panel that is not there.
    doc.OnToggleLayerWindow();
    EXPECT_EQ(platform::GetProfileInt("Default", "layer window", -1), 0);
    // With no windows installed the command has nothing to ask and must return without touching
    // the profile.
    SetServiceWindows(nullptr);
    doc.OnToggleLayerWindow();
    EXPECT_EQ(platform::GetProfileInt("Default", "layer window", -1), 0);
    SetServiceWindows(&windows_);
}

TEST_F(ServiceCommandTest, PanelCommandsAreOfferedByModeAndCheckedWhileShown)
{
    CImageDoc doc;
    windows_.visible[kPanelLayers] = true;
    EXPECT_TRUE(doc.OnUpdateToggleLayerWindow().enabled);
    EXPECT_TRUE(doc.OnUpdateToggleLayerWindow().checked);
    EXPECT_FALSE(doc.OnUpdateToggleChannelWindow().checked);
    // Optimize mode withdraws the layer and channel panels, while the history panel stays on
    // offer.
    doc.viewMode = kViewOptimize;
    EXPECT_FALSE(doc.OnUpdateToggleLayerWindow().enabled);
    EXPECT_FALSE(doc.OnUpdateToggleChannelWindow().enabled);
    EXPECT_TRUE(doc.OnUpdateToggleHistoryWindow().enabled);
}

TEST_F(ServiceCommandTest, CodeDialogsPutTheirTextOnTheClipboardOnlyOnCopy)
{
    GetEngineSettings().foregroundColor = platform::RGB(1, 2, 3);
    CImageDoc doc;
    doc.SetPathName("/pictures/a.png");
    windows_.clipboard = "before";
    // No code is scripted yet, so both dialogs count as cancelled and the clipboard keeps its
    // text.
    doc.OnCopyHtmlImageCode();
    doc.OnCopyColorCode();
    EXPECT_EQ(windows_.clipboard, "before");
    windows_.code = "<img src=\"a.png\">";
    doc.OnCopyHtmlImageCode();
    EXPECT_EQ(windows_.clipboard, "<img src=\"a.png\">");
    // This is a scripted answer that has to reach the clipboard unchanged; the command does not
    // work it out from the colour.
    windows_.code = "#030201";
    doc.OnCopyColorCode();
    EXPECT_EQ(windows_.clipboard, "#030201");
    doc.OnCanvasInformation();
    // The dialog is given the foreground colour as a number: 1 + 2 x 256 + 3 x 65536 = 197121.
    const std::string colour = "colour code " + std::to_string(platform::RGB(1, 2, 3));
    // Both code dialogs appear twice, since the cancelled calls were recorded along with the
    // copied ones.
    EXPECT_EQ(windows_.asked,
        (std::vector<std::string> { "image code /pictures/a.png", colour, "image code /pictures/a.png", colour, "information" }));
}

TEST_F(ServiceCommandTest, FrameFlattensAfterAskingAndIsOffWhileItsDialogIsOpen)
{
    CImageDoc* doc = twoLayerDocument();
    ASSERT_NE(doc, nullptr);
    // Starting in optimize mode lets the test see that the command goes back to edit mode even
    // when the answer is No.
    doc->OnOptimizeMode();
    answerMessages(platform::IDNO);
    doc->OnFrame();
    EXPECT_EQ(doc->viewMode, kViewEdit);
    EXPECT_EQ(doc->layers.layers.size(), 2u);
    EXPECT_FALSE(windows_.frameOpen);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "This operation can only apply to flatten image.  Do you want to flatten image now?");

    // Refusing does not withdraw the command. It is offered until the dialog is open.
    EXPECT_TRUE(doc->OnUpdateFrame());
    answerMessages(platform::IDYES);
    doc->OnFrame();
    // On Yes the two layers become one before the dialog opens.
    EXPECT_EQ(doc->layers.layers.size(), 1u);
    EXPECT_TRUE(windows_.frameOpen);
    EXPECT_FALSE(doc->OnUpdateFrame());
}

TEST_F(ServiceCommandTest, PrintTakesThePictureOfTheModeShown)
{
    CImageDoc* doc = twoLayerDocument();
    ASSERT_NE(doc, nullptr);
    doc->SetPathName((folder_ / "print.vka").string());
    doc->OnPrint();
    EXPECT_EQ(windows_.printed, nullptr); // the sheet was cancelled
    windows_.printOk = true;
    doc->OnPrint();
    // Addresses are compared, so the command must hand over the active layer's own image and not a
    // copy.
    EXPECT_EQ(windows_.printed, doc->activeLayer->GetImage());
    EXPECT_EQ(windows_.printedPath, (folder_ / "print.vka").string());
    doc->OnOptimizeMode();
    doc->OnPrint();
    // In optimize mode the picture printed is the document's optimized image, which has to exist
    // by the time the command returns.
    ASSERT_NE(doc->optimizeImage, nullptr);
    EXPECT_EQ(windows_.printed, doc->optimizeImage.get());

    const std::pair<int, bool> modes[] = { { 1, false }, { kViewOptimize, true }, { kViewEdit, true }, { kViewImageMap, false } };
    for (const auto& [mode, enabled] : modes) {
        // A fresh document for each row, so nothing but the mode differs between the answers.
        CImageDoc plain;
        plain.viewMode = mode;
        EXPECT_EQ(plain.OnUpdatePrint(), enabled) << mode;
    }
}

TEST_F(ServiceCommandTest, ReloadReadsTheSavedFileAgain)
{
    CImageDoc* doc = twoLayerDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->OnUpdateReload());
    doc->OnReload(); // no file: nothing happens
    EXPECT_EQ(doc->layers.layers.size(), 2u);

    const std::string path = (folder_ / "reload.vka").string();
    ASSERT_TRUE(doc->OnSaveDocument(path));
    doc->fileType = kFileTypeOwn; // as the document of a file of its own format
    EXPECT_TRUE(doc->OnUpdateReload());
    // This third layer exists in memory only. Reading the file again has to drop it, which brings
    // the count back to two.
    doc->AddLayer(CreateLayer(NewLayerImage(4, 3, 24, true).release(), "Unsaved", 100, 0, doc), -1);
    doc->SetModifiedFlag(true);
    doc->OnReload();
    EXPECT_EQ(doc->layers.layers.size(), 2u);
    EXPECT_EQ(doc->layers.layers.front()->name, "Top");
    EXPECT_FALSE(doc->IsModified());

    // A file cut short is named, and the document keeps its layers and its steps.
    doc->AddLayer(CreateLayer(NewLayerImage(4, 3, 24, true).release(), "Unsaved", 100, 0, doc), -1);
    // A selection and an undo record give the failed reload below something it could wrongly throw
    // away.
    doc->selection->CombineRect(kChannelAdd, 0, 0, 2, 2);
    doc->AddLayerMoveUndo(doc->activeLayer);
    // Counted before the file is damaged, to compare with the count after the failed reload.
    const std::size_t steps = doc->undoRecords().size();
    const auto size = fs::file_size(path);
    // Half the bytes remain, so the file is still there and can be opened but ends too early.
    fs::resize_file(path, size / 2);
    // Cleared so that the single message counted below is the one from the failed reload.
    messages_.clear();
    doc->OnReload();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(path), std::string::npos) << messages_[0];
    EXPECT_EQ(doc->layers.layers.size(), 3u);
    EXPECT_EQ(doc->activeLayer->name, "Unsaved");
    EXPECT_EQ(doc->undoRecords().size(), steps);
    EXPECT_FALSE(doc->NothingSelected());

    // A file that has gone leaves the document as it is.
    fs::remove(path);
    doc->OnReload();
    EXPECT_EQ(doc->layers.layers.size(), 3u);
}

} // namespace
} // namespace engine
