// Flipping, mirroring and turning the edit target by itself (its selected part when there is
// one), and where a layer's rectangle goes when it or its canvas turns.
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/EffectHelpers.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

namespace engine {

namespace {

// A text active layer must be pixels before its pixels can turn.
enum class ImageTurn { Flip, Mirror, Rotate };

bool turnPixels(CDibImage& image, ImageTurn turn)
{
    if (turn == ImageTurn::Flip)
        return image.FlipVertical();
    if (turn == ImageTurn::Mirror)
        return image.FlipHorizontal();
    return image.Rotate90InPlace();
}

// The selection turns inside the same canvas rectangle as the pixels it selects, so that both
// still line up afterwards.
void turnSelectionWithin(CChannel& selection, ImageTurn turn, const RECT& area)
{
    if (turn == ImageTurn::Flip)
        selection.Flip(&area);
    else if (turn == ImageTurn::Mirror)
        selection.Mirror(&area);
    else
        selection.RotateWithin(area);
}

void turnActiveImage(CImageDoc& document, ImageTurn turn)
{
    document.SetViewMode(kViewEdit);
    if (!document.EnsureRasterLayer(true))
        return;
    CDibImage* image = document.GetActiveImage();
    if (!image)
        return;
    const unsigned undoText = turn == ImageTurn::Flip ? res::IDS_UNDO_FLIP
        : turn == ImageTurn::Mirror                  ? res::IDS_UNDO_MIRROR
                                                     : res::IDS_UNDO_ROTATE;
    unsigned failure = 0;
    CImageDoc::OwnWork work(document);
    {
        UndoGroupScope group(document, undoText);
        const platform::WaitCursor wait;
        int left = 0, top = 0, right = image->width, bottom = image->height;
        image->GetSelectionBounds(&document, &left, &top, &right, &bottom);
        CChannel* selection = document.selection;
        if (!document.NothingSelected() && selection && selection->mask) {
            // The selected box turns on a copy, which goes back through the turned selection:
            // pixels outside the selection stay, also where the turned copy covers them.
            const RECT box { left, top, right, bottom };
            CDibImage copy;
            if (left >= right || top >= bottom || !image->CopyRect(copy, &box, false))
                failure = res::IDS_SELECTED_IMAGE_FAILED;
            else if (!turnPixels(copy, turn))
                failure = turn == ImageTurn::Flip ? res::IDS_FLIP_FAILED
                    : turn == ImageTurn::Mirror  ? res::IDS_MIRROR_FAILED
                                                 : res::IDS_ROTATE_FAILED;
            else {
                const RECT area { left + image->offsetX, top + image->offsetY, right + image->offsetX,
                    bottom + image->offsetY };
                turnSelectionWithin(*selection, turn, area);
                document.ResetSelectionOutline();
                PixelRegion placed;
                PixelRegionInit(&placed, &copy, 0, 0, copy.width, copy.height, false);
                ApplyRegionToImage(image, &document, &placed, true, undoText, 255, kPaintReplace, left, top, nullptr, 0);
            }
        } else {
            // A turn under or of a floating layer: the base is put down first, so that the
            // background kept under the layer is the base's own and not the layer laid onto it,
            // and is kept again from the turned pixels afterwards.
            CSprite* floating = document.floatingLayer;
            if (floating)
                floating->DropOntoBase(true);
            image->PushUndo(undoText, true, RECT {});
            if (!turnPixels(*image, turn))
                failure = turn == ImageTurn::Flip ? res::IDS_FLIP_FAILED
                    : turn == ImageTurn::Mirror  ? res::IDS_MIRROR_FAILED
                                                 : res::IDS_ROTATE_FAILED;
            else if (selection && selection->mask && !selection->IsEmpty()) {
                // The whole-image switch hides a selection that is still there: it turns with
                // the pixels, inside the image's rectangle.
                const RECT area { image->offsetX, image->offsetY, image->offsetX + right, image->offsetY + bottom };
                turnSelectionWithin(*selection, turn, area);
                document.ResetSelectionOutline();
            }
            if (floating && !failure) {
                floating->LiftFromBase(true);
                // Its outline is traced from its pixels, which may be the ones that turned.
                floating->InvalidateFloating();
            }
        }
        if (!failure)
            image->InvalidateArea(0, 0, image->width, image->height);
    }
    if (failure) {
        // The group holds everything the command did; taking it back leaves the image whole.
        work.TakeBack(false);
        platform::MessageBox(LoadResCString(failure));
    }
}

} // namespace

void CImageDoc::RotateLayerPosition(
    int* x, int* y, int canvasWidth, int canvasHeight, int width, int height, bool turnCanvas, int direction)
{
    const int oldX = *x, oldY = *y;
    if (!turnCanvas) {
        *x = oldX + (width - height) / 2;
        *y = oldY + (height - width) / 2;
    } else if (direction == 1) {
        *x = canvasHeight - oldY - height;
        *y = oldX;
    } else if (direction == 2) {
        *x = canvasWidth - width - oldX;
        *y = canvasHeight - oldY - height;
    } else if (direction == 3) {
        *x = oldY;
        *y = canvasWidth - width - oldX;
    }
}

void CImageDoc::OnFlipImage()
{
    turnActiveImage(*this, ImageTurn::Flip);
}

void CImageDoc::OnMirrorImage()
{
    turnActiveImage(*this, ImageTurn::Mirror);
}

void CImageDoc::OnRotateImage90()
{
    turnActiveImage(*this, ImageTurn::Rotate);
}

} // namespace engine
