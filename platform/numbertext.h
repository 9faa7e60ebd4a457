// Reading the text of number edits: the leading number, and whether a whole text is a number.
#pragma once

#include <string>

namespace platform {

// Results of checking an edit's text.
enum NumberTextCheck : int {
    kNumberValid = 0,
    kNumberOutOfRange = 1,
    kNumberNotANumber = 2,
    kNumberLoneSign = 3, // "+" or "-" alone: allowed while typing
};

// The number at the start of the text after blanks, as far as it reads as a decimal integer;
// 0 when there is none. A number beyond the range of int gives the nearest int.
int ReadLeadingInt(const std::string& text);

// The whole text must be one decimal integer, blanks allowed before and after it.
NumberTextCheck CheckIntegerText(const std::string& text, long minimum, long maximum);

// The whole text must be one finite single-precision number in C notation (a '.' as the
// decimal point whatever the user's locale), blanks allowed before and after it.
NumberTextCheck CheckFloatText(const std::string& text, float minimum, float maximum);
// The number a checked text holds; 0 when it holds none.
float ReadFloatText(const std::string& text);
// Characters after the '.' of the value written in the %G manner (six significant digits);
// 0 when that text has no '.'.
int GDecimals(float value);
// The value with that many digits after the '.' (printf's "%.*f"), in C notation whatever the
// user's locale: the one form in which numbers are written to files and the profile.
std::string FormatFixed(double value, int decimals);
// The same, left-aligned in a field of at least `width` characters (printf's "%-*.*f").
std::string FormatFixedField(double value, int decimals, int width);

} // namespace platform
