// The document's path: the "[PATH]" file's layout, reading back, blocks, refusals of bad and
// hostile files, the C number format under a German locale, saving without a path, setting the
// path from spline values and the round trip through a bezier curve.
#include "engine/pixel/bezier.h"
#include "engine/pixel/paths.h"
#include "path_test_services.h"
#include "pixel_test_util.h"
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

// Runs path files through PathLoadSave, PathReadText and PathWriteText, and spline values through
// PathSetPoints, against one recorded document of 80 x 60. Message boxes are caught in a list, so
// a test sees both the outcome in services.path and the exact words the user would get. Write,
// Block and Kept prepare the input: bytes on disk, the text of a block, and a path whose survival
// shows that a refused input changed nothing.
class PathFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Answers at once with IDOK, so a refusal cannot hold up the run waiting for a click.
        previous_ = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return platform::IDOK;
        });
        folder = pixeltest::TempDir("paths");
    }
    // The handler captures this fixture and must be gone before the fixture is destroyed.
    void TearDown() override { platform::SetMessageBoxHandler(previous_); }

    // The temporary stream closes at the end of its statement, so the file is complete when its
    // name is returned. Binary mode keeps line ends and zero bytes as given.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string file = (folder / name).string();
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    // An open path of two points. Tests recognise it by that size after a refused load or call.
    static std::unique_ptr<PathRecord> Kept()
    {
        return PathNew(1, { PathPointNew(1, 1, 2), PathPointNew(2, 3, 4) }, false, 2, 0);
    }

    pathtest::RecordingPathServices services { 80, 60 };
    std::vector<std::string> messages;
    std::filesystem::path folder;

private:
    platform::MessageBoxHandler previous_;
};

// The count is written as given and not taken from lines, so a block can promise more points than
// it holds. One entry of lines may itself contain several point lines.
std::string Block(int points, const std::vector<std::string>& lines, int closed = 0, int state = 2)
{
    std::string text = "[PATH]\nPOINTS=" + std::to_string(points) + "\nCLOSED=" + std::to_string(closed)
        + "\nDRAW=0\nSTATE=" + std::to_string(state) + "\n";
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(PathFileTest, WritesTheLayoutAndReadsTruncatedCoordinatesBack)
{
    // Coordinates are cut toward zero on saving, not rounded: 10.7 becomes 10, -3.2 becomes -3 and
    // -0.9 becomes 0 without a minus sign.
    services.path = PathNew(1, { PathPointNew(1, 10.7, -3.2), PathPointNew(2, -0.9, 7), PathPointNew(2, 5, 5) }, true, 4, 0);
    const std::string file = (folder / "saved.pth").string();
    // Existing contents show that saving replaces the whole file.
    std::ofstream(file) << "old contents";
    // The second argument selects the direction: false saves, true loads.
    PathLoadSave(file, false, services.view());
    EXPECT_TRUE(messages.empty());
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[PATH]\nPOINTS=3\nCLOSED=1\nDRAW=0\nSTATE=4\nTYPE=1 X=10 Y=-3\nTYPE=2 X=0 Y=7\nTYPE=2 X=5 Y=5\n");
    // Counts everything in the test's folder, so a helper file left over from saving would make it
    // two.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& each : std::filesystem::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary left beside the file";

    // With the old path dropped, the values checked below can only come from the file.
    services.path.reset();
    PathLoadSave(file, true, services.view());
    EXPECT_TRUE(messages.empty());
    ASSERT_NE(services.path, nullptr);
    ASSERT_EQ(services.path->points.size(), 3u);
    EXPECT_EQ(services.path->points[0].x, 10.0);
    EXPECT_EQ(services.path->points[0].y, -3.0);
    EXPECT_EQ(services.path->closed, 1);
    EXPECT_EQ(services.path->state, 4);
    // The file has no entry for kind; a loaded path gets 1.
    EXPECT_EQ(services.path->kind, 1);
}

TEST_F(PathFileTest, SavingWithoutAPathSaysSoAndCreatesNoFile)
{
    const std::string file = (folder / "none.pth").string();
    PathLoadSave(file, false, services.view());
    ASSERT_EQ(messages.size(), 1u);
    // Looks for a fragment only, so the rest of the wording may change.
    EXPECT_NE(messages[0].find("no path"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PathFileTest, FileOfTwoBlocksEndsWithTheSecond)
{
    const std::string file = Write("two.pth",
        Block(1, { "TYPE=1 X=1 Y=1" }) + Block(2, { "TYPE=1 X=10.5 Y=20", "TYPE=2 X=30 Y=40" }, 1, 4));
    PathLoadSave(file, true, services.view());
    EXPECT_TRUE(messages.empty());
    // Each block replaces the document's path as it is read, so two blocks give two replacements
    // and the last one stays.
    EXPECT_EQ(services.replaced, 2);
    ASSERT_EQ(services.path->points.size(), 2u);
    // Reading keeps the fraction; only writing cuts it off.
    EXPECT_EQ(services.path->points[0].x, 10.5);
    EXPECT_EQ(services.path->closed, 1);
}

TEST_F(PathFileTest, NumbersReadInCNotationUnderAGermanLocale)
{
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    // German uses a comma as decimal sign, so a number parser that follows the locale would stop
    // at the point and read 10.5 as 10.
    const PathReadResult read = PathReadText(Block(1, { "TYPE=1 X=10.5 Y=-2.25" }));
    const std::string written = PathWriteText(*PathNew(1, { PathPointNew(1, 1234567.9, 2) }, false, 2, 0));
    // Restored before the first check, since a failing ASSERT leaves the test at once and would
    // leave later tests under the German locale.
    std::setlocale(LC_ALL, before.c_str());
    ASSERT_TRUE(read.failure.empty()) << read.failure;
    EXPECT_EQ(read.blocks[0].points[0].x, 10.5);
    EXPECT_EQ(read.blocks[0].points[0].y, -2.25);
    // 1234567.9 is cut to 1234567 and must show no thousands separators.
    EXPECT_NE(written.find("X=1234567 Y=2"), std::string::npos) << written;
}

TEST_F(PathFileTest, BadFilesAreRefusedWithTheirMessageAndKeepThePath)
{
    // Holds five point lines, so a line appended to it is the sixth point of the stroke.
    const std::string sixPoints = "TYPE=1 X=1 Y=1\nTYPE=2 X=1 Y=1\nTYPE=2 X=1 Y=1\nTYPE=1 X=1 Y=1\nTYPE=2 X=1 Y=1";
    struct Case {
        const char* what;
        // A string with its own length, since some cases contain zero bytes; those pass the length
        // explicitly so the literal is not cut at the first zero.
        std::string bytes;
        std::string message; // %s stands for the file name
    };
    // A type-3 point may not be first or fifth in its stroke. In the case after a break, the
    // type-3 point in sixth place starts a new stroke, which makes the tenth point a fifth one
    // again. In the case beyond int, offset 14 is the count digit: seven characters of "[PATH]"
    // with its line end, then seven of "POINTS=".
    const std::vector<Case> cases {
        { "no points", Block(0, {}), "No points specified in path file %s" },
        { "negative count", Block(-4, { "TYPE=1 X=1 Y=1" }), "No points specified in path file %s" },
        { "type 0", Block(1, { "TYPE=0 X=1 Y=1" }), "Invalid point type passed\n" },
        { "type 4", Block(1, { "TYPE=4 X=1 Y=1" }), "Invalid point type passed\n" },
        { "type 3 first", Block(1, { "TYPE=3 X=1 Y=1" }), "Invalid single point in path\n" },
        { "type 3 fifth", Block(5, { "TYPE=1 X=1 Y=1", "TYPE=2 X=1 Y=1", "TYPE=2 X=1 Y=1", "TYPE=1 X=1 Y=1", "TYPE=3 X=1 Y=1" }),
            "Invalid single point in path\n" },
        { "type 3 fifth after a break",
            Block(11, { sixPoints, "TYPE=3 X=1 Y=1", "TYPE=2 X=1 Y=1", "TYPE=2 X=1 Y=1", "TYPE=1 X=1 Y=1", "TYPE=3 X=1 Y=1" }),
            "Invalid single point in path\n" },
        { "fewer points than counted", Block(3, { "TYPE=1 X=1 Y=1", "TYPE=2 X=1 Y=1" }),
            "Failed to read path points from %s" },
        { "huge count", Block(2147483647, { "TYPE=1 X=1 Y=1", "TYPE=2 X=1 Y=1", "TYPE=2 X=1 Y=1" }),
            "Failed to read path points from %s" },
        { "nan", Block(1, { "TYPE=1 X=nan Y=1" }), "Failed to read path points from %s" },
        { "inf", Block(1, { "TYPE=1 X=inf Y=1" }), "Failed to read path points from %s" },
        { "1e300", Block(1, { "TYPE=1 X=1 Y=1e300" }), "Failed to read path points from %s" },
        { "beyond int32", Block(1, { "TYPE=1 X=2147483648 Y=1" }), "Failed to read path points from %s" },
        { "overflowing double", Block(1, { "TYPE=1 X=1e999 Y=1" }), "Failed to read path points from %s" },
        { "count beyond int", Block(1, {}).replace(14, 1, "99999999999"), "Failed to read path from %s" },
        { "missing key", "[PATH]\nPOINTS=1\nCLOSED=0\nSTATE=2\nTYPE=1 X=1 Y=1\n", "Failed to read path from %s" },
        { "long first line", std::string(600, 'P') + "\n" + Block(1, { "TYPE=1 X=1 Y=1" }), "Failed to read path from %s" },
        { "short first line", "[PAT\nPOINTS=1\n", "Failed to read from %s" },
        { "binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Failed to read from %s" },
        { "zero in the first line", std::string("[PA\0TH]\nPOINTS=1\n", 17), "Failed to read from %s" },
        { "empty", "", "Failed to read from %s" },
        { "garbage after a block", Block(1, { "TYPE=1 X=1 Y=1" }) + "xyz", "Failed to read from %s" },
    };
    // Every case starts with no messages, a fresh kept path and a zero counter, so one case cannot
    // hide the result of another.
    for (const Case& c : cases) {
        messages.clear();
        services.path = Kept();
        services.replaced = 0;
        const std::string file = Write("bad.pth", c.bytes);
        PathLoadSave(file, true, services.view());
        std::string want = c.message;
        // Messages without a placeholder are compared as they stand.
        if (const auto at = want.find("%s"); at != std::string::npos)
            want.replace(at, 2, file);
        // Comparing the whole list also proves that there is exactly one message.
        EXPECT_EQ(messages, std::vector<std::string> { want }) << c.what;
        // Here a valid block comes before the bad bytes and may already have replaced the path, so
        // only the message is checked.
        if (c.what != std::string("garbage after a block")) {
            EXPECT_EQ(services.replaced, 0) << c.what;
            ASSERT_NE(services.path, nullptr);
            EXPECT_EQ(services.path->points.size(), 2u) << c.what;
        }
    }
    // Accepted: a type-3 point as the sixth of its stroke.
    messages.clear();
    // Five points, then the type-3 point and one more make the seven that the block announces.
    const std::string file = Write("six.pth", Block(7, { sixPoints, "TYPE=3 X=1 Y=1", "TYPE=2 X=1 Y=1" }));
    PathLoadSave(file, true, services.view());
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(services.path->points.size(), 7u);
    messages.clear();
    PathLoadSave((folder / "missing.pth").string(), true, services.view());
    EXPECT_EQ(messages, std::vector<std::string> { "Unable to open file " + (folder / "missing.pth").string() });
}

TEST_F(PathFileTest, SettingPointsChecksTheValuesAndLoadsTheTool)
{
    // Values come in triples of x, y and type, and the third argument of PathSetPoints counts
    // values, not points: nine values are three points.
    const double closedThree[] { 1, 2, 1, 3, 4, 2, 5, 6, 2 };
    EXPECT_TRUE(PathSetPoints(1, 1, 9, closedThree, services.document()));
    ASSERT_NE(services.path, nullptr);
    EXPECT_EQ(services.path->points.size(), 3u);
    EXPECT_EQ(services.path->closed, 1);
    // A closed path gets state 4; the open one at the end of this test gets 2.
    EXPECT_EQ(services.path->state, 4);
    EXPECT_EQ(services.finished, 1) << "the view's tool stroke is ended";
    EXPECT_EQ(services.commands, std::vector<unsigned> { 10860 }) << "the view is asked for its path tool";
    EXPECT_TRUE(messages.empty());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The call below passes 15 of these 18 values, which is five points. The last triple has type
    // 0, so reading past the given count would end in a refusal.
    const double openFive[] { 1, 2, 1, 3, 4, 2, 5, 6, 2, 7, 8, 1, 9, 9, 2, 0, 0, 0 };
    struct Refusal {
        const char* what;
        int closed;
        std::vector<double> values;
    };
    // The second entry reuses the triples accepted above as a closed path; as an open path three
    // points are too few. In the 2.9 entry the type is cut to 2, so it is the final 4 that causes
    // the refusal.
    const std::vector<Refusal> refusals {
        { "six values closed", 1, { 1, 2, 1, 3, 4, 2 } },
        { "open three", 0, { closedThree, closedThree + 9 } },
        { "type 0", 1, { 1, 2, 0, 3, 4, 2, 5, 6, 2 } },
        { "type 3 too early", 1, { 1, 2, 1, 3, 4, 2, 5, 6, 3 } },
        { "type 2.9 is 2, 4 is refused", 1, { 1, 2, 1, 3, 4, 2.9, 5, 6, 4 } },
        { "nan", 1, { 1, 2, 1, nan, 4, 2, 5, 6, 2 } },
        { "beyond int32", 1, { 1, 2, 1, 3, 1e10, 2, 5, 6, 2 } },
    };
    for (const Refusal& r : refusals) {
        messages.clear();
        services.path = Kept();
        EXPECT_FALSE(PathSetPoints(1, r.closed, int(r.values.size()), r.values.data(), services.document())) << r.what;
        EXPECT_EQ(messages, std::vector<std::string> { "Failed to convert the selection to path" }) << r.what;
        // Still two points, so the kept path was not touched by the refused values.
        EXPECT_EQ(services.path->points.size(), 2u) << r.what;
    }
    messages.clear();
    EXPECT_TRUE(PathSetPoints(1, 0, 15, openFive, services.document()));
    EXPECT_EQ(services.path->state, 2);
    EXPECT_EQ(services.path->closed, 0);
}

// Converts a closed path to a curve and back. The twelve points form two strokes of six, the
// second begun by the type-3 point, and so give two sub-curves.
TEST(PathRecordTest, ClosedPathThroughACurveGivesTheSamePointsAndTypes)
{
    const auto path = PathNew(1,
        { PathPointNew(1, 10, 10), PathPointNew(2, 20, 10), PathPointNew(2, 30, 10), PathPointNew(1, 40, 10),
            PathPointNew(2, 40, 20), PathPointNew(2, 40, 30), PathPointNew(3, 50, 50), PathPointNew(2, 60, 50),
            PathPointNew(2, 60, 60), PathPointNew(1, 50, 60), PathPointNew(2, 45.4, 60), PathPointNew(2, 44.5, 55) },
        true, 4, 0);
    BezierCurve* curve = BezierFromPath(path.get());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->closed, 1);
    EXPECT_EQ(curve->state, 4);
    ASSERT_EQ(BezierSubCurves(curve).size(), 2u);
    // The last sub-curve is the current one after conversion.
    EXPECT_EQ(curve->currentAnchor, BezierSubCurves(curve)[1]);
    const std::vector<PathPoint> back = PathFromBezier(curve);
    // The curve is a raw pointer that the caller has to delete; the points in back are a separate
    // vector and outlive it.
    BezierCurveDelete(curve);
    ASSERT_EQ(back.size(), path->points.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].type, path->points[i].type) << i;
        // The curve holds whole pixels, rounded with halves going up: 45.4 and 44.5 both come back
        // as 45. The y values are whole already and compare directly.
        EXPECT_EQ(back[i].x, std::floor(path->points[i].x + 0.5)) << i;
        EXPECT_EQ(back[i].y, path->points[i].y) << i;
    }
    // A copy is deep; coordinates the pixels cannot hold make no curve.
    auto copy = PathCopy(path.get());
    copy->points[0].x = 99;
    EXPECT_EQ(path->points[0].x, 10);
    EXPECT_EQ(PathCopy(nullptr), nullptr);
    EXPECT_TRUE(PathPointsCopy(nullptr).empty());
    // Freeing takes the points with the record (the leak check sees what stays); null is nothing.
    PathFree(PathCopy(path.get()).release());
    PathFree(nullptr);
    copy->points[3].y = std::numeric_limits<double>::infinity();
    EXPECT_EQ(BezierFromPath(copy.get()), nullptr);
    EXPECT_EQ(BezierFromPath(nullptr), nullptr);
}

} // namespace
} // namespace engine
