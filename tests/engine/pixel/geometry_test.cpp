// Matrices, colours, vectors and the preview cache.
#include "engine/pixel/geometry.h"
#include "engine/pixel/preview_cache.h"

#include "engine/core/DibImage.h"
#include "engine/core/Services.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

// Every Matrix3 call here works through pointers, and several change their argument in place, so
// each check depends on the calls before it.
TEST(Geometry, Matrices)
{
    Matrix3 m;
    Matrix3Identity(&m);
    Matrix3Scale(&m, 2, 3);
    // Each call acts after the ones already in the matrix: (1, 1) is scaled to (2, 3), then moved
    // to (7, 2). Translating first would give (12, 0).
    Matrix3Translate(&m, 5, -1);
    double x, y;
    Matrix3TransformPoint(&m, 1, 1, &x, &y);
    EXPECT_DOUBLE_EQ(x, 7);
    EXPECT_DOUBLE_EQ(y, 2);
    EXPECT_DOUBLE_EQ(Matrix3Determinant(&m), 6);
    Matrix3 copy;
    Matrix3Copy(&m, &copy);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(copy.m[i][j], m.m[i][j]) << i << "," << j;
    Matrix3 inv;
    Matrix3Invert(&m, &inv);
    // The inverse undoes the steps backwards: (7 - 5) / 2 = 1 and (2 + 1) / 3 = 1.
    Matrix3TransformPoint(&inv, 7, 2, &x, &y);
    EXPECT_NEAR(x, 1, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    Matrix3 product = inv;
    // The product lands in the second argument, which therefore starts as a copy of the inverse. A
    // matrix and its inverse commute, so this check does not fix the order of multiplication.
    Matrix3Multiply(&m, &product);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(product.m[i][j], i == j ? 1 : 0, 1e-12);

    // A bottom row of zeros divides by nothing.
    Matrix3 flat {};
    flat.m[0][0] = 1;
    flat.m[1][1] = 1;
    Matrix3TransformPoint(&flat, 4, 5, &x, &y);
    EXPECT_DOUBLE_EQ(x, 4);
    EXPECT_DOUBLE_EQ(y, 5);
    // A singular matrix leaves the output as it was.
    Matrix3 untouched;
    Matrix3Identity(&untouched);
    Matrix3Invert(&flat, &untouched);
    EXPECT_DOUBLE_EQ(untouched.m[2][2], 1);
    EXPECT_DOUBLE_EQ(untouched.m[0][1], 0);

    // A quarter turn holds only 0, 1 and -1 and counts as simple; the scale by 2 further down does
    // not.
    Matrix3 quarter {};
    quarter.m[0][1] = -1;
    quarter.m[1][0] = 1;
    quarter.m[2][2] = 1;
    EXPECT_TRUE(Matrix3IsSimple(&quarter));
    Matrix3Identity(&m);
    Matrix3Scale(&m, 2, 2);
    EXPECT_FALSE(Matrix3IsSimple(&m));
    Matrix3Identity(&m);
    Matrix3Rotate(&m, M_PI / 2);
    // The turn takes (1, 0) to (0, 1). The cosine of the rounded M_PI / 2 is not exactly 0, hence
    // the tolerance.
    Matrix3TransformPoint(&m, 1, 0, &x, &y);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
}

TEST(Geometry, ColoursAndVectors)
{
    RgbaColor base, top;
    RgbaSet(&base, 0.2, 0.4, 0.6, 0.5);
    RgbaSet(&top, 1, 0, 0, 1);
    RgbaComposite(&base, &top, kCompositeOver);
    EXPECT_DOUBLE_EQ(base.r, 1);
    EXPECT_DOUBLE_EQ(base.a, 1);
    RgbaSet(&top, 0, 1, 0, 0.5);
    RgbaComposite(&base, &top, kCompositeBehind);
    EXPECT_DOUBLE_EQ(base.g, 0) << "behind an opaque base nothing changes";
    RgbaSet(&base, 1, 1, 1, 0.5);
    RgbaSet(&top, 0, 0, 0, 0.5);
    // Alpha is 0.5 + 0.5 × (1 - 0.5) = 0.75. The expected red is the base's share, 1 × 0.5 × (1 -
    // 0.5) = 0.25, not divided by the new alpha.
    RgbaComposite(&base, &top, kCompositeOver);
    EXPECT_DOUBLE_EQ(base.a, 0.75);
    EXPECT_DOUBLE_EQ(base.r, 0.25);

    RgbaColor c;
    RgbaSet(&c, 1.5, -0.2, 0.5, 1);
    unsigned char r, b;
    // A null pointer skips that channel. Out-of-range red 1.5 gives 255, and blue 0.5 × 255 =
    // 127.5 rounds up to 128.
    RgbGetBytes(&c, &r, nullptr, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(b, 128);
    RgbaClamp(&c);
    EXPECT_DOUBLE_EQ(c.g, 0);
    RgbaSetAlpha(&c, 0.25);
    EXPECT_DOUBLE_EQ(c.a, 0.25);
    EXPECT_DOUBLE_EQ(c.b, 0.5);

    const Vector2 flat { 3, -4 };
    EXPECT_DOUBLE_EQ(Vector2Length(&flat), 5);

    Vector3 v { 3, 0, 4 };
    EXPECT_DOUBLE_EQ(Vector3Length(&v), 5);
    Vector3Normalize(&v);
    EXPECT_DOUBLE_EQ(v.z, 0.8);
    Vector3 zero { 0, 0, 0 };
    // A vector of length 0 has no direction and stays as it is, with no division by its length.
    Vector3Normalize(&zero);
    EXPECT_EQ(zero.x, 0);

    // A point on the picture plane maps back to where it came from.
    const Vector3 viewpoint { 0.5, 0.5, 2 };
    Vector3 p { 0, 0, 0 };
    Vector2dTo3d(10, 20, 100, 50, 35, 40, &viewpoint, &p);
    double nx, ny;
    // The first four arguments and the viewpoint must be the same in both calls, or the point does
    // not come back to (35, 40).
    Vector3dTo2d(10, 20, 100, 50, &nx, &ny, &viewpoint, &p);
    EXPECT_NEAR(nx, 35, 1e-9);
    EXPECT_NEAR(ny, 40, 1e-9);
}

namespace {

// Nothing here deletes the returned image; each test hands it to PreviewCacheAdd. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
CDibImage* Made(int w, int h, int bits, bool alpha)
{
    auto* image = new CDibImage;
    EXPECT_TRUE(bits == 8 ? image->CreateGray8(w, h) : image->Create(w, h, bits));
    if (alpha)
        EXPECT_TRUE(image->CreateAlpha(200));
    return image;
}

} // namespace

TEST(PreviewCache, SizesReuseAndLimit)
{
    CDibImage owner;
    ASSERT_TRUE(owner.Create(4, 4, 24));
    EXPECT_EQ(PreviewCacheGet(&owner.previewCache, 10, 10), nullptr);
    ASSERT_TRUE(PreviewCacheAdd(&owner.previewCache, Made(5, 5, 24, false)));
    EXPECT_EQ(PreviewCacheGet(&owner.previewCache, 10, 10), nullptr) << "a 5 x 5 preview is not large enough";

    CDibImage* big = Made(40, 20, 24, true);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = big->GetPixelAddress(x, y);
            // Each pixel stores its own coordinates, x and y in the first two bytes and x + y in
            // alpha, so a reduced copy shows which source pixel it took.
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            big->alpha[y * 40 + x] = std::uint8_t(x + y);
        }
    ASSERT_TRUE(PreviewCacheAdd(&owner.previewCache, big));
    CDibImage* small = PreviewCacheGet(&owner.previewCache, 10, 5);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(PreviewCacheGet(&owner.previewCache, 10, 5), small) << "a cached size comes back as it is";
    // Going from 40 x 20 to 10 x 5 takes every fourth pixel, so (3, 2) comes from (12, 8) with
    // alpha 20. Averaging each block would give other values.
    EXPECT_EQ(small->GetPixelAddress(3, 2)[0], 12);
    EXPECT_EQ(small->GetPixelAddress(3, 2)[1], 8);
    EXPECT_EQ(small->GetAlpha(3, 2), 20);
    // The 5 x 5 and 40 x 20 previews plus the 10 x 5 one that the first successful get made and
    // stored.
    EXPECT_EQ(PreviewCacheCount(owner.previewCache), 3);

    // Six entries stay after an add; the seventh add drops the smallest area first.
    ASSERT_TRUE(PreviewCacheAdd(&owner.previewCache, Made(30, 30, 8, false)));
    ASSERT_TRUE(PreviewCacheAdd(&owner.previewCache, Made(3, 2, 8, false)));
    ASSERT_TRUE(PreviewCacheAdd(&owner.previewCache, Made(20, 20, 8, false)));
    EXPECT_EQ(PreviewCacheCount(owner.previewCache), 6);
    // Of the areas 25, 800, 50, 900, 6 and 400, the 3 x 2 entry is the smallest, so it makes room
    // for this one.
    ASSERT_TRUE(PreviewCacheAdd(&owner.previewCache, Made(12, 12, 8, false)));
    EXPECT_EQ(PreviewCacheCount(owner.previewCache), 6);
    CDibImage* grey = PreviewCacheGet(&owner.previewCache, 3, 2);
    ASSERT_NE(grey, nullptr) << "remade from a larger grey preview";
    EXPECT_EQ(grey->bitsPerPixel, 8);

    // Releasing the image's pixels frees its previews.
    owner.Release();
    EXPECT_EQ(owner.previewCache, nullptr);
}
