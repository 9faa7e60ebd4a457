// Compositing one pixel region over another in one of 19 blend modes, with opacity, an optional
// mask, per-channel write flags and the alpha planes of both sources. Integer arithmetic on
// 8-bit samples throughout, except the alpha-weighted mix of colours.
#pragma once

#include <cstdint>

namespace app {

class CDibImage;
class ImageDocument;
struct PixelRegion;

enum PaintMode : int {
    kModeNormal = 0,
    kModeDissolve = 1,
    kModeBehind = 2,
    kModeMultiply = 3,
    kModeScreen = 4,
    kModeOverlay = 5,
    kModeDifference = 6,
    kModeAddition = 7,
    kModeSubtraction = 8,
    kModeDarkenOnly = 9,
    kModeLightenOnly = 10,
    kModeHue = 11,
    kModeSaturation = 12,
    kModeColor = 13,
    kModeValue = 14,
    kModeDivide = 15,
    kModeErase = 16,
    kModeReplace = 17,
    kModeAntiErase = 18,
};
constexpr int kPaintModeCount = 19;

// The modes' names as the program keeps them, by code.
extern const char* const kPaintModeNames[kPaintModeCount];

// What the combination stage does, by the kinds of bottom and layer.
enum CombineKind : int {
    kIndexedIndexed = 0,
    kIndexedIndexedAlpha = 1,
    kIndexedAlphaIndexedAlpha = 2,
    kColorAlphaIndexedAlpha = 3,
    kChannelMask = 4,
    kChannelSelection = 5,
    kColorColor = 6,
    kColorColorAlpha = 7,
    kColorAlphaColor = 8,
    kColorAlphaColorAlpha = 9,
    kBehindColor = 20,
    kBehindIndexed = 21,
    kReplaceColor = 22,
    kReplaceIndexed = 23,
    kEraseColor = 24,
    kEraseIndexed = 25,
    kAntiEraseColor = 26,
    kAntiEraseIndexed = 27,
    kNoCombination = 28,
};

// The combination for a bottom of a layer kind (0 RGB, 1 RGB with alpha, 2 grey, 3 grey with
// alpha, 4 indexed, 5 indexed with alpha) and a layer of 1 to 4 bytes a pixel, alpha included;
// -1 when the pair cannot be composited.
int CombineKindFor(int bottomType, int layerBytes);

// a * b / 255 and a * b * d / 65025, rounded.
int BlendMul(int a, int b);
int BlendMul3(int a, int b, int d);

// Composites the layer region over the bottom region into the destination region (the bottom's
// size), row by row. `affect` holds the write flags of colour bytes 0..2 and, at the colour byte
// count, of the alpha. Combinations this program never asks for (3 to 5, 20, 21, 23, 25, 27)
// write nothing. Rows of any width are composited.
void CompositeLayerRegion(const PixelRegion* bottom, const PixelRegion* layer, PixelRegion* destination,
    const PixelRegion* mask, const void* extra, int opacity, int mode, const int affect[4], int kind);

// Composites the region onto the picture at (x, y), clipped to it, through the document's
// channel flags (all channels without a document) and, when given, through the 8-bit mask
// region, which lies over the layer's rectangle. Pictures of other than 8 or 24 bits, and
// layers the picture's kind cannot take, are left alone.
void CompositeLayerOnImage(CDibImage& image, ImageDocument* document, const PixelRegion* layer, int opacity,
    int mode, int x, int y, const PixelRegion* mask = nullptr);

// The document's four channel write flags.
void GetActiveChannels(const ImageDocument* document, int flags[4]);

} // namespace app
