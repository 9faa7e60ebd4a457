// 16.16 fixed-point helpers and affine matrices.
#include "player/fixedpoint.h"

#include "platform/muldiv.h"

#include <cmath>

namespace player {

// Multiplies, divides and interpolates 16.16 numbers, and builds on them the row-vector matrices
// that move outline figures. Scale and Rotate chain Translate and Multiply to work about a pivot,
// and Transform applies the result to a pixel point. No state is kept, but each product is rounded
// on its own, so regrouping the multiplications can shift a result.
Fixed FixedMulDiv(std::int32_t a, std::int32_t b)
{
    return platform::MulDiv(a, b, kFixedOne);
}

Fixed FixedDiv(std::int32_t a, std::int32_t b)
{
    // FixedDiv(1, 4) gives 16384, which is 0.25; a zero divisor yields 0 instead of reaching the
    // division.
    if (a == 0 || b == 0)
        return 0;
    return platform::MulDiv(kFixedOne, a, b);
}

POINT Matrix2D::Transform(POINT p, const Matrix2D& M)
{
    const auto& m = M.m;
    return {FixedMulDiv(p.y, m[3]) + FixedMulDiv(p.x, m[0]) + m[6],
            FixedMulDiv(p.y, m[4]) + FixedMulDiv(p.x, m[1]) + m[7]};
}

Matrix2D Matrix2D::Multiply(const Matrix2D& A, const Matrix2D& B)
{
    const auto& a = A.m;
    const auto& b = B.m;
    Matrix2D r;
    r.m = {FixedMulDiv(a[0], b[0]) + FixedMulDiv(a[1], b[3]),
           FixedMulDiv(a[0], b[1]) + FixedMulDiv(a[1], b[4]),
           0,
           FixedMulDiv(a[3], b[0]) + FixedMulDiv(a[4], b[3]),
           FixedMulDiv(a[3], b[1]) + FixedMulDiv(a[4], b[4]),
           0,
           FixedMulDiv(a[6], b[0]) + FixedMulDiv(a[7], b[3]) + b[6],
           FixedMulDiv(a[6], b[1]) + FixedMulDiv(a[7], b[4]) + b[7],
           1};
    return r;
}

Matrix2D Matrix2D::Lerp(const Matrix2D& A, const Matrix2D& B, Fixed t)
{
    Matrix2D r;
    // At t = 32768 both halves of m[8] round alike and make it 0 or 2, which changes nothing
    // because neither Multiply nor Transform reads that entry.
    for (std::size_t i = 0; i < r.m.size(); ++i)
        r.m[i] = FixedMulDiv(A.m[i], t) + FixedMulDiv(B.m[i], kFixedOne - t);
    return r;
}

Matrix2D Matrix2D::Translate(std::int32_t tx, std::int32_t ty)
{
    Matrix2D r;
    r.m[6] = tx;
    r.m[7] = ty;
    return r;
}

Matrix2D Matrix2D::Scale(Fixed sx, Fixed sy, std::int32_t px, std::int32_t py)
{
    Matrix2D s;
    s.m[0] = sx;
    s.m[4] = sy;
    // The pivot goes to the origin and back: at half scale about 100, x = 120 becomes 20, 10, then
    // 110.
    return Multiply(Multiply(Translate(-px, -py), s), Translate(px, py));
}

Matrix2D Matrix2D::Rotate(Fixed degrees, std::int32_t px, std::int32_t py)
{
    // Pi is taken as 3.141592654 so that the truncated sines and cosines come out as the
    // figures were designed for (a 90-degree turn gives cos 0 and sin 65535).
    const double theta = degrees / 65536.0 * 0.017453292522222223;
    const auto kc = static_cast<std::int32_t>(std::cos(theta) * 65536.0);
    const auto ks = static_cast<std::int32_t>(std::sin(theta) * 65536.0);
    Matrix2D r;
    r.m[0] = kc;
    r.m[1] = ks;
    // With row vectors these signs take (100, 0) turned by 90 degrees to (0, 100), downwards on
    // screen.
    r.m[3] = -ks;
    r.m[4] = kc;
    return Multiply(Multiply(Translate(-px, -py), r), Translate(px, py));
}

POINT LerpPoint(POINT P, POINT Q, Fixed t)
{
    return {FixedMulDiv(P.x, t) + FixedMulDiv(Q.x, kFixedOne - t), FixedMulDiv(P.y, t) + FixedMulDiv(Q.y, kFixedOne - t)};
}

} // namespace player
