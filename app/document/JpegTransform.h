// Lossless rotation and flipping of JPEG files: the DCT coefficients are rearranged, never
// decoded to pixels, so nothing is recompressed.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// Transform codes: 0 none, 1 flip horizontal, 2 flip vertical, 3 transpose, 4 transverse,
// 5 rotate 90 degrees clockwise, 6 rotate 180, 7 rotate 270.
enum JpegTransformCode : int {
    kJpegTransformNone = 0,
    kJpegFlipHorizontal = 1,
    kJpegFlipVertical = 2,
    kJpegTranspose = 3,
    kJpegTransverse = 4,
    kJpegRotate90 = 5,
    kJpegRotate180 = 6,
    kJpegRotate270 = 7,
};

// The transform that shows a picture of this Exif orientation (1 to 8) upright; none for others.
int UprightTransform(int orientation);
// The one transform that does `first` and then `second`.
int ComposeJpegTransforms(int first, int second);

// Coding options: 0 the default Huffman tables, 2 arithmetic coding, any other optimised
// Huffman tables.
constexpr int kJpegCodingArithmetic = 2;

// Transforms the source JPEG into the destination; 1 on success, 0 on failure. The crop values
// are accepted but never crop. No marker of the source is copied. The destination is written
// whole or not at all: on failure an existing destination is unchanged and no new file is left.
// With keepFileTime the destination gets the source's access and modification times.
int JpegTransformFile(const std::string& source, const std::string& destination, std::uint32_t cropX,
    std::uint32_t cropY, std::uint32_t cropWidth, std::uint32_t cropHeight, int transform, bool trim, int codingOption,
    int copyOption, bool ignoreWarnings, bool keepFileTime, bool progressive, bool forceGrayscale);

} // namespace app
