// Reading JPEG 2000 files: a 204-byte codestream that claims 16384 x 16384 pixels, beside a real
// 2048 x 2048 flat-colour file of 9 KB. The peak resident memory of the process so far is given
// with each, so run one benchmark at a time (--benchmark_filter) to see its own peak.
#include "app/imagefiles/Jpeg2000File.h"

#include "platform/memory.h"

#include <benchmark/benchmark.h>

#include <string>

#include <sys/resource.h>

namespace {

double PeakResidentMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void ReadOne(benchmark::State& state, const std::string& name, bool expectPicture)
{
    const std::string path = std::string(TESS_TEST_DATA) + "/jpeg2000/" + name;
    for (auto _ : state) {
        platform::HGLOBAL dib = app::ReadJpeg2000File(path);
        if ((dib != nullptr) != expectPicture)
            state.SkipWithError(expectPicture ? "the picture did not load" : "the lying file loaded");
        platform::GlobalFree(dib);
    }
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}

void BM_ReadJpeg2000SizeLie(benchmark::State& state)
{
    ReadOne(state, "crashers/size_lie_16384.j2k", false);
}
BENCHMARK(BM_ReadJpeg2000SizeLie)->Unit(benchmark::kMillisecond);

void BM_ReadJpeg2000FlatColour(benchmark::State& state)
{
    ReadOne(state, "flat.jp2", true);
}
BENCHMARK(BM_ReadJpeg2000FlatColour)->Unit(benchmark::kMillisecond);

} // namespace
