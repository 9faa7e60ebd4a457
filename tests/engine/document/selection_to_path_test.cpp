// The selection-to-path command: when it is offered, the path it gives the document, and shapes
// that come back from the path as masks within a pixel of the selection they were traced from.
#include "engine/document/CImageDoc.h"
#include "engine/document/ChannelCommands.h"
#include "engine/pixel/bezier.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/regions.h"
#include "tests/engine/core/fixtures.h"
#include "tests/engine/document/canvas_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace engine {
namespace {

// Paints shapes straight into the document's selection mask, runs the selection-to-path command
// and checks the path left in the document. SetUp gives a white 120 x 100 canvas in edit mode, and
// a test calls Select before the command that reads the selection. The first tests look at when
// the command is offered and at the stored points. The last one goes full circle: the path becomes
// a curve, the curve a mask, and a Python script measures how far that mask lies from the
// selection.
class SelectionToPathTest : public layertest::CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        newCanvas(120, 100, platform::RGB(255, 255, 255));
        // Select dereferences the selection, so a document without one ends the setup here and the
        // test body does not run.
        ASSERT_NE(doc.selection, nullptr);
        doc.viewMode = kViewEdit;
    }
    // Repaints the whole mask, 255 where the predicate holds and 0 elsewhere, so nothing of an
    // earlier selection remains and one test can select several shapes in turn.
    void Select(const std::function<bool(int, int)>& inside)
    {
        ImagePlanes planes;
        ASSERT_TRUE(GetImagePlanes(doc.selection->mask, &planes));
        // Rows are reached through topRow and rowStep instead of the width, because a row may take
        // more bytes than it has pixels.
        for (int y = 0; y < planes.height; ++y)
            for (int x = 0; x < planes.width; ++x)
                planes.topRow[planes.rowStep * y + x] = inside(x, y) ? 255 : 0;
        // The pixels were written behind the channel's back. Without these two calls, bounds or an
        // outline worked out for the previous shape could still be used.
        doc.selection->InvalidateBounds();
        doc.selection->InvalidateBoundary();
    }
};

// The right and bottom limits are exclusive: 30 to 70 covers columns 30 to 69, which is 40 pixels,
// and the outline's corners then fall on 30 and 70.
bool InRect(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }

TEST_F(SelectionToPathTest, OfferedInTheEditModeWithASelectionAndAnotherTool)
{
    EXPECT_FALSE(OnUpdateSelectionToPath(doc)); // nothing selected
    Select([](int x, int y) { return InRect(x, y, 10, 10, 20, 20); });
    EXPECT_TRUE(OnUpdateSelectionToPath(doc));
    // The selection and the edit mode still stand, so the tool alone turns the offer off.
    doc.toolId = 26; // the path creation tool
    EXPECT_FALSE(OnUpdateSelectionToPath(doc));
    // The tool goes back first, so that the next refusal can come from the view mode alone.
    doc.toolId = 1;
    doc.viewMode = kViewOptimize;
    EXPECT_FALSE(OnUpdateSelectionToPath(doc));
}

TEST_F(SelectionToPathTest, RectangleBecomesAClosedPathOfFourLines)
{
    Select([](int x, int y) { return InRect(x, y, 30, 20, 70, 45); });
    testing::internal::CaptureStdout();
    OnSelectionToPath(doc);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(doc.pathRecord, nullptr);
    const PathRecord& path = *doc.pathRecord;
    // Three points per side, a point of type 1 followed by two of type 2, make 4 x 3 = 12.
    ASSERT_EQ(path.points.size(), 12u);
    EXPECT_EQ(path.closed, 1);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(path.points[i].type, i % 3 == 0 ? 1 : 2);
        // On a straight side the type 2 points sit on the corners too, so all twelve points have x
        // 30 or 70 and y 20 or 45. The check leaves open which corner comes first and which way
        // round the path runs.
        const double x = path.points[i].x, y = path.points[i].y;
        EXPECT_TRUE((x == 30 || x == 70) && (y == 20 || y == 45)) << x << "," << y;
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SelectionToPathTest, NothingToWriteKeepsThePreviousPath)
{
    // Three points starting at x = 5 make the old path easy to tell from a new one.
    doc.pathRecord = PathNew(1, { PathPointNew(1, 5, 5), PathPointNew(2, 6, 6), PathPointNew(2, 7, 7) }, true, 4, 0);
    // An empty selection has no outline to make a path of.
    Select([](int, int) { return false; });
    testing::internal::CaptureStdout();
    OnSelectionToPath(doc);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(doc.pathRecord, nullptr);
    ASSERT_EQ(doc.pathRecord->points.size(), 3u);
    EXPECT_EQ(doc.pathRecord->points[0].x, 5);
}

// Binary PGM of the mask's selected pixels.
std::string WriteMask(const CChannel& channel, const std::string& name)
{
    ImagePlanes planes;
    GetImagePlanes(channel.mask, &planes);
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's files.
    const std::string file
        = (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".pgm")).string();
    std::ofstream out(file, std::ios::binary);
    // The header gives the size and the maximum value 255; one byte per pixel follows, top row
    // first.
    out << "P5\n" << planes.width << " " << planes.height << "\n255\n";
    for (int y = 0; y < planes.height; ++y)
        for (int x = 0; x < planes.width; ++x)
            out.put(char(planes.topRow[planes.rowStep * y + x] > 127 ? 255 : 0));
    return file;
}

// Traced, fitted, stored as the path and filled again, each shape stays within a pixel of the
// selection it came from, holes included.
TEST_F(SelectionToPathTest, ShapesComeBackFromThePathWithinAPixel)
{
    struct Shape {
        const char* name;
        std::function<bool(int, int)> inside;
    };
    // Distances are taken from pixel centres. With cx = 60, columns 59 and 60 have centres 59.5
    // and 60.5, both half a pixel away, so the disc is symmetric.
    auto disc = [](int x, int y, double cx, double cy, double r) {
        return std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r;
    };
    const std::vector<Shape> shapes {
        { "disc", [&](int x, int y) { return disc(x, y, 60, 50, 40); } },
        { "lshape", [](int x, int y) { return InRect(x, y, 20, 10, 45, 90) || InRect(x, y, 20, 65, 100, 90); } },
        { "ring", [&](int x, int y) { return disc(x, y, 60, 50, 38) && !disc(x, y, 60, 50, 18); } },
    };
    const std::string script
        = (std::filesystem::path(TESS_TEST_DATA).parent_path() / "engine/document/mask_distance.py").string();
    for (const Shape& shape : shapes) {
        Select(shape.inside);
        testing::internal::CaptureStdout();
        OnSelectionToPath(doc);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(doc.pathRecord, nullptr) << shape.name;
        BezierCurve* curve = BezierFromPath(doc.pathRecord.get());
        ASSERT_NE(curve, nullptr);
        // The ring has an outer outline and one for its hole, hence two sub-curves; the other
        // shapes have one outline.
        EXPECT_EQ(BezierSubCurves(curve).size(), std::string(shape.name) == "ring" ? 2u : 1u) << shape.name;
        // Filling at the canvas size gives a mask of the same dimensions as the selection, so the
        // two pictures can be compared pixel for pixel.
        BezierConvertToMaskSized(curve, doc.canvasWidth, doc.canvasHeight, &doc, kBezierSubdivisions, false);
        ASSERT_NE(curve->mask, nullptr);
        const std::string original = WriteMask(*doc.selection, std::string("sel2path-") + shape.name + "-a");
        const std::string result = WriteMask(*curve->mask, std::string("sel2path-") + shape.name + "-b");
        // The curve is a raw pointer that the test must delete, and its mask has to be written out
        // before that.
        BezierCurveDelete(curve);
        std::string answer;
        // The fixed path is tried first, then whatever python3 the search path finds. Error output
        // is discarded, so an interpreter that fails to start or lacks numpy shows up as an empty
        // answer.
        for (const char* python : { "/usr/bin/python3", "python3" }) {
            answer = enginetest::RunTool(
                std::string(python) + " '" + script + "' '" + original + "' '" + result + "' 2>/dev/null");
            if (!answer.empty())
                break;
        }
        std::filesystem::remove(original);
        std::filesystem::remove(result);
        // Both pictures are already removed here, so skipping leaves no files behind.
        if (answer.empty())
            GTEST_SKIP() << "python3 with numpy is not available";
        std::istringstream words(answer);
        int differ = -1;
        // Starting at -1 makes an answer with too few numbers fail the checks for at least 0
        // instead of passing as a perfect match.
        double lost = -1, added = -1;
        words >> differ >> lost >> added;
        EXPECT_GE(lost, 0) << shape.name;
        EXPECT_LE(lost, 1.0) << shape.name << ": " << answer;
        EXPECT_GE(added, 0) << shape.name;
        EXPECT_LE(added, 1.0) << shape.name << ": " << answer;
        // Straight edges on pixel corners come back exactly.
        if (std::string(shape.name) == "lshape") {
            EXPECT_EQ(differ, 0);
        }
        std::printf("%s: %d pixels differ, farthest %.2f lost and %.2f added\n", shape.name, differ, lost, added);
    }
}

} // namespace
} // namespace engine
