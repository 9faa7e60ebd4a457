// Reading the text of number edits: the leading number, and whether a whole text is a number.
#pragma once

#include <string>

namespace app {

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

} // namespace app
