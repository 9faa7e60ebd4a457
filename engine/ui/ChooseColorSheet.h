// The editor's "Select Color" sheet, as its colour controls and panels open it.
#pragma once

#include "platform/gdi.h"

#include <string>

namespace engine {

// The modal sheet over a copy of the colour, owned by the editor's main window: the custom,
// web-safe and named pages. True with the choice written back after OK; false with the colour
// unchanged otherwise.
bool ChooseColorSheet(platform::COLORREF* colour);
// The same over the colour and its text (a colour name or six hexadecimal digits, as the page
// that made the choice writes it); both are written back after OK.
bool ChooseColorSheet(platform::COLORREF* colour, std::string* text);

} // namespace engine
