// Curves: the spline against an independent evaluation, the table against ImageMagick's -clut,
// the curves file and the graph's and the tool's mouse work.
#include "engine/pixel/curves.h"

#include "adjust_reference.h"
#include "platform/files.h"
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>

namespace engine {
namespace {

using testsupport::AdjustReference;

// Gives each test its own state by value, so a test can copy it, change the copy and compare the
// two without touching another test's curves.
CurvesState freshState()
{
    CurvesState state;
    CurvesStateInit(&state);
    return state;
}

// Replaces channel c's points by the given (x, y) pairs, in slots 0, 1, ... and recalculates.
void setPoints(CurvesState* state, int c, std::initializer_list<std::pair<int, int>> points)
{
    // A fresh channel already has end points in slots 0 and 16. Emptying every slot first keeps
    // the old (255, 255) in slot 16 from staying beside the new points, which fill the slots from
    // 0 up.
    for (auto& p : state->points[c])
        p[0] = p[1] = kCurveNoPoint;
    int slot = 0;
    for (auto [x, y] : points) {
        state->points[c][slot][0] = x;
        state->points[c][slot][1] = y;
        ++slot;
    }
    // Writing points does not change the curve table by itself. The tests read state.curve
    // straight after this helper, so the channel has to be recalculated here.
    CurvesCalculate(state, c);
}

TEST(Curves, FreshChannelsAreTheIdentity)
{
    CurvesState state = freshState();
    CurvesCalculate(&state, 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(state.curve[0][i], i) << i;
}

TEST(Curves, SplineFollowsAnIndependentCatmullRom)
{
    // The cases cover a rising curve with a dip, ends that stop short of columns 0 and 255, a
    // falling straight line, and steep swings between close points.
    const std::vector<std::vector<std::pair<int, int>>> cases = {
        { { 0, 0 }, { 64, 100 }, { 128, 90 }, { 200, 220 }, { 255, 255 } },
        { { 20, 240 }, { 128, 30 }, { 230, 200 } },
        { { 0, 255 }, { 255, 0 } },
        { { 0, 0 }, { 40, 200 }, { 90, 30 }, { 150, 250 }, { 190, 10 }, { 255, 128 } },
    };
    for (const auto& points : cases) {
        // The reference takes the points as a flat list of numbers, so the third case becomes
        // "catmull 0 255 255 0".
        std::string args = "catmull";
        for (auto [x, y] : points)
            args += " " + std::to_string(x) + " " + std::to_string(y);
        const auto reference = AdjustReference(args);
        if (reference.empty())
            GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
        // Two runs of 256 values: entry i is the lowest level the reference curve reaches in
        // column i, and entry 256 + i is the highest.
        ASSERT_EQ(reference[0].size(), 512u);
        CurvesState state = freshState();
        CurvesState* s = &state;
        for (auto& p : s->points[0])
            p[0] = p[1] = kCurveNoPoint;
        int slot = 0;
        for (auto [x, y] : points) {
            s->points[0][slot][0] = x;
            s->points[0][slot][1] = y;
            // Leaves two empty slots between points, so the calculation has to skip gaps. Six
            // points, the longest case, end in slot 15 and still fit the channel's 17 slots.
            slot += 3;
        }
        CurvesCalculate(s, 0);
        for (int i = 0; i < 256; ++i)
        {
            // A steep curve passes several levels within one column; the entry must be one of them.
            ASSERT_GE(state.curve[0][i], reference[0][i] - 1) << args << " at " << i;
            ASSERT_LE(state.curve[0][i], reference[0][256 + i] + 1) << args << " at " << i;
        }
    }
}

// Channel 2 keeps its fresh identity curve while 0, 1 and 3 are bent, so a table built from the
// wrong channel's curve gives different pixels.
TEST(Curves, TableEqualsImageMagickClut)
{
    if (!enginetest::ConvertTool())
        GTEST_SKIP() << "ImageMagick is not installed (scripts/deps installs it)";
    CurvesState state = freshState();
    setPoints(&state, 0, { { 0, 10 }, { 70, 120 }, { 180, 150 }, { 255, 240 } });
    setPoints(&state, 1, { { 0, 0 }, { 128, 180 }, { 255, 255 } });
    setPoints(&state, 3, { { 30, 0 }, { 255, 200 } });
    LookupTable lut;
    ASSERT_TRUE(CurvesLutSetup(&lut, &state, 3));

    // The clut holds each colour's whole mapping: its own curve, then the value curve.
    std::vector<std::uint8_t> clut(256 * 3);
    // The order of the two lookups matters. Red level 128 first goes through curve 1 to 180, and
    // curve 0 then takes 180 to 150; the other way round gives another result.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            clut[i * 3 + c] = state.curve[0][state.curve[1 + c][i]];
    const int width = 64, height = 48;
    std::vector<std::uint8_t> picture = enginetest::Pattern(width, height, 45);
    // Overwrites the first 256 pixels with a grey ramp: bytes 0 to 2 are 0, bytes 3 to 5 are 1,
    // and so on up to 255. Each table entry is therefore used at least once in all three colours.
    for (int i = 0; i < 256 * 3; ++i)
        picture[i] = static_cast<std::uint8_t>(i / 3); // every level appears

    // The process id in the name keeps test runs going on at the same time from writing over each
    // other's pictures.
    const auto dir = std::filesystem::temp_directory_path() / ("tess_curves_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    enginetest::WritePpm((dir / "in.ppm").string(), width, height, picture);
    enginetest::WritePpm((dir / "clut.ppm").string(), 256, 1, clut);
    // Integer interpolation makes the clut lookup take a single entry instead of blending
    // neighbouring ones, so the results can be compared for equality without a tolerance.
    enginetest::RunTool(std::string(enginetest::ConvertTool()) + " '" + (dir / "in.ppm").string() + "' '"
        + (dir / "clut.ppm").string() + "' -interpolate Integer -clut '" + (dir / "out.ppm").string() + "'");
    int w = 0, h = 0;
    std::vector<std::uint8_t> expected;
    // The result is kept and the directory removed before the assertion, because a failing ASSERT
    // returns from the test at once and would leave the files behind.
    const bool read = enginetest::ReadPpm((dir / "out.ppm").string(), w, h, expected);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(read);
    ASSERT_EQ(expected.size(), picture.size());

    // Our rows are blue, green, red.
    std::vector<std::uint8_t> bgr(picture.size());
    for (size_t p = 0; p < bgr.size(); p += 3)
        for (int c = 0; c < 3; ++c)
            bgr[p + c] = picture[p + 2 - c];
    PixelRegion region;
    // The region works directly on the bytes of bgr, so the vector must outlive it, and after
    // processing it holds the mapped picture.
    PixelRegionInitBuffer(&region, bgr.data(), 0, 0, width, height, 3, true);
    LookupTableProcessInPlace(&lut, &region);
    // Reverses the colour order again while comparing: c = 0 is red, found at p + 2 in our row and
    // at p in ImageMagick's output.
    for (size_t p = 0; p < bgr.size(); p += 3)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(bgr[p + 2 - c], expected[p + c]) << "pixel " << p / 3 << " channel " << c;
    TempBufRelease(lut.tables);
}

// Curve 0 is inverted and curve 4 is flat at 100. Alpha must come out as 100, from its own curve
// alone; passing it on through the value curve would give 155. Colour level 0 is unchanged by the
// identity curve 1 and then inverted to 255.
TEST(Curves, AlphaAndOneChannelLayersUseTheirOwnCurves)
{
    CurvesState state = freshState();
    setPoints(&state, 0, { { 0, 255 }, { 255, 0 } });
    setPoints(&state, 4, { { 0, 100 }, { 255, 100 } });
    LookupTable lut;
    ASSERT_TRUE(CurvesLutSetup(&lut, &state, 4));
    EXPECT_EQ(lut.tables[3][0], 100);
    EXPECT_EQ(lut.tables[0][0], 255);
    ASSERT_TRUE(CurvesLutSetup(&lut, &state, 1));
    EXPECT_EQ(lut.tables[0][255], 0);
    TempBufRelease(lut.tables);
}

// One channel's line as the file holds it: 17 x y pairs, with -1 -1 for an empty slot. Each number
// is followed by a space, the last one too, which makes 103 characters with the line end. The cuts
// in the bad-file cases count on these lengths.
std::string freshLine()
{
    std::string line = "0 0 ";
    for (int i = 0; i < 15; ++i)
        line += "-1 -1 ";
    return line + "255 255 \n";
}

TEST(CurvesFile, FreshCurvesWriteDefaultPointsAndReadBack)
{
    CurvesState state = freshState();
    std::string expected = "[CURVE]\n";
    for (int c = 0; c < 5; ++c)
        expected += freshLine();
    EXPECT_EQ(CurvesWriteFile(&state), expected);

    setPoints(&state, 2, { { 0, 30 }, { 100, 140 }, { 255, 220 } });
    const std::string text = CurvesWriteFile(&state);
    CurvesState read = freshState();
    ASSERT_TRUE(CurvesReadFile(text, &read));
    EXPECT_EQ(std::memcmp(read.points, state.points, sizeof state.points), 0);
    // The file holds points only, so an equal curve table shows that reading also recalculates the
    // channels.
    EXPECT_EQ(std::memcmp(read.curve, state.curve, sizeof state.curve), 0);

    // Line ends of the original platform read the same.
    std::string crlf;
    for (char ch : text)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    CurvesState fromCrlf = freshState();
    ASSERT_TRUE(CurvesReadFile(crlf, &fromCrlf));
    EXPECT_EQ(std::memcmp(fromCrlf.points, state.points, sizeof state.points), 0);
}

TEST(CurvesFile, FreeChannelsAreSampledIntoEvenPoints)
{
    CurvesState state = freshState();
    state.curveType[1] = kCurveFree;
    for (int i = 0; i < 256; ++i)
        state.curve[1][i] = static_cast<std::uint8_t>(255 - i);
    // Called for its effect on the state: writing a free channel first fills its points from the
    // drawn curve, and the checks below read those points.
    CurvesWriteFile(&state);
    // Nine samples, 32 columns apart, go into the even slots 0 to 16. For k = 3 that is slot 6
    // with x = 96 and y = 159; for k = 8 the column would be 256 and is held at 255.
    for (int k = 0; k <= 8; ++k) {
        const int x = std::min(32 * k, 255);
        EXPECT_EQ(state.points[1][2 * k][0], x);
        EXPECT_EQ(state.points[1][2 * k][1], 255 - x);
    }
    EXPECT_EQ(state.points[1][1][0], kCurveNoPoint);
    CurvesState read = freshState();
    ASSERT_TRUE(CurvesReadFile(CurvesWriteFile(&state), &read));
    // The curve type is not in the file, so a channel drawn freely comes back as a smooth one
    // through its samples.
    EXPECT_EQ(read.curveType[1], kCurveSmooth);
}

TEST(CurvesFile, WrittenAndReadTheSameUnderAGermanLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/deps makes it)";
    CurvesState state = freshState();
    setPoints(&state, 0, { { 0, 0 }, { 1000 / 8, 200 }, { 255, 255 } });
    const std::string text = CurvesWriteFile(&state);
    CurvesState read = freshState();
    const bool ok = CurvesReadFile(text, &read);
    // The locale belongs to the whole process, so it is put back before the checks; a failing
    // ASSERT would otherwise return with the German locale still set for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_NE(text.find("125 200 "), std::string::npos) << text;
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::memcmp(read.points, state.points, sizeof state.points), 0);
}

TEST(CurvesFile, BadFilesAreRefusedAndChangeNothing)
{
    const std::string header = "[CURVE]\n";
    std::string good;
    for (int c = 0; c < 5; ++c)
        good += freshLine();
    // Swaps the first pair of channel 0 by cutting the four characters "0 0 " off the good text;
    // everything after it stays valid.
    auto withFirstPair = [&](const std::string& pair) { return header + pair + good.substr(4); };
    // Each text differs from a good file in one respect. Cutting 9 characters removes "255 255 "
    // and the line end, cutting 5 removes only the last y, and 100 characters stop inside the last
    // number of channel 0's line. The value -1 marks an empty slot only when both halves have it,
    // so "-1 4" is refused.
    const std::vector<std::pair<const char*, std::string>> cases = {
        { "x 1000", withFirstPair("1000 0 ") },
        { "x -5", withFirstPair("-5 0 ") },
        { "y 300", withFirstPair("0 300 ") },
        { "half-empty slot", withFirstPair("-1 4 ") },
        { "missing last pair", header + good.substr(0, good.size() - 9) + "\n" },
        { "last pair lacks its y", header + good.substr(0, good.size() - 5) + "\n" },
        { "truncated", header + good.substr(0, 100) },
        { "no header", good },
        { "header with a trailing space", "[CURVE] \n" + good },
        { "empty", "" },
        { "a word for a number", withFirstPair("zero 0 ") },
        { "a huge number", withFirstPair("99999999999999999999 0 ") },
    };
    for (const auto& [name, text] : cases) {
        CurvesState state = freshState();
        // Starts from curves that are not the defaults, so a failed read that reset the state
        // would be noticed as well as one that stored part of the file.
        setPoints(&state, 0, { { 0, 50 }, { 255, 60 } });
        const CurvesState before = state;
        EXPECT_FALSE(CurvesReadFile(text, &state)) << name;
        EXPECT_EQ(std::memcmp(&state, &before, sizeof state), 0) << name;
    }
    // The counterpart to the cases above: the same text without any change is accepted, so the
    // refusals come from the changes.
    CurvesState ok = freshState();
    EXPECT_TRUE(CurvesReadFile(header + good, &ok));

    // Loading shows the message with the path.
    const auto path = std::filesystem::temp_directory_path() / ("tess_bad_" + std::to_string(::getpid()) + ".crv");
    ASSERT_TRUE(platform::WriteFileReplacing(path.string(), withFirstPair("0 300 ")));
    std::vector<std::string> shown;
    // The handler stands in for the dialog, recording the text and answering 1. It refers to the
    // local vector shown, so the previous handler has to be put back before this test ends.
    auto previous = platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        shown.push_back(text);
        return 1;
    });
    CurvesState state = freshState();
    // The first file opens but holds y = 300, the second does not exist. Both calls fail, each
    // with its own message, and the checks below rely on this order.
    EXPECT_FALSE(CurvesLoadSave(true, path.string(), &state));
    EXPECT_FALSE(CurvesLoadSave(true, path.string() + ".missing", &state));
    platform::SetMessageBoxHandler(previous);
    std::filesystem::remove(path);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Error in reading file " + path.string());
    EXPECT_EQ(shown[1], "Unable to open file " + path.string() + ".missing");
}

TEST(CurvesFile, SavedFileLoadsBack)
{
    const auto path = std::filesystem::temp_directory_path() / ("tess_ok_" + std::to_string(::getpid()) + ".crv");
    CurvesState state = freshState();
    setPoints(&state, 3, { { 10, 20 }, { 200, 250 } });
    // The first argument picks the direction: false saves, true loads.
    ASSERT_TRUE(CurvesLoadSave(false, path.string(), &state));
    CurvesState read = freshState();
    ASSERT_TRUE(CurvesLoadSave(true, path.string(), &read));
    std::filesystem::remove(path);
    EXPECT_EQ(std::memcmp(read.curve, state.curve, sizeof state.curve), 0);
}

// A press within 8 columns of an existing point grabs that point; otherwise it takes slot (x + 8)
// / 16. Column 8 would count as slot 1 but is near enough to the point at 0 to take slot 0, while
// column 9 gets slot 1. At the other end, 247 grabs slot 16 and 246 gets slot 15.
TEST(CurvesGraph, PressGrabsANearbyPointOrTakesTheSlotOfItsColumn)
{
    // Graph positions are curve column + 3; the curve value is 255 - (cursor y - 3).
    struct Case {
        int x;
        int slot;
    };
    for (const Case& c : { Case { 8, 0 }, Case { 9, 1 }, Case { 247, 16 }, Case { 246, 15 }, Case { 100, 6 },
             Case { 120, 8 } }) {
        CurvesState state = freshState();
        // The cursor row is 181, which reads back as 255 - (181 - 3) = 77.
        CurvesGraphPress(&state, c.x + 3, 3 + 255 - 77);
        EXPECT_EQ(state.grabbed, c.slot) << c.x;
        EXPECT_EQ(state.points[0][c.slot][0], c.x) << c.x;
        EXPECT_EQ(state.points[0][c.slot][1], 77) << c.x;
        EXPECT_EQ(state.curve[0][c.x], 77) << c.x;
    }
}

TEST(CurvesGraph, PointDraggedPastANeighbourDisappearsUntilItComesBack)
{
    CurvesState state = freshState();
    setPoints(&state, 0, { { 0, 0 }, { 100, 100 }, { 255, 255 } }); // slots 0, 1, 2
    // Pressing exactly on the middle point grabs slot 1, where the point is stored, and not slot
    // 6, which column 100 would otherwise give. The bounds become the columns of its two
    // neighbours.
    CurvesGraphPress(&state, 100 + 3, 3 + 255 - 100);
    ASSERT_EQ(state.grabbed, 1);
    EXPECT_EQ(state.leftBound, 0);
    EXPECT_EQ(state.rightBound, 255);
    CurvesGraphDrag(&state, 0 + 3 - 3, 3 + 255 - 200); // column 0: not inside (0, 255)
    EXPECT_EQ(state.points[0][1][0], kCurveNoPoint);
    // With the middle point gone, the two end points alone give the straight line, so column 100
    // is back at 100.
    EXPECT_EQ(state.curve[0][100], 100);
    CurvesGraphDrag(&state, 150 + 3, 3 + 255 - 40);
    // The returning point need not use its old slot, so the slot is read from grabbed instead of
    // being taken as 1.
    const int slot = state.grabbed;
    EXPECT_EQ(state.points[0][slot][0], 150);
    EXPECT_EQ(state.points[0][slot][1], 40);
    EXPECT_EQ(state.curve[0][150], 40);
    CurvesGraphRelease(&state);
    EXPECT_EQ(state.grabbed, -1);
}

TEST(CurvesGraph, FreeCurveDrawsStraightLinesBetweenDragPositions)
{
    CurvesState state = freshState();
    state.curveType[0] = kCurveFree;
    CurvesGraphPress(&state, 10 + 3, 3 + 255 - 0);
    CurvesGraphDrag(&state, 20 + 3, 3 + 255 - 100);
    // The press sets column 10 to 0 and the drag sets column 20 to 100. The columns between are
    // filled at 10 levels each, so column 13 holds 30, and column 21 keeps its identity value.
    for (int i = 10; i <= 20; ++i)
        EXPECT_EQ(state.curve[0][i], (i - 10) * 10) << i;
    EXPECT_EQ(state.curve[0][21], 21);
}

TEST(CurvesTool, CtrlReleaseAddsAPointOnEveryChannelAndShiftOnTheCurrentOne)
{
    CurvesState state = freshState();
    for (int c = 0; c < 5; ++c)
        setPoints(&state, c, { { 0, 40 }, { 255, 200 } });
    CurvesPick pick;
    pick.inside = true;
    pick.red = 200;
    pick.green = 60;
    pick.blue = 130;
    pick.alpha = 90;
    CurvesToolPress(&state, pick);
    // The value channel takes the largest of red, green and blue, here red's 200.
    EXPECT_EQ(state.picked[0], 200);
    // The Shift release works on a copy, so its new point is not in the state that the Ctrl
    // release starts from.
    CurvesState shifted = state;
    CurvesToolRelease(&shifted, pick, kCurvesKeyShift);
    EXPECT_EQ(shifted.points[0][(200 + 8) / 16][0], 200);
    EXPECT_EQ(shifted.points[1][(200 + 8) / 16][0], kCurveNoPoint);

    // Each new point sits on the old curve at that channel's component, so with a new point the
    // curve bends through it: a straight line would not change, so bend it first.
    for (int c = 0; c < 5; ++c)
        setPoints(&state, c, { { 0, 40 }, { 120, 40 }, { 255, 200 } });
    const CurvesState before = state;
    CurvesToolRelease(&state, pick, kCurvesKeyCtrl);
    // The components in channel order: value, red, green, blue, alpha. Their slots are 13, 13, 4,
    // 8 and 6, clear of slots 0 to 2 that setPoints filled.
    const int values[5] = { 200, 200, 60, 130, 90 };
    for (int c = 0; c < 5; ++c) {
        const int slot = (values[c] + 8) / 16;
        EXPECT_EQ(state.points[c][slot][0], values[c]) << c;
        EXPECT_EQ(state.points[c][slot][1], before.curve[c][values[c]]) << c;
        EXPECT_NE(std::memcmp(state.curve[c], before.curve[c], 256), 0) << c;
    }
}

// Unlike the test above, inside is not set here, so the motion has to ignore red's 250 and leave
// the picked value at 0.
TEST(CurvesTool, NothingIsPickedOutsideTheLayer)
{
    CurvesState state = freshState();
    CurvesPick pick;
    pick.red = 250;
    CurvesToolMotion(&state, pick);
    EXPECT_EQ(state.picked[0], 0);
}

} // namespace
} // namespace engine
