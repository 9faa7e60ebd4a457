// The engine library's only exported function.
#pragma once

#include "platform/memory.h"

#define TESS_ENGINE_EXPORT __attribute__((visibility("default")))

// Applies one effect, described by a parameter block in movable memory, to the photo the block
// carries; returns the result as a new packed DIB the caller owns, or null on failure.
extern "C" TESS_ENGINE_EXPORT platform::HGLOBAL Process(platform::HGLOBAL params);
