// Fixed-point arithmetic and the affine matrices of the transitions.
#include "platform/muldiv.h"
#include "player/fixedpoint.h"

#include <gtest/gtest.h>

#include <climits>

using namespace player;

namespace {

void ExpectPoint(POINT p, int x, int y)
{
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
}

} // namespace

TEST(MulDiv, RoundsHalvesAwayFromZeroAndRefusesWhatDoesNotFit)
{
    // A result of -1 has two readings: the true quotient, as in -1 * 1 / 2 = -0.5 rounded to -1,
    // or a refusal, as for a zero divisor or INT_MAX * 4, which no int can hold.
    struct Case {
        int a, b, c, expected;
    };
    const Case cases[] = {
        {1, 1, 2, 1}, {-1, 1, 2, -1}, {3, 1, -2, -2}, {-3, -1, -2, -2}, {7, 3, 4, 5}, {-7, 3, 4, -5},
        {0, 5, 3, 0}, {1, 1, 0, -1}, {INT_MAX, 4, 1, -1}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(FixedPoint, MultipliesAndDividesIn16Dot16)
{
    EXPECT_EQ(FixedMulDiv(32768, -65535), -32768); // -0.49999 rounds away from zero
    EXPECT_EQ(FixedMulDiv(100, 3 * kFixedOne / 2), 150);
    EXPECT_EQ(FixedDiv(1, 2), 32768);
    // 49 * 65536 / 50 is 64225.28, which rounds to 64225.
    EXPECT_EQ(FixedDiv(49, 50), 64225);
    EXPECT_EQ(FixedDiv(0, 50), 0);
    // A zero divisor gives 0 here, where platform::MulDiv answers -1.
    EXPECT_EQ(FixedDiv(7, 0), 0);
}

TEST(Matrix2D, RotatesScalesAndTranslatesAboutAPivotInOrder)
{
    // A quarter turn is clockwise on the screen: +x goes to +y.
    ExpectPoint(Matrix2D::Transform({100, 0}, Matrix2D::Rotate(90 * kFixedOne, 0, 0)), 0, 100);
    ExpectPoint(Matrix2D::Transform({150, 50}, Matrix2D::Rotate(90 * kFixedOne, 50, 50)), 50, 150);
    // Only the distance from the pivot is scaled: x is 50 + 20 * 2 = 90 and y is 50 - 10 / 2 = 45.
    ExpectPoint(Matrix2D::Transform({70, 40}, Matrix2D::Scale(2 * kFixedOne, kFixedOne / 2, 50, 50)), 90, 45);
    ExpectPoint(Matrix2D::Transform({3, 4}, Matrix2D::Identity()), 3, 4);

    // The first matrix applies first.
    const Matrix2D move = Matrix2D::Translate(10, 0);
    const Matrix2D twice = Matrix2D::Scale(2 * kFixedOne, 2 * kFixedOne, 0, 0);
    // Moving first gives (1 + 10) * 2 = 22; in the other order the move is not doubled and x is 1
    // * 2 + 10 = 12.
    ExpectPoint(Matrix2D::Transform({1, 1}, Matrix2D::Multiply(move, twice)), 22, 2);
    ExpectPoint(Matrix2D::Transform({1, 1}, Matrix2D::Multiply(twice, move)), 12, 2);
    // The corner element is a plain 1, not kFixedOne, and must stay so through a product.
    EXPECT_EQ(Matrix2D::Multiply(move, twice).m[8], 1);

    // Lerp and LerpPoint give the first argument at 1.0 and the second at 0.
    EXPECT_EQ(Matrix2D::Lerp(move, twice, kFixedOne).m, move.m);
    EXPECT_EQ(Matrix2D::Lerp(move, twice, 0).m, twice.m);
    const Matrix2D half = Matrix2D::Lerp(move, twice, kFixedOne / 2);
    EXPECT_EQ(half.m[0], 3 * kFixedOne / 2);
    // The offsets are whole pixels, not 16.16 values: halfway between 10 and 0 is 5.
    EXPECT_EQ(half.m[6], 5);
    ExpectPoint(LerpPoint({100, 0}, {0, 100}, kFixedOne / 4), 25, 75);
}
