// The end of one libvips peer call in a benchmark: the result is written out to fresh memory, as
// ours writes its picture, and both images are released; a failure stops the benchmark.
#pragma once

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstddef>

namespace benchvips {

inline bool FinishVipsCall(benchmark::State& state, VipsImage* in, VipsImage* out, int result)
{
    if (result) {
        state.SkipWithError(vips_error_buffer());
        g_object_unref(in);
        return false;
    }
    std::size_t size = 0;
    void* pixels = vips_image_write_to_memory(out, &size);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_object_unref(out);
    g_object_unref(in);
    return true;
}

} // namespace benchvips
