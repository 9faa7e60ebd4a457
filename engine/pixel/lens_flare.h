// Lens flare: the glow, rings and reflections a camera lens throws when it looks into a bright light.
#pragma once

namespace engine {

class CDibImage;
class CImageDoc;

// One of the flare's reflections: its colour (components 0..1 in red, green, blue order), its size in
// pixels, its centre and its kind (1 disc, 2 flat disc, 3 ring-edged disc, 4 thin ring).
struct LensFlareReflection {
    float color[3];
    float size;
    int x;
    int y;
    int kind;
};

constexpr int kLensFlareReflections = 19;
// The reflections of the last run, set by LensFlareInitReflections.
extern LensFlareReflection LensFlareReflections[kLensFlareReflections];

// Draws the flare centred on (xs, ys), in image coordinates, into the part of the image under the
// document's selection bounds (the whole image without a selection). Alpha stays as it was. Records no
// undo step; a null image or one without pixels is left alone.
void LensFlare(CDibImage* image, CImageDoc* document, int xs, int ys);

// Places the reflections on the line from the flare's centre through the middle of a width x height
// image; matt is the scale of their sizes.
void LensFlareInitReflections(int xs, int ys, int width, int height, double matt);

// Raises each colour byte of one pixel (blue, green, red as stored; `bytes` of them) towards white by
// the element's component times strength; byte 2 is red, byte 1 green, every other byte blue.
void LensFlareBrighten(unsigned char* pixel, int bytes, float strength, float red, float green, float blue);

} // namespace engine
