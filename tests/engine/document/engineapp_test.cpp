// The engine's start and stop without windows: the settings block from the profile, the
// document template, and the application object's commands.
#include "engine/core/BrowserSettings.h"
#include "engine/core/FileTypes.h"
#include "engine/core/Services.h"
#include "engine/document/CEngineApp.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using EngineAppTest = enginetest::EngineFixture;

using Field = std::function<double(const EngineSettings&)>;
// One row of a defaults table. The name only labels a failure and is never looked up. The expected
// value is a double so that flags, colours and fractional sizes share one comparison; whole
// numbers of 32 bits convert to double exactly.
struct FieldCase {
    const char* name;
    Field field;
    double expected;
};

TEST_F(EngineAppTest, EmptyProfileGivesEveryDefault)
{
    // This and the cleared copy verb below are set to values that the checks at the end reject, so
    // those checks pass only if StartEngine itself fills both in.
    GetBrowserSettings().slideShowSpeed = 0;
    ShellVerbTable[kVerbCopy].clear();
    ASSERT_TRUE(StartEngine());
    // Take the reference after the start: a stopped engine hands out fresh settings, so one taken
    // earlier might not be the block the start has filled.
    const EngineSettings& s = GetEngineSettings();
    // The names join section and key, so "trans color1" stands for key color1 in section trans.
    // Colours are in decimal: 12632256 is 0xC0C0C0 and 8388608 is 0x800000. A changed default has
    // to be changed here too.
    const FieldCase cases[] = {
        { "Start Partial", [](auto& s) { return s.startPartial; }, 0 },
        { "Start C:", [](auto& s) { return s.startInFolder; }, 1 },
        { "Reload", [](auto& s) { return s.reloadFiles; }, 0 },
        { "Last Project", [](auto& s) { return s.reloadLastProject; }, 0 },
        { "Notify Change", [](auto& s) { return s.notifyChange; }, 0 },
        { "Auto Reload", [](auto& s) { return s.autoReload; }, 0 },
        { "display type", [](auto& s) { return s.displayType; }, 0 },
        { "thumbx", [](auto& s) { return s.thumbnailWidth; }, 100 },
        { "thumby", [](auto& s) { return s.thumbnailHeight; }, 100 },
        { "list grid", [](auto& s) { return s.listGrid; }, 0 },
        { "full row", [](auto& s) { return s.fullRowSelect; }, 0 },
        { "text font size", [](auto& s) { return s.textFontSize; }, -11 }, // -MulDiv(8, 96, 72)
        { "dithering", [](auto& s) { return s.ditherDisplay; }, 0 },
        { "palette type", [](auto& s) { return s.paletteType; }, 2 },
        { "tool options", [](auto& s) { return s.toolOptions; }, 1 },
        { "grid", [](auto& s) { return s.showGrid; }, 0 },
        { "Clear History", [](auto& s) { return s.clearHistory; }, 0 },
        { "Auto Save 5 ", [](auto& s) { return s.autoSave; }, 0 },
        { "Auto Save Time", [](auto& s) { return s.autoSaveMinutes; }, 10 },
        { "trans color1", [](auto& s) { return s.transparencyColor1; }, 16777215 },
        { "trans color2", [](auto& s) { return s.transparencyColor2; }, 12632256 },
        { "ruler unit", [](auto& s) { return s.rulerUnit; }, 0 },
        { "grid unit", [](auto& s) { return s.gridUnit; }, 0 },
        { "grid fsize", [](auto& s) { return s.gridSize; }, 10.0 },
        { "grid style", [](auto& s) { return s.gridStyle; }, 0 },
        { "grid color", [](auto& s) { return s.gridColor; }, 8388608 },
        { "image map normal color", [](auto& s) { return s.imageMapColor; }, 16776960 },
        { "image map format", [](auto& s) { return s.imageMapFormat; }, 2 },
        { "show rulers", [](auto& s) { return s.showRulers; }, 1 },
        { "interpolation", [](auto& s) { return s.interpolation; }, 0 },
        { "undo", [](auto& s) { return s.undoMode; }, 1 },
        { "undo levels", [](auto& s) { return s.undoLevels; }, 0 },
        { "screen x", [](auto& s) { return s.screenResolution; }, 96 },
        { "screen y", [](auto& s) { return s.screenResolutionY; }, 96 },
        { "text rotation cos", [](auto& s) { return s.textRotationCos; }, 1.0 },
        { "new document source", [](auto& s) { return s.newDocumentSource; }, 0 },
        { "file type", [](auto& s) { return s.imageFileType; }, 0 },
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
    // wrong default by name.
    for (const FieldCase& c : cases)
        EXPECT_EQ(c.field(s), c.expected) << c.name;
    EXPECT_STREQ(s.textFontName, "Courier New");
    // Four patterns of six characters make the 24 compared here. The rest of the list is left
    // open, so formats added after these do not break the test.
    EXPECT_EQ(s.fileFilters.substr(0, 24), "*.vka;*.bmp;*.dib;*.rle;");
    EXPECT_NE(s.engineModule, nullptr);
    EXPECT_EQ(s.mainWindow, nullptr); // no window system here
    // Starting reads the profile and writes nothing into it.
    EXPECT_TRUE(platform::GetProfileKeys("Options").empty());
    EXPECT_NE(ExtensionTable(), nullptr);
    // The browser's values are read on this road too.
    const BrowserSettings& browser = GetBrowserSettings();
    // The 8 replaces the 0 written before the start.
    EXPECT_EQ(browser.slideShowSpeed, 8);
    EXPECT_EQ(browser.printOutline, 1);
    EXPECT_EQ(browser.printOption, 3701);
    EXPECT_FLOAT_EQ(browser.printXScale, 1.0f);
    EXPECT_FALSE(ShellVerbTable[kVerbCopy].empty());
}

// Each key is written under its exact spelling, and the field it feeds takes the value.
TEST_F(EngineAppTest, EveryKeyIsReadAsSpelled)
{
    // Unlike a defaults row, section and key are used here to write the profile. The value is the
    // text as stored, and expected is what the field must hold once that text has been parsed.
    struct KeyCase {
        const char* section;
        const char* key;
        const char* value;
        Field field;
        double expected;
    };
    // Each value differs from the default in the test above, so a key read under another spelling
    // leaves the default in place and fails its row. Keep to that when adding a row. The blank at
    // the end of "Auto Save 5 " belongs to the key.
    const KeyCase cases[] = {
        { "Options", "Start Partial", "1", [](auto& s) { return s.startPartial; }, 1 },
        { "Options", "Start C:", "0", [](auto& s) { return s.startInFolder; }, 0 },
        { "Options", "Reload", "1", [](auto& s) { return s.reloadFiles; }, 1 },
        { "Options", "Last Project", "1", [](auto& s) { return s.reloadLastProject; }, 1 },
        { "Options", "Notify Change", "1", [](auto& s) { return s.notifyChange; }, 1 },
        { "Options", "Auto Reload", "1", [](auto& s) { return s.autoReload; }, 1 },
        { "display", "type", "1", [](auto& s) { return s.displayType; }, 1 },
        { "Default", "thumbx", "64", [](auto& s) { return s.thumbnailWidth; }, 64 },
        { "Default", "thumby", "130", [](auto& s) { return s.thumbnailHeight; }, 130 },
        { "Default", "list grid", "1", [](auto& s) { return s.listGrid; }, 1 },
        { "Default", "full row", "1", [](auto& s) { return s.fullRowSelect; }, 1 },
        { "Default", "text font size", "-16", [](auto& s) { return s.textFontSize; }, -16 },
        { "Default", "dithering", "1", [](auto& s) { return s.ditherDisplay; }, 1 },
        { "Default", "palette type", "1", [](auto& s) { return s.paletteType; }, 1 },
        { "Default", "tool options", "0", [](auto& s) { return s.toolOptions; }, 0 },
        { "Default", "grid", "1", [](auto& s) { return s.showGrid; }, 1 },
        { "Options", "Clear History", "1", [](auto& s) { return s.clearHistory; }, 1 },
        { "Options", "Auto Save 5 ", "1", [](auto& s) { return s.autoSave; }, 1 },
        { "Options", "Auto Save Time", "25", [](auto& s) { return s.autoSaveMinutes; }, 25 },
        { "trans", "color1", "255", [](auto& s) { return s.transparencyColor1; }, 255 },
        { "trans", "color2", "0", [](auto& s) { return s.transparencyColor2; }, 0 },
        { "ruler", "unit", "2", [](auto& s) { return s.rulerUnit; }, 2 },
        { "grid", "unit", "1", [](auto& s) { return s.gridUnit; }, 1 },
        { "grid", "fsize", "2.5", [](auto& s) { return s.gridSize; }, 2.5 },
        { "grid", "style", "2", [](auto& s) { return s.gridStyle; }, 2 },
        { "grid", "color", "65280", [](auto& s) { return s.gridColor; }, 65280 },
        { "image map", "normal color", "255", [](auto& s) { return s.imageMapColor; }, 255 },
        { "image map", "format", "1", [](auto& s) { return s.imageMapFormat; }, 1 },
        { "image", "show rulers", "0", [](auto& s) { return s.showRulers; }, 0 },
        { "Default", "interpolation", "2", [](auto& s) { return s.interpolation; }, 2 },
        { "Default", "undo", "0", [](auto& s) { return s.undoMode; }, 0 },
    };
    // All rows are written before the single start. Keys that share a name across sections get
    // different values, such as unit with 2 under ruler and 1 under grid, so a read from the wrong
    // section shows.
    for (const KeyCase& c : cases)
        platform::WriteProfileString(c.section, c.key, c.value);
    // Strings stay outside the table because Field returns a double.
    platform::WriteProfileString("Default", "Text font name", "Arial");
    platform::WriteProfileString("APP", "filters", "*.png;");
    ASSERT_TRUE(StartEngine());
    const EngineSettings& s = GetEngineSettings();
    for (const KeyCase& c : cases)
        EXPECT_EQ(c.field(s), c.expected) << c.section << "/" << c.key;
    EXPECT_STREQ(s.textFontName, "Arial");
    // The whole string is compared: a filter list from the profile replaces the built-in one and
    // is not added to it.
    EXPECT_EQ(s.fileFilters, "*.png;");
}

TEST_F(EngineAppTest, AutoSaveKeyNeedsItsTrailingBlank)
{
    // The same key without its last blank is a different key, so the value 1 is ignored and the
    // field keeps its default of 0. Trimming key names on reading or writing would break this.
    platform::WriteProfileInt("Options", "Auto Save 5", 1);
    ASSERT_TRUE(StartEngine());
    EXPECT_EQ(GetEngineSettings().autoSave, 0);
}

// Wrong types and values out of range give the default or the nearest sensible value.
TEST_F(EngineAppTest, BadProfileValuesGiveDefaultsOrClampedValues)
{
    struct BadCase {
        const char* section;
        const char* key;
        const char* value;
        Field field;
        double expected;
    };
    // Which rule applies depends on the key. Auto Save Time is cut to 100 when too large, but 0
    // gives the default 10. A grid fsize of 1e300 is cut to 20, while -3, nan and plain words give
    // 10. Any number other than 0 turns a flag on, so Reload 7 reads as 1. The font size
    // -2147483648 is a case of its own, since its positive counterpart does not fit in 32 bits.
    const BadCase cases[] = {
        { "Default", "thumbx", "big", [](auto& s) { return s.thumbnailWidth; }, 100 },
        { "Default", "thumby", "-40", [](auto& s) { return s.thumbnailHeight; }, 100 },
        { "Options", "Auto Save Time", "99999999", [](auto& s) { return s.autoSaveMinutes; }, 100 },
        { "Options", "Auto Save Time", "0", [](auto& s) { return s.autoSaveMinutes; }, 10 },
        { "Options", "Start C:", "yes", [](auto& s) { return s.startInFolder; }, 1 },
        { "Options", "Reload", "7", [](auto& s) { return s.reloadFiles; }, 1 },
        { "Default", "text font size", "0", [](auto& s) { return s.textFontSize; }, -11 },
        { "Default", "text font size", "-2147483648", [](auto& s) { return s.textFontSize; }, -11 },
        { "Default", "palette type", "9", [](auto& s) { return s.paletteType; }, 2 },
        { "Default", "interpolation", "-1", [](auto& s) { return s.interpolation; }, 0 },
        { "display", "type", "12", [](auto& s) { return s.displayType; }, 0 },
        { "ruler", "unit", "3", [](auto& s) { return s.rulerUnit; }, 0 },
        { "grid", "style", "1.5", [](auto& s) { return s.gridStyle; }, 0 },
        { "grid", "fsize", "ten", [](auto& s) { return s.gridSize; }, 10.0 },
        { "grid", "fsize", "-3", [](auto& s) { return s.gridSize; }, 10.0 },
        { "grid", "fsize", "nan", [](auto& s) { return s.gridSize; }, 10.0 },
        { "grid", "fsize", "1e300", [](auto& s) { return s.gridSize; }, 20.0 },
        { "grid", "color", "4294967295", [](auto& s) { return s.gridColor; }, 8388608 },
        { "trans", "color1", "16777216", [](auto& s) { return s.transparencyColor1; }, 16777215 },
        { "trans", "color2", "", [](auto& s) { return s.transparencyColor2; }, 12632256 },
    };
    // The engine is started and stopped for each row because the profile is read at the start.
    // Keys from earlier rows are not removed here, so a row checks only its own field, and rows
    // for the same key overwrite one another.
    for (const BadCase& c : cases) {
        platform::WriteProfileString(c.section, c.key, c.value);
        ASSERT_TRUE(StartEngine());
        EXPECT_EQ(c.field(GetEngineSettings()), c.expected) << c.section << "/" << c.key << " = " << c.value;
        StopEngine();
    }
    // An empty name and one of 40 letters. The long one has to give the default face as well; a
    // name cut to fit would fail the comparison.
    const std::string faceNames[] = { "", std::string(40, 'F') };
    for (const std::string& face : faceNames) {
        platform::WriteProfileString("Default", "Text font name", face);
        ASSERT_TRUE(StartEngine());
        EXPECT_STREQ(GetEngineSettings().textFontName, "Courier New") << face;
        StopEngine();
    }
}

// Refuses its own creation without reporting anything, so a message seen after using it could only
// come from the code that asked for the document.
class FailingDocument : public CImageDoc {
public:
    bool OnNewDocument() override { return false; }
};

// Starts and stops the engine many times, making and discarding documents on each run, also
// documents whose creation fails; leaks show under the leak checker.
TEST_F(EngineAppTest, StartStopAndDocumentsLeaveNothingBehind)
{
    for (int run = 0; run < 100; ++run) {
        ASSERT_TRUE(StartEngine());
        CEngineApp* app = TheEngineApp();
        ASSERT_NE(app, nullptr);
        CMyMultiDocTemplate* docTemplate = app->docTemplate();
        // Holds on every run, so the document left open at the end of the previous run must not
        // turn up in the new template.
        ASSERT_EQ(docTemplate->GetDocumentCount(), 0u);

        // The file type and the memory handle are given values other than 0 and null so that the
        // checks after the loop can show they do not outlive the engine.
        GetEngineSettings().imageFileType = 203;
        // The test never frees this block, so the engine's side has to; with 100 runs a forgotten
        // block shows up as a leak.
        GetEngineSettings().newDocumentDib = platform::GlobalAlloc(platform::GHND, 64);
        GetEngineSettings().newCanvasWidth = 8; // a white canvas: the document needs a size
        GetEngineSettings().newCanvasHeight = 6;
        CImageDoc* first = app->NewImageDocument();
        ASSERT_NE(first, nullptr);
        // It is 0 even though imageFileType was set to 203 above, so the setting does not pass
        // into a new document.
        EXPECT_EQ(first->fileType, 0); // not yet saved in any format
        CImageDoc* second = app->NewImageDocument();
        EXPECT_EQ(docTemplate->GetDocumentCount(), 2u);
        EXPECT_TRUE(app->CloseDocument(first));
        // Closing the same pointer twice is refused and the count stays at 1. CloseDocument
        // therefore has to match the pointer against the open documents before using it.
        EXPECT_FALSE(app->CloseDocument(first));
        EXPECT_EQ(docTemplate->GetDocumentCount(), 1u);

        // The factory decides which class NewImageDocument creates. A document that fails its
        // creation gives a null result and must not stay in the list, so the count remains 1.
        docTemplate->SetDocumentFactory([] { return std::make_unique<FailingDocument>(); });
        EXPECT_EQ(app->NewImageDocument(), nullptr);
        EXPECT_EQ(docTemplate->GetDocumentCount(), 1u);
        EXPECT_TRUE(messages_.empty()); // the document reports its own failure

        // A factory that yields no document at all takes the other failure path: nothing exists
        // that could report the error, so exactly one message is expected. The next run needs a
        // real document first, so a new start must bring back a working factory.
        docTemplate->SetDocumentFactory([] { return nullptr; });
        EXPECT_EQ(app->NewImageDocument(), nullptr);
        EXPECT_EQ(docTemplate->GetDocumentCount(), 1u);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], "Failed to create empty document.");
        // The fixture's list carries over between runs, and the next run expects it to be empty
        // after its failing document.
        messages_.clear();

        // With the first document closed and both failures discarded, the second has moved to
        // index 0. Its pointer must not be used after StopEngine.
        EXPECT_EQ(docTemplate->documents()[0].get(), second);
        StopEngine(); // the second document goes with the engine
        EXPECT_EQ(TheEngineApp(), nullptr);
    }
    // Stopped, the image core reads a fresh stand-in again.
    EXPECT_EQ(GetEngineSettings().imageFileType, 0);
    EXPECT_EQ(GetEngineSettings().newDocumentDib, nullptr);
}

TEST_F(EngineAppTest, UntitledNamesCountUp)
{
    ASSERT_TRUE(StartEngine());
    // No document is made here: asking for a name is enough to move the counter on, so two calls
    // never share a name. Counting begins at 1.
    EXPECT_EQ(TheEngineApp()->NextUntitledName(), "Untitled-1");
    EXPECT_EQ(TheEngineApp()->NextUntitledName(), "Untitled-2");
}

TEST_F(EngineAppTest, CommandsBuildTheirAddressesAndAssociationLists)
{
    // Needs no started engine. Only the query part is compared, so the address in front of it can
    // change freely.
    std::string update = CEngineApp::UpdateCheckUrl();
    EXPECT_NE(update.find("?app=quill&ver=5.3&build=005101126&lang=eng"), std::string::npos) << update;

    // One flag per format, indexed by the enumerator, with Count giving the size.
    std::vector<bool> ticked(static_cast<std::size_t>(AssociationFormat::Count), false);
    ticked[static_cast<std::size_t>(AssociationFormat::Jpeg)] = true;
    ticked[static_cast<std::size_t>(AssociationFormat::Bmp)] = true;
    AssociationLists lists = BuildAssociationLists(ticked);
    // One format can bring several extensions, here three for each of the two ticked. The order is
    // the builder's own: .bmp comes first although Jpeg was ticked first. Every entry ends in a
    // bar, the last one too.
    EXPECT_EQ(lists.ticked, ".bmp|.rle|.dib|.jpg|.jpeg|.jpe|");
    // Sixteen characters are three whole entries of five and the dot of a fourth, which shows that
    // the list goes on without fixing what follows.
    EXPECT_EQ(lists.unticked.substr(0, 16), ".gif|.png|.tif|.");
    EXPECT_EQ(lists.unticked.find(".jpg|"), std::string::npos);
    // A short list counts the missing formats as unticked.
    EXPECT_EQ(BuildAssociationLists({}).ticked, "");
}

} // namespace
} // namespace engine
