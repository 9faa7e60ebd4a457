// 3 x 3 projective matrices, colours of four doubles and 2-D and 3-D vector operations.
#pragma once

namespace engine {

// Row-major; points are column vectors (x, y, 1).
struct Matrix3 {
    double m[3][3];
};

struct RgbaColor {
    double r, g, b, a;
};

struct Vector2 {
    double x, y;
};

struct Vector3 {
    double x, y, z;
};

void Matrix3Identity(Matrix3* m);
void Matrix3Copy(const Matrix3* src, Matrix3* dest);
void Matrix3Multiply(const Matrix3* a, Matrix3* b); // b = a x b
void Matrix3Translate(Matrix3* m, double x, double y);
void Matrix3Scale(Matrix3* m, double x, double y);
void Matrix3Rotate(Matrix3* m, double angle);
void Matrix3TransformPoint(const Matrix3* m, double x, double y, double* nx, double* ny);
double Matrix3Determinant(const Matrix3* m);
void Matrix3Invert(const Matrix3* m, Matrix3* inv); // inv untouched when m is singular
bool Matrix3IsSimple(const Matrix3* m);

enum RgbaCompositeMode : int {
    kCompositeOver = 1,
    kCompositeBehind = 2,
};

void RgbaSet(RgbaColor* color, double r, double g, double b, double a);
void RgbaSetAlpha(RgbaColor* color, double a);
void RgbGetBytes(const RgbaColor* color, unsigned char* r, unsigned char* g, unsigned char* b);
void RgbAdd(RgbaColor* color, const RgbaColor* other);
void RgbaClamp(RgbaColor* color);
void RgbaComposite(RgbaColor* base, const RgbaColor* top, int mode);

double Vector2Dot(const Vector2* a, const Vector2* b);
double Vector2Length(const Vector2* v);
double Vector3Dot(const Vector3* a, const Vector3* b);
double Vector3Length(const Vector3* v);
void Vector3Normalize(Vector3* v);
void Vector3Scale(Vector3* v, double s);
void Vector3Subtract(Vector3* r, const Vector3* a, const Vector3* b);
void Vector3Set(Vector3* v, double x, double y, double z);
void Vector2dTo3d(int x, int y, int w, int h, int x2, int y2, const Vector3* viewpoint, Vector3* p);
void Vector3dTo2d(int x, int y, int w, int h, double* nx, double* ny, const Vector3* viewpoint, const Vector3* p);

} // namespace engine
