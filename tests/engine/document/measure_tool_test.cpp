// The measure tool driven through its callbacks: angles of one and two arms (the latter against
// numpy), distances in pixels, inches and centimetres with the locale's separator, moving the
// vertex, and the protractor drawn only for arms long enough to hold it.
#include "engine/pixel/measure_tool.h"
#include "platform/profile.h"
#include "tests/engine/core/fixtures.h"
#include "tests/engine/document/tool_view_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace engine {
namespace {

class MeasureToolTest : public layertest::ToolViewFixture {
protected:
    void SetUp() override
    {
        ToolViewFixture::SetUp();
        RegisterMeasureTool();
        tool = ActiveToolNew(kToolMeasure);
        setUnit(0);
    }
    void TearDown() override
    {
        platform::WriteProfileInt("measure", "unit", 0);
        ToolViewFixture::TearDown();
    }
    void setUnit(int unit)
    {
        platform::WriteProfileInt("measure", "unit", unit);
        MeasureUnitChanged(tool);
    }
    // A press, motions on the way and a release.
    void drag(int x1, int y1, int x2, int y2, std::uint32_t state = 0)
    {
        send(tool->buttonPress, x1, y1, state);
        send(tool->motion, (x1 + x2) / 2, (y1 + y2) / 2);
        send(tool->motion, x2, y2);
        send(tool->buttonRelease, x2, y2);
    }
    const MeasureTool& record() { return *MeasureToolOf(tool); }
    std::vector<int> points()
    {
        const MeasureTool& m = record();
        return { m.x[0], m.y[0], m.x[1], m.y[1], m.x[2], m.y[2] };
    }
};

TEST_F(MeasureToolTest, OneArmIsMeasuredAgainstTheHorizontal)
{
    struct Case {
        int x1, y1, x2, y2;
        const char* angle;
        const char* distance;
    };
    const Case cases[] = {
        { 50, 50, 150, 50, "0.00 degrees", "100.0 pixels" },
        { 50, 150, 50, 50, "90.00 degrees", "100.0 pixels" },
        { 150, 50, 50, 50, "0.00 degrees", "100.0 pixels" },
        { 50, 50, 50, 150, "90.00 degrees", "100.0 pixels" },
        { 50, 50, 150, 150, "45.00 degrees", "141.4 pixels" },
        { 150, 150, 50, 50, "45.00 degrees", "141.4 pixels" },
        { 50, 50, 80, 90, "53.13 degrees", "50.0 pixels" },
    };
    for (const Case& c : cases) {
        ActiveToolControl(kToolHalt, nullptr);
        drag(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(MeasureAngleText(), c.angle) << c.x2 << "," << c.y2;
        EXPECT_EQ(MeasureDistanceText(), c.distance) << c.x2 << "," << c.y2;
        EXPECT_EQ(record().count, 2);
    }
    EXPECT_EQ(MeasureAngle(0, 0, 1, 1), 0);
    EXPECT_EQ(MeasureAngle(0, -3, 1, 1), 90);
    EXPECT_EQ(MeasureAngle(0, 3, 1, 1), -90);
}

TEST_F(MeasureToolTest, DistancesInInchesAndCentimetresUseTheLocaleSeparator)
{
    GetEngineSettings().screenResolution = GetEngineSettings().screenResolutionY = 300;
    drag(10, 10, 310, 10);
    setUnit(1);
    EXPECT_EQ(MeasureDistanceText(), "1.00 inches");
    setUnit(2);
    EXPECT_EQ(MeasureDistanceText(), "2.54 cm");
    setUnit(0);
    EXPECT_EQ(MeasureDistanceText(), "300.0 pixels");

    // The engine reads the separator from the user's locale when it starts.
    const char* before = std::getenv("LC_ALL");
    const std::string saved = before ? before : "";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    ASSERT_TRUE(StartEngine());
    before ? ::setenv("LC_ALL", saved.c_str(), 1) : ::unsetenv("LC_ALL");
    if (GetEngineSettings().decimalSeparator != ",")
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/deps makes it)";
    GetEngineSettings().screenResolution = GetEngineSettings().screenResolutionY = 300;
    setUnit(2);
    EXPECT_EQ(MeasureDistanceText(), "2,54 cm");
    ActiveToolControl(kToolHalt, nullptr);
    drag(10, 10, 310, 310);
    EXPECT_EQ(MeasureAngleText(), "45,00 degrees");
    GetEngineSettings().decimalSeparator = ".";
}

TEST_F(MeasureToolTest, TwoArmsGiveTheAngleNumpyGives)
{
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "numpy is not installed";
    struct Case {
        int x0, y0, x1, y1, x2, y2;
    };
    const Case cases[] = {
        { 100, 100, 200, 100, 100, 20 },
        { 100, 100, 200, 130, 40, 170 },
        { 100, 100, 37, 12, 180, 61 },
        { 100, 100, 190, 110, 185, 95 },
        { 100, 100, 20, 180, 160, 40 },
        { 100, 100, 100, 200, 99, 10 },
    };
    std::ostringstream script;
    script << "import numpy as n\n";
    for (const Case& c : cases)
        script << "d=n.degrees(n.arctan2(-(" << c.y1 - c.y0 << ")," << c.x1 - c.x0 << ")-n.arctan2(-(" << c.y2 - c.y0
               << ")," << c.x2 - c.x0 << "));d=abs(d);d=360-d if d>180 else d;print('%.9f'%d)\n";
    std::istringstream numpy(enginetest::RunTool("/usr/bin/python3 -c \"" + script.str() + "\""));
    for (const Case& c : cases) {
        double want = 0;
        ASSERT_TRUE(numpy >> want);
        // The first arm, then a Shift-click on its start adds the second.
        ActiveToolControl(kToolHalt, nullptr);
        drag(c.x0, c.y0, c.x1, c.y1);
        drag(c.x0, c.y0, c.x2, c.y2, kToolEventShift);
        ASSERT_EQ(record().count, 3);
        EXPECT_EQ(record().x[0], c.x0);
        EXPECT_NEAR(std::stod(MeasureAngleText()), want, 0.005) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        std::ostringstream distance;
        distance.precision(1);
        distance << std::fixed << std::hypot(c.x1 - c.x2, c.y1 - c.y2) << " pixels";
        EXPECT_EQ(MeasureDistanceText(), distance.str());
    }
}

TEST_F(MeasureToolTest, AShiftClickOnTheVertexMovesItAndAnEndBecomesTheVertex)
{
    drag(100, 100, 200, 100);
    // Shift on the end: that end becomes the vertex of a second arm.
    drag(200, 100, 200, 40, kToolEventShift);
    ASSERT_EQ(record().count, 3);
    EXPECT_EQ(points(), (std::vector<int> { 200, 100, 100, 100, 200, 40 }));
    EXPECT_EQ(MeasureAngleText(), "90.00 degrees");
    // Shift on the vertex of three points moves it: no fourth point.
    drag(203, 97, 100, 40, kToolEventShift);
    EXPECT_EQ(record().count, 3);
    EXPECT_EQ(points(), (std::vector<int> { 100, 40, 100, 100, 200, 40 }));
    EXPECT_EQ(MeasureAngleText(), "90.00 degrees");
    // A press away from every point starts afresh.
    drag(300, 300, 310, 300);
    EXPECT_EQ(record().count, 2);
}

TEST_F(MeasureToolTest, OnlyArmsLongEnoughCarryTheProtractor)
{
    // Two crosses and the arm; a 45-degree arm adds 21 arc steps and the reference line.
    drag(50, 50, 70, 50);
    EXPECT_EQ(linesShowing(), 5);
    ActiveToolControl(kToolHalt, nullptr);
    EXPECT_EQ(linesShowing(), 0);
    drag(50, 50, 150, 150);
    EXPECT_EQ(linesShowing(), 5 + 21 + 1);
    ActiveToolControl(kToolHalt, nullptr);
    EXPECT_EQ(linesShowing(), 0);
    EXPECT_EQ(tool->state, kToolInactive);
}

} // namespace
} // namespace engine
