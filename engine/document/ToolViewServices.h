// What the document's interactive tools (move, crop) ask of the editing view beyond the paint
// core's services: its visible area, its guides, nudging and redrawing. (The view's document
// comes from the path services, the one place that answers it.) The editing view installs its
// own; tests install a stand-in.
#pragma once

#include "engine/document/CImageDoc.h"

namespace engine {

class CImageObjectView;

class ToolViewServices {
public:
    virtual ~ToolViewServices() = default;
    // The client area, in client coordinates.
    virtual platform::RECT ClientRect(CImageObjectView* view);
    // The guide under the client point, or null.
    virtual CImageDoc::Guide* HitTestGuide(CImageObjectView* view, double x, double y);
    // Draws the guide's line on the view, or takes it away.
    virtual void DrawGuide(CImageObjectView* view, CImageDoc::Guide* guide, bool erase);
    // Whether the view snaps moved outlines to guides.
    virtual bool SnapsToGuides(CImageObjectView* view);
    // The rectangle's top-left corner after snapping its top-left or bottom-right corner to a
    // nearby guide (client coordinates).
    virtual void SnapRectToGuides(
        CImageObjectView* view, double x1, double y1, double x2, double y2, double* x, double* y);
    // Moves the active layer (with its linked layers) or the selection by the offsets, in one
    // undo group.
    virtual void Nudge(CImageObjectView* view, int layerDx, int layerDy, int selectionDx, int selectionDy);
    // Redraws the view's image.
    virtual void RedrawImage(CImageObjectView* view);
};

// Null puts back the stand-in that has no document.
void SetToolViewServices(ToolViewServices* services);
ToolViewServices& GetToolViewServices();

} // namespace engine
