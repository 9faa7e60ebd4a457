// The editing view's Select By Color command: the dialog is the view's own, made by the
// dialogs' layer through the editor's service windows.
#include "engine/document/ServiceWindows.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/ServiceWindowsQt.h"

namespace engine {

void CImageObjectView::OnSelectByColor()
{
    if (auto* windows = dynamic_cast<QtServiceWindows*>(GetServiceWindows()))
        windows->ShowSelectByColorDialog(*this);
}

} // namespace engine
