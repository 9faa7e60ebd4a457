// The document's side of paths: copies keep the path, spline values replace it, and a curve
// made into a selection records one "Path Select" step that undoes byte for byte.
#include "engine/document/CImageDoc.h"
#include "engine/pixel/bezier.h"
#include "engine/pixel/bezier_tool.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/tools.h"
#include "tests/engine/document/canvas_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace engine {
namespace {

// The documents' services with one view standing for the document's editing view.
class ViewOfDocument : public PathServices {
public:
    // The caller reads the current services before this object exists, so the reference still
    // names the real ones. Those must outlive this object.
    ViewOfDocument(PathServices& documents, CImageDoc* doc)
        : documents_(documents)
        , doc_(doc)
    {
        // From here on, code that asks for the path services reaches this object, which answers
        // for the view itself and forwards the other calls.
        SetPathServices(this);
    }
    // Puts the wrapped services back, so later tests don't call into a destroyed object. Two of
    // these in one scope must therefore end in reverse order of creation.
    ~ViewOfDocument() override { SetPathServices(&documents_); }
    // A view is just an address to compare here: the cast pointer names an int, so reading through
    // it as a view would be undefined behaviour.
    CImageObjectView* view() { return reinterpret_cast<CImageObjectView*>(&tag_); }
    CImageDoc* ViewDocument(CImageObjectView* v) override { return v == view() ? doc_ : nullptr; }
    bool CanvasSize(CImageDoc* d, int* w, int* h) override { return documents_.CanvasSize(d, w, h); }
    CChannel* DocumentSelection(CImageDoc* d) override { return documents_.DocumentSelection(d); }
    PathRecord* DocumentPath(CImageDoc* d) override { return documents_.DocumentPath(d); }
    void ReplaceDocumentPath(CImageDoc* d, std::unique_ptr<PathRecord> p) override
    {
        documents_.ReplaceDocumentPath(d, std::move(p));
    }

private:
    PathServices& documents_;
    CImageDoc* doc_;
    int tag_ = 0;
};

// Each test starts with a white canvas of 40 by 30 pixels and a selection channel, both asserted
// before the body runs.
class PathDocumentTest : public layertest::CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        ASSERT_NE(newCanvas(40, 30, platform::RGB(255, 255, 255)), nullptr);
        ASSERT_NE(doc.selection, nullptr);
    }
    // Reads the selection row by row into 1200 values, so pixel (x, y) is at y * 40 + x. Two such
    // lists compare equal when no pixel differs.
    std::vector<int> SelectionBytes()
    {
        std::vector<int> bytes;
        doc.selection->InvalidateBounds();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                bytes.push_back(doc.selection->Value(x, y));
        return bytes;
    }
};

// Comparing the two pointers shows that the copy holds a record of its own, not a share in the
// source's.
TEST_F(PathDocumentTest, CopyKeepsItsOwnPath)
{
    doc.pathRecord = PathNew(1, { PathPointNew(1, 3, 4), PathPointNew(2, 5.5, 6) }, true, 4, 0);
    std::unique_ptr<CImageDoc> copy(doc.DuplicateDocument());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->pathRecord, nullptr);
    EXPECT_NE(copy->pathRecord.get(), doc.pathRecord.get());
    ASSERT_EQ(copy->pathRecord->points.size(), 2u);
    EXPECT_EQ(copy->pathRecord->points[1].x, 5.5);
    EXPECT_EQ(copy->pathRecord->closed, 1);
    EXPECT_EQ(copy->pathRecord->state, 4);
    // With the source's path gone, a second copy must come out with a null path, not with an empty
    // record.
    doc.pathRecord.reset();
    std::unique_ptr<CImageDoc> without(doc.DuplicateDocument());
    EXPECT_EQ(without->pathRecord, nullptr);
}

TEST_F(PathDocumentTest, SplineValuesReplaceTheDocumentsPath)
{
    // Nine values make three points, so a point takes three of them.
    const double values[] { 1, 2, 1, 3, 4, 2, 5, 6, 2 };
    ASSERT_TRUE(PathSetPoints(1, 1, 9, values, &doc));
    ASSERT_NE(doc.pathRecord, nullptr);
    EXPECT_EQ(doc.pathRecord->points.size(), 3u);
    EXPECT_EQ(doc.pathRecord->state, 4);
    int width = 0, height = 0;
    ASSERT_TRUE(GetPathServices().CanvasSize(&doc, &width, &height));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
}

TEST_F(PathDocumentTest, PathSelectIsOneStepThatUndoesByteForByte)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    ViewOfDocument services(GetPathServices(), &doc);
    // Selects x 2 to 7 and y 2 to 6, away from the path, so the undo has a non-empty selection to
    // bring back.
    doc.selection->CombineRect(kChannelAdd, 2, 2, 6, 5);
    const std::vector<int> before = SelectionBytes();
    const auto square = PathNew(1,
        { PathPointNew(1, 20, 5), PathPointNew(2, 28, 5), PathPointNew(2, 35, 5), PathPointNew(1, 35, 25),
            PathPointNew(2, 28, 25), PathPointNew(2, 20, 25) },
        true, 4, 0);
    BezierCurve* curve = BezierFromPath(square.get());
    BezierOptions& options = BezierSelectOptions();
    // The options are a reference to shared state. They are copied here and put back right after
    // the call, before the next ASSERT could leave the test early and skip it.
    const BezierOptions kept = options;
    options.antialias = 1, options.feather = 0;
    BezierToSelection(curve, nullptr, services.view(), kChannelAdd, false);
    options = kept;
    ASSERT_NE(curve->mask, nullptr);
    EXPECT_EQ(curve->mask->Width(), 40) << "the canvas size";
    // BezierFromPath returned a raw pointer that the test must delete, and its mask has to be read
    // before that.
    BezierCurveDelete(curve);
    EXPECT_EQ(doc.GetUndoText(), "Path Select");
    const std::vector<int> after = SelectionBytes();
    // Index 627 is pixel (27, 15), inside the path. Index 123 below is (3, 3), inside the first
    // rectangle, which shows that the path was added and didn't replace the selection.
    EXPECT_EQ(after[std::size_t(15 * 40 + 27)], 255);
    EXPECT_EQ(after[std::size_t(3 * 40 + 3)], 255);
    doc.UndoSteps(true, true, nullptr);
    // The expected list still has the rectangle in it, so the undo must take back the path's step
    // alone.
    EXPECT_EQ(SelectionBytes(), before);
}

TEST_F(PathDocumentTest, PathToolClickInsideUndoesByteForByte)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    ViewOfDocument services(GetPathServices(), &doc);
    // The type has to be registered before ActiveToolNew can make a tool of it.
    RegisterBezierTool();
    ToolRecord* tool = ActiveToolNew(kToolBezierSelection);
    auto send = [&](ToolEventFunc callback, int x, int y, std::uint32_t state) {
        ToolEvent event;
        event.x = x, event.y = y, event.state = state;
        callback(tool, &event, services.view());
    };
    // The corners of a square, closed on the first.
    for (auto [x, y] : { std::pair { 20, 5 }, { 35, 5 }, { 35, 25 }, { 20, 25 }, { 20, 5 } }) {
        send(tool->buttonPress, x, y, 0);
        send(tool->buttonRelease, x, y, 0);
    }
    ASSERT_NE(doc.pathRecord, nullptr) << "stored on release";
    EXPECT_EQ(doc.pathRecord->closed, 1);
    // Four corners with three points each. The fifth click, back on the first corner, closes the
    // path without adding more.
    EXPECT_EQ(doc.pathRecord->points.size(), 12u);

    doc.selection->CombineRect(kChannelAdd, 2, 2, 6, 5);
    const std::vector<int> before = SelectionBytes();
    // Shift goes with the press, and the click adds to the selection: (3, 3) must still be 255
    // afterwards.
    send(tool->buttonPress, 27, 15, kToolEventShift);
    send(tool->buttonRelease, 27, 15, 0);
    EXPECT_EQ(doc.GetUndoText(), "Path Select");
    const std::vector<int> after = SelectionBytes();
    // Any value above zero will do, because this test leaves the selection options as they are and
    // doesn't turn feathering off as the previous one does.
    EXPECT_GT(after[std::size_t(15 * 40 + 27)], 0);
    EXPECT_EQ(after[std::size_t(3 * 40 + 3)], 255);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(SelectionBytes(), before);
    // The tool is freed before its type's row is overwritten with an empty one, which keeps the
    // registration from reaching later tests.
    ActiveToolFree();
    RegisterToolType(kToolBezierSelection, ToolTableRow {});
}

} // namespace
} // namespace engine
