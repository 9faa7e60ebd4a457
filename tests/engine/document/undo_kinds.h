// Every kind of undo step the editor's document records, each as a change made on a document
// that holds every kind of state: layers, a floating layer, a path, a selection, saved channels,
// guides and export settings. The undo walks run each of them.
#pragma once

#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/PathServices.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paths.h"
#include "engine/res/resource.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace enginetest {

using namespace engine;

// The document of the walk and the layers its changes name.
struct UndoKindDocument {
    CImageDoc* doc = nullptr;
    CSprite* background = nullptr;
    CSprite* middle = nullptr;
    CSprite* top = nullptr;
    CSprite* floating = nullptr;
};

// On a new 30 x 20 document: a middle and a top layer, both with alpha; two saved channels; two
// guides; a path; a part of the middle layer floating, the selection still around it; the
// history empty.
inline void FillUndoKindDocument(UndoKindDocument& t)
{
    CImageDoc& doc = *t.doc;
    t.background = doc.layers.layers.front();
    t.middle = CreateLayer(layertest::Patterned(10, 7, true), "Middle", 100, 0, &doc);
    t.middle->SetPosition(2, 3);
    doc.AddLayer(t.middle, -1);
    t.top = CreateLayer(layertest::Patterned(8, 6, true, true), "Top", 80, 3, &doc);
    t.top->SetPosition(13, 2);
    doc.AddLayer(t.top, -1);
    for (const char* name : { "A", "B" }) {
        CChannel* channel = NewChannel(30, 20, name, 50, nullptr, &doc);
        channel->CombineRect(kChannelAdd, 1, 1, 3 + name[0] % 5, 3);
        doc.savedChannels.push_back(channel);
    }
    doc.AddVerticalGuide()->position = 4;
    doc.AddHorizontalGuide()->position = 11;
    doc.pathRecord = PathNew(1, { { 1, 0.5, 1.0 }, { 2, 10.0, 12.5 }, { 1, 20.0, 3.5 } }, false, 2, 0);
    doc.SetActiveLayer(t.middle);
    doc.selection->CombineRect(kChannelAdd, 4, 4, 5, 3);
    t.floating = doc.FloatSelection(t.middle->image, 0, 0);
    ASSERT_NE(t.floating, nullptr);
    doc.ClearHistory();
}

// The whole document: what Snapshot tells apart and the export settings.
inline std::string WholeDocument(const CImageDoc& doc)
{
    return layertest::Snapshot(doc) + "\noptimize " + doc.optimize->ScriptBytes();
}

struct UndoKindCase {
    using Op = std::function<void(UndoKindDocument&)>;
    const char* name;
    Op prepare; // not part of the change
    Op change;
};

// One change of each kind, named with the kind's number.
inline std::vector<UndoKindCase> UndoKindCases()
{
    const UndoKindCase::Op none = [](UndoKindDocument&) {};
    const UndoKindCase::Op topActive = [](UndoKindDocument& t) { t.doc->SetActiveLayer(t.top); };
    return {
        { "layer reposition (1)", none, [](UndoKindDocument& t) { ASSERT_TRUE(t.doc->MoveLayerTo(t.top, 2, true)); } },
        { "layer rename (1)", topActive, [](UndoKindDocument& t) { t.doc->OnRenameLayer("Renamed"); } },
        { "region (1)", none,
            [](UndoKindDocument& t) {
                t.doc->AddRegionUndo(t.top->image, 1, 1, 5, 4, 0);
                t.top->image->SetPixel(2, 2, 0x123456);
            } },
        { "region from a copy (1)", none,
            [](UndoKindDocument& t) {
                auto* copy = new CDibImage(*t.top->image, true);
                t.doc->AddRegionUndoFrom(t.top->image, 0, 0, 8, 6, copy, 1, 0);
                t.top->image->FillColor(0x654321);
            } },
        { "optimized view (3)", none, [](UndoKindDocument& t) { t.doc->OnOptimizeMode(); } },
        { "image view (4)", [](UndoKindDocument& t) { t.doc->OnOptimizeMode(); },
            [](UndoKindDocument& t) { t.doc->OnEditMode(); } },
        { "delete channel (12)", none,
            [](UndoKindDocument& t) { t.doc->RemoveChannelWithUndo(t.doc->savedChannels.front()); } },
        { "add channel (13)", none,
            [](UndoKindDocument& t) { t.doc->AddChannelWithUndo(NewChannel(30, 20, "C", 50, nullptr, t.doc)); } },
        { "move channel (14)", none,
            [](UndoKindDocument& t) { t.doc->MoveChannelWithUndo(t.doc->savedChannels.back()); } },
        { "canvas size (19)", none,
            [](UndoKindDocument& t) { t.doc->SetCanvasSize(40, 25, 3, 2, res::IDS_UNDO_CANVAS_SIZE, 0); } },
        { "resolution (21)", none,
            [](UndoKindDocument& t) {
                t.doc->AddResolutionUndo();
                t.doc->resolutionX = 300, t.doc->resolutionY = 150;
            } },
        // With the floating layer active: undoing the glue that floating again needs puts the
        // glued layer back as the active one.
        { "float with store (22)", [](UndoKindDocument& t) { t.doc->selection->CombineRect(kChannelAdd, 14, 3, 4, 3); },
            [](UndoKindDocument& t) { ASSERT_TRUE(t.doc->FloatSelection(t.top->image, 2, 1)); } },
        { "glue with restore (23)", none, [](UndoKindDocument& t) { t.doc->OnAnchor(); } },
        { "anchor (24)", none, [](UndoKindDocument& t) { t.floating->FloatingToLayer(); } },
        { "add layer (25)", none,
            [](UndoKindDocument& t) {
                t.doc->AddLayer(CreateLayer(layertest::Patterned(4, 4, true), "New", 100, 0, t.doc), -1);
            } },
        { "delete floating layer (26)", none, [](UndoKindDocument& t) { t.doc->OnDeleteLayer(); } },
        { "delete layer (26)", topActive, [](UndoKindDocument& t) { t.doc->OnDeleteLayer(); } },
        { "layer image (27)", none, [](UndoKindDocument& t) { t.background->AddAlpha(255); } },
        { "add mask (28)", topActive, [](UndoKindDocument& t) { t.top->AddMask(t.top->NewMask(1)); } },
        { "apply mask (29)", [](UndoKindDocument& t) { t.top->AddMask(t.top->NewMask(2)); },
            [](UndoKindDocument& t) { t.top->RemoveMask(0); } },
        // The move, then the path redrawn: the bezier tool keeps its curve as the document's
        // path with no step of its own, so the move's step is the one that gives it back.
        { "layer move (32)", none,
            [](UndoKindDocument& t) {
                t.top->MoveBy(5, -1, true);
                GetPathServices().ReplaceDocumentPath(
                    t.doc, PathNew(1, { { 1, 3.0, 4.0 }, { 2, 6.0, 8.0 } }, true, 4, 0));
            } },
        { "layer properties (33)", none,
            [](UndoKindDocument& t) {
                t.doc->AddLayerPropertiesUndo(t.top, res::IDS_UNDO_LAYER_MOVE);
                t.top->opacity = 40, t.top->paintMode = 5, t.top->name = "Changed";
            } },
        { "image (34)", none,
            [](UndoKindDocument& t) {
                ASSERT_EQ(t.top->image->PushUndo(0, true, RECT {}), 1);
                t.top->image->FillColor(0x0A0B0C);
            } },
        { "channel (35)", none, [](UndoKindDocument& t) { t.doc->selection->SelectAll(); } },
        { "channel image (36)", none,
            [](UndoKindDocument& t) {
                CChannel* c = t.doc->savedChannels.back();
                t.doc->PushChannelImageUndo(c, res::IDS_UNDO_SELECT_ALL);
                c->mask = new CDibImage;
                c->mask->CreateGray8(30, 20);
                c->mask->FillColor(77);
            } },
        { "export settings (37)", none,
            [](UndoKindDocument& t) {
                t.doc->optimize->BeginChange();
                t.doc->optimize->quality = 31;
                t.doc->optimize->interlace = 1;
                t.doc->optimize->dirty = 1; // as the settings' window marks a change
                t.doc->optimize->CommitChange(res::IDS_UNDO_OPTIMIZE);
            } },
        { "guides (38)", none,
            [](UndoKindDocument& t) {
                CImageDoc::Guide* g = t.doc->guides.front();
                t.doc->AddGuidesUndo(g);
                g->position = 17;
            } },
    };
}

} // namespace enginetest
