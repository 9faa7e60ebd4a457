// Loading a picture: the reader chosen by type code and the common final step.
#pragma once

#include "platform/memory.h"

#include <string>

namespace app {

class CDibImage;

// Reads any picture that the system's picture support understands into a new 24-bit packed DIB
// on white, or null.
platform::HGLOBAL LoadOlePicture(const std::string& path);

// The Photo CD size chooser that the window code installs: it returns the resolution index the
// user picked (0 to 6), or -1 for Cancel. Without one the preselected index 3 is read.
using PhotoCdSizeChooser = int (*)();
void SetPhotoCdSizeChooser(PhotoCdSizeChooser chooser);

// The final step of a load whose reader delivered an object: the target takes over the object's
// DIB, alpha plane and following pages, and the object is deleted. 1 when a picture arrived.
int AdoptLoadedImage(CDibImage& target, CDibImage* loaded);

// Hands the picture's pixels to the caller with its transparent parts on white, as a screen
// bitmap shows them: a picture with an alpha plane arrives at 24 bits, any other as it was.
platform::HGLOBAL DetachOnWhite(CDibImage& picture);

} // namespace app
