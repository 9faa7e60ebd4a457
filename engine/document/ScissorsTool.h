// The intelligent scissors: seeds placed on the image are joined by paths along strong edges;
// when the chain comes back to its first seed the enclosed area becomes a mask, and a click
// inside it combines it with the selection.
#pragma once

#include "engine/pixel/scissors.h"
#include "engine/pixel/tools.h"

namespace engine {

// The undo group of the combined selection.
constexpr unsigned kScissorsUndoText = 1093; // "Intelligent Lasso Select"

// The options record, loaded from [poly]: feather is flagsA[0] (default off), antialias
// flagsB[0] (default on; not used here), the feather radius values[0].
SelectionOptions& TheScissorsOptions();

ScissorsTool* ScissorsToolOf(ToolRecord* tool);
ToolRecord* ScissorsToolNew();
void ScissorsToolFree(ToolRecord* tool);
void ScissorsToolReset(ScissorsTool* scissors);

// The chain is closed.
bool LassoSelectIsClosed(ToolRecord* tool);
// Whether closing the open outline would succeed and give a selection to finish.
bool LassoSelectCanClose(ToolRecord* tool);
// Closes the chain from its last seed back to the first; 1 when a closing curve was added.
int LassoSelectClose(ToolRecord* tool);
// Combines a closed chain's mask with the selection (one undo group) and resets the tool.
void LassoSelectFinish(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);

// What a click at the canvas point would do: 4 on a seed, 5 on a curve, the combine operation (0
// to 3) inside a closed chain's mask, -1 elsewhere in a closed chain, -2 otherwise.
int ScissorsOperation(ToolRecord* tool, int x, int y, std::uint32_t state);

// Fills the tool table's row for kToolIntelligentScissors.
void RegisterScissorsTool();

} // namespace engine
