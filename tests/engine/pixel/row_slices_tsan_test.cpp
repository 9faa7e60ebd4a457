// The pixel engine's row slices under ThreadSanitizer: picture-sized combinations, copies and
// alpha extractions split over threads, each thread writing its own rows with scratch rows of
// its own. The regions are plain buffers; the engine images are not built here.
#include "engine/pixel/combine.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paint_funcs.h"

#include "pixel_test_util.h"

#include <gtest/gtest.h>

using namespace engine;
using pixeltest::Planes;

// Buffers only: no region of this test is over an engine image.
bool engine::GetImagePlanes(const CDibImage*, ImagePlanes*)
{
    return false;
}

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
