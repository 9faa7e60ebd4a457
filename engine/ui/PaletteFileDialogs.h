// The palette file dialogs of the colour tables, the swatch panel and Save Master Palette.
#pragma once

#include "engine/core/PaletteFile.h"

#include <optional>
#include <string>

class QWidget;

namespace engine {

// The file chooser over the colour tables folder with the palette filter (through the frame's
// file dialog provider); a chosen name without an extension gets ".PAL". Nothing when cancelled.
std::optional<std::string> ChoosePaletteFile(QWidget* owner, bool save);
// Shows the message of a load that failed; true when the file was read whole.
bool ShowPaletteFileStatus(PaletteFileStatus status);

} // namespace engine
