// The move tool: drags the selection outline (Alt), a floating layer, the active layer with its
// linked layers, or a guide; a click without motion on a floating layer anchors it. The drag
// itself is the selection drag, which takes over the tool's callbacks until the release.
#pragma once

#include "engine/document/CImageDoc.h"
#include "engine/pixel/tools.h"

namespace engine {

// What a selection drag moves.
enum SelectionDragKind : int {
    kDragSelectionOutline = 0,
    kDragLiftSelection = 1, // lifted into a floating layer on the first motion
    kDragLayers = 2, // the active layer with its linked layers
    kDragFloating = 3,
    kDragLayerOutline = 4, // the active and linked layers, shown as one outline
};

struct MoveTool {
    CImageDoc::Guide* guide = nullptr; // the guide being dragged
    CImageObjectView* guideView = nullptr;
    OutlineCanvas* guideCanvas = nullptr; // where the dragged guide's line is drawn
    RECT bounds {}; // the outline, canvas coordinates
    DrawCore* outline = nullptr;
};
MoveTool* MoveToolOf(ToolRecord* tool);

ToolRecord* MoveToolNew();
void MoveToolFree(ToolRecord* tool);
// Shows the outline of what a drag would move: the selection's box, else the floating layer, else
// the active and linked layers' content (nothing while one of them is locked).
void MoveToolShowOutline(ToolRecord* tool, CImageObjectView* view);
// A ruler drag: a new guide that the following motion places and the release keeps or deletes.
void MoveToolStartGuide(ToolRecord* tool, CImageObjectView* view, bool vertical);
void SelectionDragStart(ToolRecord* tool, CImageObjectView* view, ToolEvent* event, int kind);

// Fills the tool table's row for kToolMove.
void RegisterMoveTool();

} // namespace engine
