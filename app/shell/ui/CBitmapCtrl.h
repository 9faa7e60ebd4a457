// The picture view under the name the main program's pages use.
#pragma once

#include "platform/ui/bitmapctrl.h"

namespace app {

using platform::CBitmapCtrl;

} // namespace app
