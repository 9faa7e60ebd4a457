// The engine's image object: one packed DIB, its palette, an optional 8-bit alpha buffer and
// the attributes that tie it to a layer, a channel or a document.
#pragma once

#include "engine/core/Dib.h"
#include "platform/archive.h"
#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstdint>
#include <string>
#include <functional>

namespace platform {
class MessageTarget;
}

namespace engine {

using platform::POINT;
using platform::RECT;

class CSprite;
class CChannel;
class CImageDoc;
class CDibImage;

// The widest and tallest canvas or layer the engine makes or reads.
constexpr int kLargestCanvasSide = 65535;

// One step of an image's undo history: the image, the saved state, the rectangle (empty for
// the whole image) and whether pixels were kept.
struct DibUndoRecord {
    CDibImage* image = nullptr;
    CDibImage* saved = nullptr;
    RECT rect {};
    bool keepPixels = false;
};

// Computes the new colour of one position from a source image and its locked bits.
class PixelFunctor {
public:
    virtual ~PixelFunctor() = default;
    virtual COLORREF operator()(const CDibImage& source, std::uint8_t* bits, int x, int y) const = 0;
};

// Weights are listed column by column: weight k*c + r belongs to column offset c - k/2 and
// row offset r - k/2.
class Kernel3x3Functor : public PixelFunctor {
public:
    Kernel3x3Functor(const int (&weights)[9], int divisor, int bias);
    // Keeps the pixel's own colour where a neighbour lies outside; the divisor is not applied.
    COLORREF operator()(const CDibImage& source, std::uint8_t* bits, int x, int y) const override;

private:
    int weights_[9];
    int divisor_;
    int bias_;
};

class Kernel7x7Functor : public PixelFunctor {
public:
    Kernel7x7Functor(const int (&weights)[49], int divisor, int bias);
    COLORREF operator()(const CDibImage& source, std::uint8_t* bits, int x, int y) const override;

private:
    int weights_[49];
    int divisor_;
    int bias_;
};

// The average of the 3x3 neighbours that lie inside the image.
class Mean3x3Functor : public PixelFunctor {
public:
    COLORREF operator()(const CDibImage& source, std::uint8_t* bits, int x, int y) const override;
};

// One noisy channel value 0..255; kind 2 is Gaussian, 5 Poisson.
int NoiseValue(int value, int kind);

// The frame request: margins, the new size and the two bevel widths.
struct FrameSpec {
    std::int32_t left;
    std::int32_t top;
    std::int32_t newWidth;
    std::int32_t newHeight;
    std::int32_t innerBevel;
    std::int32_t outerBevel;
};

// A trimming request: a rectangle (width, height at left, top), or with a zero size automatic
// trimming that keeps left and top as margins around the content.
struct TrimSpec {
    std::int32_t width;
    std::int32_t height;
    std::int32_t left;
    std::int32_t top;
};

// Sides that Trim may cut; a side whose bit is clear is kept.
enum TrimSides : int { kTrimBottom = 1, kTrimTop = 2, kTrimLeft = 4, kTrimRight = 8 };

class CDibImage : public platform::CObject {
    TESS_DECLARE_SERIAL(CDibImage)
public:
    CDibImage();
    CDibImage(const CDibImage& other, bool copyPixels);
    ~CDibImage() override;
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    void CopyFrom(const CDibImage& other);
    void Release();
    int Attach(HGLOBAL dib, HPALETTE palette = nullptr);
    HGLOBAL Detach();
    void ReplaceDibHandle(HGLOBAL dib);
    int Create(int width, int height, int bitsPerPixel, HPALETTE palette = nullptr);
    int CreateGray8(int width, int height);
    static int GetColorCount(int bitsPerPixel);
    int GetBitCount() const;

    void Serialize(platform::CArchive& ar) override;

    // Pixel access; bits is the locked pixel area, or null to lock the DIB here.
    std::uint8_t* GetPixelAddress(int x, int y, std::uint8_t* bits = nullptr) const;
    std::uint8_t* GetRowPixelAddress(int x, std::uint8_t* rowBits) const;
    bool GetPixel(int x, int y, COLORREF* value, std::uint8_t* bits = nullptr) const;
    long GetPixelValue(int x, int y, std::uint8_t* bits = nullptr) const;
    void SetPixel(int x, int y, COLORREF value, std::uint8_t* bits = nullptr);
    void SetRowPixel(int x, COLORREF value, std::uint8_t* rowBits);
    bool GetPixelRGB(int x, int y, COLORREF* colour, std::uint8_t* bits = nullptr) const;
    bool SetPixelRGB(int x, int y, COLORREF colour, std::uint8_t* bits = nullptr);
    void GetPixelTriple(int x, int y, std::uint8_t out[3], std::uint8_t* bits = nullptr) const;

    // Alpha.
    std::uint8_t GetAlpha(int x, int y) const;
    void SetAlpha(int x, int y, std::uint8_t value);
    bool CreateAlpha(std::uint8_t fill);
    void FreeAlpha();
    void CopyAlphaTo(CDibImage& target, const RECT* rect, const POINT* point) const;
    void MakeColorTransparent(std::uint8_t alphaValue, COLORREF colour, int tolerance);
    long SetAlphaForValue(std::uint8_t alphaValue, COLORREF value);
    void ClearAlphaBelow(std::uint8_t threshold);

    // Whole-image operations.
    void FillColor(COLORREF value);
    void FillCheckerboard();
    // test receives the source point and answers whether to draw it.
    using PixelTest = std::function<bool(int x, int y)>;
    void CompositeOnto(CDibImage& target, int destX, int destY, int width, int height, int srcX, int srcY,
        const CDibImage* background = nullptr, const PixelTest& test = {}) const;
    int CopyRect(CDibImage& target, const RECT* rect, bool blendOverWhite) const;
    int PasteRect(const CDibImage& source, const RECT& rect);
    HGLOBAL CreateTrueColorDib();
    int ConvertTo24Bit();
    // The flips work in place on the rectangle (null: the whole image); false when there are no
    // pixels to reach.
    bool FlipVertical(const RECT* rect = nullptr);
    bool FlipHorizontal(const RECT* rect = nullptr);
    // A new image turned clockwise (width and height swapped); null without reachable pixels.
    CDibImage* Rotate90() const;
    // Turns this image clockwise, keeping its attributes; false (the image unchanged) without
    // reachable pixels or memory for the turned copy.
    bool Rotate90InPlace();

    // Pixel filters: 1 on success, 0 on failure. A progress target gets the progress bar's
    // range and position messages, synchronously.
    using Progress = platform::MessageTarget*;
    int GrayScale(Progress progress = nullptr);
    int Invert(Progress progress = nullptr, int greyOnly = 0);
    int ThresholdFilter(double level, Progress progress = nullptr);
    int Solarize(double percent, Progress progress = nullptr);
    int AutoContrast(Progress progress = nullptr);
    int Equalize();
    int AddNoise(int amount, int kind, Progress progress = nullptr);
    int EnhanceVerticalEdges();
    int EnhanceHorizontalEdges();
    int Blur();
    int MeanFilter();
    int ApplyPixelFunctor(const PixelFunctor& functor);
    int Convolve(int size, const double* kernel, Progress progress = nullptr);
    int Sharpen(int size, Progress progress = nullptr);
    int Soften(int size, Progress progress = nullptr, int extraPasses = 0);
    int Emboss(int size, Progress progress = nullptr);
    int DetectEdges(int size, Progress progress = nullptr);
    int GaussianKernelBlur(double radius, double sigma, Progress progress = nullptr);
    int CombineWith(const char* parameters, int mode, CDibImage* other, Progress progress = nullptr);
    int UnsharpMask(double radius, double sigma, double amount, double threshold, Progress progress = nullptr);
    int CharcoalPaint(int size, Progress progress = nullptr);

    // Neighbourhood filters.
    int Despeckle();
    int ReduceNoise();
    int Smooth(unsigned n, Progress progress = nullptr);
    int MedianFilter(unsigned n, Progress progress = nullptr);
    int OilPaint(int radius, Progress progress = nullptr);
    int Emboss3D(int keepColour, double direction, double elevation, double depth, Progress progress = nullptr);

    // Distortion and motion filters. Samples read pixels bilinearly with a half-pixel shift;
    // fill (blue, green, red) stands for positions outside.
    void SampleBilinear(double x, double y, const std::uint8_t fill[3], std::uint8_t out[3], std::uint8_t* bits = nullptr) const;
    int SampleAlphaBilinear(double x, double y, int fill) const;
    int Twirl(double angle, COLORREF fill, Progress progress = nullptr);
    int Wave(double amplitude, double waveLength, COLORREF fill, Progress progress = nullptr);
    int Pinch(double factor, COLORREF fill, Progress progress = nullptr);
    int Watercolor(unsigned size, Progress progress = nullptr);
    int MotionBlurLinear(int angle, int distance, int reserved);
    int MotionBlurRadial(int angle, int distance, int reserved);
    int MotionBlurZoom(int angle, int distance, int reserved);

    // Frames, trimming and alpha helpers.
    int Bevel(int sideWidth, int bandHeight, int raised, Progress progress = nullptr);
    int AddFrame(const FrameSpec& spec, COLORREF colour, Progress progress, RECT* placed);
    int Trim(const TrimSpec& spec, int corner, int flags, int tolerance, int reserved, RECT* kept);
    bool GetOpaqueBounds(int* left, int* top, int* right, int* bottom) const;
    void UnderlayTiledImage(int x, int y, int width, int height, CDibImage* tile);
    std::uint8_t* GetAlphaPtr(int x, int y) const;
    // Appends the half-transparent colours blended over the background, at most maximum of
    // them and never past the palette's 256 entries.
    void AddBlendedColorsToPalette(COLORREF background, LOGPALETTE* palette, int maximum) const;
    void InvalidateArea(int x, int y, int width, int height);
    void ClearCachedState();

    // The selection's bounds in this image's coordinates (right and bottom exclusive); false
    // with the whole image when there is no selection.
    bool GetSelectionBounds(CImageDoc* document, int* left, int* top, int* right, int* bottom) const;

    // Palettes.
    void BuildPalette();
    int BuildExactPalette(LOGPALETTE* out, int limit) const;
    int CountColors() const;
    int SetColorTable(HPALETTE palette);
    int RemapToPalette(HPALETTE palette);
    LOGPALETTE* GetPaletteByUsage() const;
    LOGPALETTE* GetSortedPalette(bool byLightness) const;

    // Undo.
    int PushUndo(unsigned descriptionId, bool keepPixels, const RECT& rect);
    static void RestoreUndo(void* record);
    static void FreeUndo(void* record);
    int CancelUndo();
    void InvalidateArea(const RECT* rect);

    // Reads the file with the reader of the type (a failed reader gets one more try with the type
    // its first bytes tell) and holds the picture at 24 bits; the owning document learns the
    // source's depth, compression, transparency and resolution. 1 loaded, 0 failed, 2 the user
    // declined to open an animated GIF. The third argument is not used.
    int LoadFile(const std::string& path, std::uint16_t fileType, int reserved = 0);

    // Saving through the save dispatch (SaveImage.h) with a copy of the image; 1 written, 0 failed.
    int SaveFile(const std::string& path, int format);
    int SaveKeepingSourceFormat(const std::string& path, int format);
    // With write 0 only converts; with `converted` the converted copy is handed to the caller
    // on success.
    int SaveOptimized(const std::string& path, int format, int dither, int paletteKind, int write,
        int reservedColors, HGLOBAL* converted = nullptr);

    bool HasDib() const { return dib != nullptr; }
    // Whether pixels can be reached by row and column (an uncompressed DIB of 1, 4, 8 or 24 bits).
    bool PixelsAddressable() const { return dib && addressable_; }

    // Fields, in the stored object's order.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    std::int32_t bitsPerPixel = 0;
    CSprite* layer = nullptr;
    CChannel* channel = nullptr;
    std::int32_t imageRole = 0;
    std::int32_t archiveVersion = 3;
    std::int32_t sourceDepth = 24;
    std::uint8_t* alpha = nullptr;
    std::uint32_t alphaSize = 0;
    std::uint32_t reserved1 = 0;
    std::int32_t reserved2 = -1;
    std::uint32_t reserved3 = 0;
    std::uint32_t reserved4 = 0;
    std::int32_t alphaLocked = 0;
    void* previewCache = nullptr;
    std::uint32_t sourceCompression = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::uint32_t reserved5 = 1;
    CImageDoc* document = nullptr;
    HGLOBAL dib = nullptr;
    HPALETTE palette = nullptr;

private:
    bool addressable_ = false;
    void copyAttributes(const CDibImage& other);
    void copyPixelsFrom(const CDibImage& other);
    bool refreshAttributes();
};

// A new image of the opaque area with margin transparent pixels around it, the image itself
// when that is all of it, or null when nothing is opaque.
CDibImage* CropToOpaqueArea(CDibImage* image, unsigned char margin);

// Replaces the image (or the part under the document's selection) by its Sobel edge image.
// borderMode for neighbours outside: 0 wrap around, 1 nearest edge pixel, 2 zero bytes.
void DetectEdgesSobel(CImageDoc* document, CDibImage* image, double divisor, int borderMode, int selectionOnly);
// Copies the bytes of pixel (x, y), applying the border mode outside; the bytes per pixel.
int FetchPixelBytes(CDibImage* image, int x, int y, unsigned char* bytes, int borderMode);
// The square root rounded to the nearest integer.
unsigned RoundedSqrt(unsigned value);

// Palette order helpers: both put the largest hue and the lightest colour first. Three-way on
// exact keys (hue, then twice the lightness): positive when the second entry goes first.
int CompareHueLightness(const platform::PALETTEENTRY& first, const platform::PALETTEENTRY& second);
int CompareLightness(const platform::PALETTEENTRY& first, const platform::PALETTEENTRY& second);
LOGPALETTE* SortPaletteColors(HPALETTE palette, bool byLightness);
LOGPALETTE* SortPaletteByFlags(HPALETTE palette);

} // namespace engine
