// The framing of framing_settings.h written as a libvips pipeline, the way a libvips user would
// write it: load, Lanczos fit, white border, a drop shadow blurred from an opaque rectangle onto
// grey, the framed photo laid over it, saved as a JPEG. Used in-process by bench_framing and as
// a whole process by frame_once_vips. libvips must have been started (VIPS_INIT).
#pragma once

#include "bench/framing_settings.h"

#include <vips/vips.h>

#include <algorithm>

namespace benchframing {

// 0 when `out` was written; else libvips' error buffer says why.
inline int FrameWithVips(const char* in, const char* out)
{
    VipsImage* base = vips_image_new();
    VipsImage** t = reinterpret_cast<VipsImage**>(vips_object_local_array(VIPS_OBJECT(base), 12));
    auto fail = [base] {
        g_object_unref(base);
        return -1;
    };
    t[0] = vips_image_new_from_file(in, "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!t[0])
        return fail();
    const double scale = std::min(double(kFitWidth) / t[0]->Xsize, double(kFitHeight) / t[0]->Ysize);
    if (vips_resize(t[0], &t[1], scale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr))
        return fail();
    const int framedWidth = t[1]->Xsize + 2 * kBorder;
    const int framedHeight = t[1]->Ysize + 2 * kBorder;
    const int canvasWidth = framedWidth + kShadowBlur + kShadowOffset;
    const int canvasHeight = framedHeight + kShadowBlur + kShadowOffset;
    VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
    const int bordered = vips_embed(t[1], &t[2], kBorder, kBorder, framedWidth, framedHeight, "extend",
        VIPS_EXTEND_BACKGROUND, "background", white, nullptr);
    vips_area_unref(VIPS_AREA(white));
    if (bordered)
        return fail();
    // The shadow's coverage: the frame's rectangle at the shadow's opacity, moved and blurred.
    const double coverage = 255.0 * kShadowOpacity / 100.0;
    if (vips_black(&t[3], framedWidth, framedHeight, nullptr) || vips_linear1(t[3], &t[4], 1.0, coverage, nullptr)
        || vips_cast_uchar(t[4], &t[5], nullptr)
        || vips_embed(t[5], &t[6], kShadowOffset, kShadowOffset, canvasWidth, canvasHeight, nullptr)
        || vips_gaussblur(t[6], &t[7], double(kShadowBlur), nullptr))
        return fail();
    // Black over grey by that coverage, in three bands, with the framed photo on top.
    if (vips_linear1(t[7], &t[8], -double(kBackgroundGrey) / 255.0, double(kBackgroundGrey), nullptr)
        || vips_cast_uchar(t[8], &t[9], nullptr))
        return fail();
    VipsImage* bands[3] = { t[9], t[9], t[9] };
    if (vips_bandjoin(bands, &t[10], 3, nullptr) || vips_insert(t[10], t[2], &t[11], 0, 0, nullptr)
        || vips_jpegsave(t[11], out, "Q", kQuality, nullptr))
        return fail();
    g_object_unref(base);
    return 0;
}

} // namespace benchframing
