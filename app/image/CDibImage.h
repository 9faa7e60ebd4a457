// The main program's in-memory picture: a packed DIB with its display palette and an 8-bit alpha plane.
#pragma once

#include "app/image/PackedDib.h"
#include "platform/archive.h"
#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstdint>
#include <string>

namespace app {

class ImageDocument;
class CChannel;
class CProgressCtrl;
class CUserDefinedFilter;

// A lined border: each side is an outer bevel, a flat band and an inner bevel (pixels).
struct BorderSpec {
    int leftWidth = 0;  // total border width on the left
    int topWidth = 0;   // total border height at the top
    int newWidth = 0;   // size of the bordered picture
    int newHeight = 0;
    int innerBevel = 0; // sunken bevel next to the picture
    int outerBevel = 0; // raised bevel at the outer edge
};

// Coordinates are (x, y) with y counted from the top row (stored row height - 1 - y). Pixel
// values are palette indices for 1, 4 and 8 bits and COLORREF for 24 bits. The alpha plane holds
// width x height bytes from the top row, 255 opaque; without one the picture is opaque.
// Each object is used by one thread at a time.
class CDibImage : public platform::CObject {
    TESS_DECLARE_SERIAL(CDibImage)

public:
    CDibImage();
    // Copies the attributes and the alpha plane; the pixels only when copyPixels is non-zero.
    CDibImage(const CDibImage& source, int copyPixels);
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;
    ~CDibImage() override;

    // Replaces this picture by a copy of the source (pixels always duplicated).
    CDibImage& CopyFrom(const CDibImage& source);

    // Exchanges everything but the owner document with the other picture, pages included, so a
    // picture read on the side replaces this one only once it was read whole.
    void SwapContents(CDibImage& other);

    // Frees palette, DIB and alpha plane.
    void Release();
    void DeletePalette();
    void FreeDib();
    void FreeAlpha();

    // Takes ownership of a packed DIB (and of the palette when given). Returns 1, or 0 for a null
    // handle, a block that cannot be locked, or a block that does not hold a whole DIB; on 0 the
    // picture is unchanged and the caller keeps the handles.
    int Attach(HGLOBAL dib, HPALETTE palette = nullptr);
    // Attaches a copy of the packed DIB waiting in the settings block's image-information area;
    // the area keeps its own. 0 when none waits or the copy cannot be made.
    int AttachCopy();
    // Hands the DIB back to the caller; palette and cached sizes stay.
    HGLOBAL Detach();

    // New zero-filled DIB. 0 when the bit count is 0, the memory cannot be had or locked.
    int Create(int width, int height, std::uint16_t bitCount, HPALETTE palette = nullptr);
    // Create for a writer that fills every pixel (a decoder, a turn): the same header and colour
    // table, with only the rows' padding zeroed.
    int CreateForWriting(int width, int height, std::uint16_t bitCount, HPALETTE palette = nullptr);
    // New zero-filled 8-bit DIB with a grey ramp colour table and no palette object.
    int CreateGray8(int width, int height);
    // CreateGray8 for a writer that fills every pixel: only the rows' padding is zeroed.
    int CreateGray8ForWriting(int width, int height);

    // Attributes.
    HGLOBAL GetHandle() const { return m_hDib; }
    HPALETTE GetPalette() const { return m_hPalette; }
    platform::SIZE GetSize() const { return { m_width, m_height }; }
    platform::RECT GetRect() const { return { 0, 0, m_width, m_height }; }
    int GetBytesPerLine() const { return m_rowLength; }
    int GetDepth() const { return m_bitCount; }
    int GetBytesPerPixel() const { return m_bitCount / 8; }
    platform::POINT GetLayerOffset() const { return { m_layerX, m_layerY }; }
    void SetLayerOffset(int x, int y)
    {
        m_layerX = x;
        m_layerY = y;
    }
    ImageDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(ImageDocument* document) { m_pDocument = document; }
    int GetSourceDepth() const { return m_sourceDepth; }
    void SetSourceDepth(int depth) { m_sourceDepth = depth; }
    std::uint32_t GetSourceCompression() const { return m_sourceCompression; }
    void SetSourceCompression(std::uint32_t compression) { m_sourceCompression = compression; }
    std::uint32_t GetSourceBitCount() const { return m_sourceBitCount; }
    void SetSourceBitCount(std::uint32_t bitCount) { m_sourceBitCount = bitCount; }
    void SetAttributeWord(int value) { m_attribute = value; }
    void SetSelectionActive(int active) { m_selectionActive = active; }
    int GetMaskFlag() const { return m_maskFlag; }
    void SetMaskFlag(int flag) { m_maskFlag = flag; }
    CChannel* GetOwnerChannel() const { return m_pOwnerChannel; }
    void SetOwnerChannel(CChannel* channel) { m_pOwnerChannel = channel; }
    int GetKeepAlpha() const { return m_keepAlpha; }
    void SetKeepAlpha(int keep) { m_keepAlpha = keep; }
    int GetTransparentIndexField() const { return m_transparentIndex; }

    // Pages of a multi-page file: this image owns the next page (freed by FreeDibImageChain).
    CDibImage* GetNextPage() const { return m_pNextPage; }
    void SetNextPage(CDibImage* next) { m_pNextPage = next; }
    CDibImage* GetPrevPage() const { return m_pPrevPage; }
    void SetPrevPage(CDibImage* prev) { m_pPrevPage = prev; }
    int GetPageIndex() const { return m_pageIndex; }
    void SetPageIndex(int index) { m_pageIndex = index; }

    // Header queries (lock the DIB, read, unlock).
    int GetBitCount() const;
    bool IsRleCompressed() const;
    bool IsEditable() const;
    bool IsPaletted() const { return GetBitCount() <= 8; }
    static int ColorsForDepth(int bitCount);

    // Pixel access. `bits` is the address of the locked DIB's pixel rows (LockBits); with
    // null the operation locks the DIB itself. x must lie inside 0 .. width - 1 for the address
    // functions; the get and set operations test both coordinates.
    std::uint8_t* GetPixelAddress(int x, int y, std::uint8_t* bits = nullptr) const;
    std::uint8_t* GetRowPixelAddress(int x, std::uint8_t* row) const
    {
        if (!row || x < 0 || x >= m_width
            || !(m_bitCount == 1 || m_bitCount == 4 || m_bitCount == 8 || m_bitCount == 24))
            return nullptr;
        return row + std::int64_t(x) * m_bitCount / 8;
    }
    int GetPixel(int x, int y, DWORD& value, std::uint8_t* bits = nullptr) const;
    int SetPixel(int x, int y, DWORD value, std::uint8_t* bits = nullptr);
    int SetRowPixel(int x, DWORD value, std::uint8_t* row)
    {
        return GetRowPixelAddress(x, row) ? WriteRowPixel(x, value, row, m_bitCount) : 0;
    }
    int GetPixelRGB(int x, int y, COLORREF& color, std::uint8_t* bits = nullptr) const;
    int SetPixelRGB(int x, int y, COLORREF color, std::uint8_t* bits = nullptr);
    // Address of the pixel rows of the locked DIB (behind any colour masks); null without a DIB or when the rows
    // cannot be addressed (compressed data).
    std::uint8_t* LockBits();
    void UnlockBits();
    // Address of row y (counted from the top) within the locked rows; y must lie inside the picture.
    std::uint8_t* RowAddress(int y, std::uint8_t* bits) const
    {
        return bits + std::int64_t(m_rowLength) * (m_height - 1 - y);
    }

    // Alpha plane (allocated with std::malloc; SetAlpha adopts such a block).
    int CreateAlpha(std::uint8_t fill);
    std::uint8_t GetAlpha(int x, int y) const;
    void SetAlphaAt(int x, int y, std::uint8_t alpha);
    std::uint8_t* GetAlphaPtr(int x, int y) const;
    std::uint8_t* GetAlphaBuffer() const { return m_pAlpha; }
    int GetAlphaSize() const { return m_alphaSize; }
    bool HasAlpha() const { return m_pAlpha != nullptr; }
    void SetAlpha(std::uint8_t* buffer, int byteCount);
    // Adopts the other image's alpha plane; the other image forgets it.
    void TakeAlpha(CDibImage& other);
    // Forgets the alpha plane without freeing it; returns it to the caller.
    std::uint8_t* DetachAlpha();

    // Transparency.
    int SetTransparentIndex(std::uint8_t alpha, int index);
    // 24-bit pictures: every pixel of the colour gets the alpha value (an alpha plane of 255 made
    // first when there is none). With tolerance 0 only exact matches still fully opaque, so an
    // earlier pass's transparency stays; with a tolerance, every pixel whose largest channel
    // difference is within it. 0 for other depths or a picture without pixels.
    int MakeColorTransparent(std::uint8_t alpha, COLORREF color, int tolerance);

    // Palettes.
    void BuildPalette();
    int BuildExactPalette(LOGPALETTE* block, int limit);

    // Conversions.
    HGLOBAL CreateRgbDib();
    int ConvertTo24Bit();
    void FillCheckerboard();

    // Document notification.
    void InvalidateArea(int x, int y, int width, int height);
    void NotifyDocument();

    // Files. The bodies live in the image files library, which holds the readers and writers.
    // Fills this picture from a file read by the reader of its type code; 1 on success.
    int LoadFile(const std::string& path, std::uint16_t fileType, int firstPageOnly);
    // Writes the picture at the depth and compression it was read with; 1 on success.
    int SaveKeepingSourceFormat(const std::string& path, int saveFormat);
    // Writes the picture at its current depth, uncompressed; 1 on success.
    int SaveFile(const std::string& path, int saveFormat);

    void Serialize(platform::CArchive& ar) override;

    // --- Geometry. Rectangles are (left, top, right, bottom) with right and bottom exclusive.
    // Replaces the picture by the rectangle of itself, pixels and alpha; an empty rectangle gives 0.
    int Crop(const platform::RECT& rect);
    // Resamples DIB and alpha plane (flags of ResizeDib); 0 leaves the picture as it was.
    int Resize(int width, int height, DWORD flags);
    // Quarter and half turns: with returnCopy 0 this picture turns and `this` is returned; with 1
    // a new turned picture is returned (caller owns it). Null on failure. The quarter turns
    // record an undo step in the owner document.
    CDibImage* RotateLeft(int returnCopy);
    CDibImage* RotateRight(int returnCopy);
    CDibImage* Rotate180(int returnCopy);
    // Mirror columns (horizontal) or rows (vertical) inside the rectangle (null: whole picture).
    int FlipHorizontal(const platform::RECT* rect);
    int FlipVertical(const platform::RECT* rect);
    // Makes `destination` a new picture holding the rectangle (null: whole picture); parts of
    // the rectangle outside this picture stay 0 with alpha 255.
    int CopyRect(CDibImage& destination, const platform::RECT* rect, int blendOverWhite);
    void CopyAlphaRect(CDibImage& destination, const platform::RECT* sourceRect, const platform::RECT* destinationRect);
    // Writes the source's pixels and alpha with its top-left at the rectangle's (null: 0, 0).
    int PasteRect(CDibImage& source, const platform::RECT* rect);
    // Tells whether destination point (x, y) may be written.
    using PointTest = bool (*)(int x, int y, void* context);
    // Copies a block of this picture to (dx, dy) of the destination through this alpha plane.
    void CompositeOnto(CDibImage& destination, int dx, int dy, int width, int height, int sx, int sy,
                       CDibImage* background = nullptr, PointTest test = nullptr, void* testContext = nullptr);
    // Shows the tile, repeated, through the transparent parts of the rectangle.
    void UnderlayTiledImage(int x, int y, int width, int height, CDibImage& tile);
    // Sets every pixel to the value (the rectangle is not consulted).
    int FillColor(const platform::RECT* rect, DWORD value);
    // The document's selection bounds in this picture's coordinates; false with the whole picture
    // when there is no selection.
    bool GetSelectionBounds(ImageDocument* document, int& left, int& top, int& right, int& bottom);
    // Rescales the alpha plane to the new size by nearest positions.
    int ResizeAlpha(int width, int height);

    // --- Borders (24-bit pictures).
    // Enlarges the picture with a frame shaded from the base colour; `place` receives the
    // picture's rectangle inside the result. 0 leaves the picture unchanged.
    int DrawLinedBorder(const BorderSpec& spec, COLORREF base, CProgressCtrl* progress, platform::RECT& place);
    // Lightens and darkens the picture's own edges so that it looks raised or sunken.
    int DrawBevelBorder(int horizontalWidth, int verticalWidth, int raised, CProgressCtrl* progress);

    // --- Filters, whole picture in place (24-bit pictures unless stated).
    int ApplyPixelFilter(CUserDefinedFilter& filter);
    int Blur();
    int Negative(CProgressCtrl* progress, int greyOnly);
    int BlackAndWhite(CProgressCtrl* progress);
    int ReduceNoise();
    // Any depth: palette pictures have their colour table stretched.
    int AutoContrast(CProgressCtrl* progress);
    int GaussianBlur(double radius, double sigma, CProgressCtrl* progress);
    // kernel: size x size weights, row by row.
    int Convolve(int size, const double* kernel, CProgressCtrl* progress);
    // Mode 21 sharpens against the other picture ("amountxthreshold"), mode 17 mixes ("weight").
    int BlendImage(const char* parameters, int mode, CDibImage& other, CProgressCtrl* progress);
    int UnsharpMask(double radius, double sigma, double amount, double threshold, CProgressCtrl* progress);

    // --- Undo. Records this picture's state (whole, or the rectangle) in the owner document.
    int PushUndo(unsigned nameId, int withPixels, const platform::RECT& rect);
    // Rolls the owner document's newest step back at once and forgets it (after an operation
    // failed midway): nothing is left to redo.
    int CancelUndo();

protected:
    bool PixelsAddressable() const { return m_hDib && m_rowsAddressable; }
    void CopyAttributesFrom(const CDibImage& source);
    int AttachValidated(HGLOBAL dib, HPALETTE palette);
    int CreateDibBlock(int width, int height, std::uint16_t bitCount, HPALETTE palette, bool zeroPixels);
    int CreateGrayBlock(int width, int height, bool zeroPixels);

    ImageDocument* m_pDocument = nullptr;
    std::uint32_t m_sourceCompression = 0;
    std::uint32_t m_sourceBitCount = 0;
    int m_attribute = 1;
    CDibImage* m_pNextPage = nullptr;
    CDibImage* m_pPrevPage = nullptr;
    int m_pageIndex = 0;
    HGLOBAL m_hDib = nullptr;
    HPALETTE m_hPalette = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_rowLength = 0;
    int m_bitCount = 0;
    int m_undoLevelLimit = 0;
    int m_spareCopyWord = 0;
    int m_sourceDepth = 24;
    std::uint8_t* m_pAlpha = nullptr;
    int m_alphaSize = 0;
    int m_selectionActive = 0;
    int m_transparentIndex = -1;
    int m_reserved1 = 0;
    int m_reserved2 = 0;
    int m_keepAlpha = 0;
    CChannel* m_pOwnerChannel = nullptr;
    int m_maskFlag = 0;
    int m_layerX = 0;
    int m_layerY = 0;
    // False for compressed (RLE) DIBs, whose rows cannot be addressed by coordinates.
    bool m_rowsAddressable = false;
};

// Deletes the image and every page that follows it through its next-page link.
void FreeDibImageChain(CDibImage* first);

// The packed DIB turned and mirrored as its Exif orientation (1 to 8, platform/exif.h) asks, so
// that it shows upright. The DIB is consumed; null when the turned picture cannot be made.
platform::HGLOBAL TurnDibUpright(platform::HGLOBAL dib, int orientation);

// The picture, its alpha plane with it, turned and mirrored in place as an orientation of 1 to 8
// asks (any other value leaves it as it is); false when the turned picture cannot be made.
bool TurnPictureUpright(CDibImage& image, int orientation);

// A 24-bit picture of the image over the transparency checkerboard, made from a copy of the
// image flattened through its alpha plane onto its document's transparent value (the image itself
// is left as it is). The caller owns the result; null without an owner document or when the
// picture cannot be made.
CDibImage* CreateCheckerboardPreview(const CDibImage& image);

// A new 8-bit grey-ramp picture of the image's pixels, each 0.30 red + 0.59 green + 0.11 blue of
// its colour (truncated). The caller owns it; null for an empty image or when memory fails.
CDibImage* DibToGrayImage(const CDibImage& image);

} // namespace app
