// The four colour styles of the program's windows, chosen by their command ids 215..218.
#pragma once

namespace app {

// Sets the style of every window of the application. An id outside 215..218 changes nothing
// but the base style. Needs a QApplication.
void ApplyVisualStyle(unsigned lookId);

} // namespace app
