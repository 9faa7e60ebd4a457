// The document's undo history: recording under the level limit, groups, redo, texts, the
// change count and purging.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// Steps that log what happens to them: "a+" applied for redo, "a-" for undo, "a~0" freed.
struct Log {
    std::vector<std::string> events;
};
struct Step {
    Log* log;
    std::string name;
};

int applyStep(CImageDoc*, int redo, int, void* data)
{
    auto* s = static_cast<Step*>(data);
    s->log->events.push_back(s->name + (redo ? "+" : "-"));
    return 1;
}
void freeStep(int side, int, void* data)
{
    auto* s = static_cast<Step*>(data);
    s->log->events.push_back(s->name + "~" + std::to_string(side));
    delete s;
}

class UndoTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved_ = GetEngineSettings();
        GetEngineSettings().undoMode = 0; // unlimited unless a test says otherwise
    }
    void TearDown() override
    {
        GetEngineSettings().undoMode = saved_.undoMode;
        GetEngineSettings().undoLevels = saved_.undoLevels;
    }
    UndoRecord* add(const std::string& name, int kind, int plain = 0)
    {
        return doc.AddUndoRecord(name, new Step { &log, name }, plain, kind, 0, 1, applyStep, freeStep);
    }
    EngineSettings saved_;
    Log log;
    CImageDoc doc;
};

TEST_F(UndoTest, LimitOfZeroFreesAtOnceButStillMarksModified)
{
    GetEngineSettings().undoMode = 1;
    GetEngineSettings().undoLevels = 0;
    EXPECT_EQ(add("a", 5), nullptr);
    EXPECT_EQ(log.events, std::vector<std::string>({ "a~0" }));
    EXPECT_TRUE(doc.undoRecords().empty());
    EXPECT_TRUE(doc.redoRecords().empty());
    EXPECT_TRUE(doc.IsModified());
    doc.recording = true;
}

// A change with no step of its own is a new change all the same: the step undone before it,
// redone, would put back what it replaced.
TEST_F(UndoTest, AChangeWithNoStepOfItsOwnLeavesNothingToRedo)
{
    add("a", 5);
    doc.UndoSteps(true, true, nullptr);
    ASSERT_TRUE(doc.CanRedo());
    doc.RaiseChangeCount();
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ(log.events.back(), "a~1");
}

// A group's opening changes nothing, so what was undone stays to redo until a step inside it
// does change something.
TEST_F(UndoTest, TheRedoListGoesOnlyOnceSomethingChanges)
{
    add("a", 5);
    doc.UndoSteps(true, true, nullptr);
    add("g", kUndoGroupOpen);
    EXPECT_TRUE(doc.CanRedo());
    add("b", 5);
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ(log.events.back(), "a~1");
    add("g", kUndoGroupClose);
}

TEST_F(UndoTest, RecordingOffRefusesTheStep)
{
    doc.recording = false;
    EXPECT_EQ(add("a", 5), nullptr);
    EXPECT_EQ(log.events, std::vector<std::string>({ "a~0" }));
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(UndoTest, LimitDropsTheOldestStepWholeGroupsIncluded)
{
    GetEngineSettings().undoMode = 1;
    GetEngineSettings().undoLevels = 2;
    add("g", kUndoGroupOpen);
    add("g1", 5);
    add("g2", 5);
    add("g", kUndoGroupClose);
    add("b", 5, 1);
    EXPECT_EQ(doc.undoStepCount(), 2);
    log.events.clear();
    add("c", 5, 1);
    // The whole group goes at once, every record freed from the undo side.
    EXPECT_EQ(log.events, std::vector<std::string>({ "g~0", "g1~0", "g2~0", "g~0" }));
    ASSERT_EQ(doc.undoRecords().size(), 2u);
    EXPECT_EQ(doc.undoRecords()[0]->description, "b");
    EXPECT_EQ(doc.undoStepCount(), 2);
}

TEST_F(UndoTest, GroupUndoesAndRedoesAsOneStepAndIsListedOnce)
{
    add("x", 5);
    add("Glue", kUndoGroupOpen);
    add("inner1", 22);
    add("inner2", 0);
    add("", kUndoGroupClose);
    auto history = doc.FillHistoryList();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].text, "Glue");
    EXPECT_EQ(history[1].text, "x");

    int before = doc.changeCount();
    ASSERT_EQ(doc.UndoSteps(true, true, nullptr), 1);
    EXPECT_EQ(log.events, std::vector<std::string>({ "inner2-", "inner1-" }));
    EXPECT_EQ(doc.undoRecords().size(), 1u);
    EXPECT_EQ(doc.GetRedoText(), "Glue");
    log.events.clear();
    ASSERT_EQ(doc.Redo(), 1);
    EXPECT_EQ(log.events, std::vector<std::string>({ "inner1+", "inner2+" }));
    EXPECT_EQ(doc.undoRecords().size(), 5u);
    EXPECT_TRUE(doc.redoRecords().empty());
    // Redoing a group counts its opening as a change that undo does not take back.
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc.changeCount(), before - 2 + 3 - 2);
}

TEST_F(UndoTest, UndoingEverythingLeavesTheDocumentUnmodified)
{
    add("a", 5);
    add("b", 6, 1);
    EXPECT_TRUE(doc.IsModified());
    while (doc.UndoSteps(true, true, nullptr)) { }
    EXPECT_EQ(doc.changeCount(), 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.undoStepCount(), 0);

    // A group redone and undone again leaves the count one higher, yet the picture stands where
    // it was made: it reads unchanged.
    add("g", kUndoGroupOpen);
    add("s", 5);
    add("", kUndoGroupClose);
    while (doc.UndoSteps(true, true, nullptr)) { }
    int base = doc.changeCount();
    doc.Redo(); // takes back "g" (the newest undone group)
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc.changeCount(), base + 1);
    EXPECT_FALSE(doc.IsModified());
}

// Changed exactly when the steps stand elsewhere than at the last save: c a step, s a save,
// u Undo, r Redo, o a change with no step of its own, l a step past the level limit, j a change
// refused while recording is held off for it to join the newest step.
TEST_F(UndoTest, ChangedExactlyAwayFromTheSavePoint)
{
    struct Row {
        const char* walk;
        bool changed;
    };
    const Row rows[] = {
        { "", false }, { "c", true }, { "cs", false }, { "csu", true }, { "csur", false }, { "csuu", true },
        { "ccsuur", true }, { "ccsuurr", false }, { "csc", true }, { "cscu", false }, { "csucu", true },
        { "csuc", true }, { "cu", false }, { "cur", true }, { "so", true }, { "cso", true }, { "csou", true },
        { "scu", false }, { "sccll", true }, { "csllluuu", true }, { "scj", true }, { "scju", false },
        { "scjur", true }, { "cscjju", false }, { "csj", true }, { "csju", true }, { "sj", true },
        { "cuj", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.walk);
        CImageDoc fresh;
        int made = 0;
        for (const char* op = row.walk; *op; ++op) {
            switch (*op) {
            case 'c':
                fresh.AddUndoRecord("c", new Step { &log, "c" }, 0, 5, 0, 1, applyStep, freeStep);
                ++made;
                break;
            case 'l':
                GetEngineSettings().undoMode = 1;
                GetEngineSettings().undoLevels = 1;
                fresh.AddUndoRecord("l", new Step { &log, "l" }, 0, 5, 0, 1, applyStep, freeStep);
                GetEngineSettings().undoMode = 0;
                break;
            case 's': fresh.SetModifiedFlag(false); break;
            case 'u': fresh.UndoSteps(true, true, nullptr); break;
            case 'r': fresh.Redo(); break;
            case 'o': fresh.RaiseChangeCount(); break;
            case 'j':
                fresh.recording = false;
                fresh.JoinChangesTo(fresh.NewestStep());
                fresh.AddUndoRecord("j", new Step { &log, "j" }, 0, 5, 0, 1, applyStep, freeStep);
                fresh.JoinChangesTo(0);
                fresh.recording = true;
                break;
            }
        }
        EXPECT_EQ(fresh.IsModified(), row.changed);
    }
}

TEST_F(UndoTest, UndoToStopsAtTheRecordAndKeepsEachForRedo)
{
    add("a", 5);
    UndoRecord* b = add("b", 5);
    add("c", 5);
    doc.UndoTo(b);
    EXPECT_EQ(log.events, std::vector<std::string>({ "c-", "b-" }));
    EXPECT_EQ(doc.undoRecords().size(), 1u);
    EXPECT_EQ(doc.redoRecords().size(), 2u);
    // Undo without keeping the step for redo still frees its data.
    log.events.clear();
    doc.UndoSteps(false, false, nullptr);
    EXPECT_EQ(log.events, std::vector<std::string>({ "a-", "a~0" }));
}

TEST_F(UndoTest, MenuTextsNameTheNewestStepWithAKind)
{
    EXPECT_FALSE(doc.OnUpdateEditUndo().enabled);
    add("Select All", 35);
    add("", 0);
    CommandState undo = doc.OnUpdateEditUndo();
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(undo.text, "&Undo Select All\tCtrl+Z");
    CImageDoc other;
    other.AddUndoRecord("hidden", nullptr, 0, 0, 0, 1, nullptr, nullptr);
    EXPECT_TRUE(other.OnUpdateEditUndo().enabled);
    EXPECT_EQ(other.OnUpdateEditUndo().text, "&Undo \tCtrl+Z");
    doc.UndoSteps(true, true, nullptr);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc.OnUpdateEditRedo().text, "&Redo Select All\tCtrl+Y");
}

class RecordingWindow : public platform::MessageTarget {
public:
    bool post(platform::UINT, platform::WPARAM, platform::LPARAM) override { return true; }
    platform::LRESULT send(platform::UINT message, platform::WPARAM w, platform::LPARAM l) override
    {
        auto* block = reinterpret_cast<std::int32_t*>(l);
        got.push_back({ message, w, *block });
        delete block;
        return 0;
    }
    struct Sent {
        platform::UINT message;
        platform::WPARAM wParam;
        std::int32_t value;
    };
    std::vector<Sent> got;
};

TEST_F(UndoTest, PurgeFreesBothSidesAndTellsTheHistoryWindow)
{
    add("a", 5);
    add("b", 5);
    doc.UndoSteps(true, true, nullptr);
    log.events.clear();
    RecordingWindow window;
    CImageDoc::historyWindow = &window;
    doc.ClearHistory();
    CImageDoc::historyWindow = nullptr;
    EXPECT_EQ(log.events, std::vector<std::string>({ "b~1", "a~0" }));
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ(doc.undoStepCount(), 0);
    ASSERT_EQ(window.got.size(), 1u);
    EXPECT_EQ(window.got[0].message, kMessageHistoryReload);
    EXPECT_EQ(window.got[0].wParam, reinterpret_cast<platform::WPARAM>(&doc));
    EXPECT_EQ(window.got[0].value, 4);
}

TEST_F(UndoTest, ImageStepsOfTheCoreUndoAndRedoThroughTheDocument)
{
    CDibImage image;
    ASSERT_TRUE(image.CreateGray8(4, 3));
    image.document = &doc;
    image.SetPixel(1, 1, 7);
    ASSERT_EQ(image.PushUndo(0, true, RECT {}), 1);
    image.SetPixel(1, 1, 200);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(image.GetPixelValue(1, 1), 7);
    doc.Redo();
    EXPECT_EQ(image.GetPixelValue(1, 1), 200);

    // A refused step leaves the image's record to the image alone (no double free).
    doc.recording = false;
    EXPECT_EQ(image.PushUndo(0, true, RECT {}), 0);
    doc.recording = true;
}

} // namespace
} // namespace engine
