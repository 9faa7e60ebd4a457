// What the paint core takes from documents: the selection, the component switches, the layer's
// transparency lock, undo steps of a rectangle and redrawing.
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/paint_core.h"

#include <algorithm>

namespace engine {

namespace {

// Answers the paint core's questions from document and layer objects, so that the core reaches
// them through the PaintCoreServices interface. The class holds no data, so InstallPaintServices
// can register one static instance for all documents.
class DocumentPaintServices final : public PaintCoreServices {
public:
    CChannel* SelectionMask(CImageDoc* document) override
    {
        // A selection object that selects nothing gives null, the same answer as having no
        // document or no selection object.
        return document && document->selection && !document->NothingSelected() ? document->selection : nullptr;
    }
    void ComponentSwitches(CImageDoc* document, int switches[4]) override
    {
        // Without a document all four components count as switched on.
        for (int i = 0; i < 4; ++i)
            switches[i] = document ? document->channelEditable[static_cast<std::size_t>(i)] : 1;
    }
    bool TransparencyLocked(const CDibImage* image) override
    {
        return image && image->layer && image->layer->lockTransparency;
    }
    void PushRectUndo(CImageDoc*, CDibImage* image, const platform::RECT& rect, unsigned captionId) override
    {
        image->PushUndo(captionId, true, rect);
    }
    void InvalidateArea(CImageDoc* document, const platform::RECT& rect) override
    {
        if (document)
            document->InvalidateAreas(&rect, nullptr);
    }
};

} // namespace

void InstallPaintServices()
{
    static DocumentPaintServices services;
    // Repeated calls are harmless: services already in place are not set again.
    if (&GetPaintCoreServices() != &services)
        SetPaintCoreServices(&services);
}

} // namespace engine
