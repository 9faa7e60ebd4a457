// The engine's small services.
#include "engine/core/Utilities.h"

#include "engine/res/strings.h"

#include <cstring>

namespace engine {

const char* LoadResText(unsigned id)
{
    static char buffer[1000];
    std::string text = EngineStringTable().Get(id);
    std::size_t n = std::min<std::size_t>(text.size(), sizeof buffer - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

std::string LoadResCString(unsigned id) { return EngineStringTable().Get(id); }

} // namespace engine
