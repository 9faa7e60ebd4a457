// The registered messages of the percentage bar, numbered once at start-up.
#include "app/shell/messages.h"

namespace app {

const UINT PERCENTAGE_CHANGED = platform::RegisterWindowMessage("PERCENTAGE_CHANGED");
const UINT PERCENTAGE_DROP = platform::RegisterWindowMessage("PERCENTAGE_DROP");

} // namespace app
