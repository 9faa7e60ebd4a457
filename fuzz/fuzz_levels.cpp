// The levels file: the input is read as a ".lev" text into a levels state, whose tables and
// transfers are then built from whatever it accepted.
#include "app/document/Levels.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    app::LevelsState state;
    if (app::LevelsFileRead(std::string_view(reinterpret_cast<const char*>(data), size), &state)) {
        for (int n = 1; n <= 4; ++n)
            app::LevelsLutSetup(state.lut, state.values, n);
        app::LevelsRedraw(&state, app::kRedrawAll);
    }
    return 0;
}
