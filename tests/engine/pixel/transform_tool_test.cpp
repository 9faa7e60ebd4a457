// The rotate, scale and skew kinds of the transform frame: handle movements into values and matrix.
#include "engine/core/DibImage.h"
#include "engine/pixel/transform_tool.h"
#include "platform/keystate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using namespace engine;

constexpr double kDegree = std::numbers::pi / 180;

// A kind around a frame of (x1, y1) to (x2, y2), taken from a cut buffer of that rectangle.
class Kind {
public:
    Kind(ToolRecord* (*make)(), int x1, int y1, int x2, int y2)
        : tool(make())
        , core(GetTransformCore(tool))
    {
        image.Create(x2 - x1, y2 - y1, 24);
        image.CreateAlpha(255);
        core->cutBuffer = new TransformBuffer { x1, y1, x2 - x1, y2 - y1, new CDibImage(image, true) };
        TransformToolBounds(tool);
        core->step(tool, nullptr, kTransformStepInit);
        TransformToolRecalc(tool, nullptr);
    }
    ~Kind()
    {
        TransformToolFree(tool);
        delete tool;
    }
    // One motion event with a handle held, as the frame hands it to the kind.
    void Drag(int handle, int fromX, int fromY, int toX, int toY, std::uint32_t flags = 0)
    {
        core->handle = handle;
        core->lastX = fromX, core->lastY = fromY;
        core->currentX = toX, core->currentY = toY;
        core->state = flags;
        core->step(tool, nullptr, kTransformStepMotion);
    }
    std::vector<double> Values(int n) const { return std::vector<double>(core->values, core->values + n); }

    CDibImage image;
    ToolRecord* tool;
    TransformCore* core;
};

// Holds Alt down (or not) through the key-state source while it lives.
class AltKey {
public:
    explicit AltKey(bool down)
        : previous_(platform::SetKeyStateSource([down](int key) { return down && key == platform::kVkMenu; }))
    {
    }
    ~AltKey() { platform::SetKeyStateSource(previous_); }

private:
    platform::KeyStateSource previous_;
};

// A drag around the centre (100, 50) from angle 0 to the angle, clockwise on the screen.
void Turn(Kind& k, double degrees, std::uint32_t flags, double fromDegrees = 0)
{
    constexpr double r = 20000;
    auto at = [](double d, double c, double (*f)(double)) { return int(std::lround(c + r * f(d * kDegree))); };
    k.Drag(0, at(fromDegrees, 100, std::cos), at(fromDegrees, 50, std::sin), at(degrees, 100, std::cos),
        at(degrees, 50, std::sin), flags);
}

TEST(RotateKind, CtrlSnapsTheAngleToFifteenDegreesTowardZero)
{
    const struct {
        double free, snapped;
    } cases[] = { { 20, 15 }, { 22, 15 }, { 23, 30 }, { -20, 0 }, { -23, -15 } };
    for (const auto& c : cases) {
        Kind k(RotateToolNew, 0, 0, 200, 100);
        Turn(k, c.free, kToolEventCtrl);
        EXPECT_NEAR(k.core->values[1] / kDegree, c.free, 0.01);
        EXPECT_NEAR(k.core->values[0] / kDegree, c.snapped, 1e-9) << "free " << c.free;
    }
}

// Past 180 degrees the free angle wraps to the negative side and the frame turns on smoothly:
// its corners are where a turn of the whole angle puts them.
TEST(RotateKind, WrapsPastHalfATurnWithoutAJump)
{
    Kind k(RotateToolNew, 0, 0, 200, 100);
    Turn(k, 170, 0);
    Turn(k, 190, 0, 170);
    EXPECT_NEAR(k.core->values[1] / kDegree, -170, 0.01);
    const double a = 190 * kDegree;
    const double x = 100 + (0 - 100) * std::cos(a) - (0 - 50) * std::sin(a);
    const double y = 50 + (0 - 100) * std::sin(a) + (0 - 50) * std::cos(a);
    EXPECT_NEAR(k.core->corners[0][0], x, 0.01);
    EXPECT_NEAR(k.core->corners[0][1], y, 0.01);
    // The centre handle moves the centre.
    k.Drag(kTransformHandleCentre, 100, 50, 130, 70);
    EXPECT_EQ(k.Values(4)[2], 130);
    EXPECT_EQ(k.Values(4)[3], 70);
}

// Handle 4 (bottom right) of a 40 x 30 frame at (10, 10): past the opposite corner it stops a pixel
// before it; Alt alone moves only the bottom, Ctrl alone only the right side, both keep 4 : 3.
TEST(ScaleKind, CornerDragsKeepToTheirSideAndTheKeysChooseTheDirection)
{
    const struct {
        const char* name;
        int dx, dy;
        bool ctrl, alt;
        std::vector<double> values;
    } cases[] = {
        { "free", 20, 10, false, false, { 10, 10, 70, 50 } },
        { "past the opposite corner", -100, -100, false, false, { 10, 10, 11, 11 } },
        { "Alt: height only", 20, 10, false, true, { 10, 10, 50, 50 } },
        { "Ctrl: width only", 20, 10, true, false, { 10, 10, 70, 40 } },
        { "Ctrl and Alt: aspect", 20, 5, true, true, { 10, 10, 70, 55 } },
        { "Ctrl and Alt: aspect by height", 2, 30, true, true, { 10, 10, 90, 70 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AltKey alt(c.alt);
        Kind k(ScaleToolNew, 10, 10, 50, 40);
        k.Drag(4, 50, 40, 50 + c.dx, 40 + c.dy, c.ctrl ? kToolEventCtrl : 0);
        EXPECT_EQ(k.Values(4), c.values);
        // The frame's far corner follows the values; the fixed one stays.
        EXPECT_NEAR(k.core->corners[3][0], c.values[2], 1e-9);
        EXPECT_NEAR(k.core->corners[3][1], c.values[3], 1e-9);
        EXPECT_NEAR(k.core->corners[0][0], 10, 1e-9);
        EXPECT_NEAR(k.core->corners[0][1], 10, 1e-9);
    }
    // Handle 1 (top left) past the bottom right corner stops a pixel before it too.
    Kind k(ScaleToolNew, 10, 10, 50, 40);
    k.Drag(1, 10, 10, 90, 90);
    EXPECT_EQ(k.Values(4), (std::vector<double> { 49, 39, 50, 40 }));
}

// The finish resamples the cut pixels into the new frame.
TEST(ScaleKind, FinishResamplesIntoTheFrame)
{
    Kind k(ScaleToolNew, 10, 10, 50, 40);
    k.Drag(4, 50, 40, 70, 50);
    std::unique_ptr<TransformBuffer, void (*)(TransformBuffer*)> result(
        k.core->step(k.tool, nullptr, kTransformStepFinish), TransformBufferFree);
    ASSERT_TRUE(result);
    EXPECT_EQ((std::vector<int> { result->x, result->y, result->width, result->height }),
        (std::vector<int> { 10, 10, 60, 40 }));
}

// A frame without height has no aspect: Ctrl and Alt together leave values and matrix as they were.
TEST(ScaleKind, KeepingTheAspectOfAFlatFrameChangesNothing)
{
    AltKey alt(true);
    Kind k(ScaleToolNew, 10, 10, 50, 10);
    const Matrix3 before = k.core->matrix;
    k.Drag(4, 50, 10, 70, 30, kToolEventCtrl);
    EXPECT_EQ(k.Values(4), (std::vector<double> { 10, 10, 50, 10 }));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(k.core->matrix.m[i][j], before.m[i][j]);
}

TEST(SkewKind, CornersMoveFreelyAndAParallelogramStaysAffine)
{
    Kind k(SkewToolNew, 0, 0, 100, 50);
    k.Drag(4, 100, 50, 130, 70);
    EXPECT_NEAR(k.core->corners[3][0], 130, 1e-9);
    EXPECT_NEAR(k.core->corners[3][1], 70, 1e-9);
    EXPECT_NEAR(k.core->corners[0][0], 0, 1e-9);
    EXPECT_NE(k.core->matrix.m[2][0] * k.core->matrix.m[2][0] + k.core->matrix.m[2][1] * k.core->matrix.m[2][1], 0);
    // Shear the frame: the top edge 20 to the right, the bottom as it was.
    Kind p(SkewToolNew, 0, 0, 100, 50);
    p.Drag(1, 0, 0, 20, 0);
    p.Drag(2, 100, 0, 120, 0);
    EXPECT_EQ(p.core->matrix.m[2][0], 0);
    EXPECT_EQ(p.core->matrix.m[2][1], 0);
    EXPECT_NEAR(p.core->corners[1][0], 120, 1e-9);
}

// A corner dragged onto the line of two others is refused: corners and matrix stay.
TEST(SkewKind, ACornerOnTheLineOfTwoOthersIsRefused)
{
    Kind k(SkewToolNew, 0, 0, 100, 50);
    k.Drag(4, 100, 50, 130, 70);
    const auto values = k.Values(8);
    const Matrix3 before = k.core->matrix;
    k.Drag(4, 130, 70, 200, 0); // onto the top edge's line
    EXPECT_EQ(k.Values(8), values);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(k.core->matrix.m[i][j], before.m[i][j]);
    EXPECT_NEAR(k.core->corners[3][0], 130, 1e-9);
}

} // namespace
