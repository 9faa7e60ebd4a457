// The engine's entry point. The effects arrive with the document subsystem; until then every
// call fails cleanly.
#include "engine/document/Process.h"

#include "engine/document/CEngineApp.h"

extern "C" TESS_ENGINE_EXPORT platform::HGLOBAL Process(platform::HGLOBAL /*params*/)
{
    // Without the main program's application object nobody has started the engine: the first
    // call starts it, without windows.
    if (!engine::TheEngineApp() && !engine::StartEngine())
        return nullptr;
    return nullptr;
}
