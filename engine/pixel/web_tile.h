// Web tile: blends each half of the selection rectangle with the diagonally opposite half, so that
// copies of the rectangle laid side by side meet without a visible seam.
#pragma once

namespace engine {

class CDibImage;
class CImageDoc;

// Makes the image's part under the document's selection bounds (the whole image without a selection)
// tile seamlessly, as one undo step "Tile". A null image, one without pixels or an empty rectangle is
// left alone; a rectangle with a side below 4 has no room to fade toward its edges and keeps its pixels.
void MakeWebTile(CDibImage* image, CImageDoc* document);

// The share of value v that pixel (x, y) of a width x height rectangle keeps at its own place; the rest
// of the value goes to the diagonally opposite pixel.
int WebTileWeight(int width, int height, int x, int y, int value);

} // namespace engine
