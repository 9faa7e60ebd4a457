// Channels: creation, copies, cached bounds, undo recording, stored form and previews.
#include "engine/pixel/channel.h"

#include "engine/core/Utilities.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/preview_cache.h"
#include "engine/pixel/scale.h"
#include "engine/res/resource.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace engine {

// Builds, copies, measures and stores an 8-bit mask together with facts cached about it: the box
// around its non-zero pixels, whether it holds any, and its outline. The flags boundsKnown and
// boundaryKnown say whether those facts can be used; Bounds and Boundary recompute them on demand,
// so after a change it is enough to lower a flag. A channel owns its mask image and the image
// points back at the channel, so each copy sets that pointer anew. Undo works on whole copies:
// PushUndoCopy stores one before an edit, and ChannelUndoSwap exchanges it with the present state.
TESS_IMPLEMENT_SERIAL(CChannel, CObject, 0)

namespace {

// Cuts longer text at 259 bytes so that the terminating zero fits; null text gives an empty name.
// Bytes behind the zero keep their old contents, and Serialize stores only the part up to the
// zero.
void copyName(char* field, const char* text)
{
    std::size_t n = text ? std::min(std::strlen(text), kChannelNameChars - 1) : 0;
    if (n)
        std::memcpy(field, text, n);
    field[n] = 0;
}

// A top-down view of an 8-bit mask image's rows.
struct MaskRows {
    explicit MaskRows(const CDibImage* image)
    {
        if (image)
            GetImagePlanes(image, &planes);
    }
    std::uint8_t* row(int y) const { return planes.topRow + planes.rowStep * y; }
    // False when topRow is null; test this before calling row().
    explicit operator bool() const { return planes.topRow != nullptr; }
    ImagePlanes planes;
};

} // namespace

CChannel::CChannel()
    : CChannel(0, 0, "", 0, nullptr, nullptr)
{
}

// Makes no mask: Width and Height stay 0 until the caller attaches one, as makeChannel does. The
// field defaults (empty, bounds and outline known) together with this box already describe an
// all-zero mask of that size, so attaching a fresh image needs no scan.
CChannel::CChannel(
    int width, int height, const char* text, int opacityValue, const std::uint8_t* rgb, CImageDoc* ownerDoc)
    : owner(ownerDoc)
    , opacity(opacityValue)
    , x2(width)
    , y2(height)
{
    if (rgb)
        std::memcpy(colour, rgb, 3);
    copyName(name, text);
}

CChannel::CChannel(const CChannel& other)
    : CObject()
{
    copyFields(other);
    // copyFields leaves the name out, so it is copied separately here.
    copyName(name, other.name);
}

CChannel::~CChannel()
{
    FreeContents();
}

// The pointer is cleared after the delete because the channel lives on when CopyFrom, Reinit or
// Serialize calls this. The flags and the box are left for the caller to set.
void CChannel::FreeContents()
{
    insideSegments = {};
    outsideSegments = {};
    delete mask;
    mask = nullptr;
}

// The channel must be new or have gone through FreeContents, since the old mask pointer is
// overwritten without a delete. Flags, box and segments are taken over as they are, because the
// pixels they describe are copied too.
void CChannel::copyFields(const CChannel& other)
{
    std::memcpy(colour, other.colour, 3);
    opacity = other.opacity;
    showMasked = other.showMasked;
    empty = other.empty;
    boundsKnown = other.boundsKnown;
    boundaryKnown = other.boundaryKnown;
    insideSegments = other.insideSegments;
    outsideSegments = other.outsideSegments;
    x1 = other.x1, y1 = other.y1, x2 = other.x2, y2 = other.y2;
    owner = other.owner;
    if (other.mask) {
        auto copy = std::make_unique<CDibImage>(*other.mask, true);
        // An image can exist without pixels, so only a copy that lacks the pixels its source has
        // counts as out of memory.
        if (other.mask->dib && !copy->dib)
            throw std::bad_alloc();
        copy->channel = this;
        mask = copy.release();
    }
}

// The name stays as it is, so swapping in an undo state does not take back a rename.
void CChannel::CopyFrom(const CChannel& other)
{
    // Freeing this channel's contents would otherwise destroy the source before it is read.
    if (&other == this)
        return;
    FreeContents();
    copyFields(other);
}

void CChannel::Reinit(
    int width, int height, const char* text, int opacityValue, const std::uint8_t* rgb, CImageDoc* ownerDoc)
{
    // The new image is made before anything is freed, so running out of memory leaves the channel
    // as it was. The role is read next, because FreeContents deletes the image that holds it.
    auto image = std::make_unique<CDibImage>();
    if (!image->CreateGray8(width, height))
        throw std::bad_alloc();
    std::int32_t role = mask ? mask->imageRole : kImageRoleChannel;
    FreeContents();
    // colour is zeroed before rgb is read, so rgb must not point into this channel.
    std::memset(colour, 0, 3);
    if (rgb)
        std::memcpy(colour, rgb, 3);
    opacity = opacityValue;
    showMasked = 1;
    boundaryKnown = 1;
    empty = 1;
    boundsKnown = 1;
    x1 = y1 = 0, x2 = width, y2 = height;
    copyName(name, text);
    owner = ownerDoc;
    image->document = ownerDoc;
    image->channel = this;
    image->imageRole = role;
    SetImageVisible(*image, true);
    mask = image.release();
}

namespace {
// Both objects are held by unique_ptr until complete, so a failed allocation frees what was made.
// The channel then owns the image, and the caller owns the returned channel.
CChannel* makeChannel(
    int width, int height, const char* name, int opacity, const std::uint8_t* colour, CImageDoc* owner, int role)
{
    auto channel = std::make_unique<CChannel>(width, height, name, opacity, colour, owner);
    auto image = std::make_unique<CDibImage>();
    if (!image->CreateGray8(width, height))
        throw std::bad_alloc();
    image->document = owner;
    image->channel = channel.get();
    image->imageRole = role;
    SetImageVisible(*image, true);
    channel->mask = image.release();
    return channel.release();
}
} // namespace

CChannel* NewSelectionMask(int width, int height, CImageDoc* owner)
{
    return makeChannel(
        width, height, LoadResCString(res::IDS_SELECTION).c_str(), 127, nullptr, owner, kImageRoleChannel);
}

CChannel* NewChannel(int width, int height, const char* name, int opacity, const std::uint8_t* colour, CImageDoc* owner)
{
    return makeChannel(width, height, name, opacity, colour, owner, kImageRoleChannel);
}

CChannel* NewMaskChannel(
    CImageDoc* owner, int width, int height, const char* name, int opacity, const std::uint8_t* colour)
{
    return makeChannel(width, height, name, opacity, colour, owner, kImageRoleLayerMask);
}

// With the resource text "Copy", "Sky" becomes "Sky Copy", while "Sky Copy" and "Sky #12" come
// back unchanged. "Sky #0", "Sky #07" and "Sky #" do not count as numbered and get the suffix.
std::string MakeCopyName(const std::string& name)
{
    const std::string copy = LoadResCString(res::IDS_COPY);
    if (name.size() >= copy.size() && name.compare(name.size() - copy.size(), copy.size(), copy) == 0)
        return name;
    auto hash = name.rfind('#');
    if (hash != std::string::npos) {
        std::string number = name.substr(hash + 1);
        bool digits = !number.empty() && number[0] != '0'
            && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits)
            return name;
    }
    return name + " " + copy;
}

// Goes through NewChannel, so the result has the role kImageRoleChannel even when a layer mask is
// duplicated.
CChannel* CChannel::Duplicate() const
{
    std::string copyName = MakeCopyName(name);
    std::unique_ptr<CChannel> dup(NewChannel(Width(), Height(), copyName.c_str(), opacity, colour, owner));
    if (mask && mask->dib) {
        PixelRegion src, dst;
        PixelRegionInit(&src, mask, 0, 0, Width(), Height(), false);
        PixelRegionInit(&dst, dup->mask, 0, 0, Width(), Height(), true);
        CopyRegion(&src, &dst);
        // The constructor declared the duplicate empty with known bounds, which need not hold once
        // pixels are copied in.
        dup->boundsKnown = 0;
        SetImageVisible(*dup->mask, ImageVisible(*mask));
    }
    dup->showMasked = showMasked;
    return dup.release();
}

void CChannel::SetName(const char* text)
{
    copyName(name, text);
}

// ---- queries ----

bool CChannel::Bounds(int* outX1, int* outY1, int* outX2, int* outY2)
{
    // The box is half-open: x2 and y2 lie one past the last non-zero pixel. Pixels set in columns
    // 3 to 7 and rows 2 to 4 give 3, 2, 8, 5. With nothing set the box is the whole mask, so
    // callers must test the result to tell an empty channel from a full one.
    if (!boundsKnown) {
        const int w = Width(), h = Height();
        MaskRows rows(mask);
        bool any = false;
        // A set first pixel and a set last pixel already force the box to be the whole mask, so
        // the scan is skipped.
        if (rows && w > 0 && h > 0 && rows.row(0)[0] && rows.row(h - 1)[w - 1]) {
            any = true;
            x1 = 0, y1 = 0, x2 = w, y2 = h;
        } else if (rows) {
            int minX = w, minY = h, maxX = -1, maxY = -1;
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* row = rows.row(y);
                int first = 0;
                while (first < w && !row[first])
                    ++first;
                if (first == w)
                    continue;
                int last = w - 1;
                // Needs no lower limit: the row is known to hold a non-zero pixel at first.
                while (!row[last])
                    --last;
                minX = std::min(minX, first);
                maxX = std::max(maxX, last);
                minY = std::min(minY, y);
                maxY = y;
            }
            if (maxY >= 0) {
                any = true;
                x1 = minX, y1 = minY;
                x2 = std::clamp(maxX + 1, 0, w);
                y2 = std::clamp(maxY + 1, 0, h);
            }
        }
        empty = any ? 0 : 1;
        if (!any)
            x1 = 0, y1 = 0, x2 = w, y2 = h;
        boundsKnown = 1;
    }
    if (outX1)
        *outX1 = x1;
    if (outY1)
        *outY1 = y1;
    if (outX2)
        *outX2 = x2;
    if (outY2)
        *outY2 = y2;
    return !empty;
}

RECT CChannel::GetBoundsRect()
{
    Bounds(nullptr, nullptr, nullptr, nullptr);
    return RECT { x1, y1, x2, y2 };
}

// Stops at the first non-zero pixel and then leaves the caches untouched, so a false result does
// not mean that x1 to y2 are current; call Bounds before using them. Only a full scan that finds
// nothing is cached, together with an empty outline. A channel without a mask counts as empty.
bool CChannel::IsEmpty()
{
    if (boundsKnown)
        return empty != 0;
    MaskRows rows(mask);
    const int w = Width(), h = Height();
    for (int y = 0; rows && y < h; ++y) {
        const std::uint8_t* row = rows.row(y);
        if (std::any_of(row, row + w, [](std::uint8_t v) { return v != 0; }))
            return false;
    }
    empty = 1;
    boundsKnown = 1;
    boundaryKnown = 1;
    insideSegments = {};
    outsideSegments = {};
    x1 = 0, y1 = 0, x2 = w, y2 = h;
    return true;
}

bool CChannel::Boundary(const std::vector<BoundarySegment>** inside, const std::vector<BoundarySegment>** outside,
    int clipX1, int clipY1, int clipX2, int clipY2)
{
    // The pointers handed out lead to the channel's own vectors, so a recomputation changes what
    // they show and they die with the channel.
    if (!boundaryKnown) {
        insideSegments = {};
        outsideSegments = {};
        int bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
        // An empty or missing mask leaves both lists empty, and that result is cached too.
        if (mask && Bounds(&bx1, &by1, &bx2, &by2)) {
            PixelRegion box;
            PixelRegionInit(&box, mask, bx1, by1, bx2 - bx1, by2 - by1, false);
            outsideSegments = FindMaskBoundary(&box, kBoundaryWithinBounds, clipX1, clipY1, clipX2, clipY2);
            // Nothing outside the box is set, so the clip is cut down to it; if the two do not
            // overlap, insideSegments stays empty.
            clipX1 = std::max(clipX1, bx1), clipY1 = std::max(clipY1, by1);
            clipX2 = std::min(clipX2, bx2), clipY2 = std::min(clipY2, by2);
            if (clipX1 < clipX2 && clipY1 < clipY2) {
                PixelRegion whole;
                PixelRegionInit(&whole, mask, 0, 0, Width(), Height(), false);
                insideSegments = FindMaskBoundary(&whole, kBoundaryIgnoreBounds, clipX1, clipY1, clipX2, clipY2);
            }
        }
        boundaryKnown = 1;
    }
    if (inside)
        *inside = &insideSegments;
    if (outside)
        *outside = &outsideSegments;
    return true;
}

int CChannel::Value(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    // Known bounds answer for pixels outside the box without touching the mask.
    if (boundsKnown && (empty || x < x1 || x >= x2 || y < y1 || y >= y2))
        return 0;
    MaskRows rows(mask);
    return rows ? rows.row(y)[x] : 0;
}

CDibImage* CChannel::GetPreview(int width, int height)
{
    if (!mask || !mask->dib)
        return nullptr;
    if (mask->previewCache)
        if (CDibImage* hit = PreviewCacheGet(&mask->previewCache, width, height))
            return hit;
    width = std::max(width, 1);
    height = std::max(height, 1);
    int step = 1;
    // Raises the step while twice the preview size times the next step stays below the mask size
    // in both directions. A 1000 by 1000 mask shown at 100 by 100 stops at step 4, since 100 * 2 *
    // 5 is not below 1000.
    while (width * 2 * (step + 1) < mask->width && height * 2 * (step + 1) < mask->height)
        ++step;
    auto preview = std::make_unique<CDibImage>();
    if (!preview->CreateGray8(width, height))
        throw std::bad_alloc();
    PixelRegion src, dst;
    PixelRegionInit(&src, mask, 0, 0, mask->width, mask->height, false);
    PixelRegionInit(&dst, preview.get(), 0, 0, width, height, true);
    SubsampleRegion(&src, &dst, step);
    CDibImage* result = preview.get();
    // The cache takes the preview over, so callers get a borrowed pointer and must not delete it.
    if (!PreviewCacheAdd(&mask->previewCache, preview.release()))
        throw std::bad_alloc();
    return result;
}

CDibImage* CChannel::GetListPreview(int width, int height)
{
    constexpr int kListSize = 112;
    // On the first small request a 112 by 112 preview is cached before the wanted size is asked
    // for, so the lookup in GetPreview already has the larger one at hand.
    if (mask && !mask->previewCache && width <= kListSize && height <= kListSize) {
        CDibImage* large = GetPreview(kListSize, kListSize);
        if (width == kListSize && height == kListSize)
            return large;
    }
    return GetPreview(width, height);
}

// ---- undo ----

namespace {
// Frees the saved copy but not record->channel, which is the live channel the step refers to.
void freeChannelUndo(int, int, void* data)
{
    auto* record = static_cast<ChannelUndoRecord*>(data);
    delete record->saved;
    delete record;
}
} // namespace

void CChannel::PushUndoCopy(unsigned id)
{
    if (!owner)
        return;
    if (!UndoStepsKept(owner)) {
        // The step would be dropped at once: the change is counted without copying the mask.
        RecordUndoStep(owner, id, nullptr, 0, kUndoKindChannel, 0, 1, nullptr, nullptr);
        return;
    }
    auto saved = std::make_unique<CChannel>(*this);
    auto* record = new ChannelUndoRecord { this, saved.release() };
    RecordUndoStep(owner, id, record, 0, kUndoKindChannel, 0, 1, &ChannelUndoSwap, &freeChannelUndo);
}

// Must run before the mask is changed. The copy is taken first, so the saved state keeps its
// outline flag as it was, and only then is the live outline marked stale for the coming edit. That
// happens even when there is no owner and nothing is recorded.
void CChannel::PushUndo(unsigned id)
{
    PushUndoCopy(id);
    boundaryKnown = 0;
}

// Exchanges the two states, so running it again brings the later one back and one function serves
// both directions. The present state is copied before CopyFrom overwrites it.
int ChannelUndoSwap(CImageDoc*, int, int, void* data)
{
    auto* record = static_cast<ChannelUndoRecord*>(data);
    auto present = std::make_unique<CChannel>(*record->channel);
    record->channel->CopyFrom(*record->saved);
    delete record->saved;
    record->saved = present.release();
    return 1;
}

// ---- stored form ----

void CChannel::Serialize(platform::CArchive& ar)
{
    using platform::ArchiveException;
    if (ar.IsStoring()) {
        // Counts the terminating zero, so an empty name is stored with length 1 and a length of 0
        // is refused on reading.
        auto nameLength = static_cast<std::int32_t>(std::strlen(name) + 1);
        ar << opacity << std::int32_t(colour[0]) << std::int32_t(colour[1]) << std::int32_t(colour[2])
           << std::int32_t(showMasked) << x1 << y1 << x2 << y2 << nameLength;
        ar.Write(name, static_cast<std::size_t>(nameLength));
        ar.WriteObject(mask);
        return;
    }
    // Everything is read into locals first: a record refused half-way changes nothing.
    std::int32_t storedOpacity = 0, red = 0, green = 0, blue = 0, shown = 0, bx1 = 0, by1 = 0, bx2 = 0, by2 = 0,
                 nameLength = 0;
    ar >> storedOpacity >> red >> green >> blue >> shown >> bx1 >> by1 >> bx2 >> by2 >> nameLength;
    if (nameLength < 1 || static_cast<std::size_t>(nameLength) > kChannelNameChars)
        throw ArchiveException(ArchiveException::badCount, "channel: name longer than its field");
    char storedName[kChannelNameChars] {};
    if (ar.Read(storedName, static_cast<std::size_t>(nameLength)) != static_cast<std::size_t>(nameLength))
        throw ArchiveException(ArchiveException::endOfFile, "channel: name cut short");
    // The stored bytes need not end in zero, so a name that fills the whole field gets its last
    // byte forced to zero.
    storedName[kChannelNameChars - 1] = 0;
    platform::CObject* object = ar.ReadObject(&CDibImage::classCDibImage);
    // The archive can hand back an object it has already read. Taking that as the mask would give
    // it two owners, so it is refused before the unique_ptr below could delete it.
    if (object && !ar.LastObjectWasNew())
        throw ArchiveException(ArchiveException::badIndex, "channel: mask shared with another object");
    std::unique_ptr<CDibImage> image(static_cast<CDibImage*>(object));
    if (image && image->dib && image->bitsPerPixel != 8)
        throw ArchiveException(ArchiveException::generic, "channel: mask is not an 8-bit image");

    FreeContents();
    opacity = storedOpacity;
    colour[0] = static_cast<std::uint8_t>(red);
    colour[1] = static_cast<std::uint8_t>(green);
    colour[2] = static_cast<std::uint8_t>(blue);
    showMasked = static_cast<std::uint8_t>(shown);
    x1 = bx1, y1 = by1, x2 = bx2, y2 = by2;
    std::memcpy(name, storedName, kChannelNameChars);
    // The stored box is not relied on: box, emptiness and outline are worked out again from the
    // pixels just read.
    boundsKnown = 0;
    boundaryKnown = 0;
    if (image) {
        // The record does not hold the owner, so it must be set before loading for the image to
        // get its document.
        image->channel = this;
        image->document = owner;
    }
    mask = image.release();
}

} // namespace engine
