// The document's layer operations, selection services and its own undo steps: each undo kind
// undoes, redoes and undoes again to the same bytes; merges against hand-computed pixels; and
// a Process call that leaves other documents open.
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/Process.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/patterns.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"
#include "platform/process_params.h"
#include "platform/profile.h"
#include "platform/saveformats.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace engine {
namespace {

class DocumentOpsTest : public enginetest::EngineFixture {
public:
    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = GetEngineSettings();
        GetEngineSettings().undoMode = 0;
        fresh();
    }
    void TearDown() override
    {
        doc.DeleteContents();
        EngineSettings& s = GetEngineSettings();
        s.undoMode = saved_.undoMode, s.newDocumentSource = saved_.newDocumentSource;
        s.backgroundColor = saved_.backgroundColor;
        EngineFixture::TearDown();
    }
    // A 30 x 20 canvas in the background colour, a middle layer with alpha at (2, 3) and a top
    // layer with varying alpha at (3, 2); the top one active.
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
        top = CreateLayer(layertest::Patterned(8, 6, true, true), "Top", 100, 0, &doc);
        top->SetPosition(3, 2);
        doc.AddLayer(top, -1);
    }
    EngineSettings saved_;
    CImageDoc doc;
    CSprite* background = nullptr;
    CSprite* middle = nullptr;
    CSprite* top = nullptr;
};

TEST_F(DocumentOpsTest, EveryUndoKindUndoesRedoesAndUndoesAgain)
{
    using Op = std::function<void(DocumentOpsTest&)>;
    auto selectBox = [](DocumentOpsTest& t) { t.doc.selection->CombineRect(kChannelAdd, 4, 3, 5, 4); };
    auto twoChannels = [](DocumentOpsTest& t) {
        t.doc.savedChannels.push_back(NewChannel(30, 20, "A", 50, nullptr, &t.doc));
        t.doc.savedChannels.push_back(NewChannel(30, 20, "B", 50, nullptr, &t.doc));
        t.doc.savedChannels.back()->CombineRect(kChannelAdd, 1, 1, 3, 3);
    };
    struct Case {
        const char* name;
        Op prepare;
        Op operate;
    };
    const Op none = [](DocumentOpsTest&) {};
    const Case cases[] = {
        { "reposition (1)", none, [](DocumentOpsTest& t) { ASSERT_TRUE(t.doc.MoveLayerTo(t.top, 1, true)); } },
        { "rename (1)", none, [](DocumentOpsTest& t) { t.doc.OnRenameLayer("Renamed"); } },
        { "region (1)", none,
            [](DocumentOpsTest& t) {
                t.doc.AddRegionUndo(t.top->image, 1, 1, 5, 4, 0);
                t.top->image->SetPixel(2, 2, 0x123456);
            } },
        { "region from a copy (1)", none,
            [](DocumentOpsTest& t) {
                auto* copy = new CDibImage(*t.middle->image, true);
                t.doc.AddRegionUndoFrom(t.middle->image, 0, 0, 10, 7, copy, 1, 0);
                t.middle->image->FillColor(0x654321);
            } },
        { "optimized view (3)", none,
            [](DocumentOpsTest& t) {
                t.doc.AddViewModeUndo(t.doc.viewMode);
                t.doc.viewMode = 2;
            } },
        { "image view (4)", [](DocumentOpsTest& t) { t.doc.viewMode = 2; },
            [](DocumentOpsTest& t) {
                t.doc.AddImageViewUndo(t.doc.viewMode);
                t.doc.viewMode = 3;
            } },
        { "delete channel (12)", twoChannels,
            [](DocumentOpsTest& t) { t.doc.RemoveChannelWithUndo(t.doc.savedChannels.front()); } },
        { "add channel (13)", twoChannels,
            [](DocumentOpsTest& t) { t.doc.AddChannelWithUndo(NewChannel(30, 20, "C", 50, nullptr, &t.doc)); } },
        { "move channel (14)", twoChannels,
            [](DocumentOpsTest& t) { t.doc.MoveChannelWithUndo(t.doc.savedChannels.back()); } },
        { "canvas size (19)", none,
            [](DocumentOpsTest& t) {
                t.doc.AddCanvasSizeUndo();
                t.doc.canvasWidth = 44, t.doc.canvasHeight = 9;
            } },
        { "resolution (21)", none,
            [](DocumentOpsTest& t) {
                t.doc.AddResolutionUndo();
                t.doc.resolutionX = 300, t.doc.resolutionY = 150;
            } },
        { "float with store (22)", selectBox,
            [](DocumentOpsTest& t) { ASSERT_TRUE(t.doc.FloatSelection(t.middle->image, 2, 1)); } },
        { "glue with restore (23)", [&](DocumentOpsTest& t) { selectBox(t), t.doc.FloatSelection(t.middle->image, 2, 1); },
            [](DocumentOpsTest& t) { t.doc.OnAnchor(); } },
        { "anchor (24)", [&](DocumentOpsTest& t) { selectBox(t), t.doc.FloatSelection(t.middle->image, 2, 1); },
            [](DocumentOpsTest& t) { t.doc.floatingLayer->FloatingToLayer(); } },
        { "add layer (25)", none,
            [](DocumentOpsTest& t) { t.doc.AddLayer(CreateLayer(layertest::Patterned(4, 4, true), "New", 100, 0, &t.doc), -1); } },
        { "delete layer (26)", none, [](DocumentOpsTest& t) { t.doc.OnDeleteLayer(); } },
        { "layer image (27)", none, [](DocumentOpsTest& t) { t.background->AddAlpha(255); } },
        { "channel image (36)", twoChannels,
            [](DocumentOpsTest& t) {
                CChannel* c = t.doc.savedChannels.back();
                t.doc.PushChannelImageUndo(c, res::IDS_UNDO_SELECT_ALL);
                c->mask = new CDibImage;
                c->mask->CreateGray8(30, 20);
                c->mask->FillColor(77);
            } },
        { "add mask (28)", none, [](DocumentOpsTest& t) { t.doc.OnAddLayerMask(1); } },
        { "apply mask (29)", [](DocumentOpsTest& t) { t.doc.OnAddLayerMask(2); },
            [](DocumentOpsTest& t) { t.doc.OnApplyMask(); } },
        { "layer move (32)", none, [](DocumentOpsTest& t) { t.top->MoveBy(5, -1, true); } },
        { "layer properties (33)", none,
            [](DocumentOpsTest& t) {
                t.doc.AddLayerPropertiesUndo(t.top, res::IDS_UNDO_LAYER_MOVE);
                t.top->opacity = 40, t.top->paintMode = 3, t.top->name = "Changed";
                t.top->SetImage(layertest::Patterned(3, 3, false));
            } },
        { "guides (38)", [](DocumentOpsTest& t) { t.doc.AddVerticalGuide()->position = 4; },
            [](DocumentOpsTest& t) {
                CImageDoc::Guide* g = t.doc.guides.front();
                t.doc.AddGuidesUndo(g);
                g->position = 17;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.prepare(*this);
        doc.ClearHistory();
        const std::string before = layertest::Snapshot(doc);
        doc.BeginUndoGroup(res::IDS_UNDO_MERGE);
        c.operate(*this);
        doc.EndUndoGroup(res::IDS_UNDO_MERGE);
        const std::string after = layertest::Snapshot(doc);
        ASSERT_NE(before, after);
        // Compared whole, reported briefly: the snapshots run to thousands of numbers.
        doc.UndoSteps(true, true, nullptr);
        EXPECT_TRUE(layertest::Snapshot(doc) == before) << "first undo";
        doc.Redo();
        EXPECT_TRUE(layertest::Snapshot(doc) == after) << "redo";
        doc.UndoSteps(true, true, nullptr);
        EXPECT_TRUE(layertest::Snapshot(doc) == before) << "second undo";
    }
}

TEST_F(DocumentOpsTest, ListOrderActivationAndArranging)
{
    // -1 puts a layer at the active layer's place, above it.
    doc.SetActiveLayer(middle);
    CSprite* added = CreateLayer(layertest::Patterned(2, 2, true), "Added", 100, 0, &doc);
    doc.AddLayer(added, -1);
    EXPECT_EQ(doc.layers.IndexOf(added), 1);
    // Deleting the active layer activates the one active before it, not its neighbour.
    doc.SetActiveLayer(top);
    doc.SetActiveLayer(added);
    doc.DeleteLayer(added);
    EXPECT_EQ(doc.activeLayer, top);
    // Nothing goes below a bottom layer without alpha.
    EXPECT_EQ(doc.SendLayerToBottom(top), top);
    EXPECT_EQ(doc.layers.IndexOf(top), 1);
    EXPECT_TRUE(doc.layers.IsBottom(background));
    EXPECT_EQ(doc.MoveLayerTo(top, 1, true), nullptr); // already there
    // The arrange commands say why nothing moves.
    doc.SetActiveLayer(middle);
    EXPECT_EQ(doc.OnArrangeLayer(res::ID_LAYER_MOVE_UP), nullptr);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Layer is already on top");
    // A layer added at the top while a layer floats lands below it.
    doc.selection->CombineRect(kChannelAdd, 3, 4, 4, 2);
    CSprite* floating = doc.FloatSelection(middle->image, 0, 0);
    ASSERT_TRUE(floating);
    EXPECT_EQ(doc.layers.IndexOf(floating), 0);
    CSprite* under = CreateLayer(layertest::Patterned(2, 2, true), "Under", 100, 0, &doc);
    doc.AddLayer(under, 0);
    EXPECT_EQ(doc.layers.IndexOf(under), 1);
    // Hit testing looks through transparent pixels.
    EXPECT_EQ(doc.LayerAtPoint(29, 19), background);
}

TEST_F(DocumentOpsTest, MergesAgainstHandComputedPixels)
{
    // Flattening a document whose only visible layer is 30% opaque: 30% of it over the
    // background colour, in a single opaque layer named after the bottom layer.
    SetImageVisible(*middle->image, false);
    SetImageVisible(*top->image, false);
    background->image->FillColor(platform::RGB(100, 0, 250));
    background->opacity = 30;
    CSprite* flat = doc.MergeAll();
    ASSERT_TRUE(flat);
    EXPECT_EQ(doc.layers.layers.size(), 1u);
    EXPECT_EQ(flat->name, "Background");
    EXPECT_EQ(flat->image->alpha, nullptr);
    COLORREF c = 0;
    flat->image->GetPixelRGB(5, 5, &c);
    // Blend weight 76 of 255: 200 + (100 - 200) * 76 / 255 etc., each within one of rounding.
    EXPECT_NEAR(platform::GetRValue(c), 200 - 100 * 76 / 255.0, 1);
    EXPECT_NEAR(platform::GetGValue(c), 210 - 210 * 76 / 255.0, 1);
    EXPECT_NEAR(platform::GetBValue(c), 220 + 30 * 76 / 255.0, 1);

    // Merging in mode 1 two layers that reach outside the canvas clips to the canvas.
    fresh();
    top->SetPosition(25, 17);
    middle->SetPosition(-4, -2);
    std::list<CSprite*> pair { top, middle };
    CSprite* clipped = doc.MergeLayers(&pair, 1);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->GetRect().left, 0);
    EXPECT_EQ(clipped->GetRect().top, 0);
    EXPECT_EQ(clipped->GetRect().right, 30);
    EXPECT_EQ(clipped->GetRect().bottom, 20);
    EXPECT_EQ(clipped->name, "Middle");
    COLORREF m = 0;
    clipped->image->GetPixelRGB(0, 0, &m); // middle's pixel (4, 2)
    EXPECT_EQ(m, platform::RGB(4, 2, 7));
    EXPECT_EQ(clipped->image->GetAlpha(29, 0), 0); // nothing there
    // Merge Down on the bottom visible layer does nothing.
    EXPECT_EQ(doc.MergeDown(background, 0), nullptr);
}

// A merge that runs short of memory part way leaves every layer in place, in its order and
// mode, and records nothing; the same merge with memory to spare then goes through.
TEST_F(DocumentOpsTest, MergeThatFailsLeavesTheLayers)
{
    // The three merge commands, and the merge that prepares a flattened copy for saving.
    for (unsigned command : { res::ID_LAYER_MERGE_DOWN, res::ID_LAYER_MERGE_VISIBLE, res::ID_LAYER_MERGE_ALL, 0u }) {
        SCOPED_TRACE(command);
        int failures = 0;
        for (int k = 0; k < 100; ++k) {
            fresh();
            doc.viewMode = 3;
            top->opacity = 40;
            middle->paintMode = 3;
            doc.SetActiveLayer(top);
            const std::list<CSprite*> before = doc.layers.layers;
            const std::size_t steps = doc.undoRecords().size();
            DocumentCommandTarget target(doc);
            TempBufFailAllocation(k);
            if (command)
                target.OnCommand(command);
            else
                doc.MergeVisibleKeepOne();
            TempBufFailAllocation(-1);
            EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
            const bool merged = std::find(before.begin(), before.end(), doc.activeLayer) == before.end();
            if (merged) {
                EXPECT_LT(doc.layers.layers.size(), before.size());
                break;
            }
            ++failures;
            EXPECT_EQ(doc.layers.layers, before) << "buffer " << k;
            EXPECT_EQ(doc.undoRecords().size(), steps) << "buffer " << k;
            EXPECT_EQ(middle->paintMode, 3);
            EXPECT_EQ(top->opacity, 40);
        }
        EXPECT_GT(failures, 0) << "no merge buffer was made to fail";
    }
}

// Flattening copies and skips the runs of a layer's alpha that are fully opaque or clear and
// blends the rest; the result must be what blending every pixel gives.
TEST_F(DocumentOpsTest, FlatteningMatchesBlendingEveryPixel)
{
    SetImageVisible(*middle->image, false);
    CDibImage* image = top->image;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            image->SetAlpha(x, y, static_cast<std::uint8_t>(y == 0 ? 255 : y == 1 ? 0 : (x * 37 + y * 11) % 3 == 0 ? 255 : x * 29));
    // The reference: the canvas blended with the layer pixel by pixel.
    CDibImage expected(*background->image, true);
    PixelRegion under, over;
    PixelRegionInit(&under, &expected, 3, 2, 8, 6, true);
    PixelRegionInit(&over, image, 0, 0, 8, 6, false);
    const int affect[4] { 1, 1, 1, 1 };
    ASSERT_TRUE(CombineRegions(&under, &over, &under, nullptr, nullptr, 255, 0, affect, kCombineIntensityAlphaOnto));
    CSprite* flat = doc.MergeAll();
    ASSERT_TRUE(flat);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            COLORREF got = 0, want = 0;
            flat->image->GetPixelRGB(x, y, &got);
            expected.GetPixelRGB(x, y, &want);
            ASSERT_EQ(got, want) << x << "," << y;
        }
}

TEST_F(DocumentOpsTest, SelectionExtractionAndColours)
{
    struct ColourCase {
        std::uint8_t b, g, r;
        int bits;
        std::uint8_t want0;
    };
    const ColourCase colours[] = { { 255, 255, 255, 8, 255 }, { 0, 0, 255, 8, 76 }, { 0, 255, 0, 8, 150 },
        { 255, 0, 0, 8, 28 }, { 9, 8, 7, 24, 9 } };
    for (const auto& c : colours) {
        CDibImage image;
        ASSERT_TRUE(c.bits == 8 ? image.CreateGray8(1, 1) : image.Create(1, 1, 24));
        const std::uint8_t bgr[3] { c.b, c.g, c.r };
        std::uint8_t out[3] {};
        CImageDoc::ColorToPixel(&image, bgr, out, 0);
        EXPECT_EQ(out[0], c.want0);
        // The in-place form gives the same first byte.
        std::uint8_t inPlace[3] { c.b, c.g, c.r };
        CImageDoc::ColorBytesToPixel(&image, inPlace);
        EXPECT_EQ(inPlace[0], c.want0);
    }
    // The active layer's outline is the four edges of its rectangle; without one there is none.
    std::vector<BoundarySegment> edges;
    ASSERT_EQ(doc.activeLayer, top);
    ASSERT_TRUE(doc.GetActiveLayerBoundary(&edges));
    ASSERT_EQ(edges.size(), 4u);
    for (const BoundarySegment& e : edges) {
        EXPECT_TRUE(e.x1 == 3 || e.x1 == 11) << e.x1;
        EXPECT_TRUE(e.y2 == 2 || e.y2 == 8) << e.y2;
    }
    doc.activeLayer = nullptr;
    EXPECT_FALSE(doc.GetActiveLayerBoundary(&edges));
    EXPECT_TRUE(edges.empty());
    doc.activeLayer = top;
    CDibImage colour;
    colour.Create(1, 1, 24);
    const std::uint8_t grey = 128;
    std::uint8_t out[3] {};
    CImageDoc::ColorToPixel(&colour, &grey, out, 2);
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int> { 128, 128, 128 }));

    // Nothing selected: a stored copy is the whole image with an alpha plane.
    EXPECT_TRUE(doc.NothingSelected());
    CDibImage* copy = doc.CopyToClipboardImage(background->image, true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(InternalClipboardImage().image, copy);
    EXPECT_EQ(copy->width, 30);
    EXPECT_NE(copy->alpha, nullptr);
    FreeInternalClipboardImage();
    // Floating with nothing selected records nothing.
    const auto steps = doc.undoRecords().size();
    EXPECT_EQ(doc.FloatSelection(top->image, 0, 0), nullptr);
    EXPECT_EQ(doc.undoRecords().size(), steps);
    // Cutting with nothing selected removes the layer.
    delete doc.CutToClipboardImage(middle->image, false);
    EXPECT_FALSE(doc.layers.Contains(middle));

    // A selection: extraction copies through the mask and the cut leaves the background colour.
    doc.selection->CombineRect(kChannelAdd, 5, 5, 3, 2);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_TRUE(doc.GetSelectionBox(&x1, &y1, &x2, &y2));
    EXPECT_EQ(std::vector<int>({ x1, y1, x2, y2 }), (std::vector<int> { 5, 5, 8, 7 }));
    background->image->SetPixel(6, 6, platform::RGB(1, 2, 3));
    std::unique_ptr<CDibImage> cut(doc.ExtractSelection(background->image, true, true));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->offsetX, 5);
    COLORREF c = 0;
    cut->GetPixelRGB(1, 1, &c);
    EXPECT_EQ(c, platform::RGB(1, 2, 3));
    background->image->GetPixelRGB(6, 6, &c);
    EXPECT_EQ(c, platform::RGB(200, 210, 220));
    EXPECT_TRUE(doc.NothingSelected()); // the cut clears the selection
    // The outline clips to the active layer.
    doc.selection->CombineRect(kChannelAdd, 0, 0, 30, 20);
    doc.SetActiveLayer(top);
    const std::vector<BoundarySegment>* inside = nullptr;
    const std::vector<BoundarySegment>* outside = nullptr;
    ASSERT_TRUE(doc.GetSelectionBoundary(&inside, &outside));
    EXPECT_EQ(inside->size(), 4u);
    EXPECT_EQ((*inside)[0].x1, 3);
}

TEST_F(DocumentOpsTest, GuidesLiveWhileAStepRefersToThem)
{
    CImageDoc::Guide* kept = doc.AddHorizontalGuide();
    kept->position = 5;
    doc.AddGuidesUndo(kept);
    doc.RemoveGuide(kept); // marked, still referred to
    EXPECT_EQ(kept->position, -1);
    EXPECT_EQ(kept->references, 1);
    CImageDoc::Guide* loose = doc.AddVerticalGuide();
    EXPECT_EQ(loose->id, kept->id + 1);
    doc.RemoveGuide(loose); // no step: gone at once
    ASSERT_EQ(doc.guides.size(), 1u);
    EXPECT_EQ(doc.guides.front(), kept);
    doc.ClearHistory(); // the last step goes: the guide goes with it
    EXPECT_TRUE(doc.guides.empty());
}

TEST_F(DocumentOpsTest, LayerCommandsEnableByModeAndLayers)
{
    struct Enable {
        unsigned command;
        bool edit, optimize;
    };
    // Top layer active, three layers, no mask, no floating layer.
    const Enable table[] = {
        { res::ID_LAYER_NEW, true, true },
        { res::ID_LAYER_DUPLICATE, true, true },
        { res::ID_LAYER_MERGE_DOWN, true, true },
        { res::ID_LAYER_MOVE_UP, false, false }, // already on top
        { res::ID_LAYER_MOVE_DOWN, true, false },
        { res::ID_LAYER_ANCHOR, false, false },
        { res::ID_LAYER_REVEAL_ALL, true, false },
        { res::ID_LAYER_APPLY_MASK, false, false },
        { res::ID_LAYER_DELETE_TRANSPARENCY, true, false },
    };
    for (const auto& e : table) {
        doc.viewMode = 3;
        EXPECT_EQ(doc.IsLayerCommandEnabled(e.command), e.edit) << e.command;
        doc.viewMode = 2;
        EXPECT_EQ(doc.IsLayerCommandEnabled(e.command), e.optimize) << e.command;
    }
    doc.viewMode = 4;
    EXPECT_FALSE(doc.IsLayerCommandEnabled(res::ID_LAYER_NEW));
    // Keep-one merging leaves exactly the merged visible layers.
    doc.viewMode = 3;
    SetImageVisible(*middle->image, false);
    CSprite* kept = doc.MergeVisibleKeepOne();
    ASSERT_TRUE(kept);
    EXPECT_EQ(doc.layers.layers.size(), 1u);
    EXPECT_EQ(doc.layers.layers.front(), kept);
}

// One Process call on a small blue photo; the bytes of the result, none for null.
std::vector<std::uint8_t> processPhoto(platform::ProcessParams p)
{
    CDibImage photo;
    EXPECT_TRUE(photo.Create(6, 4, 24));
    photo.FillColor(platform::RGB(9, 99, 199));
    p.Image = photo.Detach();
    platform::HGLOBAL params = platform::GlobalAlloc(platform::GMEM_MOVEABLE, sizeof p);
    std::memcpy(platform::GlobalLock(params), &p, sizeof p);
    platform::GlobalUnlock(params);
    platform::HGLOBAL result = Process(params);
    platform::GlobalFree(params);
    std::vector<std::uint8_t> bytes;
    if (result) {
        const auto* data = static_cast<const std::uint8_t*>(platform::GlobalLock(result));
        bytes.assign(data, data + platform::GlobalSize(result));
        platform::GlobalUnlock(result);
    }
    platform::GlobalFree(result);
    return bytes;
}

// A Process call discards its own document and leaves every other one open.
TEST_F(DocumentOpsTest, ProcessClosesOnlyItsOwnDocument)
{
    ASSERT_TRUE(StartEngine());
    CEngineApp* app = TheEngineApp();
    GetEngineSettings().newDocumentSource = 2;
    GetEngineSettings().newCanvasWidth = 10, GetEngineSettings().newCanvasHeight = 10;
    CImageDoc* open = app->NewImageDocument();
    ASSERT_TRUE(open);
    ASSERT_FALSE(processPhoto(platform::ProcessParams {}).empty());
    ASSERT_EQ(app->docTemplate()->GetDocumentCount(), 1u);
    EXPECT_EQ(app->docTemplate()->documents()[0].get(), open);
}

// Op 2 and the pattern mat keep the built pattern list between calls, yet a pattern file or a
// profile slot changed in between is what the next call uses.
TEST_F(DocumentOpsTest, ProcessKeepsThePatternListUntilItsSourcesChange)
{
    const auto dir = std::filesystem::temp_directory_path() / ("process-patterns-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string custom = (dir / "custom.bmp").string();
    auto writePattern = [&](int width, platform::COLORREF colour) {
        CDibImage picture;
        ASSERT_TRUE(picture.Create(width, 5, 24));
        picture.FillColor(colour);
        ASSERT_TRUE(picture.SaveFile(custom, platform::kSaveBmp));
    };
    // The result of one call as bytes; a 30 x 20 pattern mat with the photo in its middle, or op 2.
    auto call = [](int op) {
        platform::ProcessParams p {};
        p.Op = op;
        if (op == platform::kProcessMatCanvas)
            p.Value1 = 2, p.Value4 = 0, p.CanvasWidth = 30, p.CanvasHeight = 20;
        else
            p.Value1 = 4, p.Value2 = 0;
        return processPhoto(p);
    };
    // The first pixel of the mat's bottom row, a corner the photo does not cover.
    auto corner = [](const std::vector<std::uint8_t>& dib) {
        const std::size_t at = sizeof(platform::BITMAPINFOHEADER);
        return dib.size() < at + 3 ? platform::COLORREF(-1) : platform::RGB(dib[at + 2], dib[at + 1], dib[at]);
    };

    writePattern(8, platform::RGB(250, 0, 0));
    platform::WriteProfileString("pattern", "custom0", custom);
    const std::vector<std::uint8_t> first = call(platform::kProcessBorder3D);
    ASSERT_FALSE(first.empty());
    // A rebuild would drop this mark; the list as it was built is still there after the calls.
    ThePatternList()->front()->displayName = "kept";
    EXPECT_EQ(call(platform::kProcessBorder3D), first);
    EXPECT_EQ(corner(call(platform::kProcessMatCanvas)), platform::RGB(250, 0, 0));
    EXPECT_EQ(ThePatternList()->front()->displayName, "kept");

    writePattern(9, platform::RGB(0, 0, 250));
    EXPECT_EQ(corner(call(platform::kProcessMatCanvas)), platform::RGB(0, 0, 250));
    EXPECT_NE(call(platform::kProcessBorder3D), first);
    platform::WriteProfileString("pattern", "custom0", "");
    const platform::COLORREF builtIn = corner(call(platform::kProcessMatCanvas));
    EXPECT_NE(builtIn, platform::RGB(0, 0, 250));
    EXPECT_NE(ThePatternList()->front()->displayName, "kept");
    FreePatternList();
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace engine
