// The tools' outline layer over the editing view.
#pragma once

namespace engine {

class CImageObjectView;

// After a scroll, a zoom or a new size the outline layer's pixels lie where the outlines were:
// they come off, and every outline still shown is drawn again where it lies now.
void FollowOutlineGeometry(CImageObjectView& view);

} // namespace engine
