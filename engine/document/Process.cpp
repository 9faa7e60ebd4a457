// The engine's entry point. The effects arrive with the document subsystem; until then every
// call fails cleanly.
#include "engine/document/Process.h"

extern "C" TESS_ENGINE_EXPORT platform::HGLOBAL Process(platform::HGLOBAL /*params*/)
{
    return nullptr;
}
