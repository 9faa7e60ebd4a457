// Profile values read defensively: text where a number belongs gives the default, and each
// kind of value has its own rule for numbers out of range. Never fails.
#pragma once

#include "platform/gdi.h"

#include <string>

namespace engine {

// On or off: any number but 0 switches on.
int ReadProfileSwitch(const std::string& section, const std::string& key, int fallback);
// One of 0 to last; anything else gives the default.
int ReadProfileChoice(const std::string& section, const std::string& key, int fallback, int last);
// Sizes and counts: below the least sensible value the default, above the largest the largest.
int ReadProfileSize(const std::string& section, const std::string& key, int fallback, int least, int largest);
// A colour 0x00BBGGRR; values with bits above it give the default.
platform::COLORREF ReadProfileColor(const std::string& section, const std::string& key, platform::COLORREF fallback);
// A number written as text in the C locale's form, limited like a size.
double ReadProfileReal(const std::string& section, const std::string& key, double fallback, double least, double largest);

} // namespace engine
