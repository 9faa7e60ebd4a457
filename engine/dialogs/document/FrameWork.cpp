// The Frame dialog's work.
#include "engine/dialogs/document/FrameWork.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/EffectHelpers.h"
#include "engine/document/Sprite.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

namespace engine {

namespace {

// The canvas, the layer's mask, the saved channels and the selection take the image's new
// size, with the old picture at (dx, dy) in it.
void followNewSize(CImageDoc& document, CDibImage& image, int dx, int dy)
{
    document.canvasWidth = image.width, document.canvasHeight = image.height;
    if (CSprite* layer = document.activeLayer) {
        if (layer->mask)
            layer->mask->Resize(image.width, image.height, dx, dy, true);
        layer->Activate();
    }
    image.InvalidateArea(0, 0, image.width, image.height);
    for (CChannel* channel : document.savedChannels)
        channel->Resize(image.width, image.height, dx, dy, true);
    if (document.selection) {
        document.selection->Resize(image.width, image.height, dx, dy, true);
        document.selection->InvalidateBoundary();
    }
}

FrameOutcome addFrame(CImageDoc& document, CDibImage& image, const FrameSettings& s, bool border)
{
    const unsigned undoText = border ? IDS_UNDO_BORDER : IDS_UNDO_FRAME;
    const FrameSpec spec { s.width, s.height, image.width + 2 * s.width, image.height + 2 * s.height,
        border ? 0 : s.inner, border ? 0 : s.outer };
    bool framed = false;
    CImageDoc::OwnWork work(document);
    {
        UndoGroupScope group(document, undoText);
        document.AddCanvasSizeUndo();
        image.PushUndo(undoText, true, RECT {});
        image.InvalidateArea(0, 0, image.width, image.height);
        framed = image.AddFrame(spec, s.matte, nullptr, nullptr) != 0;
        if (framed)
            followNewSize(document, image, s.width, s.height);
    }
    if (framed)
        return FrameOutcome::Done;
    // Only the group's own steps are dropped, not kept for redo: redoing them would bring
    // nothing back.
    work.TakeBack();
    platform::MessageBox(LoadResCString(border ? IDS_BORDER_FAILED : IDS_FRAME_FAILED));
    return FrameOutcome::Failed;
}

} // namespace

FrameOutcome ApplyFrame(CImageDoc& document, const FrameSettings& s)
{
    if (s.type == kFrameAddFrame && (s.width < s.outer + s.inner || s.height < s.outer + s.inner)) {
        platform::MessageBox(LoadResCString(IDS_FRAME_TOO_NARROW));
        return FrameOutcome::StayOpen;
    }
    // The dialog is modeless: layers may have come since it opened.
    if (!document.PrepareFlatEdit())
        return FrameOutcome::StayOpen;
    CDibImage* image = document.GetActiveImage();
    if (!image || !image->dib)
        return FrameOutcome::StayOpen;
    const platform::WaitCursor wait;
    if (s.type != kFrameBevel)
        return addFrame(document, *image, s, s.type == kFrameAddBorder);
    CImageDoc::OwnWork work(document);
    image->PushUndo(IDS_UNDO_BEVEL, true, RECT {});
    if (image->Bevel(s.width, s.height, s.direction == 0 ? 1 : 0, nullptr)) {
        work.Keep();
        document.UpdateAllViews(kHintRefreshActiveImage, nullptr);
        return FrameOutcome::Done;
    }
    // Dropped like a failed frame's steps: an older step stays.
    work.TakeBack();
    platform::MessageBox(LoadResCString(IDS_BEVEL_FAILED));
    return FrameOutcome::Failed;
}

} // namespace engine
