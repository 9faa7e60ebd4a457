// The optimize view's colour picker as the document's Color Table window follows it.
#include "engine/dialogs/ui/EffectDialogWindows.h"

namespace engine::effects {

void EffectDialogWindows::MarkColorTableColor(CImageDoc& document, platform::COLORREF colour)
{
    CColorTableDlg* window = ColorTableWindow(document);
    if (window && window->isVisible())
        window->MarkExactColor(colour);
}

} // namespace engine::effects
