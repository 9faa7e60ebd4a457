// The pixel engine's row slices under ThreadSanitizer: picture-sized combinations, copies and
// alpha extractions split over threads, each thread writing its own rows with scratch rows of
// its own, and the blur's blocks of lines, each thread copying its lines' results over the
// alike lines next to them. The regions are plain buffers; the engine images are not built here.
#include "engine/pixel/blur_iir.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paint_funcs.h"

#include "engine/core/DibImage.h"

#include "pixel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using pixeltest::Planes;

// Buffers only: no region of this test is over an engine image.
bool engine::GetImagePlanes(const CDibImage*, ImagePlanes*)
{
    return false;
}

// The blur of engine images is built with the blur of planes but not called here.
bool engine::CDibImage::GetSelectionBounds(CImageDoc*, int*, int*, int*, int*) const
{
    return false;
}
void engine::CDibImage::InvalidateArea(int, int, int, int) { }

TEST(RowSlicesTsan, CombineCopyAndExtractInSlices)
{
    if (!pixeltest::SeveralProcessors())
        GTEST_SKIP() << "one processor: nothing runs side by side";
    const int w = 1000, h = 800;
    const int all[5] = { 1, 1, 1, 1, 1 };
    Planes lower = pixeltest::BusyPlanes(w, h, 3, true, 1), upper = pixeltest::BusyPlanes(w, h, 3, true, 2);
    Planes mask = pixeltest::BusyPlanes(w, h, 1, false, 3), grey(w, h, 1, false);
    Planes lowerAlone = lower, greyAlone = grey;
    auto work = [&](Planes& onto, Planes& alpha) {
        PixelRegion r1 = onto.region(), r2 = upper.region(), rm = mask.region(), rg = alpha.region();
        EXPECT_TRUE(CombineRegions(&r1, &r2, &r1, &rm, nullptr, 200, kPaintMultiply, all, kCombineAlphaAlpha));
        EXPECT_TRUE(CombineRegions(&r1, &r2, &r1, nullptr, nullptr, 255, kPaintNormal, all, kCombineAlphaAlpha));
        ExtractAlphaRegion(&r1, nullptr, &rg);
        CopyRegion(&r2, &r1);
    };
    work(lower, grey);
    pixeltest::OnOneProcessor([&] { work(lowerAlone, greyAlone); });
    EXPECT_TRUE(lower.color == lowerAlone.color && lower.alpha == lowerAlone.alpha);
    EXPECT_TRUE(grey.color == greyAlone.color);
}

TEST(RowSlicesTsan, BlurCopiesAlikeLinesInSlices)
{
    if (!pixeltest::SeveralProcessors())
        GTEST_SKIP() << "one processor: nothing runs side by side";
    // Busy lines, then runs of ten alike lines: columns for the blur down, rows for the blur
    // across, so that runs begin in one block of lines and go on past the next one's first line.
    const int w = 1000, h = 800;
    const auto key = [](int i) { return i < 100 ? i : 1000 + i / 10; };
    const auto noise = [](int a, int b, int c) {
        std::uint32_t v = std::uint32_t(a * 7919 + b * 104729 + c * 31337);
        v = (v ^ (v >> 7)) * 2654435761u;
        return std::uint8_t(v >> 24);
    };
    for (bool down : { true, false }) {
        Planes picture(w, h, 3, true);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int a = down ? key(x) : x, b = down ? y : key(y);
                for (int c = 0; c < 3; ++c)
                    picture.px(x, y)[c] = noise(a, b, c);
                picture.a(x, y) = noise(a, b, 3);
            }
        Planes alone = picture;
        auto blur = [down](Planes& p) {
            ImagePlanes planes;
            planes.topRow = p.color.data();
            planes.rowStep = std::ptrdiff_t(p.width) * 3;
            planes.width = p.width;
            planes.height = p.height;
            planes.bytes = 3;
            planes.alpha = p.alpha.data();
            EXPECT_TRUE(GaussianBlurPlanes(planes, 0, 0, p.width, p.height, down ? 0 : 12, down ? 12 : 0));
        };
        blur(picture);
        pixeltest::OnOneProcessor([&] { blur(alone); });
        EXPECT_TRUE(picture.color == alone.color && picture.alpha == alone.alpha) << down;
    }
}
