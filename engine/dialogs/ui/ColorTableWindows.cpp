// The document's Color Table window as the document's optimize commands ask for it.
#include "engine/dialogs/ui/EffectDialogWindows.h"

#include "engine/document/CImageDoc.h"
#include "engine/document/ColorTable.h"

namespace engine::effects {

void EffectDialogWindows::ShowColorTableWindow(CImageDoc& document)
{
    if (!document.colorTable)
        return;
    QPointer<CColorTableDlg>& window = colorTables_[&document];
    if (!window)
        window = new CColorTableDlg(nullptr, *document.colorTable);
    else
        window->LoadPalette();
    window->show();
    window->raise();
}

void EffectDialogWindows::HideColorTableWindow(CImageDoc& document)
{
    if (CColorTableDlg* window = ColorTableWindow(document))
        window->hide();
}

CColorTableDlg* EffectDialogWindows::ColorTableWindow(const CImageDoc& document) const
{
    const auto found = colorTables_.find(&document);
    return found != colorTables_.end() ? found->second.data() : nullptr;
}

void EffectDialogWindows::closeColorTable(const CImageDoc& document)
{
    const auto found = colorTables_.find(&document);
    if (found == colorTables_.end())
        return;
    // The window works on the document's table, so it must not outlive it.
    delete found->second.data();
    colorTables_.erase(found);
}

} // namespace engine::effects
