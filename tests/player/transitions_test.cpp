// The outline transitions: their figures, the animator's run, and the inverting drawer.
#include "player/transitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

using namespace player;

namespace {

using Figure = std::vector<std::pair<int, int>>;

// Keeps every polyline drawn.
class RecordingSurface : public OutlineSurface {
public:
    void Polyline(std::span<const POINT> points) override
    {
        Figure figure;
        for (POINT p : points)
            figure.emplace_back(p.x, p.y);
        figures.push_back(figure);
    }
    std::vector<Figure> figures;
};

// A buffer of 32-bit pixels with a pattern that no inversion leaves unchanged.
struct PixelBuffer {
    PixelBuffer(int w, int h)
        : width(w)
        , height(h)
        , pixels(static_cast<std::size_t>(w) * h)
    {
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    }
    InvertingBuffer Surface()
    {
        return InvertingBuffer(reinterpret_cast<std::uint8_t*>(pixels.data()), width * 4, width, height);
    }
    int width, height;
    std::vector<std::uint32_t> pixels;
};

int FiguresOfStep(TransitionEffect effect, int parameter, const RECT& rect, int step)
{
    RecordingSurface surface;
    TransitionFrame frame = MakeTransitionFrame(rect, parameter, 6, 50, surface);
    effect(frame);
    surface.figures.clear();
    frame.phase = kPhaseDraw;
    frame.step = step;
    effect(frame);
    return static_cast<int>(surface.figures.size());
}

struct KindCase {
    int kind;
    TransitionEffect effect;
    int parameter;
    int figuresPerStep;
};
const KindCase kKinds[] = {
    {kTransitionSpin, SpinEffect, 360, 1},
    {kTransitionVortex, VortexEffect, 180, 5},
    {kTransitionScatterGather, ScatterGatherEffect, 4, 16},
    {kTransitionSpike, SpikeEffect, 180, 16},
    {kTransitionFireworks, FireworksEffect, 360, 10},
};

} // namespace

TEST(InvertingBuffer, InvertsEachPixelOfAClosedFigureOnceAndClipsAtTheEdges)
{
    PixelBuffer buffer(8, 8);
    const auto before = buffer.pixels;
    InvertingBuffer surface = buffer.Surface();
    DrawOutlineRect(surface, {3, 3}, {2, 2}); // the square from (1,1) to (5,5)
    int changed = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 8 + x;
            const bool onEdge = (x == 1 || x == 5 || y == 1 || y == 5) && x >= 1 && x <= 5 && y >= 1 && y <= 5;
            EXPECT_EQ(buffer.pixels[i], onEdge ? before[i] ^ 0x00FFFFFFu : before[i]) << x << "," << y;
            changed += onEdge;
        }
    }
    EXPECT_EQ(changed, 16);

    // Lines partly or wholly outside touch only what lies inside, and far-away figures nothing.
    buffer.pixels = before;
    const POINT across[] = {{-100, 2}, {100, 2}};
    surface.Polyline(across);
    for (int x = 0; x < 8; ++x)
        EXPECT_NE(buffer.pixels[16 + x], before[16 + x]);
    buffer.pixels = before;
    DrawOutlineRect(surface, {-5000000, 7000000}, {30000, 30000});
    DrawOutlineRect(surface, {4, 4}, {0, 0});
    const POINT same[] = {{2, 2}, {6, 6}, {2, 2}};
    DrawPolygonOutline(surface, same); // last equals first: nothing
    EXPECT_EQ(buffer.pixels, before);
}

TEST(TransitionAnimator, KindsSetTheirParameterAndResetRestoresTheDefaults)
{
    RecordingSurface surface;
    TransitionAnimator animator(surface);
    EXPECT_EQ(animator.Kind(), kTransitionRandom);
    EXPECT_EQ(animator.Delay(), 5);
    for (const KindCase& k : kKinds) {
        animator.SetKind(k.kind);
        EXPECT_EQ(animator.Parameter(), k.parameter) << k.kind;
    }
    animator.SetKind(9); // no such kind: the parameter stays
    EXPECT_EQ(animator.Parameter(), 360);
    EXPECT_FALSE(animator.Begin({0, 0, 100, 100}));
    EXPECT_FALSE(animator.Step());
    animator.Run({0, 0, 100, 100});
    EXPECT_TRUE(surface.figures.empty());
    animator.Reset();
    EXPECT_EQ(animator.Kind(), kTransitionRandom);

    // A random run picks one of the five and keeps asking for a random one.
    ASSERT_TRUE(animator.Begin({0, 0, 100, 100}));
    EXPECT_EQ(animator.Kind(), kTransitionRandom);
    EXPECT_TRUE(animator.Parameter() == 360 || animator.Parameter() == 180 || animator.Parameter() == 4);
}

TEST(TransitionAnimator, EveryKindDrawsEachFigureTwiceAndLeavesThePictureAsItWas)
{
    const RECT rects[] = {{0, 0, 1024, 768}, {0, 0, 200, 200}, {0, 0, 181, 321}, {0, 0, 321, 181}};
    for (const KindCase& k : kKinds) {
        for (const RECT& rect : rects) {
            SCOPED_TRACE(testing::Message() << "kind " << k.kind << " on " << rect.right << "x" << rect.bottom);
            PixelBuffer buffer(rect.right, rect.bottom);
            const auto before = buffer.pixels;
            InvertingBuffer surface = buffer.Surface();
            TransitionAnimator animator(surface);
            animator.SetKind(k.kind);
            ASSERT_TRUE(animator.Begin(rect));
            int pauses = 0;
            bool drewSomething = false;
            while (animator.Step()) {
                ++pauses;
                drewSomething = drewSomething || buffer.pixels != before;
            }
            EXPECT_EQ(pauses, 56); // 50 steps and a trail of 6
            // On a square the ten fireworks coincide and, inverted ten times, cancel out.
            const bool square = rect.right == rect.bottom;
            EXPECT_EQ(drewSomething, !(square && k.kind == kTransitionFireworks));
            EXPECT_EQ(buffer.pixels, before);

            // The same run recorded: every figure appears an even number of times.
            RecordingSurface recorder;
            TransitionAnimator recorded(recorder);
            recorded.SetKind(k.kind);
            recorded.Run(rect);
            std::map<Figure, int> counts;
            for (const Figure& f : recorder.figures)
                ++counts[f];
            for (const auto& [figure, count] : counts)
                EXPECT_EQ(count % 2, 0);
        }
    }
}

TEST(TransitionEffects, DrawTheirFiguresFromNothingToTheLastStep)
{
    const RECT screen {0, 0, 1024, 768};
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(FiguresOfStep(k.effect, k.parameter, screen, 49), k.figuresPerStep);
        EXPECT_EQ(FiguresOfStep(k.effect, k.parameter, screen, 25), k.figuresPerStep);
    }
    // Scale 0 at step 0: Spin, ScatterGather and Fireworks draw nothing, Vortex's outlines have no size.
    EXPECT_EQ(FiguresOfStep(SpinEffect, 360, screen, 0), 0);
    EXPECT_EQ(FiguresOfStep(ScatterGatherEffect, 4, screen, 0), 0);
    EXPECT_EQ(FiguresOfStep(FireworksEffect, 360, screen, 0), 0);
    EXPECT_EQ(FiguresOfStep(VortexEffect, 180, screen, 0), 0);

    // Halfway through Spin the outline is the rectangle at half size, turned by 180 degrees.
    RecordingSurface surface;
    TransitionFrame frame = MakeTransitionFrame({0, 0, 100, 100}, 360, 6, 50, surface);
    frame.phase = kPhaseDraw;
    frame.step = 25;
    SpinEffect(frame);
    ASSERT_EQ(surface.figures.size(), 1u);
    EXPECT_EQ(surface.figures[0], (Figure {{25, 25}, {75, 25}, {75, 75}, {25, 75}, {25, 25}}));
}

TEST(TransitionEffects, SpikeRingAndFireworksCircleFollowTheRectanglesShape)
{
    RecordingSurface surface;
    TransitionFrame frame = MakeTransitionFrame({0, 0, 1024, 768}, 180, 6, 50, surface);
    EXPECT_EQ(frame.mid.x, 512);
    EXPECT_EQ(frame.mid.y, 384);
    EXPECT_EQ(frame.extent.x, 512);
    EXPECT_EQ(frame.extent.y, -384);
    SpikeEffect(frame);
    FireworksEffect(frame);
    const auto distance = [](POINT p, POINT centre) { return std::hypot(p.x - centre.x, p.y - centre.y); };
    for (POINT t : frame.scratch.targets)
        EXPECT_NEAR(distance(t, frame.mid), 102, 1.5);
    for (POINT e : frame.scratch.ends)
        EXPECT_NEAR(distance(e, frame.mid), 213, 1.5);
    // The first triangle: the centre and the first quarter of the bottom edge.
    EXPECT_EQ(frame.scratch.triangles[0][1].x, 0);
    EXPECT_EQ(frame.scratch.triangles[0][1].y, 768);
    EXPECT_EQ(frame.scratch.triangles[0][2].x, 256);
    EXPECT_EQ(frame.scratch.centroids[0].x, (512 + 0 + 256) / 3);

    // On a square both have radius 0: every figure starts at the centre.
    TransitionFrame square = MakeTransitionFrame({0, 0, 300, 300}, 180, 6, 50, surface);
    SpikeEffect(square);
    FireworksEffect(square);
    for (POINT t : square.scratch.targets)
        EXPECT_EQ(distance(t, square.mid), 0.0);
    for (POINT e : square.scratch.ends)
        EXPECT_EQ(distance(e, square.mid), 0.0);
}
