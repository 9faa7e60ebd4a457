// The programs the main program carries inside itself and writes out beside a project's photos.
#pragma once

#include <span>

namespace app {

enum EmbeddedProgram { kEmbeddedPlayer = 0, kEmbeddedViewer = 1, kEmbeddedViewerSettings = 2 };

// The bytes of a program built into this one; empty when it is not built in.
std::span<const unsigned char> EmbeddedProgramBytes(int which);

} // namespace app
