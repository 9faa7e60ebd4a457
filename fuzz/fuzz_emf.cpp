// Enhanced metafile files drawn by the renderer both programs share, with their size read from
// the header first.
#include "FuzzInput.h"

#include "platform/memory.h"
#include "platform/ui/metafilerender.h"

#include <QGuiApplication>

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The SVG renderer wants a GUI application for its fonts; one for the whole run.
    static int argc = 1;
    static char name[] = "fuzz_emf";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QGuiApplication(argc, argv);
    }();
    (void)application;
    platform::EnhMetafileSize(std::span<const std::uint8_t>(data, size));
    if (platform::HGLOBAL dib = platform::ReadEnhMetafileFile(fuzz::InputPath(data, size)))
        platform::GlobalFree(dib);
    return 0;
}
