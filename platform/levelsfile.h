// The "[LEVEL]" text file both programs read and write: five channel lines of low input, high
// input, low output, high output and gamma, numbers in C notation whatever the user's locale.
#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr int kLevelsFileChannels = 5;

struct LevelsFileValues {
    int lowInput[kLevelsFileChannels] = { 0, 0, 0, 0, 0 };
    double gamma[kLevelsFileChannels] = { 1, 1, 1, 1, 1 };
    int highInput[kLevelsFileChannels] = { 255, 255, 255, 255, 255 };
    int lowOutput[kLevelsFileChannels] = { 0, 0, 0, 0, 0 };
    int highOutput[kLevelsFileChannels] = { 255, 255, 255, 255, 255 };
};

// "[LEVEL]\n" then one "%d %d %d %d %f\n" line a channel, with a '.' whatever the locale.
std::string LevelsFileText(const LevelsFileValues& values);
// Lines may end in "\n" or "\r\n". False, with `out` unchanged, for a text that is not a levels
// file: a wrong first line, a missing number, a level outside 0..255, a gamma that is not a
// finite positive number.
bool LevelsFileParse(std::string_view text, LevelsFileValues* out);

} // namespace platform
