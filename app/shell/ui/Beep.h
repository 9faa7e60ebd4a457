// The warning sound under the names the main program's windows use.
#pragma once

#include "platform/ui/beep.h"

namespace app {

using platform::MessageBeep;
using platform::SetBeepHandler;

} // namespace app
