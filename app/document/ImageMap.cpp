// The preview-and-commit record of a darkroom adjustment.
#include "app/document/ImageMap.h"

#include "app/document/CImageDoc.h"
#include "app/image/CChannel.h"
#include "app/image/CDibImage.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/BlendModes.h"

#include <cstring>
#include <memory>

namespace app {

namespace {

constexpr int kReplaceMode = 17;

// Copies the saved pixels back over the stored area, when the picture can still take them.
bool restoreSaved(ImageMap* map)
{
    CDibImage* saved = map->saved;
    const int width = map->right - map->left, height = map->bottom - map->top;
    if (!saved || saved->GetBytesPerPixel() != map->image->GetBytesPerPixel() || saved->GetSize().cx != width
        || saved->GetSize().cy != height || map->right > map->image->GetSize().cx
        || map->bottom > map->image->GetSize().cy)
        return false;
    PixelRegion from, to;
    PixelRegionInit(&from, saved, 0, 0, width, height, 0);
    PixelRegionInit(&to, map->image, map->left, map->top, width, height, 1);
    CopyRegion(&from, &to);
    map->applied = false;
    return true;
}

// The tables map each byte of a pixel as a level. A picture of one byte a pixel is made of levels
// only when every index of its colour table stands for the grey of its own value; the indices of
// any other table mapped as levels would give each pixel an unrelated colour of the table.
bool bytesAreLevels(const CDibImage& image)
{
    if (image.GetBytesPerPixel() != 1)
        return true;
    platform::GlobalLockGuard lock(image.GetHandle());
    const auto* header = static_cast<const std::uint8_t*>(lock.data());
    if (!header)
        return false;
    platform::DWORD headerSize = 0;
    std::memcpy(&headerSize, header, sizeof headerSize);
    const std::size_t entrySize = headerSize == sizeof(platform::BITMAPCOREHEADER) ? 3 : 4;
    const int count = DibNumColors(header);
    if (headerSize + std::size_t(count) * entrySize > platform::GlobalSize(image.GetHandle()))
        return false;
    const std::uint8_t* table = header + headerSize;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* entry = table + std::size_t(i) * entrySize;
        if (entry[0] != i || entry[1] != i || entry[2] != i)
            return false;
    }
    return true;
}

// Whether the tables can map the picture's bytes as they are.
bool mappable(const CDibImage& image)
{
    const int bytes = image.GetBytesPerPixel();
    return (bytes == 1 || bytes == 3) && bytesAreLevels(image);
}

// Whether the working area still holds the saved pixels.
bool areaUnchanged(ImageMap* map)
{
    const int width = map->right - map->left, height = map->bottom - map->top;
    PixelRegion saved, area;
    PixelRegionInit(&saved, map->saved, 0, 0, width, height, 0);
    PixelRegionInit(&area, map->image, map->left, map->top, width, height, 0);
    return RegionsEqual(&saved, &area);
}

} // namespace

CImageDoc* PhotoDocumentOf(CDibImage* image)
{
    return image ? dynamic_cast<CImageDoc*>(image->GetDocument()) : nullptr;
}

ImageMap* ImageMapNew(CImageDoc* document, CDibImage* image, unsigned undoStringId, bool recordUndo)
{
    auto* map = new ImageMap;
    // The one road of the fixes to true colour, taken before the adjustment reads the picture
    // (its histogram, the tables' count): left as it is, such a picture would not change at all.
    if (document && recordUndo && document->UndoEnabled() && image == document->GetImage() && image->GetHandle()
        && !mappable(*image))
        map->turned = document->BeginPictureChange(undoStringId);
    if (document) {
        map->undoWasEnabled = document->UndoEnabled();
        document->DisableUndo();
    }
    map->document = document;
    map->image = image;
    map->undoStringId = undoStringId;
    map->recordUndo = recordUndo;
    return map;
}

void ImageMapApply(ImageMap* map, ImageMapCallback callback, void* data)
{
    if (!map || !map->image || !callback)
        return;
    CDibImage& image = *map->image;
    if (!image.GetHandle() || !mappable(image))
        return;
    map->callback = callback;
    map->data = data;
    if (map->saved) {
        if (!restoreSaved(map))
            return;
    } else {
        int left, top, right, bottom;
        image.GetSelectionBounds(map->document, left, top, right, bottom);
        if (right <= left || bottom <= top)
            return;
        auto saved = std::make_unique<CDibImage>();
        const platform::RECT area { left, top, right, bottom };
        if (!image.CopyRect(*saved, &area, 0))
            return;
        map->saved = saved.release();
        map->left = left;
        map->top = top;
        map->right = right;
        map->bottom = bottom;
    }
    const int width = map->right - map->left, height = map->bottom - map->top;
    // The mapping goes into a copy of the saved area, which is then put onto the picture.
    CDibImage mapped(*map->saved, 1);
    PixelRegionInit(&map->source, map->saved, 0, 0, width, height, 0);
    PixelRegionInit(&map->destination, &mapped, 0, 0, width, height, 1);
    callback(data, &map->source, &map->destination);
    PixelRegion layer;
    PixelRegionInit(&layer, &mapped, 0, 0, width, height, 0);
    PixelRegion maskRegion;
    const PixelRegion* mask = nullptr;
    CChannel* selection = map->document ? map->document->GetSelectionChannel() : nullptr;
    if (selection && selection->GetMask() && !selection->IsEmpty()) {
        CDibImage* maskImage = selection->GetMask();
        const platform::POINT offset = image.GetLayerOffset();
        PixelRegionInit(&maskRegion, maskImage, map->left + offset.x, map->top + offset.y, width, height, 0);
        if (maskImage->GetBytesPerPixel() == 1 && map->left + offset.x >= 0 && map->top + offset.y >= 0
            && map->right + offset.x <= maskImage->GetSize().cx && map->bottom + offset.y <= maskImage->GetSize().cy)
            mask = &maskRegion;
    }
    CompositeLayerOnImage(image, map->document, &layer, 255, kReplaceMode, map->left, map->top, mask);
    image.InvalidateArea(map->left, map->top, width, height);
    map->applied = true;
}

void ImageMapApplyLut(ImageMap* map, const Lut* lut)
{
    ImageMapApply(
        map,
        [](void* tables, const PixelRegion* source, PixelRegion* destination) {
            LutProcess(static_cast<const Lut*>(tables), source, destination);
        },
        const_cast<Lut*>(lut));
}

void ImageMapCommit(ImageMap* map)
{
    if (!map)
        return;
    if (map->document && map->undoWasEnabled)
        map->document->EnableUndo();
    const bool changed = map->saved && !areaUnchanged(map);
    if (map->turned.begun) {
        // The step that turned the picture holds it as it came; with nothing changed the
        // picture goes back to its colour table and no step stays.
        if (!changed)
            map->document->CancelPictureChange(map->turned);
    } else if (changed && map->recordUndo && map->document) {
        map->document->PushRegionUndo(
            map->image, map->left, map->top, map->right, map->bottom, map->saved, 1, map->undoStringId);
        map->saved = nullptr;
    }
    ImageMapFree(map);
}

void ImageMapAbort(ImageMap* map)
{
    if (!map)
        return;
    if (map->saved && restoreSaved(map))
        map->image->InvalidateArea(map->left, map->top, map->right - map->left, map->bottom - map->top);
    if (map->document && map->undoWasEnabled)
        map->document->EnableUndo();
    if (map->turned.begun)
        map->document->CancelPictureChange(map->turned);
    ImageMapFree(map);
}

void ImageMapFree(ImageMap* map)
{
    if (!map)
        return;
    delete map->saved;
    delete map;
}

} // namespace app
