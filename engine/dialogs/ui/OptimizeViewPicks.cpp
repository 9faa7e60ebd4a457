// The colour pickers of the optimize and editing views as the document's Color Table window
// follows them.
#include "engine/dialogs/ui/EffectDialogWindows.h"

namespace engine::effects {

void EffectDialogWindows::MarkColorTableColor(CImageDoc& document, platform::COLORREF colour, bool nearest)
{
    CColorTableDlg* window = ColorTableWindow(document);
    if (!window || !window->isVisible())
        return;
    if (nearest)
        window->MarkNearestColor(colour);
    else
        window->MarkExactColor(colour);
}

} // namespace engine::effects
