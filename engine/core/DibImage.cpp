// The engine's image object.
#include "engine/core/DibImage.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Services.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/row_slices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace engine {

using platform::GlobalLockGuard;
using platform::PALETTEENTRY;

// Holds one picture as a packed DIB block, with a palette object and an optional alpha plane
// beside it. Blocks come in through Attach, Create or CreateGray8, which set width, height,
// stride, depth and the addressable flag from the header; Release drops everything again. Pixel
// methods take y from the top and turn it into a bottom-up row, while the alpha plane runs
// top-down without padding. Callers working on many pixels lock the block once and hand its bits
// to the accessors. Undo steps hold a second image with the earlier state and swap it with the
// present one when restored.
TESS_IMPLEMENT_SERIAL(CDibImage, CObject, 0)

namespace {

// First word of a stored image. Zero stands for no image, this marker says that the block size
// follows, and any other word is itself the size. The three cannot be confused, because a size
// below 12 is refused on loading.
constexpr std::uint32_t kArchiveMarker = 4;

void showMemoryLow()
{
    platform::MessageBox(LoadResCString(res::IDS_MEMORY_LOW));
}

COLORREF entryColor(const PALETTEENTRY& e)
{
    return platform::RGB(e.peRed, e.peGreen, e.peBlue);
}

std::vector<PALETTEENTRY> entriesOf(HPALETTE palette)
{
    // Sized from the palette's own count. An empty result skips the read below, so no null data
    // pointer is passed for it.
    std::vector<PALETTEENTRY> out(platform::GetPaletteEntryCount(palette));
    if (!out.empty())
        platform::GetPaletteEntries(palette, 0, static_cast<unsigned>(out.size()), out.data());
    return out;
}

HPALETTE copyPalette(HPALETTE palette)
{
    auto entries = entriesOf(palette);
    return palette ? PaletteFromEntries(entries.data(), static_cast<unsigned>(entries.size())) : nullptr;
}

// Locked pixel area of an image for the length of one operation.
class PixelLock {
public:
    // The lock is held until this object goes out of scope, so pointers taken from it should be
    // used within that scope.
    explicit PixelLock(HGLOBAL dib)
        : lock_(dib)
    {
    }
    // Works out the start of the pixels from the header on each call, and gives null when the lock
    // failed.
    std::uint8_t* bits() const { return lock_ ? FindDibBits(lock_.data()) : nullptr; }
    void* header() const { return lock_.data(); }
    explicit operator bool() const { return static_cast<bool>(lock_); }

private:
    GlobalLockGuard lock_;
};

// The colour of a pixel value: itself for 24 bits, its palette entry for palette images.
COLORREF colorOfImageValue(const CDibImage& image, COLORREF value)
{
    // Above 8 bits the value already is a COLORREF; at 8 bits or fewer it is an index into the
    // image's palette.
    if (image.bitsPerPixel > 8)
        return value;
    // An index the palette cannot supply gives black.
    PALETTEENTRY e {};
    return platform::GetPaletteEntries(image.palette, value, 1, &e) ? entryColor(e) : 0;
}

// A transparency buffer of `size` bytes, not yet written; throws when memory fails.
std::uint8_t* newAlpha(std::size_t size)
{
    // Taken from picture memory because FreeAlpha gives the buffer back to that same allocator.
    void* bytes = platform::AllocPictureMemory(size);
    if (!bytes)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*>(bytes);
}

// Puts reversed edges in order first, then limits them to the picture; null means the whole
// picture. On a 16 x 8 image, left -5, top 10, right 20, bottom 4 becomes 0, 4, 16, 8. The result
// may be empty but is not reversed.
RECT clipToImage(const RECT* rect, int width, int height)
{
    RECT r = rect ? *rect : RECT { 0, 0, width, height };
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    r.left = std::clamp(r.left, 0, width);
    r.right = std::clamp(r.right, 0, width);
    r.top = std::clamp(r.top, 0, height);
    r.bottom = std::clamp(r.bottom, 0, height);
    return r;
}

} // namespace

// ---- construction and ownership ----

CDibImage::CDibImage() = default;

// Without copyPixels the new image gets the attributes and a private copy of the alpha, but no
// DIB. PushUndo uses that form for steps that change no pixels.
CDibImage::CDibImage(const CDibImage& other, bool copyPixels)
{
    copyAttributes(other);
    if (copyPixels)
        copyPixelsFrom(other);
    else if (other.alpha) {
        alpha = newAlpha(other.alphaSize);
        std::memcpy(alpha, other.alpha, other.alphaSize);
        alphaSize = other.alphaSize;
    }
}

CDibImage::~CDibImage()
{
    Release();
}

// Carries over placement, role and bookkeeping values. Width, height, stride and depth are left
// out because they must describe this image's own block, and Attach reads them from there.
void CDibImage::copyAttributes(const CDibImage& other)
{
    layer = other.layer;
    channel = other.channel;
    imageRole = other.imageRole;
    sourceDepth = other.sourceDepth;
    sourceCompression = other.sourceCompression;
    reserved1 = other.reserved1;
    reserved3 = other.reserved3;
    reserved4 = other.reserved4;
    alphaLocked = other.alphaLocked;
    offsetX = other.offsetX;
    offsetY = other.offsetY;
    reserved5 = other.reserved5;
    document = other.document;
}

void CDibImage::copyPixelsFrom(const CDibImage& other)
{
    if (other.dib) {
        // The palette object is not copied. Attach gets null and builds one from the copied pixels
        // where the depth or the display setting asks for it.
        HGLOBAL copy = DuplicateDib(other.dib);
        if (copy)
            Attach(copy, nullptr);
    }
    // Expects this image to have no alpha yet, since the pointer is overwritten without freeing.
    // The constructor starts with none and CopyFrom calls Release first.
    if (other.alpha) {
        alpha = newAlpha(other.alphaSize);
        std::memcpy(alpha, other.alpha, other.alphaSize);
        alphaSize = other.alphaSize;
    }
}

void CDibImage::CopyFrom(const CDibImage& other)
{
    // Copying an image onto itself would release the source before it is read.
    if (&other == this)
        return;
    Release();
    copyAttributes(other);
    copyPixelsFrom(other);
}

// Leaves an empty image that can be filled again. Layer, channel, offsets and document stay as
// they are, which Serialize relies on when it reloads an image in place.
void CDibImage::Release()
{
    platform::DeletePalette(palette);
    palette = nullptr;
    platform::GlobalFree(dib);
    dib = nullptr;
    FreeAlpha();
    width = height = stride = bitsPerPixel = 0;
    addressable_ = false;
    // Both caches may still hold results made from the pixels just freed, so they are told before
    // a new block arrives.
    PixelCacheForgetImage(this);
    PreviewCacheInvalidate(&previewCache);
}

// Takes the cached measurements from the block's header. When the lock fails it returns false and
// the earlier values stay untouched.
bool CDibImage::refreshAttributes()
{
    GlobalLockGuard lock(dib);
    if (!lock)
        return false;
    width = DibWidth(lock.data());
    height = DibHeight(lock.data());
    bitsPerPixel = static_cast<std::int32_t>(DibBitCount(lock.data()));
    // DIB rows are padded to a multiple of four bytes, so 5 pixels at 24 bits take 16 bytes, not
    // 15. Row arithmetic must use this value instead of width times pixel size.
    stride = static_cast<std::int32_t>(platform::DibRowBytes(width, bitsPerPixel));
    // Pixels are reached by row and column only in plain rows of the depths images are held at.
    bool plain = IsCoreHeader(lock.data())
        || static_cast<const BITMAPINFOHEADER*>(lock.data())->biCompression == platform::BI_RGB;
    // Compressed blocks and other depths can still be held and stored, but the pixel methods turn
    // them away through this flag.
    addressable_ = plain && (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24);
    return true;
}

// Takes over both the handle and newPalette, so the caller must not free either after passing a
// block. With a null handle nothing changes and newPalette stays with the caller. The alpha plane
// is not touched: callers that change the dimensions have to replace it themselves.
int CDibImage::Attach(HGLOBAL handle, HPALETTE newPalette)
{
    if (!handle)
        return 0;
    platform::DeletePalette(palette);
    palette = nullptr;
    // The image's own handle may be passed back after a change in place; freeing it here would
    // destroy the block being attached.
    if (dib != handle)
        platform::GlobalFree(dib);
    dib = handle;
    // A block handed over while locked has one lock taken off here.
    if (platform::GlobalLockCount(dib) > 0)
        platform::GlobalUnlock(dib);
    // A block whose header lies about its contents would send every pixel access astray.
    if (!IsDibHandleSound(dib)) {
        // A refused block is freed together with the palette that came with it, and the image is
        // left without pixels.
        platform::DeletePalette(newPalette);
        platform::GlobalFree(dib);
        dib = nullptr;
        width = height = stride = bitsPerPixel = 0;
        addressable_ = false;
        return 0;
    }
    if (!refreshAttributes()) {
        showMemoryLow();
        platform::DeletePalette(newPalette);
        return 0;
    }
    // Must come after refreshAttributes: the depth decides whether a palette is needed, and
    // BuildPalette reads pixels through the refreshed size and stride.
    if (newPalette)
        palette = newPalette;
    else if (bitsPerPixel <= 8 || GetEngineSettings().paletteDisplay)
        BuildPalette();
    return 1;
}

// Hands the block to the caller, who then owns it. The palette, alpha and measurements stay, and
// the cleared flag keeps pixel methods away from the missing block.
HGLOBAL CDibImage::Detach()
{
    HGLOBAL handle = dib;
    dib = nullptr;
    addressable_ = false;
    return handle;
}

// Swaps the block without reading its header again. The new block must therefore have the same
// size, depth and compression as the old one; Attach is the way in for anything else.
void CDibImage::ReplaceDibHandle(HGLOBAL handle)
{
    if (handle == dib)
        return;
    platform::GlobalFree(dib);
    dib = handle;
}

// Makes a new image and drops the old contents first, even when the arguments are then refused.
// Unlike Attach it copies newPalette, which stays with the caller.
int CDibImage::Create(int w, int h, int bits, HPALETTE newPalette)
{
    Release();
    if (bits <= 0 || w <= 0 || h <= 0)
        return 0;
    int colors = GetColorCount(bits);
    HGLOBAL block = CreateEmptyDib(w, h, bits);
    if (!block)
        return 0;
    {
        GlobalLockGuard lock(block);
        if (!lock) {
            platform::GlobalFree(block);
            showMemoryLow();
            return 0;
        }
        auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
        // Names the full table size: 2, 16 or 256 entries, or 0 for depths without a colour table.
        header->biClrUsed = static_cast<platform::DWORD>(colors);
    }
    HPALETTE own = nullptr;
    // Without a given palette, table depths get the halftone palette, and so do deeper images
    // while palette display is switched on.
    if (newPalette)
        own = copyPalette(newPalette);
    else if (colors || GetEngineSettings().paletteDisplay)
        own = CreateHalftonePalette();
    // A 24-bit image may own a palette for display but has no table to fill, so both conditions
    // are needed.
    if (own && colors) {
        GlobalLockGuard lock(block);
        SetDibColorTableFromPalette(lock.data(), own, false);
    }
    // The members are set only once the block is complete, so the early returns above leave the
    // image empty and not half built.
    dib = block;
    palette = own;
    refreshAttributes();
    return 1;
}

// Makes an 8-bit image whose index equals its grey level. Only the colour table is written; no
// palette object is made.
int CDibImage::CreateGray8(int w, int h)
{
    Release();
    HGLOBAL block = CreateEmptyDib(w, h, 8);
    GlobalLockGuard lock(block);
    if (!lock) {
        platform::GlobalFree(block);
        return 0;
    }
    static_cast<BITMAPINFOHEADER*>(lock.data())->biClrUsed = 256;
    // The colour table starts right behind the 40-byte info header.
    auto* table = reinterpret_cast<platform::RGBQUAD*>(lock.bytes() + 40);
    for (int i = 0; i < 256; ++i)
        table[i] = { static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0 };
    dib = block;
    refreshAttributes();
    return 1;
}

// Zero tells callers that the depth has no colour table.
int CDibImage::GetColorCount(int bits)
{
    return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

int CDibImage::GetBitCount() const
{
    // Asks the block's header instead of the cached field, so the answer follows the block even
    // after ReplaceDibHandle.
    return static_cast<int>(DibBitCountOfHandle(dib));
}

// ---- stored form ----

void CDibImage::Serialize(platform::CArchive& ar)
{
    using platform::ArchiveException;
    if (ar.IsStoring()) {
        // An image without pixels is stored as a single zero word, and none of its other
        // attributes are written.
        if (!dib) {
            ar << std::uint32_t(0);
            return;
        }
        GlobalLockGuard lock(dib);
        auto size = static_cast<std::uint32_t>(platform::GlobalSize(dib));
        ar << kArchiveMarker << size;
        ar.Write(lock.data(), size);
        if (palette) {
            // The record is written at its full fixed length however few entries the palette has.
            // Zeroing it first gives the unused part a definite content.
            std::vector<std::uint8_t> block(platform::kPaletteBlockBytes, 0);
            auto* record = reinterpret_cast<LOGPALETTE*>(block.data());
            GetPaletteEntriesInto(palette, record, 256);
            ar << std::uint32_t(platform::kPaletteBlockBytes);
            ar.Write(block.data(), block.size());
        } else
            ar << std::uint32_t(0);
        // The order of the writes from here on is the file format, and loading must read them in
        // the same order. The source depth goes out twice, here and again further down, and both
        // places are read back.
        ar << sourceDepth << alphaSize;
        if (alphaSize)
            ar.Write(alpha, alphaSize);
        ar << reserved3 << reserved5 << sourceCompression << sourceDepth << reserved1 << reserved2 << reserved4
           << alphaLocked << offsetX << offsetY << imageRole;
        return;
    }

    std::uint32_t first = 0;
    ar >> first;
    if (first == 0) {
        Release();
        return;
    }
    std::uint32_t size = first;
    // The unmarked form has the size as its first word and ends after alphaLocked, without offsets
    // or role.
    bool marked = first == kArchiveMarker;
    if (marked)
        ar >> size;
    // Sizes come from the file: each is checked against what is really there before allocating,
    // and nothing read so far is kept when a later value turns out wrong.
    auto refuse = [](const char* why) { throw ArchiveException(ArchiveException::badCount, why); };
    // Twelve bytes is the size of a core header, the smallest header a DIB can have.
    if (size < 12 || size > ar.Remaining())
        refuse("image: DIB size beyond the data");
    // Owned by a smart pointer because the archive reads below can throw; the block is then freed
    // on the way out.
    std::unique_ptr<platform::GlobalBlock, decltype(&platform::GlobalFree)> block(
        platform::GlobalAlloc(platform::GHND, size), &platform::GlobalFree);
    if (!block)
        throw ArchiveException(ArchiveException::generic, "image: out of memory");
    // Counted in 64 bits, as 70000 x 70000 pixels would already overflow 32. It is worked out
    // after the soundness test, which guarantees positive dimensions.
    std::uint64_t pixels = 0;
    bool sound = false;
    {
        GlobalLockGuard lock(block.get());
        ar.Read(lock.data(), size);
        sound = IsDibSound(lock.data(), size);
        if (sound)
            pixels = std::uint64_t(DibWidth(lock.data())) * std::uint64_t(DibHeight(lock.data()));
    }
    if (!sound)
        refuse("image: DIB header does not fit its data");
    std::unique_ptr<platform::PaletteObject, decltype(&platform::DeletePalette)> loadedPalette(
        nullptr, &platform::DeletePalette);
    std::uint32_t paletteLength = 0;
    ar >> paletteLength;
    if (paletteLength) {
        // Four bytes hold the version and the entry count, the least a palette record can consist
        // of.
        if (paletteLength < 4 || paletteLength > platform::kPaletteBlockBytes || paletteLength > ar.Remaining())
            refuse("image: palette length does not fit");
        // The buffer has full record size even for a short stored palette, so whatever the file
        // leaves out reads as zero.
        std::vector<std::uint8_t> record(platform::kPaletteBlockBytes, 0);
        ar.Read(record.data(), paletteLength);
        const auto* logPalette = reinterpret_cast<const LOGPALETTE*>(record.data());
        // The count comes from the file and must fit the stored length: 16 entries need 4 + 64 =
        // 68 bytes, so a length of 60 is refused.
        if (logPalette->palNumEntries > 256 || 4u + logPalette->palNumEntries * 4u > paletteLength)
            refuse("image: palette entries beyond the palette");
        loadedPalette.reset(platform::CreatePalette(logPalette));
    }
    std::int32_t depth = 0;
    std::uint32_t loadedAlphaSize = 0;
    ar >> depth >> loadedAlphaSize;
    // Alpha takes one byte per pixel, so 640 x 480 needs exactly 307200. GetAlpha and SetAlpha
    // check against width and height and not against alphaSize, so a shorter buffer would be
    // overrun.
    if (loadedAlphaSize && (loadedAlphaSize != pixels || loadedAlphaSize > ar.Remaining()))
        refuse("image: alpha size does not match the image");
    // Everything up to here went into locals, so a refusal above leaves the image as it was. From
    // here on its old contents are gone.
    Release();
    if (marked)
        archiveVersion = 4;
    bool storedPalette = loadedPalette != nullptr;
    Attach(block.release(), loadedPalette.release());
    // An image stored without a palette is held without one, so that it stores the same again.
    if (!storedPalette) {
        // Attach may have built a palette of its own when it was given none.
        platform::DeletePalette(palette);
        palette = nullptr;
    }
    sourceDepth = depth;
    if (loadedAlphaSize) {
        alpha = newAlpha(loadedAlphaSize);
        alphaSize = loadedAlphaSize;
        ar.Read(alpha, loadedAlphaSize);
    }
    // The same order as in the storing branch. The source depth read here replaces the one set
    // above.
    ar >> reserved3 >> reserved5 >> sourceCompression >> sourceDepth >> reserved1 >> reserved2 >> reserved4
        >> alphaLocked;
    if (marked)
        ar >> offsetX >> offsetY >> imageRole;
}

// ---- pixel access ----

std::uint8_t* CDibImage::GetPixelAddress(int x, int y, std::uint8_t* bits) const
{
    // The address is that of the byte holding the pixel, which several pixels share at 1 and 4
    // bits. Passing bits from a held lock avoids locking the block again for each pixel.
    if (!dib || x < 0 || y < 0 || x >= width || y >= height || !PixelsAddressable())
        return nullptr;
    if (!bits) {
        // Blocks never move while they exist, so the address stays valid after the unlock.
        PixelLock lock(dib);
        bits = lock.bits();
        if (!bits)
            return nullptr;
    }
    // The top row is stored last. With a height of 10 and a stride of 16, y = 0 starts at byte 144
    // and y = 9 at byte 0.
    std::uint8_t* row = bits + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1 - y);
    return GetRowPixelAddress(x, row);
}

std::uint8_t* CDibImage::GetRowPixelAddress(int x, std::uint8_t* rowBits) const
{
    if (!rowBits || x < 0 || x >= width)
        return nullptr;
    switch (bitsPerPixel) {
    case 1:
        // Eight pixels share a byte: x = 10 lies in byte 1, and GetPixel then picks bit 7 - 2 = 5
        // of it.
        return rowBits + x / 8;
    case 4:
        return rowBits + x / 2;
    case 8:
        return rowBits + x;
    case 24:
        return rowBits + 3 * static_cast<std::size_t>(x);
    default:
        return nullptr;
    }
}

// Gives a palette index at 1, 4 and 8 bits and a COLORREF at 24. On false the target value is left
// unwritten.
bool CDibImage::GetPixel(int x, int y, COLORREF* value, std::uint8_t* bits) const
{
    const std::uint8_t* p = GetPixelAddress(x, y, bits);
    if (!p || !value)
        return false;
    switch (bitsPerPixel) {
    // The leftmost pixel of a byte is its highest bit.
    case 1:
        *value = (*p >> (7 - x % 8)) & 1;
        break;
    // Even columns lie in the high nibble, odd ones in the low nibble.
    case 4:
        *value = x % 2 ? LowNibble(*p) : HighNibble(*p);
        break;
    case 8:
        *value = *p;
        break;
    // This can only be 24 bits, since GetPixelAddress gives null for other depths. The bytes are
    // stored blue, green, red, so they are reversed for RGB.
    default:
        *value = platform::RGB(p[2], p[1], p[0]);
        break;
    }
    return true;
}

long CDibImage::GetPixelValue(int x, int y, std::uint8_t* bits) const
{
    COLORREF value = 0;
    // The result -1 cannot be mistaken for a pixel: indices and colours made from three bytes are
    // never negative.
    return GetPixel(x, y, &value, bits) ? static_cast<long>(value) : -1;
}

void CDibImage::SetPixel(int x, int y, COLORREF value, std::uint8_t* bits)
{
    std::uint8_t* p = GetPixelAddress(x, y, bits);
    if (!p)
        return;
    // Goes back from the pixel's byte to the start of its row, because SetRowPixel counts x from
    // there. For x = 5 at 4 bits this is 20 / 8 = 2 bytes, the same step GetRowPixelAddress went
    // forward.
    std::uint8_t* row = p - (static_cast<std::size_t>(x) * bitsPerPixel) / 8;
    SetRowPixel(x, value, row);
}

void CDibImage::SetRowPixel(int x, COLORREF value, std::uint8_t* rowBits)
{
    // The bounds are tested here because the function below gets neither the width nor the height.
    if (!rowBits || x < 0 || x >= width || !PixelsAddressable())
        return;
    SetRowPixelOfDepth(x, rowBits, bitsPerPixel, value);
}

bool CDibImage::GetPixelRGB(int x, int y, COLORREF* colour, std::uint8_t* bits) const
{
    return bitsPerPixel == 24 && GetPixel(x, y, colour, bits);
}

bool CDibImage::SetPixelRGB(int x, int y, COLORREF colour, std::uint8_t* bits)
{
    // The position is tested first because SetPixel drops a pixel outside without telling; the
    // caller learns of it through the result.
    if (bitsPerPixel != 24 || !GetPixelAddress(x, y, bits))
        return false;
    SetPixel(x, y, colour, bits);
    return true;
}

void CDibImage::GetPixelTriple(int x, int y, std::uint8_t out[3], std::uint8_t* bits) const
{
    // White is the answer when no pixel can be read.
    out[0] = out[1] = out[2] = 255;
    if (!dib || width <= 0 || height <= 0)
        return;
    // Positions outside take the nearest edge pixel. The size was tested above because clamp needs
    // an upper limit that is not below the lower one.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const std::uint8_t* p = GetPixelAddress(x, y, bits);
    if (!p)
        return;
    if (bitsPerPixel == 24) {
        // In stored order: blue, green, red.
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
        return;
    }
    // Palette images give their index, followed by two 255 bytes.
    out[0] = static_cast<std::uint8_t>(GetPixelValue(x, y, bits));
}

// ---- alpha ----

std::uint8_t CDibImage::GetAlpha(int x, int y) const
{
    // A missing plane or a position outside counts as fully opaque.
    if (!alpha || x < 0 || y < 0 || x >= width || y >= height)
        return 255;
    // Alpha rows run from the top and have no padding, so the index uses width, not stride, and y
    // is not turned round.
    return alpha[static_cast<std::size_t>(y) * width + x];
}

void CDibImage::SetAlpha(int x, int y, std::uint8_t value)
{
    if (alpha && x >= 0 && y >= 0 && x < width && y < height)
        alpha[static_cast<std::size_t>(y) * width + x] = value;
}

// Replaces any earlier plane with one filled evenly. When there are no pixels or no memory, the
// image ends up without alpha.
bool CDibImage::CreateAlpha(std::uint8_t fill)
{
    FreeAlpha();
    std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (!size)
        return false;
    alpha = static_cast<std::uint8_t*>(platform::AllocPictureMemory(size));
    if (!alpha) {
        showMemoryLow();
        return false;
    }
    // Each slice writes its own rows, so slices can run at the same time without touching the same
    // bytes.
    platform::ForEachRowSlice(height, width, [&](int begin, int end) {
        std::memset(alpha + std::size_t(begin) * std::size_t(width), fill, std::size_t(end - begin) * std::size_t(width));
    });
    alphaSize = static_cast<std::uint32_t>(size);
    return true;
}

void CDibImage::FreeAlpha()
{
    platform::FreePictureMemory(alpha);
    alpha = nullptr;
    alphaSize = 0;
}

void CDibImage::CopyAlphaTo(CDibImage& target, const RECT* rect, const POINT* point) const
{
    if (!alpha)
        return;
    if (!target.alpha)
        target.CreateAlpha(255);
    // Without a rectangle the planes are copied as a whole, which works only for equal dimensions.
    // At other sizes the target keeps its alpha, or the opaque one just made.
    if (!rect) {
        if (target.width == width && target.height == height && target.alpha)
            std::memcpy(target.alpha, alpha, alphaSize);
        return;
    }
    if (!point)
        return;
    // Source positions are checked here and target positions inside SetAlpha, so the rectangle may
    // hang over either image. With rect left 10 and point x 3, source column 12 lands in column 5.
    for (int y = rect->top; y < rect->bottom; ++y)
        for (int x = rect->left; x < rect->right; ++x)
            if (x >= 0 && y >= 0 && x < width && y < height)
                target.SetAlpha(point->x + x - rect->left, point->y + y - rect->top, GetAlpha(x, y));
}

void CDibImage::MakeColorTransparent(std::uint8_t alphaValue, COLORREF colour, int tolerance)
{
    // The order matters: the alpha plane is made last, so an unsuitable image does not gain one.
    if (bitsPerPixel != 24 || !PixelsAddressable() || (!alpha && !CreateAlpha(255)))
        return;
    PixelLock lock(dib);
    if (!lock)
        return;
    const std::uint8_t seed[3]
        = { platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour) };
    for (int y = 0; y < height; ++y) {
        // Pixels are walked from the last stored row and alpha from the first, so that both
        // pointers stand on the same picture row.
        const std::uint8_t* p = lock.bits() + static_cast<std::size_t>(stride) * (height - 1 - y);
        std::uint8_t* a = alpha + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x, p += 3) {
            const std::uint8_t rgb[3] = { p[2], p[1], p[0] };
            // An exact colour only takes a pixel that is still opaque; a tolerance takes any.
            const bool match = (tolerance != 0 || a[x] == 255)
                && PixelColorDifference(rgb, seed, 0, false, tolerance, 3, false) != 0;
            if (match)
                a[x] = alphaValue;
        }
    }
}

// The value is compared as stored, so it is a palette index for palette images and a COLORREF at
// 24 bits. It is returned when at least one pixel matched, otherwise -1.
long CDibImage::SetAlphaForValue(std::uint8_t alphaValue, COLORREF value)
{
    if (!alpha && !CreateAlpha(255))
        return -1;
    PixelLock lock(dib);
    if (!lock)
        return -1;
    bool matched = false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (GetPixelValue(x, y, lock.bits()) == static_cast<long>(value)) {
                alpha[static_cast<std::size_t>(y) * width + x] = alphaValue;
                matched = true;
            }
    return matched ? static_cast<long>(value) : -1;
}

// The threshold itself is kept: with 10, an alpha of 9 becomes 0 and 10 stays. A threshold of 0
// changes nothing.
void CDibImage::ClearAlphaBelow(std::uint8_t threshold)
{
    for (std::uint32_t i = 0; alpha && i < alphaSize; ++i)
        if (alpha[i] < threshold)
            alpha[i] = 0;
}

// ---- whole-image operations ----

void CDibImage::FillColor(COLORREF value)
{
    PixelLock lock(dib);
    if (!lock || !PixelsAddressable())
        return;
    // The first stored row is the bottom of the picture. It is written pixel by pixel because at 1
    // and 4 bits several pixels share a byte.
    std::uint8_t* first = lock.bits();
    for (int x = 0; x < width; ++x)
        SetRowPixelOfDepth(x, first, bitsPerPixel, value);
    // The other rows copy the first, in slices on several threads for a picture-sized canvas.
    platform::ForEachRowSlice(height - 1, stride, [&](int begin, int end) {
        // Slice numbers are one behind the rows: slice 0 to 5 writes rows 1 to 5. Row 0 is only
        // read, so the slices can share it.
        for (int y = begin + 1; y < end + 1; ++y)
            std::memcpy(first + static_cast<std::size_t>(stride) * y, first, static_cast<std::size_t>(stride));
    });
}

void CDibImage::FillCheckerboard()
{
    PixelLock lock(dib);
    if (!lock || !PixelsAddressable())
        return;
    // The grid colours as the engine read them at start and the preferences keep them.
    const EngineSettings& settings = GetEngineSettings();
    COLORREF colors[2] = { settings.transparencyColor1, settings.transparencyColor2 };
    // Palette images store indices, so both colours are looked up once here and not for each
    // pixel.
    if (bitsPerPixel <= 8)
        for (auto& c : colors)
            c = platform::GetNearestPaletteIndex(palette, c);
    constexpr int kCell = 10;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = lock.bits() + static_cast<std::size_t>(stride) * (height - 1 - y);
        // Adding the cell numbers of both directions makes neighbouring cells differ: pixel (25,
        // 7) gives 2 + 0 and takes the first colour, pixel (15, 7) gives 1 + 0 and takes the
        // second.
        for (int x = 0; x < width; ++x)
            SetRowPixelOfDepth(x, row, bitsPerPixel, colors[((x / kCell) + (y / kCell)) % 2]);
    }
}

void CDibImage::CompositeOnto(CDibImage& target, int destX, int destY, int w, int h, int srcX, int srcY,
    const CDibImage* background, const PixelTest& test) const
{
    if (w <= 0 || h <= 0 || !PixelsAddressable() || !target.PixelsAddressable())
        return;
    // Cuts off the part left of the source and moves the target along. With srcX -3, destX 5 and w
    // 10 this gives srcX 0, destX 8 and w 7. Rows need no such step, as the loops skip those
    // outside either image.
    if (srcX < 0) {
        destX -= srcX;
        w += srcX;
        srcX = 0;
    }
    if (destX < 0) {
        srcX -= destX;
        w += destX;
        destX = 0;
    }
    if (w <= 0)
        return;
    PixelLock src(dib), dst(target.dib);
    if (!src || !dst)
        return;
    auto colorOf = [this](COLORREF v) { return colorOfImageValue(*this, v); };
    auto store = [&](int x, int y, COLORREF colour) {
        // A palette target cannot hold the colour itself, so the nearest entry of its palette is
        // stored.
        if (target.bitsPerPixel <= 8)
            colour = platform::GetNearestPaletteIndex(target.palette, colour);
        target.SetPixel(x, y, colour, dst.bits());
    };
    // Without alpha or a test, whole rows can be copied when both depths agree. At 8 bits the
    // indices go over as they are, without matching the two palettes.
    if (!alpha && !test && bitsPerPixel == target.bitsPerPixel && bitsPerPixel >= 8) {
        int bytes = bitsPerPixel / 8;
        // Limits the run to what both images have to the right of the start; it can drop to zero
        // or below, which the loop condition catches.
        int cw = std::min(w, std::min(width - srcX, target.width - destX));
        for (int row = 0; cw > 0 && row < h; ++row) {
            int sy = srcY + row, dy = destY + row;
            if (sy < 0 || dy < 0 || sy >= height || dy >= target.height)
                continue;
            std::memcpy(target.GetPixelAddress(destX, dy, dst.bits()), GetPixelAddress(srcX, sy, src.bits()),
                static_cast<std::size_t>(cw) * bytes);
        }
        return;
    }
    PixelLock back(background ? background->dib : nullptr);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            int sx = srcX + col, sy = srcY + row, dx = destX + col, dy = destY + row;
            if (sx >= width || sy < 0 || sy >= height || dx >= target.width || dy < 0 || dy >= target.height)
                continue;
            if (test && !test(sx, sy))
                continue;
            auto value = static_cast<COLORREF>(GetPixelValue(sx, sy, src.bits()));
            if (!alpha) {
                // Indices of equal depth are taken over unchanged here too, in line with the row
                // copy above.
                if (bitsPerPixel == target.bitsPerPixel && bitsPerPixel <= 8)
                    target.SetPixel(dx, dy, value, dst.bits());
                else
                    store(dx, dy, colorOf(value));
                continue;
            }
            int a = GetAlpha(sx, sy);
            if (a == 255) {
                store(dx, dy, colorOf(value));
            } else if (background) {
                // With a background image, a pixel that is not fully opaque is replaced by the
                // background's pixel at the target position. Partial alpha is not blended in this
                // case.
                long under = background->GetPixelValue(dx, dy, back.bits());
                if (under >= 0)
                    store(dx, dy, colorOfImageValue(*background, static_cast<COLORREF>(under)));
            } else if (a > 0) {
                // Blends in proportion to the alpha: with a = 64, 200 below and 100 above give
                // (200 * 191 + 100 * 64) / 255 = 174. An alpha of 0 does not come here and leaves
                // the target as it is.
                COLORREF s = colorOf(value);
                long t = target.GetPixelValue(dx, dy, dst.bits());
                COLORREF tc = t >= 0 ? colorOfImageValue(target, static_cast<COLORREF>(t)) : 0;
                auto mix = [a](int under, int over) { return (under * (255 - a) + over * a) / 255; };
                store(dx, dy,
                    platform::RGB(mix(platform::GetRValue(tc), platform::GetRValue(s)),
                        mix(platform::GetGValue(tc), platform::GetGValue(s)),
                        mix(platform::GetBValue(tc), platform::GetBValue(s))));
            }
        }
    }
}

// Rebuilds the target as an image of the rectangle's size, depth and palette. The rectangle is not
// clipped: parts outside this image keep what Create put there, and an empty or reversed one makes
// Create refuse.
int CDibImage::CopyRect(CDibImage& target, const RECT* rect, bool blendOverWhite) const
{
    if (!dib)
        return 0;
    RECT r = rect ? *rect : RECT { 0, 0, width, height };
    int w = r.right - r.left, h = r.bottom - r.top;
    int created = target.Create(w, h, bitsPerPixel, palette);
    if (!created)
        return created;
    PixelLock src(dib), dst(target.dib);
    if (!src || !dst)
        return 0;
    // The colour table as it stands, not as the palette gives it.
    std::size_t tableBytes = std::min(DibPaletteSize(src.header()), DibPaletteSize(dst.header()));
    std::memcpy(static_cast<std::uint8_t*>(dst.header()) + 40,
        static_cast<std::uint8_t*>(src.header()) + DibHeaderSize(src.header()), tableBytes);
    // Blending needs real colours, so it happens at 24 bits only. The blended target gets no alpha
    // since the transparency is already worked into its colours; otherwise the alpha is copied
    // along.
    bool blend = blendOverWhite && alpha && bitsPerPixel == 24;
    if (alpha && !blend)
        target.CreateAlpha(255);
    for (int y = 0; y < h; ++y) {
        int sy = r.top + y;
        if (sy < 0 || sy >= height)
            continue;
        for (int x = 0; x < w; ++x) {
            int sx = r.left + x;
            if (sx < 0 || sx >= width)
                continue;
            auto value = static_cast<COLORREF>(GetPixelValue(sx, sy, src.bits()));
            int a = GetAlpha(sx, sy);
            if (blend && a < 255) {
                // Fades towards white: c = 100 with a = 128 gives 50 + 127 = 177.
                auto over = [a](int c) { return c * a / 255 + (255 - a); };
                value = platform::RGB(over(platform::GetRValue(value)), over(platform::GetGValue(value)),
                    over(platform::GetBValue(value)));
            }
            target.SetPixel(x, y, value, dst.bits());
            if (alpha && !blend)
                target.SetAlpha(x, y, static_cast<std::uint8_t>(a));
        }
    }
    return created;
}

// The inverse of CopyRect: source pixel (0, 0) lands at the rectangle's top left corner. Values
// are written unconverted, so both images need the same depth and matching colour tables.
int CDibImage::PasteRect(const CDibImage& source, const RECT& rect)
{
    if (!dib || !source.dib)
        return 0;
    // The new plane starts opaque, so pixels outside the rectangle do not change their look.
    if (source.alpha && !alpha)
        CreateAlpha(255);
    PixelLock src(source.dib), dst(dib);
    if (!src || !dst)
        return 0;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            long value = source.GetPixelValue(x, y, src.bits());
            // The source may be smaller than the rectangle; what it cannot supply stays as it was.
            if (value < 0)
                continue;
            SetPixel(rect.left + x, rect.top + y, static_cast<COLORREF>(value), dst.bits());
            if (source.alpha)
                SetAlpha(rect.left + x, rect.top + y, source.GetAlpha(x, y));
        }
    return 0;
}

// Returns a new 24-bit block that the caller owns. The image keeps its pixels, but its source
// depth now records the depth converted from.
HGLOBAL CDibImage::CreateTrueColorDib()
{
    if (!PixelsAddressable() || bitsPerPixel > 8 || !palette)
        return nullptr;
    auto colors = entriesOf(palette);
    HGLOBAL out = CreateEmptyDib(width, height, 24);
    PixelLock src(dib), dst(out);
    if (!src || !dst) {
        platform::GlobalFree(out);
        return nullptr;
    }
    std::size_t outStride = DibStride(dst.header());
    for (int row = 0; row < height; ++row) {
        // Both blocks run bottom-up, so stored rows match one to one and need no turning. Each has
        // its own stride.
        const std::uint8_t* in = src.bits() + static_cast<std::size_t>(stride) * row;
        std::uint8_t* o = dst.bits() + outStride * row;
        for (int x = 0; x < width; ++x, o += 3) {
            unsigned index = GetRowPixelOfDepth(x, in, bitsPerPixel);
            // A pixel can hold an index beyond the palette's last entry; it becomes black.
            PALETTEENTRY e = index < colors.size() ? colors[index] : PALETTEENTRY { 0, 0, 0, 0 };
            o[0] = e.peBlue, o[1] = e.peGreen, o[2] = e.peRed;
        }
    }
    sourceDepth = bitsPerPixel;
    return out;
}

int CDibImage::ConvertTo24Bit()
{
    HGLOBAL wide = CreateTrueColorDib();
    if (!wide)
        return 0;
    // Attach frees the indexed block and its palette. The alpha stays valid because the dimensions
    // do not change.
    return Attach(wide, nullptr);
}

bool CDibImage::FlipVertical(const RECT* rect)
{
    RECT r = clipToImage(rect, width, height);
    PixelLock lock(dib);
    if (!lock || !PixelsAddressable())
        return false;
    // Half the rows are enough, since each step swaps a pair. With top 2 and bottom 7, rows 2 and
    // 6 and rows 3 and 5 change places, and row 4 stays.
    for (int k = 0; k < (r.bottom - r.top) / 2; ++k) {
        int a = r.top + k, b = r.bottom - 1 - k;
        if (bitsPerPixel >= 8) {
            std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * (bitsPerPixel / 8);
            std::swap_ranges(GetPixelAddress(r.left, a, lock.bits()), GetPixelAddress(r.left, a, lock.bits()) + bytes,
                GetPixelAddress(r.left, b, lock.bits()));
        } else {
            // Below 8 bits the rectangle's edge may cut through a byte, so pixels are swapped one
            // by one and neighbours outside it are spared.
            for (int x = r.left; x < r.right; ++x) {
                long va = GetPixelValue(x, a, lock.bits()), vb = GetPixelValue(x, b, lock.bits());
                SetPixel(x, a, static_cast<COLORREF>(vb), lock.bits());
                SetPixel(x, b, static_cast<COLORREF>(va), lock.bits());
            }
        }
        if (alpha)
            std::swap_ranges(alpha + static_cast<std::size_t>(a) * width + r.left,
                alpha + static_cast<std::size_t>(a) * width + r.right,
                alpha + static_cast<std::size_t>(b) * width + r.left);
    }
    // Previews of the pixels as they were must not be handed out again.
    ClearCachedState();
    return true;
}

bool CDibImage::FlipHorizontal(const RECT* rect)
{
    RECT r = clipToImage(rect, width, height);
    PixelLock lock(dib);
    if (!lock || !PixelsAddressable())
        return false;
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = lock.bits() + static_cast<std::size_t>(stride) * (height - 1 - y);
        for (int k = 0; k < (r.right - r.left) / 2; ++k) {
            int a = r.left + k, b = r.right - 1 - k;
            // The three bytes are swapped as a group, which keeps the blue, green, red order
            // inside each pixel.
            if (bitsPerPixel == 24)
                std::swap_ranges(row + 3 * a, row + 3 * a + 3, row + 3 * b);
            else {
                // Both values are read before either is written, as the two pixels may even lie in
                // the same byte.
                std::uint32_t va = GetRowPixelOfDepth(a, row, bitsPerPixel),
                              vb = GetRowPixelOfDepth(b, row, bitsPerPixel);
                SetRowPixelOfDepth(a, row, bitsPerPixel, vb);
                SetRowPixelOfDepth(b, row, bitsPerPixel, va);
            }
            if (alpha)
                std::swap(
                    alpha[static_cast<std::size_t>(y) * width + a], alpha[static_cast<std::size_t>(y) * width + b]);
        }
    }
    ClearCachedState();
    return true;
}

namespace {

// Square blocks of this side are turned one at a time, so that the rows read and the rows
// written both stay in the cache while a block is worked on.
constexpr int kTurnBlock = 64;

// Turns a plane of whole-byte pixels clockwise: source pixel (x, y) lands at (rows - 1 - y, x).
// Row r of either plane starts at base + r * step (a negative step for a bottom-up DIB).
template <int Bytes>
void turnPlaneClockwise(const std::uint8_t* src, std::ptrdiff_t srcStep, std::uint8_t* dst, std::ptrdiff_t dstStep,
    int columns, int rows)
{
    for (int y0 = 0; y0 < rows; y0 += kTurnBlock) {
        // The last block in each direction is cut to what is left of the plane.
        const int y1 = std::min(rows, y0 + kTurnBlock);
        for (int x0 = 0; x0 < columns; x0 += kTurnBlock) {
            const int x1 = std::min(columns, x0 + kTurnBlock);
            for (int x = x0; x < x1; ++x) {
                // Source column x becomes target row x. In a plane of 3 columns and 2 rows, pixel
                // (0, 0) goes to (1, 0) and pixel (2, 1) to (0, 2).
                std::uint8_t* out = dst + x * dstStep;
                for (int y = y0; y < y1; ++y)
                    std::memcpy(out + static_cast<std::ptrdiff_t>(rows - 1 - y) * Bytes,
                        src + y * srcStep + static_cast<std::ptrdiff_t>(x) * Bytes, Bytes);
            }
        }
    }
}

} // namespace

// Returns a new image owned by the caller, or null. It carries pixels, colour table and alpha, but
// not the document, offsets or other attributes.
CDibImage* CDibImage::Rotate90() const
{
    if (!PixelsAddressable())
        return nullptr;
    auto out = std::make_unique<CDibImage>();
    // Width and height change places. Create fills the table with halftone colours, which the copy
    // further down replaces for palette images.
    if (!out->Create(height, width, bitsPerPixel, nullptr))
        return nullptr;
    PixelLock src(dib), dst(out->dib);
    if (!src || !dst)
        return nullptr;
    if (alpha && !out->CreateAlpha(255))
        return nullptr;
    // Palette images keep their colours with their indices.
    if (bitsPerPixel <= 8 && !IsCoreHeader(src.header()) && DibPaletteSize(src.header()) == DibPaletteSize(dst.header()))
        std::memcpy(static_cast<std::uint8_t*>(dst.header()) + DibHeaderSize(dst.header()),
            static_cast<const std::uint8_t*>(src.header()) + DibHeaderSize(src.header()), DibPaletteSize(src.header()));
    // Rows of a DIB run bottom-up: row y of the picture starts at the last stored row minus y.
    const std::uint8_t* srcTop = src.bits() + static_cast<std::ptrdiff_t>(stride) * (height - 1);
    std::uint8_t* dstTop = dst.bits() + static_cast<std::ptrdiff_t>(out->stride) * (out->height - 1);
    switch (bitsPerPixel) {
    case 8:
        // The negative steps walk both bottom-up planes from their top rows downwards, so the
        // template can count rows from the top.
        turnPlaneClockwise<1>(srcTop, -stride, dstTop, -out->stride, width, height);
        break;
    case 24:
        turnPlaneClockwise<3>(srcTop, -stride, dstTop, -out->stride, width, height);
        break;
    // At 1 and 4 bits a pixel is not a whole byte, so it is moved by value.
    default:
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = src.bits() + static_cast<std::size_t>(stride) * (height - 1 - y);
            for (int x = 0; x < width; ++x)
                out->SetPixel(height - 1 - y, x, GetRowPixelOfDepth(x, row, bitsPerPixel), dst.bits());
        }
    }
    if (alpha)
        turnPlaneClockwise<1>(alpha, width, out->alpha, height, width, height);
    return out.release();
}

bool CDibImage::Rotate90InPlace()
{
    std::unique_ptr<CDibImage> turned(Rotate90());
    if (!turned)
        return false;
    // Taken out of the temporary image so that its destructor does not free the buffer this image
    // is about to own.
    std::uint8_t* turnedAlpha = std::exchange(turned->alpha, nullptr);
    const std::uint32_t turnedAlphaSize = std::exchange(turned->alphaSize, 0u);
    FreeAlpha();
    if (!Attach(turned->Detach(), nullptr)) {
        // At this point neither image owns the buffer, so it has to be freed here.
        platform::FreePictureMemory(turnedAlpha);
        return false;
    }
    // Set after Attach, so the plane arrives together with the swapped width and height it was
    // made for.
    alpha = turnedAlpha;
    alphaSize = turnedAlphaSize;
    // Previews of the unturned pixels must not be handed out again, as after a flip.
    ClearCachedState();
    return true;
}

// ---- palettes ----

void CDibImage::BuildPalette()
{
    platform::DeletePalette(palette);
    palette = nullptr;
    LOGPALETTE* record = CreateLogPalette(nullptr, 0);
    if (!record)
        return;
    int kind = kPaletteOptimized;
    // The configured kind counts only while palette display is on; otherwise, and by default, it
    // is the optimized kind.
    if (GetEngineSettings().paletteDisplay)
        kind = platform::GetProfileInt("Default", "palette type", 2);
    // The optimized and median cut kinds first try a 24-bit image's exact colours and reduce only
    // when there are too many. The other kinds go straight to CreateDibPalette.
    if (kind != kPaletteOptimized && kind != kPaletteMedianCut)
        palette = CreateDibPalette(dib, record, kind, 256, 0);
    else if (bitsPerPixel == 24 && BuildExactPalette(record, 256))
        palette = platform::CreatePalette(record);
    else
        palette = CreateDibPalette(dib, record, kind, 256, 0);
    FreeIfSet(record);
}

// Collects the colours in the order they first appear from the top left. It reads pixel values as
// colours, which holds at 24 bits; BuildPalette calls it for that depth only. On 0 some entries
// may already be written, but the record's count is not.
int CDibImage::BuildExactPalette(LOGPALETTE* out, int limit) const
{
    PixelLock lock(dib);
    if (!lock || !out || !PixelsAddressable())
        return 0;
    std::unordered_set<COLORREF> seen;
    int count = 0;
    limit = std::min(limit, 256);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto value = static_cast<COLORREF>(GetPixelValue(x, y, lock.bits()));
            if (!seen.insert(value).second)
                continue;
            // At most limit - 1 colours are accepted: with 256, the 256th different colour ends
            // the search with 0.
            if (count + 1 >= limit)
                return 0;
            out->palPalEntry[count++]
                = { platform::GetRValue(value), platform::GetGValue(value), platform::GetBValue(value), 0 };
        }
    out->palVersion = platform::kPaletteVersion;
    out->palNumEntries = static_cast<platform::WORD>(count);
    return count;
}

// Counts different stored values. For a palette image these are indices in use, so two entries of
// the same colour count twice.
int CDibImage::CountColors() const
{
    PixelLock lock(dib);
    if (!lock || !PixelsAddressable())
        return 0;
    std::unordered_set<COLORREF> seen;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = lock.bits() + static_cast<std::size_t>(stride) * y;
        for (int x = 0; x < width; ++x)
            seen.insert(GetRowPixelOfDepth(x, row, bitsPerPixel));
    }
    return static_cast<int>(seen.size());
}

namespace {
template <typename Op> int changePalette(CDibImage& image, HPALETTE newPalette, Op op)
{
    if (!image.dib || !newPalette)
        return 0;
    // The change works in place and can fail half way, so its step is kept whatever the undo
    // settings; a failure takes back that step alone.
    OwnWorkHold work(image.document);
    // The empty rectangle stands for the whole image. The step must be taken before op runs,
    // because op may write into the block itself.
    image.PushUndo(res::IDS_CHANGE_PALETTE, true, RECT {});
    HGLOBAL result = op(image.dib, newPalette);
    if (!result) {
        work.TakeBack();
        return 0;
    }
    // When op worked in place it returns the same handle, and this call then does nothing.
    image.ReplaceDibHandle(result);
    platform::DeletePalette(image.palette);
    // The image keeps its own copy, so the caller still owns newPalette.
    image.palette = copyPalette(newPalette);
    return 1;
}
} // namespace

int CDibImage::SetColorTable(HPALETTE newPalette)
{
    return changePalette(*this, newPalette, SetDibColorTable);
}

int CDibImage::RemapToPalette(HPALETTE newPalette)
{
    return changePalette(*this, newPalette, RemapDibToPalette);
}

LOGPALETTE* CDibImage::GetPaletteByUsage() const
{
    return GetDibPaletteByUsage(dib, palette);
}

LOGPALETTE* CDibImage::GetSortedPalette(bool byLightness) const
{
    return SortPaletteColors(palette, byLightness);
}

namespace {
// Hue in degrees from 0 to below 360, with the largest and smallest of the three components.
struct HueLight {
    double hue;
    int max, min;
};
HueLight hueOf(const PALETTEENTRY& e)
{
    int r = e.peRed, g = e.peGreen, b = e.peBlue;
    int mx = std::max({ r, g, b }), mn = std::min({ r, g, b });
    double h = 0;
    // Greys have no hue and keep 0, which also avoids dividing by zero.
    if (mx != mn) {
        double d = mx - mn;
        // The largest component picks the sector. Red 255, green 128, blue 0 gives 128 / 255 * 60,
        // about 30 degrees; with green and blue exchanged it is about -30, which is lifted to 330.
        if (r == mx)
            h = (g - b) / d;
        else if (g == mx)
            h = 2 + (b - r) / d;
        else
            h = 4 + (r - g) / d;
        h *= 60;
        if (h < 0)
            h += 360;
    }
    return { h, mx, mn };
}

// A copy of the palette sorted by the comparison (negative: the first entry goes first). The
// entries may come from a file, so the comparisons are three-way on exact keys (a strict weak
// order), and entries they rank alike keep their places.
LOGPALETTE* sortedCopy(HPALETTE palette, int (*compare)(const PALETTEENTRY&, const PALETTEENTRY&))
{
    // The caller owns the returned record. Without a palette it comes back unsorted.
    LOGPALETTE* record = CreateLogPalette(palette, 256);
    if (record && palette)
        std::stable_sort(record->palPalEntry, record->palPalEntry + record->palNumEntries,
            [compare](const PALETTEENTRY& a, const PALETTEENTRY& b) { return compare(a, b) < 0; });
    return record;
}

// Twice the lightness, exact in integers.
int lightnessTwice(const HueLight& e)
{
    // Halving would make different sums equal: 4 + 1 and 4 + 0 would both give 2.
    return e.max + e.min;
}

int compareFlags(const PALETTEENTRY& first, const PALETTEENTRY& second)
{
    // Higher flag values go first. The bytes are widened to int, so the difference cannot
    // overflow.
    return second.peFlags - first.peFlags;
}
} // namespace

int CompareHueLightness(const PALETTEENTRY& first, const PALETTEENTRY& second)
{
    const HueLight a = hueOf(first), b = hueOf(second);
    // Larger hues go first, and equal hues are ordered from light to dark. A tolerance in this
    // test would break the strict order the sort needs.
    if (a.hue != b.hue)
        return b.hue > a.hue ? 1 : -1;
    return lightnessTwice(b) - lightnessTwice(a);
}

int CompareLightness(const PALETTEENTRY& first, const PALETTEENTRY& second)
{
    return lightnessTwice(hueOf(second)) - lightnessTwice(hueOf(first));
}

LOGPALETTE* SortPaletteColors(HPALETTE palette, bool byLightness)
{
    return sortedCopy(palette, byLightness ? CompareLightness : CompareHueLightness);
}

LOGPALETTE* SortPaletteByFlags(HPALETTE palette)
{
    return sortedCopy(palette, compareFlags);
}

// ---- undo ----

namespace {
constexpr int kDibUndoKind = 34; // the kind of an image's own pixel step
} // namespace

// Returns 1 only when a step was really stored. An empty rectangle saves the whole image, and
// keepPixels then decides whether the DIB is copied or just the attributes and alpha.
int CDibImage::PushUndo(unsigned descriptionId, bool keepPixels, const RECT& rect)
{
    DocumentServices* services = GetDocumentServices();
    if (!document || !services)
        return 0;
    // A document that keeps no steps would throw the copy away at once; it still hears of the
    // change, so that the picture reads changed and closing it asks about the work.
    if (!services->KeepsUndoSteps(document)) {
        services->AddUndoStep(document, descriptionId, nullptr, 0, kDibUndoKind, 0, 1, nullptr, nullptr);
        return 0;
    }
    // The record points to this image without owning it, so the image must still exist when the
    // step is restored.
    auto* record = new DibUndoRecord { this, nullptr, rect, keepPixels };
    if (IsRectEmpty(rect))
        record->saved = new CDibImage(*this, keepPixels);
    else {
        record->saved = new CDibImage;
        CopyRect(*record->saved, &rect, false);
    }
    if (!services->AddUndo(document, descriptionId, record, kDibUndoKind, &CDibImage::RestoreUndo, &CDibImage::FreeUndo)) {
        // A refused record was not taken over, so it is freed here.
        FreeUndo(record);
        return 0;
    }
    return 1;
}

void CDibImage::RestoreUndo(void* opaque)
{
    auto* record = static_cast<DibUndoRecord*>(opaque);
    CDibImage* image = record->image;
    bool whole = IsRectEmpty(record->rect);
    // Save the present state first, so that the same record serves undo and redo.
    CDibImage* present;
    // Saves the present state in the same form PushUndo used, so the next restore finds what it
    // expects.
    if (whole)
        present = new CDibImage(*image, record->keepPixels);
    else {
        present = new CDibImage;
        image->CopyRect(*present, &record->rect, false);
    }
    // When the step holds no pixels, the block is set aside first. CopyFrom begins with Release,
    // which would otherwise free the only copy.
    HGLOBAL kept = record->keepPixels ? nullptr : image->Detach();
    if (whole)
        image->CopyFrom(*record->saved);
    else
        image->PasteRect(*record->saved, record->rect);
    if (kept)
        image->Attach(kept, nullptr);
    delete record->saved;
    // The record now holds the state just replaced, so restoring it again goes the other way.
    record->saved = present;
    image->InvalidateArea(nullptr);
}

// Frees the saved image and the record; the image the step belongs to is not touched.
void CDibImage::FreeUndo(void* opaque)
{
    auto* record = static_cast<DibUndoRecord*>(opaque);
    delete record->saved;
    delete record;
}

int CDibImage::CancelUndo()
{
    DocumentServices* services = GetDocumentServices();
    if (!document || !services)
        return 0;
    return services->UndoSteps(document) ? 1 : 0;
}

void CDibImage::InvalidateArea(const RECT* rect)
{
    DocumentServices* services = GetDocumentServices();
    if (!document || !services)
        return;
    // The rectangle is in image coordinates and is moved to the document's: with an offset of
    // (100, 50), 0, 0, 20, 10 becomes 100, 50, 120, 60. Null means the whole image.
    RECT area = rect ? *rect : RECT { 0, 0, width, height };
    area.left += offsetX;
    area.right += offsetX;
    area.top += offsetY;
    area.bottom += offsetY;
    services->InvalidateAreas(document, &area, nullptr);
}

} // namespace engine
