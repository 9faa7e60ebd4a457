// The slideshow player, the 3D viewer and the viewer's default settings, assembled into the main
// program from the files the build made (the build passes their paths; without them, as in the
// fuzzing build, nothing is built in).
#include "app/res/EmbeddedPrograms.h"

#ifdef TESS_EMBEDDED_PLAYER_FILE

// Each file becomes a read-only block between two hidden symbols; the assembler reads the file,
// so the build must recompile this source whenever a program is rebuilt.
#define TESS_EMBED_FILE(symbol, file)                                                                                  \
    __asm__(".pushsection .rodata." #symbol ", \"a\", @progbits\n"                                                     \
            ".balign 16\n"                                                                                             \
            ".global " #symbol "_begin\n"                                                                              \
            ".hidden " #symbol "_begin\n" #symbol "_begin:\n"                                                          \
            ".incbin \"" file "\"\n"                                                                                   \
            ".global " #symbol "_end\n"                                                                                \
            ".hidden " #symbol "_end\n" #symbol "_end:\n"                                                              \
            ".popsection\n")

TESS_EMBED_FILE(tess_embedded_player, TESS_EMBEDDED_PLAYER_FILE);
TESS_EMBED_FILE(tess_embedded_viewer, TESS_EMBEDDED_VIEWER_FILE);
TESS_EMBED_FILE(tess_embedded_viewer_settings, TESS_EMBEDDED_VIEWER_SETTINGS_FILE);

extern "C" {
extern const unsigned char tess_embedded_player_begin[];
extern const unsigned char tess_embedded_player_end[];
extern const unsigned char tess_embedded_viewer_begin[];
extern const unsigned char tess_embedded_viewer_end[];
extern const unsigned char tess_embedded_viewer_settings_begin[];
extern const unsigned char tess_embedded_viewer_settings_end[];
}

namespace app {

std::span<const unsigned char> EmbeddedProgramBytes(int which)
{
    switch (which) {
    case kEmbeddedPlayer:
        return { tess_embedded_player_begin, tess_embedded_player_end };
    case kEmbeddedViewer:
        return { tess_embedded_viewer_begin, tess_embedded_viewer_end };
    case kEmbeddedViewerSettings:
        return { tess_embedded_viewer_settings_begin, tess_embedded_viewer_settings_end };
    default:
        return {};
    }
}

} // namespace app

#else

namespace app {

std::span<const unsigned char> EmbeddedProgramBytes(int)
{
    return {};
}

} // namespace app

#endif
