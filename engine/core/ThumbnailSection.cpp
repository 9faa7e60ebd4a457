// The lock shared by the raw decoder's embedded thumbnails and the browser's thumbnail workers.
#include "engine/core/Services.h"

namespace engine {

platform::CriticalSection& ThumbnailCriticalSection()
{
    // Never destroyed: a raw decode or a thumbnail worker may still take it while the process ends.
    static auto* section = new platform::CriticalSection;
    return *section;
}

} // namespace engine
