// Project and style files.
#include "app/wizard/ProjectFileFormat.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    app::ProjectSettings project {};
    app::DecodeProjectFile(bytes, project, false);
    app::ProjectSettings style {};
    app::DecodeProjectFile(bytes, style, true);
    return 0;
}
