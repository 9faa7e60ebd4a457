// Transforming pixels of a document: cutting them out for a transform, putting the result back
// as a floating layer or in place of the edited image, and the rotate, scale and skew tools that
// drive it.
#pragma once

#include "engine/pixel/transform_tool.h"

#include <string>

namespace engine {

class CImageDoc;
class CSprite;

// The pixels to transform: with a selection they are cut out of the image (its own undo step)
// and `newLayer` says the result becomes a floating layer; without one a copy of the whole image,
// with an alpha plane for a layer image. Null when there is nothing to cut.
TransformBuffer* TransformCut(CImageDoc* document, CDibImage* image, bool* newLayer);

// Puts the result in place and releases it (record and image) in every case. With `newLayer` a
// floating layer "Floating Layer" over the edited image, in one undo group "Transform"; otherwise
// the layer image or channel mask takes the result's pixels and place with an undo step
// "Transform". False, the document unchanged, for another kind of image or without memory.
bool TransformPaste(CImageDoc* document, CDibImage* edited, TransformBuffer* result, bool newLayer);

// A layer holding a copy of the buffer's pixels (with an alpha plane of 255 when they have none),
// not yet in the document; null when none can be made.
CSprite* LayerFromTransformBuffer(CImageDoc* document, const TransformBuffer* buffer, const std::string& name, int opacity);

// The tool rows of the rotate, scale and skew tools: whichever is asked for, the kind the
// [Default] "transform" setting names is made.
ToolRecord* TransformToolCreate();
void TransformToolDestroy(ToolRecord* tool);
void RegisterTransformTools();

// Shows the frame around the selection (or the whole edited image) on the view.
void TransformToolActivate(ToolRecord* tool, CImageObjectView* view);
// Drops the cut pixels and the frame; the tool becomes inactive.
void TransformToolReset(ToolRecord* tool);
// Cuts the pixels, resamples them through the frame's matrix and puts them back, all in one undo
// group "Transform"; when no result comes of it the group is undone at once.
void TransformToolCommit(ToolRecord* tool, CImageObjectView* view);

void TransformToolButtonPress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);
void TransformToolButtonRelease(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);
void TransformToolMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);
void TransformToolCursor(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);
void TransformToolControl(ToolRecord* tool, int action, CImageObjectView* view);

} // namespace engine
