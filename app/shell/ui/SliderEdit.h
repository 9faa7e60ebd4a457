// The slider edit under the names the main program's pages use.
#pragma once

#include "platform/ui/slideredit.h"

namespace app {

using platform::UM_SLIDER_CLOSED;
using platform::UM_SLIDER_MOVED;
using platform::wcSliderButton;
using platform::wcSliderPopup;

} // namespace app
