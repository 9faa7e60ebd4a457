// Channels: a document's named 8-bit masks (the selection, saved channels and layer masks),
// their cached bounds, undo recording, stored form, previews and editing operations.
#pragma once

#include "engine/core/DibImage.h"
#include "engine/pixel/boundary.h"
#include "platform/archive.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class CImageDoc;

// How a shape or mask enters a channel. Replace adds pixels like add (callers clear first)
// and differs only in how the bounds follow.
enum ChannelOp : int {
    kChannelAdd = 0,
    kChannelSubtract = 1,
    kChannelReplace = 2,
    kChannelIntersect = 3, // masks only
};

// Mask image roles (the image's owner kind).
constexpr std::int32_t kImageRoleChannel = 1;
constexpr std::int32_t kImageRoleLayerMask = 2;
// Undo kind of channel steps.
constexpr int kUndoKindChannel = 35;
// Room of the name field, terminating zero included.
constexpr std::size_t kChannelNameChars = 260;

class CChannel : public platform::CObject {
    TESS_DECLARE_SERIAL(CChannel)
public:
    CChannel();
    CChannel(int width, int height, const char* name, int opacity, const std::uint8_t* colour, CImageDoc* owner);
    CChannel(const CChannel& other);
    CChannel& operator=(const CChannel&) = delete;
    ~CChannel() override;

    void CopyFrom(const CChannel& other);
    void Reinit(int width, int height, const char* name, int opacity, const std::uint8_t* colour, CImageDoc* owner);
    CChannel* Duplicate() const;
    const char* GetName() const { return name; }
    void SetName(const char* text);

    int Width() const { return mask ? mask->width : 0; }
    int Height() const { return mask ? mask->height : 0; }

    // Queries.
    bool Bounds(int* x1, int* y1, int* x2, int* y2);
    RECT GetBoundsRect();
    bool IsEmpty();
    int Value(int x, int y) const;
    // The cached outline: inside the clip rectangle, and of the whole selected area (computed
    // when unknown; the rectangle only counts then). Always true.
    bool Boundary(const std::vector<BoundarySegment>** inside, const std::vector<BoundarySegment>** outside,
        int clipX1, int clipY1, int clipX2, int clipY2);
    CDibImage* GetPreview(int width, int height);
    CDibImage* GetListPreview(int width, int height);
    void InvalidateBounds() { boundsKnown = 0; }
    void InvalidateBoundary() { boundaryKnown = 0; }

    // Undo.
    void PushUndoCopy(unsigned id);
    void PushUndo(unsigned id);

    void Serialize(platform::CArchive& ar) override;

    // Editing.
    void AddSegment(int x, int y, int width, int value);
    void SubSegment(int x, int y, int width, int value);
    void CombineRect(ChannelOp op, int x, int y, int width, int height);
    void CombineEllipse(ChannelOp op, int x, int y, int width, int height, bool antialias);
    void CombineMask(CChannel* target, ChannelOp op, int offsetX, int offsetY) const;
    void Feather(CChannel* target, double radiusX, double radiusY, ChannelOp op, int offsetX, int offsetY);
    void Clear(bool recordUndo);
    void SelectAll();
    void Invert();
    void Sharpen();
    void Grow(int rx, int ry);
    void Shrink(int rx, int ry, bool edgeLock);
    void Border(int rx, int ry);
    void Translate(int dx, int dy, int fillWidth, int fillHeight, bool recordUndo);
    void Load(CChannel* target) const;
    // The layer's image (its alpha) or its mask channel, placed at the layer's position.
    void LayerAlpha(CDibImage* layerImage, int x, int y, unsigned undoId);
    void LayerMask(CChannel* layerMask, int x, int y, unsigned undoId);
    // The whole channel, or the box of what it holds, turned clockwise; the turned box keeps
    // its top left corner.
    void Rotate(bool wholeImage);
    // The part inside the area (clipped to the channel) turned clockwise about the area's top
    // left corner; what lies outside the area stays.
    void RotateWithin(const RECT& area);
    void Scale(int width, int height);
    void Resize(int width, int height, int offsetX, int offsetY, bool recordUndo);
    void Flip(const RECT* rect);
    void Mirror(const RECT* rect);

    // Fields, in declaration order.
    CImageDoc* owner = nullptr;
    std::uint8_t colour[3] {};
    std::int32_t opacity = 0;
    std::uint8_t showMasked = 1;
    std::uint8_t boundaryKnown = 1;
    std::vector<BoundarySegment> insideSegments;
    std::vector<BoundarySegment> outsideSegments;
    std::uint8_t empty = 1;
    std::uint8_t boundsKnown = 1;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    CDibImage* mask = nullptr;
    char name[kChannelNameChars] {};

private:
    void FreeContents();
    void copyFields(const CChannel& other);
    void updateShapeBounds(ChannelOp op, int x, int y, int width, int height);
    CDibImage* newMaskImage(int width, int height) const;
    void replaceMask(CDibImage* image);
    void fillMask(int x, int y, int width, int height, std::uint8_t value);
};

// The saved state of a channel for one undo step.
struct ChannelUndoRecord {
    CChannel* channel;
    CChannel* saved;
};
int ChannelUndoSwap(CImageDoc* document, int redo, int kind, void* record);

CChannel* NewSelectionMask(int width, int height, CImageDoc* owner);
CChannel* NewChannel(
    int width, int height, const char* name, int opacity, const std::uint8_t* colour, CImageDoc* owner);
CChannel* NewMaskChannel(
    CImageDoc* owner, int width, int height, const char* name, int opacity, const std::uint8_t* colour);

// Combines a rounded rectangle into the channel with the operation (adding by default; each
// piece is combined in turn, so subtracting takes all of it away): two end ellipses whose
// diameter is the shorter side times the corner ratio (truncated), and the rectangle between
// their centres.
void AddRoundedRectangle(CChannel& channel, int x, int y, int width, int height, double ratio, bool antialias,
    ChannelOp op = kChannelAdd);

// The name a duplicate gets: the same when it already ends in "Copy" or in "#" and a positive
// number without leading zeros, else the name and " Copy".
std::string MakeCopyName(const std::string& name);

// The visible flag of an image (a mask's show state; a layer's visibility).
inline bool ImageVisible(const CDibImage& image)
{
    return image.reserved5 != 0;
}
inline void SetImageVisible(CDibImage& image, bool visible)
{
    image.reserved5 = visible ? 1 : 0;
}

} // namespace engine
