// Every kind of undo step the document records gives back all it stored: from a document that
// holds every kind of state (layers, a floating layer, a path, a selection, saved channels,
// guides and export settings), each change undone gives the whole document as before and
// redone the whole document as after.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/PathServices.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paths.h"
#include "engine/res/resource.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <functional>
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
    // A 30 x 20 canvas in the background colour with a middle and a top layer, both with alpha;
    // two saved channels; two guides; a path; a part of the middle layer floating, the
    // selection still around it; the history empty.
    void fresh()
    {
        doc.DeleteContents();
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 2;
        s.backgroundColor = platform::RGB(200, 210, 220);
        s.newCanvasWidth = 30, s.newCanvasHeight = 20;
        ASSERT_TRUE(doc.OnNewDocument());
        background = doc.layers.layers.front();
        middle = CreateLayer(layertest::Patterned(10, 7, true), "Middle", 100, 0, &doc);
        middle->SetPosition(2, 3);
        doc.AddLayer(middle, -1);
        top = CreateLayer(layertest::Patterned(8, 6, true, true), "Top", 80, 3, &doc);
        top->SetPosition(13, 2);
        doc.AddLayer(top, -1);
        for (const char* name : { "A", "B" }) {
            CChannel* channel = NewChannel(30, 20, name, 50, nullptr, &doc);
            channel->CombineRect(kChannelAdd, 1, 1, 3 + name[0] % 5, 3);
            doc.savedChannels.push_back(channel);
        }
        doc.AddVerticalGuide()->position = 4;
        doc.AddHorizontalGuide()->position = 11;
        doc.pathRecord = PathNew(1, { { 1, 0.5, 1.0 }, { 2, 10.0, 12.5 }, { 1, 20.0, 3.5 } }, false, 2, 0);
        doc.SetActiveLayer(middle);
        doc.selection->CombineRect(kChannelAdd, 4, 4, 5, 3);
        floating = doc.FloatSelection(middle->image, 0, 0);
        ASSERT_NE(floating, nullptr);
        doc.ClearHistory();
    }
    // The whole document: what Snapshot tells apart and the export settings.
    std::string whole() { return layertest::Snapshot(doc) + "\noptimize " + doc.optimize->ScriptBytes(); }

    EngineSettings saved_;
    CImageDoc doc;
    CSprite* background = nullptr;
    CSprite* middle = nullptr;
    CSprite* top = nullptr;
    CSprite* floating = nullptr;
};

TEST_F(UndoWalkTest, EveryUndoKindGivesBackTheWholeDocument)
{
    using Op = std::function<void(UndoWalkTest&)>;
    struct Case {
        const char* name;
        Op prepare; // not part of the change
        Op change;
    };
    const Op none = [](UndoWalkTest&) {};
    const Op topActive = [](UndoWalkTest& t) { t.doc.SetActiveLayer(t.top); };
    const Case cases[] = {
        { "layer reposition (1)", none, [](UndoWalkTest& t) { ASSERT_TRUE(t.doc.MoveLayerTo(t.top, 2, true)); } },
        { "layer rename (1)", topActive, [](UndoWalkTest& t) { t.doc.OnRenameLayer("Renamed"); } },
        { "region (1)", none,
            [](UndoWalkTest& t) {
                t.doc.AddRegionUndo(t.top->image, 1, 1, 5, 4, 0);
                t.top->image->SetPixel(2, 2, 0x123456);
            } },
        { "region from a copy (1)", none,
            [](UndoWalkTest& t) {
                auto* copy = new CDibImage(*t.top->image, true);
                t.doc.AddRegionUndoFrom(t.top->image, 0, 0, 8, 6, copy, 1, 0);
                t.top->image->FillColor(0x654321);
            } },
        { "optimized view (3)", none, [](UndoWalkTest& t) { t.doc.OnOptimizeMode(); } },
        { "image view (4)", [](UndoWalkTest& t) { t.doc.OnOptimizeMode(); },
            [](UndoWalkTest& t) { t.doc.OnEditMode(); } },
        { "delete channel (12)", none,
            [](UndoWalkTest& t) { t.doc.RemoveChannelWithUndo(t.doc.savedChannels.front()); } },
        { "add channel (13)", none,
            [](UndoWalkTest& t) { t.doc.AddChannelWithUndo(NewChannel(30, 20, "C", 50, nullptr, &t.doc)); } },
        { "move channel (14)", none, [](UndoWalkTest& t) { t.doc.MoveChannelWithUndo(t.doc.savedChannels.back()); } },
        { "canvas size (19)", none,
            [](UndoWalkTest& t) { t.doc.SetCanvasSize(40, 25, 3, 2, res::IDS_UNDO_CANVAS_SIZE, 0); } },
        { "resolution (21)", none,
            [](UndoWalkTest& t) {
                t.doc.AddResolutionUndo();
                t.doc.resolutionX = 300, t.doc.resolutionY = 150;
            } },
        // With the floating layer active: undoing the glue that floating again needs puts the
        // glued layer back as the active one.
        { "float with store (22)", [](UndoWalkTest& t) { t.doc.selection->CombineRect(kChannelAdd, 14, 3, 4, 3); },
            [](UndoWalkTest& t) { ASSERT_TRUE(t.doc.FloatSelection(t.top->image, 2, 1)); } },
        { "glue with restore (23)", none, [](UndoWalkTest& t) { t.doc.OnAnchor(); } },
        { "anchor (24)", none, [](UndoWalkTest& t) { t.floating->FloatingToLayer(); } },
        { "add layer (25)", none,
            [](UndoWalkTest& t) {
                t.doc.AddLayer(CreateLayer(layertest::Patterned(4, 4, true), "New", 100, 0, &t.doc), -1);
            } },
        { "delete floating layer (26)", none, [](UndoWalkTest& t) { t.doc.OnDeleteLayer(); } },
        { "delete layer (26)", topActive, [](UndoWalkTest& t) { t.doc.OnDeleteLayer(); } },
        { "layer image (27)", none, [](UndoWalkTest& t) { t.background->AddAlpha(255); } },
        { "add mask (28)", topActive, [](UndoWalkTest& t) { t.top->AddMask(t.top->NewMask(1)); } },
        { "apply mask (29)", [](UndoWalkTest& t) { t.top->AddMask(t.top->NewMask(2)); },
            [](UndoWalkTest& t) { t.top->RemoveMask(0); } },
        // The move, then the path redrawn: the bezier tool keeps its curve as the document's
        // path with no step of its own, so the move's step is the one that gives it back.
        { "layer move (32)", none,
            [](UndoWalkTest& t) {
                t.top->MoveBy(5, -1, true);
                GetPathServices().ReplaceDocumentPath(
                    &t.doc, PathNew(1, { { 1, 3.0, 4.0 }, { 2, 6.0, 8.0 } }, true, 4, 0));
            } },
        { "layer properties (33)", none,
            [](UndoWalkTest& t) {
                t.doc.AddLayerPropertiesUndo(t.top, res::IDS_UNDO_LAYER_MOVE);
                t.top->opacity = 40, t.top->paintMode = 5, t.top->name = "Changed";
            } },
        { "image (34)", none,
            [](UndoWalkTest& t) {
                ASSERT_EQ(t.top->image->PushUndo(0, true, RECT {}), 1);
                t.top->image->FillColor(0x0A0B0C);
            } },
        { "channel (35)", none, [](UndoWalkTest& t) { t.doc.selection->SelectAll(); } },
        { "channel image (36)", none,
            [](UndoWalkTest& t) {
                CChannel* c = t.doc.savedChannels.back();
                t.doc.PushChannelImageUndo(c, res::IDS_UNDO_SELECT_ALL);
                c->mask = new CDibImage;
                c->mask->CreateGray8(30, 20);
                c->mask->FillColor(77);
            } },
        { "export settings (37)", none,
            [](UndoWalkTest& t) {
                t.doc.optimize->BeginChange();
                t.doc.optimize->quality = 31;
                t.doc.optimize->interlace = 1;
                t.doc.optimize->dirty = 1; // as the settings' window marks a change
                t.doc.optimize->CommitChange(res::IDS_UNDO_OPTIMIZE);
            } },
        { "guides (38)", none,
            [](UndoWalkTest& t) {
                CImageDoc::Guide* g = t.doc.guides.front();
                t.doc.AddGuidesUndo(g);
                g->position = 17;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.prepare(*this);
        const std::string before = whole();
        // One step, however many records the change makes.
        doc.BeginUndoGroup(res::IDS_UNDO_MERGE);
        c.change(*this);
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
