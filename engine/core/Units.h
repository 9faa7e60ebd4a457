// Inches and centimetres as the engine converts between them.
#pragma once

namespace engine {

constexpr double kCmPerInch = 2.54;
// The double nearest to 1 / 2.54. Centimetres are always multiplied by it, never divided by
// 2.54, so the results match those the dialogs have always shown (2.54 cm at 72 dpi is 71
// pixels).
constexpr double kInchesPerCm = 0.39370078740157477;

} // namespace engine
