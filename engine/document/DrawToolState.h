// What the image-map tools' shared gesture state is told from outside the tools.
#pragma once

namespace engine {

class CDrawObj;

// An area is deleted: a gesture drawing it ends.
void ForgetDrawToolArea(const CDrawObj* area);

} // namespace engine
