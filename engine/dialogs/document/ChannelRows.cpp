// The channels window's plain rules.
#include "engine/dialogs/document/ChannelRows.h"

#include <algorithm>
#include <cstddef>

namespace engine {

namespace {

constexpr int kThumbSide = 32;

} // namespace

int ChannelOpacityFromPercent(int percent)
{
    // Whole numbers throughout: percent x 2.55 in floating point gives 127.4999... for 50.
    const int clamped = std::clamp(percent, 0, 100);
    return (clamped * 255 + 50) / 100;
}

int ChannelPercentFromOpacity(int opacity)
{
    const int clamped = std::clamp(opacity, 0, 255);
    return (clamped * 100 + 127) / 255;
}

ChannelPreviewBox ChannelPreviewBoxOf(int width, int height)
{
    ChannelPreviewBox box;
    const int larger = std::max(width, height);
    if (larger <= 0)
        return box;
    // In whole numbers, so that a side that fills the box exactly is never one pixel short.
    box.width = std::max(1, static_cast<int>(static_cast<long long>(width) * kThumbSide / larger));
    box.height = std::max(1, static_cast<int>(static_cast<long long>(height) * kThumbSide / larger));
    return box;
}

std::vector<bool> SoloVisibility(const std::vector<bool>& shown, int row)
{
    std::vector<bool> result = shown;
    if (row < 0 || static_cast<std::size_t>(row) >= shown.size())
        return result;
    bool othersShown = false;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (static_cast<int>(i) != row && shown[i])
            othersShown = true;
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<int>(i) == row || !othersShown;
    return result;
}

} // namespace engine
