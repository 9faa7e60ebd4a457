// The orientation a camera records in a JPEG's Exif segment (how the stored picture has to be
// turned and mirrored to show upright), and the resolution it records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Orientation values 1 to 8 as the Exif standard numbers them: 1 stored upright, 2 mirrored,
// 3 upside down, 4 upside down and mirrored, 5 to 8 lying on their side (6: the top of the
// picture is at the stored picture's right).
constexpr int kOrientationUpright = 1;
constexpr int kOrientationCount = 8;

// The Orientation tag (274) of the first directory of an APP1 segment's payload ("Exif", two
// NULs, then the TIFF structure in either byte order). 1 when the payload is no Exif segment,
// carries no such tag, or names a value outside 1 to 8; every offset is checked against the size.
int ExifOrientation(const std::uint8_t* payload, std::size_t size);

// The XResolution and YResolution of the first directory in dots per inch, by its
// ResolutionUnit (2 inches, also without the tag; 3 centimetres). False when the payload is no
// Exif segment, either value is missing or not above 0, or the unit is another.
bool ExifDotsPerInch(const std::uint8_t* payload, std::size_t size, double& x, double& y);

// Whether a picture of this orientation has its width and height exchanged when shown upright.
constexpr bool OrientationSwapsAxes(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

} // namespace platform
