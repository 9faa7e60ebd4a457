// 16.16 fixed-point numbers and the small affine matrices the outline transitions are built from.
#pragma once

#include "platform/gdi.h"

#include <array>
#include <cstdint>

namespace player {

using platform::POINT;

// 65536 is 1.0; angles are 16.16 degrees.
using Fixed = std::int32_t;
constexpr Fixed kFixedOne = 65536;

// a * b in 16.16, rounded to nearest.
Fixed FixedMulDiv(std::int32_t a, std::int32_t b);
// a / b as a 16.16 value; 0 when a or b is 0.
Fixed FixedDiv(std::int32_t a, std::int32_t b);

// Row-vector affine matrix: (x, y, 1) * M. m0, m1, m3, m4 are 16.16; m6, m7 whole pixels;
// m2 = m5 = 0 and m8 = 1 (a plain 1, not 1.0).
struct Matrix2D {
    std::array<std::int32_t, 9> m {kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, 1};

    static Matrix2D Identity() { return {}; }
    static POINT Transform(POINT p, const Matrix2D& M);
    // A applied first, then B.
    static Matrix2D Multiply(const Matrix2D& A, const Matrix2D& B);
    // A at t = 1.0, B at t = 0, element by element.
    static Matrix2D Lerp(const Matrix2D& A, const Matrix2D& B, Fixed t);
    static Matrix2D Translate(std::int32_t tx, std::int32_t ty);
    static Matrix2D Scale(Fixed sx, Fixed sy, std::int32_t px, std::int32_t py);
    // A positive angle turns clockwise on a screen whose y grows downwards.
    static Matrix2D Rotate(Fixed degrees, std::int32_t px, std::int32_t py);
};

// P at t = 1.0, Q at t = 0.
POINT LerpPoint(POINT P, POINT Q, Fixed t);

} // namespace player
