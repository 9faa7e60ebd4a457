// The curves file: the input read as a "[CURVE]" text; what it accepted must plot, build its
// table and write back to a text that reads the same.
#include "engine/pixel/curves.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    engine::CurvesState state;
    engine::CurvesStateInit(&state);
    if (!engine::CurvesReadFile(std::string_view(reinterpret_cast<const char*>(data), size), &state))
        return 0;
    engine::LookupTable lut;
    for (int n = 1; n <= 4; ++n)
        engine::CurvesLutSetup(&lut, &state, n);
    engine::TempBufRelease(lut.tables);
    engine::CurvesState again;
    engine::CurvesStateInit(&again);
    if (!engine::CurvesReadFile(engine::CurvesWriteFile(&state), &again)
        || std::memcmp(again.points, state.points, sizeof state.points) != 0)
        __builtin_trap();
    return 0;
}
