// The text panel's numbers: font sizes in twentieths of a point (twips) as the size list shows and
// reads them, and the font record's fields the panel sets.
#pragma once

#include "engine/core/TextEngine.h"

#include <array>
#include <string>

namespace engine {

// The sizes a scalable face lists, in points.
constexpr std::array<int, 16> kStandardFontSizes = { 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72 };
constexpr int kSmallestTwipSize = 20;
constexpr int kLargestTwipSize = 32760;

// Half points rounded: an even count "10", an odd one "10.5"; empty for a negative size.
std::string TwipsToPointString(long twips);
// The size typed or chosen: -1 for an empty text, -2 for one that is not a number alone (or a
// number too large to be a size), 0 for a negative number, else the points x 20 truncated.
int ParseTwipSize(const std::string& text);
// Unreadable, under one point or above the largest size.
bool IsInvalidTwipSize(int twips);
// The font record's height for a size: -twips / 20 truncated toward zero.
std::int32_t FontHeightFromTwips(int twips);

// The face name into the record; at most 31 characters, so the terminator always stays.
void SetFaceName(LogFont& font, const std::string& face);
// Style index: 0 regular, 1 bold, 2 italic, 3 bold italic.
void ApplyFontStyle(LogFont& font, int style);
int FontStyleOf(const LogFont& font);
// Escapement and orientation from an angle in degrees; false (nothing set) for an angle that is
// not a number or whose tenths do not fit the record.
bool SetFontAngle(LogFont& font, double degrees);

} // namespace engine
