// Gives the path code the documents' path, canvas size and selection.
#pragma once

namespace engine {

void InstallPathServices();

} // namespace engine
