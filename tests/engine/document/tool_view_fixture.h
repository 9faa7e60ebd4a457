// A stand-in editing view for the document tools: client and canvas coordinates are the same,
// the client area is given, guides are hit within two pixels, the keyboard is a set of held keys,
// and every inverted line is counted so that a test can see an outline taken away again.
#pragma once

#include "engine/document/ToolViewServices.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paths.h"
#include "platform/keystate.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace layertest {

// Counts the inversions of each line: an even count everywhere means nothing is left drawn.
struct InversionCounter : engine::OutlineCanvas {
    explicit InversionCounter(std::map<std::tuple<int, int, int, int>, int>* lines)
        : counts(lines)
    {
    }
    void PrepareInvert() override { }
    void Line(int x1, int y1, int x2, int y2) override { ++(*counts)[std::make_tuple(x1, y1, x2, y2)]; }
    std::map<std::tuple<int, int, int, int>, int>* counts;
};

class ToolViewFixture : public CanvasFixture,
                        public engine::PaintCoreServices,
                        public engine::ToolViewServices,
                        public engine::PathServices {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        engine::SetPaintCoreServices(this);
        engine::SetToolViewServices(this);
        documentPaths_ = &engine::GetPathServices();
        engine::SetPathServices(this);
        previousKeys_ = platform::SetKeyStateSource([this](int key) { return keys.count(key) > 0; });
        current_ = this;
        engine::SetOutlineCanvasFactory(
            [](engine::CImageObjectView*) -> engine::OutlineCanvas* { return new InversionCounter(&current_->lines); });
    }
    void TearDown() override
    {
        engine::ActiveToolFree();
        engine::SetOutlineCanvasFactory(nullptr);
        platform::SetKeyStateSource(previousKeys_);
        engine::SetToolViewServices(nullptr);
        engine::SetPathServices(documentPaths_ == this ? nullptr : documentPaths_);
        engine::InstallPaintServices();
        CanvasFixture::TearDown();
    }
    // A 40 x 30 canvas whose background shows its own coordinates, and the tool of the type
    // (registered first) as the active tool.
    void startTool(int type, void (*registerTool)())
    {
        background = newCanvas(40, 30, platform::RGB(255, 255, 255));
        ASSERT_TRUE(background);
        background->SetImage(Patterned(40, 30, false));
        registerTool();
        tool = engine::ActiveToolNew(type);
        ASSERT_EQ(tool->type, type);
    }
    // One event to a callback of the tool, as the view sends it.
    void send(engine::ToolEventFunc callback, int x, int y, std::uint32_t state = 0)
    {
        engine::ToolEvent e;
        e.x = x, e.y = y, e.state = state;
        callback(tool, &e, nullptr);
    }
    // Lines inverted an odd number of times: still showing.
    int linesShowing() const
    {
        int n = 0;
        for (const auto& [line, count] : lines)
            n += count % 2;
        return n;
    }

    // ---- the view ----
    engine::CImageDoc* ViewDocument(engine::CImageObjectView*) override { return &doc; }
    // The document's own answers stay those of the documents.
    bool CanvasSize(engine::CImageDoc* d, int* w, int* h) override { return documentPaths_->CanvasSize(d, w, h); }
    engine::PathRecord* DocumentPath(engine::CImageDoc* d) override { return documentPaths_->DocumentPath(d); }
    void ReplaceDocumentPath(engine::CImageDoc* d, std::unique_ptr<engine::PathRecord> path) override
    {
        documentPaths_->ReplaceDocumentPath(d, std::move(path));
    }
    engine::CChannel* DocumentSelection(engine::CImageDoc* d) override { return documentPaths_->DocumentSelection(d); }
    platform::RECT ClientRect(engine::CImageObjectView*) override { return client; }
    engine::CImageDoc::Guide* HitTestGuide(engine::CImageObjectView*, double x, double y) override
    {
        for (engine::CImageDoc::Guide* g : doc.guides)
            if (g->position >= 0 && std::fabs((g->orientation == 1 ? x : y) - g->position) <= 2)
                return g;
        return nullptr;
    }
    bool SnapsToGuides(engine::CImageObjectView*) override { return snapToGuides; }
    // Either corner within four pixels of a guide lands on it.
    void SnapRectToGuides(
        engine::CImageObjectView*, double x1, double y1, double x2, double y2, double* x, double* y) override
    {
        *x = x1, *y = y1;
        for (const engine::CImageDoc::Guide* g : doc.guides) {
            double* corner = g->orientation == 1 ? x : y;
            const double low = g->orientation == 1 ? x1 : y1, high = g->orientation == 1 ? x2 : y2;
            if (std::fabs(low - g->position) <= 4)
                *corner = g->position;
            else if (std::fabs(high - g->position) <= 4)
                *corner = g->position - (high - low);
        }
    }
    void Nudge(engine::CImageObjectView*, int layerDx, int layerDy, int selectionDx, int selectionDy) override
    {
        nudges.push_back({ layerDx, layerDy, selectionDx, selectionDy });
    }
    void CaptureMouse(engine::CImageObjectView*, bool capture) override { captured = capture; }
    void PauseMarchingAnts(engine::CImageObjectView*, bool pause) override { antsPaused += pause ? 1 : -1; }
    engine::CDibImage* ActiveImage(engine::CImageObjectView*) override { return doc.GetActiveImage(); }

    platform::RECT client { 0, 0, 400, 300 };
    std::set<int> keys;
    bool snapToGuides = false;
    std::vector<std::vector<int>> nudges;
    bool captured = false;
    int antsPaused = 0;
    std::map<std::tuple<int, int, int, int>, int> lines;
    engine::CSprite* background = nullptr;
    engine::ToolRecord* tool = nullptr;

private:
    static inline ToolViewFixture* current_ = nullptr;
    platform::KeyStateSource previousKeys_;
    engine::PathServices* documentPaths_ = nullptr;
};

} // namespace layertest
