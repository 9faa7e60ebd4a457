// What the path code takes from documents: the path the document keeps, the canvas size the
// path's masks are made at and the selection they are combined into.
#include "engine/document/PathServices.h"

#include "engine/document/CImageDoc.h"
#include "engine/pixel/paths.h"

namespace engine {

namespace {

class DocumentPathServices final : public PathServices {
public:
    bool CanvasSize(CImageDoc* document, int* width, int* height) override
    {
        if (!document)
            return false;
        *width = document->canvasWidth;
        *height = document->canvasHeight;
        return true;
    }
    PathRecord* DocumentPath(CImageDoc* document) override { return document ? document->pathRecord.get() : nullptr; }
    void ReplaceDocumentPath(CImageDoc* document, std::unique_ptr<PathRecord> path) override
    {
        if (!document)
            return;
        const PathRecord* old = document->pathRecord.get();
        const bool changed = old && path ? !(*old == *path) : old != path.get();
        document->pathRecord = std::move(path);
        // The file keeps the path, and a new path is no undo step: it is unsaved work all the
        // same, which Save must write and closing must ask about.
        if (changed)
            document->RaiseChangeCount();
    }
    CChannel* DocumentSelection(CImageDoc* document) override { return document ? document->selection : nullptr; }
};

} // namespace

void InstallPathServices()
{
    static DocumentPathServices services;
    if (&GetPathServices() != &services)
        SetPathServices(&services);
}

} // namespace engine
