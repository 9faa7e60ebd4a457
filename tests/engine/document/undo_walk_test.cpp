// Every kind of undo step the document records gives back all it stored: from a document that
// holds every kind of state (layers, a floating layer, a path, a selection, saved channels,
// guides and export settings), each change undone gives the whole document as before and
// redone the whole document as after.
#include "engine/document/CImageDoc.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/document/undo_kinds.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

class UndoWalkTest : public enginetest::EngineFixture {
public:
    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = GetEngineSettings();
        GetEngineSettings().undoMode = 0;
        InstallDocumentServices();
    }
    void TearDown() override
    {
        doc.DeleteContents();
        GetEngineSettings() = saved_;
        EngineFixture::TearDown();
    }
    // A 30 x 20 canvas in the background colour holding every kind of state.
    void fresh()
    {
        doc.DeleteContents();
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 2;
        s.backgroundColor = platform::RGB(200, 210, 220);
        s.newCanvasWidth = 30, s.newCanvasHeight = 20;
        ASSERT_TRUE(doc.OnNewDocument());
        state = { &doc };
        enginetest::FillUndoKindDocument(state);
    }
    std::string whole() { return enginetest::WholeDocument(doc); }

    EngineSettings saved_;
    CImageDoc doc;
    enginetest::UndoKindDocument state;
};

TEST_F(UndoWalkTest, EveryUndoKindGivesBackTheWholeDocument)
{
    for (const enginetest::UndoKindCase& c : enginetest::UndoKindCases()) {
        SCOPED_TRACE(c.name);
        fresh();
        c.prepare(state);
        const std::string before = whole();
        // One step, however many records the change makes.
        doc.BeginUndoGroup(res::IDS_UNDO_MERGE);
        c.change(state);
        doc.EndUndoGroup(res::IDS_UNDO_MERGE);
        const std::string after = whole();
        ASSERT_TRUE(before != after) << "nothing changed";
        doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(layertest::FirstDifference(whole(), before), "") << "undo";
        doc.Redo();
        EXPECT_EQ(layertest::FirstDifference(whole(), after), "") << "redo";
    }
}

} // namespace
} // namespace engine
