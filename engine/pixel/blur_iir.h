// The recursive Gaussian blur of layer images (a fourth-order IIR filter whose cost does not grow with the
// radius) and the bilinear sampling of four colours.
#pragma once

#include "engine/pixel/geometry.h"
#include "engine/pixel/regions.h"

namespace engine {

class CDibImage;
class CImageDoc;

// The sigma of the Gaussian that falls to 1/255 of its peak at the given distance.
double GaussianSigmaForRadius(double radius);

// The recursion's coefficients for one sigma, each array of five indexed 0..4: causal and anti-causal
// numerators, the denominators (equal for both directions) and the terms that start each direction from
// its line's end value.
void FindIirConstants(
    double n_p[5], double n_m[5], double d_p[5], double d_m[5], double bd_p[5], double bd_m[5], double sigma);

// Blurs the image inside its selection bounds in the document (the whole image without a document or
// selection): first along the columns, then along the rows. A direction whose radius is below 1 is left
// alone. Colours are blurred premultiplied by their alpha when the image has an alpha plane. Works on 8-
// and 24-bit images; false (image unchanged) when work memory cannot be had, true otherwise.
bool GaussianBlurIIR(CImageDoc* document, CDibImage* image, double horizontalRadius, double verticalRadius);

// The blur of GaussianBlurIIR over the planes' pixels in columns [x1, x2) of rows [y1, y2), alpha
// premultiplied when the planes have an alpha plane; false (pixels unchanged) without work memory.
bool GaussianBlurPlanes(
    ImagePlanes planes, int x1, int y1, int x2, int y2, double horizontalRadius, double verticalRadius);

// Bilinear mix of the corners top left, top right, bottom left, bottom right at the fractions of x and y;
// colours are weighted by their alpha, and are 0 where the mixed alpha is 0.
RgbaColor BilinearRgba(double x, double y, const RgbaColor colours[4]);

} // namespace engine
