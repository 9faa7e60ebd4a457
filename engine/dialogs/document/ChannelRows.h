// The channels window's plain rules: the opacity a saved channel keeps against the percent its
// options dialog shows, the size of the row thumbnails, and which eyes a click leaves open.
#pragma once

#include <vector>

namespace engine {

// Rows 0 to 2 are the red, green and blue channels; the saved channels follow.
constexpr int kFirstSavedChannelRow = 3;

// A saved channel keeps its opacity as 0..255; the dialog shows it as 0..100 percent. Both are
// rounded to the nearest whole number, so 50 % is 128 and 255 shows as 100 %.
int ChannelOpacityFromPercent(int percent);
int ChannelPercentFromOpacity(int opacity);

// The box a document's thumbnail takes in its 32-pixel square: the larger side becomes 32 and
// the other follows, truncated, never below 1.
struct ChannelPreviewBox {
    int width = 1;
    int height = 1;
};
ChannelPreviewBox ChannelPreviewBoxOf(int width, int height);

// A Shift-click on a row's eye: the row alone stays shown, or, when no other row was shown,
// every row is shown again. Rows out of range change nothing.
std::vector<bool> SoloVisibility(const std::vector<bool>& shown, int row);

} // namespace engine
