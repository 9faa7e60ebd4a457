// 3 x 3 projective matrices, colours of four doubles and 2-D and 3-D vector operations.
#include "engine/pixel/geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Matrix3Identity(Matrix3* m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m->m[i][j] = i == j ? 1.0 : 0.0;
}

void Matrix3Copy(const Matrix3* src, Matrix3* dest)
{
    *dest = *src;
}

void Matrix3Multiply(const Matrix3* a, Matrix3* b)
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j];
    *b = r;
}

void Matrix3Translate(Matrix3* m, double x, double y)
{
    for (int j = 0; j < 3; ++j) {
        m->m[0][j] += x * m->m[2][j];
        m->m[1][j] += y * m->m[2][j];
    }
}

void Matrix3Scale(Matrix3* m, double x, double y)
{
    for (int j = 0; j < 3; ++j) {
        m->m[0][j] *= x;
        m->m[1][j] *= y;
    }
}

void Matrix3Rotate(Matrix3* m, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    for (int j = 0; j < 3; ++j) {
        const double a = m->m[0][j], b = m->m[1][j];
        m->m[0][j] = c * a - s * b;
        m->m[1][j] = s * a + c * b;
    }
}

void Matrix3TransformPoint(const Matrix3* m, double x, double y, double* nx, double* ny)
{
    double w = m->m[2][0] * x + m->m[2][1] * y + m->m[2][2];
    w = w == 0 ? 1 : 1 / w;
    *nx = w * (m->m[0][0] * x + m->m[0][1] * y + m->m[0][2]);
    *ny = w * (m->m[1][0] * x + m->m[1][1] * y + m->m[1][2]);
}

double Matrix3Determinant(const Matrix3* m)
{
    const auto& a = m->m;
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
        + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

void Matrix3Invert(const Matrix3* m, Matrix3* inv)
{
    const double det = Matrix3Determinant(m);
    if (det == 0)
        return;
    const auto& a = m->m;
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Adjugate entry (i, j) is the cofactor of (j, i).
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            r.m[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
        }
    *inv = r;
}

bool Matrix3IsSimple(const Matrix3* m)
{
    for (double v : { m->m[0][0], m->m[0][1], m->m[1][0], m->m[1][1] }) {
        const double mag = std::fabs(v);
        if (mag > 1e-6 && std::fabs(mag - 1) > 1e-6)
            return false;
    }
    return true;
}

void RgbaSet(RgbaColor* color, double r, double g, double b, double a)
{
    *color = { r, g, b, a };
}

void RgbaSetAlpha(RgbaColor* color, double a)
{
    color->a = a;
}

void RgbGetBytes(const RgbaColor* color, unsigned char* r, unsigned char* g, unsigned char* b)
{
    auto toByte = [](double v) { return static_cast<unsigned char>(std::trunc(std::clamp(v, 0.0, 1.0) * 255 + 0.5)); };
    if (r)
        *r = toByte(color->r);
    if (g)
        *g = toByte(color->g);
    if (b)
        *b = toByte(color->b);
}

void RgbAdd(RgbaColor* color, const RgbaColor* other)
{
    color->r += other->r;
    color->g += other->g;
    color->b += other->b;
}

void RgbaClamp(RgbaColor* color)
{
    color->r = std::clamp(color->r, 0.0, 1.0);
    color->g = std::clamp(color->g, 0.0, 1.0);
    color->b = std::clamp(color->b, 0.0, 1.0);
    color->a = std::clamp(color->a, 0.0, 1.0);
}

void RgbaComposite(RgbaColor* base, const RgbaColor* top, int mode)
{
    if (mode == kCompositeOver) {
        if (top->a == 1) {
            *base = *top;
            return;
        }
        const double f = base->a * (1 - top->a);
        base->r = base->r * f + top->r * top->a;
        base->g = base->g * f + top->g * top->a;
        base->b = base->b * f + top->b * top->a;
        base->a = f + top->a;
    } else if (mode == kCompositeBehind) {
        if (base->a >= 1)
            return;
        const double f = top->a * (1 - base->a);
        base->r = base->r * base->a + top->r * f;
        base->g = base->g * base->a + top->g * f;
        base->b = base->b * base->a + top->b * f;
        base->a = base->a + f;
    }
}

double Vector2Dot(const Vector2* a, const Vector2* b)
{
    return a->x * b->x + a->y * b->y;
}
double Vector2Length(const Vector2* v)
{
    return std::sqrt(Vector2Dot(v, v));
}
double Vector3Dot(const Vector3* a, const Vector3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}
double Vector3Length(const Vector3* v)
{
    return std::sqrt(Vector3Dot(v, v));
}

void Vector3Normalize(Vector3* v)
{
    const double length = Vector3Length(v);
    if (length != 0)
        Vector3Scale(v, 1 / length);
    else
        *v = { 0, 0, 0 };
}

void Vector3Scale(Vector3* v, double s)
{
    v->x *= s;
    v->y *= s;
    v->z *= s;
}

void Vector3Subtract(Vector3* r, const Vector3* a, const Vector3* b)
{
    *r = { a->x - b->x, a->y - b->y, a->z - b->z };
}

void Vector3Set(Vector3* v, double x, double y, double z)
{
    *v = { x, y, z };
}

void Vector2dTo3d(int x, int y, int w, int h, int x2, int y2, const Vector3* viewpoint, Vector3* p)
{
    // An empty area or a viewpoint in the picture plane has no projection; the plain offsets stand.
    const double u = w ? static_cast<double>(x2 - x) / w : 0.0;
    const double v = h ? static_cast<double>(y2 - y) / h : 0.0;
    if (viewpoint->x != 0 && viewpoint->z != 0) {
        const double t = (p->z - viewpoint->z) / viewpoint->z;
        if (t != 0) {
            p->x = viewpoint->x + t * (viewpoint->x - u);
            p->y = viewpoint->y + t * (viewpoint->y - v);
            return;
        }
    }
    p->x = u;
    p->y = v;
}

void Vector3dTo2d(int x, int y, int w, int h, double* nx, double* ny, const Vector3* viewpoint, const Vector3* p)
{
    Vector3 d;
    Vector3Subtract(&d, p, viewpoint);
    Vector3Normalize(&d);
    if (d.z != 0) {
        const double t = -viewpoint->z / d.z;
        *nx = (viewpoint->x + t * d.x) * w + x;
        *ny = (viewpoint->y + t * d.y) * h + y;
    } else {
        *nx = x + w * p->x;
        *ny = y + h * p->y;
    }
}

} // namespace engine
