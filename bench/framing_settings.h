// The framing the framing benchmarks time, in one place for ours and the libvips pipeline, in
// process and as one-shot programs: a photo fitted into 1600 x 1200, a 20-pixel white border and a drop shadow
// (blur 10 moved by 15, 15, 60 % black on ImageMagick's grey), saved as a JPEG of quality 85.
#pragma once

namespace benchframing {

constexpr int kFitWidth = 1600;
constexpr int kFitHeight = 1200;
constexpr int kBorder = 20;
constexpr int kShadowBlur = 10;
constexpr int kShadowOffset = 15;
constexpr int kShadowOpacity = 60;
constexpr int kBackgroundGrey = 0xBE;
constexpr int kQuality = 85;

} // namespace benchframing
