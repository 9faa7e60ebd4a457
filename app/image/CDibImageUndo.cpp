// Undo steps of pictures: recording a state in the owner document and swapping it back.
#include "app/image/DibImageOps.h"
#include "app/image/ImageUndo.h"

#include "app/image/ImageDocument.h"

#include <memory>

namespace app {

namespace {

// The picture's present state: a whole copy, or a copy of the rectangle.
CDibImage* saveState(CDibImage& image, int withPixels, const platform::RECT& rect)
{
    if (platform::IsRectEmpty(rect))
        return new CDibImage(image, withPixels);
    auto* part = new CDibImage;
    image.CopyRect(*part, &rect, 0);
    return part;
}

} // namespace

void* RecordUndoStep(CDibImage& image, unsigned nameId, int withPixels, const platform::RECT& rect)
{
    ImageDocument* document = image.GetDocument();
    if (!document)
        return nullptr;
    auto* record = new ImageUndoData;
    record->image = &image;
    record->saved = saveState(image, withPixels, rect);
    record->rect = rect;
    record->withPixels = withPixels;
    return document->PushUndoById(nameId, record, 0, kImageUndoKind, 0, 1, RestoreUndoImage, FreeUndoImage);
}

int CDibImage::PushUndo(unsigned nameId, int withPixels, const platform::RECT& rect)
{
    if (!m_pDocument)
        return 0;
    RecordUndoStep(*this, nameId, withPixels, rect);
    return 1;
}

int CDibImage::CancelUndo()
{
    // Not kept for redo: redone, the step of a failed change would change nothing and still mark
    // the picture changed.
    if (m_pDocument)
        m_pDocument->UndoSteps(1, 0, nullptr);
    return 0;
}

int RestoreUndoImage(ImageDocument* document, int, int, void* data)
{
    auto* record = static_cast<ImageUndoData*>(data);
    if (!record || !record->image)
        return 1;
    CDibImage& live = *record->image;
    std::unique_ptr<CDibImage> now(saveState(live, record->withPixels, record->rect));
    HGLOBAL kept = record->withPixels ? nullptr : live.Detach();
    if (platform::IsRectEmpty(record->rect))
        live.CopyFrom(*record->saved);
    else
        live.PasteRect(*record->saved, &record->rect);
    if (kept && !live.Attach(kept))
        platform::GlobalFree(kept);
    delete record->saved;
    // The next call on the same record goes the other way.
    record->saved = now.release();
    if (document)
        document->UpdateHistogram();
    return 1;
}

void FreeUndoImage(int, int, void* data)
{
    auto* record = static_cast<ImageUndoData*>(data);
    if (!record)
        return;
    delete record->saved;
    delete record;
}

} // namespace app
