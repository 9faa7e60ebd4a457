// The two-pass quantizer lives in the platform layer, which the engine shares.
#pragma once

#include "platform/quantize.h"

namespace app {

using platform::LimitDitherError;
using platform::QuantizeTwoPass;

} // namespace app
