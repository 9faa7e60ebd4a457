// The engine's small services: string table, text, paths and file names, folders, shortcuts,
// start at logon, shell opening, registry stand-ins and memory helpers.
#pragma once

#include <string>

namespace engine {

// The string resource, in a shared buffer of 1000 characters that the next call overwrites.
const char* LoadResText(unsigned id);
std::string LoadResCString(unsigned id);

} // namespace engine
