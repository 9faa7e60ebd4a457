// Outlines drawn again after the view they are shown on cleared its outline pixels.
#pragma once

namespace engine {

class CImageObjectView;

// Draws again every draw core's outline shown on the view.
void DrawCoreRedrawShown(CImageObjectView* view);

} // namespace engine
