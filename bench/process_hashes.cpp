// Prints a hash of the entry point's answer for each of ops 1-7 under 28 sets of values on 8
// photo sizes, one line a case, so that two builds can be compared with diff: a change meant to
// keep the bytes keeps every line. The clock is fixed, since op 1 seeds its roughening from it.
// Give an op number to print only that op's cases.
#include "bench_photo.h"

#include "engine/document/Process.h"
#include "platform/memory.h"
#include "platform/process_params.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// Found before the C library's by the engine's calls, as the executable's own symbols are.
extern "C" std::time_t time(std::time_t* out)
{
    if (out)
        *out = 1000000;
    return 1000000;
}

namespace {

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

struct Size {
    int width, height;
};
struct Values {
    int op, value1, value2, value3, value4;
};

const Size kSizes[] = { { 1, 1 }, { 3, 2 }, { 37, 23 }, { 200, 150 }, { 401, 299 }, { 2000, 40 }, { 45, 700 },
    { 1600, 1200 } };
// The style page's largest and common values, fuzziness 0, far pattern indices, shadows near and
// far, and the mat canvases: plain, patterned and over a background picture.
const Values kValues[] = { { 1, 100, 100, 0, 0 }, { 1, 16, 4, 0, 0 }, { 1, 5, 0, 0, 0 }, { 1, 40, 50, 0, 0 },
    { 2, 100, 0, 0, 0 }, { 2, 16, 0, 0, 0 }, { 2, 7, 3, 0, 0 }, { 2, 30, 10, 0, 0 }, { 2, 100, 5, 0, 0 },
    { 2, 1, 0, 0, 0 }, { 2, 60, 62, 0, 0 }, { 2, 250, 20, 0, 0 }, { 3, 100, 0, 0, 0 }, { 3, 16, 0, 0, 0 },
    { 3, 3, 0, 0, 0 }, { 4, 100, 0, 0, 0 }, { 4, 16, 0, 0, 0 }, { 4, 3, 0, 0, 0 }, { 5, 100, 0, 0, 0 },
    { 5, 7, 0, 0, 0 }, { 6, 500, 100, 20, 20 }, { 6, 8, 60, 8, 8 }, { 6, 30, 50, -5, 7 }, { 6, 0, 100, 0, 0 },
    { 7, 2, 50, 0, 0 }, { 7, 0, 100, 0, 0 }, { 7, 1, 0, 0, 0 }, { 7, 3, 100, 0, 0 } };

} // namespace

int main(int argc, char** argv)
{
    const int only = argc > 1 ? std::atoi(argv[1]) : 0;
    for (const Size& size : kSizes) {
        platform::HGLOBAL photo = benchphoto::MakePhoto(size.width, size.height);
        platform::HGLOBAL back = benchphoto::MakePhoto(size.width + 20, size.height + 14);
        for (const Values& v : kValues) {
            if (only && v.op != only)
                continue;
            platform::HGLOBAL params = platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT,
                sizeof(platform::ProcessParams));
            {
                platform::GlobalLockGuard lock(params);
                auto* p = static_cast<platform::ProcessParams*>(lock.data());
                *p = {};
                p->Op = v.op, p->Value1 = v.value1, p->Value2 = v.value2, p->Value3 = v.value3, p->Value4 = v.value4;
                p->Color = platform::RGB(200, 30, 40);
                p->BackColor = platform::RGB(240, 235, 220);
                // The mat canvas is larger than the photo.
                p->CanvasWidth = size.width + (v.op == platform::kProcessMatCanvas ? 20 : 0);
                p->CanvasHeight = size.height + (v.op == platform::kProcessMatCanvas ? 14 : 0);
                p->Image = benchphoto::CopyOf(photo);
                if (v.op == platform::kProcessMatCanvas && v.value1 == 1)
                    p->BackImage = benchphoto::CopyOf(back);
            }
            std::printf("%dx%d op%d %d,%d,%d,%d ", size.width, size.height, v.op, v.value1, v.value2, v.value3, v.value4);
            platform::HGLOBAL result = Process(params);
            if (!result) {
                std::printf("null\n");
            } else {
                platform::GlobalLockGuard lock(result);
                const std::size_t bytes = platform::GlobalSize(result);
                std::printf("%zu %016llx\n", bytes,
                    static_cast<unsigned long long>(fnv1a(static_cast<const std::uint8_t*>(lock.data()), bytes)));
            }
            platform::GlobalFree(result);
            platform::GlobalFree(params);
        }
        platform::GlobalFree(photo);
        platform::GlobalFree(back);
    }
}
